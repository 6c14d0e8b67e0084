// The framework's grid views, their data controller and column, and the
// layout look-and-feel classes. A view loads its saved layouts by itself when
// its data source changes: it prepares the grid's popup, keeps the designed
// layout, lists the layouts under "Configuração" and applies the default one.
#pragma once

#include "framework/controls/cOxConfigGrid.h"
#include "grid/cxGrid.h"

#include <memory>

class TOxCxGrid;

// A layout item's record in ItensConfiguracao.
struct TMenuItemPopupCx {
    ui::TMenuItem* Item = nullptr;
};

// The saved-layout behaviour both views share.
class TOxConfigVista {
public:
    explicit TOxConfigVista(grid::TcxCustomGridView* Vista, bool Banded);
    virtual ~TOxConfigVista();

    bool AplicaVisibilidadeCampos = false;
    String Titulo;
    String NomeBaseConfiguracao;
    String ConfigNodeName;
    rtl::TMemoryStream LayoutOriginal;
    // Keys of the layout items; each item's Tag is its key's index.
    QStringList ItensConfiguracao;
    std::vector<TMenuItemPopupCx> ItensMenu;

    void MontaNomeConfiguracao();
    void CarregaConfiguracao();
    void MontaMenuConfiguracao(bool Aplica);
    void ConfiguracaoClick(classes::TObject* Sender);
    void CarregaConfiguracaoUsuario(int Grupo, const String& Entrada);
    void CarregaConfiguracaoAntiga();
    void SalvaConfiguracao();
    void CriaEntradaConfiguracao(const String& Titulo, String& Entrada);
    void RestauraConfigOriginal();
    void LimpaOrdenacao();
    void ReaplicaOrdenacao();
    void MarcaConfigOriginal(bool Marcado);
    void MarcaItemConfiguracao(ui::TMenuItem* Item);
    void AdicionaItemConfiguracao(const String& Caption, const String& Chave, bool Desabilitado);
    // Runs the owner's LayoutGridAlterado when it has one.
    void LayoutAlterado();
    TOxCxGrid* Grade() const;
    // The layout as an entry holds it, the 1000-record rule applied.
    void ArmazenaEntrada(rtl::TStream& Stream);

protected:
    void armazena(rtl::TStream& s, bool SemOrdenacao);
    grid::TcxStoreOptions OpcoesEntrada() const;
    bool TemColunaOrdenada() const;
    int Registros() const;
    grid::TcxCustomGridView* vista_;
    bool banded_;
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};

class TOxCxGridDBDataController : public grid::TcxGridDataController {
    OX_OBJECT(TOxCxGridDBDataController, grid::TcxGridDataController)
public:
    using grid::TcxGridDataController::TcxGridDataController;

protected:
    void DoDataSourceChanged() override;
    void DoActiveChanged() override;
};

class TOxCxGridDBTableView : public grid::TcxGridDBTableView, public TOxConfigVista {
    OX_OBJECT(TOxCxGridDBTableView, grid::TcxGridDBTableView)
public:
    explicit TOxCxGridDBTableView(classes::TComponent* AOwner = nullptr);
    ~TOxCxGridDBTableView() override;
    // Header click: a check-box header column marks or unmarks every row.
    void DoColumnHeaderClick(grid::TcxGridColumn* Column) override;

protected:
    std::unique_ptr<grid::TcxGridDataController> CreateDataController() override;
    grid::TcxGridColumn* CreateItem() override;
};

class TOxcxGridDBBandedTableView : public grid::TcxGridDBBandedTableView, public TOxConfigVista {
    OX_OBJECT(TOxcxGridDBBandedTableView, grid::TcxGridDBBandedTableView)
public:
    explicit TOxcxGridDBBandedTableView(classes::TComponent* AOwner = nullptr);
    ~TOxcxGridDBBandedTableView() override;

protected:
    std::unique_ptr<grid::TcxGridDataController> CreateDataController() override;
};

class TOxCxGridDBColumn : public grid::TcxGridDBColumn {
    OX_OBJECT(TOxCxGridDBColumn, grid::TcxGridDBColumn)
public:
    using grid::TcxGridDBColumn::TcxGridDBColumn;

    bool ShowCheckBoxHeader() const { return showCheckBoxHeader_; }
    void SetShowCheckBoxHeader(bool Value);
    bool Marcado = false;
    // Gives every row the check box's checked (or unchecked) value.
    void MarcaTodosRegistros(bool Marcado);
    // The header image of a look-and-feel kind; null for kinds without one.
    static QImage BitmapCabecalho(grid::TcxLookAndFeelKind Tipo, bool Marcado);
    // Resource name of the header image ('' for kinds without one).
    static String NomeBitmapCabecalho(grid::TcxLookAndFeelKind Tipo, bool Marcado);

    QStringList StoredProperties() const override;
    rtl::Variant GetStoredValue(const String& Name) const override;
    void SetStoredValue(const String& Name, const rtl::Variant& Value) override;
    void Changed() override;
    String DataText(int RecordIndex) const override;

private:
    bool showCheckBoxHeader_ = false;
};

// Stores a framework view's layout as its entries hold it ("AView", summaries,
// the filter too for a banded view). Over 1000 records the sort order is left
// out (the user told first when a column is sorted); the view keeps its own.
void ArmazenaLayoutEntrada(grid::TcxCustomGridView* Vista, rtl::TStream& Stream);

// Named so that form resources can create them; they add nothing.
class TOxCxDbBlobEdit : public grid::TcxDBBlobEdit {
    OX_OBJECT(TOxCxDbBlobEdit, grid::TcxDBBlobEdit)
public:
    using grid::TcxDBBlobEdit::TcxDBBlobEdit;
};
class TOxCxNavBarGroup : public grid::TdxNavBarGroup {
    OX_OBJECT(TOxCxNavBarGroup, grid::TdxNavBarGroup)
public:
    using grid::TdxNavBarGroup::TdxNavBarGroup;
};

// Layout look-and-feels that only rename themselves.
struct TOxCxLayoutLookAndFeel {
    const char* Classe;
    const char* Base;
    const char* Descricao;
};
extern const TOxCxLayoutLookAndFeel LayoutLookAndFeels[5];
// The look-and-feel classes offered, in order (the framework's five after start-up).
QStringList& ListaLayoutLookAndFeels();

// Start-up and end of the unit.
void InicializaOxCxGrid();
void FinalizaOxCxGrid();
