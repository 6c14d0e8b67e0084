/*
 * Checks the utility layer's start-up settings, text routines, number and date helpers,
 * short-string streaming and path helpers. The CUtil fixture reruns InicializaCUtil before each
 * TEST_F, so those tests start from its comma-decimal, day/month/year formats. Tests written with
 * plain TEST build their own state instead. Most tests walk a table of inputs and expected
 * outputs, adding the input to each failure message. Environment variables and the global format
 * settings that a test changes are restored or set back by that test.
 */
#include "framework/services/cUtil.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include <cmath>

using namespace rtl;

namespace {

// InicializaCUtil changes nothing on a second call, so calling it before every test only restores
// the formats it sets.
class CUtil : public ::testing::Test {
protected:
    void SetUp() override { InicializaCUtil(); }
};

// Builds each table literal from UTF-8 bytes, so accented inputs such as "ação" reach the routines
// as real characters.
QString S(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// ------------------------------------------------------------------ start-up

TEST(CUtilStartup, FormatsFixOrderAndSeparatorsButKeepSystemDateSeparator) {
    // The separator is set before start-up to show that initialisation keeps the system date
    // separator while it sets the day/month/year order.
    FormatSettings().DateSeparator = QLatin1Char('-');
    InicializaCUtil();
    InicializaCUtil();  // a second call changes nothing
    EXPECT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("dd/mm/yyyy"));
    // The '/' in ShortDateFormat is printed as the current separator, so 31/12/2024 comes out as
    // "31-12-2024".
    EXPECT_EQ(DateToStr(EncodeDate(2024, 12, 31)), QStringLiteral("31-12-2024"));
    // The global settings are shared with later tests, so the usual '/' is put back before the
    // next check.
    FormatSettings().DateSeparator = QLatin1Char('/');
    EXPECT_EQ(DateToStr(EncodeDate(2024, 1, 5)), QStringLiteral("05/01/2024"));
    // FloatToStr uses the comma as decimal mark and no grouping, while the "#,##0.00" mask groups
    // thousands with '.'.
    EXPECT_EQ(FloatToStr(1234.5), QStringLiteral("1234,5"));
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5), QStringLiteral("1.234,50"));
    EXPECT_EQ(FormatSettings().TimeSeparator, QLatin1Char(':'));
    EXPECT_EQ(HandleUxTheme, nullptr);
    EXPECT_EQ(FormIDListagem, 1111);
    // The test binary's own name goes through the rules checked in NomeAplicacaoRules.
    EXPECT_EQ(NomeAplicacao, QStringLiteral("TEST_SERVICES_CUTIL"));
}

TEST(CUtilStartup, NomeAplicacaoRules) {
    // The folder and extension are dropped and the rest is upper-cased, as in "gerente.bin" →
    // "GERENTE". The entries whose name is empty show that some executables get no application
    // name at all.
    const struct { const char* exe; const char* nome; } cases[] = {
        {"/opt/erp/Gerente", "GERENTE"},
        {"/opt/erp/gerente.bin", "GERENTE"},
        {"C:\\Orvex\\OrvexERP.exe", ""},
        {"/opt/ORVEXERP2", "ORVEXERP2"},
        {"/opt/SrvContabil", ""},
        {"/opt/Proj_Integracao_Lumeira", ""},
        {"/opt/OrvexConnectionManager.exe", ""},
        {"/opt/MeuProj", "MEUPROJ"},
    };
    for (const auto& c : cases) EXPECT_EQ(NomeAplicacaoDe(S(c.exe)), S(c.nome)) << c.exe;
}

TEST_F(CUtil, ComputerNameAndLock) {
    EXPECT_FALSE(GetNomeComputador().isEmpty());
    // The computer-and-application key is a plain concatenation with no separator between the two
    // parts.
    EXPECT_EQ(GetNomeComputadorAplicacao(), GetNomeComputador() + NomeAplicacao);
    std::lock_guard<std::recursive_mutex> a(SecaoCriticaCampos);
    // The second lock on the same thread returns at once because the mutex is recursive, where a
    // plain std::mutex would deadlock. Both guards release at scope end.
    std::lock_guard<std::recursive_mutex> b(SecaoCriticaCampos);  // re-entrant
}

