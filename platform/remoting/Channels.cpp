#include "Channels.h"
#include "MensagensRemoting.h"

#include "BigEndian.h"
#include "rtl/Heap.h"

#include <QUrl>

namespace remoting {

using mensagens::Texto;

using net::Deadline;
using net::IoResult;

void Channel::checkSize(const char* what, size_t size) const {
    if (size > Settings.MaxMessageSize) throw EROMessageTooLarge(TooLargeMessage(what, size, Settings.MaxMessageSize));
}

QByteArray Channel::ExchangeBytes(const std::string& request) {
    const std::string reply = Exchange(request);
    return QByteArray(reply.data(), static_cast<qsizetype>(reply.size()));
}

// ----------------------------------------------------------------- local

std::string LocalChannel::Exchange(const std::string& request) {
    checkSize(mensagens::kPedido, request.size());
    std::string reply;
    try {
        reply = dispatcher_.Process(request);
    } catch (const DropConnection&) {
        throw EROConnectionLost(Texto(mensagens::kConexaoPerdida).arg(Texto(mensagens::kLocal)));
    }
    checkSize(mensagens::kResposta, reply.size());
    return reply;
}

// ---------------------------------------------------------------- stream

void StreamChannel::SetHost(const String& host) {
    std::lock_guard<std::mutex> g(lock_);
    if (host != host_) { host_ = host; socket_.Close(); }
}

void StreamChannel::SetPort(int port) {
    std::lock_guard<std::mutex> g(lock_);
    if (port != port_) { port_ = port; socket_.Close(); }
}

void StreamChannel::Disconnect() {
    std::lock_guard<std::mutex> g(lock_);
    socket_.Close();
}

void StreamChannel::lost(IoResult r) {
    if (r == IoResult::TimedOut)
        throw EROTimeout(Texto(mensagens::kTempoEsgotado).arg(Settings.RequestTimeoutMs).arg(endpoint()));
    throw EROConnectionLost(Texto(mensagens::kConexaoPerdida).arg(endpoint()));
}

std::string StreamChannel::Exchange(const std::string& request) {
    const QByteArray reply = ExchangeBytes(request);
    return std::string(reply.constData(), static_cast<size_t>(reply.size()));
}

QByteArray StreamChannel::ExchangeBytes(const std::string& request) {
    checkSize(mensagens::kPedido, request.size());
    std::lock_guard<std::mutex> g(lock_);
    const Deadline deadline = Deadline::After(Settings.RequestTimeoutMs);
    // Sends the request whole on the current connection; false when it was
    // not sent (the server cannot have it).
    auto sendWhole = [&] {
        const IoResult sent = send(socket_, request, deadline);
        if (sent == IoResult::TimedOut) lost(sent);  // the server stopped reading: it may be working on it
        return sent == IoResult::Ok;
    };
    auto reconnect = [&] { socket_ = net::Socket::Connect(host_, port_, Settings.ConnectTimeoutMs); };
    try {
        // A kept connection is used without asking the system about it first:
        // one the server closed since the last call shows below, in what the
        // request meets.
        const bool reused = !socket_.Stale();
        if (!reused) reconnect();
        bool sent = sendWhole();
        if (!sent && reused) {
            // The kept connection died before this request: the server never
            // received it whole, so sending it again is safe.
            reconnect();
            sent = sendWhole();
        }
        // Never received whole: the retry rules may send it again.
        if (!sent) throw EROConnectionError(Texto(mensagens::kPedidoNaoEnviado).arg(endpoint()));
        bool keepOpen = true;
        QByteArray reply;
        try {
            reply = receive(socket_, deadline, keepOpen);
        } catch (const EROConnectionLost&) {
            // Closed by the server before this request came: its TCP refused
            // every byte, so no one there read it and it goes once more on a
            // new connection. Taken in any part, it may have run: never again.
            if (!reused || !socket_.LastRequestRefused(deadline)) throw;
            reconnect();
            if (!sendWhole()) throw EROConnectionError(Texto(mensagens::kPedidoNaoEnviado).arg(endpoint()));
            keepOpen = true;
            reply = receive(socket_, deadline, keepOpen);
        }
        if (!keepOpen) socket_.Close();
        return reply;
    } catch (...) {
        // After a failure the stream's state is unknown (a late reply may follow).
        socket_.Close();
        throw;
    }
}

// ------------------------------------------------------------------- tcp

namespace {

// Room for a reply of the size it announced. A large one may grow the heap:
// what it grew by is advised before the reply is read into it, or its pages
// would each fault in small, one at a time.
QByteArray replyBuffer(size_t size) {
    QByteArray reply(static_cast<qsizetype>(size), Qt::Uninitialized);
    rtl::AdviseHeapGrowth();
    return reply;
}

}  // namespace

IoResult TcpChannel::send(net::Socket& s, const std::string& request, Deadline d) {
    char header[4];
    be::Put32(header, static_cast<uint32_t>(request.size()));
    return s.WriteAll(header, 4, request.data(), request.size(), d);
}

QByteArray TcpChannel::receive(net::Socket& s, Deadline d, bool&) {
    char header[4];
    if (IoResult r = s.ReadExact(header, 4, d); r != IoResult::Ok) lost(r);
    const uint32_t size = be::Get32(header);
    checkSize(mensagens::kResposta, size);
    // Room for the whole reply at once (its size is within the limit), read
    // straight into it: a large data packet is neither copied by growth nor
    // held twice while it arrives.
    QByteArray reply = replyBuffer(size);
    if (IoResult r = s.ReadExactInto(reply.data(), size, d); r != IoResult::Ok) lost(r);
    return reply;
}

// ------------------------------------------------------------------ http

HttpChannel::HttpChannel(const String& url) : StreamChannel(QString(), 0) {
    const QUrl u(url);
    if (!u.isValid() || u.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 || u.host().isEmpty())
        throw EROConnectionError(Texto(mensagens::kNaoHttp).arg(url));
    SetHost(u.host());
    SetPort(u.port(80));
    if (!u.path().isEmpty()) path_ = u.path();
}

String HttpChannel::TargetUrl() const { return QStringLiteral("http://%1%2").arg(endpoint(), path_); }

IoResult HttpChannel::send(net::Socket& s, const std::string& request, Deadline d) {
    const std::string head = QStringLiteral("POST %1 HTTP/1.1\r\nHost: %2\r\nContent-Type: application/octet-stream\r\n"
                                            "Content-Length: %3\r\nConnection: keep-alive\r\n\r\n")
                                 .arg(path_, endpoint())
                                 .arg(request.size())
                                 .toStdString();
    return s.WriteAll(head.data(), head.size(), request.data(), request.size(), d);
}

QByteArray HttpChannel::receive(net::Socket& s, Deadline d, bool& keepOpen) {
    auto bad = [this](const QString& why) -> void {
        throw EROProtocolError(Texto(mensagens::kRespostaHttpInvalida).arg(TargetUrl(), why));
    };
    std::string line;
    if (IoResult r = s.ReadLine(line, 8192, d); r != IoResult::Ok) lost(r);
    const QList<QByteArray> status = QByteArray::fromStdString(line).split(' ');
    bool ok = false;
    const int code = status.size() >= 2 ? status[1].toInt(&ok) : 0;
    if (!ok || !status[0].startsWith("HTTP/1.")) bad(QString::fromStdString(line));
    keepOpen = status[0] == "HTTP/1.1";
    qint64 length = -1;
    for (int n = 0;; ++n) {
        if (n > 100) bad(Texto(mensagens::kLinhasDemais));
        if (IoResult r = s.ReadLine(line, 8192, d); r != IoResult::Ok) lost(r);
        if (line.empty()) break;
        const QByteArray h = QByteArray::fromStdString(line);
        const int colon = h.indexOf(':');
        if (colon <= 0) bad(Texto(mensagens::kCabecalhoSemNome));
        const QByteArray name = h.left(colon).trimmed().toLower();
        const QByteArray value = h.mid(colon + 1).trimmed().toLower();
        if (name == "content-length") {
            uint64_t n = 0;
            if (!net::ParseContentLength(value.toStdString(), n) || (length >= 0 && static_cast<uint64_t>(length) != n))
                bad(Texto(mensagens::kTamanhoInvalido));
            length = static_cast<qint64>(n);
        } else if (name == "transfer-encoding" && value != "identity") {
            bad(Texto(mensagens::kCodificacaoNaoSuportada).arg(QString::fromLatin1(value)));
        } else if (name == "connection") {
            keepOpen = value != "close";
        }
    }
    if (length < 0) bad(Texto(mensagens::kSemTamanho));
    checkSize(mensagens::kResposta, static_cast<size_t>(length));
    QByteArray body = replyBuffer(static_cast<size_t>(length));
    if (IoResult r = s.ReadExactInto(body.data(), static_cast<size_t>(length), d); r != IoResult::Ok) lost(r);
    if (code != 200) {
        // Our servers explain a refusal with an exception message in the body.
        try {
            if (DecodeResponse(body).IsError) return body;
        } catch (const EROProtocolError&) {
        }
        bad(Texto(mensagens::kSituacaoHttp).arg(QString::fromLatin1(status.mid(1).join(' '))));
    }
    return body;
}

}  // namespace remoting
