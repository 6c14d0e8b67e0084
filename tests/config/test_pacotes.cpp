/*
 * Tests the registration of the report and formula-script base classes and the loading of optional
 * packages that can replace the report class. Each test points the executable name into a fresh
 * temporary folder, so package files are looked for there, and then runs both initialisers, after
 * which RelatorioAtual holds a report object and ClasseInterpretador the base interpreter class. A
 * package name such as OxReport.bpl corresponds to a file libOxReport.so in that folder. The
 * globals these tests read live for the whole process, so the last test sets the base report class
 * back.
 */
#include "classes/Packages.h"
#include "framework/services/cOxFastScriptAbs.h"
#include "framework/services/uDM_OxReportAbs.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

// The executable lives in a temporary folder, so packages are looked for there.
class Pacotes : public ::testing::Test {
protected:
    QTemporaryDir pasta;
    void SetUp() override {
        // Failing here stops the test before an invalid folder is used as the executable's
        // location.
        ASSERT_TRUE(pasta.isValid());
        // Only the folder of this path is used for lookup; no file named Orvex is created.
        rtl::SetApplicationExeName(pasta.filePath(QStringLiteral("Orvex")));
        InicializaDM_OxReportAbs();
        InicializaOxFastScriptAbs();
    }
};

TEST_F(Pacotes, ContractsAreRegisteredAndFoundByClassName) {
    // Class lookup ignores case: the lowercase name finds the same class info object the class
    // itself reports.
    EXPECT_EQ(classes::GetClass(QStringLiteral("tdm_oxreportabs")), TDM_OxReportAbs::StaticClassInfo());
    ASSERT_NE(RelatorioAtual, nullptr);
    EXPECT_TRUE(RelatorioAtual->InheritsFrom(QStringLiteral("TDataModule")));
    EXPECT_EQ(RelatorioAtual->Owner(), nullptr);

    EXPECT_EQ(ClasseScript, nullptr);  // no script class in this program
    ASSERT_EQ(ClasseInterpretador, ToxFastScriptInterpretadorAbs::StaticClassInfo());
    classes::TComponent dono;
    auto* inter = dynamic_cast<ToxFastScriptInterpretadorAbs*>(
        classes::CreateComponent(QString::fromLatin1(ClasseInterpretador->Name), &dono));
    ASSERT_NE(inter, nullptr);
    EXPECT_EQ(inter->Owner(), &dono);

    // Property names are matched without regard to case: "servidor" writes Servidor, which is read
    // back below under both spellings.
    classes::SetPropValue(inter, QStringLiteral("servidor"), rtl::Variant(true));
    EXPECT_TRUE(inter->Servidor());
    EXPECT_TRUE(classes::GetPropValue(inter, QStringLiteral("Servidor")).AsBoolean());
    // DadosAtual is published as a class-kind property, so it is written through the generic
    // SetObject; the base interpreter's setter drops the object and both getters still return
    // null.
    const classes::TPropInfo* dados = classes::FindPropInfo(inter, QStringLiteral("DadosAtual"));
    ASSERT_NE(dados, nullptr);
    EXPECT_EQ(dados->Kind, classes::tkClass);
    ToxDadosFS dadosFS(&dono);
    dados->SetObject(inter, &dadosFS);
    EXPECT_EQ(inter->DadosAtual(), nullptr);  // the base ignores it
    EXPECT_EQ(dados->GetObject(inter), nullptr);
}

TEST_F(Pacotes, BaseInterpreterAcceptsTheFormulaUnchanged) {
    ToxFastScriptInterpretadorAbs inter;
    ToxDadosFS dados;
    String formula = QStringLiteral("Result := 1;");
    // The base EditaFormula accepts the formula without changing its text, and VerificaSintaxe
    // reports no error as an empty result.
    EXPECT_TRUE(inter.EditaFormula(&inter, &dados, QStringLiteral("F1"), formula, false));
    EXPECT_EQ(formula, QStringLiteral("Result := 1;"));
    EXPECT_TRUE(inter.VerificaSintaxe(QStringLiteral("F1"), formula, true).IsEmpty());

    // The globals are filled first so that FinalizaOxFastScriptAbs can be seen emptying them.
    FormulaNome = QStringLiteral("F1");
    FormulaTexto = formula;
    FinalizaOxFastScriptAbs();
    EXPECT_TRUE(FormulaNome.isEmpty());
    EXPECT_TRUE(FormulaTexto.isEmpty());
}

TEST_F(Pacotes, ScriptDataStartClearedAndAreFilledByTheirOwner) {
    ToxDadosFS dados;
    EXPECT_EQ(dados.Mes + dados.Ano + dados.Organizacao + dados.Filial + dados.Usuario, 0);
    EXPECT_TRUE(dados.NomeUsuario.isEmpty() && dados.ComputadorAplicacao.isEmpty());
    dados.GetDados();  // nothing without a handler
    // GetDados hands the object itself to OnGetDados, which fills whatever fields it chooses.
    dados.OnGetDados = [](ToxDadosFS* d) {
        d->Mes = 7;
        d->NomeUsuario = QStringLiteral("ANA");
    };
    dados.GetDados();
    EXPECT_EQ(dados.Mes, 7);
    EXPECT_EQ(dados.NomeUsuario, QStringLiteral("ANA"));
}

