// What a document holds, told as text through Qt's own view of it (blocks,
// runs, tables, lists and their formats), so that two documents can be
// compared: the one read from some RTF and the one read from what the
// writer made of it. Shared by the tests and the reader's fuzz harness.
#pragma once

#include "richtext/Rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <map>

namespace teste {

inline QString DescreveFormato(const QTextFormat& f) {
    // Sorted, without the index that ties a block to its list object.
    std::map<int, QString> props;
    const auto todas = f.properties();
    for (auto it = todas.cbegin(); it != todas.cend(); ++it) {
        if (it.key() == QTextFormat::ObjectIndex) continue;
        QString v;
        const QVariant& x = it.value();
        if (x.canConvert<QString>()) v = x.toString();
        else if (x.metaType().id() == QMetaType::QBrush) v = x.value<QBrush>().color().name(QColor::HexArgb);
        else if (x.metaType().id() == QMetaType::QColor) v = x.value<QColor>().name(QColor::HexArgb);
        else if (x.metaType().id() == QMetaType::QVariantList) {
            for (const QVariant& e : x.toList()) v += e.toString() + '|';
        } else v = QString::fromLatin1(x.typeName());
        props[it.key()] = v;
    }
    QString r;
    for (const auto& [k, v] : props) r += QString::number(k, 16) + '=' + v + ';';
    return r;
}

// A paragraph's format; one that never set its alignment is left-aligned.
inline QString DescreveBloco(const QTextBlock& b) {
    QTextBlockFormat bf = b.blockFormat();
    if (!bf.hasProperty(QTextFormat::BlockAlignment)) bf.setAlignment(Qt::AlignLeft);
    return DescreveFormato(bf);
}

inline void DescreveQuadro(QString& r, QTextFrame* quadro) {
    for (QTextFrame::iterator it = quadro->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* f = it.currentFrame()) {
            if (auto* t = qobject_cast<QTextTable*>(f)) {
                // Its rows and columns (the definitions kept for writing, which a
                // table read without one gains, are the writer's business).
                r += QStringLiteral("[tabela %1x%2\n").arg(t->rows()).arg(t->columns());
                for (int l = 0; l < t->rows(); ++l)
                    for (int c = 0; c < t->columns(); ++c) {
                        const QTextTableCell cel = t->cellAt(l, c);
                        r += QStringLiteral("[celula %1,%2 %3x%4\n").arg(l).arg(c).arg(cel.rowSpan()).arg(cel.columnSpan());
                        if (cel.row() != l || cel.column() != c) continue;  // covered by a merged one
                        for (QTextFrame::iterator ic = cel.begin(); !ic.atEnd(); ++ic) {
                            if (ic.currentFrame()) continue;
                            const QTextBlock b = ic.currentBlock();
                            r += "  " + DescreveBloco(b) + " «" + b.text() + "»\n";
                        }
                    }
                r += "]\n";
            } else {
                DescreveQuadro(r, f);
            }
            continue;
        }
        const QTextBlock b = it.currentBlock();
        r += QStringLiteral("bloco %1").arg(DescreveBloco(b));
        // A list as it shows: its kind, level and the item's mark (an old
        // WordPad numbering comes back as a list-table list).
        if (QTextList* l = b.textList())
            r += QStringLiteral(" lista %1 %2 %3").arg(l->format().style()).arg(l->format().indent()).arg(l->itemText(b));
        r += '\n';
        for (auto f = b.begin(); !f.atEnd(); ++f) {
            // Without a family of its own a run is in the document's font.
            QTextCharFormat cf = f.fragment().charFormat();
            if (!cf.hasProperty(QTextFormat::FontFamilies)) cf.setFontFamilies({b.document()->defaultFont().family()});
            r += "  «" + f.fragment().text() + "» " + DescreveFormato(cf) + '\n';
        }
    }
}

inline QString DescreveDocumento(const QTextDocument& doc) {
    QString r;
    DescreveQuadro(r, doc.rootFrame());
    return r;
}

// How many table cells a document holds.
inline qsizetype CelulasDe(QTextFrame* quadro) {
    qsizetype n = 0;
    for (QTextFrame* f : quadro->childFrames()) {
        if (auto* t = qobject_cast<QTextTable*>(f)) n += qsizetype(t->rows()) * t->columns();
        n += CelulasDe(f);
    }
    return n;
}

}  // namespace teste
