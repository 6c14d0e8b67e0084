// The help launcher without a server: the title cleaning, the address for a
// table of captions opened through the desktop service, the windows that are
// not framework windows and the missing internet connection.
#include "JanelaAjuda.h"

#include "framework/services/cUtilErros.h"

#include <gtest/gtest.h>

namespace {

// A leading (C) or (CE) mark, in either case and with or without a space after it, is removed only
// at the very start. After a leading space, "(C)" stays, and so do other marks like "(X)" and
// "(CEE)". Bracketed parts are dropped, even across a newline, and the outer spaces are trimmed.
// Example: "(CE) Pedidos [Loja Centro - Jan/2024]" gives "Pedidos".
TEST(LimpaTituloAjuda, StripsTheScriptMarkAndThePeriod) {
    const struct {
        QString caption, titulo;
    } casos[] = {
        {"", ""},
        {"(C) Cadastro de Clientes [01/2024]", "Cadastro de Clientes"},
        {"(ce)Pedidos", "Pedidos"},
        {"(CE) Pedidos [Loja Centro - Jan/2024]", "Pedidos"},
        {"(c) Notas", "Notas"},
        {"  Notas Fiscais  ", "Notas Fiscais"},
        {"Relatório [A] [B]", "Relatório"},
        {"[Jan/2024]", ""},
        {"(C)", ""},
        {"Texto (C) no meio", "Texto (C) no meio"},
        {" (C) Depois de um espaço", "(C) Depois de um espaço"},
        {"(X) Outra marca", "(X) Outra marca"},
        {"(CEE) Marca longa", "(CEE) Marca longa"},
        {"Linha 1\nLinha 2 [x\ny]", "Linha 1\nLinha 2"},
        {"Склад 日本 [2024]", "Склад 日本"},
    };
    // Comparing as std::string lets a failure print the text readably.
    for (const auto& c : casos) EXPECT_EQ(LimpaTituloAjuda(c.caption).toStdString(), c.titulo.toStdString());
}

// Each test gets a fresh TApplication and the recording desktop as the help service. TearDown
// removes the service before the application is deleted.
class Ajuda : public ::testing::Test {
protected:
    void SetUp() override {
        ui::EnsureQtApplication();
        app = new ui::TApplication();
        ui::Application = app;
        // Keeps the service that was installed before, which the next test checks.
        anterior = SetServicoAjudaOnline(&desktop);
    }
    void TearDown() override {
        SetServicoAjudaOnline(nullptr);
        ui::Application = nullptr;
        delete app;
    }
    ui::TApplication* app = nullptr;
    IServicoAjudaOnline* anterior = nullptr;
    DesktopGravado desktop;
};

TEST_F(Ajuda, TheDesktopServiceIsInstalledUntilAnotherIs) {
    EXPECT_EQ(anterior, &ServicoAjudaDesktop());
    EXPECT_EQ(&ServicoAjudaOnline(), &desktop);
}

// The address is Busca plus the system name, '+', and the cleaned title, with spaces as '+' and
// characters like &, +, %, # and = percent-encoded. The title comes from TextoEmpresaAjuda; when
// that cleans to empty, it comes from the caption, then from the record's title. When the title or
// the system name is empty, only Base opens.
TEST_F(Ajuda, AddressForATableOfCaptions) {
    // Without the general data module the system name comes from the
    // window's information record.
    const struct {
        QString empresa, caption, tituloRegistro, sistemaRegistro, endereco;
    } casos[] = {
        {"(C) Cadastro de Clientes [01/2024]", "Outro", "", "Faturamento",
         Busca + "Faturamento+Cadastro+de+Clientes"},
        {"", "(ce)Pedidos", "", "Compras", Busca + "Compras+Pedidos"},
        {"Emissão de Nota Fiscal", "", "", "Faturamento", Busca + "Faturamento+Emiss%C3%A3o+de+Nota+Fiscal"},
        {"Compras & Vendas", "", "", "Segurança", Busca + "Seguran%C3%A7a+Compras+%26+Vendas"},
        {"Dicas~Atalhos", "", "", "Financeiro", Busca + "Financeiro+Dicas~Atalhos"},
        {"  Lançamentos  2024   [Jan/2024]", "", "", "Contábil 2", Busca + "Cont%C3%A1bil+2+Lan%C3%A7amentos++2024"},
        {"C++ 50% #1 a=b", "", "", "Geral", Busca + "Geral+C%2B%2B+50%25+%231+a%3Db"},
        {"Склад", "", "", "日本", Busca + "%E6%97%A5%E6%9C%AC+%D0%A1%D0%BA%D0%BB%D0%B0%D0%B4"},
        {"[Jan/2024]", "", "Título do Servidor", "Vendas", Busca + "Vendas+T%C3%ADtulo+do+Servidor"},
        {"(C) [Jan/2024]", "(CE)  [x]", "", "Vendas", Base},
        {"Cadastro de Clientes", "", "Ignorado", "", Base},
    };
    for (const auto& c : casos) {
        JanelaAjuda form;
        form.Empresa = c.empresa;
        form.SetCaption(c.caption);
        form.Registro(c.tituloRegistro, c.sistemaRegistro);
        // The launcher works on the active form, so a form that fails to become active stops the
        // test here.
        ASSERT_TRUE(Ativa(form));
        // Clearing between cases leaves only this call's address in Lista.
        desktop.Abertos.clear();
        AbreAjudaOnline(7);
        EXPECT_EQ(desktop.Lista(), c.endereco.toStdString()) << c.empresa.toStdString();
        // The information record is asked for exactly once per launch, even when its title goes
        // unused.
        EXPECT_EQ(form.PedidosInformacao, 1);
    }
}

// The active form is a plain TForm, so its owner's code and record are never asked for, and Base
// opens. When the scope ends, the form is gone; the second call has no active window and also
// opens Base.
TEST_F(Ajuda, AWindowOutsideTheFrameworkOpensTheBaseAddress) {
    {
        JanelaAjuda dono;
        dono.Empresa = QStringLiteral("Cadastro");
        dono.Sistema = 3;
        dono.Registro(QStringLiteral("Cadastro"), QStringLiteral("Compras"));
        ui::TForm form(&dono);
        form.SetCaption(QStringLiteral("Cadastro de Clientes"));
        ASSERT_TRUE(Ativa(form));
        AbreAjudaOnline(0);
        EXPECT_EQ(dono.PedidosInformacao, 0);
        form.Hide();
    }
    AbreAjudaOnline(0);  // no active window at all
    EXPECT_EQ(desktop.Lista(), (Base + "\n" + Base).toStdString());
}

// The exception raised by GetInformacoesJanela reaches the caller with its message unchanged, and
// no address is opened.
TEST_F(Ajuda, AFailedInformationRequestReachesTheCallerAndNothingOpens) {
    JanelaAjuda form;
    form.Empresa = QStringLiteral("Cadastro de Clientes");
    form.FalhaInformacao = QStringLiteral("SERVER WAS RESET");
    ASSERT_TRUE(Ativa(form));
    try {
        AbreAjudaOnline(0);
        FAIL() << "no error raised";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message.toStdString(), "SERVER WAS RESET");
    }
    EXPECT_EQ(form.PedidosInformacao, 1);
    EXPECT_TRUE(desktop.Abertos.isEmpty());
}

// The connection check comes before the information request: with no connection, EOxError carries
// the message and the record is never asked for.
TEST_F(Ajuda, WithoutAnInternetConnectionTheMessageIsRaisedAndNothingOpens) {
    JanelaAjuda form;
    form.Empresa = QStringLiteral("Cadastro de Clientes");
    form.Registro(QString(), QStringLiteral("Faturamento"));
    ASSERT_TRUE(Ativa(form));
    desktop.Conectado = false;
    try {
        AbreAjudaOnline(0);
        FAIL() << "no error raised";
    } catch (const EOxError& e) {
        EXPECT_EQ(e.Message.toStdString(),
                  "Ops! Estamos tentando conectar com a base de conhecimento, mas seu computador não "
                  "possui uma conexão com a internet. Por favor, verifique sua conexão com a internet.");
    }
    EXPECT_TRUE(desktop.Abertos.isEmpty());
    EXPECT_EQ(form.PedidosInformacao, 0);
}

}  // namespace
