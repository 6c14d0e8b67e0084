/*
 * Shows the audit log of a data form's records in a modal window. ExibeLogAuditoria takes the
 * two-column filter that MontaFiltroAuditoria builds (a table name and a key condition per
 * record). It finds the first audit process whose table list holds one of those tables, builds the
 * viewer for it, and has DM_Auditoria load the occurrence list and then the changed fields of the
 * first occurrence. The widgets bind to DM_Auditoria's shared datasets: the occurrence list feeds
 * the left grid, the detail texts and the navigation buttons (kept current by LinkNavegacao), and
 * the changed fields feed the grouped log view (refreshed by LinkLog). The global
 * FormAud_VisualizaLogMod points at the viewer only while ExibeLogAuditoria runs.
 */
#include "framework/forms/uFormAud_VisualizaLogMod.h"

#include "framework/forms/uDM_Auditoria.h"
#include "framework/services_ui/cHelpOrvex.h"
#include "framework/services/cUtil.h"
#include "framework/services/cUtilErros.h"


using rtl::Variant;

// Set by ExibeLogAuditoria for as long as the viewer is shown, and cleared both by that method's
// guard and by the destructor. The grouping handler ignores any instance that is not this one.
TFormAud_VisualizaLogMod* FormAud_VisualizaLogMod = nullptr;

namespace {

// The key code FormKeyDown compares against to open the online help.
constexpr int VK_F1 = 0x70;

// True only for the date and timestamp types; condicaoRegistro formats these through DM_Auditoria
// instead of using AsString.
bool campoData(const data::TField* f) {
    switch (f->DataType()) {
    case data::ftDate: case data::ftDateTime: case data::ftTimeStamp: case data::ftOraTimeStamp: return true;
    default: return false;
    }
}

// One record's condition: per key field "F_NEW=v OR F_OLD=v", joined by ";".
String condicaoRegistro(data::TDataSet* D, const QStringList& Chaves) {
    QStringList partes;
    for (const String& chave : Chaves) {
        // The key names come from the dataset's PkFields, so each must name a field of D.
        data::TField* f = D->FieldByName(chave);
        String valor;
        // A null date gives an empty value instead of a formatted one.
        if (campoData(f))
            valor = f->IsNull() ? String() : DM_Auditoria->DataParaTexto(f->AsDateTime());
        else
            valor = f->AsString();
        // The same quoted value is tested against both the _NEW and the _OLD column, so an
        // occurrence matches whether the key was the value after the change or before it. Example:
        // key CODIGO = 7 gives "CODIGO_NEW='7' OR CODIGO_OLD='7'".
        const String v = rtl::QuotedStr(valor);
        partes << chave + QStringLiteral("_NEW=") + v + QStringLiteral(" OR ") + chave + QStringLiteral("_OLD=") + v;
    }
    // With two key fields A = 1 and B = 2 the result is "A_NEW='1' OR A_OLD='1';B_NEW='2' OR
    // B_OLD='2'".
    return partes.join(QLatin1Char(';'));
}

}  // namespace

// ================================================================ the viewer

class TFormAud_VisualizaLogMod::LinkNavegacao : public data::TDataLink {
public:
    // Data link on the occurrence list. Whenever the list opens, closes or changes, it
    // re-evaluates the four navigation buttons.
    explicit LinkNavegacao(TFormAud_VisualizaLogMod* f) : form(f) {}
    TFormAud_VisualizaLogMod* form;

protected:
    void ActiveChanged() override { form->atualizaNavegacao(); }
    void DataSetChanged() override { form->atualizaNavegacao(); }
};

// The log view reads its rows again when the changed fields are reloaded or filtered.
class TFormAud_VisualizaLogMod::LinkLog : public data::TDataLink {
public:
    // Data link on the changed-fields dataset. Opening, closing or filtering that dataset makes
    // Tv_Log read its rows again.
    explicit LinkLog(TFormAud_VisualizaLogMod* f) : form(f) {}
    TFormAud_VisualizaLogMod* form;

protected:
    void ActiveChanged() override { releLog(); }
    void DataSetChanged() override { releLog(); }

private:
    void releLog() {
        // lendo_ stops re-entry: if the Refresh makes the dataset notify again, that nested call
        // returns at once instead of recursing. The flag is cleared on both the normal and the
        // exceptional exit.
        if (lendo_) return;
        lendo_ = true;
        try {
            form->Tv_Log->DataController().Refresh();
        } catch (...) {
            lendo_ = false;
            throw;
        }
        lendo_ = false;
    }
    bool lendo_ = false;
};

