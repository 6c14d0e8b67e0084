/*
 * Lookup picker window built on the standard grid form. A TOxCLookup calls the installed
 * TJanelaConsultaForm. It fills the module-level request variables (dataset, synthetic field and
 * value, options, edit form, drawing hooks) and creates, owned by the lookup, a window of the
 * class of the open form named "FormCxConsulta". FormShow takes the requested dataset, asks the
 * server for its provider, keeps its SQL in SQLBase, opens it and applies the synthetic-row
 * filter. Typing in Ed_Posiciona restarts a 1.5 s timer, whose handler reruns SQLBase with a
 * condition on the first visible column. Selecting sets mrOk unless the row is a synthetic one
 * that may not be chosen; the lookup then reads the current record before TLiberacao frees the
 * window.
 */
#include "framework/forms/uFormCxConsulta.h"

#include "framework/forms/uDataModuleStyles.h"
#include "framework/forms/uFiltroProcurar.h"
#include "framework/services/cOxConsulta.h"
#include "framework/services/cOxFields.h"
#include "framework/services/cUtil.h"
#include "framework/services/uDM_OxReportAbs.h"
#include "rtl/SysUtils.h"
#include "ui/Cursors.h"
#include "ui/Dialogs.h"
#include "ui/Screen.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QWheelEvent>

using rtl::Variant;

// The request for the next window, filled by MostraConsulta before the window is created.
// FormCreate, FormShow and the style and selection checks of the open window read it.
TOxClientDataSet* DataSetConsultaPedido = nullptr;
String FieldSintetico;
String ValueSintetico;
bool SelecionaSintetico = false;
bool ExibirSintetico = false;
int FormEdicaoPedido = 0;
bool AbreVazioPedido = false;
TDesenhaCelulaConsulta DesenhaCelulaPedido;
TAntesDesenharCampoConsulta AntesDesenharCampoPedido;

namespace {

// Part of the name of a provider made from a table. Such a name is never kept as ProviderOriginal,
// and it is dropped from the dataset after its release on close.
const QLatin1String kTabela("PR_OXFASTSCRIPT_");

bool ehTexto(data::TFieldType t) {
    return t == data::ftString || t == data::ftMemo || t == data::ftFixedChar || t == data::ftWideString ||
           t == data::ftWideMemo || t == data::ftFmtMemo;
}

// Maps partial words to one letter: "N", "NÃ" and "NÃO" give "N"; "S", "SI" and "SIM" give "S".
// Any other text is returned as it is.
String mapeiaBooleano(const String& V) {
    if (V == QLatin1String("N") || V == QStringLiteral("NÃ") || V == QStringLiteral("NÃO")) return QStringLiteral("N");
    if (V == QLatin1String("S") || V == QLatin1String("SI") || V == QLatin1String("SIM")) return QStringLiteral("S");
    return V;
}

}  // namespace

// R is the column, qualified by the TOxCampo's TableSource when it has one, and is used in the
// ORDER BY. W is the condition, and Aplica tells the caller to rerun the query. A result with
// Aplica false leaves the dataset untouched.
TCondicaoPosiciona MontaCondicaoPosiciona(data::TField* Campo, const String& Texto) {
    TCondicaoPosiciona c;
    if (!Campo) return c;
    auto* ox = dynamic_cast<TOxCampo*>(Campo);
    const String prefixo = (ox && !ox->TableSource.isEmpty()) ? ox->TableSource + QLatin1Char('.') : String();
    const String nome = Campo->FieldName();
    c.R = prefixo + nome;
    String V = Texto;
    const data::TFieldType tipo = Campo->DataType();
    if (ehTexto(tipo)) {
        rtl::TStringList* itens = ox ? ox->DisplayItems() : nullptr;
        // Text fields whose name contains "_BO_" take the mapped letter and then the LIKE branch,
        // even when they have display items.
        const bool booleano = nome.toUpper().contains(QLatin1String("_BO_"));
        if (booleano) V = mapeiaBooleano(V);
        if (!booleano && itens && itens->Count() > 0) {
            QStringList valores;
            for (int i = 0; i < itens->Count(); ++i) {
                const String linha = itens->Strings(i);
                const int tab = linha.indexOf(QLatin1Char('\t'));
                const String rotulo = tab < 0 ? linha : linha.left(tab);
                const String valor = tab < 0 ? linha : linha.mid(tab + 1);
                // Labels match by upper-cased prefix, and the stored values go in the IN list.
                // With items "Ativo<tab>A" and "Inativo<tab>I", typing "A" gives "X IN ('A')". A
                // line without a tab serves as both label and value.
                if (rotulo.toUpper().startsWith(V.toUpper())) valores << rtl::QuotedStr(valor);
            }
            // No matching label gives "1 = 0", which returns no rows instead of ignoring the text.
            c.W = valores.isEmpty() ? QStringLiteral("1 = 0")
                                    : QStringLiteral("%1%2 IN (%3)").arg(prefixo, nome, valores.join(QLatin1Char(',')));
        } else {
            String v = V;
            // Quotes are doubled inside the literal, so O'B gives LIKE 'O''B%'.
            v.replace(QLatin1Char('\''), QLatin1String("''"));
            c.W = QStringLiteral("UPPER(%1%2) LIKE '%3%'").arg(prefixo, nome, v);
        }
        // An empty text still applies: the query reruns with no condition.
        if (V.isEmpty()) c.W.clear();
        c.Aplica = true;
        return c;
    }
    if (tipo == data::ftDateTime || tipo == data::ftDate || tipo == data::ftTime || tipo == data::ftTimeStamp) {
        // Only a text of exactly 10 characters becomes a date condition; a shorter one reruns the
        // query unfiltered.
        if (V.size() == 10)
            c.W = c.R + QStringLiteral(" = TO_DATE (") + rtl::QuotedStr(V) + QStringLiteral(", 'DD/MM/YYYY')");
        c.Aplica = true;
        return c;
    }
    // Numeric fields: an empty text becomes ">=0". A non-integer leaves Aplica false, so nothing
    // reruns. Typing "150" on CODIGO gives "CODIGO>=150".
    if (V.isEmpty()) V = QStringLiteral("0");
    bool inteiro = false;
    V.toLongLong(&inteiro);
    if (!inteiro) return c;
    c.W = c.R + QStringLiteral(">=") + V;
    c.Aplica = true;
    return c;
}

