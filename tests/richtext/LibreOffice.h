// A real word processor for the tests: LibreOffice run headless with a
// private profile inside the build tree, converting files between formats,
// and a reader of the flat ODF text it writes (the formats of each run of text).
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace teste {

#ifdef PASTA_TESTE
// An empty folder for one test's files, inside the build tree.
inline QString PastaSaida(const char* nome) {
    const QString p = QStringLiteral(PASTA_TESTE) + "/saida/" + nome;
    QDir(p).removeRecursively();
    QDir().mkpath(p);
    return p;
}
#endif

inline QString CaminhoSoffice() {
    for (const char* nome : {"soffice", "libreoffice"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(nome));
        if (!p.isEmpty()) return p;
    }
    return {};
}

// Converts each of `entradas` to the format `filtro` (as soffice --convert-to
// takes it) into `pasta`, in one run; returns the paths written, each empty
// (with a test failure) when LibreOffice wrote nothing for it.
inline QStringList ConverteVariosComLibreOffice(const QStringList& entradas, const QString& filtro,
                                                const QString& extensao, const QString& pasta,
                                                const QStringList& extras = {});

// Converts `entrada` to the format `filtro` (as soffice --convert-to takes it)
// into `pasta`; returns the path written, empty (with a test failure) otherwise.
inline QString ConverteComLibreOffice(const QString& entrada, const QString& filtro, const QString& extensao,
                                      const QString& pasta, const QStringList& extras = {}) {
    return ConverteVariosComLibreOffice({entrada}, filtro, extensao, pasta, extras).value(0);
}

inline QStringList ConverteVariosComLibreOffice(const QStringList& entradas, const QString& filtro,
                                                const QString& extensao, const QString& pasta,
                                                const QStringList& extras) {
    const QString soffice = CaminhoSoffice();
    if (soffice.isEmpty()) {
        ADD_FAILURE() << "LibreOffice (soffice) is not installed; scripts/setup.sh installs it";
        return {};
    }
    const QString perfil = QDir(pasta).absoluteFilePath(QStringLiteral("perfil-libreoffice"));
    QDir().mkpath(perfil);
    QProcess p;
    QStringList args{QStringLiteral("-env:UserInstallation=file://") + perfil, QStringLiteral("--headless"),
                     QStringLiteral("--norestore")};
    args << extras << QStringLiteral("--convert-to") << filtro << QStringLiteral("--outdir") << pasta << entradas;
    p.start(soffice, args);
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "LibreOffice did not finish";
        return {};
    }
    QStringList saidas;
    for (const QString& entrada : entradas) {
        const QString saida = QDir(pasta).absoluteFilePath(QFileInfo(entrada).completeBaseName() + "." + extensao);
        if (!QFileInfo::exists(saida)) {
            ADD_FAILURE() << "LibreOffice wrote no " << extensao.toStdString() << " for " << entrada.toStdString()
                          << ": " << p.readAllStandardError().toStdString() << p.readAllStandardOutput().toStdString();
            saidas << QString();
        } else {
            saidas << saida;
        }
    }
    return saidas;
}

// Bytes written to `arquivo` and read by LibreOffice as `filtro`: the file it wrote.
inline QString LibreOfficeLe(const QByteArray& bytes, const QString& arquivo, const QString& filtro,
                             const QString& extensao) {
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << arquivo.toStdString();
        return {};
    }
    f.write(bytes);
    f.close();
    return ConverteComLibreOffice(arquivo, filtro, extensao, QFileInfo(arquivo).absolutePath() + "/lido");
}

