// The in-process server a remote server in local mode talks to: a component,
// named "ROLocalServer" in the remote server's owner, that hands requests to
// the dispatcher of services hosted in this process.
#pragma once

#include "classes/Component.h"
#include "remoting/Channels.h"

#include <memory>

class TOxLocalServer : public classes::TComponent {
    OX_OBJECT(TOxLocalServer, classes::TComponent)
public:
    explicit TOxLocalServer(classes::TComponent* AOwner = nullptr) : TComponent(AOwner) {}

    // Shared, so a channel pointed here keeps working if this component goes first.
    std::shared_ptr<const remoting::Dispatcher> Dispatcher;
};

// The local channel of a remote server: re-pointed at each connect.
class TOxCanalLocal : public remoting::Channel {
public:
    void Aponta(std::shared_ptr<const remoting::Dispatcher> Dispatcher);
    // Raises EROConnectionError while pointed at nothing.
    std::string Exchange(const std::string& request) override;
    rtl::String Description() const override { return QStringLiteral("local"); }

private:
    std::shared_ptr<const remoting::Dispatcher> dispatcher_;
    std::unique_ptr<remoting::LocalChannel> canal_;
};
