/*
 * Keeps a table of method handlers keyed by upper-cased service and method, and turns one encoded
 * request into one encoded reply. The request is decoded and its method looked up under the lock.
 * Its In and InOut parameters are checked against the registered signature, and then the handler
 * runs outside the lock. Every failure but DropConnection comes back as an encoded error reply.
 */
#include "Dispatcher.h"
#include "MensagensRemoting.h"

namespace remoting {

using mensagens::Texto;

namespace {
// Service "Orders" and method "get" give "ORDERS.GET", so lookups ignore case; Register, Has and
// call all go through it.
QString key(const String& service, const String& method) { return (service + QLatin1Char('.') + method).toUpper(); }

// The key of a request's method. A connection asks the same few methods over
// and over: the last ones its thread asked are kept, as they were written.
const QString& requestKey(const String& service, const String& method) {
    struct Kept {
        QString service, method, key;
    };
    constexpr int kKept = 4;
    // Kept per thread, so no lock is needed. The strings are matched as written, so "get" and
    // "GET" take two slots for one key. The returned reference lasts until a later miss in this
    // thread overwrites its slot.
    thread_local Kept kept[kKept];
    thread_local int next = 0;
    for (const Kept& k : kept)
        if (!k.key.isEmpty() && k.method == method && k.service == service) return k.key;
    Kept& k = kept[next];
    // Round robin: each miss replaces the slot filled earliest, however often it was used.
    next = (next + 1) % kKept;
    k = Kept{service, method, key(service, method)};
    return k.key;
}
}  // namespace

String TooLargeMessage(const char* what, size_t size, size_t max) {
    return Texto(mensagens::kMensagemGrande)
        .arg(Texto(what)).arg(size).arg(max);
}

void Dispatcher::Register(const String& service, const String& method, MethodHandler handler,
                          std::vector<ParamDecl> signature) {
    std::lock_guard<std::mutex> g(lock_);
    methods_.insert(key(service, method), std::make_shared<const Method>(Method{std::move(handler), std::move(signature)}));
    // insert replaces an earlier handler under the same key; services_ lets call tell an unknown
    // service from an unknown method.
    services_.insert(service.toUpper(), true);
}

bool Dispatcher::Has(const String& service, const String& method) const {
    std::lock_guard<std::mutex> g(lock_);
    return methods_.contains(key(service, method));
}

void Dispatcher::call(const Request& req, Params& out) const {
    std::shared_ptr<const Method> m;
    {
        std::lock_guard<std::mutex> g(lock_);
        auto it = methods_.constFind(requestKey(req.Service, req.Method));
        if (it == methods_.constEnd()) {
            if (!services_.contains(req.Service.toUpper()))
                throw EROProtocolError(Texto(mensagens::kServicoDesconhecido).arg(req.Service));
            throw EROProtocolError(Texto(mensagens::kMetodoDesconhecido).arg(req.Method, req.Service));
        }
        // The pointer is copied under the lock, so the handler runs unlocked and a Register
        // replacing this method cannot free it mid-call.
        m = *it;
    }
    for (const auto& decl : m->signature) {
        if (decl.Flag != ParamFlag::In && decl.Flag != ParamFlag::InOut) continue;
        const Param* p = req.Parameters.Find(decl.Name);
        if (!p)
            throw EROProtocolError(Texto(mensagens::kParametroAusenteChamada)
                                       .arg(decl.Name, req.Service, req.Method));
        const auto complex = FindComplexType(decl.TypeName);
        // A declared complex type takes a value of that type name in any case, or an empty or null
        // scalar; any other declared type takes any scalar. Out parameters and extra ones are not
        // checked.
        const bool ok = complex ? (p->Val.IsScalar() ? p->Val.AsVariant().IsEmptyOrNull()
                                                     : p->Val.TypeName().compare(complex->Name, Qt::CaseInsensitive) == 0)
                                : p->Val.IsScalar();
        if (!ok)
            throw EROProtocolError(Texto(mensagens::kParametroTipo)
                                       .arg(decl.Name, req.Service, req.Method, decl.TypeName));
    }
    m->handler(req.Parameters, out);
}

std::string Dispatcher::ErrorReply(uint64_t id, const RemoteError& err) {
    Response r;
    r.Id = id;
    r.IsError = true;
    r.Error = err;
    return EncodeResponse(r);
}

std::string Dispatcher::Process(const std::string& request) const { return ProcessParts(request).Flatten(); }

EncodedMessage Dispatcher::ProcessParts(const std::string& request) const {
    // Stays 0 when decoding fails, so the error reply carries id 0, which Client accepts.
    uint64_t id = 0;
    try {
        if (request.size() > MaxMessageSize)
            throw EROMessageTooLarge(TooLargeMessage(mensagens::kPedido, request.size(), MaxMessageSize));
        const Request req = DecodeRequest(request);
        id = req.Id;
        Response resp;
        resp.Id = id;
        call(req, resp.Parameters);
        EncodedMessage reply = EncodeResponseParts(resp);
        // Checked after the handler ran, so the call's effects stand even though the reply is
        // refused.
        if (reply.Size() > MaxMessageSize)
            throw EROMessageTooLarge(TooLargeMessage(mensagens::kResposta, reply.Size(), MaxMessageSize));
        return reply;
    } catch (const DropConnection&) {
        // Passed on so the transport drops the connection instead of replying.
        throw;
    } catch (...) {
        RemoteError err = CaptureCurrentException();
        if (OnError) {
            try {
                OnError(err);
            } catch (...) {
                // A failing hook must not cost the caller its answer.
            }
        }
        try {
            return EncodedMessage{ErrorReply(id, err), {}};
        } catch (...) {
            // Fields that cannot be encoded: the class and text still go back.
            err.Fields.clear();
            return EncodedMessage{ErrorReply(id, err), {}};
        }
    }
}

}  // namespace remoting
