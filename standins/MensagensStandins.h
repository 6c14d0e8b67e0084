// The stand-in server's messages that reach the framework's user, in one
// table, in the users' language as the real server gives them.
#pragma once

#include "rtl/MensagensRtl.h"

namespace standins::mensagens {

inline constexpr const char* kProvedorNaoEncontrado = "Provedor não encontrado: %1";
inline constexpr const char* kRegistroAlterado = "Registro não encontrado ou alterado por outro usuário";
inline constexpr const char* kProvedorSemTabelaAplicar = "O provedor %1 não tem tabela em que gravar as alterações";
inline constexpr const char* kProvedorSemTabela = "O provedor %1 não tem tabela";
inline constexpr const char* kLinhaSemChave = "A linha não traz a chave de %1";

using rtl::mensagens::Texto;

}  // namespace standins::mensagens
