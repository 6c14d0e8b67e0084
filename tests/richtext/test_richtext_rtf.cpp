// The RTF converter against hand-written RTF and against LibreOffice, which
// must open what we write and write what we read.
#include "LibreOffice.h"
#include "VoltaRtf.h"
#include "richtext/RichEdit.h"
#include "richtext/Rtf.h"
#include "rtl/SysUtils.h"
#include "ui/Forms.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QTextCursor>
#include <QTextDocument>
#include <QCoreApplication>
#include <QTextEdit>

using namespace richtext;

namespace {

// The character format at the first occurrence of `texto`.
QTextCharFormat FormatoEm(const QTextDocument& doc, const QString& texto) {
    // doc.find returns a cursor selecting the first match, or a null cursor when the text is
    // absent. The EXPECT records that miss, and the default format returned just below makes the
    // caller's checks fail instead of reading from a null cursor.
    const QTextCursor c = doc.find(texto);
    EXPECT_FALSE(c.isNull()) << "text not found: " << texto.toStdString();
    if (c.isNull()) return {};
    QTextCursor dentro(c);
    // QTextCursor::charFormat gives the format of the character before the position, so stepping
    // one past selectionStart yields the format of the match's first character. For "forte" in "a
    // forte", that is the format of the "f". setPosition also drops the selection.
    dentro.setPosition(c.selectionStart() + 1);
    return dentro.charFormat();
}

Qt::Alignment AlinhamentoEm(const QTextDocument& doc, const QString& texto) {
    const QTextCursor c = doc.find(texto);
    // Gives the alignment of the paragraph (block) holding the first match, or an empty alignment
    // when the text is not found.
    return c.isNull() ? Qt::Alignment() : c.block().blockFormat().alignment();
}

QString Familia(const QTextCharFormat& f) {
    // Only the first listed family is compared. A format with no family set gives an empty string.
    const QStringList l = f.fontFamilies().toStringList();
    return l.isEmpty() ? QString() : l.first();
}

void Aplica(TRichEdit& e, const QString& texto, const std::function<void()>& formata) {
    // Looks up only the first occurrence of texto in the editor's text. A phrase that appears
    // twice formats only its first copy.
    const int ini = e.Text().indexOf(texto);
    // ASSERT_GE returns from this void helper on failure, so formata never runs on a selection at
    // position -1.
    ASSERT_GE(ini, 0);
    // SetSelStart comes before SetSelLength so the length is measured from the new start. The Sel*
    // calls made inside formata then act on exactly this range.
    e.SetSelStart(ini);
    e.SetSelLength(texto.size());
    formata();
}

// Mixes accented Latin, the euro sign, an en dash, Greek and CJK, so one paragraph checks
// characters outside Latin-1 and in several scripts.
const QString kUnicode = QStringLiteral("ação € – Ωμέγα 日本");

// What a user of the editor makes: four paragraphs with the formats we check.
void MontaDocumento(TRichEdit& e) {
    // Four paragraphs split by "\n". Aplica finds each phrase by its first occurrence, so every
    // phrase below appears once in this text.
    e.SetText(QStringLiteral("Negrito Itálico Sublinhado\nCentro em Courier\nDireita vermelha\n") + kUnicode);
    Aplica(e, "Negrito", [&] { e.SelAttributes().SetStyle(ui::fsBold); });
    Aplica(e, "Itálico", [&] { e.SelAttributes().SetStyle(ui::fsItalic); });
    Aplica(e, "Sublinhado", [&] { e.SelAttributes().SetStyle(ui::fsUnderline); });
    Aplica(e, "Centro em Courier", [&] {
        e.SelAttributes().SetName("Courier New");
        e.SelAttributes().SetSize(14);
        // Paragraph alignment applies to the paragraph holding the selection, so the whole second
        // paragraph is centred.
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
    // Each case gives an RTF source, the text to look for, and the formats expected on that text's
    // first character and paragraph.
    struct Caso {
        const char* nome;
        QByteArray rtf;
        QString texto;
        bool negrito, italico, sublinhado;
        QString fonte;
        double pontos;
        Qt::Alignment alinhamento;
    };
    // Two fonts: f0 is Arial, and f1 is Courier New. f1 holds a \* destination (panose) before its
    // name, which must be skipped for the name to read "Courier New".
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
        // SCOPED_TRACE adds the case name to any failure inside this iteration.
        SCOPED_TRACE(c.nome);
        QTextDocument doc;
        // A fresh document per case, so no format leaks from one case to the next.
        RtfParaDocumento(c.rtf, doc);
        const QTextCharFormat f = FormatoEm(doc, c.texto);
        // Bold is taken as any weight at or above QFont::Bold, not as one exact weight.
        EXPECT_EQ(f.fontWeight() >= QFont::Bold, c.negrito);
        EXPECT_EQ(f.fontItalic(), c.italico);
        EXPECT_EQ(f.fontUnderline(), c.sublinhado);
        EXPECT_EQ(Familia(f), c.fonte);
        EXPECT_DOUBLE_EQ(f.fontPointSize(), c.pontos);
        EXPECT_EQ(AlinhamentoEm(doc, c.texto), c.alinhamento);
    }
}

TEST(RtfLeitura, BinaryDataInsideAPictureIsNeitherTextNorGroups) {
    ui::EnsureQtApplication();
    // \bin4 announces four raw bytes: a closing brace, an opening brace, a NUL and a backslash.
    // The explicit length of 4 keeps the NUL in the array. The parser must take these bytes as
    // data, not as groups or control words.
    const QByteArray figura = QByteArray("{\\pict\\wmetafile8\\bin4 ") + QByteArray("}{\x00\\", 4) + "}";
    const QByteArray rtf = "{\\rtf1 antes" + figura + "depois\\par}";
    QTextDocument doc;
    RtfParaDocumento(rtf, doc);
    // A picture it cannot show stays in its place, as one character.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("antes") + QChar(QChar::ObjectReplacementCharacter) + "depois");
    // The raw bytes, braces and NUL included, must appear unchanged in what the writer produces.
    EXPECT_TRUE(DocumentoParaRtf(doc).contains(figura)) << "the picture is written back as it came";
}

// Our writer against LibreOffice's reader: the text LibreOffice finds in
// what we write, saved by it as UTF-8 text.
TEST(RtfLibreOffice, TextWeWriteIsTheTextLibreOfficeReads) {
    ui::EnsureQtApplication();
    // Cases cover RTF's special characters (braces and backslash), typographic punctuation,
    // several scripts, a character outside the BMP (the emoji) and a tab.
    const QStringList casos{
        "chaves {} e barra \\ invertida",
        "acentos: ção ÁÉÍÓÚ ü ñ € „aspas“ – —",
        "grego Ωμέγα, cirílico Жизнь, japonês 日本語, emoji 😀",
        "tab\tdentro",
    };
    const QString pasta = teste::PastaSaida("texto");
    QStringList arquivos;
    for (int i = 0; i < casos.size(); ++i) {
        QTextDocument origem;
        // A second paragraph is added so the paragraph break is checked as well as the text.
        origem.setPlainText(casos[i] + "\nsegunda linha");
        const QByteArray rtf = DocumentoParaRtf(origem);
        // Every byte written must be below 0x80. Anything outside ASCII therefore has to come out
        // as an escape.
        for (char c : rtf) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "RTF is 7-bit text";
        const QString arquivo = pasta + QStringLiteral("/caso%1.rtf").arg(i);
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rtf);
        arquivos << arquivo;
    }
    // All files are converted in one call. The loop below pairs textos[i] with casos[i], so the
    // list is taken in the order of arquivos.
    const QStringList textos = teste::ConverteVariosComLibreOffice(arquivos, "txt:Text (encoded):UTF8", "txt", pasta);
    ASSERT_EQ(textos.size(), casos.size());
    for (int i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(casos[i].toStdString());
        QFile f(textos[i]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString lido = QString::fromUtf8(f.readAll());
        // A UTF-8 byte-order mark at the start reads as U+FEFF and is dropped before comparing.
        if (lido.startsWith(QChar(0xFEFF))) lido.remove(0, 1);
        // Line ends are normalised to "\n" so the expected two-line string matches on any
        // platform.
        lido.replace("\r\n", "\n");
        // trimmed drops the trailing newline of the text export.
        EXPECT_EQ(lido.trimmed(), casos[i] + "\nsegunda linha");
    }
}

TEST(RtfLeitura, DamagedRtfRaisesAndLeavesTheDocumentAlone) {
    ui::EnsureQtApplication();
    // Cases: plain text with no RTF header, a group that is never closed, extra closing braces
    // after the document, and empty input.
    for (const QByteArray& ruim : {QByteArray("texto simples"), QByteArray("{\\rtf1 sem fim {\\b x}"),
                                   QByteArray("{\\rtf1 a}}}"), QByteArray()}) {
        QTextDocument doc;
        doc.setPlainText("antes");
        EXPECT_THROW(RtfParaDocumento(ruim, doc), rtl::Exception) << ruim.toStdString();
        // After the exception the document must still hold its earlier text, so the converter may
        // not change it before failing.
        EXPECT_EQ(doc.toPlainText(), "antes");
    }
}

// A wide row followed by rows that only say "\row": each would reuse the
// wide definition, so that a few KB build a million cells.
QByteArray LinhasSemDefinicao(int colunas, qsizetype bytes) {
    QByteArray r = "{\\rtf1\\ansi\\trowd";
    for (int c = 1; c <= colunas; ++c) r += "\\cellx" + QByteArray::number(c * 100);
    r += "\\pard\\intbl a\\cell\\row ";
    while (r.size() < bytes) r += "x\\row ";
    return r + "}";
}

// Damaged or hostile memos: each raises the converter's error or loads; a
// loaded one holds no more than its bytes could say (text, table cells, a
// page-sized picture, no negative spacing), is laid out, and what the writer
// makes of it is of like size and reads back to the same document.
TEST(RtfLeitura, DamagedInputRaisesOrLoadsWithinWhatItsBytesHold) {
    ui::EnsureQtApplication();
    const std::vector<std::pair<const char*, QByteArray>> casos{
        {"bin past the end", "{\\rtf1 a\\bin9223372036854775800 x}"},
        {"bin of the largest length", "{\\rtf1 \\bin9223372036854775807}"},
        {"bin of a length beyond any integer", "{\\rtf1 a\\bin99999999999999999999999 {x}}"},
        {"bin in a picture past the end", "{\\rtf1 {\\pict\\pngblip\\bin2147483647 ab}}"},
        {"rows reusing a wide row", LinhasSemDefinicao(200, 20000)},
        {"columns added to a long table", [] {
             // One column is defined, then 1500 one-cell rows. The last row gets 1500 cells, so a
             // table that widened every row to that width would hold about 1501 × 1500 cells.
             QByteArray r = "{\\rtf1\\trowd\\cellx100\\pard\\intbl a\\cell\\row ";
             for (int i = 0; i < 1500; ++i) r += "\\intbl b\\cell\\row ";
             for (int i = 0; i < 1500; ++i) r += "\\intbl c\\cell ";
             return r + "\\row}";
         }()},
        {"exact line spacing of the smallest integer", "{\\rtf1 \\sl-2147483648 a\\par}"},
        {"line spacing multiple of the largest integer", "{\\rtf1 \\sl2147483647\\slmult1 a\\par}"},
        {"picture of the largest size", "{\\rtf1 {\\pict\\pngblip\\picw2147483647\\pich2147483647"
                                        "\\picscalex2147483647\\picscaley2147483647 00}}"},
        {"picture a kilometre wide", "{\\rtf1 {\\pict\\pngblip\\picwgoal1000000\\pichgoal1000000 00}}"},
        {"font of the largest number", "{\\rtf1{\\fonttbl{\\f2147483647 Arial;}}\\f2147483647 a\\par b}"},
        {"font size of the largest number", "{\\rtf1 \\fs2147483647 a}"},
        {"hex escape taking a brace", "{\\rtf1 {\\stylesheet \\'}x}}\\pard a\\par}"},
        {"hex escape taking the last brace", "{\\rtf1 a\\'}"},
        {"list ids of the largest number", "{\\rtf1{\\*\\listtable{\\list\\listtemplateid2147483647{\\listlevel"
                                           "\\levelnfc0}\\listid2147483647}}{\\listoverridetable{\\listoverride"
                                           "\\listid2147483647\\ls2147483647}}\\pard\\ls2147483647 a\\par}"},
    };
    // Each case either raises rtl::Exception or must pass every check below. Any other exception
    // fails the test.
    for (const auto& [nome, rtf] : casos) {
        SCOPED_TRACE(nome);
        QTextDocument doc;
        try {
            RtfParaDocumento(rtf, doc);
        } catch (const rtl::Exception&) {
            continue;  // raised: fine
        }
        // A page size gives the layout a width, so a document that loaded must lay out to a
        // positive height.
        doc.setPageSize(QSizeF(600, 800));
        EXPECT_GT(doc.documentLayout()->documentSize().height(), 0);
        // characterCount also counts the final paragraph separator, and the bound still holds for
        // any loaded case.
        EXPECT_LE(doc.characterCount(), rtf.size());
        // Cells are counted over the whole frame tree from the root. The bound of half the bytes
        // rules out tables built from reused row definitions.
        EXPECT_LE(teste::CelulasDe(doc.rootFrame()), rtf.size() / 2);  // a cell takes more than two bytes
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            // A negative line height would come from spacing values that overflowed or were
            // negated.
            EXPECT_GE(b.blockFormat().lineHeight(), 0);
            for (auto f = b.begin(); !f.atEnd(); ++f) {
                const QTextCharFormat cf = f.fragment().charFormat();
                // 1638 points is the largest font size allowed for every fragment, whatever \fs
                // asked for.
                EXPECT_LE(cf.fontPointSize(), 1638) << "Word's largest font";
                if (!cf.isImageFormat()) continue;
                // No larger than a page may be: 22.75 in at 96 dpi.
                EXPECT_LE(cf.toImageFormat().width(), 2185);
                EXPECT_LE(cf.toImageFormat().height(), 2185);
            }
        }
        const QByteArray escrito = DocumentoParaRtf(doc);
        // What the writer produces may grow at most eightfold plus a fixed 4096 bytes, so a small
        // input cannot turn into a huge file.
        EXPECT_LE(escrito.size(), 8 * rtf.size() + 4096);
        QTextDocument relido;
        // The writer's own output must load without raising. On failure, the first 400 bytes are
        // shown.
        ASSERT_NO_THROW(RtfParaDocumento(escrito, relido)) << escrito.left(400).toStdString();
        // Compared as std::string so gtest prints both descriptions in full when they differ.
        EXPECT_EQ(teste::DescreveDocumento(relido).toStdString(), teste::DescreveDocumento(doc).toStdString());
    }
}

TEST(RtfLibreOffice, WhatTheEditWritesOpensInLibreOfficeWithItsFormats) {
    ui::EnsureQtApplication();
    TRichEdit e;
    MontaDocumento(e);
    const QString pasta = teste::PastaSaida("escrita");
    const QString rtf = pasta + "/documento.rtf";
    // The editor's save path is used, not DocumentoParaRtf directly, so the editor's own writing
    // is what is checked.
    e.SaveToFile(rtf);
    // Converted to flat ODF text (fodt), from which LeFodt gathers the text pieces with their
    // formats.
    const QString fodt = teste::ConverteComLibreOffice(rtf, "fodt", "fodt", pasta);
    ASSERT_FALSE(fodt.isEmpty());
    const auto trechos = teste::LeFodt(fodt);

    auto negrito = teste::FormatoDoTrecho(trechos, "Negrito");
    EXPECT_EQ(negrito.value("font-weight"), "bold");
    // The EXPECT_NE checks make sure the bold and the italic did not spread onto the neighbouring
    // word.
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
    // ODF names right alignment "end", so a right-justified paragraph is expected to read "end",
    // not "right".
    EXPECT_EQ(direita.value("text-align"), "end");
    bool achou = false;
    // The non-Latin paragraph may be split across pieces or stored with others, so any piece
    // containing the whole text counts.
    for (const auto& t : trechos) achou = achou || t.texto.contains(kUnicode);
    EXPECT_TRUE(achou) << "the non-Latin paragraph did not survive";
}

TEST(RtfLibreOffice, RtfWrittenByLibreOfficeIsReadWithItsFormats) {
    ui::EnsureQtApplication();
    const QString pasta = teste::PastaSaida("leitura");
    const QString html = pasta + "/origem.html";
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The HTML declares UTF-8 and is written as UTF-8, so kUnicode reaches LibreOffice intact
    // before it writes RTF.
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
    // The HTML (StarWriter) import filter opens the page as a Writer text document, so the RTF
    // export carries paragraph and character formats.
    const QString rtf = teste::ConverteComLibreOffice(html, "rtf", "rtf", pasta,
                                                      {"--infilter=HTML (StarWriter)"});
    ASSERT_FALSE(rtf.isEmpty());
    TRichEdit e;
    QFile r(rtf);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    // Loaded through the editor, so its own read path is checked rather than RtfParaDocumento
    // alone.
    e.LoadFromBytes(r.readAll());
    const QTextDocument& doc = e.Document();

    EXPECT_GE(FormatoEm(doc, "Negrito").fontWeight(), QFont::Bold);
    EXPECT_FALSE(FormatoEm(doc, "Negrito").fontItalic());
    EXPECT_TRUE(FormatoEm(doc, "Itálico").fontItalic());
    EXPECT_LT(FormatoEm(doc, "Itálico").fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatoEm(doc, "Sublinhado").fontUnderline());
    // "Negrito" must not pick up the underline of "Sublinhado" later in the same paragraph.
    EXPECT_FALSE(FormatoEm(doc, "Negrito").fontUnderline());
    EXPECT_EQ(Familia(FormatoEm(doc, "Centro em Courier")), "Courier New");
    EXPECT_DOUBLE_EQ(FormatoEm(doc, "Centro em Courier").fontPointSize(), 14);
    EXPECT_EQ(AlinhamentoEm(doc, "Centro em Courier"), Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(FormatoEm(doc, "Direita vermelha").fontPointSize(), 18);
    EXPECT_EQ(FormatoEm(doc, "Direita vermelha").foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(AlinhamentoEm(doc, "Direita vermelha"), Qt::AlignRight);
    // The first paragraph, with no align attribute, is expected left-aligned.
    EXPECT_EQ(AlinhamentoEm(doc, "Negrito"), Qt::AlignLeft);
    EXPECT_TRUE(doc.toPlainText().contains(kUnicode)) << doc.toPlainText().toStdString();
}

namespace {

// A picture of w × h pixels in one colour, in the format Qt writes ("PNG", "JPEG").
QByteArray Imagem(const char* formato, int w, int h, QColor cor) {
    // Format_RGB32 has no alpha channel, so PNG and JPEG encode the same opaque colour.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(cor);
    QByteArray dados;
    QBuffer buf(&dados);
    buf.open(QIODevice::WriteOnly);
    // Quality 100 keeps the JPEG close to the fill colour. The colour checks later still allow a
    // small error.
    img.save(&buf, formato, 100);
    return dados;
}

// A device-independent bitmap made by hand: BITMAPINFOHEADER, 24 bits, rows
// bottom-up padded to 4 bytes, pixels blue-green-red.
QByteArray Dib(int w, int h, QColor cor) {
    QByteArray d;
    // Both lambdas append little-endian integers to d, as the bitmap header fields are stored.
    auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) d += char((v >> (8 * i)) & 0xff); };
    auto u16 = [&](quint16 v) { for (int i = 0; i < 2; ++i) d += char((v >> (8 * i)) & 0xff); };
    // Row length is rounded up to a multiple of 4 bytes. With w = 10: 30 pixel bytes, (30+3)/4*4 =
    // 32, so each row gets 2 bytes of padding.
    const int linha = (w * 3 + 3) / 4 * 4;
    // Header fields in order: header size 40, width, height (positive, so rows run bottom-up), 1
    // plane, 24 bits, no compression, image byte count, two resolution fields, and two
    // colour-count fields of 0.
    u32(40); u32(w); u32(h); u16(1); u16(24); u32(0); u32(linha * h); u32(2835); u32(2835); u32(0); u32(0);
    for (int y = 0; y < h; ++y) {
        QByteArray l;
        for (int x = 0; x < w; ++x) l += char(cor.blue()), l += char(cor.green()), l += char(cor.red());
        // Pads the row with zero bytes up to linha.
        l.append(linha - l.size(), '\0');
        d += l;
    }
    return d;
}

const QTextTable* PrimeiraTabela(const QTextDocument& doc) {
    // Looks only at the root frame's direct children, so a table nested inside another frame is
    // not found.
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f)) return t;
    return nullptr;
}