// N is "(NOT (Campo = 'Valor'))". With Exibir, the clause is removed so synthetic rows appear, and
// a filter that never mentions Campo, or lacks N, comes back unchanged. Without Exibir, an empty
// filter, or one already mentioning Campo, is replaced whole by N; otherwise N is appended. For
// example, "A = 1" with TIPO and S gives "A = 1 AND (NOT (TIPO = 'S'))".
String FiltroSintetico(const String& Filtro, const String& Campo, const String& Valor, bool Exibir) {
    const String N = QStringLiteral("(NOT (") + Campo + QStringLiteral(" = ") + rtl::QuotedStr(Valor) + QStringLiteral("))");
    String f = Filtro;
    if (Exibir) {
        if (!f.contains(Campo)) return f;
        // The clause joined to another condition goes with its " AND ", so the
        // filter left behind stays valid.
        const String comE = QStringLiteral(" AND ") + N;
        const String alvo = f.contains(comE) ? comE : N;
        const int i = f.indexOf(alvo);
        if (i >= 0) f.remove(i, alvo.size());
        return f;
    }
    if (f.isEmpty() || f.contains(Campo)) return N;
    return f + QStringLiteral(" AND ") + N;
}

// ==================================================================== form

namespace {

// Asks the server for the provider by its own name, which brings its SQL text.
// A table provider's base name is only the marker of table providers, which
// names no provider: the provider's own name is asked then, and the marker
// stays the base, so a provider the server forgets is renewed from the table.
void SolicitaPorNome(TOxClientDataSet* DataSet, const String& Nome) {
    const String base = DataSet->BaseProvider;
    const bool marcador = base == QLatin1String(ProviderTabela);
    if (marcador) DataSet->BaseProvider.clear();
    // Puts the marker back on every exit, including an exception from SolicitaProvider.
    const auto volta = qScopeGuard([&] {
        if (marcador) DataSet->BaseProvider = base;
    });
    DataSet->SolicitaProvider(Nome);
}

template <class T>
T* cria(classes::TComponent* dono, ui::TWinControl* pai, const char* nome) {
    auto* c = new T(dono);
    c->SetName(QString::fromLatin1(nome));
    c->SetParent(pai);
    return c;
}

// The selected item's index, -1 when none: items are "label<tab>value", the text a label.
int indiceCombo(const TOxDBComboBox* c) {
    for (int i = 0; i < c->Items.size(); ++i)
        if (c->Items[i].section(QLatin1Char('\t'), 0, 0) == c->Text()) return c->Text().isEmpty() ? -1 : i;
    return -1;
}

}  // namespace

