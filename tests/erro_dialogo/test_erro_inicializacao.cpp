// The framework's start-up puts the error dialog behind the error routines.
#include "framework/forms/uFormErroOrvex.h"
#include "framework/forms/uInicializacaoForms.h"
#include "framework/services_ui/uInicializacao.h"
#include "tests/EntradaJanela.h"

#include <gtest/gtest.h>

TEST(InicializacaoErros, TheStartUpShowsErrorsInTheErrorDialog) {
    ui::EnsureQtApplication();
    ui::TApplication aplicacao;
    InicializaFrameworkForms();
    QString legenda, mensagem, detalhes;
    teste::QuandoModalAbrir espera([&](ui::TCustomForm* f) {
        auto* dlg = dynamic_cast<TFormErroOrvex*>(f);
        ASSERT_NE(dlg, nullptr) << "the modal window is " << f->ClassName().toStdString();
        legenda = dlg->Caption();
        mensagem = dlg->Mm_Erro->Text();
        detalhes = dlg->Mm_Detalhes->Text();
        teste::CliqueJanela(dlg->Bt_Ok);
    });
    EXPECT_EQ(MostraErro(QStringLiteral("Arquivo de remessa inválido")), 1);
    EXPECT_TRUE(espera.Visto());
    EXPECT_EQ(legenda, QStringLiteral("Erro"));
    EXPECT_EQ(mensagem, QStringLiteral("Arquivo de remessa inválido"));
    // Nobody is logged in: what needs the server is reported as not collected.
    EXPECT_TRUE(detalhes.contains(QString::fromUtf8("Versão Server Orvex: Falha ao coletar"))) << detalhes.toStdString();
    FinalizaFramework();
}
