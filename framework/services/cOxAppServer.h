// The client side of the application server's provider interface: each call
// of the platform's IAppServer goes to the server's data service ("IAppServer")
// as a method with named parameters, through a TOxRemoteServer (which connects
// on first use) or through a channel of its own.
//
//   AS_GetRecords(ProviderName, Count, Options, CommandText, Params, OwnerData)
//       -> Result (data packet), RecsOut, Params, OwnerData
//   AS_ApplyUpdates(ProviderName, Delta, MaxErrors, OwnerData)
//       -> Result (refused rows or Null), ErrorCount, OwnerData
//   AS_Execute(ProviderName, CommandText, Params, OwnerData) -> Params, OwnerData
//   AS_GetParams(ProviderName, OwnerData) -> Result, OwnerData
//   AS_RowRequest(ProviderName, Row, RequestType, OwnerData) -> Result, OwnerData
//   AS_DataRequest(ProviderName, Data) -> Result
//   AS_GetProviderNames() -> Result
#pragma once

#include "data/DBClient.h"
#include "framework/services/cOxDataAccess.h"

#include <memory>

class TOxProvedorRemoto : public data::IAppServer {
public:
    explicit TOxProvedorRemoto(TOxRemoteServer* Servidor);
    explicit TOxProvedorRemoto(std::shared_ptr<remoting::Channel> Canal);

    rtl::Variant AS_ApplyUpdates(const String& ProviderName, const rtl::Variant& Delta, int MaxErrors, int& ErrorCount,
                                 rtl::Variant& OwnerData) override;
    rtl::Variant AS_GetRecords(const String& ProviderName, int Count, int& RecsOut, int Options,
                               const String& CommandText, rtl::Variant& Params, rtl::Variant& OwnerData) override;
    rtl::Variant AS_DataRequest(const String& ProviderName, const rtl::Variant& Data) override;
    rtl::Variant AS_GetProviderNames() override;
    rtl::Variant AS_GetParams(const String& ProviderName, rtl::Variant& OwnerData) override;
    rtl::Variant AS_RowRequest(const String& ProviderName, const rtl::Variant& Row, int RequestType,
                               rtl::Variant& OwnerData) override;
    void AS_Execute(const String& ProviderName, const String& CommandText, rtl::Variant& Params,
                    rtl::Variant& OwnerData) override;

    TOxRemoteServer* Servidor() const { return servidor_; }

private:
    remoting::Params chama(const String& Metodo, const remoting::Params& Entrada);
    TOxRemoteServer* servidor_ = nullptr;
    std::unique_ptr<remoting::Client> cliente_;
};

// The platform's remote-server connection over a TOxRemoteServer, so that a
// client dataset reaches the providers through the framework's connection.
class TOxConexaoAppServer : public data::TCustomRemoteServer {
    OX_OBJECT(TOxConexaoAppServer, data::TCustomRemoteServer)
public:
    explicit TOxConexaoAppServer(classes::TComponent* AOwner = nullptr);
    ~TOxConexaoAppServer() override;
    TOxRemoteServer* Servidor() const { return servidor_; }
    void SetServidor(TOxRemoteServer* Servidor);

protected:
    void DoConnect() override;
    void Notification(classes::TComponent* AComponent, classes::TOperation Operation) override;
    data::IAppServer* AppServerOf() override;

private:
    TOxRemoteServer* servidor_ = nullptr;
    std::unique_ptr<TOxProvedorRemoto> appServer_;
};

// A request's parameters start with its opcode, a byte while it fits one.
inline rtl::Variant OpcodeRequisicao(int opcode) {
    return rtl::Variant::Typed(opcode <= 255 ? rtl::varByte : rtl::varWord, opcode);
}

// The reconcile handler of the framework's datasets (TOxClientDataSet installs it): a record the server
// refused raises numbered error 17 with [the kind ("Alterar", "Inserir" or
// "Excluir"), the dataset's name (its title or table when it has none), the
// server's text].
void ErroAtualizacao(data::TClientDataSet* DataSet, data::EReconcileError& E, data::TUpdateKind UpdateKind,
                     data::TReconcileAction& Action);
