/*
 * Each proxy method sends one request, with pParams as the only named parameter. It goes to the
 * service named by ServicoExecuta_Service and uses Call, so no reply value is read.
 */
#include "AsyncLibrary_Intf.h"

void TExecuta_Service_Proxy::Executa(const rtl::Variant& pParams) {
    client_.Call(QString::fromLatin1(ServicoExecuta_Service), QStringLiteral("Executa"),
                 {{QStringLiteral("pParams"), pParams}});
}

void TExecuta_Service_Proxy::Interrompe(const rtl::Variant& pParams) {
    client_.Call(QString::fromLatin1(ServicoExecuta_Service), QStringLiteral("Interrompe"),
                 {{QStringLiteral("pParams"), pParams}});
}
