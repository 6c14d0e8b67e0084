// The socket system calls one thread makes, in order, while a trace lives:
// poll, sendmsg and recv are wrapped for the whole test program and noted
// only on a thread that traces.
#pragma once

#include <string>
#include <vector>

namespace remoting_test {

class ChamadasDoSistema {
public:
    ChamadasDoSistema();
    ~ChamadasDoSistema();
    ChamadasDoSistema(const ChamadasDoSistema&) = delete;
    ChamadasDoSistema& operator=(const ChamadasDoSistema&) = delete;
    // "poll", "sendmsg", "recv" as they were made on this thread.
    const std::vector<std::string>& Feitas() const { return feitas_; }

private:
    std::vector<std::string> feitas_;
};

}  // namespace remoting_test
