/*
 * Builds the audit data module in code. It creates one remote server, one client data set and one
 * data source for each row of kDataSets, the data sets' events, and two lookups. After any of
 * these data sets opens, aposAbrir applies the labels, visibility and text rules of kCampos. When
 * CL_Filtro_ opens, it is also filled with fixed and per-process filter rows. Remote calls go
 * through ChamaServidor on Rs_Auditoria with an opcode and arguments, and the occurrence calls
 * reraise failures as EOxError with one shared prefix.
 */
#include "framework/forms/uDM_Auditoria.h"
#include "framework/services/cOxAppServer.h"

#include "framework/services/cUtilErros.h"
#include "ui/Forms.h"

using rtl::Variant;

// The single instance: set by InicializaDMAuditoria and cleared by the destructor.
TDM_Auditoria* DM_Auditoria = nullptr;

namespace {


// One client data set to create. Servidor false means the data set is not attached to
// Rs_Auditoria; an empty Provider leaves the provider unset.
struct TItemAuditoria {
    const char* Nome;
    const char* Provider = "";
    const char* Tabela = "";  // "OWNER.TABLE"
    const char* Chave = "";
    bool Servidor = true;  // reached through Rs_Auditoria
};

// Every Nome here needs an entry in the constructor's membros map, since membros.at throws for a
// missing one.
const TItemAuditoria kDataSets[] = {
    {"CL_Processos_", "Pr_Processos_", "OXADT.ADT_PROCESSO", "ADP_IN_CODIGO"},
    {"CL_Ocorrencia_", "Pr_Ocorrencia_", "OXADT.ADT_OCORRENCIA", "ADP_IN_CODIGO;ADO_IN_OCORRENCIA"},
    // Its query comes from the server (opcode 205) and runs on a table provider.
    {"CL_ListaOcorrencias_", "", "OXADT.ADT_OCORRENCIA", ""},
    {"CL_DadosOcorrencia_", "", "", "", false},
    {"CL_CamposProcesso_", "", "", "", false},
    {"CL_CamposProcessoBkp_", "", "", "", false},
    {"CL_Filtro_", "", "", "", false},
    {"CL_CamposFiltro_", "Pr_CamposFiltro_", "OXADT.ADT_PROCESSOFILTROCAMPO", "ADP_IN_CODIGO;APF_ST_FILTROTABELACAMPO"},
    {"CL_FiltraCamposProcesso_", "Pr_ProcessoCampos_", "OXADT.ADT_PROCESSOCAMPO", "ADP_IN_CODIGO;ADC_ST_TABELA;ADC_ST_CAMPO"},
    {"CL_ListaCamposFiltro_", "Pr_ListaCamposFiltro_", "OXADT.ADT_PROCESSOCAMPO", "ADP_IN_CODIGO;ADC_ST_TABELA;ADC_ST_CAMPO"},
    {"CL_TabelaOracle_", "Pr_TabelaOracle_", "SYS.ALL_TABLES", "OWNER;TABLE_NAME"},
    {"CL_FiltraCamposTabela_", "Pr_FiltraCamposTabela_", "SYS.ALL_TAB_COLUMNS", ""},
};

// How a field shows: its label, whether it is visible, and its text rule.
enum class TTexto { Valor, Operacao, Sistema, TipoFiltro, ValorFiltro };
// One display rule for a field, applied to each data set named in DataSets.
struct TCampoAuditoria {
    const char* DataSets;  // ";"-list
    const char* Campo;
    const char* Rotulo;
    TTexto Texto = TTexto::Valor;
    bool Visivel = true;
};

const char* const kListas = "CL_ListaOcorrencias_;CL_Ocorrencia_";
// A rule for a field that a data set lacks is skipped when that data set opens.
const TCampoAuditoria kCampos[] = {
    {kListas, "ADP_IN_CODIGO", "Código"},
    {kListas, "ADO_IN_OCORRENCIA", "Ocorrência"},
    {kListas, "ADO_DT_INCLUSAO", "Data"},
    {kListas, "ADO_CH_OPERACAO", "Operação", TTexto::Operacao},
    {kListas, "USU_IN_CODIGO", "Cód. Usuário"},
    {kListas, "ADO_ST_CLIENTE", "Máquina Cliente"},
    {kListas, "ADO_ST_SERVIDOR", "Máquina Servidora"},
    {kListas, "GRU_ST_NOME", "Nome do Usuário"},
    {kListas, "ADO_ST_USUARIODB", "Usuário Oracle"},
    {kListas, "ADO_ST_USUARIOSO", "Usuário SO"},
    {kListas, "OCO_DATA", "Ocorrência - Data"},
    {kListas, "ADO_ST_OBSERVACAO", "Observação"},
    {"CL_DadosOcorrencia_", "OCO_ST_TABELA", "Tabela"},
    {"CL_DadosOcorrencia_", "OCO_ST_CAMPO", "Campo"},
    {"CL_DadosOcorrencia_", "OCO_ST_CHAVEPRIMARIA", "Chave Primária"},
    {"CL_DadosOcorrencia_", "OCO_ST_OPERACAO", "Operação", TTexto::Operacao},
    {"CL_DadosOcorrencia_", "OCO_ST_OLD", "Valor Antigo"},
    {"CL_DadosOcorrencia_", "OCO_ST_NEW", "Valor Novo"},
    {"CL_DadosOcorrencia_", "OCO_IN_SEQUENCIAL", "Sequencial"},
    {"CL_DadosOcorrencia_", "OCO_ST_COMMENT", "Campo"},
    {"CL_DadosOcorrencia_", "OCO_BL_MAISCEMREG", "OCO_BL_MAISCEMREG", TTexto::Valor, false},
    {"CL_Processos_", "ADP_IN_CODIGO", "Código"},
    {"CL_Processos_", "ADP_ST_DESCRICAO", "Descrição"},
    {"CL_Processos_", "ADP_ST_TABELAS", "Tabelas"},
    {"CL_Processos_", "ADP_CH_STATUS", "Status"},
    {"CL_Processos_", "SIS_IN_CODIGO", "Sistema", TTexto::Sistema},
    {"CL_Processos_", "ADP_BO_OBRIGATORIO", "Obrigatório"},
    {"CL_Processos_", "ADP_ST_CMPSNAOAUDITADOS", "Campos Não Auditados"},
    {"CL_Filtro_", "FLT_ST_DESCCAMPO", "Campo"},
    {"CL_Filtro_", "FLT_IN_TIPOFILTRO", "Filtro", TTexto::TipoFiltro},
    {"CL_Filtro_", "FLT_ST_VALOR", "Valor", TTexto::ValorFiltro},
};

// The ERP modules of SIS_IN_CODIGO, by code.
const char* const kSistemas[] = {"Global", "Contabilidade", "Financeiro", "Fiscal", "Estoque", "Compras",
                                 "Vendas", "Faturamento", "Folha de Pagamento", "Recursos Humanos", "Patrimônio",
                                 "Custos", "Incorporação", "Obras", "Suprimentos", "Contratos",
                                 "Carteira Imobiliária", "Tesouraria", "Orçamento", "Planejamento", "Relatórios",
                                 "Auditoria"};

// The position is the value stored in FLT_IN_TIPOFILTRO, 0 to 5; both conversions go by position,
// so the order matters.
const char* const kTiposFiltro[] = {"Que Contenha", "Igual a", "Diferente de", "Maior que", "Menor que", "Entre"};

// The fixed rows of CL_Filtro_: (FLT_ST_CAMPO, FLT_ST_DESCCAMPO).
const char* const kFiltrosFixos[][2] = {
    {"ADO_DT_INCLUSAO", "Data da Ocorrência"}, {"ADO_CH_OPERACAO", "Operação Realizada"},
    {"GRU_ST_NOME", "Nome do Usuário"},        {"ADO_ST_CLIENTE", "Máquina Cliente"},
    {"ADO_ST_SERVIDOR", "Máquina Servidora"},  {"ADO_ST_SISTEMA", "Sistema de Execução"},
    {"ADO_IN_OCORRENCIA", "Ocorrência"},       {"ADO_ST_USUARIOSO", "Usuário SO"},
    {"ADO_ST_USUARIODB", "Usuário Oracle"},    {"ADO_ST_OBSERVACAO", "Observação"},
};

// The tables hold UTF-8 literals, decoded here.
String texto(const char* s) { return QString::fromUtf8(s); }

const String kErroOcorrencia = QStringLiteral("Não foi possível obter os dados da ocorrência\rErro: ");

}  // namespace

