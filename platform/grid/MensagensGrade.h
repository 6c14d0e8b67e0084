// Every message of the grid layer of its own that can reach a user, in one
// table (the controls' texts come from the resource strings instead).
// Placeholders are QString::arg's ("%1", "%2", ...).
#pragma once

#include "rtl/MensagensRtl.h"

namespace grid::mensagens {

inline constexpr const char* kLayoutInvalido = "Configuração de grade inválida";
inline constexpr const char* kLayoutInvalidoMotivo = "Configuração de grade inválida: %1";

using rtl::mensagens::Texto;

}  // namespace grid::mensagens