// ---------------------------------------------------------------------- text

TEST_F(CUtil, IIfChoosesAfterBothValuesAreComputed) {
    int calls = 0;
    // The counter shows how many times an argument expression was evaluated.
    auto valor = [&](const char* s) { ++calls; return Variant(S(s)); };
    EXPECT_EQ(IIf(false, valor("S"), valor("N")).AsString(), QStringLiteral("N"));
    // IIf is an ordinary function, so both arguments are computed before it picks one, and any
    // side effect in the unchosen branch still happens.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(IIf(true, Variant::Null(), Variant(1)).IsNull());
    // The overload that mixes a literal with a QString returns a QString, here the quoted form
    // "'x'".
    EXPECT_EQ(IIf(false, "null", QuotedStr(QStringLiteral("x"))), QStringLiteral("'x'"));
    EXPECT_EQ(IIf(true, "S", "N"), QStringLiteral("S"));
}

TEST_F(CUtil, Trimming) {
    // Character 255 counts as blank at either end, as do space, tab, CR, LF and 0x01.
    const QString c255 = QString(QChar(255));
    const struct { QString in, l, r, all; } cases[] = {
        {S("  a b  "), S("a b  "), S("  a b"), S("a b")},
        {S("   "), S(""), S(""), S("")},
        {S("\t\r\na\x01"), S("a\x01"), S("\t\r\na"), S("a")},
        {S("a") + c255, S("a") + c255, S("a"), S("a")},
        {c255 + S(" x"), S("x"), c255 + S(" x"), S("x")},
        {S(""), S(""), S(""), S("")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LTrim(c.in), c.l) << c.in.toStdString();
        EXPECT_EQ(RTrim(c.in), c.r) << c.in.toStdString();
        EXPECT_EQ(AllTrim(c.in), c.all) << c.in.toStdString();
    }
}

TEST_F(CUtil, SmallTextRoutines) {
    // Only ASCII letters change case: "ç" and "ã" stay lower-case in "AçãO X".
    EXPECT_EQ(Upper(S("ação x")), S("AçãO X"));
    EXPECT_EQ(Replicate(S("ab"), 3), S("ababab"));
    EXPECT_EQ(Replicate(S("ab"), 0), S(""));
    // Any count of zero or less gives an empty string rather than an error.
    EXPECT_EQ(Replicate(S("ab"), -2), S(""));
    // Removing "ab" from "aabb" leaves "ab", which is removed again. Removal repeats until no
    // occurrence is left.
    EXPECT_EQ(RemoveTexto(S("aabb"), S("ab")), S(""));  // removal forms a new occurrence
    EXPECT_EQ(RemoveTexto(S("x-y-z"), S("-")), S("xyz"));
    // An empty pattern returns the text unchanged instead of looping.
    EXPECT_EQ(RemoveTexto(S("abc"), S("")), S("abc"));
    EXPECT_EQ(InverteTexto(S("abc")), S("cba"));
    // Only the allowed characters are kept, in their original order.
    EXPECT_EQ(FiltraCaracteres(S("(11) 9876-5432"), S("0123456789")), S("1198765432"));
    EXPECT_EQ(FiltraCaracteres(S("a.b,c"), QSet<QChar>{QLatin1Char('.'), QLatin1Char(',')}), S(".,"));
}

TEST_F(CUtil, SeparaTexto) {
    // An empty text gives an empty list. A leading separator gives an empty first part, a trailing
    // one adds no empty last part, and empty parts in the middle are kept.
    const struct { const char* texto; const char* sep; QStringList partes; } cases[] = {
        {"a;;b;", ";", {"a", "", "b"}},
        {"", ";", {}},
        {";a", ";", {"", "a"}},
        {"abc", ";", {"abc"}},
        {"a||b||c", "||", {"a", "|b", "|c"}},  // the separator's tail stays with the next part
        {"a and b", " and ", {"a", "and b"}},
        {"abc", "", {"abc"}},
    };
    TStringList lista;
    for (const auto& c : cases) {
        // The list is seeded before each call to show that SeparaTexto clears it rather than
        // appending.
        lista.SetStringList({"old"});
        SeparaTexto(S(c.texto), S(c.sep), lista);
        EXPECT_EQ(lista.ToStringList(), c.partes) << c.texto << " / " << c.sep;
    }
}