TDM_Auditoria::TDM_Auditoria(classes::TComponent* AOwner) : TDataModule(AOwner) {
    SetName(QStringLiteral("DM_Auditoria"));
    Rs_Auditoria = new TOxRemoteServer(this);
    Rs_Auditoria->SetName(QStringLiteral("Rs_Auditoria"));
    Rs_Auditoria->ServerName = QString::fromLatin1(NomeServidor);

    // Maps each data set name to the member it fills, so the table loop below can set the members
    // by name.
    std::map<QString, TOxClientDataSet**> membros{
        {QStringLiteral("CL_Processos_"), &CL_Processos_},
        {QStringLiteral("CL_Ocorrencia_"), &CL_Ocorrencia_},
        {QStringLiteral("CL_ListaOcorrencias_"), &CL_ListaOcorrencias_},
        {QStringLiteral("CL_DadosOcorrencia_"), &CL_DadosOcorrencia_},
        {QStringLiteral("CL_CamposProcesso_"), &CL_CamposProcesso_},
        {QStringLiteral("CL_CamposProcessoBkp_"), &CL_CamposProcessoBkp_},
        {QStringLiteral("CL_Filtro_"), &CL_Filtro_},
        {QStringLiteral("CL_CamposFiltro_"), &CL_CamposFiltro_},
        {QStringLiteral("CL_FiltraCamposProcesso_"), &CL_FiltraCamposProcesso_},
        {QStringLiteral("CL_ListaCamposFiltro_"), &CL_ListaCamposFiltro_},
        {QStringLiteral("CL_TabelaOracle_"), &CL_TabelaOracle_},
        {QStringLiteral("CL_FiltraCamposTabela_"), &CL_FiltraCamposTabela_},
    };
    for (const TItemAuditoria& item : kDataSets) {
        auto* ds = new TOxClientDataSet(this);
        const String nome = texto(item.Nome);
        ds->SetName(nome);
        if (item.Servidor) ds->SetServidorRemoto(Rs_Auditoria);
        if (*item.Provider) {
            ds->SetProviderName(texto(item.Provider));
            ds->BaseProvider = texto(item.Provider);
        }
        // section splits at the first dot: "OXADT.ADT_PROCESSO" gives owner OXADT and table
        // ADT_PROCESSO; an empty Tabela gives two empty parts.
        const String tabela = texto(item.Tabela);
        ds->TableOwner = tabela.section(QLatin1Char('.'), 0, 0);
        ds->TableName = tabela.section(QLatin1Char('.'), 1);
        ds->SetPkFields(texto(item.Chave));
        auto* fonte = new TOxDataSource(this);
        // The data source is named by dropping the first three characters, so "CL_Filtro_" gives
        // "Ds_Filtro_"; Fonte finds it by the same rule.
        fonte->SetName(QStringLiteral("Ds_") + nome.mid(3));
        fonte->SetDataSet(ds);
        // Every data set runs aposAbrir once it is open.
        ds->OnAfterOpen = [this](data::TDataSet* d) { aposAbrir(d); };
        *membros.at(nome) = ds;
    }

    CL_Ocorrencia_->AdicionaCampoCalculado(QStringLiteral("USUARIO"), data::ftString, 60);
    CL_Ocorrencia_->OnCLCalcFields = [](data::TDataSet* d) {
        const int usuario = d->FieldByName(QStringLiteral("USU_IN_CODIGO"))->AsInteger();
        const String nome = d->FieldByName(QStringLiteral("GRU_ST_NOME"))->AsString();
        // A code below 1 shows only the name; otherwise the field shows the code, " - " and the
        // name, e.g. 12 gives "12 - " followed by the name.
        d->FieldByName(QStringLiteral("USUARIO"))->SetAsString(usuario < 1 ? nome : QString::number(usuario) + QStringLiteral(" - ") + nome);
    };
    // New processes start with status "D" and not mandatory ("N").
    CL_Processos_->OnCLNewRecord = [](data::TDataSet* d) {
        d->FieldByName(QStringLiteral("ADP_CH_STATUS"))->SetAsString(QStringLiteral("D"));
        d->FieldByName(QStringLiteral("ADP_BO_OBRIGATORIO"))->SetAsString(QStringLiteral("N"));
    };
    CL_CamposProcesso_->OnBeforePost = [](data::TDataSet* d) {
        data::TField* auditar = d->FieldByName(QStringLiteral("AUDITAR"));
        // A primary-key field cannot be left unaudited: its flag is set back to "S", the user is
        // told, and the post goes on.
        if (d->FieldByName(QStringLiteral("PRIMARY_KEY"))->AsString() == QLatin1String("S") &&
            auditar->AsString() == QLatin1String("N")) {
            auditar->SetAsString(QStringLiteral("S"));
            MensagemDlg(QStringLiteral("Os campos que compõem a chave primária da tabela precisam ser auditados "
                                       "obrigatoriamente!"),
                        tmErro, {bmOK});
        }
    };
    // The backup shows only the audited fields that are not part of the key.
    CL_CamposProcessoBkp_->SetFilter(QStringLiteral("AUDITAR = 'S' and PRIMARY_KEY = 'N'"));
    CL_CamposProcessoBkp_->SetFiltered(true);

    // CL_Filtro_ has no provider, so its fields are defined here.
    auto& defs = CL_Filtro_->FieldDefs();
    defs.Add(QStringLiteral("FLT_ST_CAMPO"), data::ftString, 100);
    defs.Add(QStringLiteral("FLT_ST_DESCCAMPO"), data::ftString, 100);
    defs.Add(QStringLiteral("FLT_IN_TIPOFILTRO"), data::ftInteger);
    defs.Add(QStringLiteral("FLT_ST_VALOR"), data::ftString, 1000);
    defs.Add(QStringLiteral("FLT_CH_DEFAULT"), data::ftString, 1);
    defs.Add(QStringLiteral("FLT_ST_COMMENT"), data::ftString, 250);
    // New filter rows start with type 0, the first entry of kTiposFiltro, and are marked as
    // default.
    CL_Filtro_->OnCLNewRecord = [](data::TDataSet* d) {
        d->FieldByName(QStringLiteral("FLT_IN_TIPOFILTRO"))->SetAsInteger(0);
        d->FieldByName(QStringLiteral("FLT_CH_DEFAULT"))->SetAsString(QStringLiteral("S"));
    };
    CL_FiltraCamposProcesso_->OnBeforeOpen = [this](data::TDataSet*) {
        // CL_Filtro_'s Tag carries the process code, here and in preencheFiltro.
        ParametroPorNome(CL_FiltraCamposProcesso_, QStringLiteral("ADP_IN_CODIGO")).SetAsInteger(CL_Filtro_->Tag());
        ParametroPorNome(CL_FiltraCamposProcesso_, QStringLiteral("PALLFIELDS")).SetAsString(QStringLiteral("N"));
    };
    CL_FiltraCamposTabela_->OnBeforeOpen = [this](data::TDataSet*) {
        // The table columns are listed for the current process's tables.
        ParametroPorNome(CL_FiltraCamposTabela_, QStringLiteral("LISTATABELA"))
            .SetAsString(CL_Processos_->FieldByName(QStringLiteral("ADP_ST_TABELAS"))->AsString());
    };
    CL_ListaOcorrencias_->OnAfterScroll = [this](data::TDataSet* d) {
        // rolagemLista_ is false while BuscaListaOcorrencias reloads the list, so the scrolls of
        // reopening fetch no details row by row.
        if (!rolagemLista_ || d->IsEmpty()) return;
        BuscaDadosOcorrencia(d->FieldByName(QStringLiteral("ADP_IN_CODIGO"))->AsInteger(),
                             d->FieldByName(QStringLiteral("ADO_IN_OCORRENCIA"))->AsInteger());
        // The handler runs only when the occurrence has detail rows.
        if (AoCarregarDadosLista && !CL_DadosOcorrencia_->IsEmpty()) AoCarregarDadosLista();
    };

    Lk_TabelaOracle_ = new TOxCLookup(this);
    Lk_TabelaOracle_->SetName(QStringLiteral("Lk_TabelaOracle_"));
    // The data sources that Fonte looks up already exist, since the loop above created them.
    Lk_TabelaOracle_->SetLookupSource(Fonte(CL_TabelaOracle_));
    Lk_TabelaOracle_->SetPkFields(QStringLiteral("OWNER;TABLE_NAME"));
    Lk_FiltraCamposTabela_ = new TOxCLookup(this);
    Lk_FiltraCamposTabela_->SetName(QStringLiteral("Lk_FiltraCamposTabela_"));
    Lk_FiltraCamposTabela_->SetLookupSource(Fonte(CL_FiltraCamposTabela_));
    Lk_FiltraCamposTabela_->SetPkFields(QStringLiteral("COLUMN_NAME"));
    // DoCreate runs last, once every component and event is in place.
    DoCreate();
}

