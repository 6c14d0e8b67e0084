// The system's printers: the names the print dialogs list and, for each, the
// record the print service keeps (server and share of a printer shared by
// another machine, else the local device). On Linux the service is CUPS.
#pragma once

#include "rtl/SysUtils.h"

#include <vector>

namespace ui {

using rtl::String;

struct TRegistroImpressora {
    String Nome;
    String Servidor;        // empty for a printer of this machine
    String Compartilhamento;
    String Porta;           // the device the queue prints to
};

class IServicoImpressao {
public:
    virtual ~IServicoImpressao() = default;
    // Every printer, in the service's order.
    virtual std::vector<TRegistroImpressora> Impressoras() = 0;
};

// The installed service; nullptr puts the system's own back. Returns the one before.
IServicoImpressao* SetServicoImpressao(IServicoImpressao* Servico);
IServicoImpressao& ServicoImpressao();

}  // namespace ui
