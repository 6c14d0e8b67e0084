// Every message of the windows layer that can reach a user, in one table, so
// that their wording is read and reviewed in one place. Placeholders are
// QString::arg's ("%1", "%2", ...).
#pragma once

#include "rtl/MensagensRtl.h"

namespace ui::mensagens {

inline constexpr const char* kNaoFoca = "Não é possível dar o foco a uma janela desabilitada ou invisível";
inline constexpr const char* kSemImpressora = "Nenhuma impressora instalada";

using rtl::mensagens::Texto;

}  // namespace ui::mensagens
