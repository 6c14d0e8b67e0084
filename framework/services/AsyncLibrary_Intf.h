// The application server's asynchronous execution service ("Executa_Service"
// of "AsyncLibrary"). Nothing in this program calls it.
#pragma once

#include "remoting/Client.h"

#include <memory>

inline constexpr const char* LibraryName_AsyncLibrary = "AsyncLibrary";
// The proxy's requests address the service by ServicoExecuta_Service, not by this identifier.
inline constexpr const char* IID_Executa_Service = "{012F96D5-9F4C-41CB-873F-1F629D8E0FDA}";
inline constexpr const char* ServicoExecuta_Service = "Executa_Service";

// Abstract interface that the proxy implements; both methods take one Variant and return nothing.
class Executa_Service {
public:
    virtual ~Executa_Service() = default;
    virtual void Executa(const rtl::Variant& pParams) = 0;
    virtual void Interrompe(const rtl::Variant& pParams) = 0;
};

class TExecuta_Service_Proxy : public Executa_Service {
public:
    // The channel is moved into the client. Unlike the other service proxies, this one has no
    // SetChannel to change it later.
    explicit TExecuta_Service_Proxy(std::shared_ptr<remoting::Channel> Canal) : client_(std::move(Canal)) {}
    void Executa(const rtl::Variant& pParams) override;
    void Interrompe(const rtl::Variant& pParams) override;

private:
    remoting::Client client_;
};
