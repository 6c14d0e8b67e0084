// The first large reply of a fresh process, as the first fetch of a window
// meets it: the memory it is read into was written at start, or faults in a
// few large pages, not one small page at a time (on a virtual machine each
// fault costs about as much as ten pages taken at once).
#include "remoting/Channels.h"
#include "remoting/BigEndian.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool grandesPaginasAPedido() {
    QFile f(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray t = f.readAll();
    return t.contains("[always]") || t.contains("[madvise]");
}

// In the child: started as the program starts; with segundaTroca, a small
// exchange first (the connection made, the code of an exchange run once),
// then one exchange whose reply is `tamanho` bytes; the minor faults of the
// thread that receives it.
long faltasDaResposta(size_t tamanho, bool segundaTroca) {
    rtl::KeepFreedMemory();
    // The start-up's allocations (the framework's classes, the login): small blocks, each touched.
    std::vector<std::unique_ptr<char[]>> inicio;
    for (int i = 0; i < 768; ++i) {
        inicio.emplace_back(new char[4000]);
        inicio.back()[0] = 1;
    }
    remoting::net::Listener escuta;
    escuta.Bind(QStringLiteral("127.0.0.1"), 0);
    // The peer answers each frame with a frame of the size the frame's text asks for.
    std::thread par([&escuta] {
        remoting::net::Socket c = escuta.Accept(-1);
        const auto prazo = remoting::net::Deadline::After(10000);
        for (;;) {
            char cabeca[4];
            if (c.ReadExact(cabeca, 4, prazo) != remoting::net::IoResult::Ok) return;
            std::string pedido(remoting::be::Get32(cabeca), '\0');
            if (c.ReadExact(pedido.data(), pedido.size(), prazo) != remoting::net::IoResult::Ok) return;
            const size_t n = std::stoull(pedido);
            std::string resposta(4 + n, 'r');
            remoting::be::Put32(resposta.data(), static_cast<uint32_t>(n));
            c.WriteAll(resposta.data(), resposta.size(), prazo);
        }
    });
    long faltas = -1;
    {
        remoting::TcpChannel canal(QStringLiteral("127.0.0.1"), escuta.Port());
        if (segundaTroca && canal.ExchangeBytes(std::string("16")).size() != 16) return -1;
        rusage antes{}, depois{};
        getrusage(RUSAGE_THREAD, &antes);
        const QByteArray resposta = canal.ExchangeBytes(std::to_string(tamanho));
        getrusage(RUSAGE_THREAD, &depois);
        if (static_cast<size_t>(resposta.size()) == tamanho && resposta.back() == 'r') faltas = depois.ru_minflt - antes.ru_minflt;
    }  // the connection closed: the peer ends
    par.join();
    return faltas;
}

// faltasDaResposta in a process of its own, so the heap is the program's at
// start, not the test's; whether its count stays within `limite`.
::testing::AssertionResult numProcessoNovo(size_t tamanho, bool segundaTroca, long limite) {
    const pid_t filho = ::fork();
    if (filho < 0) return ::testing::AssertionFailure() << "fork failed";
    if (filho == 0) {
        const long faltas = faltasDaResposta(tamanho, segundaTroca);
        std::fprintf(stderr, "minor faults while a reply of %zu bytes came in: %ld\n", tamanho, faltas);
        ::_exit(faltas >= 0 && faltas <= limite ? 0 : 1);
    }
    int estado = 0;
    if (::waitpid(filho, &estado, 0) != filho || !WIFEXITED(estado)) return ::testing::AssertionFailure() << "the child did not end";
    if (WEXITSTATUS(estado) != 0) return ::testing::AssertionFailure() << "more than " << limite << " faults (see the count above)";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(RemotingMemoria, AFreshProcesssFirstLargeReplyFaultsInAFewLargePages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers bring their own allocator";
#endif
    if (!grandesPaginasAPedido()) GTEST_SKIP() << "the system gives no large pages on request";
    // 4 MiB in small pages would be 1024 faults; in large pages a few, with
    // those of the connection and its first read beside them.
    EXPECT_TRUE(numProcessoNovo(4 << 20, false, 127)) << "the first large reply faulted in small pages";
}

// The memory of a fresh program's first fetch is the heap's reserve, written
// at start: on its way in, a reply of 24 MiB finds every page in place, those
// its first 64 KiB pass through too.
TEST(RemotingMemoria, AFreshProcesssFirstLargeReplyLandsInPagesWrittenAtStart) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers bring their own allocator";
#endif
    // Not yet written, 24 MiB would fault in at least 12 large pages (6 144 small ones).
    EXPECT_TRUE(numProcessoNovo(24 << 20, true, 2)) << "the first large reply faulted in pages of its own";
}