// The controls are built before AfterConstruction. The process record is then read with
// ADP_IN_CODIGO set to AProcesso, and its description becomes the window title.
TFormAud_VisualizaLogMod::TFormAud_VisualizaLogMod(classes::TComponent* AOwner, int AProcesso) : TFormORVEX(AOwner) {
    SetName(QStringLiteral("FormAud_VisualizaLogMod"));
    criaComponentes();
    AfterConstruction();
    TOxClientDataSet* processos = DM_Auditoria->CL_Processos_;
    // Closed first so that the new parameter value is used by Open.
    processos->Close();
    ParametroPorNome(processos, QStringLiteral("ADP_IN_CODIGO")).SetAsInteger(AProcesso);
    processos->Open();
    // An unknown code stops construction here, before Processo and the captions are set.
    if (processos->IsEmpty()) throw EOxError(QStringLiteral("Não foi possível localizar o processo ") + QString::number(AProcesso));
    // CL_DadosOcorrencia_ belongs to the shared data module, so a filter left by an earlier
    // viewer's "Somente Diferenças" is dropped.
    DM_Auditoria->CL_DadosOcorrencia_->SetFiltered(false);
    Processo = AProcesso;
    TituloJanela = QStringLiteral("Visualização de Logs - ") + processos->FieldByName(QStringLiteral("ADP_ST_DESCRICAO"))->AsString();
    Lb_NomeEdicao->SetCaption(TituloJanela);
    SetCaption(TituloJanela);
    Tv_Log->DataController().ExpandAll();
}

// ExibeLogAuditoria sets AoCarregarDadosLista to a callback that holds this viewer, so the
// callback is removed before the form goes.
TFormAud_VisualizaLogMod::~TFormAud_VisualizaLogMod() {
    if (DM_Auditoria) DM_Auditoria->AoCarregarDadosLista = nullptr;
    if (FormAud_VisualizaLogMod == this) FormAud_VisualizaLogMod = nullptr;
}

