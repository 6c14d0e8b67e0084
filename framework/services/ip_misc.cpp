/*
 * Resolves a host name to its first IPv4 address with getaddrinfo and formats an address as dotted
 * text.
 */
#include "ip_misc.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

void HostToIP(const rtl::String& Host, TEnderecoIP& Endereco) {
    // Zeroed first, so every early return leaves 0.0.0.0.
    Endereco = {0, 0, 0, 0};
    if (Host.isEmpty()) return;
    addrinfo dica{};
    dica.ai_family = AF_INET;
    addrinfo* lista = nullptr;
    if (getaddrinfo(Host.toUtf8().constData(), nullptr, &dica, &lista) != 0 || !lista) return;
    for (addrinfo* a = lista; a; a = a->ai_next) {
        if (a->ai_family != AF_INET) continue;
        const auto* sin = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        // s_addr is already in network order, so the bytes are copied as they are and byte 0
        // becomes the first dotted number.
        std::memcpy(Endereco.data(), &sin->sin_addr.s_addr, 4);
        break;
    }
    freeaddrinfo(lista);
}

rtl::String IPAddrToStr(const TEnderecoIP& Endereco) {
    return QStringLiteral("%1.%2.%3.%4").arg(Endereco[0]).arg(Endereco[1]).arg(Endereco[2]).arg(Endereco[3]);
}