TDM_Auditoria::~TDM_Auditoria() {
    // Clears the global only when it points to this instance.
    if (DM_Auditoria == this) DM_Auditoria = nullptr;
}

TOxDataSource* TDM_Auditoria::Fonte(const TOxClientDataSet* DataSet) const {
    // Null when no component has that name or it is not a TOxDataSource.
    return dynamic_cast<TOxDataSource*>(FindComponent(QStringLiteral("Ds_") + DataSet->Name().mid(3)));
}

// ------------------------------------------------------------ fields

String TDM_Auditoria::TextoOperacao(const String& Valor) {
    if (Valor.isEmpty()) return String();
    // Only the first character counts, so "U" and "Update" both show as "Alteração"; an empty
    // value gives empty text.
    switch (Valor.at(0).unicode()) {
    case 'D': return QStringLiteral("Exclusão");
    case 'I': return QStringLiteral("Inclusão");
    case 'U': return QStringLiteral("Alteração");
    default: return QStringLiteral("Desconhecido");
    }
}

String TDM_Auditoria::TextoTipoFiltro(int Tipo) {
    // A type outside 0..5 gives empty text.
    return Tipo >= 0 && Tipo < static_cast<int>(std::size(kTiposFiltro)) ? texto(kTiposFiltro[Tipo]) : String();
}

