// The framework's list grid: the suite's list grid with the framework's fonts
// and colours, sorting by a title click, the rich-text editor on memo cells,
// the unique-key check when leaving a column, exports to Excel and HTML,
// printing through the report module, and per-user saved layouts.
#pragma once

#include "cOxStandard.h"
#include "grid/wwDBGrid.h"

namespace ui {
class TMenuItem;
}

using TBeforeDrawFieldEvent = std::function<void(rtl::String& pString, data::TField* pField)>;
using TwwDrawDataCellEvent = std::function<void(classes::TObject* Sender, const ui::TRect& Rect,
                                                data::TField* Field, infopower::TGridDrawState State)>;

// Opens the rich-text editor on a field; installed by the editor's unit.
using TExibeEditorRich = std::function<void(classes::TComponent* Owner, data::TDataSource* Fonte,
                                            data::TField* Campo)>;
void RegistraEditorRichGrid(TExibeEditorRich Editor);

class TOxDBGrid : public infopower::TwwDBGrid {
    OX_OBJECT(TOxDBGrid, infopower::TwwDBGrid)
public:
    explicit TOxDBGrid(classes::TComponent* AOwner = nullptr);
    ~TOxDBGrid() override;

    ui::TColor oxOrderColor = 0x808000;
    ui::TFont* oxOrderFont() const { return orderFont_; }
    bool OrderByEnabled = true;
    rtl::String Titulo;
    rtl::String ConfigNodeName() const { return configNodeName_; }
    bool HabilitaConfiguracao() const { return habilitaConfiguracao_; }
    // Shows or hides the layout commands; switching off restores the designed layout.
    void SetHabilitaConfiguracao(bool v);

    TBeforeDrawFieldEvent OnBeforeDrawField;
    TwwDrawDataCellEvent OnDrawDataCellProtegido;
    infopower::TKeyPressEvent OnAfterKeyPress;
    infopower::TKeyEvent OnAfterKeyDown, OnAfterKeyUp;
    ui::TNotifyEvent OnAfterColEnter, OnAfterColExit, OnAfterDblClick;

    // Upper-case names of the fields whose titles are painted as sorted.
    QStringList MarcasOrdenacao() const { return marcas_; }
    // The grid's own pop-up menu (also its PopupMenu unless a form replaced it).
    ToxPopupMenu* PopupProprio() const { return popup_; }

    // Layouts (saved per user and common in the configuration store).
    // Base name: owner's Name + "_" + grid's Name (+ the dataset's Name on a
    // "TFormConsulta"); false when there is none.
    bool MontaNomeConfiguracao();
    rtl::String NomeBaseConfiguracao() const { return nomeBase_; }
    // Rebuilds the "Configuração" submenu and applies the default layout.
    void MontaMenuConfiguracao();
    // Applies a saved entry; failures leave the grid as it is.
    void CarregaConfiguracao(int Grupo, const rtl::String& Entrada);
    void LeXMLConfiguracao(const rtl::String& Xml);
    rtl::String GeraXMLConfiguracao() const;
    void CriaEntradaConfiguracao(const rtl::String& Titulo, rtl::String& Entrada);
    void SalvaConfiguracao();
    void RestauraConfigOriginal(bool DoMenu);
    void EditaConfiguracao();
    // The layout keys of the submenu's saved items (an item's Tag is its index).
    QStringList ChavesConfiguracao() const { return chaves_; }

    // Pop-up commands.
    void ExportaExcel();
    void ExportaHTML();
    void Imprime();

    void Loaded() override;

    rtl::String CellText(data::TField* field) const override;
    void DoCalcTitleAttributes(data::TField* field, ui::TFont* font, ui::TColor& color) override;
    void DoCalcCellColors(data::TField* field, infopower::TGridDrawState state, bool highlight, ui::TFont* font,
                          ui::TBrush* brush) override;
    void DrawDataCell(ui::TCanvas* canvas, const ui::TRect& rect, data::TField* field, const rtl::String& text,
                      infopower::TGridDrawState state) override;
    void MouseDown(Qt::MouseButton button, ui::TShiftState shift, int X, int Y) override;
    void MouseUp(Qt::MouseButton button, ui::TShiftState shift, int X, int Y) override;
    void DblClick() override;
    void KeyPress(QChar& key) override;
    void KeyDown(int& key, ui::TShiftState shift) override;
    void KeyUp(int& key, ui::TShiftState shift) override;
    void DoEnter() override;
    void DoExit() override;
    void ColExit() override;
    void ColEnter() override;

    // Cells are edited with the framework's controls bound to their field:
    // numbers with the number edit, dates with the date edit, other texts with
    // the plain edit (memos open the rich-text editor on a double click).
    ui::TWinControl* CreateCellEditor(data::TField* field) override;
    void CommitCellEditor(ui::TWinControl* editor) override;
    void CancelCellEditor(ui::TWinControl* editor) override;

protected:
    void LinkActive(bool active) override;

private:
    void ordenaPorTitulo(ui::TShiftState shift, int coluna);
    void verificaChaveUnica();
    ui::TMenuItem* novoItem(const rtl::String& caption, ui::TNotifyEvent onClick = {});
    void tiraFotografia();
    bool temFotografia() const;
    ui::TMenuItem* itemMenu(const rtl::String& caption) const;
    void marcaSomente(ui::TMenuItem* item);
    void marcaOriginal();
    void escolheLayout(ui::TMenuItem* item);
    ui::TMenuItem* adicionaLayout(ui::TMenuItem* sub, const rtl::String& cabecalho, const rtl::String& titulo,
                                  const rtl::String& chave);
    void exporta(bool excel);

    QStringList marcas_;
    rtl::String ultimoCampo_;
    bool ultimoAscendente_ = true;
    QPoint mouseDown_{-1, -1};
    ui::TFont* orderFont_;
    ToxPopupMenu* popup_ = nullptr;
    rtl::String nomeBase_;
    QStringList colunasProjetadas_;
    std::vector<std::pair<rtl::String, data::TField*>> camposProjetados_;
    bool reconstroiMenu_ = true;
    QStringList chaves_;
    rtl::String configNodeName_;
    bool habilitaConfiguracao_ = true;
};
