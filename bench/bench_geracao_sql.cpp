// bench_geracao_sql [--contratos=N] [--pasta=DIR] [Google Benchmark flags]
// The row-copy engine's INSERT generation, in rows per second, over staging
// rows already fetched: no statement reaches a database inside the timing.
#include "db/GeradorBases.h"
#include "framework/services/cUtil.h"
#include "integration/GeracaoSql.h"
#include "ui/Forms.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Process-wide state shared by preparaBases, BM_InsertLote and main: the temporary folder, kept
// alive so its files last until exit, the folder path, and the ERP connection the benchmarks read
// staging rows through.
struct Bases {
    std::unique_ptr<QTemporaryDir> temporaria;
    QString pasta;
    std::unique_ptr<ado::TADOConnection> erp;
};

// A function-local static, so every benchmark uses the one connection that preparaBases opens.
Bases& bases() {
    static Bases b;
    return b;
}

// Generated once; each staging table is filled by its procedure through the emulation.
void preparaBases(qint64 contratos, QString pasta) {
    Bases& b = bases();
    // With no --pasta, the folder goes in /dev/shm when it is a writable folder, otherwise in the
    // system temp folder; QTemporaryDir removes it when its unique_ptr is destroyed.
    if (pasta.isEmpty()) {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
        b.temporaria = std::make_unique<QTemporaryDir>(base + QStringLiteral("/bench-geracao-sql-XXXXXX"));
        pasta = b.temporaria->path();
    }
    b.pasta = pasta;
    QElapsedTimer t;
    t.start();
    dbgen::OpcoesGeracao o;
    o.contratos = contratos;
    dbgen::gerarBases(pasta, o);
    b.erp = std::make_unique<ado::TADOConnection>();
    b.erp->SetConnectionString(QStringLiteral("FILE NAME=") + QDir(pasta).filePath(QStringLiteral("erp.udl")));
    b.erp->Open();
    ado::TADOQuery q;
    q.SetConnection(b.erp.get());
    // Only these three procedures run, filling the staging tables of the three steps registered
    // below; each call is wrapped in a Begin ... End; block.
    for (const char* p : {"prc_opf_integra_ctos('S')", "prc_opf_integra_cliente", "prc_opf_integra_extrato_cli"}) {
        q.SQL().clear();
        q.SQL() << QStringLiteral("Begin") << QStringLiteral("oxopf.pck_opf_integracao.") + QString::fromLatin1(p) + QStringLiteral(";")
                << QStringLiteral("End;");
        q.ExecSQL();
    }
    std::fprintf(stderr, "bench_geracao_sql: %lld contracts generated and staged in %s in %.1f s\n",
                 static_cast<long long>(contratos), qPrintable(pasta), t.elapsed() / 1000.0);
}

// Rows per second of InsertLote for one step, cycling over the fetched staging rows.
void BM_InsertLote(benchmark::State& state, const char* etapa) {
    const QString nome = QString::fromLatin1(etapa);
    ado::TADOQuery q;
    q.SetConnection(bases().erp.get());
    q.SQL() = integracao::SelectLote(nome);
    q.Open();
    // Moving to the last row and back happens outside the timed loop, so the loop below starts at
    // the first row.
    q.Last();
    q.First();
    const int linhas = q.RecordCount();
    // With no staged rows, this benchmark reports an error instead of running its loop.
    if (linhas == 0) {
        state.SkipWithError("empty staging table");
        return;
    }
    qint64 bytes = 0;
    // Each iteration builds one row's INSERT and then advances; past the last row the cursor wraps
    // to the first, so with 3 staged rows the fourth iteration reuses row 1.
    for (auto _ : state) {
        const QString sql = integracao::InsertLote(nome, &q);
        // This counts QString characters (UTF-16 code units), not encoded bytes; chars_per_row
        // divides the total by the iteration count.
        bytes += sql.size();
        benchmark::DoNotOptimize(sql.constData());
        q.Next();
        if (q.Eof()) q.First();
    }
    // One item per iteration, so the reported items per second are rows per second.
    state.SetItemsProcessed(state.iterations());
    state.counters["staged_rows"] = linhas;
    state.counters["chars_per_row"] = state.iterations() ? double(bytes) / double(state.iterations()) : 0.0;
}

}  // namespace

// Each capture passes a step name that both SelectLote and InsertLote receive.
BENCHMARK_CAPTURE(BM_InsertLote, contrato, "InsereIntegContrato")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_InsertLote, cliente, "InsereIntegCliente")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_InsertLote, extrato, "InsereIntegExtrato")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Our own flags are taken out before Google Benchmark reads the rest.
    qint64 contratos = 100000;
    QString pasta;
    // resto keeps argv[0] and every argument that is not one of ours, for benchmark::Initialize.
    std::vector<char*> resto{argv[0]};
    for (int i = 1; i < argc; ++i) {
        // 12 and 8 are the lengths of "--contratos=" and "--pasta="; a value that is not a number
        // makes toLongLong return 0.
        if (std::strncmp(argv[i], "--contratos=", 12) == 0) contratos = QString::fromLocal8Bit(argv[i] + 12).toLongLong();
        else if (std::strncmp(argv[i], "--pasta=", 8) == 0) pasta = QString::fromLocal8Bit(argv[i] + 8);
        else resto.push_back(argv[i]);
    }
    int n = static_cast<int>(resto.size());
    benchmark::Initialize(&n, resto.data());
    // An unknown flag ends the program with status 1 before any data is generated.
    if (benchmark::ReportUnrecognizedArguments(n, resto.data())) return 1;
    ui::EnsureQtApplication();
    InicializaCUtil();
    // If generation or a staging procedure fails, the program ends with status 1 before any
    // benchmark runs.
    try {
        preparaBases(contratos, pasta);
    } catch (const rtl::Exception& e) {
        std::fprintf(stderr, "bench_geracao_sql: %s\n", qPrintable(e.Message));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_geracao_sql: %s\n", e.what());
        return 1;
    }
    benchmark::AddCustomContext("contracts", std::to_string(contratos));
    benchmark::AddCustomContext("files", bases().pasta.toStdString());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The connection is closed here, before main returns, not when the static Bases is destroyed.
    bases().erp.reset();
    return 0;
}
