// Every message of the data layer that can reach a user, in one table, so
// that their wording is read and reviewed in one place. Placeholders are
// QString::arg's ("%1", "%2", ...).
#pragma once

#include "rtl/MensagensRtl.h"

namespace data::mensagens {

// Datasets.
inline constexpr const char* kConjuntoFechado = "Não é possível realizar esta operação com o conjunto de dados fechado";
// Like kConjuntoFechado, this is a whole sentence with no placeholder, so it is shown as it
// stands.
inline constexpr const char* kConjuntoVazio = "Não é possível realizar esta operação com o conjunto de dados vazio";
inline constexpr const char* kSomenteLeitura = "Não é possível alterar um conjunto de dados somente para leitura";
inline constexpr const char* kNaoEditando = "O conjunto de dados não está em edição nem em inclusão";
inline constexpr const char* kNaoDefinindoChave = "O conjunto de dados não está definindo uma chave";
inline constexpr const char* kRegistroNaoEncontrado = "Registro não encontrado";
inline constexpr const char* kLigacaoCircular = "Ligação circular entre conjuntos de dados";
inline constexpr const char* kNenhumCampo = "Nenhum campo informado";
// This one asks for a count that matches the key's fields exactly; kMaisChavesQueIndice and
// kMaisFaixaQueIndice only report values beyond the index's fields.
inline constexpr const char* kChavesNaoConferem = "O número de valores não confere com os campos da chave";
inline constexpr const char* kMaisChavesQueIndice = "Há mais valores de chave que campos no índice";
inline constexpr const char* kMaisFaixaQueIndice = "Há mais valores de faixa que campos no índice";
// The text already puts %1 in single quotes, so the caller passes the bare index name.
inline constexpr const char* kIndiceNaoEncontrado = "Índice '%1' não encontrado";
inline constexpr const char* kClonarFechado = "Não é possível copiar um conjunto de dados fechado";

// Fields.
inline constexpr const char* kCampoNaoEncontrado = "Campo '%1' não encontrado";
// Each field message takes the field's name as %1 and quotes it itself, so callers pass the bare
// name.
inline constexpr const char* kCampoDeOutroConjunto = "O campo '%1' não pertence a este conjunto de dados";
inline constexpr const char* kCampoNaoAlteravel = "O campo '%1' não pode ser alterado";
inline constexpr const char* kCampoObrigatorio = "O campo '%1' precisa ter um valor";
inline constexpr const char* kCampoSemConjunto = "O campo '%1' não pertence a nenhum conjunto de dados";
inline constexpr const char* kIncluirCampoAberto = "Não é possível incluir o campo '%1' em um conjunto de dados aberto";
inline constexpr const char* kAlterarCampoAberto = "Não é possível alterar o campo '%1' de um conjunto de dados aberto";
inline constexpr const char* kTipoNaoSuportado = "O campo '%1' é de um tipo não suportado";
inline constexpr const char* kNomeCampoAusente = "Nome do campo não informado";
inline constexpr const char* kCampoDuplicado = "Nome de campo '%1' duplicado";
inline constexpr const char* kIndiceDuplicado = "Nome de índice '%1' duplicado";
// There are two markers: %1 is the field name and %2 is the size, written unquoted at the end.
// QString::arg fills the lowest-numbered marker first, so the order of the arguments matters.
inline constexpr const char* kTextoLongo = "O valor do campo '%1' é maior que o seu tamanho %2";
// Here the value comes first as an unquoted %1 and the field name second as %2, which is the
// reverse of kTextoLongo.
inline constexpr const char* kValorForaDaFaixa = "%1 não é um valor válido para o campo '%2'";
// '<text>' não é um valor <kind> válido para o campo '<field>'
inline constexpr const char* kValorInvalido = "'%1' não é um valor %2 válido para o campo '%3'";
// These kind words fill %2 of kValorInvalido. Some begin with "de" and the others are bare
// adjectives, so each one reads naturally after "valor".
inline constexpr const char* kTipoTexto = "de texto";
inline constexpr const char* kTipoInteiro = "inteiro";
inline constexpr const char* kTipoNumero = "numérico";
inline constexpr const char* kTipoMoeda = "monetário";
inline constexpr const char* kTipoDecimal = "decimal";
inline constexpr const char* kTipoLogico = "lógico";
inline constexpr const char* kTipoData = "de data";

// Parameters.
inline constexpr const char* kParametroNaoEncontrado = "Parâmetro '%1' não encontrado";
inline constexpr const char* kParametrosNaoConferem = "O número de valores não confere com os parâmetros";
// %1 is the quoted parameter name, and %2 is the unknown type, placed unquoted at the end.
inline constexpr const char* kParametroTipoDesconhecido = "O parâmetro '%1' tem um tipo de dado desconhecido %2";
inline constexpr const char* kParametroEspecieDesconhecida = "O parâmetro '%1' tem uma espécie desconhecida %2";

// Client datasets.
inline constexpr const char* kSemServidorAplicacao = "O servidor remoto '%1' não tem servidor de aplicação";
// These messages have no placeholder and are shown as they stand.
inline constexpr const char* kSemProvedorOuPacote = "Provedor ou pacote de dados não informado";
inline constexpr const char* kSemProvedor = "Provedor de dados não informado";
inline constexpr const char* kSemServidorRemoto = "Servidor remoto não informado";
inline constexpr const char* kAplicarAntesDeAtualizar = "É preciso gravar as alterações antes de atualizar os dados";
// %1 is the file name, quoted by the text itself.
inline constexpr const char* kNaoGravaArquivo = "Não foi possível gravar o arquivo '%1'";
inline constexpr const char* kNaoAbreArquivo = "Não foi possível abrir o arquivo '%1'";
// The two adjacent literals join into one string. %1 follows "registro" unquoted.
inline constexpr const char* kLugarPerdido =
    "Os registros mudaram no servidor: sem chave primária, não é possível voltar ao registro %1 em que o conjunto de "
    "dados estava";

// Data packets that cannot be read: the text and why.
inline constexpr const char* kPacoteDanificado = "Pacote de dados danificado: %1";
// These reasons fill %1 of kPacoteDanificado. They are lowercase phrases so they read on after its
// colon.
inline constexpr const char* kPacoteDataForaFaixa = "data fora da faixa";
inline constexpr const char* kPacoteAninhado = "matrizes aninhadas em níveis demais";
inline constexpr const char* kPacoteMatriz = "matriz inválida";
inline constexpr const char* kPacoteBytes = "matriz de bytes inválida";
inline constexpr const char* kPacoteTruncado = "truncado";
inline constexpr const char* kPacoteMarcaValor = "marca de valor desconhecida";
inline constexpr const char* kPacoteAtributos = "número de atributos inválido";
inline constexpr const char* kPacoteNaoE = "não é um pacote de dados";
inline constexpr const char* kPacoteVersao = "versão desconhecida";
inline constexpr const char* kPacoteCampos = "número de campos inválido";
inline constexpr const char* kPacoteTipoCampo = "tipo de campo desconhecido";
inline constexpr const char* kPacoteSituacaoLinha = "situação de linha inválida";
inline constexpr const char* kPacoteLinhas = "número de linhas inválido";

// Filters.
inline constexpr const char* kExpressaoFiltro = "Expressão de filtro inválida \"%1\": %2 na posição %3";
// These reasons fill %2 of kExpressaoFiltro. Its %1 is the whole expression and %3 is the
// position.
inline constexpr const char* kFiltroTextoSemFim = "texto sem fechamento";
inline constexpr const char* kFiltroNomeSemFim = "nome de campo sem fechamento";
// This reason has its own %1, the character, which must be filled before the reason goes into
// kExpressaoFiltro's %2. Otherwise the outer arg call would fill that marker first.
inline constexpr const char* kFiltroCaractereInesperado = "caractere inesperado '%1'";
inline constexpr const char* kFiltroVazio = "expressão vazia";
inline constexpr const char* kFiltroInesperado = "'%1' inesperado";
// %1 is a count limit, not quoted text.
inline constexpr const char* kFiltroAninhado = "mais de %1 parênteses ou NOT aninhados";
// %1 is the token that came instead. The reason quotes it, so callers pass it bare.
inline constexpr const char* kFiltroEsperadoParentese = "era esperado ')', mas veio '%1'";
inline constexpr const char* kFiltroEsperadoNull = "era esperado NULL depois de IS";
inline constexpr const char* kFiltroEsperadaComparacao = "era esperada uma comparação, mas veio '%1'";
inline constexpr const char* kFiltroEsperadoOperando = "era esperado um operando, mas veio '%1'";
inline constexpr const char* kFiltroNumero = "número inválido '%1'";
// %1 is quoted, but the field name in %2 is not, unlike the field messages above.
inline constexpr const char* kFiltroNaoNumero = "'%1' não é um número para o campo %2";
inline constexpr const char* kFiltroNaoData = "'%1' não é uma data para o campo %2";
inline constexpr const char* kFiltroNaoLogico = "'%1' não é um valor lógico para o campo %2";
// This is a lowercase noun phrase with no placeholder, so it can stand where a phrase is expected.
inline constexpr const char* kFiltroFim = "o fim";

using rtl::mensagens::Texto;

}  // namespace data::mensagens