// Places every control at fixed coordinates within the 840×547 client area. nomeia names a
// component and returns it with its own type, so one expression both creates and stores it.
void TFormAud_VisualizaLogMod::criaComponentes() {
    SetClientSize(840, 547);
    SetHelpContext(ContextoAjuda);
    SetHint(QStringLiteral("Visualização de ocorrências do módulo a partir do Orvex Empresarial"));
    KeyPreview = true;
    auto nomeia = [](auto* c, const char* nome) {
        static_cast<classes::TComponent*>(c)->SetName(QString::fromLatin1(nome));
        return c;
    };
    auto* dm = DM_Auditoria;

    Pn_CabecalhoProcesso = nomeia(new ToxPanel(this), "Pn_CabecalhoProcesso");
    Pn_CabecalhoProcesso->SetParent(this);
    Pn_CabecalhoProcesso->SetBounds(0, 0, 840, 48);
    Pn_CabecalhoProcesso->SetAlign(ui::alTop);
    Pn_CabecalhoProcesso->SetCaption(String());
    Im_Cabecalho = nomeia(new ui::TImage(this), "Im_Cabecalho");
    Im_Cabecalho->SetParent(Pn_CabecalhoProcesso);
    Im_Cabecalho->SetBounds(8, 8, 32, 32);
    Lb_Titulo = nomeia(new ToxLabel(this), "Lb_Titulo");
    Lb_Titulo->SetParent(Pn_CabecalhoProcesso);
    Lb_Titulo->Font()->SetStyle(ui::fsBold);
    Lb_Titulo->SetBounds(48, 4, 400, 20);
    Lb_Titulo->SetCaption(QStringLiteral("Auditoria de Processos"));
    Lb_NomeEdicao = nomeia(new ToxLabel(this), "Lb_NomeEdicao");
    Lb_NomeEdicao->SetParent(Pn_CabecalhoProcesso);
    Lb_NomeEdicao->SetBounds(48, 26, 600, 18);
    Lb_NomeEdicao->SetCaption(QStringLiteral("Visualização de Logs"));
    Bt_Help = nomeia(new TOxSpeedButton(this), "Bt_Help");
    Bt_Help->SetParent(Pn_CabecalhoProcesso);
    Bt_Help->SetBounds(806, 10, 26, 26);
    Bt_Help->SetCaption(QStringLiteral("?"));
    Bt_Help->OnClick = [this](classes::TObject* s) { Bt_HelpClick(s); };

    Pn_Rodape = nomeia(new ToxPanel(this), "Pn_Rodape");
    Pn_Rodape->SetParent(this);
    Pn_Rodape->SetBounds(0, 507, 840, 40);
    Pn_Rodape->SetAlign(ui::alBottom);
    Pn_Rodape->SetCaption(String());
    Sh_Legenda = nomeia(new ui::TShape(this), "Sh_Legenda");
    Sh_Legenda->SetParent(Pn_Rodape);
    Sh_Legenda->SetBounds(8, 12, 16, 16);
    Sh_Legenda->SetShape(ui::stRoundSquare);
    Sh_Legenda->Brush()->Color = ui::clRed;
    Lb_Legenda = nomeia(new ToxLabel(this), "Lb_Legenda");
    Lb_Legenda->SetParent(Pn_Rodape);
    Lb_Legenda->SetBounds(30, 13, 200, 16);
    Lb_Legenda->SetCaption(QStringLiteral("Campos que sofreram alterações"));
    Cb_SomenteDiferencas = nomeia(new ToxCheckBox(this), "Cb_SomenteDiferencas");
    Cb_SomenteDiferencas->SetParent(Pn_Rodape);
    Cb_SomenteDiferencas->SetBounds(236, 10, 140, 20);
    Cb_SomenteDiferencas->SetCaption(QStringLiteral("Somente Diferenças"));
    Cb_SomenteDiferencas->SetHint(QStringLiteral("Apresentar somente as diferenças~Filtra os campos auditados, apresentando "
                                                 "apenas os campos onde há diferença entre o valor antes e depois da modificação."));
    Cb_SomenteDiferencas->SetShowHint(true);
    Cb_SomenteDiferencas->OnClick = [this](classes::TObject* s) { Cb_SomenteDiferencasClick(s); };
    struct Botao {
        TOxSpeedButton** Ref;
        const char* Nome;
        const char* Texto;
        const char* Dica;
    };
    // Footer buttons laid out left to right from x = 390, 34 pixels apart. For example,
    // Bt_Primeiro, the third, sits at 390 + 2·34 = 458. An empty hint leaves ShowHint off, and
    // *b.Ref stores each button in its member.
    const Botao botoes[] = {
        {&Bt_CloseNodes, "Bt_CloseNodes", "-", "Fechar Grupos~Fecha a visualização dos detalhes agrupados."},
        {&Bt_ExpandNodes, "Bt_ExpandNodes", "+", "Expandir Grupos~Expande para visualização dos dados agrupados."},
        {&Bt_Primeiro, "Bt_Primeiro", "|<", ""},
        {&Bt_Anterior, "Bt_Anterior", "<", ""},
        {&Bt_Proximo, "Bt_Proximo", ">", ""},
        {&Bt_Ultimo, "Bt_Ultimo", ">|", ""},
    };
    int x = 390;
    for (const Botao& b : botoes) {
        auto* bt = nomeia(new TOxSpeedButton(this), b.Nome);
        bt->SetParent(Pn_Rodape);
        bt->SetBounds(x, 8, 30, 24);
        bt->SetCaption(QString::fromLatin1(b.Texto));
        bt->SetHint(QString::fromUtf8(b.Dica));
        bt->SetShowHint(*b.Dica != 0);
        *b.Ref = bt;
        x += 34;
    }
    Bt_CloseNodes->OnClick = [this](classes::TObject* s) { Bt_CloseNodesClick(s); };
    Bt_ExpandNodes->OnClick = [this](classes::TObject* s) { Bt_ExpandNodesClick(s); };
    const std::pair<TOxSpeedButton*, TDM_Auditoria::TNavegacao> navegacao[] = {
        {Bt_Primeiro, TDM_Auditoria::nvPrimeiro},
        {Bt_Anterior, TDM_Auditoria::nvAnterior},
        {Bt_Proximo, TDM_Auditoria::nvProximo},
        {Bt_Ultimo, TDM_Auditoria::nvUltimo}};
    // Each lambda keeps its own copy of dm and of the direction, so it still works after this loop
    // and its local array are gone.
    for (const auto& [bt, acao] : navegacao) {
        const TDM_Auditoria::TNavegacao a = acao;
        bt->OnClick = [dm, a](classes::TObject*) { TDM_Auditoria::Navega(dm->Fonte(dm->CL_ListaOcorrencias_), a); };
    }
    Bo_FechaFiltro = nomeia(new TOxBitBtn(this), "Bo_FechaFiltro");
    Bo_FechaFiltro->SetParent(Pn_Rodape);
    Bo_FechaFiltro->SetBounds(752, 8, 80, 25);
    Bo_FechaFiltro->SetCaption(QStringLiteral("&Fechar"));
    // mrCancel ends the ShowModal started by ExibeLogAuditoria.
    Bo_FechaFiltro->SetModalResult(ui::mrCancel);

    Gb_Ocorrencias = nomeia(new ToxGroupBox(this), "Gb_Ocorrencias");
    Gb_Ocorrencias->SetParent(this);
    Gb_Ocorrencias->SetBounds(0, 48, 200, 459);
    Gb_Ocorrencias->SetAlign(ui::alLeft);
    Gb_Ocorrencias->SetCaption(QStringLiteral(" Ocorrências "));
    // The list grids here carry no layout commands: no popup of their own.
    auto listaOcorrencias = [&](TOxDBGrid* g) {
        g->PopupMenu = nullptr;
        g->Selected = QStringList{QStringLiteral("OCO_DATA\t30\tOcorrência - Data\tT")};
        g->ApplySelected();
        g->SetDataSource(dm->Fonte(dm->CL_ListaOcorrencias_));
    };
    Tv_Ocorrencia = nomeia(new TOxDBGrid(this), "Tv_Ocorrencia");
    Tv_Ocorrencia->SetParent(Gb_Ocorrencias);
    Tv_Ocorrencia->SetBounds(2, 15, 196, 442);
    Tv_Ocorrencia->SetAlign(ui::alClient);
    Tv_Ocorrencia->Options &= ~infopower::dgEditing;
    listaOcorrencias(Tv_Ocorrencia);
    Gd_CorrigeAction = nomeia(new TOxDBGrid(this), "Gd_CorrigeAction");
    Gd_CorrigeAction->SetParent(this);
    // Placed far outside the client area, so it is never seen, yet it is bound to the same list as
    // Tv_Ocorrencia.
    Gd_CorrigeAction->SetBounds(-5000, 48, 120, 60);
    listaOcorrencias(Gd_CorrigeAction);
    Sp_Ocorrencias = nomeia(new ui::TSplitter(this), "Sp_Ocorrencias");
    Sp_Ocorrencias->SetParent(this);
    Sp_Ocorrencias->SetBounds(200, 48, 4, 459);
    Sp_Ocorrencias->SetAlign(ui::alLeft);

    Pn_Direita = nomeia(new ToxPanel(this), "Pn_Direita");
    Pn_Direita->SetParent(this);
    Pn_Direita->SetBounds(204, 48, 636, 459);
    Pn_Direita->SetAlign(ui::alClient);
    Pn_Direita->SetCaption(String());
    Gb_Alterador = nomeia(new ToxGroupBox(this), "Gb_Alterador");
    Gb_Alterador->SetParent(Pn_Direita);
    Gb_Alterador->SetBounds(0, 0, 636, 170);
    Gb_Alterador->SetAlign(ui::alTop);
    Gb_Alterador->SetCaption(QStringLiteral("Dados do Alterador"));
    struct Dado {
        TOxDBText** Ref;
        const char* Nome;
        const char* Rotulo;
        const char* Campo;
        int Coluna, Linha;
    };
    const Dado dados[] = {
        {&Ed_Ocorrencia, "Ed_Ocorrencia", "Ocorrência:", "ADO_IN_OCORRENCIA", 0, 0},
        {&Ed_USUARIOOrvex, "Ed_USUARIOOrvex", "Usuário Orvex:", "GRU_ST_NOME", 1, 0},
        {&Ed_Data, "Ed_Data", "Data:", "ADO_DT_INCLUSAO", 0, 1},
        {&Ed_MaqServidora, "Ed_MaqServidora", "Máq.Servidora:", "ADO_ST_SERVIDOR", 1, 1},
        {&Ed_MaqCliente, "Ed_MaqCliente", "Máq.Cliente:", "ADO_ST_CLIENTE", 0, 2},
        {&Ed_Operacao, "Ed_Operacao", "Operação:", "ADO_CH_OPERACAO", 1, 2},
        {&Ed_Sistema, "Ed_Sistema", "Sistema:", "ADO_ST_SISTEMA", 0, 3},
        {&Ed_UsuarioOracle, "Ed_UsuarioOracle", "Usuário Oracle:", "ADO_ST_USUARIODB", 1, 3},
        {&Ed_UsuarioSO, "Ed_UsuarioSO", "Usuário SO:", "ADO_ST_USUARIOSO", 0, 4},
    };
    int n = 0;
    for (const Dado& d : dados) {
        // Two columns 316 pixels apart and rows 22 pixels apart. For example, Ed_Data (column 0,
        // row 1) gives left 8 and top 40: its label at top 42, its text at left 100.
        const int left = 8 + d.Coluna * 316, top = 18 + d.Linha * 22;
        auto* lb = new ToxLabel(this);
        // Labels are numbered Lb_Alterador1 to Lb_Alterador9 in table order.
        lb->SetName(QStringLiteral("Lb_Alterador%1").arg(++n));
        lb->SetParent(Gb_Alterador);
        lb->SetBounds(left, top + 2, 90, 16);
        lb->SetCaption(QString::fromUtf8(d.Rotulo));
        auto* t = nomeia(new TOxDBText(this), d.Nome);
        t->SetParent(Gb_Alterador);
        t->SetBounds(left + 92, top, 216, 18);
        t->SetDataSource(dm->Fonte(dm->CL_ListaOcorrencias_));
        t->SetDataField(QString::fromLatin1(d.Campo));
        *d.Ref = t;
    }
    auto* lbObs = new ToxLabel(this);
    lbObs->SetName(QStringLiteral("Lb_Observacao"));
    lbObs->SetParent(Gb_Alterador);
    // Fills the free cell at column 1, row 4 by the same formula: label at 8 + 316 = 324 and top
    // 18 + 4·22 + 2 = 108, memo at 324 + 92 = 416 and top 106.
    lbObs->SetBounds(324, 108, 90, 16);
    lbObs->SetCaption(QStringLiteral("Observação:"));
    Mm_Observacao = nomeia(new TOxDBMemo(this), "Mm_Observacao");
    Mm_Observacao->SetParent(Gb_Alterador);
    Mm_Observacao->SetBounds(416, 106, 212, 56);
    Mm_Observacao->ReadOnly = true;
    Mm_Observacao->SetDataSource(dm->Fonte(dm->CL_ListaOcorrencias_));
    Mm_Observacao->SetDataField(QStringLiteral("ADO_ST_OBSERVACAO"));

    Gd_Log = nomeia(new TOxCxGrid(this), "Gd_Log");
    Gd_Log->SetParent(Pn_Direita);
    Gd_Log->SetBounds(0, 170, 636, 289);
    Gd_Log->SetAlign(ui::alClient);
    Tv_Log = dynamic_cast<TOxCxGridDBTableView*>(Gd_Log->CreateView());
    Tv_Log->SetName(QStringLiteral("Tv_Log"));
    // The three hidden columns with GroupIndex 0, 1 and 2 group the log by table, then by primary
    // key, then by operation. A GroupIndex of -1 leaves a column ungrouped.
    for (const auto& [campo, titulo, visivel, grupo] :
         std::initializer_list<std::tuple<const char*, const char*, bool, int>>{
             {"OCO_ST_COMMENT", "Campo", true, -1}, {"OCO_ST_OLD", "Valor Antigo", true, -1},
             {"OCO_ST_NEW", "Valor Novo", true, -1}, {"OCO_ST_CAMPO", "Campo", false, -1},
             {"OCO_IN_SEQUENCIAL", "Sequencial", false, -1}, {"OCO_ST_TABELA", "Tabela", false, 0},
             {"OCO_ST_CHAVEPRIMARIA", "Chave Primária", false, 1}, {"OCO_ST_OPERACAO", "Operação", false, 2}}) {
        grid::TcxGridColumn* c = Tv_Log->CreateColumn();
        c->SetName(QStringLiteral("Tv_Log") + QString::fromLatin1(campo));
        c->SetFieldName(QString::fromLatin1(campo));
        c->Caption = QString::fromUtf8(titulo);
        c->Visible = visivel;
        c->GroupIndex = grupo;
        // The three visible columns share the view's width.
        c->Width = visivel ? 200 : 100;
    }
    // The view shows the operation as the field does.
    Tv_Log->ColumnByFieldName(QStringLiteral("OCO_ST_OPERACAO"))->OnGetDataText = [](grid::TcxGridColumn*, int, String& t) {
        // An empty operation stays empty; any other value is shown as TextoOperacao gives it.
        if (!t.isEmpty()) t = TDM_Auditoria::TextoOperacao(t);
    };
    Tv_Log->OnGetContentStyle = [this](grid::TcxCustomGridView*, int registro, grid::TcxGridColumn*,
                                       grid::TcxContentStyle& estilo) {
        // Only the text and background colours of the chosen style are copied. A null style leaves
        // the cell as drawn by default.
        if (TcxStyle* s = Tv_LogStylesGetContentStyle(registro)) {
            estilo.TextColor = s->TextColor;
            estilo.Color = s->Color;
        }
    };
    Tv_Log->DataController().OnGroupingChanged = [this](grid::TcxGridDataController*) {
        Tv_LogDataControllerGroupingChanged(Tv_Log);
    };
    // The view and log_ share the changed-fields source, so a reopen or refilter of that dataset
    // reaches the view through LinkLog.
    Tv_Log->DataController().SetDataSource(dm->Fonte(dm->CL_DadosOcorrencia_));
    log_ = std::make_unique<LinkLog>(this);
    log_->SetDataSource(dm->Fonte(dm->CL_DadosOcorrencia_));

    navegacao_ = std::make_unique<LinkNavegacao>(this);
    navegacao_->SetDataSource(dm->Fonte(dm->CL_ListaOcorrencias_));
    // Sets the buttons once before any list is open, since the link reports only later changes.
    atualizaNavegacao();
}