TEST_F(Pacotes, TheBaseReportModulePrintsNothing) {
    ASSERT_NE(RelatorioAtual, nullptr);
    classes::TComponent grid;
    // Tag 5 is a marker: the base ImprimeGrid must leave it, whereas the package's report class
    // sets it to 1.
    grid.SetTag(5);
    RelatorioAtual->ImprimeGrid(&grid, QStringLiteral("CFG"), QStringLiteral("Título"));
    EXPECT_EQ(grid.Tag(), 5);
    EXPECT_EQ(RelatorioAtual->ClassName(), QStringLiteral("TDM_OxReportAbs"));
}

TEST_F(Pacotes, PrintingWithoutTheReportPackageSaysSoAndKeepsTheReportObject) {
    // The fresh folder holds no libOxReport.so, so the package cannot be found.
    ASSERT_FALSE(classes::PackageExists(QStringLiteral("OxReport.bpl")));
    TDM_OxReportAbs* antes = RelatorioAtual;
    classes::TComponent grid;
    try {
        // ImprimeGridRelatorio tries to load OxReport.bpl and throws EPackageError when it cannot;
        // RelatorioAtual must still be the object from before.
        ImprimeGridRelatorio(&grid, QStringLiteral("CFG"), QStringLiteral("Título"));
        ADD_FAILURE() << "printed without the report package";
    } catch (const classes::EPackageError& e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Não foi possível carregar o pacote OxReport.bpl."))) << e.Message.toStdString();
    }
    EXPECT_FALSE(classes::PackageLoaded(QStringLiteral("OxReport.bpl")));
    EXPECT_EQ(RelatorioAtual, antes);
}

TEST_F(Pacotes, MissingOrBrokenPackageRaisesThePackageError) {
    // A file under the package's library name that is not a shared library: PackageExists is true
    // for Quebrado.bpl, yet loading fails.
    QFile lixo(pasta.filePath(QStringLiteral("libQuebrado.so")));
    ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
    lixo.write("not a shared library");
    lixo.close();
    // A present but broken file and an absent one must both raise EPackageError naming the package
    // and leave it unloaded.
    const struct { const char* pacote; bool existe; } casos[] = {{"Quebrado.bpl", true}, {"Inexistente.bpl", false}};
    for (const auto& c : casos) {
        const QString nome = QString::fromLatin1(c.pacote);
        EXPECT_EQ(classes::PackageExists(nome), c.existe);
        try {
            classes::LoadPackage(nome);
            ADD_FAILURE() << c.pacote << " loaded";
        } catch (const classes::EPackageError& e) {
            EXPECT_TRUE(e.Message.contains(nome)) << e.Message.toStdString();
        }
        EXPECT_FALSE(classes::PackageLoaded(nome));
    }
}

TEST_F(Pacotes, APackageBesideTheExecutableTakesOverPrinting) {
    // The library named by PACOTE_RELATORIO_TESTE is copied in as libOxReport.so, the file that
    // OxReport.bpl maps to.
    ASSERT_TRUE(QFile::copy(QStringLiteral(PACOTE_RELATORIO_TESTE), pasta.filePath(QStringLiteral("libOxReport.so"))));
    ASSERT_EQ(classes::GetClass(QStringLiteral("TDM_OxReport")), nullptr);

    // PreparaRelatorio loads the package, which registers TDM_OxReport, and replaces
    // RelatorioAtual with a new object of that class.
    PreparaRelatorio();
    EXPECT_TRUE(classes::PackageLoaded(QStringLiteral("OxReport.bpl")));
    ASSERT_NE(RelatorioAtual, nullptr);
    EXPECT_EQ(RelatorioAtual->ClassName(), QStringLiteral("TDM_OxReport"));
    EXPECT_TRUE(RelatorioAtual->InheritsFrom(QStringLiteral("TDM_OxReportAbs")));
    classes::TComponent grid;
    RelatorioAtual->ImprimeGrid(&grid, QStringLiteral("GRID_CLIENTES"), QStringLiteral("Clientes"));
    // The package's ImprimeGrid sets the grid's Tag to 1 and stores the config name and title
    // joined by | in UltimaImpressao.
    EXPECT_EQ(grid.Tag(), 1);
    EXPECT_EQ(classes::GetPropValue(RelatorioAtual, QStringLiteral("UltimaImpressao")).AsString(),
              QStringLiteral("GRID_CLIENTES|Clientes"));
    // Instancias is read as a published property by name, counting the report objects made from
    // the package's class.
    const int instancias = classes::GetPropValue(RelatorioAtual, QStringLiteral("Instancias")).AsInteger();

    // Registered now: nothing is loaded again, but a new report object is made.
    ASSERT_TRUE(QFile::remove(pasta.filePath(QStringLiteral("libOxReport.so"))));
    // With the class registered and the file deleted, PreparaRelatorio needs no load and still
    // creates one more instance.
    EXPECT_NO_THROW(PreparaRelatorio());
    EXPECT_EQ(RelatorioAtual->ClassName(), QStringLiteral("TDM_OxReport"));
    EXPECT_EQ(classes::GetPropValue(RelatorioAtual, QStringLiteral("Instancias")).AsInteger(), instancias + 1);

    // Give the other tests the program's own report class back.
    ClasseRelatorio = TDM_OxReportAbs::StaticClassInfo();
    // These globals outlive the test, so the base class is restored and a base report object made
    // before later tests run.
    PreparaRelatorio();
}

}  // namespace
