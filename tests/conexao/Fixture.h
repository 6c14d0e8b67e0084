// Stand-in connection managers on loopback, a balancer that reads its server
// table from the test, and the message box answered by the scripted dialogs.
#pragma once

#include "framework/services/cOxJanelas.h"
#include "framework/services/cOxLoadBalance.h"
#include "framework/services/cUtil.h"
#include "framework/services/tcpip.h"
#include "framework/services_ui/cUtilJanelas.h"
#include "standins/ConnectionManagerStandin.h"
#include "ui/Dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

// MensagemDlg through the scripted dialog service of the platform.
class ExibidorScript : public IExibidorMensagens {
public:
    int ExibeMessageDlg(const rtl::String& Msg, uint8_t Tipo, const TBotoesMsg& Botoes, int HelpCtx, int, int,
                        bool) override {
        ui::TMsgDlgButtons b = 0;
        for (TBotaoMsg x : Botoes) b |= 1u << static_cast<unsigned>(x);  // same order as the platform's
        const ui::TMsgDlgType t = Tipo == tmErro         ? ui::mtError
                                  : Tipo == tmConfirmar  ? ui::mtConfirmation
                                  : Tipo == tmInformacao ? ui::mtInformation
                                                         : ui::mtWarning;
        return ui::DialogService().MessageDlg(Msg, t, b, HelpCtx);
    }
};

template <class F>
rtl::String MensagemDe(F&& f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.Message;
    }
    return QStringLiteral("nothing raised");
}

class Gerenciadores : public ::testing::Test {
protected:
    void SetUp() override {
        FonteNomeHost = [] { return QStringLiteral("127.0.0.1"); };
        SetExibidorMensagens(&exibidor);
        // The services' notices reach the scripted dialogs through the application's windows.
        InstalaJanelasAplicacao();
        rtl::ExitCode = 0;
        lb = std::make_unique<TOxLoadBalance>();
        lb->LeArquivoCliente = [this] {
            if (!arquivoExiste) return false;
            lb->RecebeServidores(tabela);
            return true;
        };
        lb->LeArquivoConfig = [] {};
        lb->IniciaGerenciador = [this] { ++gerenciadorIniciado; };
    }
    void TearDown() override {
        lb.reset();
        SetExibidorMensagens(nullptr);
        InstalaJanelas(nullptr);
        FonteNomeHost = nullptr;
        rtl::ExitCode = 0;
    }

    // One manager per load; a negative load fails "GetUsuariosConectados",
    // nullopt leaves a closed port.
    void Cria(const std::vector<std::optional<int>>& cargas, bool http = false) {
        for (const auto& c : cargas) {
            auto cm = std::make_unique<standins::ConnectionManagerStandin>(
                QStringLiteral("cm%1").arg(cms.size()), log);
            int porta = http ? cm->IniciaHttp() : cm->IniciaTcp();
            if (!c) {
                cm->Para();  // nothing listens there any more
            } else if (*c < 0) {
                cm->InjetaFalha(standins::Falha::Conexao(QStringLiteral("Access violation")), 100);
            } else {
                cm->SetUsuarios(*c);
            }
            tabela.Servers[cms.size()] = TOxServidorConfig{QStringLiteral("127.0.0.1"), porta, http};
            cms.push_back(std::move(cm));
        }
    }

    std::shared_ptr<standins::CallLog> log = std::make_shared<standins::CallLog>();
    std::vector<std::unique_ptr<standins::ConnectionManagerStandin>> cms;
    TOxServidoresCliente tabela;
    bool arquivoExiste = true;
    int gerenciadorIniciado = 0;
    std::unique_ptr<TOxLoadBalance> lb;
    ui::ScopedScriptedDialogs dialogos;
    ExibidorScript exibidor;
};
