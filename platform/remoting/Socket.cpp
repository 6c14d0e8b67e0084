#include "Socket.h"
#include "MensagensRemoting.h"

#include "Exceptions.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <linux/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

namespace remoting::net {

using mensagens::Texto;

namespace {

String errnoText(int err) {
    for (const auto& m : mensagens::kMotivosRede)
        if (m.erro == err) return Texto(m.texto);
    return QString::fromLocal8Bit(std::strerror(err));
}

String resolverText(int rc) {
    for (const auto& m : mensagens::kMotivosNome)
        if (m.erro == rc) return Texto(m.texto);
    return resolverText(rc);
}

String endpoint(const String& host, int port) { return QStringLiteral("%1:%2").arg(host).arg(port); }

[[noreturn]] void notEstablished(const String& host, int port, const String& why) {
    throw EROConnectionError(Texto(mensagens::kNaoEstabelecida)
                                 .arg(endpoint(host, port), why));
}

constexpr int kTcpClose = 7;  // the kernel's TCP_CLOSE state, as TCP_INFO reports it

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

}  // namespace

// ------------------------------------------------------------ Deadline

Deadline Deadline::After(int ms) {
    Deadline d;
    d.infinite_ = ms <= 0;
    d.at_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    return d;
}

int Deadline::RemainingMs() const {
    if (infinite_) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at_ - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// ------------------------------------------------------------ WakeEvent

WakeEvent::WakeEvent() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
WakeEvent::~WakeEvent() { if (fd_ >= 0) ::close(fd_); }
void WakeEvent::Set() {
    const uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd_, &one, sizeof one);
}
void WakeEvent::Reset() {
    uint64_t v;
    [[maybe_unused]] auto n = ::read(fd_, &v, sizeof v);
}

// --------------------------------------------------------------- Socket

Socket::Socket(Socket&& o) noexcept
    : fd_(o.fd_), buf_(std::move(o.buf_)), pos_(o.pos_), chunk_(std::move(o.chunk_)), answerPending_(o.answerPending_),
      written_(o.written_),
      writtenBefore_(o.writtenBefore_), readSinceWrite_(o.readSinceWrite_), blocking_(o.blocking_),
      recvTimeoutMs_(o.recvTimeoutMs_) {
    o.fd_ = -1;
    o.pos_ = 0;
    o.answerPending_ = false;
    o.written_ = o.writtenBefore_ = o.readSinceWrite_ = 0;
    o.blocking_ = false;
    o.recvTimeoutMs_ = 0;
}

Socket& Socket::operator=(Socket&& o) noexcept {
    if (this != &o) {
        Close();
        fd_ = o.fd_;
        buf_ = std::move(o.buf_);
        pos_ = o.pos_;
        chunk_ = std::move(o.chunk_);
        answerPending_ = o.answerPending_;
        written_ = o.written_;
        writtenBefore_ = o.writtenBefore_;
        readSinceWrite_ = o.readSinceWrite_;
        blocking_ = o.blocking_;
        recvTimeoutMs_ = o.recvTimeoutMs_;
        o.fd_ = -1;
        o.pos_ = 0;
        o.answerPending_ = false;
        o.written_ = o.writtenBefore_ = o.readSinceWrite_ = 0;
        o.blocking_ = false;
        o.recvTimeoutMs_ = 0;
    }
    return *this;
}

void Socket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buf_.clear();
    pos_ = 0;
    answerPending_ = false;
    written_ = writtenBefore_ = readSinceWrite_ = 0;
    blocking_ = false;
    recvTimeoutMs_ = 0;
}

void Socket::Shutdown() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void Socket::ShutdownWrite() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

