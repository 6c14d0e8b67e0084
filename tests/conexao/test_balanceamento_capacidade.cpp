// Every slot of the balancer's server table in use, read from OrvexClient.xml,
// and a file that lists one server more.
#include "Fixture.h"

#include "framework/services/cOxDataAccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Runs the load balancer against the real OrvexClient.xml reader in a throwaway installation tree,
// with ping, manager start and config reading replaced by no-ops.
class Capacidade : public Gerenciadores {
protected:
    void SetUp() override {
        Gerenciadores::SetUp();
        ASSERT_TRUE(raiz.isValid());
        anterior = rtl::ApplicationExeName();
        QDir().mkpath(raiz.filePath(QStringLiteral("inst/bin")));
        QDir().mkpath(raiz.filePath(QStringLiteral("inst/Config")));
        // The program path is placed in inst/bin, and the client file is written to the sibling
        // inst/Config directory, which the expected error path ending in /Config/OrvexClient.xml
        // reflects.
        rtl::SetApplicationExeName(raiz.filePath(QStringLiteral("inst/bin/Orvex")));
        BalanceadorConfig = nullptr;
        // The balancer reads the real file through the configuration object.
        cfg = std::make_unique<TOxConfig>();
        OxConfig = cfg.get();
        lb = std::make_unique<TOxLoadBalance>();
        // Every server answers the ping, so only the loads the managers report decide the choice.
        lb->FazPing = [](const String&, int) { return true; };
        lb->IniciaGerenciador = [] {};
        lb->LeArquivoConfig = [] {};
    }
    void TearDown() override {
        // The balancer is destroyed first, then the global pointer is cleared before the
        // configuration it points to is freed.
        lb.reset();
        OxConfig = nullptr;
        cfg.reset();
        // Restores the program path the test replaced, so later tests see the original one.
        rtl::SetApplicationExeName(anterior);
        QDir::setCurrent(QDir::tempPath());
        Gerenciadores::TearDown();
    }
    // OrvexClient.xml listing one TCP manager per port.
    void EscreveCliente(const std::vector<int>& portas) {
        QString servidores;
        // Each entry is tagged S0, S1 and so on by its index, and its port is written 100 below
        // the port the manager listens on, the offset a TCP manager is configured with.
        for (size_t i = 0; i < portas.size(); ++i)
            servidores += QStringLiteral("<S%1><ACTIVE>TRUE</ACTIVE><APPLSERVER>127.0.0.1</APPLSERVER>"
                                         "<SERVERPORT>%2</SERVERPORT><CONNECTTYPE>TCP</CONNECTTYPE></S%1>")
                              .arg(i)
                              .arg(portas[i] - 100);
        QFile f(raiz.filePath(QStringLiteral("inst/Config/OrvexClient.xml")));
        // Truncate makes a second call replace the previous list instead of appending to it; a
        // failed open ends only this helper, not the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("<?xml version=\"1.0\"?>\n<ORVEX><COMPUTADORES/><GRUPO_CONFIG><DEFAULT><SERVERS>%1"
                               "</SERVERS></DEFAULT></GRUPO_CONFIG></ORVEX>\n")
                    .arg(servidores)
                    .toUtf8());
    }
    QTemporaryDir raiz;
    String anterior;
    std::unique_ptr<TOxConfig> cfg;
};

TEST_F(Capacidade, AllSlotsProbedTheLastChosenAndOneMoreRefused) {
    std::vector<std::optional<int>> cargas;
    // Loads run from OxMaxServidores down to 1, so the last slot reports the lowest load and must
    // be chosen.
    for (int i = 0; i < OxMaxServidores; ++i) cargas.push_back(OxMaxServidores - i);  // the last is the least loaded
    Cria(cargas);
    std::vector<int> portas;
    for (const auto& s : tabela.Servers) portas.push_back(s.Port);
    EscreveCliente(portas);

    lb->Connect(7, QStringLiteral("ana"), QStringLiteral("pw"));
    // Every slot in the table is asked for its connected users exactly once.
    EXPECT_EQ(log->Of(QStringLiteral("OrvexConnectionManagerService.GetUsuariosConectados")).size(),
              static_cast<size_t>(OxMaxServidores));
    EXPECT_EQ(lb->Servers[OxMaxServidores - 1].Load, 1);
    EXPECT_EQ(lb->SelectedPort, portas.back());
    EXPECT_EQ(cms.back()->Sessoes().size(), 1u);

    // One manager more than the table holds: the reading says so, nobody is logged in.
    lb->Disconnect();
    // Cleared so the Login check below sees only the refused connect.
    log->Clear();
    // Repeating the first port gives one entry more than OxMaxServidores; the expected message
    // shows 102 listed against a maximum of 101.
    portas.push_back(portas.front());
    EscreveCliente(portas);
    const String erro = MensagemDe([&] { lb->Connect(7, QStringLiteral("ana"), QStringLiteral("pw")); });
    EXPECT_TRUE(erro.endsWith(QStringLiteral("/Config/OrvexClient.xml: a seção DEFAULT lista 102 servidores em SERVERS; "
                                             "o máximo é 101.")))
        << erro.toStdString();
    EXPECT_FALSE(lb->Connected);
    EXPECT_TRUE(log->Of(QStringLiteral("OrvexConnectionManagerService.Login")).empty());
}

}  // namespace
