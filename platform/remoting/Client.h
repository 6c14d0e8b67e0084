// Client side: calls a service method through a channel and raises the
// server's exception again as its registered class.
#pragma once

#include "Channels.h"

#include <atomic>
#include <memory>

namespace remoting {

class Client {
public:
    explicit Client(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}

    // Blocks until the reply; returns the out, in-out and result parameters.
    Params Call(const String& service, const String& method, const Params& in = {});
    // The value of the result parameter alone.
    Value CallResult(const String& service, const String& method, const Params& in = {}) {
        return Call(service, method, in).Result();
    }

    Channel& GetChannel() const { return *channel_; }
    void SetChannel(std::shared_ptr<Channel> channel) { channel_ = std::move(channel); }

private:
    std::shared_ptr<Channel> channel_;
    std::atomic<uint64_t> nextId_{1};
};

}  // namespace remoting
