// Client channels: one interface, three transports. Every channel carries
// encoded messages, so the local one exercises the same bytes as the others.
#pragma once

#include "Dispatcher.h"
#include "Socket.h"

#include <QByteArray>
#include <memory>
#include <mutex>
#include <string>

namespace remoting {

struct ChannelSettings {
    int ConnectTimeoutMs = 10000;
    int RequestTimeoutMs = 60000;  // <= 0: wait without limit
    size_t MaxMessageSize = kDefaultMaxMessageSize;
};

class Channel {
public:
    virtual ~Channel() = default;
    // Sends one request message and blocks for its reply. Raises
    // EROConnectionError (not sent: the server cannot have run it),
    // EROConnectionLost or EROTimeout (sent: the server may have run it),
    // EROMessageTooLarge or EROProtocolError. A request is sent again only
    // when a kept connection turned out dead and the server cannot have it:
    // writing it failed, or the server's TCP refused all of it.
    virtual std::string Exchange(const std::string& request) = 0;
    // As Exchange, the reply in one shared buffer, so the byte arrays decoded
    // from it (DecodeResponse) can share it; by default a copy of Exchange's.
    virtual QByteArray ExchangeBytes(const std::string& request);
    // Drops a kept connection; the next exchange connects again.
    virtual void Disconnect() {}
    virtual String Description() const = 0;

    ChannelSettings Settings;

protected:
    void checkSize(const char* what, size_t size) const;
};

// In-process: hands the encoded request to a dispatcher in the calling thread.
class LocalChannel : public Channel {
public:
    explicit LocalChannel(const Dispatcher& dispatcher) : dispatcher_(dispatcher) {}
    std::string Exchange(const std::string& request) override;
    String Description() const override { return QStringLiteral("local"); }

private:
    const Dispatcher& dispatcher_;
};

// A stream connection kept between calls and opened again when it dropped.
class StreamChannel : public Channel {
public:
    StreamChannel(const String& host, int port) : host_(host), port_(port) {}
    std::string Exchange(const std::string& request) override;
    QByteArray ExchangeBytes(const std::string& request) override;
    void Disconnect() override;
    void SetHost(const String& host);
    void SetPort(int port);
    const String& Host() const { return host_; }
    int Port() const { return port_; }

protected:
    // Writes the whole request; any result but Ok means it was not sent whole.
    virtual net::IoResult send(net::Socket& s, const std::string& request, net::Deadline d) = 0;
    // Reads and returns the reply; raises through lost() when it does not come.
    virtual QByteArray receive(net::Socket& s, net::Deadline d, bool& keepOpen) = 0;
    // The request went out whole and its reply did not come: EROTimeout or
    // EROConnectionLost, both meaning the server may have run it.
    [[noreturn]] void lost(net::IoResult r);
    String endpoint() const { return QStringLiteral("%1:%2").arg(host_).arg(port_); }

private:
    std::mutex lock_;
    String host_;
    int port_;
    net::Socket socket_;
};

// Length-prefixed frames: 4 bytes big-endian length, then the message.
class TcpChannel : public StreamChannel {
public:
    using StreamChannel::StreamChannel;
    String Description() const override { return QStringLiteral("tcp://") + endpoint(); }

protected:
    net::IoResult send(net::Socket& s, const std::string& request, net::Deadline d) override;
    QByteArray receive(net::Socket& s, net::Deadline d, bool& keepOpen) override;
};

// HTTP/1.1 POST of the message to http://host:port/bin, keep-alive.
class HttpChannel : public StreamChannel {
public:
    using StreamChannel::StreamChannel;
    // "http://host:port/path"; raises EROConnectionError for anything else.
    explicit HttpChannel(const String& url);
    String TargetUrl() const;
    String Description() const override { return TargetUrl(); }

protected:
    net::IoResult send(net::Socket& s, const std::string& request, net::Deadline d) override;
    QByteArray receive(net::Socket& s, net::Deadline d, bool& keepOpen) override;

private:
    String path_ = QStringLiteral("/bin");
};

}  // namespace remoting