void TFormAud_VisualizaLogMod::atualizaNavegacao() {
    auto* fonte = DM_Auditoria->Fonte(DM_Auditoria->CL_ListaOcorrencias_);
    // Each button is enabled as NavegacaoHabilitada rules for its own direction on the list
    // source.
    Bt_Primeiro->SetEnabled(TDM_Auditoria::NavegacaoHabilitada(fonte, TDM_Auditoria::nvPrimeiro));
    Bt_Anterior->SetEnabled(TDM_Auditoria::NavegacaoHabilitada(fonte, TDM_Auditoria::nvAnterior));
    Bt_Proximo->SetEnabled(TDM_Auditoria::NavegacaoHabilitada(fonte, TDM_Auditoria::nvProximo));
    Bt_Ultimo->SetEnabled(TDM_Auditoria::NavegacaoHabilitada(fonte, TDM_Auditoria::nvUltimo));
}

// ------------------------------------------------------------ handlers

void TFormAud_VisualizaLogMod::Bt_CloseNodesClick(classes::TObject*) { Tv_Log->DataController().CollapseAll(); }

void TFormAud_VisualizaLogMod::Bt_ExpandNodesClick(classes::TObject*) { Tv_Log->DataController().ExpandAll(); }

void TFormAud_VisualizaLogMod::Bt_HelpClick(classes::TObject*) { AbreAjudaOnline(HelpContext()); }

