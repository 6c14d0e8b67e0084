// Every message of the component and streaming layer that can reach a user,
// in one table, so that their wording is read and reviewed in one place.
// Placeholders are QString::arg's ("%1", "%2", ...).
#pragma once

#include "rtl/MensagensRtl.h"

namespace classes::mensagens {

// Components and their properties.
inline constexpr const char* kPropriedadeInexistente = "A propriedade %1 não existe";
// Raised by SetPropValue when the property exists but has no setter.
inline constexpr const char* kPropriedadeSomenteLeitura = "A propriedade %1 é somente para leitura";
// Raised by FindClass when the name is not in the registry.
inline constexpr const char* kClasseNaoEncontrada = "Classe %1 não encontrada";
// Raised by TPersistent::Assign: %1 is the source's class name or "nil", %2 the target's class
// name.
inline constexpr const char* kNaoAtribui = "Não é possível atribuir um %1 a um %2";
// Raised by TComponent::SetName when the first character is not a letter or '_', or a later one is
// not a letter, digit or '_'.
inline constexpr const char* kNomeComponenteInvalido = "'%1' não é um nome de componente válido";
// Raised by SetName when another component of the same owner has that name, compared without
// regard to case.
inline constexpr const char* kComponenteDuplicado = "Já existe um componente chamado %1";
// Raised by TComponent::Components and DataModuleAt, with the rejected index as %1.
inline constexpr const char* kIndiceForaDosLimites = "Índice da lista fora dos limites (%1)";
inline constexpr const char* kCaractereInvalido = "Código de caractere inválido %1";
inline constexpr const char* kValorPropriedadeInvalido = "Valor %1 inválido para a propriedade %2";

// Packages.
inline constexpr const char* kPacoteSemArquivo = "Não foi possível carregar o pacote %1.\r\nO arquivo %2 não foi encontrado.";
// %2 is the error text QLibrary gives when loading fails.
inline constexpr const char* kPacoteNaoCarregado = "Não foi possível carregar o pacote %1.\r\n%2";

// Streamed forms.
inline constexpr const char* kNaoGravaVariante = "Não é possível gravar um valor do tipo variante %1";
inline constexpr const char* kNaoGravaNulo = "Não é possível gravar um componente nulo";
inline constexpr const char* kErroLeituraFluxo = "Erro de leitura do fluxo";
inline constexpr const char* kFormatoInvalido = "Formato de fluxo inválido";
inline constexpr const char* kValorInvalidoFluxo = "Valor de propriedade inválido no fluxo";
inline constexpr const char* kObjetosFundos = "Formato de fluxo inválido: objetos aninhados em excesso";
inline constexpr const char* kComponentesFundos = "Formato de fluxo inválido: componentes aninhados em excesso";
inline constexpr const char* kErroLendo = "Erro ao ler %1.%2: %3";
inline constexpr const char* kValorInvalido = "Valor de propriedade inválido";
inline constexpr const char* kPropriedadeNaoExiste = "A propriedade não existe";
inline constexpr const char* kClasseNaoCriada = "Não é possível criar a classe %1";

using rtl::mensagens::Texto;

}  // namespace classes::mensagens
