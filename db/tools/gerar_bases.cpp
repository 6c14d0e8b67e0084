// gerar_bases <folder> [--contratos N] [--seed S]
// Creates the emulated ERP and portal databases with their .udl files.
#include "db/GeradorBases.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

namespace {

// Prints the usage line to stderr and returns 2, the status main passes back for any bad or
// missing argument.
int uso() {
  std::fprintf(stderr, "usage: gerar_bases <folder> [--contratos N] [--seed S]\n");
  return 2;
}

}  // namespace

// Arguments may come in any order. The first word not starting with "--" is the folder. A second
// such word, an unknown option, an option with no value after it, an unparsable number or a
// negative --contratos prints usage and exits with 2. A generation failure exits with 1.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  QString pasta;
  dbgen::OpcoesGeracao opcoes;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    bool ok = true;
    if (a == QLatin1String("--contratos") && i + 1 < args.size()) {
      opcoes.contratos = args[++i].toLongLong(&ok);
      ok = ok && opcoes.contratos >= 0;
    } else if (a == QLatin1String("--seed") && i + 1 < args.size()) {
      opcoes.semente = args[++i].toULongLong(&ok);
    } else if (!a.startsWith(QLatin1String("--")) && pasta.isEmpty()) {
      pasta = a;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "invalid argument: %s\n", qPrintable(a));
      return uso();
    }
  }
  // The folder is required: options alone only print the usage line.
  if (pasta.isEmpty()) return uso();

  QElapsedTimer relogio;
  relogio.start();
  try {
    dbgen::gerarBases(pasta, opcoes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gerar_bases: %s\n", e.what());
    return 1;
  }
  // Elapsed milliseconds over 1000 give seconds, e.g. 2345 ms prints "2.3 s".
  std::printf("%s: erp.db, portal.db, erp.udl, portal.udl (%lld contratos, %.1f s)\n", qPrintable(pasta),
              static_cast<long long>(opcoes.contratos), relogio.elapsed() / 1000.0);
  return 0;
}
