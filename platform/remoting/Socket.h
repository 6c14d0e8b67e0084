// Blocking TCP sockets with deadlines, built on poll(); internal to the layer.
#pragma once

#include "rtl/SysUtils.h"

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace remoting::net {

using rtl::String;

class Deadline {
public:
    // ms <= 0: no limit.
    static Deadline After(int ms);
    static Deadline Never() { return After(0); }
    int RemainingMs() const;  // -1 = no limit; 0 = expired
    bool Expired() const { return RemainingMs() == 0; }

private:
    bool infinite_ = true;
    std::chrono::steady_clock::time_point at_;
};

enum class IoResult { Ok, Closed, TimedOut, Stopped, Failed };

// An eventfd that wakes every wait that includes it, until reset.
class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;
    void Set();
    void Reset();
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
};

class Socket {
public:
    Socket() = default;
    // blockingReads: fd is a blocking socket, and reads wait in the recv
    // itself (see receiveSome).
    explicit Socket(int fd, bool blockingReads = false) : fd_(fd), blocking_(blockingReads) {}
    ~Socket() { Close(); }
    Socket(Socket&& o) noexcept;
    Socket& operator=(Socket&& o) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Raises EROConnectionError naming host and port.
    static Socket Connect(const String& host, int port, int timeoutMs);

    bool IsOpen() const { return fd_ >= 0; }
    void Close();
    // Ends the connection for a thread blocked on it, without freeing the fd.
    void Shutdown();
    // Tells the peer nothing more will be sent; reading goes on.
    void ShutdownWrite();

    IoResult WriteAll(const char* data, size_t size, Deadline d, int wakeFd = -1);
    IoResult WriteAll(const std::string& s, Deadline d, int wakeFd = -1) { return WriteAll(s.data(), s.size(), d, wakeFd); }
    // A frame's head and body written as one, so the peer wakes once for both.
    IoResult WriteAll(const char* head, size_t headSize, const char* body, size_t bodySize, Deadline d, int wakeFd = -1);
    // Pieces written in order as one stream, each from where it lies.
    IoResult WriteAll(const std::vector<std::pair<const char*, size_t>>& pieces, Deadline d, int wakeFd = -1);
    IoResult ReadExact(char* out, size_t size, Deadline d, int wakeFd = -1);
    // Appends what has arrived (at least one byte, at most max) to out, so a
    // buffer grows with the bytes received, never with a size announced.
    IoResult ReadSome(std::string& out, size_t max, Deadline d, int wakeFd = -1);
    // Appends exactly size bytes to out, as they arrive; idleMs > 0 also ends
    // the read when the peer sends nothing for that long (TimedOut).
    IoResult ReadBody(std::string& out, size_t size, Deadline d, int wakeFd = -1, int idleMs = 0);
    // Exactly size bytes into room the caller set aside, read straight there.
    IoResult ReadExactInto(char* out, size_t size, Deadline d, int wakeFd = -1);
    // One line without its CR LF; Failed when longer than maxLen.
    IoResult ReadLine(std::string& line, size_t maxLen, Deadline d, int wakeFd = -1);
    // For a connection kept between calls: true when it is closed or holds
    // bytes read beyond the last reply, so it must not be reused. Asks the
    // system nothing: a close by the peer shows in the next exchange
    // (LastRequestRefused).
    bool Stale() const { return fd_ < 0 || pos_ < buf_.size(); }
    // After the reading of a reply failed before its first byte: true when
    // the peer's TCP took no byte of the last request and reset the
    // connection, as a peer that had closed it does, so no one there can have
    // read it. While the peer's answer to those bytes is on its way it waits
    // for it, at most until d and never more than 3 s.
    bool LastRequestRefused(Deadline d);

private:
    IoResult wait(short events, Deadline d, int wakeFd);
    IoResult fill(Deadline d, int wakeFd);
    // One receive of at most max bytes; got > 0 when Ok. A blocking socket (a
    // connection made by Connect or taken by Accept) waits in the recv itself,
    // bounded by the socket's receive time-out, so a message costs one system
    // call; the wake event is not watched then: Shutdown ends such a wait.
    IoResult receiveSome(char* out, size_t max, size_t& got, Deadline d, int wakeFd);
    IoResult receiveBlocking(char* out, size_t max, size_t& got, Deadline d);

    int fd_ = -1;
    std::string buf_;
    size_t pos_ = 0;
    // What a read takes before it joins buf_: in the heap, whose pages a
    // program holds from its start, not on a thread's stack, whose 64 KiB a
    // first large reply would fault in page by page.
    std::unique_ptr<char[]> chunk_;
    // Set by a write: the next read waits for the peer's answer, which cannot be there yet.
    bool answerPending_ = false;
    uint64_t written_ = 0;       // bytes written since the connection was made
    uint64_t writtenBefore_ = 0; // of them, those before the last write began
    uint64_t readSinceWrite_ = 0;
    bool blocking_ = false;   // reads may block (a client's connection); writes never do
    int recvTimeoutMs_ = 0;   // the socket's SO_RCVTIMEO as last set (0: none)
};

// An HTTP Content-Length value: decimal digits only, nothing else.
bool ParseContentLength(const std::string& text, uint64_t& out);

class Listener {
public:
    Listener() = default;
    ~Listener() { Close(); }
    // Raises EROConnectionError when the address cannot be bound.
    void Bind(const String& host, int port);
    int Port() const { return port_; }
    // Blocks until a client connects or wakeFd is set (then returns a closed socket).
    // The connection's reads block: whoever stops its reader shuts it down.
    // Out of descriptors, a waiting client is turned away (closed at once)
    // rather than left in the queue to wake this loop again and again.
    Socket Accept(int wakeFd);
    void Close();

private:
    int fd_ = -1;
    int reserve_ = -1;  // a spare descriptor, given up to turn a client away
    int port_ = 0;
};

}  // namespace remoting::net