// The pictures of a document in text order: their format and the image shown.
std::vector<std::pair<QTextImageFormat, QImage>> Figuras(const QTextDocument& doc) {
    std::vector<std::pair<QTextImageFormat, QImage>> r;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                // The image is looked up by the format's name among the document's resources. A
                // name with no registered image gives a null QImage, which the callers check.
                r.emplace_back(f, doc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>());
            }
    return r;
}

}  // namespace

// A document made by LibreOffice with what a memo may hold: the editor shows
// it, and after the user types one character, LibreOffice finds in what we
// write everything the user did not touch.
TEST(RtfLibreOffice, WhatTheUserDidNotTouchSurvivesAnEdit) {
    ui::EnsureQtApplication();
    const QString pasta = teste::PastaSaida("estrutura");
    const QByteArray memo = teste::MemoDoLibreOffice(pasta);
    ASSERT_FALSE(memo.isEmpty());
    TRichEdit e;
    e.LoadFromBytes(memo);
    const QTextDocument& doc = e.Document();

    // What the editor shows.
    const QTextTable* tabela = PrimeiraTabela(doc);
    ASSERT_NE(tabela, nullptr) << doc.toPlainText().toStdString();
    // ASSERT rather than EXPECT: cellAt below must not be called outside a table of this size.
    ASSERT_EQ(tabela->rows(), 2);
    ASSERT_EQ(tabela->columns(), 3);
    const char* celulas[2][3] = {{"A1", "B1", "C1"}, {"A2", "B2", "C2"}};
    for (int l = 0; l < 2; ++l)
        for (int c = 0; c < 3; ++c) {
            const QTextTableCell cel = tabela->cellAt(l, c);
            // QTextCursor needs a non-const document. This cursor only selects and reads, and
            // never changes it.
            QTextCursor cur(const_cast<QTextDocument*>(&doc));
            cur.setPosition(cel.firstPosition());
            // Selecting from the cell's first to its last position takes exactly the cell's text.
            cur.setPosition(cel.lastPosition(), QTextCursor::KeepAnchor);
            EXPECT_EQ(cur.selectedText(), celulas[l][c]);
        }
    EXPECT_TRUE(FormatoEm(doc, "riscado").fontStrikeOut());
    EXPECT_FALSE(FormatoEm(doc, "Antes").fontStrikeOut());
    // FormatoEm reads the first character of the match, here the "2" of "H2O", and for "O x" the
    // "O" after it.
    EXPECT_EQ(FormatoEm(doc, "2O").verticalAlignment(), QTextCharFormat::AlignSubScript);
    EXPECT_EQ(FormatoEm(doc, "O x").verticalAlignment(), QTextCharFormat::AlignNormal);
    const QTextCursor primeiro = doc.find("primeiro"), um = doc.find("um");
    ASSERT_NE(primeiro.block().textList(), nullptr);
    EXPECT_EQ(primeiro.block().textList()->format().style(), QTextListFormat::ListDisc);
    // Both items must be in the same QTextList object, not two lists of the same style.
    EXPECT_EQ(primeiro.block().textList(), doc.find("segundo").block().textList());
    ASSERT_NE(um.block().textList(), nullptr);
    EXPECT_EQ(um.block().textList()->format().style(), QTextListFormat::ListDecimal);
    // The numbered list must hold exactly its two items.
    EXPECT_EQ(um.block().textList()->count(), 2);
    const auto figuras = Figuras(doc);
    ASSERT_EQ(figuras.size(), 1u);
    ASSERT_FALSE(figuras[0].second.isNull());
    EXPECT_EQ(figuras[0].second.size(), QSize(8, 6));
    // Pixel (3, 3) lies inside the 8 × 6 picture.
    EXPECT_EQ(figuras[0].second.pixelColor(3, 3), QColor(255, 0, 0));

    // One "." typed after "Depois", and saved.
    const int fim = e.Text().indexOf("Depois") + 6;
    e.SetSelStart(fim);
    e.SetSelText(".");
    const QString salvo = pasta + "/salvo.rtf";
    e.SaveToFile(salvo);
    // Converted into a subfolder so the HTML and any files it refers to stay apart from the
    // source.
    const QString saida = teste::ConverteComLibreOffice(salvo, "html", "html", pasta + "/lido");
    ASSERT_FALSE(saida.isEmpty());
    const QString h = teste::HtmlSimples(saida);
    teste::ConfereMemo(h, pasta + "/lido");
    // The dot must sit at the end of that paragraph, right before its closing tag.
    EXPECT_TRUE(h.contains("Depois.</p>"));
}