void TFormAud_VisualizaLogMod::Cb_SomenteDiferencasClick(classes::TObject*) {
    TOxClientDataSet* d = DM_Auditoria->CL_DadosOcorrencia_;
    if (Cb_SomenteDiferencas->Checked()) {
        // A value set from or cleared to nothing is a difference too (a
        // comparison with a null is never true), and a value ending in "*"
        // is compared whole, never as a prefix pattern.
        d->SetFilterOptions(data::foNoPartialCompare);
        d->SetFilter(QStringLiteral("OCO_ST_OLD <> OCO_ST_NEW or (OCO_ST_OLD is null and OCO_ST_NEW is not null) or "
                                    "(OCO_ST_OLD is not null and OCO_ST_NEW is null)"));
        d->SetFiltered(true);
    } else {
        d->SetFiltered(false);
    }
    // Filtering or unfiltering refreshes the view, and every group is opened again on the new
    // rows.
    Tv_Log->DataController().ExpandAll();
}

void TFormAud_VisualizaLogMod::FormClose(classes::TObject* Sender, ui::TCloseAction& Action) {
    TFormORVEX::FormClose(Sender, Action);
    // Runs after the base form's handling. Closing the dataset also refreshes Tv_Log through
    // LinkLog.
    DM_Auditoria->CL_DadosOcorrencia_->Close();
}

