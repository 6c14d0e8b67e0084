// The general data module against the stand-ins program, started as its own
// process and reached over TCP through the balancer, as the ERP reaches it.
#pragma once

#include "framework/forms/uDataModuleGeral.h"
#include "framework/services/cOxJanelas.h"
#include "framework/services/cUtil.h"
#include "framework/services_ui/cUtilJanelas.h"
#include "tests/conexao/Balanceador.h"
#include "tests/conexao/ProcessoStandins.h"
#include "tests/datasets/Apoio.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

#include <QDir>
#include <QTemporaryDir>
#include <sqlite3.h>

// The rows of a query on the stand-in's files, read without the stand-in:
// each row's columns joined by "|", NULL as "<null>".
inline QStringList LinhasNoBanco(const QString& banco, const QString& sql) {
    // The rows come back in query order. If the file cannot be opened, the list is empty. If the
    // statement does not prepare, the list holds one "SQL error:" line instead of rows, so a test
    // comparing rows fails and shows the reason.
    QStringList linhas;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(banco.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The global tables sit in a second file named after the main one plus ".oxglo". It is
        // attached as OXGLO so statements can name tables as "OXGLO.TABLE", the owner the
        // catalogue gives. The attach's own result is not checked, so a missing file only shows
        // later as a prepare error.
        sqlite3_exec(db, QStringLiteral("ATTACH DATABASE '%1.oxglo' AS OXGLO").arg(banco).toUtf8().constData(), nullptr,
                     nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList cols;
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    cols << (sqlite3_column_type(st, i) == SQLITE_NULL
                                 ? QStringLiteral("<null>")
                                 : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
                linhas << cols.join(QLatin1Char('|'));
            }
        } else {
            linhas << QStringLiteral("SQL error: ") + QString::fromUtf8(sqlite3_errmsg(db));
        }
        // sqlite3_finalize accepts a null statement, so this also runs when the prepare failed.
        sqlite3_finalize(st);
    }
    // This runs even when the open failed, because sqlite3_open_v2 can still hand back a handle
    // that has to be closed.
    sqlite3_close(db);
    return linhas;
}

class ServidorGeral : public ::testing::Test {
protected:
    void SetUp() override {
        ui::EnsureQtApplication();
        InicializaCUtil();
        InstalaJanelasAplicacao();
        app = new ui::TApplication();
        ui::Application = app;
        SetServicoErros(&erros);
        // Each global set here is put back in TearDown, so one test's user, mode or exit code does
        // not carry into the next.
        ModoSemInterface = true;
        UsuarioLogado = 7;
        rtl::ExitCode = 0;
    }
    void TearDown() override {
        // The module is released before the balancer is finalised. ui::Application is cleared
        // before the application object is deleted.
        modulo.reset();
        FinalizaOxLoadBalance();
        UsuarioLogado = 0;
        ModoSemInterface = false;
        SetServicoErros(nullptr);
        InstalaJanelas(nullptr);
        rtl::ExitCode = 0;
        ui::Application = nullptr;
        delete app;
        // Reset because tests may set the period globals.
        AnoPeriodo = MesPeriodo = 0;
    }
    // Starts the stand-ins with the options given and a module pointed at them.
    void Inicia(const QStringList& opcoes = {}) {
        ASSERT_TRUE(pasta.isValid());
        banco = pasta.filePath(QStringLiteral("standins.db"));
        standins = std::make_unique<ProcessoStandins>(banco, opcoes);
        ASSERT_GT(standins->PortaGerenciador, 0);
        TOxServidoresCliente tabela;
        tabela.Servers[0] = TOxServidorConfig{QStringLiteral("127.0.0.1"), standins->PortaGerenciador, false};
        ConectaBalanceador(tabela);
        modulo = std::make_unique<TDM_Geral>();
        // Makes the new module's Rs_Orvex2000 the default server.
        ServidorPadrao = modulo->Rs_Orvex2000;
    }
    // Every request the stand-in saw, after it ended.
    QStringList Pedidos() {
        modulo.reset();
        return standins->Encerra();
    }
    // Counts the requests whose text ends with the given tail, for example "AS_DataRequest 54".
    static int Quantos(const QStringList& pedidos, const QString& fim) {
        int n = 0;
        for (const QString& p : pedidos)
            if (p.endsWith(fim)) ++n;
        return n;
    }

    QTemporaryDir pasta{QDir::current().filePath(QStringLiteral("dm-geral-XXXXXX"))};
    QString banco;
    std::unique_ptr<ProcessoStandins> standins;
    std::unique_ptr<TDM_Geral> modulo;
    ui::TApplication* app = nullptr;
    ui::ScopedScriptedDialogs dialogos;
    ErrosTeste erros;
};
