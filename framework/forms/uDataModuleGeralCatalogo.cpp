/*
 * Lists, as static tables, every dataset, lookup and table of new-row values of the general data
 * module, then turns them into components. CriaCatalogo walks CatalogoDataSets twice: the first
 * pass makes each TOxClientDataSet and its TOxDataSource, and the second links details to their
 * masters' sources once every dataset exists. It then makes each TOxCLookup over the source of a
 * dataset already made, and ends with LigaRegras, which finds datasets by the same names. Names
 * are the only link between rows, so a renamed dataset must also be renamed in every Mestre,
 * Fonte, lookup and rule that cites it. NomeFonte gives the shared naming of data sources that
 * both passes and the lookups depend on.
 */
#include "framework/forms/uDataModuleGeralCatalogo.h"

#include "framework/forms/uDataModuleGeral.h"
#include "framework/forms/uDataModuleGeralRegras.h"

using S = TServidorCatalogo;

namespace {

// Key of the organisation rows, shared by CL_Org_Atual_; fields are separated by semicolons, as in
// every Chave.
const char* const kChaveOrg = "ORG_TAB_IN_CODIGO;ORG_PAD_IN_CODIGO;ORG_IN_CODIGO;ORG_TAU_ST_CODIGO";
// One key for the three CL_AcaoClasseN_ rows, which all read the same table and differ only by
// provider and title.
const char* const kChaveAcaoClasse =
    "ACAO_TAB_IN_CODIGO;ACAO_PAD_IN_CODIGO;ACAO_IN_CODIGO;ACAOCL_IN_TIPO;CLA_TAB_IN_CODIGO;CLA_PAD_IN_CODIGO;"
    "CLA_IDE_ST_CODIGO;CLA_IN_REDUZIDO";
// Key of an action, shared by CL_Acao_ and its lookup copy LkCL_Pai_Acao_, which use the same
// provider and table.
const char* const kChaveAcao = "ACAO_TAB_IN_CODIGO;ACAO_PAD_IN_CODIGO;ACAO_IN_CODIGO";

}  // namespace