void TFormAud_VisualizaLogMod::FormKeyDown(classes::TObject* Sender, uint16_t& Key, ui::TShiftState Shift) {
    TFormORVEX::FormKeyDown(Sender, Key, Shift);
    // The base form sees the key first; F1 then opens the help of HelpContext, which is
    // ContextoAjuda.
    if (Key == VK_F1) AbreAjudaOnline(HelpContext());
}

void TFormAud_VisualizaLogMod::Tv_LogDataControllerGroupingChanged(classes::TObject*) {
    // Only the viewer held in the global, and only while it is visible, reacts. The expand and
    // collapse buttons are enabled just while at least one column groups the view.
    if (FormAud_VisualizaLogMod != this || !Visible()) return;
    const bool agrupado = Tv_Log->DataController().GroupingCount() > 0;
    Bt_ExpandNodes->SetEnabled(agrupado);
    Bt_CloseNodes->SetEnabled(agrupado);
}

TcxStyle* TFormAud_VisualizaLogMod::Tv_LogStylesGetContentStyle(int RecordIndex) {
    // Columns are found by component name ("Tv_Log" + field name), and their display text for the
    // record is compared. A missing column yields an empty text on both sides, which counts as
    // equal.
    auto texto = [&](const char* nome) {
        for (int i = 0; i < Tv_Log->ColumnCount(); ++i)
            if (Tv_Log->Columns(i)->Name() == QLatin1String(nome)) return Tv_Log->Columns(i)->DataText(RecordIndex);
        return String();
    };
    // Any difference asks DM_Styles for "cxStyleRed"; without DM_Styles no style is given.
    if (texto("Tv_LogOCO_ST_OLD") != texto("Tv_LogOCO_ST_NEW"))
        return DM_Styles ? DM_Styles->Estilo(QStringLiteral("cxStyleRed")) : nullptr;
    return nullptr;
}

