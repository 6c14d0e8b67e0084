// Every message of the remoting layer that can reach a user, in one table, so
// that their wording is read and reviewed in one place. Placeholders are
// QString::arg's ("%1", "%2", ...).
#pragma once

#include "rtl/MensagensRtl.h"

#include <cerrno>
#include <netdb.h>

namespace remoting::mensagens {

// Connections. "Uma conexão com o servidor não pôde ser estabelecida" is the
// text the framework looks for to offer a new try.
inline constexpr const char* kNaoEstabelecida = "Uma conexão com o servidor não pôde ser estabelecida (%1): %2";
inline constexpr const char* kSemServidorOuPorta = "servidor ou porta não informados";
inline constexpr const char* kSemEndereco = "nenhum endereço";
inline constexpr const char* kSemRespostaConexao = "sem resposta em %1 ms";
inline constexpr const char* kTempoEsgotado = "O servidor não respondeu em %1 ms (%2)";
inline constexpr const char* kConexaoPerdida = "A conexão foi encerrada antes de chegar a resposta do servidor (%1)";
inline constexpr const char* kLocal = "local";
inline constexpr const char* kPedidoNaoEnviado = "Falha de conexão: não foi possível enviar o pedido (%1)";
inline constexpr const char* kNaoEscuta = "Não é possível aguardar conexões em %1: %2";
inline constexpr const char* kNaoIpv4 = "não é um endereço IPv4";
inline constexpr const char* kSemCanal = "Não há canal para chamar %1.%2";
inline constexpr const char* kMensagemGrande = "%1 de %2 bytes excede o tamanho máximo de mensagem de %3 bytes";
inline constexpr const char* kPedido = "Pedido";
inline constexpr const char* kResposta = "Resposta";

// HTTP.
inline constexpr const char* kNaoHttp = "Não é um endereço http: %1";
inline constexpr const char* kRespostaHttpInvalida = "Resposta HTTP inválida de %1: %2";
inline constexpr const char* kLinhasDemais = "linhas de cabeçalho demais";
inline constexpr const char* kCabecalhoSemNome = "cabeçalho sem nome";
inline constexpr const char* kTamanhoInvalido = "Content-Length inválido";
inline constexpr const char* kCodificacaoNaoSuportada = "a codificação de transferência %1 não é suportada";
inline constexpr const char* kSemTamanho = "sem Content-Length";
inline constexpr const char* kSituacaoHttp = "situação HTTP %1";
inline constexpr const char* kPedidoHttpInvalido = "Linha de pedido HTTP inválida";
inline constexpr const char* kPostarEmBin = "As mensagens são enviadas para /bin";
inline constexpr const char* kTamanhoExigido = "É preciso informar o Content-Length";

// Calls.
inline constexpr const char* kRespostaTrocada = "A resposta %1 não responde ao pedido %2";
inline constexpr const char* kServicoDesconhecido = "Serviço \"%1\" desconhecido";
inline constexpr const char* kMetodoDesconhecido = "Método \"%1\" do serviço \"%2\" desconhecido";
inline constexpr const char* kParametroAusenteChamada = "O parâmetro \"%1\" não foi informado na chamada de %2.%3";
inline constexpr const char* kParametroTipo = "O parâmetro \"%1\" de %2.%3 deve ser do tipo %4";
inline constexpr const char* kParametroAusente = "O parâmetro \"%1\" não foi informado";
inline constexpr const char* kErroDesconhecido = "Erro desconhecido no servidor";

// The system's reasons for a failed connection, by its error number, as Qt's
// Brazilian translation words the same reasons.
inline constexpr struct {
    int erro;
    const char* texto;
} kMotivosRede[] = {
    {ECONNREFUSED, "Conexão recusada"},
    {ECONNRESET, "Conexão reiniciada pelo outro lado"},
    {ETIMEDOUT, "Tempo de conexão esgotado"},
    {ENETUNREACH, "Rede inacessível"},
    {EHOSTUNREACH, "Servidor inacessível"},
    {EADDRINUSE, "Endereço já em uso"},
    {EADDRNOTAVAIL, "Endereço não disponível"},
    {EACCES, "Permissão negada"},
    {EPIPE, "Conexão interrompida"},
    {EMFILE, "Arquivos abertos demais"},
};
// The resolver's reasons, by its error number.
inline constexpr struct {
    int erro;
    const char* texto;
} kMotivosNome[] = {
    {EAI_NONAME, "Nome ou serviço desconhecido"},
    {EAI_AGAIN, "Falha temporária na resolução de nomes"},
    {EAI_FAIL, "Falha na resolução de nomes"},
    {EAI_NODATA, "O nome não tem endereço"},
};

using rtl::mensagens::Texto;

}  // namespace remoting::mensagens