TEST_F(CUtil, TextoParaArrayIsOneLongerThanTheParts) {
    Variant v;
    // Two parts give bounds 0..2: one element more than there are parts, and the last one stays
    // Empty.
    TextoParaArray(S("x;y"), S(";"), v);
    ASSERT_TRUE(v.IsArray());
    EXPECT_EQ(v.LowBound(), 0);
    EXPECT_EQ(v.HighBound(), 2);
    EXPECT_EQ(v[0].AsString(), S("x"));
    EXPECT_EQ(v[1].AsString(), S("y"));
    EXPECT_TRUE(v[2].IsEmpty());

    Variant intocado(7);
    // Empty text leaves the target variant as it was, here the integer 7.
    TextoParaArray(S(""), S(";"), intocado);
    EXPECT_EQ(intocado.AsInteger(), 7);
}

TEST_F(CUtil, GetTokenSequences) {
    // Positions are 1-based, and after each call pos points just past the separator and the blanks
    // after it. For "X = 1 AND Y = 2", pos 11 is the "Y". It becomes -1 once no separator remains.
    // Multi-character separators match whole words and ignore case, so "xANDy" is not split.
    // Tokens come back trimmed. A start of 0 yields "" and leaves pos at 0.
    const struct { const char* texto; const char* sep; int inicio; std::vector<std::pair<const char*, int>> passos; } cases[] = {
        {"a;b", ";", 1, {{"a", 3}, {"b", -1}}},
        {"a;b;", ";", 1, {{"a", 3}, {"b", 5}, {"", -1}}},
        {"X = 1 AND Y = 2", "and", 1, {{"X = 1", 11}, {"Y = 2", -1}}},
        {"a or b OR c", "or", 1, {{"a", 6}, {"b", 11}, {"c", -1}}},
        {"xANDy", "and", 1, {{"xANDy", -1}}},
        {"aAb", "A", 1, {{"a", 3}, {"b", -1}}},  // one character: exact case
        {"abc", ";", 0, {{"", 0}}},
        {"abc", ";", 2, {{"bc", -1}}},
    };
    for (const auto& c : cases) {
        // pos is carried from step to step, as a caller walking the tokens would do.
        int pos = c.inicio;
        for (const auto& [token, depois] : c.passos) {
            EXPECT_EQ(GetToken(S(c.texto), S(c.sep), pos), S(token)) << c.texto;
            EXPECT_EQ(pos, depois) << c.texto << " token " << token;
        }
    }
}