TFormCxConsulta::TFormCxConsulta(classes::TComponent* AOwner) : TFormPadraoCxGrid(AOwner) {
    SetName(QStringLiteral("FormCxConsulta"));
    SetCaption(QStringLiteral("Consulta"));
    SetClientWidth(697);
    SetClientHeight(416);
    OnCloseQuery = [this](classes::TObject* s, bool& pode) { FormCloseQuery(s, pode); };
    // No main menu here: the data form's menu bar goes (its items stay, unseen).
    for (int i = ComponentCount() - 1; i >= 0; --i)
        if (Components(i)->ClassName() == QLatin1String("TBarraMenu")) delete Components(i);

    Ds_Consulta = new TOxDataSource(this);
    Ds_Consulta->SetName(QStringLiteral("Ds_Consulta"));
    // A null field means the current record moved or the data changed as a whole; single-field
    // edits do not re-evaluate the button.
    Ds_Consulta->OnDataChange = [this](classes::TObject*, data::TField* f) {
        if (!f) AtualizaBotaoSelecionar();
    };

    // Button bar: choosing and cancelling take the places of editing and closing.
    Bo_Propriedades->SetCaption(QStringLiteral("&Selecionar"));
    Bo_Fechar->SetCaption(QStringLiteral("&Cancela"));
    Bo_Fechar->OnClick = [this](classes::TObject* s) { Bo_FecharClick(s); };
    // Inherited buttons with no use in a picker are hidden, not freed.
    for (TOxBitBtn* b : {Bo_Refresh, Bo_Adicionar, Bo_Remover, Sb_Zoom, Bo_Listagem, Bo_Importacao}) b->SetVisible(false);
    Pn_BaseBotoesLeft->SetWidth(430);
    Pn_BaseBotoesAux->SetWidth(165);
    auto botao = [this](const char* nome, const char* legenda, const char* dica, ui::TNotifyEvent clique) {
        auto* b = cria<TOxBitBtn>(this, Pn_BaseBotoesLeft, nome);
        b->SetCaption(QString::fromUtf8(legenda));
        if (*dica) b->SetHint(QString::fromUtf8(dica));
        b->OnClick = std::move(clique);
        b->SetAlign(ui::alLeft);
        b->SetWidth(75);
        // A large Left with alLeft places each new control after those already aligned. They line
        // up in creation order: Editar, Atualizar, Imprimir, then Panel3.
        b->SetLeft(10000);
        return b;
    };
    Sb_Editar = botao("Sb_Editar", "&Editar", "", [this](classes::TObject* s) { Sb_EditarClick(s); });
    Bo_Atualizar = botao("Bo_Atualizar", "A&tualizar", "Carrega Novamente os Registros",
                         [this](classes::TObject* s) { Bo_AtualizarClick(s); });
    Bo_Imprimir = botao("Bo_Imprimir", "&Imprimir", "Imprime os Registros Selecinados",
                        [this](classes::TObject* s) { Bo_ImprimirClick(s); });
    Panel3 = cria<ToxPanel>(this, Pn_BaseBotoesLeft, "Panel3");
    Panel3->SetCaption(String());
    Panel3->SetAlign(ui::alLeft);
    Panel3->SetWidth(190);
    Panel3->SetLeft(10000);
    Ed_Posiciona = cria<ui::TEdit>(this, Panel3, "Ed_Posiciona");
    Ed_Posiciona->SetBounds(6, 6, 176, 21);
    Ed_Posiciona->OnChange = [this](classes::TObject* s) { Ed_PosicionaChange(s); };

    // The search value is typed in upper case.
    Ed_Procurar->OnKeyPress = [tecla = Ed_Procurar->OnKeyPress](classes::TObject* s, QChar& k) {
        k = k.toUpper();
        if (tecla) tecla(s, k);
    };

    Pn_BaseLegenda = cria<ToxPanel>(this, Pn_BaseGrid, "Pn_BaseLegenda");
    Pn_BaseLegenda->SetCaption(String());
    Pn_BaseLegenda->SetHeight(22);
    Pn_BaseLegenda->SetAlign(ui::alBottom);
    Pn_BaseLegenda->SetColor(ui::clWhite);
    Lg_Sintetico = cria<TOxLegenda>(this, Pn_BaseLegenda, "Lg_Sintetico");
    Lg_Sintetico->SetBounds(4, 2, 110, 18);
    Lg_Sintetico->SetCaption(QStringLiteral("  Sintético"));
    Lg_Sintetico->SetButtonColor(11206655);
    Lg_Sintetico->SetBevelInner(ui::bvRaised);
    Lg_Sintetico->SetBevelWidth(2);

    Gd_EdicaoTableView->OnColumnHeaderClick = [this](grid::TcxCustomGridView* v, grid::TcxGridColumn* c) {
        Gd_EdicaoTableViewColumnHeaderClick(v, c);
    };
    Gd_EdicaoTableView->DataController().OnGroupingChanged = [this](grid::TcxGridDataController* dc) {
        Gd_EdicaoTableViewGroupingChanged(dc);
    };
    Gd_FiltroTableView->OnColumnHeaderClick = [this](grid::TcxCustomGridView* v, grid::TcxGridColumn* c) {
        Gd_FiltroTableViewColumnHeaderClick(v, c);
    };
    for (grid::TcxCustomGridView* v : {static_cast<grid::TcxCustomGridView*>(Gd_EdicaoTableView),
                                       static_cast<grid::TcxCustomGridView*>(Gd_FiltroTableView)}) {
        // Both views share the cell styling, and a double-click acts as Selecionar.
        v->OnGetContentStyle = [this](grid::TcxCustomGridView* s, int r, grid::TcxGridColumn* c, grid::TcxContentStyle& e) {
            EstiloConteudo(s, r, c, e);
        };
        v->OnDblClick = [this](grid::TcxCustomGridView*) { Bo_PropriedadesClick(Bo_Propriedades); };
    }

    oxTimer1 = new ToxTimer(this);
    oxTimer1->SetName(QStringLiteral("oxTimer1"));
    // oxTimer1 waits 1.5 s after the last keystroke before repositioning. Tm_FocaPosicionamento
    // brings the focus back every 100 ms. Both stay off until FormShow.
    oxTimer1->SetInterval(1500);
    oxTimer1->SetEnabled(false);
    oxTimer1->OnTimer = [this](classes::TObject* s) { oxTimer1Timer(s); };
    Tm_FocaPosicionamento = new ToxTimer(this);
    Tm_FocaPosicionamento->SetName(QStringLiteral("Tm_FocaPosicionamento"));
    Tm_FocaPosicionamento->SetInterval(100);
    Tm_FocaPosicionamento->SetEnabled(false);
    Tm_FocaPosicionamento->OnTimer = [this](classes::TObject* s) { Tm_FocaPosicionamentoTimer(s); };
}

TFormCxConsulta::~TFormCxConsulta() {
    // The SQL the positioning built is cleared. A window not owned by a lookup also gives a closed
    // dataset back its ProviderOriginal.
    if (DataSetConsulta) {
        DataSetConsulta->SQL().Clear();
        const bool doLookup = Owner() && Owner()->InheritsFrom(QStringLiteral("TOxCLookup"));
        if (!doLookup && !ProviderOriginal.isEmpty() && !DataSetConsulta->Active())
            DataSetConsulta->SetProviderName(ProviderOriginal);
    }
    if (Ds_Consulta) Ds_Consulta->SetDataSet(nullptr);
}