int TDM_Auditoria::TipoFiltroDoTexto(const String& Texto) {
    for (int i = 0; i < static_cast<int>(std::size(kTiposFiltro)); ++i)
        if (Texto == texto(kTiposFiltro[i])) return i;
    // -1 when no name matches; OnSetText then leaves the field as it was.
    return -1;
}

void TDM_Auditoria::aposAbrir(data::TDataSet* DataSet) {
    for (const TCampoAuditoria& c : kCampos) {
        // The rule applies only when the data set's exact name is in its list.
        if (!texto(c.DataSets).split(QLatin1Char(';')).contains(DataSet->Name())) continue;
        data::TField* f = DataSet->FindField(texto(c.Campo));
        if (!f) continue;
        f->SetDisplayLabel(texto(c.Rotulo));
        f->Visible = c.Visivel;
        switch (c.Texto) {
        case TTexto::Valor: break;
        case TTexto::Operacao:
            f->OnGetText = [](data::TField* s, String& t, bool) { t = TextoOperacao(s->AsString()); };
            break;
        case TTexto::Sistema:
            f->OnGetText = [](data::TField* s, String& t, bool) {
                const int codigo = s->AsInteger();
                // Codes start at 1, so code 1 shows the first name; a null value, 0, or a code
                // past the table shows nothing.
                t = !s->IsNull() && codigo >= 1 && codigo <= static_cast<int>(std::size(kSistemas))
                        ? texto(kSistemas[codigo - 1])
                        : String();
            };
            break;
        case TTexto::TipoFiltro:
            // A null type shows empty, not the name for 0.
            f->OnGetText = [](data::TField* s, String& t, bool) { t = s->IsNull() ? String() : TextoTipoFiltro(s->AsInteger()); };
            f->OnSetText = [](data::TField* s, const String& t) {
                const int tipo = TipoFiltroDoTexto(t);
                if (tipo >= 0) s->SetAsInteger(tipo);
            };
            break;
        case TTexto::ValorFiltro:
            f->OnGetText = [](data::TField* s, String& t, bool) {
                t = s->AsString();
                // On the operation filter row the value holds an operation letter, shown by its
                // name; other rows show the value as stored.
                if (s->DataSet()->FieldByName(QStringLiteral("FLT_ST_CAMPO"))->AsString() == QLatin1String("ADO_CH_OPERACAO"))
                    t = TextoOperacao(t);
            };
            break;
        }
    }
    // The controls already showing the data take the labels and texts.
    DataSet->DataEvent(data::deLayoutChange, 0);
    // The filter rows are added after the layout change, once the labels and text rules are in
    // place.
    if (DataSet == CL_Filtro_) preencheFiltro();
}

