// Runs the desktop's connection check once and prints its answer and the
// time it took: "<0|1> <milliseconds>". The only argument is the time bound.
#include "framework/services_ui/cHelpOrvex.h"

#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int limite = argc > 1 ? std::atoi(argv[1]) : 3000;
    QElapsedTimer t;
    t.start();
    const bool conectado = VerificaConexaoInternet(limite);
    std::printf("%d %lld\n", conectado ? 1 : 0, static_cast<long long>(t.elapsed()));
    std::fflush(stdout);
    // The resolver's thread may still be waiting: leave without joining it.
    std::_Exit(0);
}
