// The stand-ins program (OxStandins) started as its own process, as a
// developer starts it: the tests that cross the wire talk to it over loopback.
// Its end is checked too: anything it wrote on its error output (a sanitizer's
// report comes there, often at exit) or an exit other than a normal 0 fails
// the test that started it.
#pragma once

#include <QProcess>
#include <QStringList>
#include <string>
#include <gtest/gtest.h>
#include <sqlite3.h>

#ifndef PROGRAMA_STANDINS
#error "PROGRAMA_STANDINS must name the built stand-ins program"
#endif

// Statements run with sqlite3 on the stand-in's files, beside the running program.
inline void EscreveNoBanco(const QString& banco, const QString& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(banco.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const QByteArray tudo = QStringLiteral("ATTACH DATABASE '%1.oxglo' AS OXGLO; %2").arg(banco, sql).toUtf8();
    char* erro = nullptr;
    const int rc = sqlite3_exec(db, tudo.constData(), nullptr, nullptr, &erro);
    EXPECT_EQ(rc, SQLITE_OK) << (erro ? erro : "");
    sqlite3_free(erro);
    sqlite3_close(db);
}

class ProcessoStandins {
public:
    // Starts the program over the SQLite file banco with any further options
    // and reads the ports from its first line.
    explicit ProcessoStandins(const QString& banco, const QStringList& extras = {},
                              const QString& programa = QStringLiteral(PROGRAMA_STANDINS)) {
        processo_.setProgram(programa);
        processo_.setArguments(QStringList{QStringLiteral("--banco"), banco} + extras);
        processo_.setProcessChannelMode(QProcess::SeparateChannels);
        processo_.start();
        if (!processo_.waitForStarted(10000)) {
            ADD_FAILURE() << "OxStandins did not start: " << processo_.errorString().toStdString();
            return;
        }
        while (!processo_.canReadLine() && processo_.state() == QProcess::Running) processo_.waitForReadyRead(10000);
        const QString primeira = QString::fromUtf8(processo_.readLine()).trimmed();
        const QStringList partes = primeira.split(QLatin1Char(' '));
        if (partes.size() != 3 || partes[0] != QLatin1String("PRONTO")) {
            ADD_FAILURE() << "unexpected first line: " << primeira.toStdString()
                          << processo_.readAllStandardError().toStdString();
            return;
        }
        PortaGerenciador = partes[1].section(QLatin1Char('='), 1).toInt();
        PortaServidor = partes[2].section(QLatin1Char('='), 1).toInt();
    }
    ~ProcessoStandins() { Encerra(); }

    // Closes the program's input, waits for its end and returns every request
    // line it printed.
    QStringList Encerra() {
        if (processo_.state() != QProcess::NotRunning) {
            processo_.closeWriteChannel();
            if (!processo_.waitForFinished(15000)) {
                processo_.kill();
                processo_.waitForFinished(5000);
            }
            linhas_ += QString::fromUtf8(processo_.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            codigoSaida_ = processo_.exitStatus() == QProcess::NormalExit ? processo_.exitCode() : -1;
            const QByteArray erros = processo_.readAllStandardError();
            if (!erros.isEmpty()) ADD_FAILURE() << "OxStandins wrote on its error output:\n" << erros.toStdString();
            if (codigoSaida_ != 0)
                ADD_FAILURE() << "OxStandins ended "
                              << (codigoSaida_ < 0 ? std::string("abnormally (crashed or killed)")
                                                   : "with exit code " + std::to_string(codigoSaida_));
        }
        return linhas_;
    }
    int CodigoSaida() const { return codigoSaida_; }

    // Ends the program at once (SIGKILL), as a crash or an operator ends a
    // server: nothing of its end is checked.
    void Mata() {
        if (processo_.state() == QProcess::NotRunning) return;
        processo_.kill();
        processo_.waitForFinished(10000);
        linhas_ += QString::fromUtf8(processo_.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        processo_.readAllStandardError();
        codigoSaida_ = -1;
    }
    // The options that start it again on the same ports.
    QStringList MesmasPortas() const {
        return {QStringLiteral("--gerenciador"), QString::number(PortaGerenciador), QStringLiteral("--servidor"),
                QString::number(PortaServidor)};
    }

    // Sends one command line and waits for its answer ("FEITO" or "ERRO ...");
    // request lines printed meanwhile are kept.
    QString Comando(const QString& linha) {
        processo_.write((linha + QLatin1Char('\n')).toUtf8());
        processo_.waitForBytesWritten(10000);
        for (;;) {
            while (!processo_.canReadLine()) {
                if (processo_.state() != QProcess::Running || !processo_.waitForReadyRead(10000)) return QString();
            }
            const QString l = QString::fromUtf8(processo_.readLine()).trimmed();
            if (l == QLatin1String("FEITO") || l.startsWith(QLatin1String("ERRO "))) return l;
            linhas_ << l;
        }
    }

    // Every request line printed so far: a command's round trip first, so each
    // request answered before this call is among them.
    QStringList Recebidos() {
        Comando(QStringLiteral("sql SELECT 1"));
        return linhas_;
    }

    // The program's process id while it runs.
    qint64 Pid() const { return processo_.processId(); }

    int PortaGerenciador = 0;
    int PortaServidor = 0;

private:
    QProcess processo_;
    QStringList linhas_;
    int codigoSaida_ = -1;
};
