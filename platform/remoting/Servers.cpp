#include "Servers.h"
#include "MensagensRemoting.h"

#include "BigEndian.h"

namespace remoting {

using mensagens::Texto;

using net::Deadline;
using net::IoResult;

// --------------------------------------------------------------- Server

Server::~Server() { Stop(); }

void Server::Start(const String& host, int port) {
    Stop();
    listener_.Bind(host, port);
    stop_.Reset();
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = false;
    }
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

void Server::acceptLoop() {
    for (;;) {
        {
            // At the limit, further clients wait in the listen queue.
            std::unique_lock<std::mutex> g(lock_);
            slotFree_.wait(g, [this] {
                reap(false);
                return stopping_ || connections_.size() < std::max<size_t>(MaxConnections, 1);
            });
            if (stopping_) return;
        }
        net::Socket s = listener_.Accept(stop_.Fd());
        if (!s.IsOpen()) return;
        auto c = std::make_shared<Connection>();
        c->socket = std::move(s);
        std::lock_guard<std::mutex> g(lock_);
        c->thread = std::thread([this, c] {
            try {
                serve(c->socket, stop_.Fd());
            } catch (...) {
                // A broken connection ends here; the server goes on.
            }
            c->socket.Shutdown();  // the client sees the end at once, not at its time-out
            std::lock_guard<std::mutex> g2(lock_);
            c->done = true;
            slotFree_.notify_all();
        });
        connections_.push_back(std::move(c));
    }
}

size_t Server::ConnectionCount() {
    std::lock_guard<std::mutex> g(lock_);
    size_t n = 0;
    for (const auto& c : connections_)
        if (!c->done) ++n;
    return n;
}

// Joins finished connection threads (all of them when `all`); lock_ held.
void Server::reap(bool all) {
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (all || (*it)->done) {
            if ((*it)->thread.joinable()) (*it)->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

void Server::DropConnections() {
    std::list<std::shared_ptr<Connection>> open;
    {
        std::lock_guard<std::mutex> g(lock_);
        open.swap(connections_);
        for (auto& c : open) c->socket.Shutdown();
    }
    for (auto& c : open)
        if (c->thread.joinable()) c->thread.join();
}

void Server::Stop() {
    if (!acceptThread_.joinable()) return;
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
        slotFree_.notify_all();
    }
    stop_.Set();
    acceptThread_.join();
    listener_.Close();
    DropConnections();
}

// ------------------------------------------------------------------ tcp

namespace {
// Reads and drops a refused body (at most what was announced, for a short
// time): the stream stays in step for the next request, and a close never
// finds unread bytes, which would reset the connection and could cost the
// client the reply explaining the refusal. False when the body did not come.
bool dropBody(net::Socket& s, int wakeFd, uint64_t announced, int timeoutMs) {
    const Deadline until = Deadline::After(std::min(timeoutMs, 2000));
    std::string scratch;
    uint64_t dropped = 0;
    while (dropped < announced) {
        scratch.clear();
        const uint64_t left = announced - dropped;
        if (s.ReadSome(scratch, static_cast<size_t>(std::min<uint64_t>(left, 64 * 1024)), until, wakeFd) != IoResult::Ok)
            return false;
        dropped += scratch.size();
    }
    return true;
}

// The work AfterReply queued on this thread; null when no connection takes it.
thread_local std::vector<std::function<void()>>* afterReply = nullptr;

// Takes the work queued while it lives; Take hands it over.
class AfterReplyQueue {
public:
    AfterReplyQueue() : prev_(afterReply) { afterReply = &work_; }
    ~AfterReplyQueue() { afterReply = prev_; }
    std::vector<std::function<void()>> Take() {
        afterReply = prev_;
        return std::move(work_);
    }

private:
    std::vector<std::function<void()>> work_;
    std::vector<std::function<void()>>* prev_;
};

std::string tooLargeReply(size_t size, size_t max) {
    return Dispatcher::ErrorReply(0, RemoteError{QStringLiteral("EROMessageTooLarge"),
                                                 TooLargeMessage(mensagens::kPedido, size, max), {}});
}
}  // namespace

void AfterReply(std::function<void()> work) {
    if (afterReply) afterReply->push_back(std::move(work));
}

void TcpServer::serve(net::Socket& s, int wakeFd) {
    for (;;) {
        char header[4];
        if (s.ReadExact(header, 4, Deadline::After(IdleTimeoutMs), wakeFd) != IoResult::Ok) return;
        const uint32_t size = be::Get32(header);
        EncodedMessage reply;
        AfterReplyQueue later;
        const bool refuse = size > dispatcher_.MaxMessageSize;
        if (refuse) {
            // The body is never kept: explain, then drop it as it arrives.
            reply.Bytes = tooLargeReply(size, dispatcher_.MaxMessageSize);
        } else {
            std::string request;
            if (s.ReadBody(request, size, Deadline::After(BodyTimeoutMs), wakeFd, IdleTimeoutMs) != IoResult::Ok) return;
            reply = dispatcher_.ProcessParts(request);
        }
        std::vector<std::function<void()>> work = later.Take();
        be::Put32(header, static_cast<uint32_t>(reply.Size()));
        // The reply's data packets go out from their own buffers, not copied into it.
        std::vector<std::pair<const char*, size_t>> pieces{{header, 4}};
        size_t at = 0;
        for (const auto& [place, array] : reply.Arrays) {
            pieces.emplace_back(reply.Bytes.data() + at, place - at);
            pieces.emplace_back(array.constData(), static_cast<size_t>(array.size()));
            at = place;
        }
        pieces.emplace_back(reply.Bytes.data() + at, reply.Bytes.size() - at);
        // A client that stops reading is dropped like a silent one.
        const Deadline out = Deadline::After(IdleTimeoutMs);
        if (s.WriteAll(pieces, out, wakeFd) != IoResult::Ok) return;
        if (refuse && !dropBody(s, wakeFd, size, IdleTimeoutMs)) return;
        reply = {};
        // Done now, while the client reads the reply, and before its next request.
        for (auto& w : work) try {
                w();
            } catch (...) {
            }
    }
}

// ----------------------------------------------------------------- http

namespace {
IoResult sendHttp(net::Socket& s, int wakeFd, const char* status, const std::string& body, bool close, int timeoutMs) {
    const std::string head = QStringLiteral("HTTP/1.1 %1\r\nContent-Type: application/octet-stream\r\n"
                                            "Content-Length: %2\r\nConnection: %3\r\n\r\n")
                                 .arg(QString::fromLatin1(status))
                                 .arg(body.size())
                                 .arg(close ? QStringLiteral("close") : QStringLiteral("keep-alive"))
                                 .toStdString();
    const Deadline out = Deadline::After(timeoutMs);
    return s.WriteAll(head.data(), head.size(), body.data(), body.size(), out, wakeFd);
}

std::string protocolReply(const QString& message) {
    return Dispatcher::ErrorReply(0, RemoteError{QStringLiteral("EROProtocolError"), message, {}});
}
}  // namespace

void HttpServer::serve(net::Socket& s, int wakeFd) {
    for (;;) {
        std::string line;
        // The whole head must come within the idle time-out.
        const Deadline head = Deadline::After(IdleTimeoutMs);
        if (s.ReadLine(line, 8192, head, wakeFd) != IoResult::Ok) return;
        if (line.empty()) continue;  // stray CR LF between requests
        const QList<QByteArray> parts = QByteArray::fromStdString(line).split(' ');
        if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.")) {
            sendHttp(s, wakeFd, "400 Bad Request", protocolReply(Texto(mensagens::kPedidoHttpInvalido)), true, IdleTimeoutMs);
            return;
        }
        bool keepAlive = parts[2] == "HTTP/1.1";
        qint64 length = -1;
        bool chunked = false;
        bool badLength = false;
        for (int n = 0;; ++n) {
            if (n > 100 || s.ReadLine(line, 8192, head, wakeFd) != IoResult::Ok) return;
            if (line.empty()) break;
            const QByteArray h = QByteArray::fromStdString(line);
            const int colon = h.indexOf(':');
            const QByteArray name = h.left(colon).trimmed().toLower();
            const QByteArray value = h.mid(colon + 1).trimmed().toLower();
            if (name == "content-length") {
                uint64_t v = 0;
                if (!net::ParseContentLength(value.toStdString(), v) || (length >= 0 && static_cast<uint64_t>(length) != v))
                    badLength = true;
                else
                    length = static_cast<qint64>(v);
            }
            else if (name == "transfer-encoding" && value != "identity") chunked = true;
            else if (name == "connection") keepAlive = value == "keep-alive" || (keepAlive && value != "close");
        }
        const QByteArray path = parts[1].split('?').first();
        if (parts[0] != "POST" || path != "/bin") {
            sendHttp(s, wakeFd, parts[0] != "POST" ? "405 Method Not Allowed" : "404 Not Found",
                     protocolReply(Texto(mensagens::kPostarEmBin)), true, IdleTimeoutMs);
            return;
        }
        if (badLength) {
            sendHttp(s, wakeFd, "400 Bad Request", protocolReply(Texto(mensagens::kTamanhoInvalido)), true, IdleTimeoutMs);
            return;
        }
        if (chunked || length < 0) {
            sendHttp(s, wakeFd, "411 Length Required", protocolReply(Texto(mensagens::kTamanhoExigido)), true, IdleTimeoutMs);
            return;
        }
        if (static_cast<uint64_t>(length) > dispatcher_.MaxMessageSize) {
            if (sendHttp(s, wakeFd, "413 Payload Too Large", tooLargeReply(static_cast<size_t>(length), dispatcher_.MaxMessageSize), true,
                         IdleTimeoutMs) == IoResult::Ok) {
                s.ShutdownWrite();  // the reply said the connection closes
                dropBody(s, wakeFd, static_cast<uint64_t>(length), IdleTimeoutMs);
            }
            return;
        }
        std::string request;
        if (s.ReadBody(request, static_cast<size_t>(length), Deadline::After(BodyTimeoutMs), wakeFd, IdleTimeoutMs) !=
            IoResult::Ok)
            return;
        if (sendHttp(s, wakeFd, "200 OK", dispatcher_.Process(request), !keepAlive, IdleTimeoutMs) != IoResult::Ok || !keepAlive) return;
    }
}

}  // namespace remoting
