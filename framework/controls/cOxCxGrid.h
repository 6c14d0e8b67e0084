// The framework's grid: the grid suite's grid with the framework's popup
// commands (saved layouts, expand and collapse, exports, print), the trimmed
// column-header menu and keyboard navigation for search forms.
#pragma once

#include "framework/controls/cOxStandard.h"
#include "grid/cxGrid.h"
#include "ui/Menus.h"

#include <memory>

// The desktop's "open" of a file (the exports show what they wrote). Tests
// install one that records; nullptr puts the desktop's own back.
class IAbreArquivo {
public:
    virtual ~IAbreArquivo() = default;
    virtual void Abre(const String& Arquivo) = 0;
};
IAbreArquivo* SetAbreArquivo(IAbreArquivo* Servico);
IAbreArquivo& AbreArquivo();

class TOxCxGrid : public grid::TcxGrid {
    OX_OBJECT(TOxCxGrid, grid::TcxGrid)
public:
    explicit TOxCxGrid(classes::TComponent* AOwner = nullptr);
    // Takes this grid's items out of a form popup it manages, lets a hooked
    // popup call only its own handler, and leaves the shared header menu.
    ~TOxCxGrid() override;

    bool OxOrderByEnabled = true;
    // The grid's own popup "PopupDefaultOrvex", freed with the grid.
    ToxPopupMenu* PopupPadrao = nullptr;
    // The handler a hooked form popup had before.
    ui::TNotifyEvent OnPopupOriginal;

    void SetPopupMenu(ui::TPopupMenu* p) override;

    // (Re)builds the commands: into PopupPadrao (Reconstroi false) or into the
    // current popup, dropping the current popup's items with a non-zero Tag
    // first; Desabilita disables "Configuração" and "Salvar Configuração".
    void MontaPopup(bool Reconstroi, bool Desabilita);

    // The commands (Sender ignored).
    void EditaConfiguracao(classes::TObject* Sender = nullptr);
    void SalvaConfiguracao(classes::TObject* Sender = nullptr);
    void RestauraConfigOriginal(classes::TObject* Sender = nullptr);
    void Imprime(classes::TObject* Sender = nullptr);
    virtual void ExportaExcel(classes::TObject* Sender = nullptr);
    virtual void ExportaHTML(classes::TObject* Sender = nullptr);
    virtual void ExpandeTodos(classes::TObject* Sender = nullptr);
    virtual void AgrupaTodos(classes::TObject* Sender = nullptr);

    // Page Up/Down, End, Home, Up, Down move as the navigator; other keys nothing.
    void NavegaTecla(uint16_t Tecla);
    // The save dialog of the exports; Arquivo '' when cancelled.
    void EscolheArquivo(const String& Filtro, const String& PastaInicial, String& Arquivo, const String& NomePadrao);

    // The hook on a form popup: shows the grid's items only over a grid's inner window.
    void PopupMenuPopup(classes::TObject* Sender);
    // The shared header menu is about to appear.
    void GridPopupMenuPopup(grid::TcxGridPopupMenu* Sender, ui::TPopupMenu* Menu, grid::TcxGridPopupMenuKind Kind,
                            bool& AllowPopup);
    void HeaderMenuPopup(classes::TObject* Sender);
    void GridContextPopup(classes::TObject* Sender, QPoint MousePos, bool& Handled);
    // Entering the grid points the shared header menu at it.
    void DoEnter() override;

    // The process-wide platform menu of headers, footers and group rows.
    static grid::TcxGridPopupMenu* GridPopupMenu();

protected:
    grid::TcxCustomGridView* CreateDefaultView() override;
    void Notification(classes::TComponent* c, classes::TOperation op) override;

private:
    struct Guarda;
    std::shared_ptr<Guarda> guarda_;
    ui::TPopupMenu* popupGancho_ = nullptr;  // the form popup this grid hooked
};

// Popup preparation on a data-source change.
bool PopupPersonalizado(TOxCxGrid* Grid);
bool PopupCompartilhado(TOxCxGrid* Grid);
bool PopupComOnPopup(TOxCxGrid* Grid);
void DuplicaPopup(TOxCxGrid* Grid);
void PreparaPopup(TOxCxGrid* Grid);

// The captions of the grid's commands, in menu order, with their level.
struct TComandoGrid {
    const char* Caption;  // UTF-8
    bool SobConfiguracao;
    void (TOxCxGrid::*Acao)(classes::TObject*);
    bool DesabilitavelPorFlag;
};
extern const TComandoGrid ComandosGrid[15];
