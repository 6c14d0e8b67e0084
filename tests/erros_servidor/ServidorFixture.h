// A stand-in manager and application server on loopback, a logged-in balancer
// and one remote server, as the framework reaches the ERP.
#pragma once

#include "tests/conexao/Fixture.h"

#include "framework/services/cOxDataAccess.h"
#include "framework/services/cOxROException.h"
#include "standins/AppServerStandin.h"

inline const QString kNomeServidor = QStringLiteral("SrvOx2000.DM_Orvex2000_Server");

inline rtl::Variant Op(int opcode) { return rtl::Variant::Typed(rtl::varByte, opcode); }

class ComServidor : public Gerenciadores {
protected:
    void SetUp() override {
        Gerenciadores::SetUp();
        RegistraOxROException();
        InstalaErroOxRO(app.GetDispatcher());
        Cria({3});
        cms[0]->SetPortaServidor(kNomeServidor, app.IniciaTcp() - 100);
        TOxLoadBalance* g = OxLoadBalance();
        // The client-file reader is swapped for a lambda that passes the base fixture's tabela to
        // RecebeServidores, so the balancer's server list comes from tabela; config reading and
        // manager start become no-ops.
        g->LeArquivoCliente = [this, g] {
            g->RecebeServidores(tabela);
            return true;
        };
        g->LeArquivoConfig = [] {};
        g->IniciaGerenciador = [] {};
        // The global logged-in user matches the id given to Connect; TearDown sets it back to 0
        // along with the other globals the tests change.
        UsuarioLogado = 7;
        g->Connect(7, QStringLiteral("ana"), QStringLiteral("pw"));
        servidor = std::make_unique<TOxRemoteServer>();
        servidor->ServerName = kNomeServidor;
        servidor->SetName(QStringLiteral("Rs_Orvex2000"));
    }
    void TearDown() override {
        // Released before the balancer is finalized, reversing SetUp's order.
        servidor.reset();
        FinalizaOxLoadBalance();
        DesregistraOxROException();
        UsuarioLogado = 0;
        AnoPeriodo = MesPeriodo = 0;
        FilialPadrao = QStringLiteral("0");
        ModoSemInterface = false;
        Gerenciadores::TearDown();
    }
    standins::AppServerStandin app{QStringLiteral("app"), log};
    std::unique_ptr<TOxRemoteServer> servidor;
};
