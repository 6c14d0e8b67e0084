// The set a copy step keeps of the deletes it ran: every text added is found,
// no other text is, whatever order adding and looking up come in. The
// expectation is a std::set of the same texts.
#include "integration/ConjuntoTextos.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <set>

using integracao::ConjuntoTextos;

namespace {

QString apaga(int n) {
    return QStringLiteral("Delete oxopf.opf_tmp_integra_ctos where contrato_nro='2024/%1' and cod_orvex='%2';")
        .arg(n, 6, 10, QLatin1Char('0'))
        .arg(n * 7);
}

TEST(ConjuntoTextosTest, TextosProximosRepetidosVaziosENaoLatinos) {
    const QStringList adicionados = {
        QString(),  // a null text and an empty one are the same text
        QStringLiteral("Delete x where a='1';"),
        QStringLiteral("Delete x where a='1';"),  // a repeat
        QStringLiteral("Delete x where a='São Paulo – Ação';"),
        QStringLiteral("Delete x where a='東京';"),
        QStringLiteral("Delete x where a='O''Brien';"),
    };
    const QStringList ausentes = {
        QStringLiteral("Delete x where a='2';"), QStringLiteral("Delete x where a='1'; "), QStringLiteral("delete x where a='1';"),
        QStringLiteral("Delete x where a='Sao Paulo – Acao';"), QStringLiteral("Delete x where a='東亰';"),
        QStringLiteral("Delete x where a='O'Brien';"), QStringLiteral(" "),
    };
    ConjuntoTextos c;
    EXPECT_TRUE(c.isEmpty());
    EXPECT_FALSE(c.contains(QString()));
    for (const QString& t : adicionados) c.insert(t);
    EXPECT_FALSE(c.isEmpty());
    for (const QString& t : adicionados) EXPECT_TRUE(c.contains(t)) << qPrintable(t);
    EXPECT_TRUE(c.contains(QStringLiteral("")));
    for (const QString& t : ausentes) EXPECT_FALSE(c.contains(t)) << qPrintable(t);
}

// Lookups between additions, as a step does when rows whose delete cannot
// match come between others: what was added after a lookup is found by the
// next one, through many growths of the table.
TEST(ConjuntoTextosTest, ConsultasEntreAdicoesAcompanhamOQueEntrou) {
    ConjuntoTextos c;
    std::set<QString> esperado;
    for (int n = 0; n < 20000; ++n) {
        const int k = (n * 7919) % 15000;  // repeats from n = 15000 on
        c.insert(apaga(k));
        esperado.insert(apaga(k));
        if (n % 97 == 0 || (n > 1000 && n < 1100)) {
            for (int m : {k, k + 1, (n * 31) % 16000, 15000 + n % 1000})
                ASSERT_EQ(c.contains(apaga(m)), esperado.count(apaga(m)) == 1) << n << " " << m;
        }
    }
    for (int m = 0; m < 16000; ++m) ASSERT_EQ(c.contains(apaga(m)), esperado.count(apaga(m)) == 1) << m;
}

}  // namespace
