/*
 * Builds the search filter of a query: MontaFiltroProcurar appends one SQL condition line per
 * searched field, chosen by the field's type and the comparison code, AjustaValorProcurar
 * upper-cases the typed value to match, and InsereFiltroProcurar splices the finished lines into
 * the provider's SQL. The splice treats each union branch apart, puts the lines between the two
 * marker comments before any ORDER BY, GROUP BY, CONNECT BY or START WITH, and wraps a branch's
 * own WHERE in parentheses when it contains OR. Positions from PosPalavrasSQL are used as 1-based,
 * with 0 or less meaning not found.
 */
#include "framework/forms/uFiltroProcurar.h"

#include "framework/services/cUtil.h"
#include "rtl/SysUtils.h"

#include <initializer_list>

using rtl::Variant;

namespace {

const String kQuebra = QStringLiteral("\r\n");
const String kInicio = QStringLiteral("/* FILTRO PROCURAR - INÍCIO */");
const String kFim = QStringLiteral("/* FILTRO PROCURAR - FIM */");

// The platform's Format for texts made only of %s.
String Formata(const char* Modelo, std::initializer_list<String> Argumentos) {
    // Each '%s' takes the next argument; a '%s' with no argument left becomes nothing, and any
    // other '%' is copied. Example: Formata("%s %s >  :%s", {"AND", "DT", "P1"}) gives "AND DT >
    // :P1".
    const String modelo = QString::fromUtf8(Modelo);
    String saida;
    auto arg = Argumentos.begin();
    for (int i = 0; i < modelo.size(); ++i) {
        if (modelo[i] == QLatin1Char('%') && i + 1 < modelo.size() && modelo[i + 1] == QLatin1Char('s')) {
            if (arg != Argumentos.end()) saida += *arg++;
            ++i;
        } else {
            saida += modelo[i];
        }
    }
    return saida;
}

bool TerminaEmQuebra(const String& Texto) {
    return Texto.endsWith(QLatin1Char('\n')) || Texto.endsWith(QLatin1Char('\r'));
}

}  // namespace

// Codes are trimmed and upper-cased: 'S' text, 'D' date, 'M' memo, 'F' or 'I' numeric; any other
// code sets no flag and takes the general path without UPPER.
TTipoCampoProcurar TipoCampoProcurar(const String& CodigoTipo) {
    TTipoCampoProcurar t;
    const String c = CodigoTipo.trimmed().toUpper();
    t.CampoTexto = c == QLatin1String("S");
    t.CampoData = c == QLatin1String("D");
    t.CampoMemo = c == QLatin1String("M");
    t.CampoNumerico = c == QLatin1String("F") || c == QLatin1String("I");
    return t;
}

