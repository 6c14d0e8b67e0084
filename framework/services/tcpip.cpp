/*
 * Finds this computer's IPv4 address by resolving its host name, taken from FonteNomeHost when set
 * and from gethostname otherwise, with loopback as the fallback.
 */
#include "tcpip.h"

#include <unistd.h>

std::function<rtl::String()> FonteNomeHost;

TEnderecoIP GetLocalIPAddr() {
    rtl::String nome;
    if (FonteNomeHost) {
        nome = FonteNomeHost();
    } else {
        char buf[256] = {};
        // One byte is held back so the buffer always ends in a zero, even when the name is
        // truncated.
        if (gethostname(buf, sizeof buf - 1) == 0) nome = QString::fromLocal8Bit(buf);
    }
    TEnderecoIP e;
    HostToIP(nome, e);
    if (e == TEnderecoIP{0, 0, 0, 0}) e = {127, 0, 0, 1};
    return e;
}

rtl::String GetLocalIPStr() { return IPAddrToStr(GetLocalIPAddr()); }