// ------------------------------------------------------------ class methods

Variant TFormAud_VisualizaLogMod::MontaFiltroAuditoria(const std::vector<TOxClientDataSet*>& DataSets) {
    // Rows are gathered first because the array's size is known only at the end.
    std::vector<std::pair<String, String>> linhas;
    for (size_t i = 0; i < DataSets.size(); ++i) {
        TOxClientDataSet* origem = DataSets[i];
        // Skipped datasets still use up their index. A missing or empty master therefore makes no
        // later dataset the master: every detail still gives all its records.
        if (!origem || !origem->Active() || origem->IsEmpty()) continue;
        String owner = origem->TableOwner, tabela = origem->TableName;
        if (owner.contains(QLatin1Char(';'))) {
            rtl::TStringList owners, tabelas;
            SeparaTexto(owner, QStringLiteral(";"), owners);
            SeparaTexto(tabela, QStringLiteral(";"), tabelas);
            // The two ";" lists must have the same length, and only their first pair is used. For
            // example, owner "A;B" and table "T1;T2" give "A.T1".
            if (owners.Count() != tabelas.Count())
                throw EOxError(QStringLiteral("Propriedade TableOwner e TableName do DataSet (") + origem->Name() +
                               QStringLiteral(" informado de forma errada!"));
            owner = owners.Get(0);
            tabela = tabelas.Get(0);
        }
        const String nomeTabela = owner + QLatin1Char('.') + tabela;
        // Empty parts are dropped, so "COD;;SEQ;" gives COD and SEQ.
        const QStringList chaves = origem->PkFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (i == 0) {
            // The master gives only the record the form shows.
            linhas.emplace_back(nomeTabela, condicaoRegistro(origem, chaves));
            continue;
        }
        // A detail gives all its records, read from a copy so its cursor stays.
        data::TClientDataSet copia;
        copia.SetData(origem->Data());
        // Each record adds its own row with the same table name, so a detail holding three records
        // adds three rows.
        for (copia.First(); !copia.Eof(); copia.Next()) linhas.emplace_back(nomeTabela, condicaoRegistro(&copia, chaves));
    }
    // A Null result is what ExibeLogAuditoria rejects with its message about a missing filter.
    if (linhas.empty()) return Variant::Null();
    // Builds a two-dimensional array with rows 0..n-1, column 0 for the table and column 1 for the
    // condition. A master plus a detail of two records gives rows 0..2.
    Variant r = Variant::CreateArray({{0, static_cast<int>(linhas.size()) - 1}, {0, 1}});
    for (size_t i = 0; i < linhas.size(); ++i) {
        r.At({static_cast<int>(i), 0}) = Variant(linhas[i].first);
        r.At({static_cast<int>(i), 1}) = Variant(linhas[i].second);
    }
    return r;
}

