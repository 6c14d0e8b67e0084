// The logged user 7 ("ANA") against the stand-in application server, with the
// process's configuration object on the store's own remote server.
#pragma once

#include "framework/services/cOxConfig.h"
#include "framework/services/cUtilErros.h"
#include "tests/conexao/ServidorConectado.h"

#include <QXmlStreamReader>

// A directory's children as "NAME=text", read with Qt's own XML reader.
inline QStringList FilhosDiretorio(const rtl::String& xml) {
    QStringList r;
    QXmlStreamReader x(xml);
    int nivel = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && ++nivel == 2) {
            const QString nome = x.name().toString();
            r << nome + QLatin1Char('=') + x.readElementText();
            --nivel;
        } else if (x.isEndElement()) {
            --nivel;
        }
    }
    return r;
}

// A list-grid entry as Qt's own XML reader sees it: each element in document
// order as "NAME", "NAME=text" for TITULO, "FIELD=" + its NAME attribute.
inline QStringList ElementosEntradaLista(QXmlStreamReader& x) {
    QStringList r;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) continue;
        const QString nome = x.name().toString();
        if (nome == QLatin1String("TITULO")) r << nome + QLatin1Char('=') + x.readElementText();
        else if (nome == QLatin1String("FIELD")) r << nome + QLatin1Char('=') + x.attributes().value(QLatin1String("NAME")).toString();
        else r << nome;
    }
    if (x.hasError()) r << QStringLiteral("error: ") + x.errorString();
    return r;
}
inline QStringList ElementosEntradaLista(const rtl::String& xml) {
    QXmlStreamReader x(xml);
    return ElementosEntradaLista(x);
}
// Bytes: the reader takes the encoding the document declares.
inline QStringList ElementosEntradaLista(const QByteArray& bytes) {
    QXmlStreamReader x(bytes);
    return ElementosEntradaLista(x);
}

class LayoutsServidor : public ServidorConectado {
protected:
    void SetUp() override {
        ServidorConectado::SetUp();
        app.AtivaProvedores();
        Conecta(false);
        balanceadorConfig = BalanceadorConfig;
        BalanceadorConfig = nullptr;
        config = std::make_unique<TOxConfig>();
        anterior = OxConfig;
        OxConfig = config.get();
    }
    void TearDown() override {
        OxConfig = anterior;
        config.reset();
        BalanceadorConfig = balanceadorConfig;
        ServidorConectado::TearDown();
    }
    // A row written straight into the server's table, as another client would.
    void Linha(int grupo, const char* nome, const char* conteudo) {
        app.Provedores()->Executa(QStringLiteral("DELETE FROM OXGLO.GLO_CONFIG WHERE GRU_IN_CODIGO = %1 AND CON_ST_NOME = '%2'")
                                      .arg(grupo)
                                      .arg(QString::fromUtf8(nome)));
        app.Provedores()->Executa(QStringLiteral("INSERT INTO OXGLO.GLO_CONFIG VALUES (%1, '%2', CAST('%3' AS BLOB))")
                                      .arg(grupo)
                                      .arg(QString::fromUtf8(nome), QString::fromUtf8(conteudo)));
    }
    // The row's content as the server holds it; "(none)" without a row.
    rtl::String Conteudo(int grupo, const char* nome) {
        const rtl::Variant n = app.Provedores()->Consulta(
            QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_CONFIG WHERE GRU_IN_CODIGO = %1 AND CON_ST_NOME = '%2'")
                .arg(grupo)
                .arg(QString::fromUtf8(nome)));
        if (n.AsInteger() == 0) return QStringLiteral("(none)");
        return rtl::VarToStr(app.Provedores()->Consulta(
            QStringLiteral("SELECT CAST(CON_BL_CONFIG AS TEXT) FROM OXGLO.GLO_CONFIG WHERE GRU_IN_CODIGO = %1 AND "
                           "CON_ST_NOME = '%2'")
                .arg(grupo)
                .arg(QString::fromUtf8(nome))));
    }

    std::function<IOxBalanceadorConfig*()> balanceadorConfig;
    std::unique_ptr<TOxConfig> config;
    TOxConfig* anterior = nullptr;
};
