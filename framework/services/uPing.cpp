/*
 * Sends one ICMP echo request over a datagram ICMP socket and waits, until the timeout, for the
 * reply carrying the same sequence number.
 */
#include "uPing.h"

#include "framework/services/ip_misc.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

bool Ping(const rtl::String& Host, int Timeout) {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (s < 0) {
        const int erro = errno;
        throw EPingIndisponivel(QStringLiteral("O eco ICMP não está disponível para este processo: %1. "
                                               "Permita o seu grupo em net.ipv4.ping_group_range.")
                                    .arg(QString::fromLocal8Bit(std::strerror(erro))));
    }
    // Closes the socket on every return path, including an unresolved host.
    struct Fecha {
        int s;
        ~Fecha() { close(s); }
    } fecha{s};

    TEnderecoIP ip;
    HostToIP(Host, ip);
    if (ip == TEnderecoIP{0, 0, 0, 0}) return false;
    sockaddr_in destino{};
    destino.sin_family = AF_INET;
    std::memcpy(&destino.sin_addr.s_addr, ip.data(), 4);

    // The kernel fills the identifier and the checksum of a datagram ICMP socket.
    unsigned char pacote[sizeof(icmphdr) + 32] = {};
    auto* h = reinterpret_cast<icmphdr*>(pacote);
    h->type = ICMP_ECHO;
    // Shared by all calls and threads, so concurrent pings tell their replies apart by sequence;
    // after 65535 it wraps to 0.
    static std::atomic<uint16_t> sequencia{0};
    const uint16_t seq = ++sequencia;
    h->un.echo.sequence = htons(seq);
    if (sendto(s, pacote, sizeof pacote, 0, reinterpret_cast<sockaddr*>(&destino), sizeof destino) < 0) return false;

    // One deadline for the whole wait: unmatched replies and interrupted polls do not extend it,
    // and a Timeout of 0 or less returns false without polling.
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(Timeout);
    while (true) {
        const auto resta =
            std::chrono::duration_cast<std::chrono::milliseconds>(fim - std::chrono::steady_clock::now()).count();
        if (resta <= 0) return false;
        pollfd p{s, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(resta));
        // A signal restarts the wait with the time left.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        unsigned char resposta[192];
        const ssize_t n = recv(s, resposta, sizeof resposta, 0);
        // Short datagrams are skipped; only an echo reply with this call's sequence counts.
        if (n < static_cast<ssize_t>(sizeof(icmphdr))) continue;
        const auto* rh = reinterpret_cast<const icmphdr*>(resposta);
        if (rh->type == ICMP_ECHOREPLY && ntohs(rh->un.echo.sequence) == seq) return true;
    }
}