TEST(RtfLibreOffice, StrikeoutAndScriptsTheUserSetsReachLibreOffice) {
    ui::EnsureQtApplication();
    TRichEdit e;
    e.SetText("normal riscado H2O x2");
    Aplica(e, "riscado", [&] { e.SelAttributes().SetStyle(ui::fsStrikeOut); });
    QTextCharFormat sub, sup;
    sub.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    sup.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    QTextCursor c(&e.Document());
    // The anchor goes at the "2" before "O", and the KeepAnchor move selects just that one
    // character.
    c.setPosition(e.Text().indexOf("2O"));
    c.setPosition(c.position() + 1, QTextCursor::KeepAnchor);
    c.mergeCharFormat(sub);
    // With a single paragraph, document positions equal indices in e.Text(), so this selects the
    // final "2" of "x2".
    c.setPosition(e.Text().size() - 1);
    c.setPosition(e.Text().size(), QTextCursor::KeepAnchor);
    c.mergeCharFormat(sup);
    const QString pasta = teste::PastaSaida("riscado");
    e.SaveToFile(pasta + "/riscado.rtf");
    const QString saida = teste::ConverteComLibreOffice(pasta + "/riscado.rtf", "html", "html", pasta);
    ASSERT_FALSE(saida.isEmpty());
    const QString h = teste::HtmlSimples(saida);
    // Checks all three formats in one line of the simplified HTML, in their places between
    // unformatted words.
    EXPECT_TRUE(h.contains("normal <strike>riscado</strike> H<sub>2</sub>O x<sup>2</sup>")) << h.toStdString();
}

