/*
 * Implements the client side of the provider interface and the framework's reconcile handler.
 * TOxProvedorRemoto turns each IAppServer call into one named-parameter method call through chama,
 * then copies the named results back into the caller's out-parameters. chama uses the provider's
 * own remoting client when it has one, and otherwise a TOxRemoteServer that it connects first.
 * TOxConexaoAppServer owns one such provider for its current server and drops it when that server
 * is replaced or freed. ErroAtualizacao turns every refused record into numbered error 17.
 */
#include "cOxAppServer.h"

#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cUtilErros.h"

using remoting::Params;
using remoting::ParamFlag;
using rtl::Variant;

namespace {

// Yields the named output only when it is present and scalar; otherwise it yields a shared empty
// Variant, so an output the server leaves out reads as empty instead of raising. The result is a
// reference into p or into the static, so callers copy it before p goes away.
const Variant& valor(const Params& p, const char* nome) {
    static const Variant vazio;
    const remoting::Param* x = p.Find(QString::fromLatin1(nome));
    return x && x->Val.IsScalar() ? x->Val.AsVariant() : vazio;
}

}  // namespace

TOxProvedorRemoto::TOxProvedorRemoto(TOxRemoteServer* Servidor) : servidor_(Servidor) {}

TOxProvedorRemoto::TOxProvedorRemoto(std::shared_ptr<remoting::Channel> Canal)
    : cliente_(std::make_unique<remoting::Client>(std::move(Canal))) {}

// A provider built on a channel never touches a TOxRemoteServer. One built on a server connects
// that server on the first call, and raises EDatabaseError when it has none.
Params TOxProvedorRemoto::chama(const String& Metodo, const Params& Entrada) {
    if (cliente_) return cliente_->Call(QString::fromLatin1(TOxRemoteServer::ServicoDados), Metodo, Entrada);
    if (!servidor_) throw data::EDatabaseError(QStringLiteral("Servidor remoto não informado"));
    if (!servidor_->Connected()) servidor_->SetConnected(true);
    return servidor_->ChamaServicoDados(Metodo, Entrada);
}

Variant TOxProvedorRemoto::AS_ApplyUpdates(const String& ProviderName, const Variant& Delta, int MaxErrors, int& ErrorCount,
                                      Variant& OwnerData) {
    Params in;
    in.Add(QStringLiteral("ProviderName"), ProviderName);
    in.Add(QStringLiteral("Delta"), Delta);
    in.Add(QStringLiteral("MaxErrors"), MaxErrors);
    // Sent InOut so the server's value comes back under the same name; it is read back into
    // OwnerData after the call.
    in.Add(QStringLiteral("OwnerData"), OwnerData, ParamFlag::InOut);
    const Params out = chama(QStringLiteral("AS_ApplyUpdates"), in);
    ErrorCount = valor(out, "ErrorCount").AsInteger();
    OwnerData = valor(out, "OwnerData");
    return valor(out, "Result");
}

Variant TOxProvedorRemoto::AS_GetRecords(const String& ProviderName, int Count, int& RecsOut, int Options,
                                    const String& CommandText, Variant& Parametros, Variant& OwnerData) {
    Params in;
    in.Add(QStringLiteral("ProviderName"), ProviderName);
    in.Add(QStringLiteral("Count"), Count);
    in.Add(QStringLiteral("Options"), Options);
    in.Add(QStringLiteral("CommandText"), CommandText);
    in.Add(QStringLiteral("Params"), Parametros, ParamFlag::InOut);
    in.Add(QStringLiteral("OwnerData"), OwnerData, ParamFlag::InOut);
    const Params out = chama(QStringLiteral("AS_GetRecords"), in);
    // -1 when the server sends no RecsOut. Params is overwritten only when the server returns it,
    // so otherwise the caller keeps the values it sent.
    RecsOut = out.Has(QStringLiteral("RecsOut")) ? valor(out, "RecsOut").AsInteger() : -1;
    if (out.Has(QStringLiteral("Params"))) Parametros = valor(out, "Params");
    OwnerData = valor(out, "OwnerData");
    return valor(out, "Result");
}

Variant TOxProvedorRemoto::AS_DataRequest(const String& ProviderName, const Variant& Data) {
    // Over a server this skips the data-service method and uses the server's own AS_DataRequest.
    if (!cliente_) {
        // The framework's own request, with its connection rules.
        if (!servidor_) throw data::EDatabaseError(QStringLiteral("Servidor remoto não informado"));
        if (!servidor_->Connected()) servidor_->SetConnected(true);
        return servidor_->AS_DataRequest(ProviderName, Data);
    }
    Params in;
    in.Add(QStringLiteral("ProviderName"), ProviderName);
    in.Add(QStringLiteral("Data"), Data);
    return valor(chama(QStringLiteral("AS_DataRequest"), in), "Result");
}

// Takes no parameters: an empty Params is sent and only Result is read.
Variant TOxProvedorRemoto::AS_GetProviderNames() { return valor(chama(QStringLiteral("AS_GetProviderNames"), {}), "Result"); }

