// The suite's built-in texts after the start-up translation: which strings,
// in which order, and that every Portuguese text keeps the hot keys and the
// format placeholders of its English original.
#include "cxclasses/cxClasses.h"
#include "framework/controls/cTraduzTextosCx.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <map>

using cx::TcxArea;

namespace {

// Fixture for every test in this file: SetUpTestSuite runs TraduzTextosCx once before the first
// test, so each test reads the table as the start-up translation leaves it, and no test repeats
// the translation except the one that checks a second run.
class TextosCx : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TraduzTextosCx(); }
};

// Looks up the current text of one built-in string. The English text alone is not unique within an
// area, so ocorrencia picks which same-text string is meant, counting from 1; it defaults to the
// first. For example, Editors has at least three "False" strings, reached as 1, 2 and 3.
QString Texto(TcxArea area, const char* ingles, int ocorrencia = 1) {
    return cx::cxGetResourceString(area, QString::fromUtf8(ingles), ocorrencia);
}

// The sequence of format placeholders, in order.
QStringList Marcadores(const QString& s) {
    QStringList out;
    // Matches either "%%" or a "%" followed by flag, width and precision characters from
    // "-0123456789." and then one conversion letter from s, d, f, g, e, x, n, u or m. For example,
    // "%-10.2f%%" yields "%-10.2f" and then "%%". It is static so it is compiled only once.
    static const QRegularExpression re("%(%|[-0-9.]*[sdfgexnum])");
    // globalMatch returns matches left to right, so the resulting list keeps their order and the
    // comparison also catches placeholders that were swapped.
    for (auto it = re.globalMatch(s); it.hasNext();) out << it.next().captured(0);
    return out;
}

}  // namespace

TEST_F(TextosCx, AreaCountsAndTotal) {
    // The per-area counts add up to the total checked below: 20+30+3+75+24+26+29+16+304+68 = 595.
    const std::map<TcxArea, int> esperado = {
        {TcxArea::DateInput, 20}, {TcxArea::Editors, 30},    {TcxArea::DataController, 3},
        {TcxArea::Filter, 75},    {TcxArea::Masks, 24},      {TcxArea::Grid, 26},
        {TcxArea::GridMenus, 29}, {TcxArea::GridExport, 16}, {TcxArea::Scheduler, 304},
        {TcxArea::SpellChecker, 68}};
    std::map<TcxArea, int> contagem;
    const auto ids = cx::cxReplacedResourceStrings();
    // operator[] starts a missing area at 0. Comparing whole maps makes an unexpected area fail as
    // an extra key, and an empty area fail as a missing key.
    for (const auto& id : ids) ++contagem[id.area];
    EXPECT_EQ(ids.size(), 595u);
    EXPECT_EQ(contagem, esperado);
}

TEST_F(TextosCx, AreasComeInTheirOrderAndStartAndEndWithTheirFirstAndLastKeys) {
    struct Limite { TcxArea area; const char* primeiro; const char* ultimo; };
    const Limite limites[] = {
        {TcxArea::DateInput, "bom", "yesterday"},
        {TcxArea::Editors, "&Cancel", "Cancel"},
        {TcxArea::DataController, "GetInfoForCompare not implemented", "RecordIndex out of range"},
        {TcxArea::Filter, "Add &Condition", "<root>"},
        {TcxArea::Masks, "The mask collection file is empty", "Unnecessary '%s'"},
        {TcxArea::Grid, "ExtLookupComboBox|Represents an ultra-advanced lookup using the QuantumGrid as its drop down control", "Grid view does not exist"},
        {TcxArea::GridMenus, "Align Center", "Invalid cell dimension"},
        {TcxArea::GridExport, "Export cache is empty", "Error write XLS file"},
        {TcxArea::Scheduler, "Actual Finish", "Yes"},
        {TcxArea::SpellChecker, "An application should contain only a single TdxSpellChecker", "Words with TWo INitial CApitals"},
    };
    const auto ids = cx::cxReplacedResourceStrings();
    // i walks the replaced strings once. For each area it checks the first row, skips ahead while
    // the next row is in the same area, checks that last row, and then steps into the next area.
    // This only passes if each area's rows are contiguous and the areas come in the listed order.
    size_t i = 0;
    for (const Limite& l : limites) {
        ASSERT_LT(i, ids.size());
        EXPECT_EQ(ids[i].area, l.area);
        EXPECT_EQ(ids[i].english, QString::fromUtf8(l.primeiro));
        while (i + 1 < ids.size() && ids[i + 1].area == l.area) ++i;
        EXPECT_EQ(ids[i].english, QString::fromUtf8(l.ultimo));
        ++i;
    }
    // Every row was consumed, so no rows come after the last listed area.
    EXPECT_EQ(i, ids.size());
}