// Built once, on the first call, as a function-local static, so every caller and both passes of
// CriaCatalogo walk the same vector in the same order.
const std::vector<TItemCatalogo>& CatalogoDataSets() {
    // Designated initializers must follow the member order of TItemCatalogo, so a new row names
    // its fields in that order or it will not compile. Unnamed fields keep the struct's defaults:
    // an empty string, Pacote -1 and the Orvex2000 server. Rows with no table, such as
    // CL_TipoAcao_, get no owner or table name.
    static const std::vector<TItemCatalogo> itens{
        {.Nome = "CL_UsuarioSel_", .Provider = "Pr_UsuarioSel_", .Tabela = "OXGLO.GLO_GRUPO_USUARIO",
         .Chave = "GRU_IN_CODIGO", .Titulo = "Usuários"},
        {.Nome = "CL_UsuarioAtual_", .Provider = "Pr_UsuarioAtual_", .Tabela = "OXGLO.GLO_GRUPO_USUARIO",
         .Chave = "GRU_IN_CODIGO", .Titulo = "Usuários"},
        {.Nome = "CL_MenuUsuariosSel_", .Provider = "Pr_MenuUsuariosSel_", .Tabela = "OXGLO.GLO_MENUUSUARIOS",
         .Chave = "GRU_IN_CODIGO;MNU_IN_CODIGO", .Titulo = "Menu do Usuário"},
        {.Nome = "CL_Org_Atual_", .Provider = "Pr_Org_Atual_", .Tabela = "OXGLO.GLO_ORGANIZACAO", .Chave = kChaveOrg,
         .Filtro = "FIL_CH_STATUS = 'A'", .Indice = "ORG_ST_ORDEM"},
        {.Nome = "CL_Acao_", .Provider = "Pr_Acao_", .Tabela = "OXGLO.GLO_ACAO", .Chave = kChaveAcao,
         .Padrao = "ACAO_TAB_IN_CODIGO;ACAO_PAD_IN_CODIGO;55", .Titulo = "Ação"},
        {.Nome = "CL_AcaoMovimento_", .Provider = "Pr_AcaoMovimento_", .Tabela = "OXGLO.GLO_ACAOMOVIMENTO",
         .Chave = "ORG_TAB_IN_CODIGO;ORG_PAD_IN_CODIGO;ORG_IN_CODIGO;ORG_TAU_ST_CODIGO;ACAOM_IN_SEQUENCIA",
         .Titulo = "Ação Movimento"},
        {.Nome = "CL_TipoAcao_", .Provider = "Pr_TipoAcao_"},
        {.Nome = "CL_Relatorios_", .Provider = "Pr_Relatorios_", .Tabela = "OXGLO.GLO_RELATORIOS",
         .Chave = "SIS_IN_CODIGO;REL_ST_MENU;REL_ST_NOME", .Titulo = "Relatórios"},
        {.Nome = "CL_Sequencia_", .Provider = "Pr_Sequencia_", .Tabela = "OXGLO.GLO_SEQUENCIA",
         .Chave = "ORG_TAB_IN_CODIGO;ORG_PAD_IN_CODIGO;ORG_IN_CODIGO;ORG_TAU_ST_CODIGO;TAB_IN_CODIGO;SEQ_IN_CODIGO",
         .Titulo = "Sequencia"},
        {.Nome = "CL_PegaDefinicao_", .Provider = "Pr_PegaDefinicao_"},
        {.Nome = "CL_RelTabelas_", .Provider = "Pr_RelTabelas_", .Tabela = "OXGLO.GLO_RELTABELAS",
         .Chave = "RTB_ST_TABELA", .Titulo = "Tabelas Gerador"},
        {.Nome = "CL_Tabela_", .Provider = "Pr_Tabela_", .Tabela = "OXGLO.GLO_TABELA", .Chave = "TAB_IN_CODIGO",
         .Titulo = "Tabelas"},
        {.Nome = "CL_Padrao_", .Provider = "Pr_Padrao_", .Tabela = "OXGLO.GLO_PADRAO",
         .Chave = "TAB_IN_CODIGO;PAD_IN_CODIGO", .Titulo = "Padrões"},
        {.Nome = "CL_Auxiliar_", .Provider = "Pr_Auxiliar_", .Tabela = "OXGLO.GLO_TABELAAUX", .Chave = "TAU_ST_CODIGO",
         .Titulo = "Auxiliar"},
        {.Nome = "CL_Sistema_", .Provider = "Pr_Sistema_", .Tabela = "OXGLO.GLO_SISTEMA", .Chave = "SIS_IN_CODIGO",
         .Filtro = "SIS_CH_TIPO <> 'S'"},
        {.Nome = "Cl_Ident_", .Provider = "Pr_Ident_", .Tabela = "OXGLO.GLO_IDENTIFICADOR",
         .Chave = "TAB_IN_CODIGO;PAD_IN_CODIGO;IDE_ST_CODIGO", .Pacote = 15, .Titulo = "Identificador"},
        {.Nome = "CL_Nivel_", .Provider = "Pr_Nivel_", .Tabela = "OXGLO.GLO_NIVEL",
         .Chave = "TAB_IN_CODIGO;PAD_IN_CODIGO;IDE_ST_CODIGO;NIV_IN_CODIGO",
         .Indice = "TAB_IN_CODIGO;PAD_IN_CODIGO;IDE_ST_CODIGO;NIV_IN_CODIGO", .Pacote = 15},
        {.Nome = "CL_IdentNivel_", .Provider = "Pr_IdentNivel_", .Tabela = "OXGLO.GLO_IDENTNIVEL",
         .Chave = "TAB_IN_CODIGO;PAD_IN_CODIGO;IDE_ST_CODIGO;NIV_IN_CODIGO;IDN_IN_CODIGO", .Mestre = "CL_Nivel_",
         .Pacote = 0, .Titulo = "Descrições"},
        {.Nome = "CL_RelCampos_", .Provider = "Pr_Campos_", .Servidor = S::Nenhum},
        {.Nome = "CL_RelCamposParam_", .Provider = "Pr_CamposParam_", .Servidor = S::Nenhum},
        {.Nome = "CL_AcaoClasse0_", .Provider = "Pr_AcaoClasse0_", .Tabela = "OXGLO.GLO_ACAOCLASSE",
         .Chave = kChaveAcaoClasse, .Mestre = "CL_Acao_", .Pacote = 0, .Titulo = "Ação Classe 0"},
        {.Nome = "CL_AcaoClasse1_", .Provider = "Pr_AcaoClasse1_", .Tabela = "OXGLO.GLO_ACAOCLASSE",
         .Chave = kChaveAcaoClasse, .Mestre = "CL_Acao_", .Pacote = 0, .Titulo = "Ação Classe 1"},
        {.Nome = "CL_AcaoClasse2_", .Provider = "Pr_AcaoClasse2_", .Tabela = "OXGLO.GLO_ACAOCLASSE",
         .Chave = kChaveAcaoClasse, .Mestre = "CL_Acao_", .Pacote = 0, .Titulo = "Ação Classe 2"},
        {.Nome = "CL_AcaoContab0_", .Provider = "Pr_AcaoContab0_", .Tabela = "OXGLO.GLO_ACAOCONTAB",
         .Chave = "ACAO_TAB_IN_CODIGO;ACAO_PAD_IN_CODIGO;ACAO_IN_CODIGO;ACAOCT_IN_TIPO;CONT_TAB_IN_CODIGO;"
                  "CONT_PAD_IN_CODIGO;CONT_TAC_ST_CODIGO;CONT_CON_IN_SEQUENCIA",
         .Mestre = "CL_Acao_", .Pacote = 0, .Titulo = "Ação Contab 0"},
        {.Nome = "CL_AcaoTREF_", .Provider = "Pr_AcaoTREF_", .Tabela = "OXGLO.GLO_ACAOTREF",
         .Chave = "ACAO_TAB_IN_CODIGO;ACAO_PAD_IN_CODIGO;ACAO_IN_CODIGO;TREF_ST_CODIGO;CONT_TAB_IN_CODIGO;"
                  "CONT_PAD_IN_CODIGO;CONT_TAC_ST_CODIGO;CONT_CON_IN_SEQUENCIA",
         .Mestre = "CL_Acao_", .Pacote = 0, .Titulo = "Açoes / Tipo de ref."},
        {.Nome = "LkCL_Pai_Acao_", .Provider = "Pr_Acao_", .Tabela = "OXGLO.GLO_ACAO", .Chave = kChaveAcao,
         .Padrao = "ACAO_TAB_IN_CODIGO;ACAO_PAD_IN_CODIGO;55", .Titulo = "Ação"},
        {.Nome = "CL_Seguranca_", .Provider = "Pr_Seguranca_", .Tabela = "OXSYS.GLO_ORVEX_COMPONENTE",
         .Chave = "SIS_IN_CODIGO;FORM_IN_CODIGO;COM_ST_COMPNAME", .Indice = "COM_ST_TIPO;COM_ST_DESCRICAO", .Pacote = 15,
         .Controle = "COM_CH_STATUS;CheckBox;S;N"},
        {.Nome = "CL_EncerraSistema_", .Provider = "Pr_EncerraSistema_", .Tabela = "OXGLO.GLO_ENCERRASISTEMA",
         .Chave = "ORG_TAB_IN_CODIGO;ORG_PAD_IN_CODIGO;ORG_TAU_ST_CODIGO;ORG_IN_CODIGO;FIL_IN_CODIGO;SIS_IN_CODIGO",
         .Titulo = "Encerramento dos Sistemas", .Controle = "SEL_CH_SELECIONADO;CheckBox;S;N"},
        {.Nome = "Cl_Log_EncerramentoSistema_", .Provider = "Pr_Log_EncerraSistema_",
         .Tabela = "OXGLO.GLO_LOG_ENCERRASISTEMA", .Chave = "LOG_IN_SEQUENCIAL", .Mestre = "CL_EncerraSistema_",
         .Pacote = 0, .Sequencial = "LOG_IN_SEQUENCIAL", .Titulo = "Log de Encerramento dos Sistemas"},
        {.Nome = "CL_AgendaInt_", .Provider = "Pr_AgendaInt_", .Tabela = "OXGLO.GLO_AGENDAINT",
         .Chave = "SIS_IN_CODIGO;COMP_ST_NOME", .Titulo = "Agenda de Integração"},
        {.Nome = "CL_Relatorio_", .Provider = "Pr_Relatorio_", .Tabela = "OXGLO.GLO_RELATORIO", .Chave = "REL_IN_CODIGO",
         .Padrao = "REL_TAB_IN_CODIGO;REL_PAD_IN_CODIGO;51", .Titulo = "Relatórios/Listagens", .Legenda = "REL_ST_NOME"},
        {.Nome = "LkCl_Relatorio_", .Provider = "LkPr_Relatorio_", .Tabela = "OXGLO.GLO_RELATORIO",
         .Chave = "REL_IN_CODIGO", .Pacote = 15, .Titulo = "Relatórios/Listagens", .Legenda = "REL_ST_NOME"},
        {.Nome = "CL_Org_PaginaRel_", .Provider = "Pr_Org_PaginaRel_", .Tabela = "OXGLO.GLO_ORG_PAGINAREL",
         .Chave = "REL_IN_CODIGO;ORG_TAB_IN_CODIGO;ORG_PAD_IN_CODIGO;ORG_IN_CODIGO;ORG_TAU_ST_CODIGO",
         .Titulo = "Registro de Páginas"},
        {.Nome = "CL_Rel_Registro_", .Provider = "Pr_Rel_Registro_", .Tabela = "OXGLO.GLO_REL_REGISTRO",
         .Chave = "REL_IN_CODIGO;ORG_IN_CODIGO", .Titulo = "Registro de Emissão"},
        // The script table's datasets: their opening and saving rules belong to the scripts' own unit.
        {.Nome = "Cl_Formula_", .Provider = "Pr_Formula_", .Tabela = "OXGLO.GLO_FORMULA", .Chave = "FOR_IN_CODIGO",
         .Pacote = 12, .Padrao = "FOR_TAB_IN_CODIGO;FOR_PAD_IN_CODIGO;60", .Titulo = "Fórmulas", .DadoProtegido = true},
        {.Nome = "CL_Usu_For_", .Provider = "Pr_Usu_For_", .Tabela = "OXGLO.GLO_USUARIOS_FORMULA",
         .Chave = "FOR_IN_CODIGO;GRU_IN_CODIGO", .Mestre = "Cl_Formula_"},
        {.Nome = "LkCl_Formula_", .Provider = "Pr_Formula_", .Tabela = "OXGLO.GLO_FORMULA", .Chave = "FOR_IN_CODIGO",
         .Filtrado = true},
        {.Nome = "LkCl_Formula_Agente_", .Provider = "Pr_Formula_Agente", .Tabela = "OXGLO.GLO_FORMULA",
         .Chave = "FOR_IN_CODIGO"},
        {.Nome = "CL_Forms_", .Provider = "Pr_Forms_", .Tabela = "OXGLO.GLO_FORMULA", .Chave = "FOR_IN_CODIGO",
         .Pacote = 12, .Padrao = "FOR_TAB_IN_CODIGO;FOR_PAD_IN_CODIGO;60", .Titulo = "Forms"},
        {.Nome = "Cl_FormsCache_", .Servidor = S::Memoria},
        {.Nome = "CL_HierarquiaUsuario_", .Provider = "Pr_HierarquiaUsuario_",
         .Tabela = "OXGLO.GLO_HIERARQUIAOPERACIONAL", .Chave = "SIS_IN_CODIGO;HOP_ST_NIVEL"},
        {.Nome = "CL_Processo_", .Provider = "Pr_Processo_", .Tabela = "OXGLO.GLO_ORVEX2000PROCESSO",
         .Chave = "PRC_IN_CODIGO", .Titulo = "Processo"},
        {.Nome = "CL_LogProcesso_", .Provider = "Pr_LogProcesso_", .Tabela = "OXGLO.GLO_ORVEX2000PROCESSOLOG",
         .Chave = "PRC_IN_CHAVE", .Titulo = "Log"},
        {.Nome = "CL_LogAux_", .Provider = "Pr_LogAux_", .Mestre = "CL_LogProcesso_", .Pacote = 0},
        {.Nome = "Cl_CamposEspecificos_", .Pacote = 0, .Fonte = "DS_CamposEspecificos_", .Servidor = S::Memoria},
        {.Nome = "CL_Orvex2000Parametros_", .Provider = "Pr_Orvex2000Parametros_",
         .Tabela = "OXGLO.GLO_ORVEX2000PARAMETROS", .Titulo = "Tabela de parametros gerais"},
        {.Nome = "CL_ConfigDataFutura_", .Provider = "Pr_ConfigDataFutura_", .Tabela = "OXGLO.GLO_ORVEX2000PARAMETROS",
         .Titulo = "Configuração de data futura"},
        {.Nome = "CL_ConfigEmail_", .Provider = "Pr_ConfigEmail_", .Tabela = "OXGLO.GLO_ORVEX2000PARAMETROS",
         .Titulo = "Configuração de servidores SMTP e POP3"},
        {.Nome = "CL_ConfiguraInternet_", .Provider = "Pr_ConfiguraInternet_",
         .Tabela = "OXGLO.GLO_ORVEX2000PARAMETROS", .Titulo = "Configuração de Internet"},
        {.Nome = "CL_Usuario_", .Provider = "Pr_Usuario_", .Servidor = S::Usuario},
        {.Nome = "CL_LookupBpl_", .Provider = "Pr_LookupBpl_", .Tabela = "OXGLO.GLO_LOOKUPBPL", .Chave = "LKB_ST_NOME",
         .Pacote = 15, .Titulo = "Bibliotecas de Lookups da Versão"},
        {.Nome = "CL_LookupCrystal_", .Provider = "Pr_LookupCrystal_", .Tabela = "OXGLO.GLO_LOOKUPCRYSTAL",
         .Chave = "LKC_ST_SISTEMA;LKC_ST_NOME", .Pacote = 15,
         .Titulo = "Consultas disponíveis para o menu de relatórios"},
        {.Nome = "CL_ArquivoRelatorio_", .Provider = "Pr_ArquivoRelatorio_", .Tabela = "OXGLO.GLO_RELARQUIVO",
         .Chave = "RLA_IN_SEQUENCIAL", .Indice = "RLA_IN_SEQUENCIAL", .Sequencial = "RLA_IN_SEQUENCIAL",
         .Titulo = "Cadastro de Relatórios"},
        {.Nome = "LkCL_ArquivoRelatorio_", .Provider = "Pr_ArquivoRelatorio_", .Tabela = "OXGLO.GLO_RELARQUIVO",
         .Chave = "RLA_IN_SEQUENCIAL", .Indice = "RLA_IN_SEQUENCIAL", .Sequencial = "RLA_IN_SEQUENCIAL",
         .Titulo = "Cadastro de Relatórios"},
        {.Nome = "CL_MenuRelatorio_", .Provider = "Pr_MenuRelatorio_", .Tabela = "OXGLO.GLO_RELMENU",
         .Chave = "RLM_IN_SEQUENCIAL", .Indice = "RLM_IN_SEQUENCIAL", .Sequencial = "RLM_IN_SEQUENCIAL",
         .Titulo = "Cadastro de Relatórios"},
        {.Nome = "LkCL_MenuRelatorio_", .Provider = "Pr_MenuRelatorio_", .Tabela = "OXGLO.GLO_RELMENU",
         .Chave = "RLM_IN_SEQUENCIAL", .Indice = "RLM_IN_SEQUENCIAL", .Sequencial = "RLM_IN_SEQUENCIAL",
         .Titulo = "Cadastro de Menu de Relatórios"},
        {.Nome = "CL_RelArquivoMenu_", .Provider = "Pr_RelatorioArqMenu_", .Tabela = "OXGLO.GLO_RELARQUIVOMENU",
         .Chave = "RAM_IN_SEQUENCIAL", .Indice = "RAM_IN_SEQUENCIAL", .Sequencial = "RAM_IN_SEQUENCIAL",
         .Titulo = "Cadastro de Relatórios"},
        {.Nome = "LkCL_RelArquivoMenu_", .Provider = "Pr_RelatorioArqMenu_", .Tabela = "OXGLO.GLO_RELARQUIVOMENU",
         .Chave = "RAM_IN_SEQUENCIAL", .Indice = "RAM_IN_SEQUENCIAL", .Sequencial = "RAM_IN_SEQUENCIAL",
         .Titulo = "Cadastro de Relatórios"},
        {.Nome = "CL_GerenciadorRel_", .Provider = "Pr_GerenciadorRel_", .Tabela = "OXGLO.GLO_RELARQUIVOMENU",
         .Chave = "RAM_IN_SEQUENCIAL", .Indice = "RAM_ST_MODULO;RAM_IN_SEQUENCIAL", .Titulo = "Gerenciador de Relatórios"},
        {.Nome = "LkCL_RelMenuSistema_", .Provider = "Pr_RelMenuSistema_", .Tabela = "OXGLO.GLO_RELMENUSISTEMA",
         .Chave = "SIS_IN_CODIGO;RMS_ST_MENU", .Indice = "SIS_IN_CODIGO;RMS_ST_MENU",
         .Titulo = "Menus de acesso dos relatórios"},
    };
    // The reference stays valid for the whole program, since it points at the static.
    return itens;
}

