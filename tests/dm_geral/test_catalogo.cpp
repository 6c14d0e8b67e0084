// The general data module's catalogue against the stand-ins program over TCP:
// every dataset opens on its provider; the opening parameters, the new-row
// values, the saving rules, the field protection, the lookup copy's filter
// and the duplicate reference type, each by a table of cases. Expected rows
// come from the stand-in's SQLite files, read directly.
#include "ServidorGeral.h"

#include "framework/forms/uDataModuleGeralCatalogo.h"
#include "framework/forms/uDataModuleGeralRegras.h"
#include "framework/services/cUtilPropriedades.h"
#include "framework/services/tcpip.h"

#include <QDate>

namespace {

// Every message box shown, answered with its first button.
class Mensagens : public IExibidorMensagens {
public:
    QStringList Textos;
    // Records the text and the type in two parallel lists. It answers with the first button
    // offered, or with OK when none is offered, so no box ever waits for input.
    int ExibeMessageDlg(const String& Msg, uint8_t Tipo, const TBotoesMsg& Botoes, int, int, int, bool) override {
        Textos << Msg;
        Tipos.push_back(Tipo);
        return InfoBotaoMsg(Botoes.empty() ? bmOK : Botoes.front()).Resultado;
    }
    std::vector<uint8_t> Tipos;
};

// The catalogue as the framework defines it, written out by hand:
// name, provider, "OWNER.TABLE", key, title, records per packet (-1: not
// stated), index, filter, server ('O' Rs_Orvex2000, 'U' Rs_Usuario, 'N' none,
// 'M' in memory) and whether it is a detail of another dataset. The six
// datasets of the per-form scripts are described elsewhere and left out.
struct LinhaParte {
    // One row of TabelaParte. An empty Tabela means the dataset names no owner and no table.
    const char *Nome, *Provider, *Tabela, *Chave, *Titulo;
    int Pacote;
    const char *Indice, *Filtro;
    char Servidor;
    bool Detalhe;
};

// These keys are shared by several rows below. Their fields are joined by ';', in the order
// PkFields is expected to return them.
const char* const ChaveOrg = "ORG_TAB_IN_CODIGO;ORG_PAD_IN_CODIGO;ORG_IN_CODIGO;ORG_TAU_ST_CODIGO";
const char* const ChaveAcao = "ACAO_TAB_IN_CODIGO;ACAO_PAD_IN_CODIGO;ACAO_IN_CODIGO";
const char* const ChaveNivel = "TAB_IN_CODIGO;PAD_IN_CODIGO;IDE_ST_CODIGO;NIV_IN_CODIGO";
const char* const ChaveClasse = "ACAO_TAB_IN_CODIGO;ACAO_PAD_IN_CODIGO;ACAO_IN_CODIGO;ACAOCL_IN_TIPO;CLA_TAB_IN_CODIGO;"
                                "CLA_PAD_IN_CODIGO;CLA_IDE_ST_CODIGO;CLA_IN_REDUZIDO";

// Forty-two of these rows are served by Rs_Orvex2000 and are not details. The first test checks
// that count, so adding or removing such a row means changing it there too.
const LinhaParte TabelaParte[] = {
    {"CL_UsuarioSel_", "Pr_UsuarioSel_", "OXGLO.GLO_GRUPO_USUARIO", "GRU_IN_CODIGO", "Usuários", -1, "", "", 'O', false},
    {"CL_UsuarioAtual_", "Pr_UsuarioAtual_", "OXGLO.GLO_GRUPO_USUARIO", "GRU_IN_CODIGO", "Usuários", -1, "", "", 'O', false},
    {"CL_MenuUsuariosSel_", "Pr_MenuUsuariosSel_", "OXGLO.GLO_MENUUSUARIOS", "GRU_IN_CODIGO;MNU_IN_CODIGO",
     "Menu do Usuário", -1, "", "", 'O', false},
    {"CL_Org_Atual_", "Pr_Org_Atual_", "OXGLO.GLO_ORGANIZACAO", ChaveOrg, "", -1, "ORG_ST_ORDEM",
     "FIL_CH_STATUS = 'A'", 'O', false},
    {"CL_Acao_", "Pr_Acao_", "OXGLO.GLO_ACAO", ChaveAcao, "Ação", -1, "", "", 'O', false},
    {"CL_AcaoMovimento_", "Pr_AcaoMovimento_", "OXGLO.GLO_ACAOMOVIMENTO",
     "ORG_TAB_IN_CODIGO;ORG_PAD_IN_CODIGO;ORG_IN_CODIGO;ORG_TAU_ST_CODIGO;ACAOM_IN_SEQUENCIA", "Ação Movimento", -1, "", "",
     'O', false},
    {"CL_TipoAcao_", "Pr_TipoAcao_", "", "", "", -1, "", "", 'O', false},
    {"CL_Relatorios_", "Pr_Relatorios_", "OXGLO.GLO_RELATORIOS", "SIS_IN_CODIGO;REL_ST_MENU;REL_ST_NOME", "Relatórios", -1,
     "", "", 'O', false},
    {"CL_Sequencia_", "Pr_Sequencia_", "OXGLO.GLO_SEQUENCIA",
     "ORG_TAB_IN_CODIGO;ORG_PAD_IN_CODIGO;ORG_IN_CODIGO;ORG_TAU_ST_CODIGO;TAB_IN_CODIGO;SEQ_IN_CODIGO", "Sequencia", -1, "",
     "", 'O', false},
    {"CL_PegaDefinicao_", "Pr_PegaDefinicao_", "", "", "", -1, "", "", 'O', false},
    {"CL_RelTabelas_", "Pr_RelTabelas_", "OXGLO.GLO_RELTABELAS", "RTB_ST_TABELA", "Tabelas Gerador", -1, "", "", 'O', false},
    {"CL_Tabela_", "Pr_Tabela_", "OXGLO.GLO_TABELA", "TAB_IN_CODIGO", "Tabelas", -1, "", "", 'O', false},
    {"CL_Padrao_", "Pr_Padrao_", "OXGLO.GLO_PADRAO", "TAB_IN_CODIGO;PAD_IN_CODIGO", "Padrões", -1, "", "", 'O', false},
    {"CL_Auxiliar_", "Pr_Auxiliar_", "OXGLO.GLO_TABELAAUX", "TAU_ST_CODIGO", "Auxiliar", -1, "", "", 'O', false},
    {"CL_Sistema_", "Pr_Sistema_", "OXGLO.GLO_SISTEMA", "SIS_IN_CODIGO", "", -1, "", "SIS_CH_TIPO <> 'S'", 'O', false},
    {"Cl_Ident_", "Pr_Ident_", "OXGLO.GLO_IDENTIFICADOR", "TAB_IN_CODIGO;PAD_IN_CODIGO;IDE_ST_CODIGO", "Identificador", 15,
     "", "", 'O', false},
    {"CL_Nivel_", "Pr_Nivel_", "OXGLO.GLO_NIVEL", ChaveNivel, "", 15, ChaveNivel, "", 'O', false},
    {"CL_IdentNivel_", "Pr_IdentNivel_", "OXGLO.GLO_IDENTNIVEL",
     "TAB_IN_CODIGO;PAD_IN_CODIGO;IDE_ST_CODIGO;NIV_IN_CODIGO;IDN_IN_CODIGO", "Descrições", 0, "", "", 'O', true},
    {"CL_RelCampos_", "Pr_Campos_", "", "", "", -1, "", "", 'N', false},
    {"CL_RelCamposParam_", "Pr_CamposParam_", "", "", "", -1, "", "", 'N', false},
    {"CL_AcaoClasse0_", "Pr_AcaoClasse0_", "OXGLO.GLO_ACAOCLASSE", ChaveClasse, "Ação Classe 0", 0, "", "", 'O', true},
    {"CL_AcaoClasse1_", "Pr_AcaoClasse1_", "OXGLO.GLO_ACAOCLASSE", ChaveClasse, "Ação Classe 1", 0, "", "", 'O', true},
    {"CL_AcaoClasse2_", "Pr_AcaoClasse2_", "OXGLO.GLO_ACAOCLASSE", ChaveClasse, "Ação Classe 2", 0, "", "", 'O', true},
    {"CL_AcaoContab0_", "Pr_AcaoContab0_", "OXGLO.GLO_ACAOCONTAB",
     "ACAO_TAB_IN_CODIGO;ACAO_PAD_IN_CODIGO;ACAO_IN_CODIGO;ACAOCT_IN_TIPO;CONT_TAB_IN_CODIGO;CONT_PAD_IN_CODIGO;"
     "CONT_TAC_ST_CODIGO;CONT_CON_IN_SEQUENCIA",
     "Ação Contab 0", 0, "", "", 'O', true},
    {"CL_AcaoTREF_", "Pr_AcaoTREF_", "OXGLO.GLO_ACAOTREF",
     "ACAO_TAB_IN_CODIGO;ACAO_PAD_IN_CODIGO;ACAO_IN_CODIGO;TREF_ST_CODIGO;CONT_TAB_IN_CODIGO;CONT_PAD_IN_CODIGO;"
     "CONT_TAC_ST_CODIGO;CONT_CON_IN_SEQUENCIA",
     "Açoes / Tipo de ref.", 0, "", "", 'O', true},
    {"LkCL_Pai_Acao_", "Pr_Acao_", "OXGLO.GLO_ACAO", ChaveAcao, "Ação", -1, "", "", 'O', false},
    {"CL_Seguranca_", "Pr_Seguranca_", "OXSYS.GLO_ORVEX_COMPONENTE", "SIS_IN_CODIGO;FORM_IN_CODIGO;COM_ST_COMPNAME", "", 15,
     "COM_ST_TIPO;COM_ST_DESCRICAO", "", 'O', false},
    {"CL_EncerraSistema_", "Pr_EncerraSistema_", "OXGLO.GLO_ENCERRASISTEMA",
     "ORG_TAB_IN_CODIGO;ORG_PAD_IN_CODIGO;ORG_TAU_ST_CODIGO;ORG_IN_CODIGO;FIL_IN_CODIGO;SIS_IN_CODIGO",
     "Encerramento dos Sistemas", -1, "", "", 'O', false},
    {"Cl_Log_EncerramentoSistema_", "Pr_Log_EncerraSistema_", "OXGLO.GLO_LOG_ENCERRASISTEMA", "LOG_IN_SEQUENCIAL",
     "Log de Encerramento dos Sistemas", 0, "", "", 'O', true},
    {"CL_AgendaInt_", "Pr_AgendaInt_", "OXGLO.GLO_AGENDAINT", "SIS_IN_CODIGO;COMP_ST_NOME", "Agenda de Integração", -1, "",
     "", 'O', false},
    {"CL_Relatorio_", "Pr_Relatorio_", "OXGLO.GLO_RELATORIO", "REL_IN_CODIGO", "Relatórios/Listagens", -1, "", "", 'O',
     false},
    {"LkCl_Relatorio_", "LkPr_Relatorio_", "OXGLO.GLO_RELATORIO", "REL_IN_CODIGO", "Relatórios/Listagens", 15, "", "", 'O',
     false},
    {"CL_Org_PaginaRel_", "Pr_Org_PaginaRel_", "OXGLO.GLO_ORG_PAGINAREL",
     "REL_IN_CODIGO;ORG_TAB_IN_CODIGO;ORG_PAD_IN_CODIGO;ORG_IN_CODIGO;ORG_TAU_ST_CODIGO", "Registro de Páginas", -1, "", "",
     'O', false},
    {"CL_Rel_Registro_", "Pr_Rel_Registro_", "OXGLO.GLO_REL_REGISTRO", "REL_IN_CODIGO;ORG_IN_CODIGO", "Registro de Emissão",
     -1, "", "", 'O', false},
    {"CL_HierarquiaUsuario_", "Pr_HierarquiaUsuario_", "OXGLO.GLO_HIERARQUIAOPERACIONAL", "SIS_IN_CODIGO;HOP_ST_NIVEL", "",
     -1, "", "", 'O', false},
    {"CL_Processo_", "Pr_Processo_", "OXGLO.GLO_ORVEX2000PROCESSO", "PRC_IN_CODIGO", "Processo", -1, "", "", 'O', false},
    {"CL_LogProcesso_", "Pr_LogProcesso_", "OXGLO.GLO_ORVEX2000PROCESSOLOG", "PRC_IN_CHAVE", "Log", -1, "", "", 'O', false},
    {"CL_LogAux_", "Pr_LogAux_", "", "", "", 0, "", "", 'O', true},
    {"Cl_CamposEspecificos_", "", "", "", "", 0, "", "", 'M', false},
    {"CL_Orvex2000Parametros_", "Pr_Orvex2000Parametros_", "OXGLO.GLO_ORVEX2000PARAMETROS", "",
     "Tabela de parametros gerais", -1, "", "", 'O', false},
    {"CL_ConfigDataFutura_", "Pr_ConfigDataFutura_", "OXGLO.GLO_ORVEX2000PARAMETROS", "", "Configuração de data futura",
     -1, "", "", 'O', false},
    {"CL_ConfigEmail_", "Pr_ConfigEmail_", "OXGLO.GLO_ORVEX2000PARAMETROS", "",
     "Configuração de servidores SMTP e POP3", -1, "", "", 'O', false},
    {"CL_ConfiguraInternet_", "Pr_ConfiguraInternet_", "OXGLO.GLO_ORVEX2000PARAMETROS", "", "Configuração de Internet",
     -1, "", "", 'O', false},
    {"CL_Usuario_", "Pr_Usuario_", "", "", "", -1, "", "", 'U', false},
    {"CL_LookupBpl_", "Pr_LookupBpl_", "OXGLO.GLO_LOOKUPBPL", "LKB_ST_NOME", "Bibliotecas de Lookups da Versão", 15, "", "",
     'O', false},
    {"CL_LookupCrystal_", "Pr_LookupCrystal_", "OXGLO.GLO_LOOKUPCRYSTAL", "LKC_ST_SISTEMA;LKC_ST_NOME",
     "Consultas disponíveis para o menu de relatórios", 15, "", "", 'O', false},
    {"CL_ArquivoRelatorio_", "Pr_ArquivoRelatorio_", "OXGLO.GLO_RELARQUIVO", "RLA_IN_SEQUENCIAL", "Cadastro de Relatórios",
     -1, "RLA_IN_SEQUENCIAL", "", 'O', false},
    {"LkCL_ArquivoRelatorio_", "Pr_ArquivoRelatorio_", "OXGLO.GLO_RELARQUIVO", "RLA_IN_SEQUENCIAL",
     "Cadastro de Relatórios", -1, "RLA_IN_SEQUENCIAL", "", 'O', false},
    {"CL_MenuRelatorio_", "Pr_MenuRelatorio_", "OXGLO.GLO_RELMENU", "RLM_IN_SEQUENCIAL", "Cadastro de Relatórios", -1,
     "RLM_IN_SEQUENCIAL", "", 'O', false},
    {"LkCL_MenuRelatorio_", "Pr_MenuRelatorio_", "OXGLO.GLO_RELMENU", "RLM_IN_SEQUENCIAL",
     "Cadastro de Menu de Relatórios", -1, "RLM_IN_SEQUENCIAL", "", 'O', false},
    {"CL_RelArquivoMenu_", "Pr_RelatorioArqMenu_", "OXGLO.GLO_RELARQUIVOMENU", "RAM_IN_SEQUENCIAL",
     "Cadastro de Relatórios", -1, "RAM_IN_SEQUENCIAL", "", 'O', false},
    {"LkCL_RelArquivoMenu_", "Pr_RelatorioArqMenu_", "OXGLO.GLO_RELARQUIVOMENU", "RAM_IN_SEQUENCIAL",
     "Cadastro de Relatórios", -1, "RAM_IN_SEQUENCIAL", "", 'O', false},
    {"CL_GerenciadorRel_", "Pr_GerenciadorRel_", "OXGLO.GLO_RELARQUIVOMENU", "RAM_IN_SEQUENCIAL",
     "Gerenciador de Relatórios", -1, "RAM_ST_MODULO;RAM_IN_SEQUENCIAL", "", 'O', false},
    {"LkCL_RelMenuSistema_", "Pr_RelMenuSistema_", "OXGLO.GLO_RELMENUSISTEMA", "SIS_IN_CODIGO;RMS_ST_MENU",
     "Menus de acesso dos relatórios", -1, "SIS_IN_CODIGO;RMS_ST_MENU", "", 'O', false},
};

// The message service is installed before Inicia creates the module, so boxes shown during
// start-up are captured as well. It is removed before the base teardown releases the module.
class Catalogo : public ServidorGeral {
protected:
    void SetUp() override {
        ServidorGeral::SetUp();
        SetExibidorMensagens(&mensagens);
        Inicia();
    }
    void TearDown() override {
        SetExibidorMensagens(nullptr);
        ServidorGeral::TearDown();
    }
    TOxClientDataSet* Ds(const char* nome) {
        // EXPECT rather than ASSERT, so a wrong name is reported with the name given and the
        // caller receives null.
        TOxClientDataSet* d = modulo->DataSet(QString::fromLatin1(nome));
        EXPECT_NE(d, nullptr) << nome;
        return d;
    }
    // Last first: a detail's first packet holds no rows, the rest come on demand.
    static QStringList Coluna(data::TDataSet* d, const char* campo) {
        QStringList r;
        d->Last();
        for (d->First(); !d->Eof(); d->Next()) r << d->FieldByName(QString::fromLatin1(campo))->AsString();
        return r;
    }
    QStringList NoBanco(const QString& sql) { return LinhasNoBanco(banco, sql); }

public:
    // The action of code 2 ("Compra à vista"), current in CL_Acao_.
    TOxClientDataSet* AcaoAtual(int codigo = 2) {
        TOxClientDataSet* a = Ds("CL_Acao_");
        if (!a->Active()) a->Open();
        // EXPECT, so a missing code is reported and the dataset is returned on whatever row is
        // current.
        EXPECT_TRUE(a->Locate(QStringLiteral("ACAO_IN_CODIGO"), Variant(codigo), {}));
        return a;
    }
protected:
    static bool Protegido(data::TDataSet* d, const char* campo) {
        // The flag is read as an ordinal property of the field; any nonzero value counts as
        // protected.
        return GetPropOrdinal(d->FieldByName(QString::fromLatin1(campo)), QStringLiteral("Protegido")) != 0;
    }

