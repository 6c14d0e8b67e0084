// Remote exceptions: carried by class name, message and named fields, and
// raised again on the client as the class registered under that name.
#pragma once

#include "rtl/Variant.h"

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace remoting {

using rtl::String;
using rtl::Variant;

// Extra named fields of an exception, in the order they were written.
using FieldList = std::vector<std::pair<String, Variant>>;

// Base of the remoting layer's exceptions. Fields travel with it; a subclass
// with fields of its own maps them in WriteFields/ReadFields.
class EROException : public rtl::Exception {
public:
    using rtl::Exception::Exception;
    String ClassName() const override { return QStringLiteral("EROException"); }

    FieldList Fields;
    virtual void WriteFields(FieldList& out) const { out = Fields; }
    virtual void ReadFields(const FieldList& in) { Fields = in; }
    // The value of a carried field, Unassigned when absent.
    Variant Field(const String& name) const;

protected:
    QStringList ancestry() const override {
        QStringList l = rtl::Exception::ancestry();
        l.prepend(QStringLiteral("EROException"));
        return l;
    }
};

// The server could not be reached, or the connection broke before the
// request was sent whole: the server cannot have run it.
RTL_EXCEPTION_CLASS(EROConnectionError, EROException)
// The connection broke after the whole request was sent and before the whole
// reply arrived: the server may have run the request.
RTL_EXCEPTION_CLASS(EROConnectionLost, EROConnectionError)
// No answer within the request time-out: the server may have run the request.
RTL_EXCEPTION_CLASS(EROTimeout, EROException)
// A message over the maximum message size.
RTL_EXCEPTION_CLASS(EROMessageTooLarge, EROException)
// Bytes that are not a message of our format, or a call the server cannot route.
RTL_EXCEPTION_CLASS(EROProtocolError, EROException)

// An exception whose class name has no registered factory on this side.
class ERORemoteException : public EROException {
public:
    ERORemoteException(const String& remoteClassName, const String& message)
        : EROException(message), RemoteClassName(remoteClassName) {}
    String ClassName() const override { return QStringLiteral("ERORemoteException"); }
    String RemoteClassName;

protected:
    QStringList ancestry() const override {
        QStringList l = EROException::ancestry();
        l.prepend(QStringLiteral("ERORemoteException"));
        return l;
    }
};

// What travels for one exception.
struct RemoteError {
    String ClassName;
    String Message;
    FieldList Fields;
};

// Builds the wire form of whatever a server handler threw (call inside a catch).
RemoteError CaptureCurrentException();

// Factories by class name. The factory throws the rebuilt exception.
using ExceptionFactory = std::function<void(const RemoteError&)>;
void RegisterExceptionClass(const String& className, ExceptionFactory factory);
void UnregisterExceptionClass(const String& className);
bool IsExceptionClassRegistered(const String& className);

// Registers E under its ClassName(); E needs a constructor from the message.
// Fields reach an EROException descendant through ReadFields.
template <class E>
void RegisterExceptionClass() {
    RegisterExceptionClass(E(String()).ClassName(), [](const RemoteError& err) {
        E e(err.Message);
        if constexpr (std::is_base_of_v<EROException, E>) e.ReadFields(err.Fields);
        throw e;
    });
}

// A failure's reason, carried as the field "Motivo" beside its text where a
// peer gives one, so that a client tells it whatever the text's language.
inline constexpr const char* kCampoMotivo = "Motivo";
// The connection manager knows no server by the name asked for.
inline constexpr const char* kMotivoServidorNaoEncontrado = "ServidorNaoEncontrado";
// The reason e carries; empty when it carries none.
String Motivo(const rtl::Exception& e);

// True for the failures after which the server may have run the request
// (EROConnectionLost, EROTimeout): such a request is never sent again unasked.
bool RequestMayHaveRun(const rtl::Exception& e);

// Raises the registered class for err.ClassName, else ERORemoteException.
[[noreturn]] void RaiseRemoteError(const RemoteError& err);

}  // namespace remoting