// Each row names a lookup component and the dataset behind it; CriaCatalogo finds that dataset by
// name, so Fonte must match a Nome in CatalogoDataSets.
const std::vector<TItemLookup>& CatalogoLookups() {
    // Several lookups share one source; for example, Lk_Formula_, Lk_Formula_A_, Lk_Formula_S_ and
    // Lk_Forms_S_ all read LkCl_Formula_. A row without Colunas gets an empty selection.
    static const std::vector<TItemLookup> itens{
        {.Nome = "Lk_Tabela_", .Fonte = "CL_Tabela_", .Colunas = "TAB_IN_CODIGO|10|Código;TAB_ST_NOME|50|Nome"},
        {.Nome = "Lk_Padrao_", .Fonte = "CL_Padrao_", .Colunas = "PAD_IN_CODIGO|10|Cód. Padrão;PAD_ST_NOME|50|Padrão"},
        {.Nome = "Lk_Auxiliar_", .Fonte = "CL_Auxiliar_"},
        {.Nome = "Lk_Acao_", .Fonte = "CL_Acao_"},
        {.Nome = "Lk_TipoAcao_", .Fonte = "CL_TipoAcao_"},
        {.Nome = "Lk_Relatorios_", .Fonte = "CL_Relatorios_", .Prioridade = "REL_ST_NOME"},
        {.Nome = "Lk_Ident_", .Fonte = "Cl_Ident_",
         .Colunas = "IDE_ST_CODIGO|5|Código;IDE_ST_NOME|50|Identificador;IDE_ST_MASCARA|25|Mascara"},
        {.Nome = "Lk_Nivel_", .Fonte = "CL_Nivel_"},
        {.Nome = "Lk_IdentNivel_", .Fonte = "CL_IdentNivel_"},
        {.Nome = "Lk_Sistema_", .Fonte = "CL_Sistema_"},
        {.Nome = "Lk_RelTabelas_", .Fonte = "CL_RelTabelas_"},
        {.Nome = "Lk_Pai_Acao_", .Fonte = "LkCL_Pai_Acao_"},
        {.Nome = "Lk_Formula_", .Fonte = "LkCl_Formula_"},
        {.Nome = "Lk_Relatorio_", .Fonte = "LkCl_Relatorio_"},
        {.Nome = "Lk_Formula_A_", .Fonte = "LkCl_Formula_"},
        {.Nome = "Lk_Formula_S_", .Fonte = "LkCl_Formula_"},
        {.Nome = "Lk_Forms_S_", .Fonte = "LkCl_Formula_"},
        {.Nome = "Lk_Formula_Agente_", .Fonte = "LkCl_Formula_Agente_"},
        {.Nome = "Lk_Formula_Agente_A_", .Fonte = "LkCl_Formula_Agente_"},
        {.Nome = "Lk_Formula_Agente_S_", .Fonte = "LkCl_Formula_Agente_"},
        {.Nome = "Lk_LookupCrystal_", .Fonte = "CL_LookupCrystal_"},
        {.Nome = "Lk_ArquivoRelatorio_", .Fonte = "LkCL_ArquivoRelatorio_"},
        {.Nome = "Lk_MenuRelatorio_", .Fonte = "LkCL_MenuRelatorio_"},
        {.Nome = "Lk_RelArquivoMenu_", .Fonte = "LkCL_RelArquivoMenu_"},
        {.Nome = "Lk_RelMenuSistema_", .Fonte = "LkCL_RelMenuSistema_"},
    };
    // Same static lifetime as CatalogoDataSets.
    return itens;
}