    Mensagens mensagens;
};

TEST_F(Catalogo, EveryServedDatasetOpensOnItsProviderWithItsTableRows) {
    // The row count each provider gives, from the files; parameters as the module sets them.
    modulo->Sistema = 1;
    modulo->SistemaFormulas = 1;
    modulo->Usuario = 7;
    const std::map<QString, QString> contagem{
        {"CL_UsuarioSel_", "SELECT COUNT(*) FROM OXGLO.GLO_GRUPO_USUARIO"},
        {"CL_Org_Atual_", "SELECT COUNT(*) FROM OXGLO.GLO_ORGANIZACAO WHERE FIL_CH_STATUS = 'A'"},
        {"CL_Acao_", "SELECT COUNT(*) FROM OXGLO.GLO_ACAO WHERE ACAO_TAB_IN_CODIGO = 55 AND ACAO_PAD_IN_CODIGO = 2"},
        {"CL_Tabela_", "SELECT COUNT(*) FROM OXGLO.GLO_TABELA WHERE SIS_IN_CODIGO = 1"},
        {"CL_Sistema_", "SELECT COUNT(*) FROM OXGLO.GLO_SISTEMA WHERE SIS_CH_TIPO <> 'S'"},
        {"CL_Relatorio_", "SELECT COUNT(*) FROM OXGLO.GLO_RELATORIO WHERE REL_TAB_IN_CODIGO = 51 AND REL_PAD_IN_CODIGO = 8"},
        {"LkCl_Relatorio_", "SELECT COUNT(*) FROM OXGLO.GLO_RELATORIO WHERE SIS_IN_CODIGO = 1"},
        {"CL_EncerraSistema_", "SELECT COUNT(*) FROM OXGLO.GLO_ENCERRASISTEMA WHERE SIS_IN_CODIGO = 1"},
        {"CL_Processo_", "SELECT COUNT(*) FROM OXGLO.GLO_ORVEX2000PROCESSO"},
        {"CL_ConfigEmail_", "SELECT COUNT(*) FROM OXGLO.GLO_ORVEX2000PARAMETROS"},
    };
    int abertos = 0, servidos = 0;
    for (const LinhaParte& i : TabelaParte) {
        // Details are skipped, because their rows depend on a master's current row. Datasets on
        // other servers or in memory are skipped too.
        if (i.Servidor != 'O' || i.Detalhe) continue;
        ++servidos;
        const QString nome = QString::fromUtf8(i.Nome);
        SCOPED_TRACE(nome.toStdString());
        TOxClientDataSet* d = modulo->DataSet(nome);
        ASSERT_NE(d, nullptr);
        // CL_Rel_Registro_ takes its rows from CL_Org_PaginaRel_'s current row, as
        // OpeningParametersSelectTheRows shows, so that dataset is opened first.
        if (nome == QLatin1String("CL_Rel_Registro_")) Ds("CL_Org_PaginaRel_")->Open();
        ASSERT_NO_THROW(d->Open());
        ++abertos;
        if (auto it = contagem.find(nome); it != contagem.end()) {
            int linhas = 0;
            // Counts by walking the rows. Only non-detail datasets reach this point, so the first
            // packet is not expected to be empty.
            for (d->First(); !d->Eof(); d->Next()) ++linhas;
            // The COUNT query gives one row with one column, compared as text with the number
            // walked.
            EXPECT_EQ(QString::number(linhas), NoBanco(it->second).value(0));
        }
    }
    // Each ASSERT above returns from the test, so this holds unless a failure stopped it early. 42
    // is the number of 'O' rows in TabelaParte that are not details.
    EXPECT_EQ(abertos, servidos);
    EXPECT_EQ(servidos, 42);
    // Flag columns shown as check boxes.
    EXPECT_EQ(Ds("CL_Seguranca_")->ControlType().Text().trimmed(), QStringLiteral("COM_CH_STATUS;CheckBox;S;N"));
    EXPECT_EQ(Ds("CL_EncerraSistema_")->ControlType().Text().trimmed(), QStringLiteral("SEL_CH_SELECIONADO;CheckBox;S;N"));
    EXPECT_EQ(rtl::ExitCode, 0);
}

// Each dataset of the catalogue, with its provider, table, key,
// title, packet size, index and filter; and the catalogue holds no other.
TEST_F(Catalogo, EveryDatasetIsAsTheTableDescribesIt) {
    QStringList daParte;
    for (const LinhaParte& i : TabelaParte) {
        const QString nome = QString::fromUtf8(i.Nome);
        daParte << nome;
        SCOPED_TRACE(nome.toStdString());
        TOxClientDataSet* d = modulo->DataSet(nome);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ProviderName(), QString::fromUtf8(i.Provider));
        const QString tabela = QString::fromUtf8(i.Tabela);
        // section splits "OXGLO.GLO_ACAO" into "OXGLO" and "GLO_ACAO". An empty Tabela expects an
        // empty owner and an empty name.
        EXPECT_EQ(d->TableOwner, tabela.section(QLatin1Char('.'), 0, 0));
        EXPECT_EQ(d->TableName, tabela.section(QLatin1Char('.'), 1, 1));
        EXPECT_EQ(d->PkFields(), QString::fromUtf8(i.Chave));
        EXPECT_EQ(d->Titulo, QString::fromUtf8(i.Titulo));
        // -1 in the table means no size is stated, so PacketRecords is left unchecked.
        if (i.Pacote >= 0) { EXPECT_EQ(d->PacketRecords, i.Pacote); }
        EXPECT_EQ(d->IndexFieldNames(), QString::fromUtf8(i.Indice));
        EXPECT_EQ(d->Filter(), QString::fromUtf8(i.Filtro));
        // A filter is only in force when Filtered is on, so a non-empty filter must come with it.
        if (*i.Filtro) { EXPECT_TRUE(d->Filtered()); }
        switch (i.Servidor) {
        case 'O': EXPECT_EQ(d->ServidorRemoto(), modulo->Rs_Orvex2000); break;
        case 'U': EXPECT_EQ(d->ServidorRemoto(), modulo->Rs_Usuario); break;
        // Covers 'N' and 'M': neither has a remote server.
        default: EXPECT_EQ(d->ServidorRemoto(), nullptr); break;
        }
    }
    // The per-form scripts' datasets are the only others.
    const QStringList scripts{"Cl_Formula_", "LkCl_Formula_", "LkCl_Formula_Agente_", "CL_Usu_For_", "CL_Forms_",
                              "Cl_FormsCache_"};
    for (const TItemCatalogo& i : CatalogoDataSets()) {
        const QString nome = QString::fromUtf8(i.Nome);
        EXPECT_TRUE(daParte.contains(nome) || scripts.contains(nome)) << nome.toStdString();
    }
    // The loop above shows that every catalogue name is known. Equal sizes then show that none is
    // missing, provided no name is listed twice.
    EXPECT_EQ(int(CatalogoDataSets().size()), daParte.size() + scripts.size());
}

