// The checks of the reader's two fuzz harnesses, each given its way of
// loading: any bytes either raise the converter's error or load into a
// document that is laid out and holds no more table cells than its bytes;
// what the writer writes of it loads the same way as the same document, and
// writing that gives the same text.
#pragma once

#include "VoltaRtf.h"
#include "rtl/SysUtils.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

namespace teste {

inline void FalhaFuzz(const char* harness, const char* oque, const QByteArray& entrada, const QString& a = {},
                      const QString& b = {}) {
    std::fprintf(stderr, "%s: %s\ninput: %s\n", harness, oque, entrada.left(2000).toHex().constData());
    // Shown whole: a NUL would end the text printed.
    const auto legivel = [](QString t) { return t.replace(QChar(0), QStringLiteral("\\0")).toUtf8(); };
    if (!a.isEmpty() || !b.isEmpty())
        std::fprintf(stderr, "first:\n%s\nsecond:\n%s\n", legivel(a).constData(), legivel(b).constData());
    std::abort();
}

// A document's description without the block properties that note how its
// paragraphs' end marks were said.
inline QString SemNotasDaMarcaDeFim(QString descricao) {
    for (const int p : {richtext::kFormatoProprio, richtext::kFimCaractere})
        descricao.remove(QRegularExpression(QStringLiteral("(?<=[ ;])%1=[^;]*;").arg(p, 0, 16)));
    return descricao;
}

using Carga = void (*)(const QByteArray&, QTextDocument&);

inline int ConfereIdaEVolta(const char* harness, Carga carrega, const uint8_t* dados, size_t tamanho) {
    static QGuiApplication* app = [&] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static QByteArray nome(harness);
        static char* argv[] = {nome.data(), nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    if (tamanho > 200000) return 0;
    const QByteArray rtf(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    QTextDocument doc;
    try {
        carrega(rtf, doc);
    } catch (const rtl::Exception&) {
        return 0;
    }
    doc.setPageSize(QSizeF(600, 800));
    if (!(doc.documentLayout()->documentSize().height() > 0)) FalhaFuzz(harness, "no layout", rtf);
    if (CelulasDe(doc.rootFrame()) > rtf.size() / 2) FalhaFuzz(harness, "more cells than bytes", rtf);
    const QByteArray escrito = richtext::DocumentoParaRtf(doc);
    QTextDocument relido;
    try {
        carrega(escrito, relido);
    } catch (const rtl::Exception& e) {
        FalhaFuzz(harness, "what the writer wrote does not read", rtf, e.Message, QString::fromLatin1(escrito.left(4000)));
    }
    const QString antes = DescreveDocumento(doc), depois = DescreveDocumento(relido);
    // How the end marks were said is the writer's note, not the document: the
    // same in the editor and written again to the same text (below), it is
    // the same document to every reader.
    if (SemNotasDaMarcaDeFim(antes) != SemNotasDaMarcaDeFim(depois))
        FalhaFuzz(harness, "read back to another document", rtf, antes,
                  depois + "\nwritten:\n" + QString::fromLatin1(escrito.left(4000)));
    // Saved again unchanged, it is the same text.
    const QByteArray reescrito = richtext::DocumentoParaRtf(relido);
    if (reescrito != escrito)
        FalhaFuzz(harness, "written again otherwise", rtf, QString::fromLatin1(escrito.left(4000)),
                  QString::fromLatin1(reescrito.left(4000)));
    return 0;
}

}  // namespace teste