// LigaRegras reads these tables and writes each dataset's values into a new row in the order
// listed, before any extra step it binds for that dataset. The flag marks the values that are
// parsed as numbers.
const std::vector<TPadroesNovoRegistro>& CatalogoPadroes() {
    // Numeric values are written as text and turned into numbers only when the row is filled. For
    // CL_Relatorio_, REL_TAB_IN_CODIGO is set here before the extra step in LigaRegras fills
    // REL_PAD_IN_CODIGO.
    static const std::vector<TPadroesNovoRegistro> itens{
        {"CL_Acao_",
         {{"ACAO_ST_ENTSAI", "E"}, {"ACAO_BO_GRUPO", "N"}, {"ACAO_BO_CPAG", "N"}, {"ACAO_BO_CREC", "N"},
          {"ACAO_BO_MOVFIN", "N"}, {"ACAO_BO_CONTAB", "N"}, {"ACAO_BO_IMOB", "N"}, {"ACAO_BO_FISCAL", "N"},
          {"ACAO_BO_DEVOLUCAO", "N"}, {"ACAO_BO_ADIANTAMENTO", "N"}, {"ACAO_BO_ORCAMENTO", "N"},
          {"ACAO_BO_TRANSFERENCIA", "N"}, {"ACAO_CH_TIPOAGENTE", "Z"}, {"CPAG_BO_PREVISAO", "N"},
          {"CREC_BO_PREVISAO", "N"}, {"ACAO_BO_DIARIOAUXILIAR", "N"}, {"PDCOMP_CH_TIPOPEDIDO", "L"},
          {"ACAO_BO_INFORMACLASSELANC", "N"}, {"ACAO_RE_VALORLIMITEMOVFIN", "99999999999900", true},
          {"RECEB_CH_PEDIDO", "N"}, {"ACAO_BO_PROVISAOADIANT", "N"}, {"ACAO_BO_DEVOLUCAOADIANT", "N"},
          {"ACAO_BO_TRANSFCCPROJ", "N"}, {"ACAO_BO_ADMPROJETO", "N"}, {"ACAO_BO_CONTABBXREF", "N"},
          {"ACAO_BO_BAIXANFAUTOMATICA", "N"}, {"ACAO_CH_TPOPERACAOMATTERC", "NOD"}, {"ACAO_CH_OPERACAOMATTERC", "NOD"},
          {"ACAO_BO_CONTRATO", "N"}, {"ACAO_CH_UFFRETE", "FR"}, {"ACAO_CH_TPAGNESCRITFRETE", "FR"},
          {"ACAO_BO_GERADOCAPROVADOCPA", "N"}, {"ACAO_CH_BUSCAPRECOREMESSA", "A"}, {"ACAO_CH_DATAENCERRAMENTO", "E"}}},
        {"CL_AcaoClasse0_", {{"ACAOCL_IN_TIPO", "0", true}}},
        {"CL_AcaoClasse1_", {{"ACAOCL_IN_TIPO", "1", true}}},
        {"CL_AcaoClasse2_", {{"ACAOCL_IN_TIPO", "2", true}}},
        {"CL_AcaoContab0_", {{"ACAOCT_IN_TIPO", "0", true}}},
        {"CL_AgendaInt_",
         {{"AGD_CH_STATUS", "I"}, {"AGD_CH_FREQUENCIA", "O"}, {"AGD_CH_MOVIMENTO", "F"}, {"AGD_IN_INTERVALO", "10", true}}},
        {"CL_Relatorio_", {{"REL_BO_GLOBAL", "S"}, {"REL_TAB_IN_CODIGO", "51", true}}},
    };
    // Same static lifetime as the other two tables.
    return itens;
}

