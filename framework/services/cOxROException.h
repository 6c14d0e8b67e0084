// The framework's exception on the wire, and the server-side rule that sends
// every failure as one.
#pragma once

#include "remoting/Dispatcher.h"
#include "remoting/Exceptions.h"

class EOxROException : public remoting::EROException {
public:
    // Also the factory's constructor, when the class is rebuilt from the wire.
    explicit EOxROException(const rtl::String& Msg = rtl::String()) : EROException(Msg) {}
    EOxROException(const rtl::String& Msg, const rtl::String& ErrorMessage, int ErrorCode)
        : EROException(Msg), ErrorCode(ErrorCode), ErrorMessage(ErrorMessage) {}

    int ErrorCode = 0;
    rtl::String ErrorMessage;

    rtl::String ClassName() const override { return QStringLiteral("EOxROException"); }
    // Written and read as "ErrorCode" (32-bit integer), then "ErrorMessage".
    void WriteFields(remoting::FieldList& out) const override;
    void ReadFields(const remoting::FieldList& in) override;

protected:
    QStringList ancestry() const override {
        QStringList l = EROException::ancestry();
        l.prepend(QStringLiteral("EOxROException"));
        return l;
    }
};

// Start-up and end: the class travels under its name while registered.
void RegistraOxROException();
void DesregistraOxROException();

// Rewrites an outgoing failure as EOxROException: the text is kept as the
// message and ErrorMessage, ErrorCode 0; the original class is dropped.
void ConverteErroOxRO(remoting::RemoteError& Erro);
// Makes the dispatcher send every failure as EOxROException.
void InstalaErroOxRO(remoting::Dispatcher& Dispatcher);
