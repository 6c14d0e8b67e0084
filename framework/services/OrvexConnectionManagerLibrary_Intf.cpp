/*
 * Implements the connection manager's proxy. Each method packs its arguments as named parameters
 * and sends them through chama to the service named by ServicoOrvexConnectionManager. It then
 * turns the reply's Variant into the declared return type. The methods that return nothing still
 * go through CallResult and drop the reply.
 */
#include "OrvexConnectionManagerLibrary_Intf.h"

using remoting::Params;
using rtl::String;
using rtl::Variant;

// This is the only path from this proxy to the server. The in parameter defaults to an empty list,
// so GetServerTime and GetUsuariosConectados send no parameters.
remoting::Value TOrvexConnectionManagerService_Proxy::chama(const char* metodo, const Params& in) {
    return client_.CallResult(QString::fromLatin1(ServicoOrvexConnectionManager), QString::fromLatin1(metodo), in);
}

int TOrvexConnectionManagerService_Proxy::Sum(int A, int B) {
    return chama("Sum", {{QStringLiteral("A"), A}, {QStringLiteral("B"), B}}).AsVariant().AsInteger();
}

rtl::TDateTime TOrvexConnectionManagerService_Proxy::GetServerTime() { return chama("GetServerTime").AsVariant().AsDate(); }

int TOrvexConnectionManagerService_Proxy::GetHTTPServerPort(const String& pServerName, bool pStartServer) {
    return chama("GetHTTPServerPort", {{QStringLiteral("pServerName"), pServerName},
                                       {QStringLiteral("pStartServer"), pStartServer}})
        .AsVariant()
        .AsInteger();
}

void TOrvexConnectionManagerService_Proxy::Login(int pUserId, const String& pNome, const String& pPassword,
                                                 const String& pComputerName, const String& pNumeroIP,
                                                 rtl::TDateTime pDateId) {
    // pDateId is wrapped with Variant::FromDate so that it travels as a date value; the other
    // arguments go as they are. The reply is discarded.
    chama("Login", {{QStringLiteral("pUserId"), pUserId},
                    {QStringLiteral("pNome"), pNome},
                    {QStringLiteral("pPassword"), pPassword},
                    {QStringLiteral("pComputerName"), pComputerName},
                    {QStringLiteral("pNumeroIP"), pNumeroIP},
                    {QStringLiteral("pDateId"), Variant::FromDate(pDateId)}});
}

void TOrvexConnectionManagerService_Proxy::Logout(const String& pNome, const String& pComputerName) {
    chama("Logout", {{QStringLiteral("pNome"), pNome}, {QStringLiteral("pComputerName"), pComputerName}});
}

void TOrvexConnectionManagerService_Proxy::RefreshLogin(const String& pNome, const String& pComputerName) {
    chama("RefreshLogin", {{QStringLiteral("pNome"), pNome}, {QStringLiteral("pComputerName"), pComputerName}});
}

int TOrvexConnectionManagerService_Proxy::GetUsuariosConectados() {
    return chama("GetUsuariosConectados").AsVariant().AsInteger();
}