TEST_F(Catalogo, OpeningParametersSelectTheRows) {
    const struct {
        const char* nome;
        // prepara sets a module parameter or moves a master row before the dataset is reopened.
        std::function<void(TDM_Geral*, Catalogo*)> prepara;
        const char* campo;
        QStringList esperado;
    } casos[] = {
        {"CL_Tabela_", [](TDM_Geral* m, Catalogo*) { m->Sistema = 1; }, "TAB_IN_CODIGO", {"40", "55"}},
        {"CL_Tabela_", [](TDM_Geral* m, Catalogo*) { m->Sistema = 2; }, "TAB_IN_CODIGO", {"60"}},
        {"LkCl_Relatorio_", [](TDM_Geral* m, Catalogo*) { m->SistemaFormulas = 2; }, "REL_ST_NOME", {"Razão"}},
        {"CL_Rel_Registro_",
         [](TDM_Geral* m, Catalogo*) {
             auto* p = m->DataSet(QStringLiteral("CL_Org_PaginaRel_"));
             p->Open();
             p->First();  // report 1, organisation 10
         },
         "REG_ST_LIVRO", {"Livro 1"}},
        {"CL_Rel_Registro_",
         [](TDM_Geral* m, Catalogo*) {
             auto* p = m->DataSet(QStringLiteral("CL_Org_PaginaRel_"));
             p->Open();
             p->Last();  // report 2, organisation 11
         },
         "REG_ST_LIVRO", {"Livro 3"}},
        {"CL_AcaoClasse0_", [](TDM_Geral*, Catalogo* t) { t->AcaoAtual(); }, "CLA_IN_REDUZIDO", {"1"}},
        {"CL_AcaoClasse1_", [](TDM_Geral*, Catalogo* t) { t->AcaoAtual(); }, "CLA_IN_REDUZIDO", {"2"}},  // padrão 6 only
        {"CL_AcaoClasse0_", [](TDM_Geral*, Catalogo* t) { t->AcaoAtual(4); }, "CLA_IN_REDUZIDO", {"4"}},
        {"CL_AcaoContab0_", [](TDM_Geral*, Catalogo* t) { t->AcaoAtual(); }, "CONT_CON_IN_SEQUENCIA", {"1"}},
        {"CL_AcaoTREF_", [](TDM_Geral*, Catalogo* t) { t->AcaoAtual(); }, "TREF_ST_CODIGO", {"NF"}},
        {"CL_EncerraSistema_", [](TDM_Geral* m, Catalogo*) { m->Sistema = 1; }, "ORG_IN_CODIGO", {"10"}},
        {"CL_EncerraSistema_", [](TDM_Geral* m, Catalogo*) { m->Sistema = 2; }, "ORG_IN_CODIGO", {}},
    };
    // prepara runs before the close and the reopen, so the open sees the new parameter or master
    // row. The dataset is closed again after each case, so the next case starts closed.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        c.prepara(modulo.get(), this);
        TOxClientDataSet* d = Ds(c.nome);
        d->Close();
        d->SetPadraoCache(0);
        ASSERT_NO_THROW(d->Open());
        EXPECT_EQ(Coluna(d, c.campo), c.esperado);
        d->Close();
    }
}

