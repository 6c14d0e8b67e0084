// Tools shared by the run tests: statement capture and failure injection
// through the ADO statement hook, and snapshots of the data of both databases.
#pragma once

#include "ado/ADODB.h"
#include "rtl/SysUtils.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <functional>
#include <ostream>
#include <sqlite3.h>

// Readable texts in assertion messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// One statement as sent: which side and the command text (lines joined by LF).
struct Instrucao {
    bool portal;
    QString sql;
};

// Records every statement while alive; `falha` may ask for the statement with
// the given zero-based position to fail before it reaches the database.
class CapturaInstrucoes {
public:
    CapturaInstrucoes() {
        ado::SetStatementHook([this](const ado::TADOConnection* c, const rtl::String& sql) {
            const int pos = static_cast<int>(instrucoes.size());
            instrucoes.push_back({c && c->Name() == QLatin1String("Conecta_SQLServer"), sql});
            if (falha && falha(pos, instrucoes.back())) {
                ++falhas;
                throw rtl::EOleException(QStringLiteral("falha injetada na instrução %1").arg(pos));
            }
        });
    }
    ~CapturaInstrucoes() { ado::SetStatementHook(nullptr); }
    CapturaInstrucoes(const CapturaInstrucoes&) = delete;
    CapturaInstrucoes& operator=(const CapturaInstrucoes&) = delete;

    // Texts sent to one side whose text starts with the prefix.
    QStringList textos(bool portal, const QString& prefixo = QString()) const {
        QStringList l;
        for (const auto& i : instrucoes)
            if (i.portal == portal && i.sql.startsWith(prefixo)) l << i.sql;
        return l;
    }
    void limpa() { instrucoes.clear(); }

    std::vector<Instrucao> instrucoes;
    std::function<bool(int, const Instrucao&)> falha;
    int falhas = 0;
};

// Rows of a query, each value as text, NULL as "<null>"; an empty list when
// the query cannot be prepared. `exato` writes a floating-point value with
// all its digits, where SQLite's text keeps 15.
inline QList<QStringList> linhasSqlite(sqlite3* db, const QString& consulta, bool exato = false) {
    QList<QStringList> linhas;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, consulta.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) return linhas;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList l;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            l << (sqlite3_column_type(st, i) == SQLITE_NULL ? QStringLiteral("<null>")
                  : exato && sqlite3_column_type(st, i) == SQLITE_FLOAT
                      ? QString::number(sqlite3_column_double(st, i), 'g', 17)
                      : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
        linhas << l;
    }
    sqlite3_finalize(st);
    return linhas;
}

// Every row of every table of one emulated file, each value exactly, each table's rows sorted,
// leaving out whole tables and columns whose content depends on clocks or on
// how many log rows were written.
inline QMap<QString, QStringList> fotografia(const QString& arquivo, const QSet<QString>& tabelasFora,
                                             const QSet<QString>& colunasFora) {
    QMap<QString, QStringList> r;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(arquivo.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return r;
    }
    auto consulta = [db](const QString& s) { return linhasSqlite(db, s); };
    for (const auto& t : consulta(QStringLiteral("select name from sqlite_master where type = 'table'"))) {
        const QString tabela = t[0];
        if (tabelasFora.contains(tabela.toLower()) || tabela.startsWith(QLatin1String("sqlite_"))) continue;
        QStringList colunas;
        for (const auto& c : consulta(QStringLiteral("pragma table_info(\"%1\")").arg(tabela)))
            if (!colunasFora.contains(c[1].toLower())) colunas << QStringLiteral("\"%1\"").arg(c[1]);
        QStringList linhas;
        for (const auto& l : linhasSqlite(db, QStringLiteral("select %1 from \"%2\"").arg(colunas.join(QLatin1Char(',')), tabela), true))
            linhas << l.join(QLatin1Char('|'));
        linhas.sort();
        r.insert(tabela, linhas);
    }
    sqlite3_close(db);
    return r;
}

// The data of the pair, log tables and clock-dependent columns aside.
inline QMap<QString, QStringList> dadosDoPar(const QString& pasta) {
    static const QSet<QString> tabelasFora = {QStringLiteral("opf_log_integracao"), QStringLiteral("ox_sequencia"),
                                              QStringLiteral("log")};
    static const QSet<QString> colunasFora = {QStringLiteral("dthora"), QStringLiteral("dt_hora"),
                                              QStringLiteral("log_dt_cadastro"), QStringLiteral("cto_dt_retorno")};
    QMap<QString, QStringList> r;
    const auto erp = fotografia(pasta + QStringLiteral("/erp.db"), tabelasFora, colunasFora);
    for (auto it = erp.begin(); it != erp.end(); ++it) r.insert(QStringLiteral("erp.") + it.key(), it.value());
    const auto portal = fotografia(pasta + QStringLiteral("/portal.db"), tabelasFora, colunasFora);
    for (auto it = portal.begin(); it != portal.end(); ++it) r.insert(QStringLiteral("portal.") + it.key(), it.value());
    return r;
}

// The first difference between two snapshots, empty when equal.
inline QString diferenca(const QMap<QString, QStringList>& a, const QMap<QString, QStringList>& b) {
    if (a.keys() != b.keys()) return QStringLiteral("tables differ");
    for (auto it = a.begin(); it != a.end(); ++it) {
        const QStringList& x = it.value();
        const QStringList& y = b.value(it.key());
        if (x == y) continue;
        QString d = QStringLiteral("%1: %2 rows against %3").arg(it.key()).arg(x.size()).arg(y.size());
        for (const auto& l : x)
            if (x.count(l) != y.count(l)) return d + QStringLiteral("; row ") + l.left(300);
        for (const auto& l : y)
            if (x.count(l) != y.count(l)) return d + QStringLiteral("; row ") + l.left(300);
        return d;
    }
    return QString();
}
