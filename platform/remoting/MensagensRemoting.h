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
// No placeholders: lower-case fragments like this one, kSemEndereco and kNaoIpv4 read as a reason
// inside a longer sentence, not on their own.
inline constexpr const char* kSemServidorOuPorta = "servidor ou porta não informados";
inline constexpr const char* kSemEndereco = "nenhum endereço";
// One placeholder, a time in milliseconds.
inline constexpr const char* kSemRespostaConexao = "sem resposta em %1 ms";
// Two placeholders filled in order by arg: the milliseconds, then the text shown in parentheses.
inline constexpr const char* kTempoEsgotado = "O servidor não respondeu em %1 ms (%2)";
// One placeholder, in parentheses: the connection closed before the server's reply arrived.
inline constexpr const char* kConexaoPerdida = "A conexão foi encerrada antes de chegar a resposta do servidor (%1)";
inline constexpr const char* kLocal = "local";
// The request could not be sent; %1 goes in parentheses.
inline constexpr const char* kPedidoNaoEnviado = "Falha de conexão: não foi possível enviar o pedido (%1)";
inline constexpr const char* kNaoEscuta = "Não é possível aguardar conexões em %1: %2";
inline constexpr const char* kNaoIpv4 = "não é um endereço IPv4";
// Two placeholders joined by a dot; no channel exists for that call.
inline constexpr const char* kSemCanal = "Não há canal para chamar %1.%2";
// Three placeholders in the order of TooLargeMessage's arguments: what, its size in bytes, then
// the maximum; kPedido and kResposta are capitalised words that can open the sentence in the %1
// slot.
inline constexpr const char* kMensagemGrande = "%1 de %2 bytes excede o tamanho máximo de mensagem de %3 bytes";
inline constexpr const char* kPedido = "Pedido";
inline constexpr const char* kResposta = "Resposta";

// HTTP.
inline constexpr const char* kNaoHttp = "Não é um endereço http: %1";
// %1 is the peer, %2 the reason the HTTP answer was refused.
inline constexpr const char* kRespostaHttpInvalida = "Resposta HTTP inválida de %1: %2";
inline constexpr const char* kLinhasDemais = "linhas de cabeçalho demais";
inline constexpr const char* kCabecalhoSemNome = "cabeçalho sem nome";
inline constexpr const char* kTamanhoInvalido = "Content-Length inválido";
// One placeholder, the name of the transfer encoding.
inline constexpr const char* kCodificacaoNaoSuportada = "a codificação de transferência %1 não é suportada";
inline constexpr const char* kSemTamanho = "sem Content-Length";
// One placeholder, the HTTP status.
inline constexpr const char* kSituacaoHttp = "situação HTTP %1";
inline constexpr const char* kPedidoHttpInvalido = "Linha de pedido HTTP inválida";
inline constexpr const char* kPostarEmBin = "As mensagens são enviadas para /bin";
inline constexpr const char* kTamanhoExigido = "É preciso informar o Content-Length";

// Calls.
inline constexpr const char* kRespostaTrocada = "A resposta %1 não responde ao pedido %2";
inline constexpr const char* kServicoDesconhecido = "Serviço \"%1\" desconhecido";
// Method first, then service: %1 is the method and %2 the service, the reverse of the
// SERVICE.METHOD order.
inline constexpr const char* kMetodoDesconhecido = "Método \"%1\" do serviço \"%2\" desconhecido";
// Parameter, service, method, in that order; kParametroAusente is the same sentence without the
// call.
inline constexpr const char* kParametroAusenteChamada = "O parâmetro \"%1\" não foi informado na chamada de %2.%3";
// Four placeholders: parameter, service, method, and the type it must have.
inline constexpr const char* kParametroTipo = "O parâmetro \"%1\" de %2.%3 deve ser do tipo %4";
inline constexpr const char* kParametroAusente = "O parâmetro \"%1\" não foi informado";
// The text CaptureCurrentException gives a thrown value that is neither an rtl::Exception nor a
// std::exception.
inline constexpr const char* kErroDesconhecido = "Erro desconhecido no servidor";