TEST_F(Catalogo, TheUserDatasetCarriesTheLoginOnTheUserServer) {
    modulo->Usuario = 7;
    TOxClientDataSet* u = Ds("CL_Usuario_");
    EXPECT_EQ(u->ServidorRemoto(), modulo->Rs_Usuario);
    u->Open();
    // The login is selected by the user code 7, so exactly one row is expected.
    ASSERT_EQ(u->RecordCount(), 1);
    EXPECT_EQ(u->FieldByName(QStringLiteral("USU_IN_CODIGO"))->AsInteger(), 7);
    EXPECT_EQ(u->FieldByName(QStringLiteral("USU_ST_ENDERECOIP"))->AsString(), GetLocalIPStr());
    const QDate hoje = QDate::currentDate();
    const QString login = u->FieldByName(QStringLiteral("USU_DT_LOGIN"))->AsString();
    // The stand-in writes the date it bound as text; the whole day only, no time.
    EXPECT_EQ(login, hoje.toString(QStringLiteral("yyyy-MM-dd")));
    const QStringList pedidos = Pedidos();
    EXPECT_EQ(Quantos(pedidos, QStringLiteral("AS_DataRequest 54")), 1);
}

TEST_F(Catalogo, OnlyTheLookupCopyOffersGroupActions) {
    TOxClientDataSet* pai = Ds("LkCL_Pai_Acao_");
    pai->Open();
    // The parent dataset itself is not filtered and lists all four actions.
    EXPECT_EQ(Coluna(pai, "ACAO_IN_CODIGO"), (QStringList{"1", "2", "3", "4"}));
    TOxCLookup* lk = modulo->Lookup(QStringLiteral("Lk_Pai_Acao_"));
    ASSERT_NE(lk, nullptr);
    ASSERT_TRUE(lk->PreparaDataSetAtual(false, false));
    TOxClientDataSet* copia = lk->DataSetAtual();
    // The name is compared in upper case, so only its letters matter, not their case.
    EXPECT_EQ(copia->Name().toUpper(), QStringLiteral("CL_ATUAL_LK_PAI_ACAO_"));
    copia->Open();
    // The copy keeps only actions 1 and 3. The query below confirms that these are the rows whose
    // ACAO_BO_GRUPO is 'S'.
    EXPECT_EQ(Coluna(copia, "ACAO_IN_CODIGO"), (QStringList{"1", "3"}));
    EXPECT_EQ(NoBanco(QStringLiteral("SELECT ACAO_IN_CODIGO FROM OXGLO.GLO_ACAO WHERE ACAO_BO_GRUPO = 'S' ORDER BY 1")),
              (QStringList{"1", "3"}));
}