Socket Socket::Connect(const String& host, int port, int timeoutMs) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const QByteArray h = host.toUtf8();
    const QByteArray p = QByteArray::number(port);
    if (host.isEmpty() || port <= 0 || port > 65535) notEstablished(host, port, Texto(mensagens::kSemServidorOuPorta));
    if (int rc = ::getaddrinfo(h.constData(), p.constData(), &hints, &list); rc != 0)
        notEstablished(host, port, resolverText(rc));
    const Deadline deadline = Deadline::After(timeoutMs);
    String why = Texto(mensagens::kSemEndereco);
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        Socket s(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol));
        if (!s.IsOpen()) { why = errnoText(errno); continue; }
        setNonBlocking(s.fd_);
        if (::connect(s.fd_, ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS) {
            why = errnoText(errno);
            continue;
        }
        const IoResult r = s.wait(POLLOUT, deadline, -1);
        if (r == IoResult::TimedOut) {
            why = Texto(mensagens::kSemRespostaConexao).arg(timeoutMs);
            break;
        }
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(s.fd_, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) { why = errnoText(err); continue; }
        const int one = 1;
        ::setsockopt(s.fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Reads wait in the recv itself from here on (writes still never block).
        ::fcntl(s.fd_, F_SETFL, ::fcntl(s.fd_, F_GETFL, 0) & ~O_NONBLOCK);
        s.blocking_ = true;
        ::freeaddrinfo(list);
        return s;
    }
    ::freeaddrinfo(list);
    notEstablished(host, port, why);
}

IoResult Socket::wait(short events, Deadline d, int wakeFd) {
    for (;;) {
        pollfd fds[2] = {{fd_, events, 0}, {wakeFd, POLLIN, 0}};
        const int n = ::poll(fds, wakeFd >= 0 ? 2 : 1, d.RemainingMs());
        if (n < 0) {
            if (errno == EINTR) continue;
            return IoResult::Failed;
        }
        if (n == 0) return IoResult::TimedOut;
        if (wakeFd >= 0 && (fds[1].revents & POLLIN)) return IoResult::Stopped;
        return IoResult::Ok;  // ready, or an error that the next call reports
    }
}

IoResult Socket::WriteAll(const char* data, size_t size, Deadline d, int wakeFd) {
    return WriteAll({{data, size}}, d, wakeFd);
}

IoResult Socket::WriteAll(const char* head, size_t headSize, const char* body, size_t bodySize, Deadline d, int wakeFd) {
    return WriteAll({{head, headSize}, {body, bodySize}}, d, wakeFd);
}

IoResult Socket::WriteAll(const std::vector<std::pair<const char*, size_t>>& pieces, Deadline d, int wakeFd) {
    if (fd_ < 0) return IoResult::Closed;
    writtenBefore_ = written_;
    readSinceWrite_ = 0;
    size_t piece = 0, done = 0;  // the piece being written, and its bytes already sent
    while (piece < pieces.size()) {
        if (done == pieces[piece].second) {
            ++piece;
            done = 0;
            continue;
        }
        iovec v[64];
        size_t parts = 0;
        for (size_t k = piece; k < pieces.size() && parts < 64; ++k) {
            const size_t skip = k == piece ? done : 0;
            if (pieces[k].second > skip) v[parts++] = {const_cast<char*>(pieces[k].first) + skip, pieces[k].second - skip};
        }
        msghdr m{};
        m.msg_iov = v;
        m.msg_iovlen = parts;
        ssize_t n = ::sendmsg(fd_, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            written_ += static_cast<uint64_t>(n);
            // Past the pieces sent whole, into the one sent in part.
            while (n > 0) {
                const size_t left = pieces[piece].second - done;
                if (static_cast<size_t>(n) < left) {
                    done += static_cast<size_t>(n);
                    n = 0;
                } else {
                    n -= static_cast<ssize_t>(left);
                    ++piece;
                    done = 0;
                }
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (IoResult r = wait(POLLOUT, d, wakeFd); r != IoResult::Ok) return r;
            continue;
        }
        return (errno == EPIPE || errno == ECONNRESET) ? IoResult::Closed : IoResult::Failed;
    }
    answerPending_ = true;
    return IoResult::Ok;
}

namespace {

// One recv of at most max bytes into out; while none have come it blocks in
// waitIn. got > 0 when Ok.
template <typename Wait>
IoResult receive(int fd, char* out, size_t max, size_t& got, Wait waitIn) {
    if (fd < 0) return IoResult::Closed;
    for (;;) {
        const ssize_t n = ::recv(fd, out, max, MSG_DONTWAIT);
        if (n > 0) {
            got = static_cast<size_t>(n);
            return IoResult::Ok;
        }
        if (n == 0) return IoResult::Closed;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (IoResult r = waitIn(); r != IoResult::Ok) return r;
            continue;
        }
        return errno == ECONNRESET ? IoResult::Closed : IoResult::Failed;
    }
}

}  // namespace

