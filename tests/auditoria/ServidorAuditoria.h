// The audit data module against the stand-ins program, started as its own
// process: the audit server is reached over TCP through the balancer, by its
// server name, as the ERP reaches it. Tests put their rows straight into the
// audit server's SQLite file and read what the framework shows.
#pragma once

#include "tests/IniciaFramework.h"
#include "framework/forms/uDM_Auditoria.h"
#include "framework/forms/uDataModuleStyles.h"
#include "framework/services/cUtil.h"
#include "framework/services/cUtilErros.h"
#include "tests/conexao/Balanceador.h"
#include "tests/conexao/ProcessoStandins.h"
#include "tests/datasets/Apoio.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

#include <QDir>
#include <QTemporaryDir>
#include <sqlite3.h>

// Every message box shown, answered with its first button.
class MensagensAuditoria : public IExibidorMensagens {
public:
    QStringList Textos;
    std::vector<uint8_t> Tipos;
    int ExibeMessageDlg(const String& Msg, uint8_t Tipo, const TBotoesMsg& Botoes, int, int, int, bool) override {
        Textos << Msg;
        Tipos.push_back(Tipo);
        return InfoBotaoMsg(Botoes.empty() ? bmOK : Botoes.front()).Resultado;
    }
};

// Runs statements on a SQLite file; a failure fails the test with its text.
inline void ExecutaNoArquivo(const QString& arquivo, const QString& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(arquivo.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    char* erro = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &erro);
    const std::string texto = erro ? erro : "";
    sqlite3_free(erro);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << texto;
}

class ServidorAuditoria : public ::testing::Test {
protected:
    void SetUp() override {
        // The start-up makes the style and audit modules, as the program's does.
        teste::IniciaFrameworkComoPrograma();
        antesErros_ = &ServicoErros();
        antesMensagens_ = ExibidorMensagens();
        SetServicoErros(&erros);
        SetExibidorMensagens(&mensagens);
        UsuarioLogado = 7;
    }
    void TearDown() override {
        OxLoadBalance()->Disconnect();
        standins.reset();
        UsuarioLogado = 0;
        SetExibidorMensagens(antesMensagens_);
        SetServicoErros(antesErros_);
    }
    void Inicia() {
        ASSERT_TRUE(pasta.isValid());
        banco = pasta.filePath(QStringLiteral("standins.db"));
        standins = std::make_unique<ProcessoStandins>(banco);
        ASSERT_GT(standins->PortaGerenciador, 0);
        TOxServidoresCliente tabela;
        tabela.Servers[0] = TOxServidorConfig{QStringLiteral("127.0.0.1"), standins->PortaGerenciador, false};
        ConectaBalanceador(tabela);
    }
    // Statements on the audit schema of the running audit server.
    void NoAuditoria(const QString& sql) { ExecutaNoArquivo(banco + QStringLiteral(".auditoria.oxadt"), sql); }
    // One occurrence of a process with its fields: (table, field, old, new), NULL as a null pointer.
    struct Campo {
        const char* Tabela;
        const char* Nome;
        const char* Antigo;
        const char* Novo;
    };
    void Ocorrencia(int processo, int ocorrencia, const char* quando, const char* operacao, const std::vector<Campo>& campos,
                    const char* chave = "CLI_IN_CODIGO=1") {
        auto lit = [](const char* s) {
            return s ? QStringLiteral("'") + QString::fromUtf8(s).replace(QLatin1Char('\''), QStringLiteral("''")) +
                           QLatin1Char('\'')
                     : QStringLiteral("NULL");
        };
        QString sql = QStringLiteral("INSERT INTO ADT_OCORRENCIA (ADP_IN_CODIGO, ADO_IN_OCORRENCIA, ADO_DT_INCLUSAO, "
                                     "ADO_CH_OPERACAO, USU_IN_CODIGO, GRU_ST_NOME, ADO_ST_CLIENTE, ADO_ST_SERVIDOR, "
                                     "ADO_ST_SISTEMA) VALUES (%1, %2, %3, %4, 7, 'ana', 'ESTACAO-07', 'SRV-ERP', 'Orvex');")
                          .arg(processo)
                          .arg(ocorrencia)
                          .arg(lit(quando), lit(operacao));
        int seq = 0;
        for (const Campo& c : campos)
            sql += QStringLiteral("INSERT INTO ADT_OCORRENCIACAMPO VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9);")
                       .arg(processo)
                       .arg(ocorrencia)
                       .arg(++seq)
                       .arg(lit(c.Tabela), lit(c.Nome), lit(chave), lit(c.Antigo), lit(c.Novo), lit(c.Nome));
        NoAuditoria(sql);
    }

    QTemporaryDir pasta{QDir::current().filePath(QStringLiteral("auditoria-XXXXXX"))};
    QString banco;
    std::unique_ptr<ProcessoStandins> standins;
    ui::ScopedScriptedDialogs dialogos;
    ErrosTeste erros;
    MensagensAuditoria mensagens;
    IServicoErros* antesErros_ = nullptr;
    IExibidorMensagens* antesMensagens_ = nullptr;
};