Variant TOxProvedorRemoto::AS_GetParams(const String& ProviderName, Variant& OwnerData) {
    Params in;
    in.Add(QStringLiteral("ProviderName"), ProviderName);
    in.Add(QStringLiteral("OwnerData"), OwnerData, ParamFlag::InOut);
    const Params out = chama(QStringLiteral("AS_GetParams"), in);
    OwnerData = valor(out, "OwnerData");
    return valor(out, "Result");
}

Variant TOxProvedorRemoto::AS_RowRequest(const String& ProviderName, const Variant& Row, int RequestType, Variant& OwnerData) {
    Params in;
    in.Add(QStringLiteral("ProviderName"), ProviderName);
    in.Add(QStringLiteral("Row"), Row);
    in.Add(QStringLiteral("RequestType"), RequestType);
    in.Add(QStringLiteral("OwnerData"), OwnerData, ParamFlag::InOut);
    const Params out = chama(QStringLiteral("AS_RowRequest"), in);
    OwnerData = valor(out, "OwnerData");
    return valor(out, "Result");
}

void TOxProvedorRemoto::AS_Execute(const String& ProviderName, const String& CommandText, Variant& Parametros,
                              Variant& OwnerData) {
    Params in;
    in.Add(QStringLiteral("ProviderName"), ProviderName);
    in.Add(QStringLiteral("CommandText"), CommandText);
    in.Add(QStringLiteral("Params"), Parametros, ParamFlag::InOut);
    in.Add(QStringLiteral("OwnerData"), OwnerData, ParamFlag::InOut);
    const Params out = chama(QStringLiteral("AS_Execute"), in);
    // As in AS_GetRecords, a reply without Params leaves the caller's parameters untouched.
    if (out.Has(QStringLiteral("Params"))) Parametros = valor(out, "Params");
    OwnerData = valor(out, "OwnerData");
}

// ------------------------------------------------------------ TOxConexaoAppServer

TOxConexaoAppServer::TOxConexaoAppServer(classes::TComponent* AOwner) : TCustomRemoteServer(AOwner) {}

// Clearing the server drops its free notification, so a freed connection is never notified later.
TOxConexaoAppServer::~TOxConexaoAppServer() { SetServidor(nullptr); }

// Assigning the current server again keeps the existing provider. Any other change builds a new
// provider for the new server, or none for nullptr.
void TOxConexaoAppServer::SetServidor(TOxRemoteServer* Servidor) {
    if (Servidor == servidor_) return;
    if (servidor_) servidor_->RemoveFreeNotification(this);
    servidor_ = Servidor;
    appServer_.reset();
    if (servidor_) {
        // Registers for the server's destruction so Notification can clear the pointer before it
        // dangles.
        servidor_->FreeNotification(this);
        appServer_ = std::make_unique<TOxProvedorRemoto>(servidor_);
    }
}

void TOxConexaoAppServer::Notification(classes::TComponent* AComponent, classes::TOperation Operation) {
    TCustomRemoteServer::Notification(AComponent, Operation);
    // When the server is freed both the pointer and its provider go, so AppServerOf then returns
    // nullptr.
    if (Operation == classes::opRemove && AComponent == servidor_) {
        servidor_ = nullptr;
        appServer_.reset();
    }
}

void TOxConexaoAppServer::DoConnect() {
    // Connecting without a server raises, and the message names this connection component.
    if (!servidor_) throw data::EDatabaseError(QStringLiteral("O servidor remoto '%1' não tem conexão").arg(Name()));
    servidor_->SetConnected(true);
}

data::IAppServer* TOxConexaoAppServer::AppServerOf() { return appServer_.get(); }

// ------------------------------------------------------------ reconcile errors

namespace {

// Who the refused record belongs to: the component's name, or for a dataset
// made without one its title, its table or its provider. An empty name
// would leave the message's placeholder showing.
String NomeDoConjunto(data::TClientDataSet* DataSet) {
    if (!DataSet) return String();
    if (!DataSet->Name().isEmpty()) return DataSet->Name();
    if (auto* ox = dynamic_cast<TOxClientDataSet*>(DataSet)) {
        // Blank-only titles are skipped, but a title is returned untrimmed.
        if (!ox->Titulo.trimmed().isEmpty()) return ox->Titulo;
        if (!ox->TableName.isEmpty())
            return ox->TableOwner.isEmpty() ? ox->TableName : ox->TableOwner + QLatin1Char('.') + ox->TableName;
    }
    // When there is neither a name, a usable title nor a table, the provider name is used, and
    // that may itself be empty.
    return DataSet->ProviderName();
}

}  // namespace

void ErroAtualizacao(data::TClientDataSet* DataSet, data::EReconcileError& E, data::TUpdateKind UpdateKind,
                     data::TReconcileAction&) {
    // Every kind other than insert or delete is reported as "Alterar".
    const char* tipo = UpdateKind == data::ukInsert ? "Inserir" : UpdateKind == data::ukDelete ? "Excluir" : "Alterar";
    // The handler always raises, so the reconcile action is never set here and the error goes to
    // whoever applied the updates.
    throw EOxError::CreateNumero(
        17, Variant::Of({Variant(QString::fromLatin1(tipo)), Variant(NomeDoConjunto(DataSet)), Variant(E.Message)}));
}
