// The stand-in server's messages that reach the framework's user, in one
// table, in the users' language as the real server gives them.
#pragma once

#include "rtl/MensagensRtl.h"

namespace standins::mensagens {

// %1 receives the provider name as the client sent it. The client reacts to this text by asking
// for a new provider.
inline constexpr const char* kProvedorNaoEncontrado = "Provedor não encontrado: %1";
// ApplyUpdates compares a refused row's message with this text to report error code 0 instead of
// SQLite's code.
inline constexpr const char* kRegistroAlterado = "Registro não encontrado ou alterado por outro usuário";
// %1 is the number of rows the update or delete changed, raised only when it exceeds one.
inline constexpr const char* kMaisDeUmRegistro = "A gravação atingiria %1 registros, não só um";
// Raised by ApplyUpdates; kProvedorSemTabela is raised by RowRequest. Both take the provider name.
inline constexpr const char* kProvedorSemTabelaAplicar = "O provedor %1 não tem tabela em que gravar as alterações";
inline constexpr const char* kProvedorSemTabela = "O provedor %1 não tem tabela";
// %1 is the table as OWNER.TABLE. Raised when a packet row carries no primary-key field of that
// table.
inline constexpr const char* kLinhaSemChave = "A linha não traz a chave de %1";
// A stored value that its field cannot hold as it is.
inline constexpr const char* kValorIlegivel = "Coluna %1, linha %2: %3";
// This fills kValorIlegivel's %3. %1 is the value quoted and cut to 40 characters, or
// kValorBinario with its byte count, and %2 is one of the kComo texts below.
inline constexpr const char* kValorNaoCabe = "o valor %1 não se lê como %2";
inline constexpr const char* kValorBinario = "binário de %1 bytes";
inline constexpr const char* kComoInteiro = "número inteiro";
inline constexpr const char* kComoNumero = "número";
// converteValor refuses dates outside these years and texts in which no date is read.
inline constexpr const char* kComoData = "data entre os anos 1 e 9999";
inline constexpr const char* kComoBinario = "dado binário";
inline constexpr const char* kComoTexto = "texto";

// Requests the stand-ins cannot serve.
inline constexpr const char* kPedidoSemOpcode = "O pedido não traz o código da operação";
// %1 is the opcode and %2 one of the argument descriptions that follow, as opcode 1 with
// kFilialTabelaTextoData.
inline constexpr const char* kOpcodeSemArgumento = "A operação %1 precisa de %2";
inline constexpr const char* kCodigoTabela = "o código da tabela";
inline constexpr const char* kNumeroMensagem = "o número da mensagem";
inline constexpr const char* kFilialTabelaTextoData = "a filial, o código da tabela, um texto e uma data";
inline constexpr const char* kProcessoOcorrencia = "o processo e a ocorrência";
inline constexpr const char* kProcessoFiltro = "o processo e o filtro";
inline constexpr const char* kUmaData = "uma data";
inline constexpr const char* kVariaveisInvalidas = "pVariaveis deve ser uma lista de TVariaveisStruct";
inline constexpr const char* kPedidoProvedorSemNome = "O pedido de provedor precisa de um nome, ou do dono e da tabela";
inline constexpr const char* kOpcodeNaoEProvedor = "A operação %1 não é um pedido de provedor";
inline constexpr const char* kPedidoProvedorSemComando = "O pedido ao provedor não traz o comando";
// %1 is the command already upper-cased.
inline constexpr const char* kComandoProvedorDesconhecido = "Comando de provedor desconhecido: '%1'";
inline constexpr const char* kSemChaveLocalizar = "Não há campos de chave para localizar";
inline constexpr const char* kSemChaveMaximo = "Não há campos de chave para o máximo";
// %1 is the number of provider names. Raised when Deltas is not an array or holds fewer entries.
inline constexpr const char* kMenosDeltas = "%1 provedores, mas menos alterações";
inline constexpr const char* kNomeCampoInvalido = "Nome de campo inválido: '%1'";
// %1 is OWNER.TABLE upper-cased, or only the table name when no owner is given.
inline constexpr const char* kNomeTabelaInvalido = "Nome de tabela inválido: '%1'";
inline constexpr const char* kComandoVazio = "Comando vazio";
// %1 is SQLite's own message for the failed open.
inline constexpr const char* kBancoNaoAbre = "Não foi possível abrir o banco dos substitutos: %1";
inline constexpr const char* kSemDadosOutroUsuario = "Este servidor não guarda dados que outro usuário possa alterar";

// The audit server's record filter.
inline constexpr const char* kFiltroTextoSemFim = "Texto sem fechamento na condição do filtro: %1";
inline constexpr const char* kFiltroTabelaInvalida = "Tabela inválida no filtro: %1";
inline constexpr const char* kFiltroCondicaoInvalida = "Condição inválida no filtro: %1";
inline constexpr const char* kFiltroCondicaoVazia = "Condição vazia no filtro de %1";
inline constexpr const char* kFiltroRegistrosInvalido = "Filtro de registros inválido";

// The connection manager. The reason travels beside the text, so a client
// knows it whatever the wording.
inline constexpr const char* kServidorNaoEncontrado = "O servidor %1 não foi encontrado";

using rtl::mensagens::Texto;

}  // namespace standins::mensagens