void TDM_Auditoria::preencheFiltro() {
    auto linha = [this](const String& campo, const String& descricao) {
        CL_Filtro_->Append();
        CL_Filtro_->FieldByName(QStringLiteral("FLT_ST_CAMPO"))->SetAsString(campo);
        CL_Filtro_->FieldByName(QStringLiteral("FLT_ST_DESCCAMPO"))->SetAsString(descricao);
    };
    // The fixed rows come first, in table order, and keep the default mark that OnCLNewRecord
    // gives.
    for (const auto& fixo : kFiltrosFixos) linha(texto(fixo[0]), texto(fixo[1]));
    // The process's own filter fields come from CL_CamposFiltro_, for the process code held in the
    // Tag.
    ParametroPorNome(CL_CamposFiltro_, QStringLiteral("ADP_IN_CODIGO")).SetAsInteger(CL_Filtro_->Tag());
    CL_CamposFiltro_->Open();
    for (CL_CamposFiltro_->First(); !CL_CamposFiltro_->Eof(); CL_CamposFiltro_->Next()) {
        const String campo = CL_CamposFiltro_->FieldByName(QStringLiteral("APF_ST_FILTROTABELACAMPO"))->AsString();
        linha(campo, campo);
        CL_Filtro_->FieldByName(QStringLiteral("FLT_ST_COMMENT"))
            ->SetAsString(CL_CamposFiltro_->FieldByName(QStringLiteral("FIELD_COMMENT"))->AsString());
        // Rows from the process are marked as not default.
        CL_Filtro_->FieldByName(QStringLiteral("FLT_CH_DEFAULT"))->SetAsString(QStringLiteral("N"));
    }
    CL_CamposFiltro_->Close();
    // The parameters are cleared after closing, so the next opening sets them afresh.
    CL_CamposFiltro_->Params().Clear();
    // The last appended row is posted, and the cursor goes back to the first row.
    CL_Filtro_->Post();
    CL_Filtro_->First();
}

