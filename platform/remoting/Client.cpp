/*
 * Sends one call through the client's channel and turns the reply into result parameters or a
 * raised exception. Each call takes its own id from an atomic counter, and a reply with any other
 * id is a protocol error, except an error reply with id 0.
 */
#include "Client.h"
#include "MensagensRemoting.h"

namespace remoting {

using mensagens::Texto;

Params Client::Call(const String& service, const String& method, const Params& in) {
    if (!channel_) throw EROConnectionError(Texto(mensagens::kSemCanal).arg(service, method));
    Request req;
    req.Id = nextId_++;
    req.Service = service;
    req.Method = method;
    req.Parameters = in;
    Response resp = DecodeResponse(channel_->ExchangeBytes(EncodeRequest(req)));
    if (resp.IsError) {
        // Id 0: the server refused the message before it could read its id.
        if (resp.Id != req.Id && resp.Id != 0)
            throw EROProtocolError(Texto(mensagens::kRespostaTrocada).arg(resp.Id).arg(req.Id));
        RaiseRemoteError(resp.Error);
    }
    // Reached only for a reply that is not an error, which must answer this very request.
    if (resp.Id != req.Id)
        throw EROProtocolError(Texto(mensagens::kRespostaTrocada).arg(resp.Id).arg(req.Id));
    return std::move(resp.Parameters);
}

}  // namespace remoting
