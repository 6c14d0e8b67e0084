// The first large reply of a fresh process, as the first fetch of a window
// meets it: the memory it is read into faults in a few large pages, not one
// small page at a time (on a virtual machine each fault costs about as much
// as ten pages taken at once).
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

constexpr size_t kResposta = 4 << 20;

bool grandesPaginasAPedido() {
    QFile f(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray t = f.readAll();
    return t.contains("[always]") || t.contains("[madvise]");
}

// In the child: started as the program starts, then one exchange whose reply
// is 4 MiB; the minor faults of the thread that receives it.
long faltasDaPrimeiraResposta() {
    rtl::KeepFreedMemory();
    // The start-up's allocations (the framework's classes, the login): small blocks, each touched.
    std::vector<std::unique_ptr<char[]>> inicio;
    for (int i = 0; i < 768; ++i) {
        inicio.emplace_back(new char[4000]);
        inicio.back()[0] = 1;
    }
    remoting::net::Listener escuta;
    escuta.Bind(QStringLiteral("127.0.0.1"), 0);
    // The peer answers one frame with a frame of kResposta bytes.
    std::thread par([&escuta] {
        remoting::net::Socket c = escuta.Accept(-1);
        const auto prazo = remoting::net::Deadline::After(10000);
        char cabeca[4];
        if (c.ReadExact(cabeca, 4, prazo) != remoting::net::IoResult::Ok) return;
        std::string pedido(remoting::be::Get32(cabeca), '\0');
        if (c.ReadExact(pedido.data(), pedido.size(), prazo) != remoting::net::IoResult::Ok) return;
        std::string resposta(4 + kResposta, 'r');
        remoting::be::Put32(resposta.data(), static_cast<uint32_t>(kResposta));
        c.WriteAll(resposta.data(), resposta.size(), prazo);
    });
    remoting::TcpChannel canal(QStringLiteral("127.0.0.1"), escuta.Port());
    rusage antes{}, depois{};
    getrusage(RUSAGE_THREAD, &antes);
    const QByteArray resposta = canal.ExchangeBytes(std::string("pedido"));
    getrusage(RUSAGE_THREAD, &depois);
    par.join();
    if (static_cast<size_t>(resposta.size()) != kResposta || resposta.back() != 'r') return -1;
    return depois.ru_minflt - antes.ru_minflt;
}

}  // namespace

TEST(RemotingMemoria, AFreshProcesssFirstLargeReplyFaultsInAFewLargePages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers bring their own allocator";
#endif
    if (!grandesPaginasAPedido()) GTEST_SKIP() << "the system gives no large pages on request";
    // A process of its own, so the heap is the program's at start, not the test's.
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        const long faltas = faltasDaPrimeiraResposta();
        std::fprintf(stderr, "minor faults while the first reply came in: %ld\n", faltas);
        // 4 MiB in small pages would be 1024 faults; in large pages a few,
        // with those of the connection and its first read beside them.
        ::_exit(faltas >= 0 && faltas < 128 ? 0 : 1);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0) << "the first large reply faulted in small pages (see the count above)";
}
