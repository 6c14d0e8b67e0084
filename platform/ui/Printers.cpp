/*
 * Lists the system's printers through CUPS and lets another print service be installed in its
 * place. ServicoImpressao returns the installed service when one is set, else the file-scope CUPS
 * one, and SetServicoImpressao swaps the pointer and returns the previous one so a caller can put
 * it back.
 */
#include "Printers.h"

#include <QUrl>
#include <cups/cups.h>

namespace ui {

namespace {

// CUPS destinations: a queue of this machine names its device; one shared by
// another server names that server and the queue there.
class ServicoCups : public IServicoImpressao {
public:
    std::vector<TRegistroImpressora> Impressoras() override {
        std::vector<TRegistroImpressora> lista;
        cups_dest_t* destinos = nullptr;
        const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &destinos);
        for (int i = 0; i < n; ++i) {
            const cups_dest_t& d = destinos[i];
            // Instances of a destination are skipped, so each queue is listed once under its own
            // name.
            if (d.instance) continue;
            TRegistroImpressora r;
            r.Nome = QString::fromUtf8(d.name);
            auto opcao = [&d](const char* nome) {
                const char* v = cupsGetOption(nome, d.num_options, d.options);
                return v ? QString::fromUtf8(v) : QString();
            };
            r.Porta = opcao("device-uri");
            const QUrl uri(opcao("printer-uri-supported"));
            // Only a destination with no device URI and a printer URI naming a host counts as
            // shared; the last path segment of that URI becomes the share.
            if (r.Porta.isEmpty() && uri.isValid() && !uri.host().isEmpty()) {
                r.Servidor = uri.host();
                r.Compartilhamento = uri.path().section(QLatin1Char('/'), -1);
            }
            lista.push_back(r);
        }
        // The array from cupsGetDests2 is freed only after every name and option has been copied
        // into QStrings.
        cupsFreeDests(n, destinos);
        return lista;
    }
};

ServicoCups servicoSistema;
IServicoImpressao* instalado = nullptr;

}  // namespace

IServicoImpressao* SetServicoImpressao(IServicoImpressao* Servico) {
    IServicoImpressao* antes = instalado;
    instalado = Servico;
    return antes;
}

IServicoImpressao& ServicoImpressao() { return instalado ? *instalado : servicoSistema; }

}  // namespace ui
