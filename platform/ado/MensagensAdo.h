// Every message of the database access layer that can reach a user, in one
// table, so that their wording is read and reviewed in one place. The texts a
// database server gives (ORA-..., PLS-..., SQL Server's and the ODBC drivers'
// own) are not here: they reach the user as the server words them.
// Placeholders are QString::arg's ("%1", "%2", ...).
#pragma once

#include "rtl/MensagensRtl.h"

namespace ado::mensagens {

// Connections and data link (.udl) files.
inline constexpr const char* kTransacaoAtiva = "Já existe uma transação ativa nesta conexão.";
// This message and the one above have no placeholder, so they are complete sentences that need no
// arg call.
inline constexpr const char* kSemTransacao = "Nenhuma transação está ativa.";
inline constexpr const char* kSemConexao = "Conexão ou texto de conexão não informado";
inline constexpr const char* kSemProvedor = "Nenhum provedor foi informado para a conexão.";
inline constexpr const char* kMsdasqlSemOdbc =
    "O provedor MSDASQL precisa de um texto de conexão ODBC em Extended Properties.";
// The single %1 is wrapped in parentheses after the full sentence, so any detail passed in trails
// the message.
inline constexpr const char* kProvedorNaoEncontrado =
    "O provedor não foi encontrado. Talvez não esteja instalado corretamente. (%1)";
// The four lowercase fragments that follow have no capital letter or closing period, so they read
// as the text that fills this message's parenthesized %1.
inline constexpr const char* kTextoInicializacaoInvalido = "O texto de inicialização está malformado (%1).";
inline constexpr const char* kChaveSemValor = "uma palavra-chave sem valor";
inline constexpr const char* kValorSemChave = "um valor sem palavra-chave";
inline constexpr const char* kAspasSemFim = "um valor entre aspas sem o fechamento";
inline constexpr const char* kTextoAposAspas = "texto depois de um valor entre aspas";
// Every data link message from here on takes the file name as %1; the next two also append a
// detail as %2 after a colon.
inline constexpr const char* kUdlNaoEncontrado = "Arquivo '%1' não encontrado.";
inline constexpr const char* kUdlIlegivel = "Não foi possível ler o arquivo '%1': %2";
inline constexpr const char* kUdlInvalido = "O arquivo '%1' não é um arquivo de vínculo de dados válido: %2";
// This message takes only the file name, so arg is called once.
inline constexpr const char* kUdlVazio = "O arquivo '%1' está vazio.";
inline constexpr const char* kUdlSemOledb =
    "O arquivo '%1' não é um arquivo de vínculo de dados válido: não há seção [oledb] com um texto de conexão.";

// Commands and record sets.
inline constexpr const char* kSemConjuntoRegistros = "O comando não retorna um conjunto de registros";
// %1 opens the message ahead of a colon, so whatever is passed becomes the message's first word or
// words.
inline constexpr const char* kConjuntoFechado = "%1: Não é possível realizar esta operação com o conjunto de dados fechado";
// %1 sits inside parentheses, so the value passed is shown there next to the message.
inline constexpr const char* kIndiceForaDosLimites = "Índice da lista fora dos limites (%1)";
inline constexpr const char* kCampoNaoEncontrado = "Campo '%1' não encontrado";
// %1 begins the sentence, and the two capitalized fragments below fit that slot:
// arg(kTextoEntreAspas) yields "Texto entre aspas sem fechamento no texto do comando."
inline constexpr const char* kTextoSemFim = "%1 sem fechamento no texto do comando.";
inline constexpr const char* kTextoEntreAspas = "Texto entre aspas";
inline constexpr const char* kNomeEntreAspas = "Nome entre aspas";
// Unlike the line above, this message has no placeholder and is already a complete sentence.
inline constexpr const char* kComentarioSemFim = "Comentário sem fechamento no texto do comando.";

// The emulated databases.
inline constexpr const char* kEmuladoSemDialeto =
    "O banco de dados emulado precisa de Extended Properties=\"Dialect=Oracle\" ou \"Dialect=SQLServer\".";
// This message has no placeholder.
inline constexpr const char* kEmuladoSemOrigem = "O banco de dados emulado não tem Data Source.";
inline constexpr const char* kBancoNaoEncontrado = "Arquivo de banco de dados '%1' não encontrado.";
inline constexpr const char* kBancoNaoArquivo = "O banco de dados '%1' não é um arquivo.";
// The empty-file case names the size, 0 bytes, in the text itself, so no second argument is
// needed.
inline constexpr const char* kBancoVazio = "O arquivo de banco de dados '%1' está vazio (0 bytes): não é um banco de dados.";
// %1 is the file name and %2 a reason shown in parentheses at the end.
inline constexpr const char* kBancoInvalido = "O arquivo '%1' não é um banco de dados (%2).";
inline constexpr const char* kMotorNaoIniciou = "Não foi possível iniciar o SQLite.";
inline constexpr const char* kUmComandoPorVez = "Só é possível enviar um comando por vez.";
inline constexpr const char* kLinhaDeValoresNaoSuportada =
    "O banco de dados emulado não aceita uma linha de valores de uma consulta gravada em colunas tipadas.";
inline constexpr const char* kExpressaoSemValor = "A expressão não deu valor algum.";
inline constexpr const char* kBlocoComDeclaracoes = "O banco de dados emulado não aceita blocos com declarações.";
// %1 follows the colon at the very end, so the text passed in is appended after the message.
inline constexpr const char* kInstrucaoDeEsquema =
    "O banco de dados emulado não tem equivalente para esta instrução do script de esquema: %1";
// %1 is shown in parentheses at the end of the sentence.
inline constexpr const char* kPlSqlAninhado = "O banco de dados emulado não aceita PL/SQL aninhado (%1).";

// ODBC.
inline constexpr const char* kOdbcNaoIniciou = "Não foi possível iniciar o gerenciador de drivers ODBC.";
// The ODBC messages have no placeholders and are used as complete sentences.
inline constexpr const char* kOdbcNaoConectou = "Não foi possível abrir a conexão ODBC.";
inline constexpr const char* kOdbcHandleInvalido = "Handle ODBC inválido.";
inline constexpr const char* kOdbcErroSemTexto = "O driver ODBC informou um erro sem texto.";

using rtl::mensagens::Texto;

}  // namespace ado::mensagens
