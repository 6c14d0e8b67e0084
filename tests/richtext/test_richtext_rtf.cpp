// The RTF converter against hand-written RTF and against LibreOffice, which
// must open what we write and write what we read.
#include "LibreOffice.h"
#include "richtext/RichEdit.h"
#include "richtext/Rtf.h"
#include "rtl/SysUtils.h"
#include "ui/Forms.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace richtext;

namespace {

// The character format at the first occurrence of `texto`.
QTextCharFormat FormatoEm(const QTextDocument& doc, const QString& texto) {
    const QTextCursor c = doc.find(texto);
    EXPECT_FALSE(c.isNull()) << "text not found: " << texto.toStdString();
    if (c.isNull()) return {};
    QTextCursor dentro(c);
    dentro.setPosition(c.selectionStart() + 1);
    return dentro.charFormat();
}

Qt::Alignment AlinhamentoEm(const QTextDocument& doc, const QString& texto) {
    const QTextCursor c = doc.find(texto);
    return c.isNull() ? Qt::Alignment() : c.block().blockFormat().alignment();
}

QString Familia(const QTextCharFormat& f) {
    const QStringList l = f.fontFamilies().toStringList();
    return l.isEmpty() ? QString() : l.first();
}

void Aplica(TRichEdit& e, const QString& texto, const std::function<void()>& formata) {
    const int ini = e.Text().indexOf(texto);
    ASSERT_GE(ini, 0);
    e.SetSelStart(ini);
    e.SetSelLength(texto.size());
    formata();
}

const QString kUnicode = QStringLiteral("ação € – Ωμέγα 日本");

// What a user of the editor makes: four paragraphs with the formats we check.
void MontaDocumento(TRichEdit& e) {
    e.SetText(QStringLiteral("Negrito Itálico Sublinhado\nCentro em Courier\nDireita vermelha\n") + kUnicode);
    Aplica(e, "Negrito", [&] { e.SelAttributes().SetStyle(ui::fsBold); });
    Aplica(e, "Itálico", [&] { e.SelAttributes().SetStyle(ui::fsItalic); });
    Aplica(e, "Sublinhado", [&] { e.SelAttributes().SetStyle(ui::fsUnderline); });
    Aplica(e, "Centro em Courier", [&] {
        e.SelAttributes().SetName("Courier New");
        e.SelAttributes().SetSize(14);
        e.Paragraph().SetAlignment(ui::taCenter);
    });
    Aplica(e, "Direita vermelha", [&] {
        e.SelAttributes().SetColor(ui::clRed);
        e.SelAttributes().SetSize(18);
        e.Paragraph().SetAlignment(ui::taRightJustify);
    });
}

}  // namespace