TEST_F(CUtil, StringReplaceEx) {
    const struct { const char* texto; const char* antigo; const char* novo; TReplaceFlags flags; bool palavra; const char* r; } cases[] = {
        {"ID_A + ID", "ID", "X", rfReplaceAll, true, "ID_A + X"},
        {"ID_A + ID + ID", "ID", "X", 0, true, "ID_A + X + ID"},
        {"id_a+Id", "ID", "X", rfReplaceAll | rfIgnoreCase, true, "id_a+X"},
        {"id + ID", "ID", "X", rfReplaceAll, true, "id + X"},
        {"T.ID=1 and (ID)", "ID", "X", rfReplaceAll, true, "T.X=1 and (X)"},
        {"ID*2 'ID'", "ID", "X", rfReplaceAll, true, "ID*2 'ID'"},  // "*" and quotes join words
        {"abcabc", "b", "X", 0, false, "aXcabc"},
        {"abcabc", "b", "X", rfReplaceAll, false, "aXcaXc"},
        {"aBcAbC", "b", "x", rfReplaceAll | rfIgnoreCase, false, "axcAxC"},
        {"Ação ação", "ÇÃ", "*", rfReplaceAll | rfIgnoreCase, false, "A*o a*o"},
        {"aaa", "a", "aa", rfReplaceAll, false, "aaaaaa"},
        {"", "a", "b", rfReplaceAll, false, ""},
        {"abc", "", "x", rfReplaceAll, false, "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringReplaceEx(S(c.texto), S(c.antigo), S(c.novo), c.flags, c.palavra), S(c.r)) << c.texto;
}

TEST_F(CUtil, PosPalavrasSQL) {
    // The result is the 1-based position of the first word of the sequence at the top level,
    // outside parentheses and comments, or 0 when the sequence is absent.
    const QString sub = S("select a from t where x=(select 1 from u where 1=1) order by a");
    const QString comentario = S("select a from t -- where x\n order by a");
    const struct { QString sql; QStringList palavras; bool aposFim; int esperado; } cases[] = {
        {sub, {"order", "by"}, false, static_cast<int>(sub.indexOf(S("order"))) + 1},
        {sub, {"ORDER", "BY"}, true, static_cast<int>(sub.indexOf(S("order by"))) + 9},
        {sub, {"where"}, false, static_cast<int>(sub.indexOf(S("where"))) + 1},
        {sub, {"group", "by"}, false, 0},
        {S("select a from t --where x=1\n"), {"where"}, false, 0},
        {comentario, {"where"}, false, 0},
        {comentario, {"order", "by"}, false, static_cast<int>(comentario.indexOf(S("order"))) + 1},
        {S("select a from t /* where */ where x"), {"where"}, false, 29},
        {S("select a from t--c\nWhErE x"), {"where"}, false, 20},
        {S("select a from t where(x=1)"), {"where"}, true, 22},
        {S("select a from t where"), {"where"}, false, 0},  // nothing follows the keyword
        {S("select a,(select b from u order by b) from t"), {"order", "by"}, false, 0},
        {S("select max(a) from t\tgroup\r\nby a"), {"group", "by"}, false, 22},
        {S("select 1 from dual union all select 2 from dual"), {"union", "all"}, false, 20},
        {S("select 1 from dual union all select 2 from dual"), {"all"}, false, 26},
        {S("select a from t where_x = 1 where y"), {"where"}, false, 29},
        {S("select a from t"), {}, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PosPalavrasSQL(c.sql, c.palavras, c.aposFim), c.esperado) << c.sql.toStdString();
}

// --------------------------------------------------------- numbers and dates

TEST_F(CUtil, EhInteiroMaiorMenor) {
    // Leading blanks, a sign and a '$' hex prefix are accepted ("$FF" → 255). "2147483648" is out
    // of int range, but INT32_MIN parses. A decimal comma is rejected.
    const struct { const char* texto; bool ok; int valor; } cases[] = {
        {" 42", true, 42}, {"-7", true, -7}, {"+5", true, 5}, {"$FF", true, 255},
        {"12a", false, 0}, {"", false, 0}, {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN},
        {"1,5", false, 0},
    };
    for (const auto& c : cases) {
        // The output is checked only on success, so its value after a rejected input is left open.
        int v = -1;
        EXPECT_EQ(EhInteiro(S(c.texto), v), c.ok) << c.texto;
        if (c.ok) { EXPECT_EQ(v, c.valor) << c.texto; }
    }
    EXPECT_EQ(Maior(3, -4), 3);
    EXPECT_EQ(Menor(3, -4), -4);
}

TEST_F(CUtil, TruncaDecimais) {
    // At most n digits are kept after the first separator, and nothing is padded. Text without the
    // separator is returned whole.
    EXPECT_EQ(TruncaDecimais(S("12,3456"), QLatin1Char(','), 2), S("12,34"));
    EXPECT_EQ(TruncaDecimais(S("12,3"), QLatin1Char(','), 5), S("12,3"));
    EXPECT_EQ(TruncaDecimais(S("12"), QLatin1Char(','), 2), S("12"));
    // With 0 digits the separator itself stays, and everything after it, including the second
    // separator, is dropped.
    EXPECT_EQ(TruncaDecimais(S("1,2,3"), QLatin1Char(','), 0), S("1,"));
}

TEST_F(CUtil, ExpandeExpoente) {
    // The expansion of 1E-200: "0," followed by 199 zeros and a 1.
    const QByteArray longo = (QStringLiteral("0,") + QString(199, QLatin1Char('0')) + QLatin1Char('1')).toUtf8();
    const struct { const char* in; const char* out; } cases[] = {
        {"1,5E-6", "0,0000015"}, {"-1,5E-6", "-0,0000015"}, {"2E3", "2000,"}, {"1,25E2", "125,00"},
        {"1E-5", "0,00001"}, {"1,5e+3", "1500,0"}, {"25E-1", "02,5"}, {"12,5", "12,5"}, {"", ""},
        {"1E-200", longo.constData()},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandeExpoente(S(c.in)), S(c.out)) << c.in;
    // A non-numeric exponent raises EConvertError rather than returning the text.
    EXPECT_THROW(ExpandeExpoente(S("1Ex")), EConvertError);
}

TEST_F(CUtil, ArredondaValorRoundsOrTruncates) {
    const struct { Variant valor; int casas; bool arredonda; double r; } cases[] = {
        {2.675, 2, false, 2.67},
        {2.675, 2, true, 2.68},
        {-2.675, 2, false, -2.67},
        {-2.675, 2, true, -2.68},
        {Variant::Null(), 2, false, 0},
        {Variant::Null(), 2, true, 0},
        {Variant(), 2, true, 0},
        {9.999, 2, true, 10},
        {9.999, 2, false, 9.99},
        {123.456, 0, false, 123},
        {123.5, 0, true, 124},
        {0.1 + 0.2, 2, false, 0.3},
        {1.5e-6, 6, false, 0.000001},
        {1.5e-6, 5, false, 0},
        {1.5e-6, 6, true, 0.000002},
        {1e-200, 4, true, 0},
        {Variant(S("2,679")), 2, false, 2.67},
        {Variant(7), 3, true, 7},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ArredondaValor(c.valor, c.casas, c.arredonda), c.r) << VarToStr(c.valor).toStdString();
    // An infinite value cannot be converted and raises EConvertError.
    EXPECT_THROW(ArredondaValor(Variant(INFINITY), 2, true), EConvertError);
}

TEST_F(CUtil, FloatIgualComparesPrintedValues) {
    // 0.1 + 0.2 and 0.3 print the same and so count as equal.
    EXPECT_TRUE(FloatIgual(0.1 + 0.2, 0.3));
    EXPECT_TRUE(FloatIgual(1.0, 1.0 + 1e-17));
    // A difference in the 13th decimal shows in the printed form, so these are unequal.
    EXPECT_FALSE(FloatIgual(1.0, 1.0000000000001));
    EXPECT_FALSE(FloatIgual(-0.5, 0.5));
}

TEST_F(CUtil, Calendar) {
    // Month lengths follow the Gregorian rules: 1900 is not a leap year but 2000 is. A month
    // outside 1..12 gives 0 days.
    const struct { int ano, mes, dias; } cases[] = {
        {1900, 2, 28}, {2000, 2, 29}, {2024, 2, 29}, {2023, 2, 28}, {2024, 4, 30},
        {2024, 1, 31}, {2024, 12, 31}, {2024, 13, 0}, {2024, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiasNoMes(static_cast<uint16_t>(c.ano), static_cast<uint16_t>(c.mes)), c.dias) << c.ano << "/" << c.mes;
    EXPECT_TRUE(AnoBissexto(2000));
    EXPECT_FALSE(AnoBissexto(2100));
    EXPECT_TRUE(AnoBissexto(1996));
}

// --------------------------------------------------------- streams and paths

TEST_F(CUtil, ShortStrings) {
    TMemoryStream m;
    // Each string is one length byte followed by its characters. 300 characters are cut to 255,
    // giving 256 bytes.
    GravaShortString(m, QString(300, QLatin1Char('x')));
    EXPECT_EQ(m.Size(), 256);
    EXPECT_EQ(static_cast<unsigned char>(m.Bytes()[0]), 255);
    GravaShortString(m, S("Título"));
    GravaShortString(m, S(""));
    // "Título" takes 7 bytes (length plus one byte per character, í included), and the empty
    // string takes only its length byte.
    EXPECT_EQ(m.Size(), 256 + 7 + 1);

    m.SetPosition(0);
    EXPECT_EQ(LeShortString(m), QString(255, QLatin1Char('x')));
    EXPECT_EQ(LeShortString(m), S("Título"));
    EXPECT_EQ(LeShortString(m), S(""));
    EXPECT_EQ(m.Position(), m.Size());
    // Reading at end of stream returns "" without raising and without moving.
    EXPECT_EQ(LeShortString(m), S(""));  // at the end: reads nothing
    EXPECT_EQ(m.Position(), m.Size());

    TMemoryStream curto;
    // The length byte says 10 but only 3 bytes follow, so the short read raises EReadError.
    curto.WriteBuffer("\x0A" "abc", 4);
    curto.SetPosition(0);
    EXPECT_THROW(LeShortString(curto), EReadError);
}

TEST_F(CUtil, ListaCaminhos) {
    TStringList lista;
    // The root alone gives a one-entry list.
    ListaCaminhos(S("/"), lista);
    EXPECT_EQ(lista.ToStringList(), QStringList({"/"}));

    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(S("a/b")));
    const QString base = dir.path();
    QStringList esperado;
    // The expected list is the path with a trailing '/' and then each ancestor, down to "/".
    for (QString p = base + S("/a/b/"); ; ) {
        esperado << p;
        if (p == S("/")) break;
        // Cuts just after the previous '/': "/t/a/b/" keeps up to the slash before "b", giving
        // "/t/a/".
        p = p.left(p.left(p.size() - 1).lastIndexOf(QLatin1Char('/')) + 1);
    }
    // The result is the same with or without a trailing slash on the input.
    for (const QString& caminho : {base + S("/a/b"), base + S("/a/b/")}) {
        ListaCaminhos(caminho, lista);
        EXPECT_EQ(lista.ToStringList(), esperado);
        EXPECT_EQ(lista[1], base + S("/a/"));
        EXPECT_EQ(lista[lista.Count() - 1], S("/"));
    }

    const QString falta = base + S("/nao/existe");
    // The list is seeded so the test can show it is emptied when the path is rejected.
    lista.SetStringList({"old"});
    try {
        ListaCaminhos(falta, lista);
        FAIL() << "no error";
    } catch (const EOxError& e) {
        // The error text embeds the rejected path, and the exception reports its own class name
        // and Exception as an ancestor.
        EXPECT_EQ(e.Message, S("Path inválido (") + falta + S(")"));
        EXPECT_EQ(e.ClassName(), S("EOxError"));
        EXPECT_TRUE(e.InheritsFrom(S("Exception")));
    }
    EXPECT_EQ(lista.Count(), 0);
}

TEST_F(CUtil, RedirecionaArquivoTemp) {
    QTemporaryDir dir, temp;
    // The variable is saved so it can be restored at the end of the test. A null result means it
    // was unset.
    const QByteArray antigoTmpdir = qgetenv("TMPDIR");
    // TMPDIR is given with a trailing '/', and the expected path still has a single slash before
    // the file name.
    qputenv("TMPDIR", (temp.path() + S("/")).toUtf8());

    QString anterior = S("x"), destino;
    const QString local = dir.filePath(S("grade.xls"));
    // When the file's folder exists, the destination is the path itself and no previous name is
    // reported.
    RedirecionaArquivoTemp(local, anterior, destino);
    EXPECT_EQ(destino, local);
    EXPECT_EQ(anterior, S(""));

    RedirecionaArquivoTemp(S("grade.xls"), anterior, destino);  // no folder
    EXPECT_EQ(destino, S("grade.xls"));
    EXPECT_EQ(anterior, S(""));

    const QString semPasta = dir.filePath(S("falta/grade.xls"));
    // When the folder is missing, the file goes to the temp directory under its own name. The
    // caller's path comes back in anterior.
    RedirecionaArquivoTemp(semPasta, anterior, destino);
    EXPECT_EQ(destino, temp.path() + S("/grade.xls"));
    EXPECT_EQ(anterior, semPasta);

    qunsetenv("TMPDIR");
    const QByteArray antigoTmp = qgetenv("TMP");
    // With TMPDIR unset, TMP is used next.
    qputenv("TMP", "/var/tmp");
    RedirecionaArquivoTemp(semPasta, anterior, destino);
    EXPECT_EQ(destino, S("/var/tmp/grade.xls"));
    qunsetenv("TMP");
    // With neither variable set, the fallback is /tmp.
    RedirecionaArquivoTemp(semPasta, anterior, destino);
    EXPECT_EQ(destino, S("/tmp/grade.xls"));

    // Restores only variables that were set before the test, so an unset one stays unset.
    if (!antigoTmp.isNull()) qputenv("TMP", antigoTmp);
    if (!antigoTmpdir.isNull()) qputenv("TMPDIR", antigoTmpdir);
}