TEST_F(Catalogo, NewActionRowsTakeTheDefaultsAndTheCodeLimit) {
    TOxClientDataSet* a = AcaoAtual();
    const std::pair<const char*, const char*> padroes[] = {
        {"ACAO_ST_ENTSAI", "E"}, {"ACAO_BO_GRUPO", "N"}, {"ACAO_BO_CPAG", "N"}, {"ACAO_BO_TRANSFERENCIA", "N"},
        {"ACAO_CH_TIPOAGENTE", "Z"}, {"PDCOMP_CH_TIPOPEDIDO", "L"}, {"ACAO_BO_INFORMACLASSELANC", "N"},
        {"ACAO_CH_TPOPERACAOMATTERC", "NOD"}, {"ACAO_CH_OPERACAOMATTERC", "NOD"}, {"ACAO_CH_UFFRETE", "FR"},
        {"ACAO_CH_TPAGNESCRITFRETE", "FR"}, {"ACAO_CH_BUSCAPRECOREMESSA", "A"}, {"ACAO_CH_DATAENCERRAMENTO", "E"},
        {"ACAO_BO_BAIXANFAUTOMATICA", "N"}, {"ACAO_CH_TIPOVINCDOC", "S"}};
    a->Append();
    for (const auto& [campo, valor] : padroes)
        EXPECT_EQ(a->FieldByName(QString::fromLatin1(campo))->AsString(), QString::fromLatin1(valor)) << campo;
    // The movement limit default is checked as a float, compared with the tolerance
    // EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(a->FieldByName(QStringLiteral("ACAO_RE_VALORLIMITEMOVFIN"))->AsFloat(), 99999999999900.0);
    a->Cancel();

    // The code the row is given decides: 999 stays, 1000 is cleared with the message.
    const struct {
        int codigo;
        bool limpo;
    } codigos[] = {{999, false}, {1000, true}, {5000, true}};
    for (const auto& c : codigos) {
        mensagens.Textos.clear();
        // The handler is wrapped so the code is set before the module's own new-record handler
        // runs and sees it. It is put back right after Append, so later appends run the plain
        // handler.
        const auto anterior = a->OnCLNewRecord;
        a->OnCLNewRecord = [anterior, c](data::TDataSet* d) {
            d->FieldByName(QStringLiteral("ACAO_IN_CODIGO"))->SetAsInteger(c.codigo);
            anterior(d);
        };
        a->Append();
        a->OnCLNewRecord = anterior;
        EXPECT_EQ(a->FieldByName(QStringLiteral("ACAO_IN_CODIGO"))->IsNull(), c.limpo) << c.codigo;
        EXPECT_EQ(mensagens.Textos,
                  c.limpo ? QStringList{QStringLiteral("O limite da numeração do Código de Ação (999 registros) foi atingido, "
                                                       "preencha o Código da Ação com um número ainda não utilizado!")}
                          : QStringList{});
        // Whether the code was kept or cleared, the row stays in insert with its defaults and only
        // the code is affected.
        EXPECT_EQ(a->State(), data::dsInsert);  // the new row stays
        EXPECT_EQ(a->FieldByName(QStringLiteral("ACAO_CH_TIPOVINCDOC"))->AsString(), QStringLiteral("S"));
        a->Cancel();
    }
}

