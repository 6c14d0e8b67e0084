#include "Channels.h"

#include "BigEndian.h"

#include <QUrl>

namespace remoting {

using net::Deadline;
using net::IoResult;

void Channel::checkSize(const char* what, size_t size) const {
    if (size > Settings.MaxMessageSize) throw EROMessageTooLarge(TooLargeMessage(what, size, Settings.MaxMessageSize));
}

// ----------------------------------------------------------------- local

std::string LocalChannel::Exchange(const std::string& request) {
    checkSize("Request", request.size());
    std::string reply = dispatcher_.Process(request);
    checkSize("Response", reply.size());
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

namespace {
// A kept connection found closed before the reply began: safe to send again.
struct StaleConnection {};
}  // namespace

void StreamChannel::fail(IoResult r, Step step) {
    if (r == IoResult::TimedOut)
        throw EROTimeout(QStringLiteral("Remote request timed out after %1 ms (%2)").arg(Settings.RequestTimeoutMs).arg(endpoint()));
    if (step != Step::Receive) throw StaleConnection{};
    throw EROConnectionError(QStringLiteral("Connection failure: the server closed the connection (%1)").arg(endpoint()));
}

std::string StreamChannel::Exchange(const std::string& request) {
    checkSize("Request", request.size());
    std::lock_guard<std::mutex> g(lock_);
    // A kept connection the server has closed since the last call is replaced.
    const bool reused = socket_.IsOpen() && !socket_.Stale();
    if (!reused) socket_ = net::Socket::Connect(host_, port_, Settings.ConnectTimeoutMs);
    const Deadline deadline = Deadline::After(Settings.RequestTimeoutMs);
    auto attempt = [&] {
        send(socket_, request, deadline);
        bool keepOpen = true;
        std::string reply = receive(socket_, deadline, keepOpen);
        if (!keepOpen) socket_.Close();
        return reply;
    };
    try {
        if (reused) {
            // The server may have closed a kept connection just as we reused it.
            try {
                return attempt();
            } catch (const StaleConnection&) {
                socket_ = net::Socket::Connect(host_, port_, Settings.ConnectTimeoutMs);
            }
        }
        return attempt();
    } catch (const StaleConnection&) {
        socket_.Close();
        throw EROConnectionError(QStringLiteral("Connection failure: the server closed the connection (%1)").arg(endpoint()));
    } catch (...) {
        // After a failure the stream's state is unknown (a late reply may follow).
        socket_.Close();
        throw;
    }
}

// ------------------------------------------------------------------- tcp

void TcpChannel::send(net::Socket& s, const std::string& request, Deadline d) {
    char header[4];
    be::Put32(header, static_cast<uint32_t>(request.size()));
    if (IoResult r = s.WriteAll(header, 4, d); r != IoResult::Ok) fail(r, Step::Send);
    if (IoResult r = s.WriteAll(request, d); r != IoResult::Ok) fail(r, Step::Send);
}

std::string TcpChannel::receive(net::Socket& s, Deadline d, bool&) {
    char header[4];
    if (IoResult r = s.ReadExact(header, 4, d); r != IoResult::Ok) fail(r, Step::FirstRead);
    const uint32_t size = be::Get32(header);
    checkSize("Response", size);
    std::string reply(size, '\0');
    if (IoResult r = s.ReadExact(reply.data(), size, d); r != IoResult::Ok) fail(r, Step::Receive);
    return reply;
}

// ------------------------------------------------------------------ http

HttpChannel::HttpChannel(const String& url) : StreamChannel(QString(), 0) {
    const QUrl u(url);
    if (!u.isValid() || u.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 || u.host().isEmpty())
        throw EROConnectionError(QStringLiteral("Not an http address: %1").arg(url));
    SetHost(u.host());
    SetPort(u.port(80));
    if (!u.path().isEmpty()) path_ = u.path();
}

String HttpChannel::TargetUrl() const { return QStringLiteral("http://%1%2").arg(endpoint(), path_); }

void HttpChannel::send(net::Socket& s, const std::string& request, Deadline d) {
    const std::string head = QStringLiteral("POST %1 HTTP/1.1\r\nHost: %2\r\nContent-Type: application/octet-stream\r\n"
                                            "Content-Length: %3\r\nConnection: keep-alive\r\n\r\n")
                                 .arg(path_, endpoint())
                                 .arg(request.size())
                                 .toStdString();
    if (IoResult r = s.WriteAll(head, d); r != IoResult::Ok) fail(r, Step::Send);
    if (IoResult r = s.WriteAll(request, d); r != IoResult::Ok) fail(r, Step::Send);
}

std::string HttpChannel::receive(net::Socket& s, Deadline d, bool& keepOpen) {
    auto bad = [this](const QString& why) -> void {
        throw EROProtocolError(QStringLiteral("Bad HTTP reply from %1: %2").arg(TargetUrl(), why));
    };
    std::string line;
    if (IoResult r = s.ReadLine(line, 8192, d); r != IoResult::Ok) fail(r, Step::FirstRead);
    const QList<QByteArray> status = QByteArray::fromStdString(line).split(' ');
    bool ok = false;
    const int code = status.size() >= 2 ? status[1].toInt(&ok) : 0;
    if (!ok || !status[0].startsWith("HTTP/1.")) bad(QString::fromStdString(line));
    keepOpen = status[0] == "HTTP/1.1";
    qint64 length = -1;
    for (int n = 0;; ++n) {
        if (n > 100) bad(QStringLiteral("too many header lines"));
        if (IoResult r = s.ReadLine(line, 8192, d); r != IoResult::Ok) fail(r, Step::Receive);
        if (line.empty()) break;
        const QByteArray h = QByteArray::fromStdString(line);
        const int colon = h.indexOf(':');
        if (colon <= 0) bad(QStringLiteral("header without a name"));
        const QByteArray name = h.left(colon).trimmed().toLower();
        const QByteArray value = h.mid(colon + 1).trimmed().toLower();
        if (name == "content-length") {
            length = value.toLongLong(&ok);
            if (!ok || length < 0) bad(QStringLiteral("bad Content-Length"));
        } else if (name == "transfer-encoding" && value != "identity") {
            bad(QStringLiteral("transfer encoding %1 is not supported").arg(QString::fromLatin1(value)));
        } else if (name == "connection") {
            keepOpen = value != "close";
        }
    }
    if (length < 0) bad(QStringLiteral("no Content-Length"));
    checkSize("Response", static_cast<size_t>(length));
    std::string body(static_cast<size_t>(length), '\0');
    if (IoResult r = s.ReadExact(body.data(), body.size(), d); r != IoResult::Ok) fail(r, Step::Receive);
    if (code != 200) {
        // Our servers explain a refusal with an exception message in the body.
        try {
            if (DecodeResponse(body).IsError) return body;
        } catch (const EROProtocolError&) {
        }
        bad(QStringLiteral("HTTP status %1").arg(QString::fromLatin1(status.mid(1).join(' '))));
    }
    return body;
}

}  // namespace remoting
