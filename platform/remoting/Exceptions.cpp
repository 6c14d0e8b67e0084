/*
 * Keeps one process-wide table from upper-cased exception class name to a factory that throws the
 * rebuilt exception, and converts between thrown exceptions and RemoteError in both directions. A
 * server's catch calls CaptureCurrentException to reduce whatever was thrown to a class name, a
 * message and fields. The client passes that to RaiseRemoteError, which throws the registered
 * class, or ERORemoteException when there is no factory or the factory returns. The table starts
 * with the layer's own six classes, and one mutex guards every access.
 */
#include "Exceptions.h"
#include "MensagensRemoting.h"

#include <QHash>
#include <mutex>

namespace remoting {

using mensagens::Texto;

// EROConnectionError, the parent of EROConnectionLost, is not listed: under it the request was
// never sent whole, so the server cannot have run it.
bool RequestMayHaveRun(const rtl::Exception& e) {
    return e.InheritsFrom(QStringLiteral("EROConnectionLost")) || e.InheritsFrom(QStringLiteral("EROTimeout"));
}

// Names compare case-insensitively and the first match wins, so a later duplicate name in Fields
// is never seen.
Variant EROException::Field(const String& name) const {
    for (const auto& [n, v] : Fields)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return Variant();
}

// Only an EROException descendant carries fields; any other exception, or an empty or null field,
// yields an empty string.
String Motivo(const rtl::Exception& e) {
    const auto* r = dynamic_cast<const EROException*>(&e);
    if (!r) return String();
    const Variant v = r->Field(QString::fromLatin1(kCampoMotivo));
    return v.IsEmptyOrNull() ? String() : v.AsString();
}

namespace {

struct Registry {
    std::mutex lock;
    QHash<QString, ExceptionFactory> factories;  // keyed by upper-cased name

    Registry() {
        // The layer's own classes always come back as themselves.
        auto add = [this](auto* tag) {
            using E = std::remove_pointer_t<decltype(tag)>;
            // A throwaway instance with an empty message supplies the name the factory is keyed
            // under.
            const String name = E(String()).ClassName();
            factories.insert(name.toUpper(), [](const RemoteError& err) {
                E e(err.Message);
                e.ReadFields(err.Fields);
                throw e;
            });
        };
        add(static_cast<EROException*>(nullptr));
        add(static_cast<EROConnectionError*>(nullptr));
        add(static_cast<EROConnectionLost*>(nullptr));
        add(static_cast<EROTimeout*>(nullptr));
        add(static_cast<EROMessageTooLarge*>(nullptr));
        add(static_cast<EROProtocolError*>(nullptr));
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void RegisterExceptionClass(const String& className, ExceptionFactory factory) {
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.factories.insert(className.toUpper(), std::move(factory));
}

void UnregisterExceptionClass(const String& className) {
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.factories.remove(className.toUpper());
}

bool IsExceptionClassRegistered(const String& className) {
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    return r.factories.contains(className.toUpper());
}

void RaiseRemoteError(const RemoteError& err) {
    ExceptionFactory factory;
    {
        auto& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        factory = r.factories.value(err.ClassName.toUpper());
    }
    if (factory) {
        factory(err);
        // A factory that returns without throwing still must not lose the error.
    }
    ERORemoteException e(err.ClassName, err.Message);
    e.Fields = err.Fields;
    throw e;
}

RemoteError CaptureCurrentException() {
    RemoteError err;
    try {
        // Rethrowing sorts the active exception through the clauses below, most derived first;
        // outside a catch there is no exception to rethrow and std::terminate is called.
        throw;
    } catch (const EROException& e) {
        err.ClassName = e.ClassName();
        err.Message = e.Message;
        e.WriteFields(err.Fields);
        if (auto* remote = dynamic_cast<const ERORemoteException*>(&e))
            err.ClassName = remote->RemoteClassName;  // passed on under its own name
    } catch (const rtl::Exception& e) {
        err.ClassName = e.ClassName();
        err.Message = e.Message;
    } catch (const std::exception& e) {
        err.ClassName = QStringLiteral("Exception");
        err.Message = QString::fromUtf8(e.what());
    } catch (...) {
        err.ClassName = QStringLiteral("Exception");
        err.Message = Texto(mensagens::kErroDesconhecido);
    }
    return err;
}

}  // namespace remoting
