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
#include <QSet>
#include <QStandardPaths>
#include <functional>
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

// A flat ODF document as lines to compare: its default styles, then each
// element of its body in order, with its attributes and text. Styles are
// written by what they hold, never by their names: an attribute naming a
// style, list style, master page or page layout is replaced by the resolved
// properties of what it names (parents first, the style's own over them,
// fonts by their font-face declaration), with the name of the nearest
// common (named, not automatic) style it derives from.
// Left out, as LibreOffice makes them anew on every save: the meta data
// (generator, dates, statistics), the settings, rsid attributes and xml:id.
inline QStringList DocumentoFodt(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << caminho.toStdString();
        return {};
    }
    const QByteArray xml = f.readAll();
    const auto fora = [](const QString& atributo) {
        return atributo.contains(QLatin1String("rsid")) || atributo == QLatin1String("xml:id");
    };
    // A definition: its element's attributes and the "path@attribute" = value pairs of its inside.
    struct Definicao {
        QString pai;      // style:parent-style-name
        bool comum = false;  // in office:styles, where styles keep the names users see
        QMap<QString, QString> itens;
    };
    QHash<QString, Definicao> estilos, mestres, layouts, padroes;
    QHash<QString, QString> fontes;
    {
        QXmlStreamReader x(xml);
        Definicao* atual = nullptr;
        QStringList caminhoAtual;
        QList<QHash<QString, int>> contagem;  // per open element, how many children of each name
        bool comuns = false;
        while (!x.atEnd()) {
            x.readNext();
            const QString nome = x.qualifiedName().toString();
            if (x.isStartElement()) {
                const auto a = x.attributes();
                if (nome == "office:styles") comuns = true;
                if (!atual) {
                    QHash<QString, Definicao>* mapa = nullptr;
                    QString chave = a.value("style:name").toString();
                    if (nome == "style:font-face") {
                        QStringList d;
                        for (const auto& at : a)
                            if (at.qualifiedName() != QLatin1String("style:name"))
                                d << at.qualifiedName().toString() + '=' + at.value().toString();
                        d.sort();
                        fontes[chave] = d.join(' ');
                    } else if (nome == "style:style" || nome == "text:list-style") {
                        mapa = &estilos;
                    } else if (nome == "style:master-page") {
                        mapa = &mestres;
                    } else if (nome == "style:page-layout") {
                        mapa = &layouts;
                    } else if (nome == "style:default-style") {
                        mapa = &padroes;
                        chave = a.value("style:family").toString();
                    }
                    if (mapa) {
                        atual = &(*mapa)[chave];
                        *atual = {};
                        atual->pai = a.value("style:parent-style-name").toString();
                        atual->comum = comuns;
                        for (const auto& at : a) {
                            const QString n = at.qualifiedName().toString();
                            if (n != "style:name" && n != "style:parent-style-name" && n != "style:display-name" &&
                                !fora(n))
                                atual->itens['@' + n] = at.value().toString();
                        }
                        caminhoAtual = {QString()};
                        contagem = {{}};
                    }
                    continue;
                }
                const int n = contagem.last()[nome]++;
                caminhoAtual << caminhoAtual.last() + '/' + nome + '[' + QString::number(n) + ']';
                contagem << QHash<QString, int>{};
                for (const auto& at : a)
                    if (!fora(at.qualifiedName().toString()))
                        atual->itens[caminhoAtual.last() + '@' + at.qualifiedName().toString()] = at.value().toString();
            } else if (x.isEndElement()) {
                if (nome == "office:styles") comuns = false;
                if (!atual) continue;
                if (caminhoAtual.size() == 1) {
                    atual = nullptr;
                    continue;
                }
                caminhoAtual.removeLast();
                contagem.removeLast();
            } else if (x.isCharacters() && atual && !x.isWhitespace()) {
                atual->itens[caminhoAtual.last() + "#"] += x.text().toString();
            }
        }
        if (x.hasError()) ADD_FAILURE() << "flat ODF not readable: " << x.errorString().toStdString();
    }
    // What a name stands for, resolved (`visitando` guards against a loop).
    std::function<QString(const QString&, const QString&, QSet<QString>&)> resolve;
    const auto valor = [&](const QString& atributo, const QString& v, QSet<QString>& visitando) -> QString {
        const QString local = atributo.mid(atributo.lastIndexOf(':') + 1);
        if (local.startsWith(QLatin1String("font-name"))) return fontes.contains(v) ? '{' + fontes.value(v) + '}' : v;
        if (local.endsWith(QLatin1String("style-name")) || local == QLatin1String("master-page-name") ||
            local == QLatin1String("page-layout-name"))
            return resolve(local, v, visitando);
        return v;
    };
    resolve = [&](const QString& tipo, const QString& nome, QSet<QString>& visitando) -> QString {
        const QHash<QString, Definicao>& mapa =
            tipo == QLatin1String("master-page-name") ? mestres : tipo == QLatin1String("page-layout-name") ? layouts : estilos;
        const QString chave = tipo + '/' + nome;
        if (nome.isEmpty() || !mapa.contains(nome) || visitando.contains(chave)) return nome;
        visitando.insert(chave);
        QMap<QString, QString> itens;
        QString comum;
        QStringList cadeia;
        for (QString n = nome; !n.isEmpty() && mapa.contains(n) && !cadeia.contains(n); n = mapa[n].pai) {
            cadeia.prepend(n);
            if (comum.isEmpty() && mapa[n].comum) comum = n;
        }
        for (const QString& n : cadeia)
            for (auto it = mapa[n].itens.cbegin(); it != mapa[n].itens.cend(); ++it) itens[it.key()] = it.value();
        QStringList d;
        if (!comum.isEmpty() && tipo != QLatin1String("master-page-name")) d << "estilo=" + comum;
        for (auto it = itens.cbegin(); it != itens.cend(); ++it)
            d << it.key() + '=' + valor(it.key().mid(it.key().lastIndexOf('@') + 1), it.value(), visitando);
        visitando.remove(chave);
        return '{' + d.join(' ') + '}';
    };
    QStringList r;
    for (auto it = padroes.cbegin(); it != padroes.cend(); ++it) {
        QStringList d;
        for (auto i = it->itens.cbegin(); i != it->itens.cend(); ++i) d << i.key() + '=' + i.value();
        r << "padrão " + it.key() + ": " + d.join(' ');
    }
    r.sort();
    QXmlStreamReader x(xml);
    int profundidade = -1;  // inside office:body, the depth of the element
    int emParagrafo = 0;
    while (!x.atEnd()) {
        x.readNext();
        const QString nome = x.qualifiedName().toString();
        if (x.isStartElement()) {
            if (nome == "office:body") profundidade = 0;
            if (profundidade < 0) continue;
            ++profundidade;
            if (nome == "text:p" || nome == "text:h") ++emParagrafo;
            QStringList d;
            for (const auto& at : x.attributes()) {
                const QString n = at.qualifiedName().toString();
                if (fora(n)) continue;
                QSet<QString> visitando;
                d << n + '=' + valor(n, at.value().toString(), visitando);
            }
            d.sort();
            r << QString(profundidade, ' ') + nome + (d.isEmpty() ? QString() : ' ' + d.join(' '));
        } else if (x.isEndElement()) {
            if (profundidade < 0) continue;
            if (nome == "text:p" || nome == "text:h") --emParagrafo;
            if (nome == "office:body") profundidade = -1;
            else --profundidade;
        } else if (x.isCharacters() && profundidade >= 0 && (emParagrafo > 0 || !x.isWhitespace())) {
            r << QString(profundidade + 1, ' ') + "texto: " + x.text().toString();
        }
    }
    if (x.hasError()) ADD_FAILURE() << "flat ODF not readable: " << x.errorString().toStdString();
    return r;
}

}  // namespace teste
