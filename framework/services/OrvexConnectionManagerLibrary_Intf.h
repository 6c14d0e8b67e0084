// The connection manager's remote interface ("OrvexConnectionManagerService"
// of "OrvexConnectionManagerLibrary").
#pragma once

#include "remoting/Client.h"

#include <memory>

inline constexpr const char* LibraryName_OrvexConnectionManagerLibrary = "OrvexConnectionManagerLibrary";
inline constexpr const char* IID_OrvexConnectionManagerService = "{5E9D59CB-7A8B-4592-882D-85DC97320E02}";
// The proxy's requests name the service by this string; the library name and identifier above are
// not used in its calls.
inline constexpr const char* ServicoOrvexConnectionManager = "OrvexConnectionManagerService";

// Abstract interface for the manager's seven calls; TOrvexConnectionManagerService_Proxy
// implements it over a remoting::Client.
class OrvexConnectionManagerService {
public:
    virtual ~OrvexConnectionManagerService() = default;
    virtual int Sum(int A, int B) = 0;
    virtual rtl::TDateTime GetServerTime() = 0;
    virtual int GetHTTPServerPort(const rtl::String& pServerName, bool pStartServer) = 0;
    virtual void Login(int pUserId, const rtl::String& pNome, const rtl::String& pPassword,
                       const rtl::String& pComputerName, const rtl::String& pNumeroIP, rtl::TDateTime pDateId) = 0;
    virtual void Logout(const rtl::String& pNome, const rtl::String& pComputerName) = 0;
    virtual void RefreshLogin(const rtl::String& pNome, const rtl::String& pComputerName) = 0;
    virtual int GetUsuariosConectados() = 0;
};

class TOrvexConnectionManagerService_Proxy : public OrvexConnectionManagerService {
public:
    explicit TOrvexConnectionManagerService_Proxy(std::shared_ptr<remoting::Channel> Canal) : client_(std::move(Canal)) {}
    // Hands the new channel to the held client. The proxy keeps no channel of its own, so this is
    // the only place where its connection can change after construction.
    void SetChannel(std::shared_ptr<remoting::Channel> Canal) { client_.SetChannel(std::move(Canal)); }

    int Sum(int A, int B) override;
    rtl::TDateTime GetServerTime() override;
    int GetHTTPServerPort(const rtl::String& pServerName, bool pStartServer) override;
    void Login(int pUserId, const rtl::String& pNome, const rtl::String& pPassword, const rtl::String& pComputerName,
               const rtl::String& pNumeroIP, rtl::TDateTime pDateId) override;
    void Logout(const rtl::String& pNome, const rtl::String& pComputerName) override;
    void RefreshLogin(const rtl::String& pNome, const rtl::String& pComputerName) override;
    int GetUsuariosConectados() override;

private:
    // The shared sender for every method: it calls CallResult with the method's name and returns
    // the raw reply for the caller to convert or ignore.
    remoting::Value chama(const char* metodo, const remoting::Params& in = {});
    // Holds the channel; every request, including those of the methods that return nothing, goes
    // through it.
    remoting::Client client_;
};