void TFormCxConsulta::FormCreate(classes::TObject* Sender) {
    TFormPadraoCxGrid::FormCreate(Sender);
    Gd_FiltroTableView->MultiSelect = false;
    // A cell the lookup draws itself when there are no synthetic rows to mark.
    if (FieldSintetico.isEmpty() || ValueSintetico.isEmpty()) {
        for (grid::TcxCustomGridView* v : {static_cast<grid::TcxCustomGridView*>(Gd_EdicaoTableView),
                                           static_cast<grid::TcxCustomGridView*>(Gd_FiltroTableView)})
            v->OnCustomDrawCell = DesenhaCelulaPedido;
    }
    Gd_EdicaoTableView->OnBeforeDrawField = AntesDesenharCampoPedido;
    oxTimer1->SetEnabled(false);
    Tm_FocaPosicionamento->SetEnabled(false);
    FechaAoMostrar = true;
    MantemCacheLocal = true;
    ProviderOriginal.clear();
    // The legend shows only when a synthetic field or value is requested, or when synthetic rows
    // may be selected.
    Pn_BaseLegenda->SetVisible(!FieldSintetico.isEmpty() || !ValueSintetico.isEmpty() || SelecionaSintetico);
    const ui::TNotifyEvent anterior = Pc_Grid->OnChange;
    // The previous page-change handler runs first, then the Selecionar button is re-evaluated for
    // the new page.
    Pc_Grid->OnChange = [this, anterior](classes::TObject* s) {
        if (anterior) anterior(s);
        Pc_GridChange(s);
    };
}

void TFormCxConsulta::FormShow(classes::TObject* Sender) {
    TFormPadraoCxGrid::FormShow(Sender);
    Pc_Grid->SetActivePage(Ts_Grid);
    Ed_Procurar->SetText(String());
    Ed_Posiciona->SetText(String());
    TextoPosicionado.clear();
    ProviderPedido = false;
    // A dataset shown by an earlier request is closed only when this request names a different
    // one.
    if (FechaAoMostrar && Ds_Consulta->DataSet() && Ds_Consulta->DataSet() != DataSetConsultaPedido)
        Ds_Consulta->DataSet()->Close();
    DataSetConsulta = DataSetConsultaPedido;
    if (!DataSetConsulta) return;
    String pedido;
    if (!DataSetConsulta->Active()) {
        const String nome = DataSetConsulta->ProviderName();
        // A table provider's name is never remembered as the original, and ProviderOrigem takes
        // the first name only when it has none.
        if (!nome.contains(kTabela)) ProviderOriginal = nome;
        if (ProviderOrigem.isEmpty()) ProviderOrigem = nome;
        // Without a provider name there is nothing to ask for: the dataset gets
        // its table provider when it opens.
        if (!nome.isEmpty()) {
            SolicitaPorNome(DataSetConsulta, nome);
            pedido = DataSetConsulta->ProviderName();
            ProviderPedido = true;
        }
    }
    SQLBase = DataSetConsulta->SQL().Text();
    // When the dataset holds no SQL text, the remote provider is asked for it through a
    // DataRequest for "SQLAtual".
    if (SQLBase.trimmed().isEmpty() && !DataSetConsulta->ProviderName().isEmpty() && DataSetConsulta->ServidorRemoto())
        SQLBase = rtl::VarToStr(DataSetConsulta->DataRequest(Variant::Of({Variant(QStringLiteral("SQLAtual"))})));
    // An empty list stays empty: assigning it would close an open dataset.
    if (!DataSetConsulta->SQL().Text().isEmpty() && DataSetConsulta->SQL().Text() != SQLBase)
        DataSetConsulta->SQL().SetText(SQLBase);
    Ds_Consulta->SetDataSet(DataSetConsulta);
    FormEdicao = FormEdicaoPedido;
    // An empty in-memory dataset is made once; the request flag is reset so that the next window
    // does not inherit it.
    if (AbreVazioPedido && !DataSetConsulta->Active()) {
        DataSetConsulta->CreateDataSet();
        AbreVazioPedido = false;
    }
    // Opened here, as the lookup's copies open (a provider made from its SQL when it has none).
    if (!DataSetConsulta->Active()) DataSetConsulta->Open();
    RegistraDataSources({Ds_Consulta});
    // ProviderOrigem takes the name the dataset had right after SolicitaPorNome.
    if (ProviderPedido) ProviderOrigem = pedido;
    if (!FieldSintetico.isEmpty() && !ValueSintetico.isEmpty()) {
        const String f = FiltroSintetico(DataSetConsulta->Filter(), FieldSintetico, ValueSintetico, ExibirSintetico);
        DataSetConsulta->SetFilter(f);
        // An empty result (the clause removed from a filter that held only it) turns filtering off
        // instead of applying an empty filter.
        DataSetConsulta->SetFiltered(!f.isEmpty());
    }
    Ts_Filtro->TabVisible = false;
    Ed_Posiciona->SetFocus();
    oxTimer1->SetEnabled(true);
    Tm_FocaPosicionamento->SetEnabled(true);
    Sb_Editar->SetEnabled(FormEdicao != 0);
    // The sorting handler is hooked only here, after the data is open.
    Gd_EdicaoTableView->OnSortingChanged = [this](grid::TcxCustomGridView* v) { Gd_EdicaoTableViewSortingChanged(v); };
    Descendente = true;
    AtualizaBotaoSelecionar();
}