// ------------------------------------------------------------ navigation

bool TDM_Auditoria::NavegacaoHabilitada(data::TDataSource* Fonte, TNavegacao Acao) {
    data::TDataSet* d = Fonte ? Fonte->DataSet() : nullptr;
    // Disabled with no source, a closed data set or an empty one.
    if (!d || !d->Active() || d->IsEmpty()) return false;
    // First and previous are enabled unless at the beginning; next and last unless at the end.
    return (Acao == nvPrimeiro || Acao == nvAnterior) ? !d->Bof() : !d->Eof();
}

void TDM_Auditoria::Navega(data::TDataSource* Fonte, TNavegacao Acao) {
    data::TDataSet* d = Fonte ? Fonte->DataSet() : nullptr;
    if (!d || !d->Active()) return;
    switch (Acao) {
    case nvPrimeiro: d->First(); break;
    case nvAnterior: d->Prior(); break;
    case nvProximo: d->Next(); break;
    case nvUltimo: d->Last(); break;
    }
}

// ------------------------------------------------------------ remote calls

void TDM_Auditoria::BuscaDadosOcorrencia(int Processo, int Ocorrencia) {
    try {
        // Closed before the call, so a failed request leaves no earlier occurrence showing.
        CL_DadosOcorrencia_->Close();
        // Sends opcode 204 with the process and the occurrence; the answer is loaded as the data
        // set's data.
        const Variant r = ChamaServidor(Rs_Auditoria, {OpcodeRequisicao(204), Variant(Processo), Variant(Ocorrencia)});
        CL_DadosOcorrencia_->SetData(r);
    } catch (const rtl::Exception& e) {
        // Any rtl::Exception here, the Close included, is raised again with the common prefix.
        throw EOxError(kErroOcorrencia + e.Message);
    }
}

