// Shared set-up: a program folder of its own, the fake clock, scripted dialogs
// and an application object, so each test starts from nothing.
#pragma once

#include "tests/IniciaFramework.h"
#include "db/GeradorBases.h"
#include "framework/services/cUtil.h"
#include "integration/uFormIntegracao_Lumeira.h"
#include "rtl/Clock.h"
#include "rtl/IniFiles.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using integracao::TForm_Integracao_Lumeira;

// Template for the tests' folders: memory-backed when the system offers it,
// since every statement of a run reopens and syncs the database files.
inline QString pastaTemporaria() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return base + QStringLiteral("/integrador-XXXXXX");
}

class IntegradorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The framework as the program starts it; each test then runs with an application of its own.
        teste::IniciaFrameworkComoPrograma();
        rtl::SetApplicationExeName(dir.filePath(QStringLiteral("Proj_Integracao_Lumeira")));
        app = new ui::TApplication();
        ui::Application = app;
    }
    void TearDown() override {
        delete app;
        rtl::SetApplicationExeName(QString());
    }

    QString caminho(const QString& nome) const { return dir.filePath(nome); }

    void escreveIni(const QString& texto) {
        QFile f(caminho(QStringLiteral("Conexao.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto.toUtf8());
    }

    // Emulated databases in the program folder, with Conexao.ini pointing at them.
    void criaBases(int contratos = 40) {
        dbgen::OpcoesGeracao o;
        o.contratos = contratos;
        dbgen::gerarBases(dir.path(), o);
        escreveIni(QStringLiteral("[SQLSERVER]\r\nCAMINHO=%1\r\n[ORACLE]\r\nCAMINHO=%2\r\n")
                       .arg(caminho(QStringLiteral("portal.udl")), caminho(QStringLiteral("erp.udl"))));
    }

    // A window on a generated pair, both connections open, no run done.
    TForm_Integracao_Lumeira* janelaConectada(int contratos = 12) {
        escreveIni(QString());
        auto* f = criaJanela();
        criaBases(contratos);
        f->ArquivoIni(QStringLiteral("L"));
        f->Execucao().ConectarOracle();
        f->Execucao().ConectarSQLServer();
        return f;
    }

    TForm_Integracao_Lumeira* criaJanela() {
        app->CreateForm(integracao::Form_Integracao_Lumeira);
        return integracao::Form_Integracao_Lumeira;
    }

    // Runs SQL on one of the emulated files directly.
    QList<QStringList> sql(const QString& arquivo, const QString& comando) {
        sqlite3* db = nullptr;
        QList<QStringList> linhas;
        EXPECT_EQ(sqlite3_open(caminho(arquivo).toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        const QByteArray texto = comando.toUtf8();
        const char* resto = texto.constData();
        while (resto && *resto) {
            if (sqlite3_prepare_v2(db, resto, -1, &st, &resto) != SQLITE_OK) {
                ADD_FAILURE() << sqlite3_errmsg(db) << " in " << comando.toStdString();
                break;
            }
            if (!st) break;
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList l;
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    l << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                linhas << l;
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return linhas;
    }
    int conta(const QString& arquivo, const QString& comando) { return sql(arquivo, comando).value(0).value(0).toInt(); }

    QTemporaryDir dir{pastaTemporaria()};
    rtl::ScopedFakeClock relogio;
    ui::ScopedScriptedDialogs dialogos;
    ui::TApplication* app = nullptr;
};