TEST_F(Catalogo, AFirstLevelActionIsSavedAsItsOwnParentAndAGroup) {
    TOxClientDataSet* a = AcaoAtual();
    a->Append();
    a->FieldByName(QStringLiteral("ACAO_IN_CODIGO"))->SetAsInteger(20);
    // The apostrophe checks that the name is quoted when saved.
    a->FieldByName(QStringLiteral("ACAO_ST_NOME"))->SetAsString(QStringLiteral("Devoluções d'água"));
    // Posted without a parent, row 20 becomes its own parent (55/2/20), a group 'S' and of type
    // "GRUPO".
    a->Post();
    a->Append();
    a->FieldByName(QStringLiteral("ACAO_IN_CODIGO"))->SetAsInteger(21);
    a->FieldByName(QStringLiteral("PAI_ACAO_TAB_IN_CODIGO"))->SetAsInteger(55);
    a->FieldByName(QStringLiteral("PAI_ACAO_PAD_IN_CODIGO"))->SetAsInteger(2);
    a->FieldByName(QStringLiteral("PAI_ACAO_IN_CODIGO"))->SetAsInteger(20);
    // Row 21 names 20 as its parent. It is saved as a non-group 'N' with no type, and its name
    // stays null.
    a->Post();
    // ApplyUpdates(0) returns the number of rows that failed, so 0 means both were written.
    EXPECT_EQ(a->ApplyUpdates(0), 0);
    EXPECT_EQ(NoBanco(QStringLiteral("SELECT ACAO_IN_CODIGO, ACAO_ST_NOME, PAI_ACAO_TAB_IN_CODIGO, PAI_ACAO_PAD_IN_CODIGO, "
                                     "PAI_ACAO_IN_CODIGO, ACAO_BO_GRUPO, ACAO_ST_TIPO FROM OXGLO.GLO_ACAO "
                                     "WHERE ACAO_IN_CODIGO >= 20 ORDER BY 1")),
              (QStringList{QStringLiteral("20|Devoluções d'água|55|2|20|S|GRUPO"), QStringLiteral("21|<null>|55|2|20|N|<null>")}));
}

TEST_F(Catalogo, ClosingRowsTakeTheirOrganisationByTheConsolidatorRule) {
    modulo->Sistema = 1;
    TOxClientDataSet* e = Ds("CL_EncerraSistema_");
    e->Open();
    const struct {
        const char* consolidador;
        int filial, pai, organizacao;
    } casos[] = {{"E", 11, 10, 11}, {"N", 11, 10, 10}, {"", 12, 10, 10}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.consolidador);
        e->Append();
        e->FieldByName(QStringLiteral("FILIAL"))->SetAsInteger(c.filial);
        e->FieldByName(QStringLiteral("PAI_ORG_IN_CODIGO"))->SetAsInteger(c.pai);
        e->FieldByName(QStringLiteral("ORG_BO_CONSOLIDADOR"))->SetAsString(QString::fromLatin1(c.consolidador));
        e->Post();
        EXPECT_EQ(e->FieldByName(QStringLiteral("FIL_IN_CODIGO"))->AsInteger(), c.filial);
        EXPECT_EQ(e->FieldByName(QStringLiteral("ORG_IN_CODIGO"))->AsInteger(), c.organizacao);
        // Whatever the case, the organisation's table, pattern and auxiliary code come out as 53,
        // 1 and "G", and the system is the module's 1.
        EXPECT_EQ(e->FieldByName(QStringLiteral("ORG_TAB_IN_CODIGO"))->AsInteger(), 53);
        EXPECT_EQ(e->FieldByName(QStringLiteral("ORG_PAD_IN_CODIGO"))->AsInteger(), 1);
        EXPECT_EQ(e->FieldByName(QStringLiteral("ORG_TAU_ST_CODIGO"))->AsString(), QStringLiteral("G"));
        EXPECT_EQ(e->FieldByName(QStringLiteral("SIS_IN_CODIGO"))->AsInteger(), 1);
        e->Cancel();
        if (e->State() == data::dsBrowse) e->CancelUpdates();
    }
    // The reason typed is trimmed when the row is edited again.
    e->First();
    e->Edit();
    e->FieldByName(QStringLiteral("LOG_ST_MOTIVO"))->SetAsString(QStringLiteral("  fim do mês  "));
    e->Post();
    e->Edit();
    // The reason was posted with spaces around it. Editing the row again shows it trimmed.
    EXPECT_EQ(e->FieldByName(QStringLiteral("LOG_ST_MOTIVO"))->AsString(), QStringLiteral("fim do mês"));
    e->Cancel();
}

TEST_F(Catalogo, ScheduleRowsTrimBranchesAndKeepTheIntervalOnlyDaily) {
    TOxClientDataSet* g = Ds("CL_AgendaInt_");
    g->Open();
    const struct {
        const char* frequencia;
        const char* intervalo;  // expected after saving, "<null>" when cleared
    } casos[] = {{"D", "08:30"}, {"O", "<null>"}, {"S", "<null>"}};
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.frequencia);
        g->Append();
        EXPECT_EQ(g->FieldByName(QStringLiteral("AGD_CH_STATUS"))->AsString(), QStringLiteral("I"));
        EXPECT_EQ(g->FieldByName(QStringLiteral("AGD_CH_FREQUENCIA"))->AsString(), QStringLiteral("O"));
        EXPECT_EQ(g->FieldByName(QStringLiteral("AGD_CH_MOVIMENTO"))->AsString(), QStringLiteral("F"));
        EXPECT_EQ(g->FieldByName(QStringLiteral("AGD_IN_INTERVALO"))->AsInteger(), 10);
        g->FieldByName(QStringLiteral("SIS_IN_CODIGO"))->SetAsInteger(2);
        // Each row gets its own name (PC1, PC2, PC3) under system 2, so the three keys differ and
        // the query below finds only these.
        g->FieldByName(QStringLiteral("COMP_ST_NOME"))->SetAsString(QStringLiteral("PC%1").arg(++n));
        g->FieldByName(QStringLiteral("AGD_CH_FREQUENCIA"))->SetAsString(QString::fromLatin1(c.frequencia));
        g->FieldByName(QStringLiteral("AGD_ST_INTERVALO"))->SetAsString(QStringLiteral("08:30"));
        // The spaces around the branch list are dropped when the row is saved, giving "10;11".
        g->FieldByName(QStringLiteral("AGD_ST_FILIAIS"))->SetAsString(QStringLiteral("  10;11  "));
        g->Post();
    }
    EXPECT_EQ(g->ApplyUpdates(0), 0);
    EXPECT_EQ(NoBanco(QStringLiteral("SELECT COMP_ST_NOME, AGD_CH_FREQUENCIA, AGD_ST_INTERVALO, AGD_ST_FILIAIS "
                                     "FROM OXGLO.GLO_AGENDAINT WHERE SIS_IN_CODIGO = 2 ORDER BY 1")),
              (QStringList{QStringLiteral("PC1|D|08:30|10;11"), QStringLiteral("PC2|O|<null>|10;11"),
                           QStringLiteral("PC3|S|<null>|10;11")}));
}

