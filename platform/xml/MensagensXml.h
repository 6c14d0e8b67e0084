// Every message of the XML layer that can reach a user, in one table, so that
// their wording is read and reviewed in one place. Placeholders are
// QString::arg's ("%1", "%2", ...).
#pragma once

#include "rtl/MensagensRtl.h"

#include <libxml/xmlerror.h>

namespace xml::mensagens {

// The constants are char pointers, not QStrings, so arg cannot be applied to them directly; Texto,
// brought in at the end of this namespace, turns one into text first, as the standins code does
// with its own table.
inline constexpr const char* kSemMemoria = "Memória insuficiente";
// %1 is the rejected name, printed inside double quotes so an empty or space-padded name still
// shows.
inline constexpr const char* kNomeInvalido = "Nome inválido: \"%1\"";
inline constexpr const char* kNaoInterpretado = "Não foi possível interpretar o documento";
// %1 takes the expansion limit in bytes, not a count of entity references.
inline constexpr const char* kEntidadesGrandes = "As referências a entidades se expandem em mais de %1 bytes de texto";
// %2 follows the closing quote with no space, so whatever detail fills it must bring its own
// separator; an empty %2 ends the sentence at the quote.
inline constexpr const char* kXPathInvalida = "Expressão XPath inválida \"%1\"%2";
// Unlike kXPathInvalida this takes only the expression, with no slot for a detail.
inline constexpr const char* kXPathSemNos = "A expressão XPath \"%1\" não seleciona nós";
inline constexpr const char* kTextoNaoAlteravel = "Não é possível alterar o texto de um nó %1";
inline constexpr const char* kNoAusente = "Falta um nó para a inclusão";
inline constexpr const char* kNoDeOutroDocumento = "O nó pertence a outro documento";
// Like kTextoNaoAlteravel, kNoNaoCabe and kAtributoSoEmElemento, this reads "a node %1", so %1
// takes a word for the node's kind, not the node's name.
inline constexpr const char* kNoSemFilhos = "Um nó %1 não pode ter filhos";
inline constexpr const char* kNoNaoCabe = "Um nó %1 não pode ser incluído aqui";
inline constexpr const char* kUmaRaiz = "Um documento XML só pode ter um elemento no nível mais alto";
inline constexpr const char* kReferenciaNaoFilha = "O nó de referência não é filho deste nó";
inline constexpr const char* kNoSobSiMesmo = "Um nó não pode ser incluído sob si mesmo";
inline constexpr const char* kAtributoSoEmElemento = "Só elementos têm atributos, não um nó %1";
inline constexpr const char* kSemDocumento = "Não há documento";
// %1 gets the file that could not be opened; there is no slot for the reason, unlike kNaoGrava's
// %2.
inline constexpr const char* kNaoAbre = "Não foi possível abrir o arquivo: %1";
inline constexpr const char* kCodificacao = "Não é possível gravar o documento na codificação %1";
// %1 is the file, %2 the reason the write failed.
inline constexpr const char* kNaoGrava = "Não foi possível gravar o arquivo %1: %2";
inline constexpr const char* kNoNaoCriado = "Não foi possível criar o nó";
inline constexpr const char* kNoNaoCopiavel = "Este nó não pode ser copiado";

// Why a document could not be read, by the parser's error code; "%1" and
// "%2" are the names the parser gives with it. Codes not here keep the
// parser's own words.
inline constexpr struct {
    // An error code from libxml2's xmlerror.h, included above.
    int codigo;
    // The Portuguese wording, with at most two placeholders; the undeclared-entity error and
    // warning codes share one text.
    const char* texto;
} kMotivosLeitura[] = {
    {XML_ERR_DOCUMENT_EMPTY, "O documento está vazio"},
    {XML_ERR_DOCUMENT_END, "Há conteúdo depois do fim do documento"},
    {XML_ERR_TAG_NAME_MISMATCH, "A marca <%1> é fechada por </%2>"},
    {XML_ERR_TAG_NOT_FINISHED, "Os dados terminam antes do fechamento da marca <%1>"},
    {XML_ERR_GT_REQUIRED, "Não foi encontrado o fim da marca de abertura"},
    {XML_ERR_LTSLASH_REQUIRED, "Esperava-se '</'"},
    {XML_ERR_ATTRIBUTE_REDEFINED, "O atributo %1 aparece mais de uma vez"},
    {XML_ERR_ATTRIBUTE_WITHOUT_VALUE, "O atributo %1 não tem valor"},
    {XML_ERR_ATTRIBUTE_NOT_STARTED, "Esperava-se \" ou ' no início do valor do atributo"},
    {XML_ERR_ATTRIBUTE_NOT_FINISHED, "O valor do atributo não foi fechado"},
    {XML_ERR_LT_IN_ATTRIBUTE, "Caractere '<' sem escape no valor de um atributo"},
    {XML_ERR_UNDECLARED_ENTITY, "A entidade '%1' não foi definida"},
    {XML_WAR_UNDECLARED_ENTITY, "A entidade '%1' não foi definida"},
    {XML_ERR_ENTITYREF_SEMICOL_MISSING, "Falta ';' na referência a uma entidade"},
    {XML_ERR_NAME_REQUIRED, "Nome de elemento inválido"},
    {XML_ERR_INVALID_CHAR, "Caractere inválido no documento"},
    {XML_ERR_RESERVED_XML_NAME, "A declaração XML só pode estar no início do documento"},
    {XML_ERR_SPACE_REQUIRED, "Falta um espaço"},
    {XML_ERR_COMMENT_NOT_FINISHED, "O comentário não foi fechado"},
    {XML_ERR_INVALID_ENCODING, "O documento não está na codificação que declara"},
};

using rtl::mensagens::Texto;

}  // namespace xml::mensagens