IoResult Socket::receiveBlocking(char* out, size_t max, size_t& got, Deadline d) {
    for (;;) {
        const int left = d.RemainingMs();
        // Past the deadline: only what is there already.
        if (left == 0) return receive(fd_, out, max, got, [] { return IoResult::TimedOut; });
        // The recv may wait no longer than the time left. The time-out stays
        // set between calls: with a steady deadline it is set once per
        // connection (to half of it, so the next request's slightly shorter
        // time still covers it); when it runs out, the rest is waited in turn.
        const int want = left < 0 ? 0 : recvTimeoutMs_ > 0 && recvTimeoutMs_ <= left ? recvTimeoutMs_ : std::max(1, left / 2);
        if (want != recvTimeoutMs_) {
            timeval tv{want / 1000, (want % 1000) * 1000};
            if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return IoResult::Failed;
            recvTimeoutMs_ = want;
        }
        const ssize_t n = ::recv(fd_, out, max, 0);
        if (n > 0) {
            got = static_cast<size_t>(n);
            return IoResult::Ok;
        }
        if (n == 0) return IoResult::Closed;
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;  // the deadline decides above
        return errno == ECONNRESET ? IoResult::Closed : IoResult::Failed;
    }
}

IoResult Socket::receiveSome(char* out, size_t max, size_t& got, Deadline d, int wakeFd) {
    if (fd_ < 0) return IoResult::Closed;
    if (blocking_) {
        answerPending_ = false;
        return receiveBlocking(out, max, got, d);
    }
    // Right after a request or reply went out, asking the socket first would only
    // say it is empty: one system call fewer per exchange, which a virtual machine
    // makes dear.
    if (answerPending_ && pos_ == buf_.size()) {
        answerPending_ = false;
        if (IoResult w = wait(POLLIN, d, wakeFd); w != IoResult::Ok) return w;
    }
    return receive(fd_, out, max, got, [&] { return wait(POLLIN, d, wakeFd); });
}

IoResult Socket::fill(Deadline d, int wakeFd) {
    if (fd_ < 0) return IoResult::Closed;
    if (pos_ > 0 && pos_ == buf_.size()) { buf_.clear(); pos_ = 0; }
    constexpr size_t kChunk = 65536;
    if (!chunk_) chunk_ = std::make_unique_for_overwrite<char[]>(kChunk);
    size_t got = 0;
    const IoResult r = receiveSome(chunk_.get(), kChunk, got, d, wakeFd);
    if (r == IoResult::Ok) {
        buf_.append(chunk_.get(), got);
        readSinceWrite_ += got;
    }
    return r;
}

IoResult Socket::ReadExact(char* out, size_t size, Deadline d, int wakeFd) {
    size_t done = 0;
    while (done < size) {
        if (pos_ == buf_.size()) {
            if (IoResult r = fill(d, wakeFd); r != IoResult::Ok) return r;
        }
        const size_t take = std::min(size - done, buf_.size() - pos_);
        std::memcpy(out + done, buf_.data() + pos_, take);
        pos_ += take;
        done += take;
    }
    return IoResult::Ok;
}

IoResult Socket::ReadExactInto(char* out, size_t size, Deadline d, int wakeFd) {
    // What is buffered already goes first; the rest comes from the socket straight into out.
    size_t done = std::min(size, buf_.size() - pos_);
    std::memcpy(out, buf_.data() + pos_, done);
    pos_ += done;
    while (done < size) {
        size_t got = 0;
        const IoResult r = receiveSome(out + done, size - done, got, d, wakeFd);
        if (r != IoResult::Ok) return r;
        done += got;
        readSinceWrite_ += got;
    }
    return IoResult::Ok;
}

IoResult Socket::ReadSome(std::string& out, size_t max, Deadline d, int wakeFd) {
    if (max == 0) return IoResult::Ok;
    if (pos_ == buf_.size()) {
        if (IoResult r = fill(d, wakeFd); r != IoResult::Ok) return r;
    }
    const size_t take = std::min(max, buf_.size() - pos_);
    out.append(buf_, pos_, take);
    pos_ += take;
    return IoResult::Ok;
}