// Bytes in the code page the document declares (\ansicpg) or a font's
// character set declares (\fcharset) mean that code page's characters; the
// expected texts are what those code pages say of the bytes, and LibreOffice
// reads the same files to the same texts.
TEST(RtfLibreOffice, CodePagesOfTheDocumentAndOfItsFontsAreRead) {
    ui::EnsureQtApplication();
    struct Caso {
        const char* nome;
        QByteArray rtf;
        QString texto;
    };
    // Cases: a document code page (\ansicpg1251); a font charset with no document code page; a
    // charset-238 font switching code page mid-document; and a double-byte code page, where four
    // escapes give two characters.
    const std::vector<Caso> casos{
        {"cirilico", "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\f0 \\'c0\\'e1\\'e2\\par}",
         QStringLiteral("Абв")},
        {"grego", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset161 Arial;}}\\f0 \\'e1\\'e2\\'e3\\par}",
         QStringLiteral("αβγ")},
        {"europa-central",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil\\fcharset238 Arial;}}"
         "\\f0 \\'e7 \\f1 \\'af\\'f3\\'b3w\\par}",
         QStringLiteral("ç Żółw")},
        {"japones", "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 MS Gothic;}}\\f0 \\'93\\'fa\\'96\\'7b\\par}",
         QStringLiteral("日本")},
    };
    const QString pasta = teste::PastaSaida("paginas");
    QStringList arquivos;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTextDocument doc;
        RtfParaDocumento(c.rtf, doc);
        // The whole plain text must match, so a byte read in the wrong code page shows up here.
        EXPECT_EQ(doc.toPlainText(), c.texto);
        QFile f(pasta + "/" + c.nome + ".rtf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.rtf);
        arquivos << f.fileName();
    }
    const QStringList textos = teste::ConverteVariosComLibreOffice(arquivos, "txt:Text (encoded):UTF8", "txt", pasta);
    for (size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(casos[i].nome);
        // textos.value gives an empty path when LibreOffice produced fewer files, so the ASSERT
        // below fails instead of indexing out of range.
        QFile f(textos.value(int(i)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString lido = QString::fromUtf8(f.readAll());
        if (lido.startsWith(QChar(0xFEFF))) lido.remove(0, 1);
        EXPECT_EQ(lido.trimmed(), casos[i].texto) << "LibreOffice reads the bytes otherwise";
    }
}

// Pictures in the three forms the editor shows: each shows its pixels, is
// written back as the group it came in, and LibreOffice finds it in what we write.
TEST(RtfLibreOffice, PngJpegAndBitmapPicturesShowAndAreWrittenBackUnchanged) {
    ui::EnsureQtApplication();
    const QColor azul(0, 0, 255);
    struct Caso {
        const char* nome;
        QByteArray palavra, dados;
    };
    const std::vector<Caso> casos{
        {"png", "\\pngblip", Imagem("PNG", 10, 4, azul)},
        {"jpeg", "\\jpegblip", Imagem("JPEG", 10, 4, azul)},
        {"dib", "\\dibitmap0", Dib(10, 4, azul)},
    };
    const QString pasta = teste::PastaSaida("figuras");
    QStringList arquivos;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // \picw and \pich give the size in pixels, and the goal values give the shown size in
        // twips. The data is hex-encoded, as RTF pictures usually are.
        const QByteArray grupo = "{\\pict" + c.palavra + "\\picw10\\pich4\\picwgoal150\\pichgoal60 " + c.dados.toHex() + "}";
        QTextDocument doc;
        RtfParaDocumento("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 antes " + grupo + " depois\\par}", doc);
        const auto figuras = Figuras(doc);
        ASSERT_EQ(figuras.size(), 1u);
        ASSERT_FALSE(figuras[0].second.isNull());
        EXPECT_EQ(figuras[0].second.size(), QSize(10, 4));
        // (5, 2) lies inside the 10 × 4 picture.
        const QColor visto = figuras[0].second.pixelColor(5, 2);
        // The sum of distances from pure blue may be up to 12, which tolerates JPEG rounding.
        EXPECT_LE(std::abs(visto.blue() - 255) + visto.red() + visto.green(), 12) << visto.name().toStdString();
        // 150 twips is 150/1440 inch, and 96 × 150/1440 = 10 pixels.
        EXPECT_DOUBLE_EQ(figuras[0].first.width(), 10);  // 150 twips at 96 dpi
        const QByteArray escrito = DocumentoParaRtf(doc);
        // The whole group, hex data included, must appear unchanged in what is written.
        EXPECT_TRUE(escrito.contains(grupo)) << "the picture's group is written back as it came";
        QFile f(pasta + "/" + c.nome + ".rtf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(escrito);
        arquivos << f.fileName();
    }
    const QStringList paginas = teste::ConverteVariosComLibreOffice(arquivos, "html", "html", pasta + "/html");
    for (size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(casos[i].nome);
        const QString h = teste::HtmlSimples(paginas.value(int(i)));
        // The capture is the picture file LibreOffice exported, named relative to the HTML folder.
        const QRegularExpressionMatch img = QRegularExpression("antes <img src=\"([^\"]+)\"").match(h);
        ASSERT_TRUE(img.hasMatch()) << h.toStdString();
        const QImage visto(pasta + "/html/" + img.captured(1));
        ASSERT_FALSE(visto.isNull());
        // Samples the centre pixel, whatever size LibreOffice exported the picture at.
        const QColor cor = visto.pixelColor(visto.width() / 2, visto.height() / 2);
        EXPECT_LE(std::abs(cor.blue() - 255) + cor.red() + cor.green(), 12) << cor.name().toStdString();
    }
}

// What the editor cannot show is kept where it was: a hyperlink (its text
// shows), a footnote, a bookmark and the page header, after an edit.
TEST(RtfLibreOffice, FieldsNotesAndHeadersSurviveAnEdit) {
    ui::EnsureQtApplication();
    // The source holds a page header, a HYPERLINK field with its shown result, a bookmark around
    // "aqui", and a footnote whose reference mark is \chftn.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "{\\header\\pard\\plain\\f0 Cabecalho da pagina\\par}"
        "\\pard\\plain\\f0 Veja {\\field{\\*\\fldinst HYPERLINK \"https://exemplo.org/pagina\"}{\\fldrslt o site}} e "
        "{\\*\\bkmkstart marca}aqui{\\*\\bkmkend marca}"
        "{\\super\\chftn}{\\footnote\\pard\\plain\\f0 {\\super\\chftn} Nota de rodape\\par}.\\par}";
    TRichEdit e;
    e.LoadFromBytes(rtf);
    // The field's result text is what the editor shows.
    EXPECT_TRUE(e.Text().contains("Veja o site e")) << e.Text().toStdString();
    // The page header text is not shown in the editor.
    EXPECT_FALSE(e.Text().contains("Cabecalho"));
    e.SetSelStart(0);
    // The edit is at the very start, before the field, bookmark and note, so everything kept after
    // it has to move along.
    e.SetSelText(">");
    const QString pasta = teste::PastaSaida("guardados");
    e.SaveToFile(pasta + "/guardados.rtf");
    const QString fodt = teste::ConverteComLibreOffice(pasta + "/guardados.rtf", "fodt", "fodt", pasta + "/lido");
    ASSERT_FALSE(fodt.isEmpty());
    QFile f(fodt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString x = QString::fromUtf8(f.readAll());
    // DotMatchesEverything lets ".*" cross the line breaks inside the footnote and header
    // elements.
    const auto tudo = QRegularExpression::DotMatchesEverythingOption;
    // The optional span allows LibreOffice to wrap the link text in a style span.
    EXPECT_TRUE(x.contains(QRegularExpression(
        "<text:a [^>]*xlink:href=\"https://exemplo.org/pagina\"[^>]*>(<text:span[^>]*>)?o site<")))
        << "the hyperlink";
    EXPECT_TRUE(x.contains(QRegularExpression("<text:note [^>]*>.*Nota de rodape.*</text:note>", tudo)))
        << "the footnote";
    EXPECT_TRUE(x.contains(QRegularExpression(
        "<text:bookmark-start text:name=\"marca\"/>(<text:span[^>]*>)?aqui(</text:span>)?<text:bookmark-end")))
        << "the bookmark";
    EXPECT_TRUE(x.contains(QRegularExpression("<style:header>.*Cabecalho da pagina.*</style:header>", tudo)))
        << "the header";
    // The typed ">" appears escaped as &gt; in the XML.
    EXPECT_TRUE(x.contains("&gt;Veja ")) << "the edit itself";
}

// Saving what was loaded, loading and saving again gives the same bytes:
// nothing grows a paragraph or repeats a preamble each time a memo is saved.
TEST(RtfEscrita, SavingAgainWhatWasSavedChangesNothing) {
    ui::EnsureQtApplication();
    const QString pasta = teste::PastaSaida("estavel");
    // Cases: a table first, a table last, two tables separated by an empty paragraph, and the
    // LibreOffice memo.
    const std::vector<QByteArray> casos{
        "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\row\\pard Depois\\par}",
        "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard Antes\\par\\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\row}",
        "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx1000\\pard\\intbl A\\cell\\row\\pard\\par"
        "\\trowd\\cellx1000\\pard\\intbl C\\cell\\row}",
        teste::MemoDoLibreOffice(pasta),
    };
    for (const QByteArray& rtf : casos) {
        SCOPED_TRACE(rtf.left(80).toStdString());
        QTextDocument d1;
        RtfParaDocumento(rtf, d1);
        const QByteArray w1 = DocumentoParaRtf(d1);
        QTextDocument d2;
        RtfParaDocumento(w1, d2);
        // Equal block counts catch an empty paragraph added around a table on each save.
        EXPECT_EQ(d2.blockCount(), d1.blockCount());
        EXPECT_EQ(d2.toPlainText(), d1.toPlainText());
        // The second write must equal the first byte for byte.
        EXPECT_EQ(DocumentoParaRtf(d2), w1);
    }
}

// "Z" typed at the end of a document: what the document held is written
// back once and as it came, and the "Z" after it.
TEST(RtfEscrita, AKeyTypedAtTheEndKeepsWhatCameBeforeIt) {
    ui::EnsureQtApplication();
    const QByteArray png = Imagem("PNG", 6, 4, QColor(0, 0, 255)).toHex();
    // The \fN in force at the first `texto` written and that font's table entry.
    const auto entradaDaFonte = [](const QByteArray& rtf, const QByteArray& texto) {
        // Position of the first occurrence of texto in the written RTF.
        const qsizetype em = rtf.indexOf(texto);
        // The lookahead skips control words that start with \f but continue with letters or
        // digits, such as \fs, \fnil or \fcharset. This leaves only \f followed by a number.
        const QRegularExpression f(R"(\\f(\d+)(?![a-z\d]))");
        QString n;
        for (auto it = f.globalMatch(QString::fromLatin1(rtf.left(em))); it.hasNext();) n = it.next().captured(1);
        // (?!\d) keeps \f2 from matching \f23. The match runs up to the first ";}", for example
        // "{\f2\fnil\fcharset161 Arial;}".
        const QRegularExpressionMatch e =
            QRegularExpression(R"(\{\\f)" + n + R"((?!\d)[^;]*;\})").match(QString::fromLatin1(rtf));
        // An empty string when texto is absent or no \fN precedes it, so the EXPECTs then fail.
        return em < 0 || n.isEmpty() ? QString() : e.captured(0);
    };
    const struct {
        const char* caso;
        QByteArray rtf;
        QString texto;  // the text read back after the "Z"
        std::function<void(const QByteArray&)> confere;
    } casos[] = {
        {"picture last", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 antes {\\pict\\pngblip\\picw6\\pich4 " + png + "}\\par}",
         QStringLiteral("antes ") + QChar(QChar::ObjectReplacementCharacter) + "Z",
         [&](const QByteArray& escrito) { EXPECT_EQ(escrito.count(png), 1) << "the picture once"; }},
        {"fonts of one name, two charsets",
         "{\\rtf1\\ansi\\deff2{\\fonttbl{\\f2\\fnil\\fcharset161 Arial;}{\\f3\\fnil\\fcharset178 Arial;}}"
         "\\f2 \\'e1 {\\f3\\rtlch \\'c7\\'e1}\\par}",
         QStringLiteral(u"\u03b1 \u0627\u0644Z"),
         [&](const QByteArray& escrito) {
             EXPECT_EQ(entradaDaFonte(escrito, "\\u945").toStdString(), "{\\f2\\fnil\\fcharset161 Arial;}");
             EXPECT_EQ(entradaDaFonte(escrito, "\\u1575").toStdString(), "{\\f3\\fnil\\fcharset178 Arial;}");
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QTextDocument doc;
        RtfParaDocumento(c.rtf, doc);
        QTextCursor cur(&doc);
        // The "Z" is inserted at the very end, after the picture or the second font's text.
        cur.movePosition(QTextCursor::End);
        cur.insertText("Z");
        const QByteArray escrito = DocumentoParaRtf(doc);
        c.confere(escrito);
        QTextDocument lido;
        RtfParaDocumento(escrito, lido);
        // Reading back the writer's output must give the original text followed by "Z".
        EXPECT_EQ(lido.toPlainText().toStdString(), c.texto.toStdString());
    }
}

// A shown edit keeps wrapping at word boundaries, also for text without
// spaces that Unicode lets break (Japanese); a document holding a word no
// line can hold is wrapped anywhere, every part of it within the window.
TEST(RtfLeitura, AWordNoLineCanHoldWrapsAnywhereOtherTextAtWords) {
    ui::EnsureQtApplication();
    ui::TForm form;
    form.SetBounds(0, 0, 300, 200);
    auto* e = new TRichEdit(&form);
    // SetParent together with SetBounds places the editor inside the form, so its window gets a
    // real width for layout.
    e->SetParent(&form);
    e->SetBounds(0, 0, 300, 200);
    form.Show();
    // The editor's handle is taken to be a QTextEdit, whose wrap mode and viewport width are
    // checked.
    auto* janela = qobject_cast<QTextEdit*>(e->Handle());
    ASSERT_NE(janela, nullptr);
    // Six characters repeated 1000 times make 6000 characters of Japanese with no spaces.
    const QByteArray japones = QStringLiteral("日本語の文章").repeated(1000).toUtf8();
    QByteArray palavra;
    // Alternating \b and \b0 around each letter gives one 6000-letter word with no spaces, split
    // into many runs of different format.
    for (int i = 0; i < 6000; ++i) palavra += (i % 2 ? "\\b0 " : "\\b ") + QByteArray(1, char('a' + i % 26));
    const struct {
        const char* caso;
        QByteArray rtf;
        QTextOption::WrapMode modo;
    } casos[] = {
        {"words", "{\\rtf1\\ansi palavras curtas e mais palavras\\par}", QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"japanese", "{\\rtf1\\ansi\\uc0 " + [&] {
             QByteArray r;
             for (QChar c : QString::fromUtf8(japones)) r += "\\u" + QByteArray::number(c.unicode()) + ' ';
             return r;
         }() + "\\par}", QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"one long word", "{\\rtf1\\ansi curta " + palavra + "\\par}", QTextOption::WrapAnywhere},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        e->LoadFromBytes(c.rtf);
        // processEvents lets the editor finish its updates before the window's wrap mode and size
        // are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(janela->wordWrapMode(), c.modo);
        EXPECT_EQ(e->Document().defaultTextOption().wrapMode(), c.modo);
        // The document may be no wider than the viewport, plus one pixel of slack.
        EXPECT_LE(e->Document().size().width(), janela->viewport()->width() + 1) << "nothing beyond the window";
    }
    // Plain text as well.
    e->SetText(QString(5000, QChar('x')));
    // A 5000-character run with no spaces switches plain text to wrapping anywhere as well.
    EXPECT_EQ(janela->wordWrapMode(), QTextOption::WrapAnywhere);
    e->SetText(QStringLiteral("curto"));
    // Short text sets word-boundary wrapping back, so the mode follows what is loaded each time.
    EXPECT_EQ(janela->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}