bool MontaFiltroProcurar(rtl::TStrings& Condicoes, const TTipoCampoProcurar& Tipo, const String& Coluna,
                         const String& Parametro, uint8_t Condicao, const String& Presenca) {
    // The first condition gets no leading AND, so its line starts with a space.
    const String A = rtl::Trim(Condicoes.Text()).isEmpty() ? String() : QStringLiteral("AND");
    const bool maiusculas = Tipo.CampoTexto || Tipo.CampoMemo;
    const String U1 = maiusculas ? QStringLiteral("UPPER(") : String();
    const String U2 = maiusculas ? QStringLiteral(")") : String();
    const String& C = Coluna;
    const String& P = Parametro;
    const String PIni = Parametro + QStringLiteral("_INI");
    const String PFim = Parametro + QStringLiteral("_FIM");

    // Dates never use LIKE: starts-with and contains become equality, and not-contains becomes <>.
    // Every date case returns false.
    if (Tipo.CampoData) {
        String linha;
        switch (Condicao) {
            case cpIniciaCom: case cpIgual: case cpContem: linha = Formata("%s %s =  :%s", {A, C, P}); break;
            case cpMaior: linha = Formata("%s %s >  :%s", {A, C, P}); break;
            case cpMenor: linha = Formata("%s %s <  :%s", {A, C, P}); break;
            case cpMaiorIgual: linha = Formata("%s %s >= :%s", {A, C, P}); break;
            case cpMenorIgual: linha = Formata("%s %s <= :%s", {A, C, P}); break;
            case cpDiferente: case cpNaoContem: linha = Formata("%s %s <> :%s", {A, C, P}); break;
            case cpEntre: linha = Formata("%s %s between :%s and :%s", {A, C, PIni, PFim}); break;
            default: return false;
        }
        Condicoes.Add(linha);
        return false;
    }

    // A numeric field with no value typed: equal, starts-with and contains test for null,
    // different and not-contains for not null, and other comparisons add no line.
    if (Tipo.CampoNumerico && Presenca.isEmpty()) {
        switch (Condicao) {
            case cpIniciaCom: case cpIgual: case cpContem:
                Condicoes.Add(Formata("%s %s is null", {A, C}));
                break;
            case cpDiferente: case cpNaoContem:
                Condicoes.Add(Formata("%s %s is not null", {A, C}));
                break;
            default:
                break;  // nothing typed to compare with
        }
        return false;
    }

    // Memo equality checks equal length and a case-insensitive match at position 1, which together
    // mean the whole text matches. Comparisons read at most the first 4000 characters. The
    // operator is taken at Condicao - cpMaior, so cpMaior to cpDiferente must run in that order.
    // Starts-with, contains and not-contains fall through to the general table with UPPER.
    if (Tipo.CampoMemo) {
        static const char* const kOperadores[] = {"> ", "< ", ">=", "<=", "<>"};
        switch (Condicao) {
            case cpIgual:
                Condicoes.Add(Formata("%s Length(%s) = Length(:%s)\rAND DBMS_LOB.INSTR(UPPER(%s), UPPER(:%s)) = 1",
                                      {A, C, P, C, P}));
                return false;
            case cpMaior: case cpMenor: case cpMaiorIgual: case cpMenorIgual: case cpDiferente:
                Condicoes.Add(Formata("%s DBMS_LOB.SUBSTR(UPPER(%s), 4000) %s UPPER(to_char(:%s))",
                                      {A, C, QString::fromLatin1(kOperadores[Condicao - cpMaior]), P}));
                return false;
            case cpEntre:
                Condicoes.Add(Formata("%s DBMS_LOB.SUBSTR(UPPER(%s), 4000) between UPPER(:%s) and UPPER(:%s)",
                                      {A, C, PIni, PFim}));
                return false;
            default:
                break;  // the general table
        }
    }

    // Example: contains on text column NOME with parameter P1, as the first condition, gives "
    // UPPER(NOME) LIKE '%' || :P1 || '%'".
    const String S1 = QStringLiteral("'%' || ");
    const String S2 = QStringLiteral(" || '%'");
    String linha;
    switch (Condicao) {
        case cpIniciaCom: linha = Formata("%s %s%s%s LIKE :%s%s", {A, U1, C, U2, P, S2}); break;
        case cpIgual:
            // Equality on a column whose name contains '_CL_' uses LIKE instead of =.
            linha = C.contains(QLatin1String("_CL_")) ? Formata("%s %s%s%s LIKE :%s", {A, U1, C, U2, P})
                                                       : Formata("%s %s%s%s = :%s", {A, U1, C, U2, P});
            break;
        case cpContem: linha = Formata("%s %s%s%s LIKE %s:%s%s", {A, U1, C, U2, S1, P, S2}); break;
        case cpMaior: linha = Formata("%s %s >  %s:%s%s", {A, C, U1, P, U2}); break;
        case cpMenor: linha = Formata("%s %s <  %s:%s%s", {A, C, U1, P, U2}); break;
        case cpMaiorIgual: linha = Formata("%s %s >= %s:%s%s", {A, C, U1, P, U2}); break;
        case cpMenorIgual: linha = Formata("%s %s <= %s:%s%s", {A, C, U1, P, U2}); break;
        case cpDiferente: linha = Formata("%s %s%s%s <> %s:%s%s", {A, U1, C, U2, U1, P, U2}); break;
        case cpNaoContem: linha = Formata("%s %s%s%s NOT LIKE %s:%s%s", {A, U1, C, U2, S1, P, S2}); break;
        case cpEntre: linha = Formata("%s %s between :%s and :%s", {A, C, PIni, PFim}); break;
        default: return false;
    }
    Condicoes.Add(linha);
    // True only when a general-path line was added for starts-with, equal, contains or
    // not-contains; every other outcome returns false.
    return Condicao == cpIniciaCom || Condicao == cpIgual || Condicao == cpContem || Condicao == cpNaoContem;
}

