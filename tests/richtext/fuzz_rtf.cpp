// The RTF reader under fuzzing: any bytes either raise the converter's error
// or load into a document that is laid out, holds no more table cells than
// its bytes, and is written as RTF that reads back to the same document and
// is written again as the same text.
// Built as a libFuzzer target with clang; the test below replays the corpus.
#include "VoltaRtf.h"
#include "richtext/Rtf.h"
#include "rtl/SysUtils.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace {

void Falha(const char* oque, const QByteArray& entrada, const QString& a = {}, const QString& b = {}) {
    std::fprintf(stderr, "fuzz_rtf: %s\ninput: %s\n", oque, entrada.left(2000).toHex().constData());
    // Shown whole: a NUL would end the text printed.
    const auto legivel = [](QString t) { return t.replace(QChar(0), QStringLiteral("\\0")).toUtf8(); };
    if (!a.isEmpty() || !b.isEmpty())
        std::fprintf(stderr, "first read:\n%s\nread back:\n%s\n", legivel(a).constData(), legivel(b).constData());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char nome[] = "fuzz_rtf";
        static char* argv[] = {nome, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    if (tamanho > 200000) return 0;
    const QByteArray rtf(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    QTextDocument doc;
    try {
        richtext::RtfParaDocumento(rtf, doc);
    } catch (const rtl::Exception&) {
        return 0;
    }
    doc.setPageSize(QSizeF(600, 800));
    if (!(doc.documentLayout()->documentSize().height() > 0)) Falha("no layout", rtf);
    if (teste::CelulasDe(doc.rootFrame()) > rtf.size() / 2) Falha("more cells than bytes", rtf);
    const QByteArray escrito = richtext::DocumentoParaRtf(doc);
    QTextDocument relido;
    try {
        richtext::RtfParaDocumento(escrito, relido);
    } catch (const rtl::Exception& e) {
        Falha("what the writer wrote does not read", rtf, e.Message, QString::fromLatin1(escrito.left(4000)));
    }
    const QString antes = teste::DescreveDocumento(doc), depois = teste::DescreveDocumento(relido);
    if (antes != depois)
        Falha("read back to another document", rtf, antes, depois + "\nwritten:\n" + QString::fromLatin1(escrito.left(4000)));
    // Saved again unchanged, it is the same text.
    const QByteArray reescrito = richtext::DocumentoParaRtf(relido);
    if (reescrito != escrito)
        Falha("written again otherwise", rtf, QString::fromLatin1(escrito.left(4000)), QString::fromLatin1(reescrito.left(4000)));
    return 0;
}