// A memo as a user's word processor makes it: LibreOffice turns a page with
// strikeout, H2O, x squared, a 2 x 3 table (A1..C2), a bulleted and a
// numbered list and an 8 x 6 red picture into RTF.
inline QByteArray MemoDoLibreOffice(const QString& pasta) {
    {
        QImage img(8, 6, QImage::Format_RGB32);
        img.fill(QColor(255, 0, 0));
        img.save(pasta + "/figura.png", "PNG");
    }
    QFile html(pasta + "/memo.html");
    if (!html.open(QIODevice::WriteOnly)) return {};
    html.write(QStringLiteral(
                   "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                   "<p>Antes <s>riscado</s> H<sub>2</sub>O x<sup>2</sup></p>"
                   "<table border=\"1\"><tr><td>A1</td><td>B1</td><td>C1</td></tr>"
                   "<tr><td>A2</td><td>B2</td><td>C2</td></tr></table>"
                   "<ul><li>primeiro</li><li>segundo</li></ul><ol><li>um</li><li>dois</li></ol>"
                   "<p>Figura: <img src=\"figura.png\" width=\"8\" height=\"6\"></p><p>Depois</p></body></html>")
                   .toUtf8());
    html.close();
    const QString rtf = ConverteComLibreOffice(html.fileName(), "rtf", "rtf", pasta, {"--infilter=HTML (StarWriter)"});
    QFile r(rtf);
    if (!r.open(QIODevice::ReadOnly)) return {};
    return r.readAll();
}

// What LibreOffice finds of MemoDoLibreOffice's content in its HTML `h`
// (HtmlSimples), one failure per part that is missing.
inline void ConfereMemo(const QString& h, const QString& pasta) {
    EXPECT_TRUE(h.contains("<strike>riscado</strike>")) << h.toStdString();
    EXPECT_TRUE(h.contains("H<sub>2</sub>O x<sup>2</sup>")) << h.toStdString();
    EXPECT_TRUE(h.contains(QRegularExpression("<table.*<tr>.*A1.*B1.*C1.*</tr><tr>.*A2.*B2.*C2.*</tr></table>")))
        << h.toStdString();
    EXPECT_EQ(h.count("<tr>"), 2);
    EXPECT_EQ(h.count("<td"), 6);
    EXPECT_TRUE(h.contains(QRegularExpression("<ul><li><p[^>]*> ?primeiro</p><li><p[^>]*> ?segundo</p></ul>")))
        << h.toStdString();
    EXPECT_TRUE(h.contains(QRegularExpression("<ol><li><p[^>]*> ?um</p><li><p[^>]*> ?dois</p></ol>")))
        << h.toStdString();
    const QRegularExpressionMatch img = QRegularExpression("<img src=\"([^\"]+)\"[^>]*width=\"8\" height=\"6\"").match(h);
    ASSERT_TRUE(img.hasMatch()) << h.toStdString();
    const QImage visto(pasta + "/" + img.captured(1));
    ASSERT_FALSE(visto.isNull());
    EXPECT_EQ(visto.pixelColor(3, 3), QColor(255, 0, 0));
}

// The HTML LibreOffice wrote, without its font tags and with white space
// collapsed, so that structure can be matched as text.
inline QString HtmlSimples(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << caminho.toStdString();
        return {};
    }
    QString h = QString::fromUtf8(f.readAll());
    h.remove(QRegularExpression(QStringLiteral("</?font[^>]*>")));
    h.remove(QRegularExpression(QStringLiteral("</?span[^>]*>")));
    h.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    h.replace(QStringLiteral("> <"), QStringLiteral("><"));
    return h;
}

// One run of text as a flat ODF document shows it, with the formats in force
// (paragraph style, then span style, each with its parents).
struct TrechoOdf {
    QString texto;
    // "font-weight", "font-style", "font-name", "font-size", "text-align", "margin-left", "text-indent", ...;
    // in a list, the indents its level gives where the paragraph gives none.
    QHash<QString, QString> formato;
};

