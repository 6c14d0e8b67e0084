// The search's condition lines and their splice into provider SQL. Expected
// lines are the format texts of the search written out by hand; spliced SQL
// is also run on SQLite and its rows compared with a filter computed here.
#include "framework/forms/uFiltroProcurar.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <set>

namespace {

// One expected line: the field kind letter, the condition code (0 to 9), the text typed (presenca)
// and the flag MontaFiltroProcurar must return, which says whether the value must be upper-cased.
struct Caso {
    const char* tipo;
    const char* coluna;
    uint8_t condicao;
    const char* presenca;
    const char* esperado;  // the line, with no condition before it
    bool maiusculas;
};

// A blank " " counts as typed text. For numbers only an empty presenca turns codes 0 to 2 and 7 to
// 8 into null tests, and makes codes 3 and 9 add nothing. A column containing _CL_ compares with
// LIKE even for code 1.
const Caso kCasos[] = {
    // Dates: never upper case, "contains" and "starts with" are equality.
    {"D", "PED.DT_EMISSAO", 0, " ", " PED.DT_EMISSAO =  :DT_EMISSAO", false},
    {"D", "PED.DT_EMISSAO", 1, " ", " PED.DT_EMISSAO =  :DT_EMISSAO", false},
    {"D", "PED.DT_EMISSAO", 2, " ", " PED.DT_EMISSAO =  :DT_EMISSAO", false},
    {"D", "PED.DT_EMISSAO", 3, " ", " PED.DT_EMISSAO >  :DT_EMISSAO", false},
    {"D", "PED.DT_EMISSAO", 4, " ", " PED.DT_EMISSAO <  :DT_EMISSAO", false},
    {"D", "PED.DT_EMISSAO", 5, " ", " PED.DT_EMISSAO >= :DT_EMISSAO", false},
    {"D", "PED.DT_EMISSAO", 6, " ", " PED.DT_EMISSAO <= :DT_EMISSAO", false},
    {"D", "PED.DT_EMISSAO", 7, " ", " PED.DT_EMISSAO <> :DT_EMISSAO", false},
    {"D", "PED.DT_EMISSAO", 8, " ", " PED.DT_EMISSAO <> :DT_EMISSAO", false},
    {"D", "PED.DT_EMISSAO", 9, " ", " PED.DT_EMISSAO between :DT_EMISSAO_INI and :DT_EMISSAO_FIM", false},
    // Numbers with nothing typed: null tests, or no condition at all.
    {"F", "PED.VALOR", 0, "", " PED.VALOR is null", false},
    {"F", "PED.VALOR", 1, "", " PED.VALOR is null", false},
    {"I", "PED.VALOR", 2, "", " PED.VALOR is null", false},
    {"F", "PED.VALOR", 7, "", " PED.VALOR is not null", false},
    {"I", "PED.VALOR", 8, "", " PED.VALOR is not null", false},
    {"F", "PED.VALOR", 3, "", nullptr, false},
    {"F", "PED.VALOR", 9, "", nullptr, false},
    // Numbers with a value: the general table without UPPER.
    {"F", "PED.VALOR", 1, "10,5", " PED.VALOR = :VALOR", true},
    {"I", "PED.VALOR", 5, "10", " PED.VALOR >= :VALOR", false},
    // Memos.
    {"M", "PED.OBS", 1, " ", " Length(PED.OBS) = Length(:OBS)\rAND DBMS_LOB.INSTR(UPPER(PED.OBS), UPPER(:OBS)) = 1", false},
    {"M", "PED.OBS", 3, " ", " DBMS_LOB.SUBSTR(UPPER(PED.OBS), 4000) >  UPPER(to_char(:OBS))", false},
    {"M", "PED.OBS", 4, " ", " DBMS_LOB.SUBSTR(UPPER(PED.OBS), 4000) <  UPPER(to_char(:OBS))", false},
    {"M", "PED.OBS", 5, " ", " DBMS_LOB.SUBSTR(UPPER(PED.OBS), 4000) >= UPPER(to_char(:OBS))", false},
    {"M", "PED.OBS", 6, " ", " DBMS_LOB.SUBSTR(UPPER(PED.OBS), 4000) <= UPPER(to_char(:OBS))", false},
    {"M", "PED.OBS", 7, " ", " DBMS_LOB.SUBSTR(UPPER(PED.OBS), 4000) <> UPPER(to_char(:OBS))", false},
    {"M", "PED.OBS", 9, " ", " DBMS_LOB.SUBSTR(UPPER(PED.OBS), 4000) between UPPER(:OBS_INI) and UPPER(:OBS_FIM)", false},
    {"M", "PED.OBS", 2, " ", " UPPER(PED.OBS) LIKE '%' || :OBS || '%'", true},
    // Texts: the general table.
    {"S", "CLI.NOME", 0, " ", " UPPER(CLI.NOME) LIKE :NOME || '%'", true},
    {"S", "CLI.NOME", 1, " ", " UPPER(CLI.NOME) = :NOME", true},
    {"S", "CLI.CLI_CL_TIPO", 1, " ", " UPPER(CLI.CLI_CL_TIPO) LIKE :NOME", true},
    {"S", "CLI.NOME", 2, " ", " UPPER(CLI.NOME) LIKE '%' || :NOME || '%'", true},
    {"S", "CLI.NOME", 3, " ", " CLI.NOME >  UPPER(:NOME)", false},
    {"S", "CLI.NOME", 4, " ", " CLI.NOME <  UPPER(:NOME)", false},
    {"S", "CLI.NOME", 5, " ", " CLI.NOME >= UPPER(:NOME)", false},
    {"S", "CLI.NOME", 6, " ", " CLI.NOME <= UPPER(:NOME)", false},
    {"S", "CLI.NOME", 7, " ", " UPPER(CLI.NOME) <> UPPER(:NOME)", false},
    {"S", "CLI.NOME", 8, " ", " UPPER(CLI.NOME) NOT LIKE '%' || :NOME || '%'", true},
    {"S", "CLI.NOME", 9, " ", " CLI.NOME between :NOME_INI and :NOME_FIM", false},
    // Untyped fields: no UPPER.
    {"X", "CLI.COD", 1, " ", " CLI.COD = :COD", true},
};

// The parameter is the column after its dot, e.g. "PED.DT_EMISSAO" gives "DT_EMISSAO". Columns
// containing _CL_ use NOME, as the expected lines do.
TEST(FiltroProcurar, EachConditionCodeAndFieldKindGivesItsLine) {
    for (const auto& c : kCasos) {
        const String coluna = QString::fromLatin1(c.coluna);
        const String parametro = coluna.contains(QLatin1String("_CL_")) ? QStringLiteral("NOME")
                                                                         : coluna.mid(coluna.indexOf('.') + 1);
        rtl::TStringList linhas;
        const bool maiusculas = MontaFiltroProcurar(linhas, TipoCampoProcurar(QString::fromLatin1(c.tipo)), coluna,
                                                    parametro, c.condicao, QString::fromUtf8(c.presenca));
        SCOPED_TRACE(std::string(c.tipo) + " " + c.coluna + " code " + std::to_string(c.condicao));
        // A null expectation means this kind and code, with nothing typed, must add no line at
        // all.
        if (!c.esperado) {
            EXPECT_EQ(linhas.Count(), 0);
            continue;
        }
        ASSERT_EQ(linhas.Count(), 1);
        EXPECT_EQ(linhas[0].toStdString(), c.esperado);
        EXPECT_EQ(maiusculas, c.maiusculas);

        // A second condition starts with AND, whatever came first.
        rtl::TStringList duas;
        duas.Add(QStringLiteral(" X = 1"));
        MontaFiltroProcurar(duas, TipoCampoProcurar(QString::fromLatin1(c.tipo)), coluna, parametro, c.condicao,
                            QString::fromUtf8(c.presenca));
        ASSERT_EQ(duas.Count(), 2);
        EXPECT_EQ(duas[1].toStdString(), std::string("AND") + c.esperado);
    }
}

// Only strings are upper-cased, accented letters included, and only when the flag is true. Numbers
// keep their type and value, a null stays null, and cpMaior with false leaves "abc" as it was.
TEST(FiltroProcurar, ValuesComparedInUpperCaseAreStoredInUpperCase) {
    struct {
        rtl::Variant valor;
        uint8_t condicao;
        bool maiusculas;
        rtl::Variant esperado;
    } casos[] = {
        {rtl::Variant(QStringLiteral("abc")), cpContem, true, rtl::Variant(QStringLiteral("ABC"))},
        {rtl::Variant(QStringLiteral("joão d'ávila")), cpIniciaCom, true, rtl::Variant(QStringLiteral("JOÃO D'ÁVILA"))},
        {rtl::Variant(QStringLiteral("ção")), cpNaoContem, true, rtl::Variant(QStringLiteral("ÇÃO"))},
        {rtl::Variant(QStringLiteral("abc")), cpIgual, true, rtl::Variant(QStringLiteral("ABC"))},
        {rtl::Variant(10.5), cpIgual, true, rtl::Variant(10.5)},
        {rtl::Variant(QStringLiteral("abc")), cpMaior, false, rtl::Variant(QStringLiteral("abc"))},
        {rtl::Variant::Null(), cpContem, true, rtl::Variant::Null()},
    };
    for (auto& c : casos) {
        rtl::Variant v = c.valor;
        AjustaValorProcurar(v, c.condicao, c.maiusculas);
        // Compares both the variant type and the text, so a number turned into a string would
        // fail.
        EXPECT_EQ(v.VarType(), c.esperado.VarType());
        EXPECT_EQ(rtl::VarToStr(v).toStdString(), rtl::VarToStr(c.esperado).toStdString());
    }
}

// Builds the condition list from plain strings and returns InsereFiltroProcurar's text for sql.
String Splice(const String& sql, std::initializer_list<const char*> condicoes) {
    rtl::TStringList linhas;
    for (auto l : condicoes) linhas.Add(QString::fromUtf8(l));
    return InsereFiltroProcurar(sql, linhas);
}

// Each union part gets its own marked block, placed before that part's ORDER BY, GROUP BY or START
// WITH tail. A part with no top-level WHERE gets WHERE, and otherwise the condition is added with
// AND. A top-level OR is first wrapped in parentheses.
TEST(FiltroProcurar, ConditionsGoBeforeTheTailOfEachUnionPart) {
    const String crlf = QStringLiteral("\r\n");
    const String ini = QStringLiteral("/* FILTRO PROCURAR - INÍCIO */");
    const String fim = QStringLiteral("/* FILTRO PROCURAR - FIM */");
    struct {
        const char* sql;
        String esperado;
    } casos[] = {
        // No WHERE, ORDER BY kept at the end.
        {"select * from CLI order by NOME",
         "select * from CLI " + crlf + ini + crlf + "WHERE  UPPER(CLI.NOME) LIKE :NOME" + crlf + fim + crlf +
             "order by NOME" + crlf},
        // A WHERE in each part of a union, GROUP BY in the second.
        {"select A from T where X = 1 union all select A from U where Y = 2 group by A",
         "select A from T where X = 1 " + crlf + ini + crlf + "AND  UPPER(CLI.NOME) LIKE :NOME" + crlf + fim + crlf +
             "union all" + crlf + " select A from U where Y = 2 " + crlf + ini + crlf +
             "AND  UPPER(CLI.NOME) LIKE :NOME" + crlf + fim + crlf + "group by A" + crlf},
        // WHERE only inside a subquery and a comment: not the part's own.
        {"select A from (select A from T where X = 1) -- where\n",
         "select A from (select A from T where X = 1) -- where\n" + ini + crlf + "WHERE  UPPER(CLI.NOME) LIKE :NOME" +
             crlf + fim + crlf},
        // Hierarchical tail.
        {"select A from T start with P is null connect by prior A = P",
         "select A from T " + crlf + ini + crlf + "WHERE  UPPER(CLI.NOME) LIKE :NOME" + crlf + fim + crlf +
             "start with P is null connect by prior A = P" + crlf},
        // A top-level OR is kept whole; an OR inside parentheses needs nothing.
        {"select A from T where X = 1 or Y = 2",
         "select A from T where ( X = 1 or Y = 2" + crlf + ")" + crlf + ini + crlf +
             "AND  UPPER(CLI.NOME) LIKE :NOME" + crlf + fim + crlf},
        {"select A from T where (X = 1 or Y = 2)",
         "select A from T where (X = 1 or Y = 2)" + crlf + ini + crlf + "AND  UPPER(CLI.NOME) LIKE :NOME" + crlf +
             fim + crlf},
    };
    for (const auto& c : casos) {
        const String obtido = Splice(QString::fromUtf8(c.sql), {" UPPER(CLI.NOME) LIKE :NOME"});
        EXPECT_EQ(obtido.toStdString(), c.esperado.toStdString()) << c.sql;
    }
    // Blank conditions leave the text as it came.
    EXPECT_EQ(Splice(QStringLiteral("select 1 from dual"), {" ", ""}).toStdString(), "select 1 from dual");
}

// Rows of a small customer table; NULLs, quotes and mixed case included.
struct Cliente {
    // valorNulo true stores VALOR as NULL, and valor is then ignored.
    int id;
    const char* nome;  // nullptr is NULL
    const char* cidade;
    double valor;
    bool valorNulo;
};
const Cliente kClientes[] = {
    {1, "Ana Souza", "Recife", 10, false},   {2, "ana d'Avila", "Olinda", 20, false},
    {3, "Bruno", "Recife", 0, true},         {4, nullptr, "Olinda", 30, false},
    {5, "Carla ANA", "Natal", 40, false},    {6, "Ana Souza", "Olinda", 50, false},
    {7, "Daniel", "Natal", 0, true},         {8, "anabela", "Recife", 25, false},
};

// Builds the table in a fresh in-memory SQLite database, runs sql and returns the set of
// first-column values. Named parameters are bound as ":" plus the map key. A key the SQL does not
// use gets index 0 and is not bound.
std::set<int> Executa(const String& sql, const std::map<std::string, std::string>& texto,
                      const std::map<std::string, double>& numero) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_exec(db, "create table CLI (ID integer, NOME text, CIDADE text, VALOR real)", nullptr, nullptr, nullptr);
    for (const auto& c : kClientes) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "insert into CLI values (?,?,?,?)", -1, &st, nullptr);
        sqlite3_bind_int(st, 1, c.id);
        // A parameter left unbound is NULL in SQLite, which is how the nullptr name and the NULL
        // values get in.
        if (c.nome) sqlite3_bind_text(st, 2, c.nome, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, c.cidade, -1, SQLITE_TRANSIENT);
        if (!c.valorNulo) sqlite3_bind_double(st, 4, c.valor);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    std::set<int> ids;
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), -1, &st, nullptr);
    EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db) << "\n" << utf8.constData();
    // A failed prepare leaves st null and the result empty. sqlite3_finalize on null does nothing.
    if (rc == SQLITE_OK) {
        for (const auto& [nome, v] : texto)
            sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, (":" + nome).c_str()), v.c_str(), -1,
                              SQLITE_TRANSIENT);
        for (const auto& [nome, v] : numero)
            sqlite3_bind_double(st, sqlite3_bind_parameter_index(st, (":" + nome).c_str()), v);
        while (sqlite3_step(st) == SQLITE_ROW) ids.insert(sqlite3_column_int(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ids;
}

// Without the parentheses added around the first part's OR, AND would bind tighter and Bruno (id
// 3, Recife, NULL value) would be returned unfiltered.
TEST(FiltroProcurar, SplicedSqlRunsAndNarrowsEveryPartOfTheUnion) {
    // Two parts joined by a union, the first with a top-level OR, ordered.
    const String provider = QStringLiteral(
        "select ID from CLI where CIDADE = 'Recife' or CIDADE = 'Natal'\n"
        "union all\n"
        "select ID + 100 from CLI where CIDADE = 'Olinda'\n"
        "order by 1");

    rtl::TStringList condicoes;
    std::map<std::string, std::string> textos;
    std::map<std::string, double> numeros;
    rtl::Variant nome(QStringLiteral("ana"));
    // The flag returned by MontaFiltroProcurar decides the upper-casing, so "ana" is bound as
    // "ANA" to match UPPER(NOME).
    AjustaValorProcurar(nome, cpContem,
                        MontaFiltroProcurar(condicoes, TipoCampoProcurar(QStringLiteral("S")), QStringLiteral("NOME"),
                                            QStringLiteral("NOME"), cpContem, QStringLiteral(" ")));
    textos["NOME"] = rtl::VarToStr(nome).toStdString();
    MontaFiltroProcurar(condicoes, TipoCampoProcurar(QStringLiteral("F")), QStringLiteral("VALOR"),
                        QStringLiteral("VALOR"), cpMenorIgual, QStringLiteral("40"));
    numeros["VALOR"] = 40;
    // A numeric condition with nothing typed adds nothing.
    MontaFiltroProcurar(condicoes, TipoCampoProcurar(QStringLiteral("F")), QStringLiteral("VALOR"),
                        QStringLiteral("VALOR_2"), cpMaior, QString());

    // Only two lines reach the splice, because the third call, a number with nothing typed and
    // code 3, added none.
    const std::set<int> obtido = Executa(InsereFiltroProcurar(provider, condicoes), textos, numeros);

    std::set<int> esperado;
    for (const auto& c : kClientes) {
        const std::string cidade = c.cidade;
        std::string nomeMaiusculo = c.nome ? c.nome : "";
        // Folds only ASCII letters, which is all SQLite's built-in UPPER does, so the computed
        // filter matches the SQL for these names.
        for (auto& ch : nomeMaiusculo) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const bool passa = c.nome && nomeMaiusculo.find("ANA") != std::string::npos && !c.valorNulo && c.valor <= 40;
        if (!passa) continue;
        if (cidade == "Recife" || cidade == "Natal") esperado.insert(c.id);
        if (cidade == "Olinda") esperado.insert(c.id + 100);
    }
    EXPECT_EQ(obtido, esperado);
    // Worked out by hand: Ana Souza (10), Carla ANA (40) and anabela (25) pass in Recife or Natal,
    // and ana d'Avila (20) passes in Olinda as 102. The Ana Souza in Olinda fails with 50, and id
    // 4 has a NULL name.
    EXPECT_EQ(esperado, (std::set<int>{1, 5, 8, 102}));
}

}  // namespace