// Used both when naming a source and when finding a master's or lookup's source again, so the two
// results must agree.
QString NomeFonte(const QString& NomeDataSet) {
    // The check ignores case and looks only at the first two letters, so any name beginning "lk"
    // counts as a lookup dataset.
    const bool lookup = NomeDataSet.startsWith(QLatin1String("Lk"), Qt::CaseInsensitive);
    // Drops only the "Lk" prefix; for example, "LkCL_Pai_Acao_" leaves "CL_Pai_Acao_".
    QString resto = lookup ? NomeDataSet.mid(2) : NomeDataSet;
    // The prefix is removed without regard to case, so "Cl_Ident_" gives "Ds_Ident_" and
    // "LkCl_Formula_Agente_" gives "LkDs_Formula_Agente_". A name without the prefix is kept whole
    // after "Ds_".
    if (resto.startsWith(QLatin1String("CL_"), Qt::CaseInsensitive)) resto = resto.mid(3);
    // Continuing the example, "Pai_Acao_" becomes "LkDs_Pai_Acao_", and "CL_Acao_" becomes
    // "Ds_Acao_".
    return (lookup ? QStringLiteral("LkDs_") : QStringLiteral("Ds_")) + resto;
}

// Every component is created with Modulo as its owner. Modulo must not already hold components of
// these names, since each is found again later by name alone.
void CriaCatalogo(TDM_Geral* Modulo) {
    // First pass: every dataset and its source are made before any master or lookup link is
    // attempted.
    for (const TItemCatalogo& i : CatalogoDataSets()) {
        // Owned by Modulo; no pointer is kept here, because later steps look the dataset up by
        // name.
        auto* ds = new TOxClientDataSet(Modulo);
        // Kept as a String, because the data source's default name is derived from it.
        const String nome = QString::fromUtf8(i.Nome);
        ds->SetName(nome);
        // Only the Orvex2000 and Usuario rows get a remote server. Nenhum and Memoria rows are
        // left without one.
        if (i.Servidor == S::Orvex2000) ds->SetServidorRemoto(Modulo->Rs_Orvex2000);
        // CL_Usuario_ is the only row with this server.
        if (i.Servidor == S::Usuario) ds->SetServidorRemoto(Modulo->Rs_Usuario);
        // Called even when Provider is empty, as it is for the in-memory rows; the empty name is
        // passed through as it is.
        ds->SetProviderName(QString::fromUtf8(i.Provider));
        // The text is split at the first dot: "OXGLO.GLO_ACAO" gives owner "OXGLO" and table
        // "GLO_ACAO".
        const String tabela = QString::fromUtf8(i.Tabela);
        // An empty Tabela leaves both the owner and the table name untouched.
        if (!tabela.isEmpty()) {
            // Field 0 is the text before the first dot.
            ds->TableOwner = tabela.section(QLatin1Char('.'), 0, 0);
            // Field 1 runs to the end of the text, so any further dot stays part of the table
            // name.
            ds->TableName = tabela.section(QLatin1Char('.'), 1);
        }
        // A list of key fields separated by semicolons; it is set even when empty.
        ds->SetPkFields(QString::fromUtf8(i.Chave));
        // The Padrao text is passed as it stands, in the form documented on TItemCatalogo.
        ds->SetFieldPadrao(QString::fromUtf8(i.Padrao));
        ds->FieldSequencial = QString::fromUtf8(i.Sequencial);
        ds->Titulo = QString::fromUtf8(i.Titulo);
        ds->CaptionFields = QString::fromUtf8(i.Legenda);
        // Tested by its first character, so an empty Controle adds nothing to the control list.
        if (*i.Controle) ds->ControlType().Add(QString::fromUtf8(i.Controle));
        // An empty Indice still sets an empty index field list.
        ds->SetIndexFieldNames(QString::fromUtf8(i.Indice));
        // Filter text turns the filter on. A dataset whose filter must stay off until later leaves
        // Filtro empty.
        if (*i.Filtro) {
            ds->SetFilter(QString::fromUtf8(i.Filtro));
            ds->SetFiltered(true);
        }
        // Turns filtering on with whatever filter text the dataset carries; LkCl_Formula_ is the
        // only row that uses it.
        if (i.Filtrado) ds->SetFiltered(true);
        ds->UsaDadoProtegido = i.DadoProtegido;
        // Only the -1 default keeps the component's own packet size. A value of 0, as on the
        // detail rows, is written just like 15 or 12.
        if (i.Pacote >= 0) ds->PacketRecords = i.Pacote;
        // Each dataset gets exactly one source, also owned by Modulo.
        auto* fonte = new TOxDataSource(Modulo);
        // An explicit Fonte wins; otherwise NomeFonte names the source, so "CL_Tabela_" gets
        // "Ds_Tabela_". Cl_CamposEspecificos_ is the row that uses an explicit name.
        fonte->SetName(*i.Fonte ? QString::fromUtf8(i.Fonte) : NomeFonte(nome));
        fonte->SetDataSet(ds);
    }
    // Details after all masters exist.
    for (const TItemCatalogo& i : CatalogoDataSets()) {
        // Rows without Mestre are not details.
        if (!*i.Mestre) continue;
        // The master is found by its Nome, which must name a row of this same table.
        TOxClientDataSet* mestre = Modulo->DataSet(QString::fromUtf8(i.Mestre));
        // The detail follows its master's source, named again by NomeFonte. For example,
        // CL_IdentNivel_ follows "Ds_Nivel_", and each CL_Acao...0_ row follows "Ds_Acao_".
        Modulo->DataSet(QString::fromUtf8(i.Nome))->SetOxMasterSource(Modulo->DataSource(NomeFonte(mestre->Name())));
    }
    // Runs after both dataset passes, since each lookup needs its source dataset's data source.
    for (const TItemLookup& l : CatalogoLookups()) {
        auto* lk = new TOxCLookup(Modulo);
        lk->SetName(QString::fromUtf8(l.Nome));
        TOxClientDataSet* fonte = Modulo->DataSet(QString::fromUtf8(l.Fonte));
        // Lk_Pai_Acao_ reads LkCL_Pai_Acao_, so its source is "LkDs_Pai_Acao_".
        lk->SetLookupSource(Modulo->DataSource(NomeFonte(fonte->Name())));
        lk->SetPrioridade(QString::fromUtf8(l.Prioridade));
        // Each column is one entry with its parts separated by tabs.
        rtl::TStringList colunas;
        // Empty parts are skipped, so an empty Colunas or a trailing ';' adds no entry.
        for (const QString& c : QString::fromUtf8(l.Colunas).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            colunas.Add(String(c).replace(QLatin1Char('|'), QLatin1Char('\t')));
        lk->SetSelected(colunas);
    }
    // Must come last, since it binds handlers to the datasets made above and looks them up by
    // name.
    LigaRegras(Modulo);
}
