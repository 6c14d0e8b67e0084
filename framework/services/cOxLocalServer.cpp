/*
 * Connects a remote server in local mode to the services hosted in this process. Aponta rebuilds
 * the local channel only when the dispatcher changes, and Exchange copies this channel's settings
 * onto it before each request.
 */
#include "cOxLocalServer.h"

#include "remoting/Exceptions.h"

void TOxCanalLocal::Aponta(std::shared_ptr<const remoting::Dispatcher> Dispatcher) {
    if (Dispatcher == dispatcher_) return;
    canal_.reset();
    dispatcher_ = std::move(Dispatcher);
    if (dispatcher_) canal_ = std::make_unique<remoting::LocalChannel>(*dispatcher_);
}

std::string TOxCanalLocal::Exchange(const std::string& request) {
    if (!canal_) throw remoting::EROConnectionError(QStringLiteral("O servidor local não tem serviços a chamar"));
    canal_->Settings = Settings;
    return canal_->Exchange(request);
}