void TFormCxConsulta::FormClose(classes::TObject*, ui::TCloseAction& Action) {
    // Not the maintenance form's closing: the dataset stays open, its current
    // record is what the lookup reads once the window is gone.
    Action = ui::caFree;
    DataSourceAtual = nullptr;
    Gd_EdicaoTableView->DataController().SetDataSource(nullptr);
    Ts_Grid->SetCaption(QStringLiteral("Tabela"));
    if (ui::TMenuItem* tabela = miInserir->Parent()) tabela->Caption = QStringLiteral("&Tabela");
    // Only a provider that FormShow asked for is released on the server.
    if (ProviderPedido && DataSetConsulta && DataSetConsulta->ServidorRemoto()) {
        try {
            // Straight to the server: a lost release is not worth a retry.
            DataSetConsulta->ServidorRemoto()->AS_DataRequest(
                String(), Variant::Of({Variant::Typed(rtl::varByte, 10), Variant(DataSetConsulta->ProviderName())}));
            if (DataSetConsulta->ProviderName().contains(kTabela)) DataSetConsulta->SetProviderName(String());
        } catch (...) {
            // The server forgets the provider by itself as well.
        }
    }
    oxTimer1->SetEnabled(false);
    Tm_FocaPosicionamento->SetEnabled(false);
    FechaAoMostrar = true;
    if (DataSetConsulta) {
        // The search combos' positions are kept on the dataset, but only when a non-empty label is
        // selected.
        if (indiceCombo(Cb_Procurar) >= 0) DataSetConsulta->LinhaPesquisa = indiceCombo(Cb_Procurar);
        if (indiceCombo(Cb_Tipo) >= 0) DataSetConsulta->FiltroPesquisa = indiceCombo(Cb_Tipo);
    }
}

void TFormCxConsulta::FormCloseQuery(classes::TObject*, bool& CanClose) { CanClose = true; }

bool TFormCxConsulta::NoFiltro() const { return Pc_Grid->ActivePage() == Ts_Filtro; }

bool TFormCxConsulta::SinteticoBarrado(data::TDataSet* DataSet) const {
    // True only when synthetic rows are configured and may not be chosen, and the current record
    // of an open, non-empty dataset holds the synthetic value.
    if (FieldSintetico.isEmpty() || ValueSintetico.isEmpty() || SelecionaSintetico || !DataSet || !DataSet->Active())
        return false;
    data::TField* f = DataSet->FindField(FieldSintetico);
    return f && !DataSet->IsEmpty() && f->AsString() == ValueSintetico;
}

void TFormCxConsulta::AtualizaBotaoSelecionar() {
    // The per-cell style handler calls this too, so any exception is dropped here instead of
    // escaping from drawing.
    try {
        data::TDataSet* ds = NoFiltro() ? Gd_FiltroTableView->DataController().DataSet() : DataSetConsulta;
        Bo_Propriedades->SetEnabled(!SinteticoBarrado(ds));
    } catch (...) {
    }
}

void TFormCxConsulta::Pc_GridChange(classes::TObject*) { AtualizaBotaoSelecionar(); }

void TFormCxConsulta::Bo_PropriedadesClick(classes::TObject*) {
    if (!DataSetConsulta) return;
    // On the search page, the found row is first added to DataSetConsulta. Fields are copied by
    // name, and fields the search result lacks stay unset.
    if (NoFiltro()) {
        data::TDataSet* filtro = Gd_FiltroTableView->DataController().DataSet();
        if (!filtro || !filtro->Active() || filtro->IsEmpty()) return;
        // The row found by the search joins the list, and is the one chosen.
        DataSetConsulta->Insert();
        for (int i = 0; i < DataSetConsulta->Fields().Count(); ++i) {
            data::TField* f = DataSetConsulta->Fields()[i];
            if (data::TField* origem = filtro->FindField(f->FieldName())) f->SetValue(origem->Value());
        }
        DataSetConsulta->Post();
    }
    // A synthetic row that may not be chosen only beeps, and the window stays open.
    if (SinteticoBarrado(DataSetConsulta)) {
        ui::MessageBeep(ui::MB_ICONASTERISK);
        return;
    }
    SetModalResult(ui::mrOk);
}

void TFormCxConsulta::Bo_FecharClick(classes::TObject*) { SetModalResult(ui::mrCancel); }

void TFormCxConsulta::Sb_EditarClick(classes::TObject*) {
    // The dataset is reopened after the edit form returns, so changes made there show.
    ExecutaFormID(FormEdicao);
    if (DataSetConsulta) {
        DataSetConsulta->Close();
        DataSetConsulta->Open();
    }
}

void TFormCxConsulta::Bo_AtualizarClick(classes::TObject*) {
    if (!DataSetConsulta) return;
    // A cached dataset has its cache dropped and is reopened through ApagaCacheReabre; any other
    // is simply reopened.
    if (UsaCache && !DataSetConsulta->NomeCache.isEmpty()) {
        ApagaCacheReabre(DataSetConsulta);
        return;
    }
    DataSetConsulta->Close();
    DataSetConsulta->Open();
}

void TFormCxConsulta::Bo_ImprimirClick(classes::TObject*) {
    ImprimeGridRelatorio(Gd_Edicao, Gd_EdicaoTableView->NomeBaseConfiguracao, Gd_EdicaoTableView->Titulo);
}

void TFormCxConsulta::Ed_PosicionaChange(classes::TObject*) {
    const String t = Ed_Posiciona->Text();
    // Setting the upper-case text fires OnChange again, and that second call restarts the timer.
    if (t != t.toUpper()) {
        Ed_Posiciona->SetText(t.toUpper());
        return;
    }
    // Disabling and re-enabling restarts the countdown, so the search waits 1.5 s after the last
    // change.
    oxTimer1->SetEnabled(false);
    oxTimer1->SetEnabled(true);
}

