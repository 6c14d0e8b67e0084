#include "ChamadasDoSistema.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>

namespace remoting_test {
namespace {
thread_local std::vector<std::string>* rastro = nullptr;

void anota(const char* nome) {
    if (rastro) rastro->emplace_back(nome);
}

template <typename F>
F real(const char* nome) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, nome));
}
}  // namespace

ChamadasDoSistema::ChamadasDoSistema() { rastro = &feitas_; }
ChamadasDoSistema::~ChamadasDoSistema() { rastro = nullptr; }

}  // namespace remoting_test

// The program's own definitions come before the C library's, for the layer's
// shared library too; each hands the call on unchanged.
extern "C" int poll(pollfd* fds, nfds_t n, int timeout) {
    static const auto f = remoting_test::real<int (*)(pollfd*, nfds_t, int)>("poll");
    remoting_test::anota("poll");
    return f(fds, n, timeout);
}

extern "C" ssize_t sendmsg(int fd, const msghdr* m, int flags) {
    static const auto f = remoting_test::real<ssize_t (*)(int, const msghdr*, int)>("sendmsg");
    remoting_test::anota("sendmsg");
    return f(fd, m, flags);
}

extern "C" ssize_t recv(int fd, void* buf, size_t n, int flags) {
    static const auto f = remoting_test::real<ssize_t (*)(int, void*, size_t, int)>("recv");
    remoting_test::anota("recv");
    return f(fd, buf, n, flags);
}