TEST_F(Catalogo, NewRowsOfTheOtherTablesTakeTheirValues) {
    modulo->Usuario = 7;
    // Puts action 2 as the current master, so the action's detail datasets take its code on a new
    // row.
    AcaoAtual();
    const struct {
        const char* nome;
        std::vector<std::pair<const char*, const char*>> valores;
    } casos[] = {
        {"CL_AcaoClasse0_", {{"ACAOCL_IN_TIPO", "0"}, {"ACAO_IN_CODIGO", "2"}}},
        {"CL_AcaoClasse1_", {{"ACAOCL_IN_TIPO", "1"}}},
        {"CL_AcaoClasse2_", {{"ACAOCL_IN_TIPO", "2"}}},
        {"CL_AcaoContab0_", {{"ACAOCT_IN_TIPO", "0"}}},
        {"CL_Relatorio_", {{"REL_BO_GLOBAL", "S"}, {"REL_TAB_IN_CODIGO", "51"}, {"REL_PAD_IN_CODIGO", "8"}}},
        {"CL_AcaoMovimento_", {{"USU_IN_INCLUSAO", "7"}, {"USU_IN_ALTERACAO", "7"}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TOxClientDataSet* d = Ds(c.nome);
        d->Open();
        d->Append();
        for (const auto& [campo, valor] : c.valores)
            EXPECT_EQ(d->FieldByName(QString::fromLatin1(campo))->AsString(), QString::fromLatin1(valor)) << campo;
        d->Cancel();
    }
    // The movement's stamps are the server's date, one request each.
    TOxClientDataSet* mov = Ds("CL_AcaoMovimento_");
    mov->Append();
    const QDate hoje = QDate::currentDate();
    for (const char* campo : {"ACAOM_DT_INCLUSAO", "ACAOM_DT_ALTERACAO"})
        EXPECT_EQ(std::floor(mov->FieldByName(QString::fromLatin1(campo))->AsDateTime()),
                  rtl::EncodeDate(hoje.year(), hoje.month(), hoje.day()))
            << campo;
    mov->Cancel();
    EXPECT_EQ(Quantos(Pedidos(), QStringLiteral("AS_DataRequest 16")), 4);
}

TEST_F(Catalogo, ActionFieldsAreProtectedByTheRowsValues) {
    TOxClientDataSet* a = AcaoAtual(2);  // a movement action, no advance
    a->Edit();
    // DoProtegeCampos is called once. The later checks rely on protection following the field
    // changes made after it, without calling it again.
    a->DoProtegeCampos();
    EXPECT_TRUE(Protegido(a, "PAI_ACAO_IN_CODIGO"));
    EXPECT_TRUE(Protegido(a, "ACAO_CH_TPAGNADIANT"));
    EXPECT_TRUE(Protegido(a, "CAUCAO_TPD_ST_CODIGO"));
    // When the action is a group, its type, agent type, payable flag and limit date are all
    // protected. Setting 'N' frees them again.
    a->FieldByName(QStringLiteral("ACAO_BO_GRUPO"))->SetAsString(QStringLiteral("S"));
    for (const char* campo : {"ACAO_ST_TIPO", "ACAO_CH_TIPOAGENTE", "ACAO_BO_CPAG", "ACAO_DT_LIMITE"})
        EXPECT_TRUE(Protegido(a, campo)) << campo;
    a->FieldByName(QStringLiteral("ACAO_BO_GRUPO"))->SetAsString(QStringLiteral("N"));
    for (const char* campo : {"ACAO_ST_TIPO", "ACAO_CH_TIPOAGENTE", "ACAO_BO_CPAG", "ACAO_DT_LIMITE"})
        EXPECT_FALSE(Protegido(a, campo)) << campo;
    // A "CAUCAO" reference type frees the caution document field.
    a->FieldByName(QStringLiteral("TREF_ST_CODIGO"))->SetAsString(QStringLiteral("CAUCAO"));
    EXPECT_FALSE(Protegido(a, "CAUCAO_TPD_ST_CODIGO"));
    a->Cancel();

    a = AcaoAtual(4);  // an advance with a caution reference
    a->Edit();
    a->DoProtegeCampos();
    EXPECT_FALSE(Protegido(a, "ACAO_CH_TPAGNADIANT"));
    EXPECT_FALSE(Protegido(a, "ADIANT_TPD_ST_CODIGO"));
    EXPECT_FALSE(Protegido(a, "CAUCAO_TPD_ST_CODIGO"));
    a->Cancel();
    a->Append();
    // On a new row, the parent fields can be changed.
    a->DoProtegeCampos();
    EXPECT_FALSE(Protegido(a, "PAI_ACAO_IN_CODIGO"));
    a->Cancel();
}

TEST_F(Catalogo, AReferenceTypeIsAddedOnlyOncePerAction) {
    AcaoAtual(2);
    TOxClientDataSet* t = Ds("CL_AcaoTREF_");
    t->Open();
    // Action 2 starts with the single type NF, which is why a second NF is refused below.
    ASSERT_EQ(Coluna(t, "TREF_ST_CODIGO"), QStringList{"NF"});
    const auto novo = [t](const char* tref, int seq) {
        t->Append();
        t->FieldByName(QStringLiteral("TREF_ST_CODIGO"))->SetAsString(QString::fromUtf8(tref));
        t->FieldByName(QStringLiteral("CONT_TAB_IN_CODIGO"))->SetAsInteger(40);
        t->FieldByName(QStringLiteral("CONT_PAD_IN_CODIGO"))->SetAsInteger(5);
        t->FieldByName(QStringLiteral("CONT_TAC_ST_CODIGO"))->SetAsString(QStringLiteral("C"));
        t->FieldByName(QStringLiteral("CONT_CON_IN_SEQUENCIA"))->SetAsInteger(seq);
        t->Post();
    };
    // A new type, one with a quote: saved.
    ASSERT_NO_THROW(novo("D'AGUA", 2));
    ASSERT_NO_THROW(novo("RECIBO", 3));
    EXPECT_EQ(t->ChangeCount(), 2);
    // The same type again: refused, the row stays pending with its values.
    try {
        novo("NF", 4);
        FAIL() << "duplicate accepted";
    } catch (const EOxError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("O tipo de referência NF já foi adicionado para o código de ação 2. Exclua ou "
                                            "altere o último tipo de referência inserido ou alterado."));
    }
    // The refused row is not dropped. It stays in insert holding "NF", and only Cancel removes it,
    // which leaves two pending changes.
    EXPECT_EQ(t->State(), data::dsInsert);
    EXPECT_EQ(t->FieldByName(QStringLiteral("TREF_ST_CODIGO"))->AsString(), QStringLiteral("NF"));
    t->Cancel();
    EXPECT_EQ(t->ChangeCount(), 2);
    EXPECT_EQ(t->ApplyUpdates(0), 0);
    // The two new types are written next to the NF already in the file, in sorted order.
    EXPECT_EQ(NoBanco(QStringLiteral("SELECT TREF_ST_CODIGO FROM OXGLO.GLO_ACAOTREF WHERE ACAO_IN_CODIGO = 2 ORDER BY 1")),
              (QStringList{"D'AGUA", "NF", "RECIBO"}));
}

}  // namespace