int TFormAud_VisualizaLogMod::LocalizaProcessoAuditoria(const Variant& Filtro) {
    TOxClientDataSet* processos = DM_Auditoria->CL_Processos_;
    // Closes the processes dataset on every exit, including the throw at the end. A failure while
    // closing is dropped so that it cannot replace the error in flight.
    struct Fecha {
        TOxClientDataSet* d;
        ~Fecha() {
            try {
                d->Close();
            } catch (...) {
                // The failure that brought us here is the one that matters.
            }
        }
    } fecha{processos};
    processos->Close();
    // Open runs without the ADP_IN_CODIGO value the constructor sets.
    processos->Params().Clear();
    processos->Open();
    for (processos->First(); !processos->Eof(); processos->Next()) {
        // The list is wrapped in ";" so that only whole entries match. ";A.T1;A.T2;" contains
        // ";A.T2;" but not ";A.T;", and the test is case-sensitive.
        const String tabelas = QLatin1Char(';') + processos->FieldByName(QStringLiteral("ADP_ST_TABELAS"))->AsString().trimmed() +
                               QLatin1Char(';');
        for (int i = Filtro.LowBound(1); i <= Filtro.HighBound(1); ++i) {
            // Reads the table column of each row; the rows are tried in order for each process
            // before the next process is read.
            const String tabela = rtl::VarToStr(Filtro.At({i, Filtro.LowBound(2)}));
            if (tabelas.contains(QLatin1Char(';') + tabela + QLatin1Char(';'), Qt::CaseSensitive))
                return processos->FieldByName(QStringLiteral("ADP_IN_CODIGO"))->AsInteger();
        }
    }
    // Reached when no process lists any of the filter's tables.
    throw EOxError(QStringLiteral("Não há nenhum processo de auditoria vinculado às tabelas da tela."));
}

void TFormAud_VisualizaLogMod::ExibeLogAuditoria(const Variant& Filtro) {
    // Requires a non-empty two-dimensional array with at least one row.
    if (Filtro.IsEmptyOrNull() || !Filtro.IsArray() || Filtro.DimCount() != 2 || Filtro.HighBound(1) < Filtro.LowBound(1))
        throw EOxError(QStringLiteral("É necessário informar um filtro de campos para a listagem das auditorias"));
    const int processo = LocalizaProcessoAuditoria(Filtro);
    TDM_Auditoria* dm = DM_Auditoria;
    dm->CL_ListaOcorrencias_->Close();
    // The constructor reopens the processes dataset for this one code and throws if it is gone.
    // The unique_ptr frees the viewer on every exit, including the early return.
    std::unique_ptr<TFormAud_VisualizaLogMod> viewer(new TFormAud_VisualizaLogMod(nullptr, processo));
    FormAud_VisualizaLogMod = viewer.get();
    // Declared after viewer, so it runs first on exit and clears the global before the viewer is
    // destroyed.
    struct Esquece {
        ~Esquece() { FormAud_VisualizaLogMod = nullptr; }
    } esquece;
    // The callback holds a raw pointer, which is why the destructor clears AoCarregarDadosLista.
    dm->AoCarregarDadosLista = [v = viewer.get()] { v->Tv_Log->DataController().ExpandAll(); };
    dm->CL_DadosOcorrencia_->Close();
    dm->BuscaListaOcorrencias(processo, Filtro, true);
    // With no occurrences a message is shown and the viewer is freed without ever being shown.
    if (dm->CL_ListaOcorrencias_->IsEmpty()) {
        MensagemDlg(QStringLiteral("Não há ocorrências de auditoria para o registro atual"), tmInformacao, {bmOK});
        return;
    }
    // Turned off while the first occurrence's data is loaded and the view is expanded, and turned
    // back on before the window shows.
    dm->SetRolagemLista(false);
    // The changed fields are read for the list's current record right after it is loaded.
    dm->BuscaDadosOcorrencia(dm->CL_ListaOcorrencias_->FieldByName(QStringLiteral("ADP_IN_CODIGO"))->AsInteger(),
                             dm->CL_ListaOcorrencias_->FieldByName(QStringLiteral("ADO_IN_OCORRENCIA"))->AsInteger());
    bool maisDeCem = false;
    {
        // A copy is scanned so that the cursor of the shared dataset does not move. The scan stops
        // at the first record whose OCO_BL_MAISCEMREG is true.
        data::TClientDataSet copia;
        copia.SetData(dm->CL_DadosOcorrencia_->Data());
        for (copia.First(); !copia.Eof() && !maisDeCem; copia.Next())
            maisDeCem = copia.FieldByName(QStringLiteral("OCO_BL_MAISCEMREG"))->AsBoolean();
    }
    if (maisDeCem)
        MensagemDlg(QStringLiteral("Apenas as primeiras 100 ocorrências/dia foram carregadas.\rPara maiores informações, "
                                   "contactar o suporte da Orvex Sistemas."),
                    tmInformacao, {bmOK});
    viewer->Tv_Log->DataController().ExpandAll();
    dm->SetRolagemLista(true);
    // Modal until closed; the viewer is freed when the method returns.
    viewer->ShowModal();
}
