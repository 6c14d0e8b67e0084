// Server side: services register methods by name; the dispatcher turns
// request bytes into response bytes and never throws.
#pragma once

#include "Message.h"

#include <QHash>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace remoting {

// The largest message either side accepts, in bytes.
constexpr size_t kDefaultMaxMessageSize = 52428800;

struct ParamDecl {
    String Name;
    ParamFlag Flag = ParamFlag::In;
    String TypeName = QStringLiteral("Variant");  // or a registered complex type
};

// Thrown by a handler to end the connection without any reply, as a server
// that dies mid-request does: the client sees the link close while it waits.
struct DropConnection {};

// Reads the in and in-out parameters, fills the out, in-out and result ones.
using MethodHandler = std::function<void(const Params& in, Params& out)>;

class Dispatcher {
public:
    // A declared signature makes the dispatcher refuse calls that miss an in
    // parameter or pass a value of another complex type; empty = no check.
    void Register(const String& service, const String& method, MethodHandler handler,
                  std::vector<ParamDecl> signature = {});
    bool Has(const String& service, const String& method) const;

    // Handles one request message; every failure becomes an exception reply,
    // except DropConnection, which reaches the server.
    std::string Process(const std::string& request) const;
    // The same reply, its large byte arrays left where they lie (EncodedMessage).
    EncodedMessage ProcessParts(const std::string& request) const;
    // The reply sent for a request that could not be read at all.
    static std::string ErrorReply(uint64_t id, const RemoteError& err);

    size_t MaxMessageSize = kDefaultMaxMessageSize;
    // Rewrites every outgoing exception (a server that sends all failures
    // under one class of its own, for instance).
    std::function<void(RemoteError&)> OnError;

private:
    struct Method {
        MethodHandler handler;
        std::vector<ParamDecl> signature;
    };
    void call(const Request& req, Params& out) const;

    mutable std::mutex lock_;
    // "SERVICE.METHOD", upper-cased; shared, so a call takes its method without copying the handler.
    QHash<QString, std::shared_ptr<const Method>> methods_;
    QHash<QString, bool> services_;
};

// Work a method leaves for after its reply: a TCP connection does it once the
// reply has been written and before it reads its next request, so it overlaps
// the client's handling of that reply. Elsewhere (in process, HTTP, a
// reply that could not be written, a connection that ends first) it may never
// run, so it must only do what may as well be left undone. Failures inside it
// are its own to handle.
void AfterReply(std::function<void()> work);

// Message of the size error, the same on both sides.
String TooLargeMessage(const char* what, size_t size, size_t max);

}  // namespace remoting