TEST_F(Catalogo, ScriptTableDatasetsOpenWithTheirRowsAndLookups) {
    // Cl_Formula_ stands on its restricted formula (code 2) when its detail opens.
    const struct {
        const char* nome;
        const char* contagem;  // on the stand-in's files
        const char* titulo;
        int pacote;
    } casos[] = {
        {"Cl_Formula_", "SELECT COUNT(*) FROM OXGLO.GLO_FORMULA", "Fórmulas", 12},
        {"CL_Forms_", "SELECT COUNT(*) FROM OXGLO.GLO_FORMULA", "Forms", 12},
        {"LkCl_Formula_", "SELECT COUNT(*) FROM OXGLO.GLO_FORMULA", "", -1},
        {"LkCl_Formula_Agente_", "SELECT COUNT(*) FROM OXGLO.GLO_FORMULA WHERE SIS_IN_CODIGO <> 0", "", -1},
        {"CL_Usu_For_", "SELECT COUNT(*) FROM OXGLO.GLO_USUARIOS_FORMULA WHERE FOR_IN_CODIGO = 2", "", -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TOxClientDataSet* d = Ds(c.nome);
        ASSERT_NE(d, nullptr);
        // CL_Usu_For_ takes its rows from Cl_Formula_'s current row. Formula 2 is located first,
        // which the count query's FOR_IN_CODIGO = 2 matches.
        if (QString::fromLatin1(c.nome) == QLatin1String("CL_Usu_For_")) {
            TOxClientDataSet* f = Ds("Cl_Formula_");
            ASSERT_TRUE(f->Locate(QStringLiteral("FOR_IN_CODIGO"), Variant(2), {}));
        }
        // The size is checked before Open, since opening may change it. -1 leaves it unchecked.
        if (c.pacote >= 0) { EXPECT_EQ(d->PacketRecords, c.pacote); }  // as declared; opening may change it
        ASSERT_NO_THROW(d->Open());
        int linhas = 0;
        // Last first, because a detail's first packet holds no rows.
        d->Last();
        for (d->First(); !d->Eof(); d->Next()) ++linhas;
        const QString esperado = NoBanco(QString::fromLatin1(c.contagem)).value(0);
        // A count of zero would let an empty dataset pass, so the file must hold rows.
        EXPECT_NE(esperado, QStringLiteral("0"));
        EXPECT_EQ(QString::number(linhas), esperado);
        EXPECT_EQ(d->Titulo, QString::fromUtf8(c.titulo));
        // An empty TableName yields a null string, which does not equal "OXGLO". So every case
        // must name a table, and that table's owner must be OXGLO.
        EXPECT_EQ(d->TableName.isEmpty() ? QString() : d->TableOwner, QStringLiteral("OXGLO"));
    }
    EXPECT_TRUE(Ds("LkCl_Formula_")->Filtered());
    EXPECT_TRUE(Ds("Cl_Formula_")->UsaDadoProtegido);
    // The script cache is in memory, with a data source of its own.
    TOxClientDataSet* cache = Ds("Cl_FormsCache_");
    // No provider: the cache is never fetched from a server.
    EXPECT_TRUE(cache->ProviderName().isEmpty());
    EXPECT_EQ(modulo->DataSource(QStringLiteral("Ds_FormsCache_"))->DataSet(), cache);
    // Each formula lookup works over its source's data source.
    const std::pair<const char*, const char*> lookups[] = {
        {"Lk_Formula_", "LkCl_Formula_"},           {"Lk_Formula_A_", "LkCl_Formula_"},
        {"Lk_Formula_S_", "LkCl_Formula_"},         {"Lk_Forms_S_", "LkCl_Formula_"},
        {"Lk_Formula_Agente_", "LkCl_Formula_Agente_"}, {"Lk_Formula_Agente_A_", "LkCl_Formula_Agente_"},
        {"Lk_Formula_Agente_S_", "LkCl_Formula_Agente_"},
    };
    // Each lookup must have a source data source, and that source must show the dataset listed
    // next to the lookup.
    for (const auto& [lookup, fonte] : lookups) {
        TOxCLookup* lk = modulo->Lookup(QString::fromLatin1(lookup));
        ASSERT_NE(lk, nullptr) << lookup;
        ASSERT_NE(lk->LookupSource(), nullptr) << lookup;
        EXPECT_EQ(lk->LookupSource()->DataSet(), Ds(fonte)) << lookup;
    }
}

TEST_F(Catalogo, ProcessesSayWhetherTheyRunAStatement) {
    TOxClientDataSet* p = Ds("CL_Processo_");
    // Twice: the calculated field is made again with the default fields on each open.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        p->Open();
        // Every column of the table is there, and the calculated field after them.
        const QStringList colunas = NoBanco(QStringLiteral(
            "SELECT name FROM pragma_table_info('GLO_ORVEX2000PROCESSO', 'OXGLO') ORDER BY cid"));
        ASSERT_FALSE(colunas.isEmpty());
        QStringList campos;
        for (int i = 0; i < p->Fields().Count(); ++i) campos << p->Fields()[i]->FieldName();
        // The fields follow the table's columns in order, with PRC_BO_SQL added as the last one.
        EXPECT_EQ(campos, colunas + QStringList{QStringLiteral("PRC_BO_SQL")});
        EXPECT_EQ(p->FieldByName(QStringLiteral("PRC_BO_SQL"))->FieldKind(), data::fkCalculated);
        QStringList lidos;
        p->Last();
        for (p->First(); !p->Eof(); p->Next())
            lidos << p->FieldByName(QStringLiteral("PRC_IN_CODIGO"))->AsString() + QLatin1Char('|') +
                         (p->FieldByName(QStringLiteral("PRC_BO_SQL"))->AsBoolean() ? QStringLiteral("1") : QStringLiteral("0"));
        // In SQLite, IS NOT NULL yields 1 or 0, the same text built for each row above.
        EXPECT_EQ(lidos, NoBanco(QStringLiteral("SELECT PRC_IN_CODIGO, PRC_ST_SQL IS NOT NULL FROM "
                                                "OXGLO.GLO_ORVEX2000PROCESSO ORDER BY PRC_IN_CODIGO")));
        p->Close();
    }
    // A statement given to a new process shows at once.
    p->Open();
    p->Append();
    p->FieldByName(QStringLiteral("PRC_IN_CODIGO"))->SetAsInteger(9);
    // The new process has no statement yet, so the flag is false.
    EXPECT_FALSE(p->FieldByName(QStringLiteral("PRC_BO_SQL"))->AsBoolean());
    p->FieldByName(QStringLiteral("PRC_ST_SQL"))->SetAsString(QStringLiteral("SELECT 'x' FROM DUAL"));
    p->Post();
    // The flag is true after Post, once the row has a statement. Nothing is applied, so the row
    // stays pending only in the dataset.
    EXPECT_TRUE(p->FieldByName(QStringLiteral("PRC_BO_SQL"))->AsBoolean());
    p->Cancel();
}
