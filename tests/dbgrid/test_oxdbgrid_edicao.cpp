// Cells of the framework's list grid edited as a user edits them, on the
// people's table of the stand-in application server: the form on screen, a
// cell opened by F2, by typing or by a double click, keys typed into the
// framework's own editors, Enter, Tab or Escape, then the record posted and
// saved and the row read back from the server's SQLite database.
#include "tests/IniciaFramework.h"
#include "framework/controls/cOxDBGrid.h"
#include "framework/controls/cOxDataControls.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxFields.h"
#include "framework/services/cUtil.h"
#include "tests/CaixasMensagem.h"
#include "tests/EntradaJanela.h"
#include "tests/grades/LayoutsServidor.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using rtl::String;
using rtl::Variant;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class FormCadastro : public ui::TForm {
    OX_OBJECT(FormCadastro, ui::TForm)
public:
    using ui::TForm::TForm;
};

// Columns as the grid shows the query's fields.
enum Coluna { cCodigo, cNome, cCadastro, cLimite };

class GradeEdicao : public LayoutsServidor {
protected:
    void SetUp() override {
        LayoutsServidor::SetUp();
        teste::IniciaFrameworkComoPrograma();
        app.Provedores()->Executa(QStringLiteral("DELETE FROM OXGLO.GLO_PESSOA"));
        app.Provedores()->Executa(QStringLiteral(
            "INSERT INTO OXGLO.GLO_PESSOA (PES_IN_CODIGO, PES_ST_NOME, CID_IN_CODIGO, PES_DT_CADASTRO, PES_RE_LIMITE, "
            "PES_CH_ATIVO) VALUES (1, 'Ana', 1, '2024-03-05', 10.5, 'S'), (2, 'Bruno', 2, '2023-12-31', NULL, 'N'), "
            "(3, 'Carla', 1, NULL, -3.25, 'S')"));
        form = new FormCadastro(nullptr);
        form->SetName(QStringLiteral("FormCadastro"));
        form->SetBounds(0, 0, 620, 240);
        cds = new TOxClientDataSet(form);
        cds->SetName(QStringLiteral("CdsPessoas"));
        cds->SetServidorRemoto(servidor.get());
        cds->TableOwner = QStringLiteral("OXGLO");
        cds->TableName = QStringLiteral("GLO_PESSOA");
        cds->SQL().SetText(QStringLiteral(
            "SELECT PES_IN_CODIGO, PES_ST_NOME, PES_DT_CADASTRO, PES_RE_LIMITE FROM OXGLO.GLO_PESSOA ORDER BY PES_IN_CODIGO"));
        cds->Open();
        // As the designer left them: the name's column no wider than the form.
        cds->FieldByName(QStringLiteral("PES_ST_NOME"))->SetDisplayWidth(20);
        fonte = new data::TDataSource(form);
        fonte->SetDataSet(cds);
        grade = new TOxDBGrid(form);
        grade->SetName(QStringLiteral("GrPessoas"));
        grade->SetParent(form);
        grade->SetBounds(8, 8, 600, 200);
        grade->SetDataSource(fonte);
        form->Show();
        form->Handle()->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override {
        delete form;
        LayoutsServidor::TearDown();
    }
    QTableView* vista() { return static_cast<QTableView*>(grade->Handle()); }
    QPoint celula(int linha, int coluna) { return vista()->visualRect(vista()->model()->index(linha, coluna)).center(); }
    // A click on a cell through the window system.
    void clica(int linha, int coluna) { teste::CliqueJanela(vista()->viewport(), celula(linha, coluna)); }
    QWidget* foco() { return QApplication::focusWidget(); }
    void tecla(Qt::Key k) {
        QTest::keyClick(foco(), k);
        QApplication::processEvents();
    }
    // Each key goes where the focus is when it is typed, as the keyboard's do.
    void digita(const char* texto) {
        for (const QChar c : QString::fromUtf8(texto)) {
            QTest::keyClick(foco(), c.toLatin1());
            QApplication::processEvents();
        }
    }
    String texto() {
        auto* e = qobject_cast<QLineEdit*>(foco());
        return e ? e->text() : QStringLiteral("(no line edit)");
    }
    String classeEditor() {
        ui::TWinControl* e = grade->CellEditor();
        return e ? e->ClassName() : QStringLiteral("(no editor)");
    }
    data::TField* campo(const char* nome) { return cds->FieldByName(QString::fromLatin1(nome)); }
    // The form saves: the record is posted and the changes go to the server.
    void salva() {
        if (cds->State() != data::dsBrowse) cds->Post();
        ASSERT_EQ(cds->ApplyUpdates(0), 0);
    }
    String noBanco(const char* coluna, int codigo) {
        return rtl::VarToStr(app.Provedores()->Consulta(
            QStringLiteral("SELECT %1 FROM OXGLO.GLO_PESSOA WHERE PES_IN_CODIGO = %2").arg(QString::fromLatin1(coluna)).arg(codigo)));
    }

    FormCadastro* form = nullptr;
    TOxClientDataSet* cds = nullptr;
    data::TDataSource* fonte = nullptr;
    TOxDBGrid* grade = nullptr;
};

TEST_F(GradeEdicao, ANumberCellIsEditedWithTheFrameworksNumberEditAndReachesTheDatabase) {
    // Ana's limit: F2 opens it as the framework's number edit, with the decimal comma.
    clica(0, cLimite);
    tecla(Qt::Key_F2);
    ASSERT_EQ(classeEditor(), "TOxDBNumEdit");
    EXPECT_EQ(texto(), "10,50");
    // The whole text is selected: what is typed replaces it; "." is the decimal comma and a letter is refused.
    digita("1234x.5");
    EXPECT_EQ(texto(), "1.234,50");
    EXPECT_TRUE(vista()->grab().save(QDir::current().absoluteFilePath(QStringLiteral("grade_editando_numero.png"))));
    tecla(Qt::Key_Return);
    EXPECT_EQ(classeEditor(), "(no editor)");
    EXPECT_EQ(foco(), vista());
    EXPECT_DOUBLE_EQ(campo("PES_RE_LIMITE")->AsFloat(), 1234.5);
    EXPECT_EQ(vista()->model()->index(0, cLimite).data().toString(), campo("PES_RE_LIMITE")->DisplayText());

    // Bruno's empty limit: typing opens the cell, Tab leaves it for the next column.
    tecla(Qt::Key_Down);
    ASSERT_EQ(campo("PES_ST_NOME")->AsString(), "Bruno");
    EXPECT_EQ(cds->State(), data::dsBrowse) << "leaving Ana's row posted it";
    digita("7,25");
    EXPECT_EQ(classeEditor(), "TOxDBNumEdit");
    tecla(Qt::Key_Escape);
    EXPECT_EQ(classeEditor(), "(no editor)");
    EXPECT_TRUE(campo("PES_RE_LIMITE")->IsNull()) << "Escape leaves the field as it was";
    digita("8,75");
    EXPECT_EQ(texto(), "8,75");
    tecla(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(campo("PES_RE_LIMITE")->AsFloat(), 8.75);

    // Carla's limit opened and left untouched stays as stored.
    tecla(Qt::Key_Down);
    ASSERT_EQ(campo("PES_ST_NOME")->AsString(), "Carla");
    tecla(Qt::Key_F2);
    EXPECT_EQ(texto(), "-3,25");
    tecla(Qt::Key_Return);
    EXPECT_EQ(cds->State(), data::dsBrowse);

    salva();
    EXPECT_EQ(noBanco("CAST(PES_RE_LIMITE AS TEXT)", 1), "1234.5");
    EXPECT_EQ(noBanco("CAST(PES_RE_LIMITE AS TEXT)", 2), "8.75");
    EXPECT_EQ(noBanco("CAST(PES_RE_LIMITE AS TEXT)", 3), "-3.25");
}

TEST_F(GradeEdicao, ADateCellIsEditedWithTheFrameworksDateEditAndReachesTheDatabase) {
    clica(0, cCadastro);
    tecla(Qt::Key_F2);
    ASSERT_EQ(classeEditor(), "TOxDBDateEdit");
    EXPECT_EQ(texto(), "05/03/2024");
    tecla(Qt::Key_End);
    for (int i = 0; i < 10; ++i) tecla(Qt::Key_Backspace);
    digita("10/11/2025");
    // Up moves the date a day on, as the date edit does on a form.
    tecla(Qt::Key_Up);
    EXPECT_EQ(texto(), "11/11/2025");
    tecla(Qt::Key_Return);
    EXPECT_EQ(classeEditor(), "(no editor)");
    EXPECT_EQ(campo("PES_DT_CADASTRO")->AsDateTime(), rtl::EncodeDate(2025, 11, 11));
    salva();
    EXPECT_EQ(noBanco("substr(PES_DT_CADASTRO, 1, 10)", 1), "2025-11-11");
    EXPECT_EQ(noBanco("substr(PES_DT_CADASTRO, 1, 10)", 2), "2023-12-31");
}

TEST_F(GradeEdicao, TheDateEditsCalendarDropsDownInsideTheCellAndItsDayIsTaken) {
    clica(1, cCadastro);
    tecla(Qt::Key_F2);
    ASSERT_EQ(classeEditor(), "TOxDBDateEdit");
    auto* data = static_cast<TOxDBDateEdit*>(grade->CellEditor());
    QTest::keyClick(foco(), Qt::Key_Down, Qt::AltModifier);
    QApplication::processEvents();
    ASSERT_NE(data->JanelaCalendario(), nullptr) << "Alt+Down opens the calendar";
    EXPECT_EQ(grade->CellEditor(), data) << "the cell stays open under its calendar";
    // A day on in the calendar (from 31/12/2023), taken with Enter.
    QTest::keyClick(data->JanelaCalendario()->focusWidget(), Qt::Key_Right);
    QTest::keyClick(data->JanelaCalendario()->focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(data->JanelaCalendario(), nullptr);
    ASSERT_EQ(grade->CellEditor(), data);
    EXPECT_EQ(texto(), "01/01/2024");
    tecla(Qt::Key_Return);
    EXPECT_EQ(campo("PES_DT_CADASTRO")->AsDateTime(), rtl::EncodeDate(2024, 1, 1));
    salva();
    EXPECT_EQ(noBanco("substr(PES_DT_CADASTRO, 1, 10)", 2), "2024-01-01");
}

TEST_F(GradeEdicao, ATextCellOpensOnADoubleClickAndTabMovesToTheNextColumn) {
    teste::DuploCliqueJanela(vista()->viewport(), celula(2, cNome));
    ASSERT_EQ(classeEditor(), "TOxDBEdit");
    ASSERT_EQ(campo("PES_IN_CODIGO")->AsInteger(), 3);
    tecla(Qt::Key_End);
    digita(" Dias");
    tecla(Qt::Key_Tab);
    EXPECT_EQ(campo("PES_ST_NOME")->AsString(), "Carla Dias");
    EXPECT_EQ(grade->SelectedIndex(), cCadastro);
    salva();
    EXPECT_EQ(noBanco("PES_ST_NOME", 3), "Carla Dias");
    EXPECT_EQ(noBanco("PES_ST_NOME", 1), "Ana");
}

TEST_F(GradeEdicao, ATakenCodeTypedInAnOpenCellKeepsTheUserInTheGridWhenHeClicksElsewhere) {
    cds->FieldUK = QStringLiteral("PES_IN_CODIGO");
    auto* codigo = dynamic_cast<TOxCampo*>(campo("PES_IN_CODIGO"));
    ASSERT_NE(codigo, nullptr);
    // The form's own rule: a code another person holds is taken.
    campo("PES_IN_CODIGO")->OnChange = [&](data::TField* f) { codigo->UKInValida = f->AsInteger() == 1 || f->AsInteger() == 2; };
    auto* outro = new ui::TEdit(form);
    outro->SetParent(form);
    outro->SetBounds(8, 212, 100, 18);
    QApplication::processEvents();
    // The program's message boxes: each one the user meets is read and closed with Enter.
    teste::LeitorCaixas caixas;
    auto espera = [] {
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
    };
    // Carla's code typed over with Bruno's, then a click on another control of the form.
    clica(2, cCodigo);
    digita("2");
    ASSERT_EQ(classeEditor(), "TOxDBNumEdit");
    teste::CliqueJanela(outro->Handle());
    espera();
    EXPECT_EQ(caixas.Textos, QStringList{QString::fromUtf8("%1 2 já está cadastrado.").arg(campo("PES_IN_CODIGO")->DisplayLabel())});
    EXPECT_EQ(caixas.Titulos, QStringList{QStringLiteral("Erro")}) << "the box is titled in the users' language";
    // The box closed, the window manager gives the form back its activation: the grid has the focus.
    form->Handle()->activateWindow();
    espera();
    EXPECT_EQ(foco(), vista());
    // A free code lets the user go.
    digita("4");
    tecla(Qt::Key_Return);
    teste::CliqueJanela(outro->Handle());
    espera();
    EXPECT_EQ(caixas.Textos.size(), 1);
    EXPECT_TRUE(outro->Focused());
    EXPECT_EQ(campo("PES_IN_CODIGO")->AsInteger(), 4);
}

TEST_F(GradeEdicao, AFormClosedWithACellStillOpenGoesCleanly) {
    clica(1, cNome);
    digita("Bia");
    ASSERT_EQ(classeEditor(), "TOxDBEdit");
    delete form;
    form = nullptr;
}

}  // namespace

TEST_F(GradeEdicao, AReadOnlyDatasetOpensNoCellEditorAndShowsNoError) {
    cds->SetReadOnly(true);
    teste::LeitorCaixas caixas;
    teste::DuploCliqueJanela(vista()->viewport(), celula(0, cNome));
    EXPECT_EQ(classeEditor(), "(no editor)");
    digita("Xy");
    clica(1, cCadastro);
    tecla(Qt::Key_F2);
    EXPECT_EQ(classeEditor(), "(no editor)");
    digita("01");
    EXPECT_TRUE(caixas.Textos.isEmpty()) << caixas.Textos.join('\n').toStdString();
    EXPECT_EQ(cds->State(), data::dsBrowse);
    EXPECT_EQ(noBanco("PES_ST_NOME", 1), "Ana");
}