// Messages that are not of our format, and values that do not fit their types.
inline constexpr const char* kMensagemMalformada = "Mensagem malformada: %1";
inline constexpr const char* kBytesDemaisEnviar = "Matriz de bytes grande demais para enviar";
inline constexpr const char* kMatrizSemCabecalho = "matriz sem o cabeçalho";
inline constexpr const char* kCabecalhoCurto = "cabeçalho de matriz curto demais";
// %1 is the element type that was not recognised.
inline constexpr const char* kTipoElementoDesconhecido = "tipo de elemento de matriz desconhecido %1";
inline constexpr const char* kCabecalhoTamanhoErrado = "cabeçalho de matriz com o tamanho errado";
inline constexpr const char* kLimitesNaoBatem = "os limites da matriz não batem com os seus itens";
inline constexpr const char* kTextoEsperado = "era esperado um texto";
inline constexpr const char* kInteiroForaFaixa = "inteiro fora da faixa";
inline constexpr const char* kInteiroEsperado = "era esperado um inteiro";
// %1 names the Variant's type that cannot be sent.
inline constexpr const char* kVarianteNaoEnviavel = "Variante do tipo %1 não pode ser enviada";
// Used by unpackValue when nesting goes past kMaxDepth.
inline constexpr const char* kAninhadaDemais = "aninhada em níveis demais";
inline constexpr const char* kBytesDemais = "matriz de bytes grande demais";
// %1 is the unknown ext type.
inline constexpr const char* kExtDesconhecido = "valor desconhecido do tipo ext %1";
inline constexpr const char* kNaoVariante = "um valor que não é uma variante";
inline constexpr const char* kTruncada = "truncada";
inline constexpr const char* kNaoMessagePack = "não é MessagePack";
inline constexpr const char* kElementosDemais = "mais elementos declarados do que os bytes comportam";
inline constexpr const char* kBytesSobrando = "bytes sobrando depois da mensagem";
// Used by requireType, %1 being the type name, on encoding as on decoding.
inline constexpr const char* kTipoComplexoDesconhecido = "Tipo complexo \"%1\" desconhecido";
// %1 is the place, built from kCampoDe or kItemDe, where a complex value met a scalar declaration.
inline constexpr const char* kComplexoNoEscalar = "%1 traz um valor complexo onde foi declarado um escalar";
// %1 is the place as above, %2 the registered type name expected there.
inline constexpr const char* kNaoEDoTipo = "%1 não é do tipo %2";
// A struct map that lacks the "@" entry.
inline constexpr const char* kStructSemTipo = "estrutura sem o nome do tipo";
inline constexpr const char* kMatrizNaoStruct = "%1 é um tipo de matriz, não de estrutura";
// %1 is the struct type, %2 the field; it starts with a capital because it opens
// kComplexoNoEscalar or kNaoEDoTipo.
inline constexpr const char* kCampoDe = "O campo %1.%2";
inline constexpr const char* kStructNaoMatriz = "%1 é um tipo de estrutura, não de matriz";
// %1 is the array type; like kCampoDe, it fills the place slot of those two messages.
inline constexpr const char* kItemDe = "Um item de %1";
inline constexpr const char* kListaParametrosEsperada = "era esperada a lista de parâmetros";
inline constexpr const char* kParametroRuim = "parâmetro inválido";
// %1 is the flag value read, outside 0 to 3.
inline constexpr const char* kIndicadorParametroRuim = "indicador de parâmetro inválido %1";
inline constexpr const char* kNaoMensagem = "não é uma mensagem";
// %1 is the version number found in the envelope.
inline constexpr const char* kVersaoNaoSuportada = "versão %1 não suportada";
inline constexpr const char* kTipoMensagemInesperado = "tipo de mensagem inesperado";
inline constexpr const char* kElementosErrados = "número errado de elementos";
// A message id that is not a non-negative integer.
inline constexpr const char* kIdMensagemRuim = "identificador de mensagem inválido";
// A reply that is neither a four-element result nor a six-element exception with a field map.
inline constexpr const char* kNaoResposta = "não é uma resposta";
inline constexpr const char* kComplexoNaoVariante = "Um valor do tipo complexo %1 não é uma variante";
inline constexpr const char* kIndiceMatrizLimites = "Índice de matriz fora dos limites (%1).";
inline constexpr const char* kIndiceInvalido = "Índice inválido %1";
inline constexpr const char* kListaVariantesEsperada = "Era esperada uma VariantList";

// The system's reasons for a failed connection, by its error number, as Qt's
// Brazilian translation words the same reasons.
inline constexpr struct {
    // The system error number (an errno value) this text is for.
    int erro;
    // The Portuguese reason shown for that number.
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
    // A getaddrinfo error code, numbered apart from errno, hence its own table.
    int erro;
    // The Portuguese reason shown for that code.
    const char* texto;
} kMotivosNome[] = {
    {EAI_NONAME, "Nome ou serviço desconhecido"},
    {EAI_AGAIN, "Falha temporária na resolução de nomes"},
    {EAI_FAIL, "Falha na resolução de nomes"},
    {EAI_NODATA, "O nome não tem endereço"},
};

using rtl::mensagens::Texto;

}  // namespace remoting::mensagens