// Spot checks of exact Portuguese texts. Hunspell is the one sampled row whose translation is
// deliberately the empty string.
TEST_F(TextosCx, TellingRowsAreVerbatim) {
    struct Linha { TcxArea area; const char* ingles; const char* portugues; };
    const Linha linhas[] = {
        {TcxArea::Editors, "&Cancel", "&Cancelar"},
        {TcxArea::Editors, "(picture)", "(imagem)"},
        {TcxArea::Editors, "Invalid Date", "Data Inválida"},
        {TcxArea::Editors, "True", "Verdadeiro"},
        {TcxArea::DateInput, "Friday", "Sexta-Feira"},
        {TcxArea::DateInput, "today", "hoje"},
        {TcxArea::DataController, "ItemIndex out of range", "Indice fora do limite"},
        {TcxArea::Filter, "begins with", "Iniciados com"},
        {TcxArea::Filter, "not like", "que não Contenha"},
        {TcxArea::Filter, "is this week", "Nesta semana"},
        {TcxArea::Filter, "(All)", "(Todos)"},
        {TcxArea::Filter, "Filter builder", "Customizar Filtro"},
        {TcxArea::Grid, "Click here to define a filter", "Clique aqui para definir um Filtro"},
        {TcxArea::Grid, "Drag a column header here to group by that column", "Arraste uma coluna aqui para agrupar"},
        {TcxArea::Grid, "Delete record?", "Exclui Registro?"},
        {TcxArea::Grid, "<No data to display>", "<Nenhum Registro Encontrado>"},
        {TcxArea::GridMenus, "Field Chooser", "Escolher Campos"},
        {TcxArea::GridMenus, "Remove This Column", "Remover esta Coluna"},
        {TcxArea::GridMenus, "Sort Ascending", "Ordenação Ascendente"},
        {TcxArea::GridMenus, "Group By This Field", "Agrupar por este Campo"},
        {TcxArea::GridExport, "Export to MS Excel (*.xls)", "Exportar para MS Excel (*.xls)"},
        {TcxArea::Scheduler, "Day Calendar", "Calendário Diário"},
        {TcxArea::Scheduler, "Confirm Delete", "Confirmar exclusão"},
        {TcxArea::SpellChecker, "The spelling check is complete.", "Verificação concluída"},
        {TcxArea::SpellChecker, "Hunspell", ""},
    };
    // The English key is streamed into the failure message so that a failing row can be
    // identified.
    for (const Linha& l : linhas)
        EXPECT_EQ(Texto(l.area, l.ingles), QString::fromUtf8(l.portugues)) << l.ingles;
}

TEST_F(TextosCx, OnlyTheTwoEmptyEditorStringsAndHunspellAreEmpty) {
    // Counts every string whose translated text is empty, and checks each one against the three
    // expected rows: any Editors string whose English is itself empty, plus the SpellChecker
    // "Hunspell".
    int vazios = 0;
    for (const auto& id : cx::cxReplacedResourceStrings()) {
        if (!cx::cxGetResourceString(id).isEmpty()) continue;
        ++vazios;
        const bool previsto = (id.area == TcxArea::Editors && id.english.isEmpty()) ||
                              (id.area == TcxArea::SpellChecker && id.english == "Hunspell");
        EXPECT_TRUE(previsto) << id.english.toStdString();
    }
    EXPECT_EQ(vazios, 3);
}

// Strings that share an English text within an area, or across areas, are looked up separately by
// their occurrence. Each one must carry its own translation.
TEST_F(TextosCx, RepeatedEnglishTextsAreSeparateStringsEachTranslated) {
    EXPECT_EQ(Texto(TcxArea::Editors, "False", 1), "Falso");
    EXPECT_EQ(Texto(TcxArea::Editors, "False", 2), "Falso");
    EXPECT_EQ(Texto(TcxArea::Editors, "True", 2), "Verdadeiro");
    EXPECT_EQ(Texto(TcxArea::GridMenus, "False"), "Falso");
    EXPECT_EQ(Texto(TcxArea::Filter, "AND", 2), "E");
    // A text no translation names stays English.
    EXPECT_EQ(Texto(TcxArea::Editors, "False", 3), "False");
}

// For every replaced string, the recorded original must still be the English key. The translation
// must also keep what the program parses out of the text: the number of '&' hot-key marks, the
// exact sequence of format placeholders, the '|' separators, the CR LF line breaks and any leading
// space.
TEST_F(TextosCx, EveryTranslationKeepsHotKeysPlaceholdersAndSeparators) {
    for (const auto& id : cx::cxReplacedResourceStrings()) {
        const QString en = cx::cxGetOriginalResourceString(id);
        const QString pt = cx::cxGetResourceString(id);
        EXPECT_EQ(en, id.english);
        if (pt.isEmpty()) continue;  // the three blank rows show nothing at all
        const std::string nome = en.toStdString();
        // Only the count of '&' is compared, so a translation may put the hot key on a different
        // letter.
        EXPECT_EQ(pt.count('&'), en.count('&')) << nome;
        EXPECT_EQ(Marcadores(pt), Marcadores(en)) << nome;
        EXPECT_EQ(pt.count('|'), en.count('|')) << nome;
        EXPECT_EQ(pt.count("\r\n"), en.count("\r\n")) << nome;
        EXPECT_EQ(pt.startsWith(' '), en.startsWith(' ')) << nome;
    }
}

TEST_F(TextosCx, SecondRunKeepsTheEnglishOriginalRecorded) {
    // Translating a second time must not record the Portuguese text as a new original, and must
    // not add rows: the count stays at 595.
    TraduzTextosCx();
    EXPECT_EQ(cx::cxReplacedResourceStrings().size(), 595u);
    EXPECT_EQ(cx::cxGetOriginalResourceString({TcxArea::Editors, "Invalid Date", 1}), "Invalid Date");
    EXPECT_EQ(Texto(TcxArea::Editors, "Invalid Date"), "Data Inválida");
}
