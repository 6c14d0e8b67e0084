// A program that hosts the framework as the ERP's windows do: the start-up,
// the user's login at the connection manager named in ../Config/OrvexClient.xml,
// the server's version asked for (opcode 46), the message loop, the end. The
// tests run it as a real process. Message boxes go to the scripted dialog
// service (no one sits at this program) and are printed at the end.
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cOxLoadBalance.h"
#include "framework/services/cUtilProcessos.h"
#include "framework/services_ui/uInicializacao.h"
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
    InicializaFramework();
    try {
        OxLoadBalance()->Connect(7, QStringLiteral("ana"), QStringLiteral("pw"));
        UsuarioLogado = 7;
        const rtl::Variant versao = ChamaServidor(ServidorRemotoGeral, {rtl::Variant::Typed(rtl::varByte, 46)});
        imprime(QStringLiteral("versao ") + rtl::VarToStr(versao));
    } catch (const rtl::Exception& e) {
        imprime(QStringLiteral("falha ") + e.Message);
    }
    // Nothing else to do: a program without windows ends when its work ends.
    if (!ui::Application->Terminated()) ui::Application->Terminate();
    ui::Application->Run();
    FinalizaFramework();
    imprime(QStringLiteral("FinalizaFramework"));
    for (const auto& m : dialogos.dialogs.Messages) imprime(QStringLiteral("mensagem ") + m.Text);
    return rtl::ExitCode;
}