TEST(RtfLeitura, HandWrittenRtfGivesTheFormatsItsControlWordsName) {
    ui::EnsureQtApplication();
    struct Caso {
        const char* nome;
        QByteArray rtf;
        QString texto;
        bool negrito, italico, sublinhado;
        QString fonte;
        double pontos;
        Qt::Alignment alinhamento;
    };
    const QByteArray tabela = "{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern{\\*\\panose 02070309}Courier New;}}";
    const std::vector<Caso> casos = {
        {"bold on and off", "{\\rtf1\\ansi" + tabela + "\\f0\\fs20 a \\b forte\\b0  b\\par}", "forte", true, false,
         false, "Arial", 10, Qt::AlignLeft},
        {"group keeps italic inside", "{\\rtf1\\ansi" + tabela + "\\f0 x {\\i inclinado} y\\par}", "inclinado", false,
         true, false, "Arial", 12, Qt::AlignLeft},
        {"underline then ulnone", "{\\rtf1" + tabela + "\\ul sub\\ulnone  n\\par}", "sub", false, false, true,
         "Arial", 12, Qt::AlignLeft},
        {"second font and size, centred", "{\\rtf1" + tabela + "\\pard\\qc\\f1\\fs28 meio\\par}", "meio", false,
         false, false, "Courier New", 14, Qt::AlignHCenter},
        {"right aligned paragraph", "{\\rtf1" + tabela + "\\pard\\qr dir\\par}", "dir", false, false, false, "Arial",
         12, Qt::AlignRight},
        {"code page escapes", "{\\rtf1\\ansi\\ansicpg1252" + tabela + " a\\'e7\\'e3o \\'80\\par}", "ação €", false,
         false, false, "Arial", 12, Qt::AlignLeft},
        {"unicode with fallback skipped", "{\\rtf1" + tabela + "\\uc1 \\u937?\\u-3?x\\par}",
         QString(QChar(0x3A9)) + QChar(0xFFFD) + "x", false, false, false, "Arial", 12, Qt::AlignLeft},
        {"plain resets", "{\\rtf1" + tabela + "\\b\\i\\f1 a\\plain  limpo\\par}", "limpo", false, false, false,
         "Arial", 12, Qt::AlignLeft},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTextDocument doc;
        RtfParaDocumento(c.rtf, doc);
        const QTextCharFormat f = FormatoEm(doc, c.texto);
        EXPECT_EQ(f.fontWeight() >= QFont::Bold, c.negrito);
        EXPECT_EQ(f.fontItalic(), c.italico);
        EXPECT_EQ(f.fontUnderline(), c.sublinhado);
        EXPECT_EQ(Familia(f), c.fonte);
        EXPECT_DOUBLE_EQ(f.fontPointSize(), c.pontos);
        EXPECT_EQ(AlinhamentoEm(doc, c.texto), c.alinhamento);
    }
}

TEST(RtfLeitura, BinaryDataInsideAPictureIsSkipped) {
    ui::EnsureQtApplication();
    QByteArray rtf = "{\\rtf1 antes{\\pict\\bin4 ";
    rtf += QByteArray("}{\x00\\", 4);
    rtf += "}depois\\par}";
    QTextDocument doc;
    RtfParaDocumento(rtf, doc);
    EXPECT_EQ(doc.toPlainText(), "antesdepois");
}

TEST(RtfEscrita, TextSurvivesWritingAndReadingBack) {
    ui::EnsureQtApplication();
    const QString casos[] = {
        "chaves {} e barra \\ invertida",
        "acentos: ção ÁÉÍÓÚ ü ñ € „aspas“ – —",
        "grego Ωμέγα, cirílico Жизнь, japonês 日本語, emoji 😀",
        "tab\tdentro",
        "",
    };
    for (const QString& texto : casos) {
        SCOPED_TRACE(texto.toStdString());
        QTextDocument origem;
        origem.setPlainText(texto + "\nsegunda linha");
        const QByteArray rtf = DocumentoParaRtf(origem);
        for (char c : rtf) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "RTF is 7-bit text";
        QTextDocument lido;
        RtfParaDocumento(rtf, lido);
        EXPECT_EQ(lido.toPlainText(), texto + "\nsegunda linha");
    }
}

TEST(RtfLeitura, DamagedRtfRaisesAndLeavesTheDocumentAlone) {
    ui::EnsureQtApplication();
    for (const QByteArray& ruim : {QByteArray("texto simples"), QByteArray("{\\rtf1 sem fim {\\b x}"),
                                   QByteArray("{\\rtf1 a}}}"), QByteArray()}) {
        QTextDocument doc;
        doc.setPlainText("antes");
        EXPECT_THROW(RtfParaDocumento(ruim, doc), rtl::Exception) << ruim.toStdString();
        EXPECT_EQ(doc.toPlainText(), "antes");
    }
}