void TFormCxConsulta::oxTimer1Timer(classes::TObject*) {
    // The timer keeps firing, so an unchanged text returns here at once.
    if (!DataSetConsulta || Ed_Posiciona->Text() == TextoPosicionado) return;
    grid::TcxCustomGridView* vista = NoFiltro() ? static_cast<grid::TcxCustomGridView*>(Gd_FiltroTableView)
                                                : static_cast<grid::TcxCustomGridView*>(Gd_EdicaoTableView);
    grid::TcxGridColumn* coluna = nullptr;
    for (int i = 0; i < vista->ColumnCount() && !coluna; ++i) {
        grid::TcxGridColumn* c = vista->Columns(i);
        if (c->Visible) coluna = c;
    }
    if (!coluna || coluna->FieldName().isEmpty()) return;
    data::TField* campo = DataSetConsulta->FindField(coluna->FieldName());
    if (!campo) return;
    // Stored before the condition is built, so a text that yields no condition is not tried again
    // on the next tick.
    TextoPosicionado = Ed_Posiciona->Text();
    const TCondicaoPosiciona c = MontaCondicaoPosiciona(campo, TextoPosicionado);
    if (!c.Aplica) return;
    DataSetConsulta->DisableControls();
    // On every exit LimpaParametros is set back to true and the controls are re-enabled, with a
    // failure there dropped.
    struct Volta {
        TFormCxConsulta* f;
        ~Volta() {
            f->DataSetConsulta->LimpaParametros = true;
            try {
                f->DataSetConsulta->EnableControls();
            } catch (...) {
            }
        }
    } volta{this};
    DataSetConsulta->LimpaParametros = false;
    DataSetConsulta->Close();
    // The query's own ORDER BY goes, wherever it stands: on a line of its own
    // or after the other clauses (one inside a sub-query stays).
    const int ordem = PosPalavrasSQL(SQLBase, {QStringLiteral("order"), QStringLiteral("by")}, false);
    QStringList linhas =
        (ordem > 0 ? SQLBase.left(ordem - 1) : SQLBase).split(QRegularExpression(QStringLiteral("\r?\n")));
    while (!linhas.isEmpty() && linhas.last().trimmed().isEmpty()) linhas.removeLast();
    if (!c.W.isEmpty()) {
        // Only the query's own WHERE takes the AND (one inside a sub-query does
        // not), and a condition of its own with an OR is kept whole.
        const String consulta = linhas.join(QLatin1Char('\n'));
        const bool temWhere = PosPalavrasSQL(consulta, {QStringLiteral("where")}, false) > 0;
        linhas = AgrupaCondicaoComOr(consulta).split(QRegularExpression(QStringLiteral("\r?\n")));
        linhas << (temWhere ? QStringLiteral("AND") : QStringLiteral("WHERE"));
        linhas << c.W << QStringLiteral("Order By ") + c.R;
    }
    DataSetConsulta->SQL().SetText(linhas.join(QLatin1Char('\n')));
    DataSetConsulta->Open();
    // When rows come back the text is selected, so the next keystroke replaces it.
    if (!DataSetConsulta->IsEmpty()) Ed_Posiciona->SelectAll();
}

void TFormCxConsulta::Tm_FocaPosicionamentoTimer(classes::TObject*) {
    // Runs every 100 ms while visible and pulls the focus back to Ed_Posiciona unless a search
    // control or Sb_Procurar holds it.
    if (!Visible()) return;
    ui::TWinControl* ativo = ActiveControl();
    for (ui::TWinControl* c : std::initializer_list<ui::TWinControl*>{
             Ed_Procurar, Ed_ProcurarDate, Ed_ProcurarNum, Ed_ProcurarFloat, Cb_Procurar, Cb_Tipo, Ed_Posiciona})
        if (ativo == c) return;
    if (ativo == Sb_Procurar) return;
    Ed_Posiciona->SetFocus();
}

void TFormCxConsulta::ProcessaTecla(uint16_t Tecla, ui::TShiftState Shift) {
    TFormPadraoCxGrid::ProcessaTecla(Tecla, Shift);
    // The base form handles the key first. While Ed_Procurar has the focus the key is left to it,
    // and only the listed key codes move the grid.
    if (ActiveControl() == Ed_Procurar) return;
    switch (Tecla) {
    case 0x21: case 0x22: case 0x23: case 0x24: case 0x26: case 0x28: break;
    default: return;
    }
    if (NoFiltro()) {
        Gd_Filtro->NavegaTecla(Tecla);
        // On the search page the Selecionar button is re-evaluated because the grid's row has
        // moved.
        AtualizaBotaoSelecionar();
    } else {
        Gd_Edicao->NavegaTecla(Tecla);
    }
}

void TFormCxConsulta::ExecutaAcaoTecla(uint8_t Acao) {
    if (Acao == 1) {
        ui::TWinControl* ativo = ActiveControl();
        // Action 1 selects unless a search edit has the focus; action 3 cancels.
        if (ativo != Ed_Procurar && ativo != Ed_ProcurarDate && ativo != Ed_ProcurarNum)
            Bo_PropriedadesClick(Bo_Propriedades);
    } else if (Acao == 3) {
        Bo_FecharClick(Bo_Fechar);
    }
}