// Nothing changes when upper case is not wanted or the value is empty or null. For equality a
// single, double or currency value stays a number; any other value is replaced by its upper-case
// text.
void AjustaValorProcurar(Variant& Valor, uint8_t Condicao, bool EmMaiusculas) {
    if (!EmMaiusculas || Valor.IsEmptyOrNull()) return;
    if (Condicao == cpIgual) {
        const auto t = Valor.VarType();
        if (t == rtl::varSingle || t == rtl::varDouble || t == rtl::varCurrency) return;
    }
    Valor = Variant(rtl::AnsiUpperCase(rtl::VarToStr(Valor)));
}

// The query comes back unchanged when it has no WHERE or no OR after it. Otherwise an opening
// parenthesis goes before the condition and the closing one on its own line at the end, so an
// appended AND applies to the whole condition.
String AgrupaCondicaoComOr(const String& Consulta) {
    const int fimWhere = PosPalavrasSQL(Consulta, {QStringLiteral("where")}, true);
    if (fimWhere <= 0 || PosPalavrasSQL(Consulta.mid(fimWhere - 1), {QStringLiteral("or")}, false) <= 0) return Consulta;
    // AND binds tighter than OR: keep the query's own condition whole.
    String r = Consulta.left(fimWhere - 1) + QStringLiteral(" (") + Consulta.mid(fimWhere - 1);
    if (!TerminaEmQuebra(r)) r += kQuebra;
    return r + QStringLiteral(")");
}

// With no condition text the provider SQL is returned as it was.
String InsereFiltroProcurar(const String& SQLProvider, const rtl::TStrings& Condicoes) {
    const String W = Condicoes.Text();
    if (rtl::Trim(W).isEmpty()) return SQLProvider;

    String resultado;
    String resto = SQLProvider;
    while (true) {
        // The part up to the next top-level union and the keyword itself.
        String parte = resto, uniao;
        const int posUniao = PosPalavrasSQL(resto, {QStringLiteral("union")}, false);
        if (posUniao > 0) {
            // UNION ALL counts only when 'union all' is found at the union's own position; the
            // keyword text is kept in uniao and written back after the branch's tail.
            const bool comAll = PosPalavrasSQL(resto, {QStringLiteral("union"), QStringLiteral("all")}, false) == posUniao;
            const int fimUniao = comAll ? PosPalavrasSQL(resto, {QStringLiteral("union"), QStringLiteral("all")}, true)
                                        : PosPalavrasSQL(resto, {QStringLiteral("union")}, true);
            parte = resto.left(posUniao - 1);
            uniao = resto.mid(posUniao - 1, fimUniao - posUniao);
            resto = resto.mid(fimUniao - 1);
        } else {
            resto.clear();
        }

        // The tail starts at the earliest of the clauses that end a query.
        int inicioCauda = 0;
        for (const auto& par : {QStringList{QStringLiteral("order"), QStringLiteral("by")},
                                QStringList{QStringLiteral("group"), QStringLiteral("by")},
                                QStringList{QStringLiteral("connect"), QStringLiteral("by")},
                                QStringList{QStringLiteral("start"), QStringLiteral("with")}}) {
            const int p = PosPalavrasSQL(parte, par, false);
            // Only a clause starting inside the branch counts, and the earliest one wins, so the
            // filter lands before all of them.
            if (p > 0 && p < parte.size() && (inicioCauda == 0 || p < inicioCauda)) inicioCauda = p;
        }
        String cauda;
        if (inicioCauda > 0) {
            cauda = parte.mid(inicioCauda - 1);
            parte = parte.left(inicioCauda - 1);
        }

        // Whether the branch already had WHERE is read before the OR grouping and picks AND or
        // WHERE.
        const int fimWhere = PosPalavrasSQL(parte, {QStringLiteral("where")}, true);
        parte = AgrupaCondicaoComOr(parte);
        if (!TerminaEmQuebra(parte)) parte += kQuebra;
        parte += kInicio + kQuebra + (fimWhere > 0 ? QStringLiteral("AND ") : QStringLiteral("WHERE ")) + W;
        parte += kFim + kQuebra + cauda + uniao;

        // Branches are joined with a line break between them, and the result always ends with one.
        if (!resultado.isEmpty() && !TerminaEmQuebra(resultado)) resultado += kQuebra;
        resultado += parte;
        if (resto.isEmpty()) break;
    }
    if (!TerminaEmQuebra(resultado)) resultado += kQuebra;
    return resultado;
}

