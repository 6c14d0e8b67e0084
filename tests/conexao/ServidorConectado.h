// A logged-in balancer over one stand-in manager, the application server it
// names (both over TCP or both over HTTP) and one remote server for it.
#pragma once

#include "Balanceador.h"
#include "Fixture.h"

#include "framework/services/cOxDataAccess.h"
#include "framework/services/cOxROException.h"
#include "standins/AppServerStandin.h"

class ServidorConectado : public Gerenciadores {
protected:
    static inline const QString kNome = QStringLiteral("SrvOx2000.DM_Orvex2000_Server");
    static rtl::Variant Op(int opcode) { return rtl::Variant::Typed(rtl::varByte, opcode); }
    // A failure of the data requests only, so reconnecting logins go through.
    static standins::Falha NosPedidos(standins::Falha f) {
        f.SoMetodo = QStringLiteral("AS_DataRequest");
        return f;
    }

    void SetUp() override {
        Gerenciadores::SetUp();
        RegistraOxROException();
        InstalaErroOxRO(app.GetDispatcher());  // the server sends every failure as the wire exception
        UsuarioLogado = 7;
    }
    void TearDown() override {
        servidor.reset();
        FinalizaOxLoadBalance();
        DesregistraOxROException();
        UsuarioLogado = 0;
        Gerenciadores::TearDown();
    }
    void Conecta(bool http) {
        Cria({3}, http);
        portaApp = http ? app.IniciaHttp() : app.IniciaTcp();
        cms[0]->SetPortaServidor(kNome, http ? portaApp : portaApp - 100);  // a TCP server is reached at port + 100
        ConectaBalanceador(tabela);
        servidor = std::make_unique<TOxRemoteServer>();
        servidor->ServerName = kNome;
        servidor->SetName(QStringLiteral("Rs_Orvex2000"));
    }

    standins::AppServerStandin app{QStringLiteral("app"), log};
    std::unique_ptr<TOxRemoteServer> servidor;
    int portaApp = 0;
};