void TFormCxConsulta::EstiloConteudo(grid::TcxCustomGridView* Sender, int RecordIndex, grid::TcxGridColumn* /*Item*/,
                                     grid::TcxContentStyle& Style) {
    if (FieldSintetico.isEmpty()) return;
    // The marker column is found by component name: the view's name followed by FieldSintetico. It
    // must belong to the view being drawn.
    auto* marca = dynamic_cast<grid::TcxGridColumn*>(FindComponent(Sender->Name() + FieldSintetico));
    if (!marca || marca->GridView() != Sender) return;
    grid::TcxGridDataController& dc = Sender->DataController();
    const bool sintetico = rtl::VarToStr(dc.Value(RecordIndex, marca->FieldName())) == ValueSintetico;
    const bool focado = dc.FocusedRecordIndex() == RecordIndex;
    const bool trabalho = Sender == Gd_EdicaoTableView;
    // Synthetic rows and the focused row take different named styles in the editing view and in
    // the search view; any other cell takes none.
    const String estilo = sintetico ? (trabalho ? QStringLiteral("cs_InfobkDefault") : QStringLiteral("cxStyleNivelSintetico"))
                          : focado  ? (trabalho ? QStringLiteral("cs_DefaultDefaultIta") : QStringLiteral("cxStyleItalico"))
                                    : String();
    if (const TcxStyle* e = !estilo.isEmpty() && DM_Styles ? DM_Styles->Estilo(estilo) : nullptr) {
        // Colours left at clDefault do not override; the font style is added, and a focused row is
        // italic in any case.
        if (e->Color != ui::clDefault) Style.Color = e->Color;
        if (e->TextColor != ui::clDefault) Style.TextColor = e->TextColor;
        Style.FontStyle |= e->FontStyle;
    }
    if (focado) Style.FontStyle |= ui::fsItalic;
    AtualizaBotaoSelecionar();
}

// Records the field and whether the column was not ascending at the click. SortingChanged builds
// the index ascending when Descendente is false.
void TFormCxConsulta::Gd_EdicaoTableViewColumnHeaderClick(grid::TcxCustomGridView*, grid::TcxGridColumn* Column) {
    if (!Column) return;
    CampoOrdenado = Column->FieldName();
    Descendente = Column->SortOrder != grid::soAscending;
}

void TFormCxConsulta::Gd_EdicaoTableViewSortingChanged(grid::TcxCustomGridView*) {
    if (!DataSetConsulta || !DataSetConsulta->Active() || CampoOrdenado.isEmpty()) return;
    const data::TBookmark atual = DataSetConsulta->GetBookmark();
    grid::TcxGridDataController& dc = Gd_EdicaoTableView->DataController();
    dc.DataModeGrid = false;
    DataSetConsulta->DisableControls();
    try {
        // Going to the last record and back makes the dataset read all its records before the
        // index is built. The bookmark is restored only if it is still valid.
        DataSetConsulta->Last();
        DataSetConsulta->First();
        DefineIndiceGrid(DataSetConsulta, CampoOrdenado, !Descendente);
        if (DataSetConsulta->BookmarkValid(atual)) DataSetConsulta->GotoBookmark(atual);
    } catch (...) {
        DataSetConsulta->EnableControls();
        throw;
    }
    // Controls are re-enabled on both the normal and the failing path before the grid reads the
    // rows again.
    DataSetConsulta->EnableControls();
    dc.Refresh();
}

void TFormCxConsulta::Gd_EdicaoTableViewGroupingChanged(grid::TcxGridDataController* Sender) {
    if (!DataSetConsulta || !DataSetConsulta->Active()) return;
    // Reads all records so the grouping covers them. The hourglass is shown meanwhile and the
    // previous cursor is restored on both paths.
    const ui::TCursor antes = ui::ScreenCursor();
    ui::SetScreenCursor(ui::crHourGlass);
    try {
        Sender->DataModeGrid = false;
        DataSetConsulta->DisableControls();
        DataSetConsulta->Last();
        DataSetConsulta->First();
        DataSetConsulta->EnableControls();
        Sender->Refresh();
        Sender->ExpandAll();
    } catch (...) {
        if (DataSetConsulta->ControlsDisabled()) DataSetConsulta->EnableControls();
        ui::SetScreenCursor(antes);
        throw;
    }
    ui::SetScreenCursor(antes);
}

void TFormCxConsulta::Gd_FiltroTableViewColumnHeaderClick(grid::TcxCustomGridView* Sender, grid::TcxGridColumn*) {
    auto* ds = dynamic_cast<data::TClientDataSet*>(Sender->DataController().DataSet());
    if (!ds) return;
    // The packet size is tripled while the view leaves grid mode and loads its records, and
    // restored on every exit. A TamanhoPacote of 50 reads 150 at a time.
    ds->PacketRecords = 3 * TamanhoPacote;
    try {
        Sender->DataController().SetGridMode(false);
    } catch (...) {
        ds->PacketRecords = TamanhoPacote;
        throw;
    }
    ds->PacketRecords = TamanhoPacote;
}

namespace {

// Every wheel notification over the window, whichever control is under the mouse.
class FiltroRoda : public QObject {
public:
    // Installed on the whole application but parented to the window, so it is freed with it. It
    // never consumes an event (eventFilter always returns false).
    FiltroRoda(QWidget* Janela, std::function<void(bool)> Tratador)
        : QObject(Janela), janela_(Janela), tratador_(std::move(Tratador)) {
        QApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        if (evento->type() != QEvent::Wheel) return false;
        auto* w = qobject_cast<QWidget*>(alvo);
        // Once per notification, which may travel through several widgets (parents,
        // the scroll bar) within one turn of the message loop.
        if (!w || w->window() != janela_ || evento == ultimo_) return false;
        ultimo_ = evento;
        QTimer::singleShot(0, this, [this] { ultimo_ = nullptr; });
        const int passo = static_cast<QWheelEvent*>(evento)->angleDelta().y();
        // A negative vertical delta counts as a turn downwards; a zero delta, such as a purely
        // horizontal scroll, is ignored.
        if (passo != 0) tratador_(passo < 0);
        return false;
    }

private:
    QWidget* janela_;
    std::function<void(bool)> tratador_;
    const QEvent* ultimo_ = nullptr;
};

}  // namespace