IoResult Socket::ReadBody(std::string& out, size_t size, Deadline d, int wakeFd, int idleMs) {
    const size_t end = out.size() + size;
    while (out.size() < end) {
        Deadline step = d;
        if (idleMs > 0) {
            const Deadline idle = Deadline::After(idleMs);
            if (d.RemainingMs() < 0 || idle.RemainingMs() < d.RemainingMs()) step = idle;
        }
        if (IoResult r = ReadSome(out, end - out.size(), step, wakeFd); r != IoResult::Ok) return r;
    }
    return IoResult::Ok;
}

IoResult Socket::ReadLine(std::string& line, size_t maxLen, Deadline d, int wakeFd) {
    line.clear();
    for (;;) {
        const size_t nl = buf_.find('\n', pos_);
        if (nl != std::string::npos) {
            line.assign(buf_, pos_, nl - pos_);
            pos_ = nl + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line.size() > maxLen ? IoResult::Failed : IoResult::Ok;
        }
        if (buf_.size() - pos_ > maxLen) return IoResult::Failed;
        if (IoResult r = fill(d, wakeFd); r != IoResult::Ok) return r;
    }
}

bool Socket::LastRequestRefused(Deadline d) {
    if (fd_ < 0 || readSinceWrite_ > 0 || written_ == writtenBefore_) return false;
    // A peer that answers neither way within a few round trips is taken as
    // one that may have the request: the caller is told at once, not at the
    // end of the request's whole time.
    const Deadline verdict = Deadline::After(3000);
    if (d.RemainingMs() < 0 || verdict.RemainingMs() < d.RemainingMs()) d = verdict;
    for (;;) {
        tcp_info t{};
        socklen_t size = sizeof t;
        if (::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &t, &size) != 0 ||
            size < offsetof(tcp_info, tcpi_bytes_acked) + sizeof t.tcpi_bytes_acked)
            return false;
        // The count includes the connection's opening (one byte): anything
        // beyond what came before this request means the peer took some of it.
        if (t.tcpi_bytes_acked > writtenBefore_ + 1) return false;
        if (t.tcpi_state == kTcpClose) return true;  // reset, none of it taken
        const int left = d.RemainingMs();
        if (left == 0) return false;
        // Neither taken nor refused yet: no event tells of an acknowledgement,
        // so look again now and then; a reset ends the wait at once.
        pollfd p{fd_, 0, 0};
        ::poll(&p, 1, left < 0 ? 50 : std::min(left, 50));
    }
}

// ------------------------------------------------------------- Listener

void Listener::Bind(const String& host, int port) {
    Close();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &addr.sin_addr) != 1)
        throw EROConnectionError(Texto(mensagens::kNaoEscuta).arg(host, Texto(mensagens::kNaoIpv4)));
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    if (fd_ >= 0) ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 64) != 0) {
        const String why = errnoText(errno);
        Close();
        throw EROConnectionError(Texto(mensagens::kNaoEscuta).arg(endpoint(host, port), why));
    }
    setNonBlocking(fd_);
    if (reserve_ < 0) reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
}

Socket Listener::Accept(int wakeFd) {
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return Socket();
        }
        if (fds[1].revents & POLLIN) return Socket();
        // A blocking socket: the server waits for each request in the recv,
        // not in a poll before it (writes still never block).
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) {
            const int one = 1;
            ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return Socket(c, true);
        }
        if (errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM) continue;  // a client gone before accept
        // The client stays queued and the listener readable: without this the
        // loop would spin at full speed until a descriptor frees up.
        if (reserve_ >= 0) {
            ::close(reserve_);
            const int turnedAway = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (turnedAway >= 0) ::close(turnedAway);
            reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        } else {
            pollfd wake{wakeFd, POLLIN, 0};
            ::poll(&wake, 1, 100);  // no spare descriptor either: wait a little
            reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        }
    }
}

void Listener::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (reserve_ >= 0) ::close(reserve_);
    reserve_ = -1;
}

bool ParseContentLength(const std::string& text, uint64_t& out) {
    if (text.empty() || text.size() > 18) return false;
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

}  // namespace remoting::net