inline QList<TrechoOdf> LeFodt(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << caminho.toStdString();
        return {};
    }
    QHash<QString, QHash<QString, QString>> estilos;
    QHash<QString, QString> pais, fontes;
    QList<TrechoOdf> trechos;
    QXmlStreamReader x(&f);
    QString estiloAtual;
    QStringList pilha;  // style names of the open text:p / text:h / text:span
    // List styles: indents per "name/level"; the style names of the open text:list elements.
    QHash<QString, QHash<QString, QString>> niveis;
    QString listaAtual, nivelAtual;
    QStringList listas;
    auto formatoDe = [&](const QString& nome) {
        QHash<QString, QString> r;
        QStringList cadeia;
        for (QString n = nome; !n.isEmpty() && !cadeia.contains(n); n = pais.value(n)) cadeia.prepend(n);
        for (const QString& n : cadeia)
            for (auto it = estilos[n].cbegin(); it != estilos[n].cend(); ++it) r[it.key()] = it.value();
        return r;
    };
    auto emTexto = [&](const QString& t) {
        QHash<QString, QString> fmt;
        for (const QString& n : pilha) {
            const auto f2 = formatoDe(n);
            for (auto it = f2.cbegin(); it != f2.cend(); ++it) fmt[it.key()] = it.value();
        }
        if (fmt.contains("font-name")) fmt["font-name"] = fontes.value(fmt["font-name"], fmt["font-name"]);
        QString lista;
        for (const QString& l : listas)
            if (!l.isEmpty()) lista = l;
        if (!listas.isEmpty()) {
            const auto nivel = niveis.value(lista + "/" + QString::number(listas.size()));
            for (const char* k : {"margin-left", "text-indent"})
                if (!fmt.contains(k) && nivel.contains(k)) fmt[k] = nivel.value(k);
        }
        trechos.push_back({t, fmt});
    };
    while (!x.atEnd()) {
        x.readNext();
        const QString nome = x.qualifiedName().toString();
        if (x.isStartElement()) {
            const auto a = x.attributes();
            if (nome == "style:font-face") {
                QString fam = a.value("svg:font-family").toString();
                fam.remove('\'');
                fontes[a.value("style:name").toString()] = fam;
            } else if (nome == "style:style") {
                estiloAtual = a.value("style:name").toString();
                pais[estiloAtual] = a.value("style:parent-style-name").toString();
            } else if (nome == "style:text-properties" || nome == "style:paragraph-properties") {
                for (const auto& at : a)
                    if (!at.value().isEmpty()) estilos[estiloAtual][at.name().toString()] = at.value().toString();
            } else if (nome == "text:p" || nome == "text:h" || nome == "text:span") {
                pilha << a.value("text:style-name").toString();
            } else if (nome == "text:list-style") {
                listaAtual = a.value("style:name").toString();
            } else if (nome.startsWith("text:list-level-style-")) {
                nivelAtual = listaAtual + "/" + a.value("text:level").toString();
            } else if (nome == "style:list-level-label-alignment") {
                for (const auto& at : a) niveis[nivelAtual][at.name().toString()] = at.value().toString();
            } else if (nome == "text:list") {
                listas << a.value("text:style-name").toString();
            }
        } else if (x.isEndElement()) {
            if (nome == "style:style") estiloAtual.clear();
            else if (nome == "text:p" || nome == "text:h" || nome == "text:span") pilha.removeLast();
            else if (nome == "text:list") listas.removeLast();
        } else if (x.isCharacters() && !pilha.isEmpty() && !x.isWhitespace()) {
            emTexto(x.text().toString());
        }
    }
    if (x.hasError()) ADD_FAILURE() << "flat ODF not readable: " << x.errorString().toStdString();
    return trechos;
}

// The formats of the run that holds `texto`; an empty map (with a failure) when none does.
inline QHash<QString, QString> FormatoDoTrecho(const QList<TrechoOdf>& trechos, const QString& texto) {
    for (const TrechoOdf& t : trechos)
        if (t.texto.contains(texto)) return t.formato;
    ADD_FAILURE() << "no run holds " << texto.toStdString();
    return {};
}

}  // namespace teste
