// The system's name read from the stand-in's OXGLO.GLO_SISTEMA through the
// general data module's Cl_Query, over TCP, and the window's owners asked
// for their system code.
#include "JanelaAjuda.h"
#include "tests/dm_geral/ServidorGeral.h"

namespace {

// The recording desktop is installed after the general server is up and removed before it is taken
// down, the reverse of SetUp.
class AjudaServidor : public ServidorGeral {
protected:
    void SetUp() override {
        ServidorGeral::SetUp();
        SetServicoAjudaOnline(&desktop);
    }
    void TearDown() override {
        SetServicoAjudaOnline(nullptr);
        ServidorGeral::TearDown();
    }
    DesktopGravado desktop;
};

// GetNomeSistema reads the name by code, and an unknown code such as 99 gives an empty string. The
// query's SQL is left as the parameterised select with CRLF line ends.
TEST_F(AjudaServidor, TheSystemNameComesFromTheSystemTable) {
    Inicia();
    EXPECT_EQ(GetNomeSistema(3).toStdString(), "Segurança");
    EXPECT_EQ(GetNomeSistema(1).toStdString(), "Financeiro");
    EXPECT_EQ(GetNomeSistema(99).toStdString(), "");
    // The query keeps the launcher's SQL.
    EXPECT_EQ(modulo->Cl_Query->SQL().Text().toStdString(),
              "SELECT SIS_ST_NOME FROM OXGLO.GLO_SISTEMA\r\nWHERE SIS_IN_CODIGO = :SIS_IN_CODIGO\r\n");
}

// A non-zero code on the form itself wins (2 gives Compras); otherwise the owner's code is used (3
// gives Segurança). With no code, or an unknown one like 99, the name comes from the form's
// record, asked for once. Otherwise the record is not asked for.
TEST_F(AjudaServidor, TheFirstSystemCodeUpTheOwnersNamesTheSearch) {
    Inicia();
    const struct {
        int sistemaDono, sistemaJanela;
        QString endereco;
        int pedidosInformacao;
    } casos[] = {
        {3, 0, Busca + "Seguran%C3%A7a+Cadastro+de+Clientes", 0},
        {3, 2, Busca + "Compras+Cadastro+de+Clientes", 0},
        {0, 0, Busca + "Do+Registro+Cadastro+de+Clientes", 1},
        {99, 0, Busca + "Do+Registro+Cadastro+de+Clientes", 1},
    };
    for (const auto& c : casos) {
        JanelaAjuda dono;
        dono.Sistema = c.sistemaDono;
        JanelaAjuda form(&dono);
        form.Sistema = c.sistemaJanela;
        form.Empresa = QStringLiteral("(C) Cadastro de Clientes [Loja - Jan/2024]");
        form.Registro(QStringLiteral("Ignorado"), QStringLiteral("Do Registro"));
        ASSERT_TRUE(Ativa(form));
        desktop.Abertos.clear();
        AbreAjudaOnline(0);
        EXPECT_EQ(desktop.Lista(), c.endereco.toStdString()) << c.sistemaDono << " " << c.sistemaJanela;
        EXPECT_EQ(form.PedidosInformacao, c.pedidosInformacao);
        form.Hide();
    }
}

}  // namespace
