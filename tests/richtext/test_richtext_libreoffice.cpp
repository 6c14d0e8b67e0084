// A memo edited as a user edits it: the framework started as the program
// starts it, the memo cell of the framework's grid double-clicked, one key
// typed in the editor that opens, "Fechar" clicked and the real save box
// answered. LibreOffice reads the memo before and after: the two readings
// differ only in the typed key.
#include "CaixasMensagem.h"
#include "EntradaJanela.h"
#include "IniciaFramework.h"
#include "LibreOffice.h"
#include "framework/controls/cOxDBGrid.h"
#include "framework/forms/uFormEditRich2.h"
#include "framework/services/cOxClientDataSet.h"
#include "ui/Screen.h"

#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

class Lista : public ui::TForm {
    OX_OBJECT(Lista, ui::TForm)
public:
    using ui::TForm::TForm;
};

// Every feature a user's word processor may put in a memo that the editor
// shows or keeps, as WordPad writes them: page, column and section breaks,
// hidden text, highlighted and shaded backgrounds, tab stops, paragraph
// borders, keep with next, capitals, small capitals, double, dotted and
// word underline, letter spacing, outline, shadow and a table row with a
// merged cell.
const char* const kWordPad =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\r\n"
    "{\\colortbl ;\\red255\\green255\\blue0;\\red0\\green176\\blue80;}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 one\\sect two\\column three\\page four\\par\r\n"
    "\\pard\\pagebb after a page break\\par\r\n"
    "\\pard Visible {\\v hidden text} end\\par\r\n"
    "\\pard\\highlight1 yellow\\highlight0  and {\\chcbpat2 green back}\\par\r\n"
    "\\pard\\tx1440\\tqr\\tx4320 a\\tab b\\tab c\\par\r\n"
    "\\pard\\brdrt\\brdrs\\brdrw10\\brsp20 \\brdrb\\brdrs\\brdrw10\\brsp20 bordered\\par\r\n"
    "\\pard\\keepn kept with next\\par\r\n"
    "\\pard {\\caps caps} {\\scaps small caps} {\\uldb double} {\\uld dotted} {\\ulw word under} "
    "{\\expndtw40 spaced} {\\outl outline} {\\shad shadow}\\par\r\n"
    "\\trowd\\trgaph108\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl A1\\cell B1\\cell C1\\cell\\row\r\n"
    "\\trowd\\trgaph108\\cellx4000\\cellx6000\\pard\\intbl AB2\\cell C2\\cell\\row\r\n"
    "\\pard Last\\par\r\n}\r\n";

class RichLidoPeloLibreOffice : public ::testing::Test {
protected:
    void SetUp() override { teste::IniciaFrameworkComoPrograma(); }

    // The memo as the user leaves it: a list of two records whose second
    // holds `memo`, its memo cell double-clicked, Ctrl+End and "." typed in
    // the editor, "Fechar" clicked and the save question answered with OK.
    QByteArray EditaComoUsuario(const QByteArray& memo, const QString& pasta) {
        Lista form(nullptr);
        form.SetName("FormaMemos");
        form.SetBounds(0, 0, 560, 260);
        auto* ds = new TOxClientDataSet(&form);
        ds->SetName("CDS_Memo_");
        ds->FieldDefs().Add("CODIGO", data::ftInteger);
        ds->FieldDefs().Add("OBS", data::ftMemo);
        ds->CreateDataSet();
        ds->FieldByName("OBS")->SetDisplayLabel(QString::fromUtf8("Observação"));
        for (int i = 1; i <= 2; ++i) {
            ds->Append();
            ds->FieldByName("CODIGO")->SetAsInteger(i);
            static_cast<data::TBlobField*>(ds->FieldByName("OBS"))->SetAsBytes(i == 2 ? memo : QByteArray("{\\rtf1 outro}"));
            ds->Post();
        }
        ds->First();
        auto* fonte = new data::TDataSource(&form);
        fonte->SetDataSet(ds);
        auto* grid = new TOxDBGrid(&form);
        grid->SetName("Gr_Memos");
        grid->SetParent(&form);
        grid->SetBounds(8, 8, 540, 200);
        grid->BeginLoading();
        grid->Loaded();
        grid->SetDataSource(fonte);
        form.Show();
        QCoreApplication::processEvents();
        auto* vista = static_cast<QTableView*>(grid->Handle());
        teste::DuploCliqueJanela(vista->viewport(), vista->visualRect(vista->model()->index(1, 1)).center());
        TFormEditRich* editor = nullptr;
        for (int i = 0; i < ui::Screen->FormCount(); ++i)
            if (auto* e = dynamic_cast<TFormEditRich*>(ui::Screen->Forms(i))) editor = e;
        if (!editor) {
            ADD_FAILURE() << "the double click opened no editor";
            return {};
        }
        EXPECT_EQ(ds->FieldByName("CODIGO")->AsInteger(), 2);
        editor->Handle()->activateWindow();
        QWidget* w = editor->oxDBRichEdit->Handle();
        w->setFocus();
        QCoreApplication::processEvents();
        verificaOQueOEditorMostra(editor->oxDBRichEdit->Document());
        teste::TeclaJanela(w, Qt::Key_End, {}, Qt::ControlModifier);
        teste::TeclaJanela(w, Qt::Key_Period, ".");
        editor->SetBounds(0, 0, 520, 480);
        QCoreApplication::processEvents();
        editor->Handle()->grab().save(pasta + "/editor.png");
        {
            teste::LeitorCaixas caixas;
            teste::CliqueJanela(editor->Bo_Fechar);
            EXPECT_EQ(caixas.Textos, QStringList{QString::fromUtf8("Deseja Salvar as Alterações???")});
        }
        EXPECT_FALSE(editor->Handle()->isVisible());
        const QByteArray salvo = static_cast<data::TBlobField*>(ds->FieldByName("OBS"))->AsBytes();
        ds->Cancel();
        delete editor;
        return salvo;
    }