QWidget* TFormCxConsulta::CreatePeer(QWidget* parentWidget) {
    QWidget* w = TFormPadraoCxGrid::CreatePeer(parentWidget);
    // Wheel turns anywhere in the window reach FormMouseWheelDown or FormMouseWheelUp through
    // ui::RunGuarded.
    new FiltroRoda(w, [this](bool abaixo) {
        ui::RunGuarded(this, [&] { abaixo ? FormMouseWheelDown() : FormMouseWheelUp(); });
    });
    return w;
}

void TFormCxConsulta::roda(bool Abaixo) {
    // Only every sixth notification moves the record: counts 1 to 5 return, and the sixth resets
    // the count to 0. The count resets even when the dataset is closed.
    if (++ContadorRoda <= 5) return;
    ContadorRoda = 0;
    if (!DataSetConsulta || !DataSetConsulta->Active()) return;
    if (Abaixo) DataSetConsulta->Next();
    else DataSetConsulta->Prior();
}

void TFormCxConsulta::FormMouseWheelDown() { roda(true); }
void TFormCxConsulta::FormMouseWheelUp() { roda(false); }

// ------------------------------------------------------------ the lookups' window

namespace {

// A window freed when the message loop next runs, unless its owner frees it first.
class TLiberacao : public classes::TComponent {
public:
    // FreeNotification makes Notification null the pointer if the window is freed first (by its
    // owning lookup), so the deferred delete then does nothing. The helper itself is always
    // deleted.
    static void Agenda(classes::TComponent* Janela) {
        auto* l = new TLiberacao;
        l->janela_ = Janela;
        Janela->FreeNotification(l);
        QTimer::singleShot(0, [l] {
            delete l->janela_;
            delete l;
        });
    }

protected:
    void Notification(classes::TComponent* c, classes::TOperation op) override {
        classes::TComponent::Notification(c, op);
        if (op == classes::opRemove && c == janela_) janela_ = nullptr;
    }

private:
    classes::TComponent* janela_ = nullptr;
};

// The lookups reach the window through this: the class of the open form named
// "FormCxConsulta" (the module window makes one), a new window of that class
// owned by the lookup, the request filled from what the lookup hands over.
class TJanelaConsultaForm : public IOxJanelaConsulta {
public:
    int MostraConsulta(TOxCLookup* Lookup) override {
        // The class is found once among the open forms by name, case-insensitively, and kept.
        // Without such a form no window is shown and mrNone comes back.
        if (!classe_) {
            for (int i = 0; i < ui::Screen->FormCount() && !classe_; ++i) {
                ui::TCustomForm* f = ui::Screen->Forms(i);
                if (f && f->Name().compare(QLatin1String("FormCxConsulta"), Qt::CaseInsensitive) == 0)
                    classe_ = f->ClassInfo();
            }
        }
        if (!classe_) return ui::mrNone;
        DataSetConsultaPedido = dynamic_cast<TOxClientDataSet*>(DadosConsulta.DataSet);
        FieldSintetico = DadosConsulta.CampoOpcao;
        ValueSintetico = DadosConsulta.CampoOpcao.isEmpty() ? String() : rtl::VarToStr(DadosConsulta.ValorOpcao);
        // The options: synthetic rows may be chosen, ordering by header, synthetic rows shown.
        SelecionaSintetico = DadosConsulta.Opcao1;
        ExibirSintetico = DadosConsulta.Opcao3;
        AbreVazioPedido = false;
        FormEdicaoPedido = DadosConsulta.FormID;
        DesenhaCelulaPedido = nullptr;
        // The lookup's hooks take only the view, so the adapters drop the other arguments. An
        // absent hook leaves the request's hook null.
        if (const auto h = DadosConsulta.OnCxCustomDrawCell)
            DesenhaCelulaPedido = [h](grid::TcxCustomGridView* v, int, grid::TcxGridColumn*, grid::TcxContentStyle&,
                                      bool&) { h(v); };
        AntesDesenharCampoPedido = nullptr;
        if (const auto h = DadosConsulta.OnBeforeDrawField)
            AntesDesenharCampoPedido = [h](grid::TcxCustomGridView* v, int, grid::TcxGridColumn*, String&) { h(v); };
        // Created by class name and owned by the lookup. A component of any other class is deleted
        // and mrNone returned.
        classes::TComponent* c = classes::CreateComponent(QString::fromLatin1(classe_->Name), Lookup);
        auto* janela = dynamic_cast<TFormCxConsulta*>(c);
        if (!janela) {
            delete c;
            return ui::mrNone;
        }
        int resultado = ui::mrNone;
        try {
            janela->AfterConstruction();
            resultado = janela->ShowModal();
        } catch (...) {
            // A failure while preparing or showing frees the window at once and passes the error
            // on.
            delete janela;
            throw;
        }
        // Freed once the lookup has read the chosen record, as a closed window
        // frees itself when the program gets back to its message loop.
        TLiberacao::Agenda(janela);
        return resultado;
    }

private:
    const classes::TClassInfo* classe_ = nullptr;
};

}  // namespace

void RegistraFormCxConsulta() {
    classes::RegisterComponentClass<TFormCxConsulta>();
    // A function-local static, so there is one instance for the whole run, installed as the window
    // the lookups use.
    static TJanelaConsultaForm janela;
    SetJanelaConsulta(&janela);
}