void TDM_Auditoria::BuscaListaOcorrencias(int Processo, const Variant& Filtro, bool ComoSQL) {
    // Liga's destructor sets rolagemLista_ back to true on every way out, an exception included.
    rolagemLista_ = false;
    struct Liga {
        bool& flag;
        ~Liga() { flag = true; }
    } liga{rolagemLista_};
    try {
        CL_ListaOcorrencias_->Close();
        if (ComoSQL) {
            // With ComoSQL, the extra true makes the server answer with query text, which opens
            // through the data set's own provider; without it, the answer is the data itself.
            const Variant r = ChamaServidor(Rs_Auditoria, {OpcodeRequisicao(205), Variant(Processo), Filtro, Variant(true)});
            const String texto = rtl::VarToStr(r);
            rtl::TStringList sql;
            sql.SetText(texto);
            CL_ListaOcorrencias_->SetSQL(sql);
            // The command goes as the server wrote it: split into lines and
            // joined again, a line break inside a quoted key would become CR LF
            // and match nothing.
            CL_ListaOcorrencias_->CommandText = texto;
            CL_ListaOcorrencias_->Open();
        } else {
            CL_ListaOcorrencias_->SetData(ChamaServidor(Rs_Auditoria, {OpcodeRequisicao(205), Variant(Processo), Filtro}));
        }
    } catch (const rtl::Exception& e) {
        throw EOxError(kErroOcorrencia + e.Message);
    }
}

String TDM_Auditoria::DataParaTexto(rtl::TDateTime Data) {
    // Sends opcode 211 with the date and returns the server's answer as text.
    return rtl::VarToStr(ChamaServidor(Rs_Auditoria, {OpcodeRequisicao(211), Variant::FromDate(Data)}));
}

// ------------------------------------------------------------ start-up

void InicializaDMAuditoria() {
    // A second call keeps the instance already made.
    if (DM_Auditoria) return;
    // Owned by Application, so it goes with the application; its destructor then clears the
    // global.
    DM_Auditoria = new TDM_Auditoria(ui::Application);
}

// The destructor resets DM_Auditoria, and deleting a null pointer does nothing.
void FinalizaDMAuditoria() { delete DM_Auditoria; }