    // The editor shows what it can: hidden text hidden, the backgrounds, the
    // dotted underline, the tab stops and the page break.
    static void verificaOQueOEditorMostra(const QTextDocument& doc) {
        EXPECT_FALSE(doc.toPlainText().contains("hidden text"));
        EXPECT_TRUE(doc.toPlainText().contains("Visible"));
        const QTextCursor amarelo = doc.find("yellow");
        ASSERT_FALSE(amarelo.isNull());
        EXPECT_EQ(amarelo.charFormat().background().color(), QColor(255, 255, 0));
        const QTextCursor pontos = doc.find("dotted");
        ASSERT_FALSE(pontos.isNull());
        EXPECT_EQ(pontos.charFormat().underlineStyle(), QTextCharFormat::DotLine);
        EXPECT_EQ(doc.find("a\tb").block().blockFormat().tabPositions().size(), 2);
        const QTextBlock quatro = doc.find("four").block();
        EXPECT_TRUE((quatro.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) ||
                    (quatro.previous().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter));
    }
};

// The lines of `antes` and `depois` around their first difference.
std::string Diferenca(const QStringList& antes, const QStringList& depois) {
    qsizetype i = 0;
    while (i < antes.size() && i < depois.size() && antes[i] == depois[i]) ++i;
    if (i == antes.size() && i == depois.size()) return {};
    std::string r = "first difference at line " + std::to_string(i) + "\n";
    for (qsizetype k = std::max<qsizetype>(0, i - 2); k < std::min(antes.size(), i + 3); ++k)
        r += "  before: " + antes[k].toStdString() + "\n";
    for (qsizetype k = std::max<qsizetype>(0, i - 2); k < std::min(depois.size(), i + 3); ++k)
        r += "  after:  " + depois[k].toStdString() + "\n";
    return r;
}

}  // namespace

// One memo as WordPad writes it, one as LibreOffice writes it from a flat
// ODF text that holds the same features and a heading, lists, a picture,
// strikeout, super- and subscripts, colours, fonts, alignment and several
// scripts.
TEST_F(RichLidoPeloLibreOffice, OneKeyAndOkChangeNothingElseOfTheMemo) {
    if (teste::CaminhoSoffice().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed; scripts/setup.sh installs it";
    const QString pasta = teste::PastaSaida("intocado");
    const QString rtfLo = teste::ConverteComLibreOffice(QStringLiteral(PASTA_FONTES "/intocado.fodt"), "rtf", "rtf", pasta);
    QFile arq(rtfLo);
    ASSERT_TRUE(arq.open(QIODevice::ReadOnly));
    const std::vector<std::pair<QString, QByteArray>> memos{{"wordpad", kWordPad}, {"libreoffice", arq.readAll()}};
    QStringList antes, depois;
    for (const auto& [nome, memo] : memos) {
        QFile a(pasta + '/' + nome + "-antes.rtf");
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        a.write(memo);
        antes << a.fileName();
    }
    for (const auto& [nome, memo] : memos) {
        SCOPED_TRACE(nome.toStdString());
        QDir().mkpath(pasta + '/' + nome);
        const QByteArray salvo = EditaComoUsuario(memo, pasta + '/' + nome);
        ASSERT_FALSE(salvo.isEmpty());
        QFile d(pasta + '/' + nome + "-depois.rtf");
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write(salvo);
        depois << d.fileName();
    }
    // Before and after in one run of LibreOffice.
    const QStringList lidos = teste::ConverteVariosComLibreOffice(antes + depois, "fodt", "fodt", pasta + "/lido");
    ASSERT_EQ(lidos.size(), 4);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(memos[i].first.toStdString());
        QStringList a = teste::DocumentoFodt(lidos[i]);
        const QStringList b = teste::DocumentoFodt(lidos[2 + i]);
        ASSERT_FALSE(a.isEmpty());
        for (const auto& [linhas, caminho] : {std::pair{a, lidos[i]}, std::pair{b, lidos[2 + i]}}) {
            QFile t(caminho + ".linhas");  // to read when they differ
            if (t.open(QIODevice::WriteOnly)) t.write(linhas.join('\n').toUtf8());
        }
        // The typed key: a "." at the end of the last text.
        qsizetype ultimo = a.size() - 1;
        while (ultimo >= 0 && !a[ultimo].trimmed().startsWith("texto: ")) --ultimo;
        ASSERT_GE(ultimo, 0);
        ASSERT_TRUE(a[ultimo].endsWith("Last")) << a[ultimo].toStdString();
        a[ultimo] += '.';
        EXPECT_EQ(b.size(), a.size());
        EXPECT_TRUE(a == b) << Diferenca(a, b);
    }
}
