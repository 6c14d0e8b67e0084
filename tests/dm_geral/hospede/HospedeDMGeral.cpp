// A program that hosts the general data module as the ERP's windows do: the
// framework's start-up (which creates DM_Geral), the user's login at the
// connection manager on the port given, the client version given, the
// connection to the application server with its version check, the message
// loop, the end. Message boxes go to the scripted dialog service and are
// printed at the end; the exit status is the program's own.
//
//   HospedeDMGeral <manager port> <client version>
#include "framework/forms/uDataModuleGeral.h"
#include "framework/forms/uInicializacaoForms.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilProcessos.h"
#include "framework/services_ui/uInicializacao.h"
#include "tests/conexao/Balanceador.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

#include <cstdio>

namespace {

void imprime(const QString& linha) {
    std::fputs((linha + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    ui::QtRuntime qt(argc, argv);
    ui::TApplication application;
    ui::ScopedScriptedDialogs dialogos;
    if (argc < 3) return 2;
    InicializaFrameworkForms();
    ModoSemInterface = true;
    try {
        TOxServidoresCliente tabela;
        tabela.Servers[0] = TOxServidorConfig{QStringLiteral("127.0.0.1"), QString::fromUtf8(argv[1]).toInt(), false};
        ConectaBalanceador(tabela);
        UsuarioLogado = 7;
        DM_Geral->SetVersao(QString::fromUtf8(argv[2]));
        DM_Geral->ConectaServidor();
        imprime(QStringLiteral("conectado"));
    } catch (const rtl::EAbort&) {
        imprime(QStringLiteral("abortado"));
    } catch (const rtl::Exception& e) {
        imprime(QStringLiteral("falha ") + e.Message);
    }
    // The work is done: a program without windows ends here.
    if (!ui::Application->Terminated()) ui::Application->Terminate();
    ui::Application->Run();
    FinalizaDataModuleGeral();
    FinalizaFramework();
    for (const auto& m : dialogos.dialogs.Messages) imprime(QStringLiteral("mensagem ") + QString(m.Text).replace(QLatin1Char('\r'), QLatin1Char('|')));
    return rtl::ExitCode;
}