TEST(RtfLibreOffice, WhatTheEditWritesOpensInLibreOfficeWithItsFormats) {
    ui::EnsureQtApplication();
    TRichEdit e;
    MontaDocumento(e);
    const QString pasta = teste::PastaSaida("escrita");
    const QString rtf = pasta + "/documento.rtf";
    e.SaveToFile(rtf);
    const QString fodt = teste::ConverteComLibreOffice(rtf, "fodt", "fodt", pasta);
    ASSERT_FALSE(fodt.isEmpty());
    const auto trechos = teste::LeFodt(fodt);

    auto negrito = teste::FormatoDoTrecho(trechos, "Negrito");
    EXPECT_EQ(negrito.value("font-weight"), "bold");
    EXPECT_NE(negrito.value("font-style"), "italic");
    auto italico = teste::FormatoDoTrecho(trechos, "Itálico");
    EXPECT_EQ(italico.value("font-style"), "italic");
    EXPECT_NE(italico.value("font-weight"), "bold");
    auto sub = teste::FormatoDoTrecho(trechos, "Sublinhado");
    EXPECT_EQ(sub.value("text-underline-style"), "solid");
    auto centro = teste::FormatoDoTrecho(trechos, "Centro em Courier");
    EXPECT_EQ(centro.value("font-name"), "Courier New");
    EXPECT_EQ(centro.value("font-size"), "14pt");
    EXPECT_EQ(centro.value("text-align"), "center");
    auto direita = teste::FormatoDoTrecho(trechos, "Direita vermelha");
    EXPECT_EQ(direita.value("font-size"), "18pt");
    EXPECT_EQ(direita.value("color"), "#ff0000");
    EXPECT_EQ(direita.value("text-align"), "end");
    bool achou = false;
    for (const auto& t : trechos) achou = achou || t.texto.contains(kUnicode);
    EXPECT_TRUE(achou) << "the non-Latin paragraph did not survive";
}

TEST(RtfLibreOffice, RtfWrittenByLibreOfficeIsReadWithItsFormats) {
    ui::EnsureQtApplication();
    const QString pasta = teste::PastaSaida("leitura");
    const QString html = pasta + "/origem.html";
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral(
                "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                "<p style=\"font-family:'Liberation Sans'; font-size:10pt\"><b>Negrito</b> <i>Itálico</i> "
                "<u>Sublinhado</u></p>"
                "<p align=\"center\"><span style=\"font-family:'Courier New'; font-size:14pt\">Centro em "
                "Courier</span></p>"
                "<p align=\"right\"><span style=\"font-size:18pt; color:#ff0000\">Direita vermelha</span></p>"
                "<p>%1</p></body></html>")
                .arg(kUnicode)
                .toUtf8());
    f.close();
    const QString rtf = teste::ConverteComLibreOffice(html, "rtf", "rtf", pasta,
                                                      {"--infilter=HTML (StarWriter)"});
    ASSERT_FALSE(rtf.isEmpty());
    TRichEdit e;
    QFile r(rtf);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    e.LoadFromBytes(r.readAll());
    const QTextDocument& doc = e.Document();

    EXPECT_GE(FormatoEm(doc, "Negrito").fontWeight(), QFont::Bold);
    EXPECT_FALSE(FormatoEm(doc, "Negrito").fontItalic());
    EXPECT_TRUE(FormatoEm(doc, "Itálico").fontItalic());
    EXPECT_LT(FormatoEm(doc, "Itálico").fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatoEm(doc, "Sublinhado").fontUnderline());
    EXPECT_FALSE(FormatoEm(doc, "Negrito").fontUnderline());
    EXPECT_EQ(Familia(FormatoEm(doc, "Centro em Courier")), "Courier New");
    EXPECT_DOUBLE_EQ(FormatoEm(doc, "Centro em Courier").fontPointSize(), 14);
    EXPECT_EQ(AlinhamentoEm(doc, "Centro em Courier"), Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(FormatoEm(doc, "Direita vermelha").fontPointSize(), 18);
    EXPECT_EQ(FormatoEm(doc, "Direita vermelha").foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(AlinhamentoEm(doc, "Direita vermelha"), Qt::AlignRight);
    EXPECT_EQ(AlinhamentoEm(doc, "Negrito"), Qt::AlignLeft);
    EXPECT_TRUE(doc.toPlainText().contains(kUnicode)) << doc.toPlainText().toStdString();
}
