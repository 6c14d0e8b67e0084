// Cursor behaviour beyond the basics: hooks, bookmarks, controls, filters,
// indexes, master/detail, field events and texts.
#include "data/DBClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(", ").toStdString(); }

using namespace data;
using rtl::Variant;

namespace {

// A dataset whose notification hooks log before the published events run.
class LoggingDataSet : public TClientDataSet {
public:
    // Must point to a list before the dataset posts or scrolls, because both hooks write through
    // it.
    QStringList* log = nullptr;

protected:
    // Logs first and then calls the base hook. The base hook is where the published event fires,
    // which is why the log shows each Do entry before its event.
    void DoBeforePost() override { *log << "DoBeforePost"; TClientDataSet::DoBeforePost(); }
    void DoAfterScroll() override { *log << "DoAfterScroll"; TClientDataSet::DoAfterScroll(); }
};

// Fills into when it is given, and then returns an empty pointer because the caller owns the
// dataset. Otherwise it creates and returns a new one. A negative age or a null date leaves that
// field null. NASC text is parsed with the current format settings. The cursor ends on the first
// row.
std::unique_ptr<TClientDataSet> people(const std::vector<std::tuple<const char*, int, const char*>>& rows,
                                       TClientDataSet* into = nullptr) {
    std::unique_ptr<TClientDataSet> owned;
    TClientDataSet* ds = into;
    if (!ds) {
        owned = std::make_unique<TClientDataSet>();
        ds = owned.get();
    }
    ds->FieldDefs().Add("NOME", ftString, 20);
    ds->FieldDefs().Add("IDADE", ftInteger);
    ds->FieldDefs().Add("NASC", ftDate);
    ds->CreateDataSet();
    for (const auto& [nome, idade, nasc] : rows) {
        ds->Append();
        ds->FieldByName("NOME")->SetAsString(nome);
        if (idade >= 0) ds->FieldByName("IDADE")->SetAsInteger(idade);
        if (nasc) ds->FieldByName("NASC")->SetAsString(nasc);
        ds->Post();
    }
    ds->First();
    return owned;
}

// Walks the rows as the cursor currently sees them, so filters, ranges and index order all apply.
// The saved bookmark restores the position only if the record still exists; otherwise the cursor
// stays at Eof.
QStringList column(TDataSet* ds, const char* field = "NOME") {
    QStringList out;
    const TBookmark here = ds->GetBookmark();
    for (ds->First(); !ds->Eof(); ds->Next()) out << ds->FieldByName(field)->AsString();
    if (ds->BookmarkValid(here)) ds->GotoBookmark(here);
    return out;
}

// The log is cleared after the dataset is built so only the edit, post and next are recorded. Next
// on the only row still fires the scroll hook and event, although it just reaches Eof.
TEST(DataSetHooks, HooksRunBeforeTheirEvents) {
    QStringList log;
    LoggingDataSet ds;
    ds.log = &log;
    ds.BeforePost = [&](TDataSet*) { log << "BeforePost"; };
    ds.AfterScroll = [&](TDataSet*) { log << "AfterScroll"; };
    people({{"ana", 1, nullptr}}, &ds);
    log.clear();
    ds.Edit();
    ds.FieldByName("IDADE")->SetAsInteger(2);
    ds.Post();
    ds.Next();
    EXPECT_EQ(log, QStringList({"DoBeforePost", "BeforePost", "DoAfterScroll", "AfterScroll"}));
    // Open fires AfterScroll only when there is a record.
    struct Case { bool empty; QStringList expected; };
    // Each case saves the rows as a data packet, closes the dataset, and reopens it with SetData
    // so that only the open events are logged. AfterScroll fires only when the packet has a row.
    for (const Case& c : {Case{false, {"BeforeOpen", "AfterOpen", "AfterScroll"}}, Case{true, {"BeforeOpen", "AfterOpen"}}}) {
        TClientDataSet d;
        QStringList l;
        d.BeforeOpen = [&](TDataSet*) { l << "BeforeOpen"; };
        d.AfterOpen = [&](TDataSet*) { l << "AfterOpen"; };
        d.AfterScroll = [&](TDataSet*) { l << "AfterScroll"; };
        d.FieldDefs().Add("A", ftInteger);
        d.CreateDataSet();
        if (!c.empty) {
            d.Append();
            d.FieldByName("A")->SetAsInteger(1);
            d.Post();
        }
        const Variant packet = d.Data();
        d.Close();
        l.clear();
        d.SetData(packet);
        EXPECT_EQ(l, c.expected) << c.empty;
    }
}

// Each case appends a row without the required IDADE and lets the handler choose the action.
// daFail rethrows the database error, daAbort raises EAbort, and daRetry posts again after the
// handler fills IDADE. EAbort is caught first so the two exceptions can be told apart. The handler
// runs exactly once each time, and Cancel drops the failed appends, so only the retried row is
// added to the count of 2.
TEST(DataSetErrors, PostErrorEventCanRetryOrAbort) {
    auto ds = people({{"ana", 1, nullptr}});
    ds->FieldByName("IDADE")->Required = true;
    struct Case { TDataAction action; bool fixes; const char* expect; };
    const Case cases[] = {{daFail, false, "EDatabaseError"}, {daAbort, false, "EAbort"}, {daRetry, true, "posted"}};
    for (const Case& c : cases) {
        ds->Append();
        ds->FieldByName("NOME")->SetAsString("x");
        int calls = 0;
        ds->OnPostError = [&](TDataSet* d, rtl::EDatabaseError&, TDataAction& a) {
            ++calls;
            if (c.fixes) d->FieldByName("IDADE")->SetAsInteger(5);
            a = c.action;
        };
        QString got = "posted";
        try {
            ds->Post();
        } catch (const rtl::EAbort&) {
            got = "EAbort";
        } catch (const rtl::EDatabaseError&) {
            got = "EDatabaseError";
        }
        EXPECT_EQ(got, c.expect);
        EXPECT_EQ(calls, 1);
        ds->Cancel();
    }
    EXPECT_EQ(ds->RecordCount(), 2);
}

// b marks "bia" (row 2) and last marks "caio". Comparison follows row order: -1, 1, or 0 for the
// same bookmark.
TEST(DataSetBookmarks, GoBackCompareAndGoStale) {
    auto ds = people({{"ana", 1, nullptr}, {"bia", 2, nullptr}, {"caio", 3, nullptr}});
    ds->Next();
    TBookmark b = ds->GetBookmark();
    ds->Last();
    const TBookmark last = ds->GetBookmark();
    EXPECT_TRUE(ds->BookmarkValid(b));
    EXPECT_EQ(ds->CompareBookmarks(b, last), -1);
    EXPECT_EQ(ds->CompareBookmarks(last, b), 1);
    EXPECT_EQ(ds->CompareBookmarks(b, b), 0);
    ds->GotoBookmark(b);
    EXPECT_EQ(ds->FieldByName("NOME")->AsString(), "bia");
    // A bookmark follows its record when the order changes.
    ds->SetIndexFieldNames("IDADE");
    ds->IndexDefs().Add("DESC", "IDADE", ixDescending);
    ds->SetIndexName("DESC");
    ds->GotoBookmark(last);
    EXPECT_EQ(ds->RecNo(), 1);
    ds->GotoBookmark(b);
    ds->Delete();
    EXPECT_FALSE(ds->BookmarkValid(b));
    EXPECT_THROW(ds->GotoBookmark(b), rtl::EDatabaseError);
    ds->FreeBookmark(b);
    EXPECT_TRUE(b.IsEmpty());
}

// A data link that counts what it hears.
class CountingLink : public TDataLink {
public:
    QStringList heard;

protected:
    void ActiveChanged() override { heard << "active"; }
    void DataSetChanged() override { heard << "changed"; }
    void DataSetScrolled(int) override { heard << "scrolled"; }
    void RecordChanged(TField* f) override { heard << "record:" + (f ? f->FieldName() : QString("-")); }
    void EditingChanged() override { heard << "editing"; }
    void UpdateData() override { heard << "update"; }
};

// The link is attached before the source has a dataset, so connecting the dataset produces one
// "active" and one state change. The state change is logged as the state's integer value.
TEST(DataSetControls, LinksHearNothingWhileDisabledAndOneRefreshAfter) {
    auto ds = people({{"ana", 1, nullptr}, {"bia", 2, nullptr}});
    TDataSource src;
    QStringList stateChanges;
    src.OnStateChange = [&](TObject*) { stateChanges << QString::number(src.State()); };
    CountingLink link;
    link.SetDataSource(&src);
    src.SetDataSet(ds.get());
    EXPECT_EQ(link.heard, QStringList({"active"}));
    EXPECT_EQ(stateChanges, QStringList({"1"}));

    struct Step { std::function<void()> run; QStringList heard; };
    // The steps run in order on one cursor. Post is heard as "update" (data pulled from controls),
    // then "editing", then "changed". Two DisableControls calls with one EnableControls keep the
    // link silent. The second EnableControls sends a single "changed" for everything missed.
    const Step steps[] = {
        {[&] { ds->Next(); }, {"scrolled"}},
        {[&] { ds->Edit(); }, {"editing", "record:-"}},
        {[&] { ds->FieldByName("IDADE")->SetAsInteger(7); }, {"record:IDADE"}},
        {[&] { ds->Post(); }, {"update", "editing", "changed"}},
        {[&] {
             ds->DisableControls();
             ds->DisableControls();
             ds->First();
             ds->Edit();
             ds->FieldByName("IDADE")->SetAsInteger(8);
             ds->Post();
             ds->EnableControls();
         },
         {}},
        {[&] { ds->EnableControls(); }, {"changed"}},
        {[&] { ds->Close(); }, {"active"}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        link.heard.clear();
        steps[i].run();
        EXPECT_EQ(link.heard, steps[i].heard) << "step " << i;
    }
    (void)stateChanges;
}

// The format is reset and the short date set to day/month/year so the NASC texts parse the same
// everywhere. The format is reset again at the end.
TEST(DataSetFilters, ExpressionsKeepTheirRows) {
    rtl::ResetFormatSettings();
    rtl::FormatSettings().ShortDateFormat = "dd/mm/yyyy";
    // Rows: Ana 30 1990-02-01, bia 40 1985-06-15, O'Neil 25 with no date, Caio with no age
    // 2000-12-31, ana maria 30 1990-02-01.
    auto ds = people({{"Ana", 30, "01/02/1990"}, {"bia", 40, "15/06/1985"}, {"O'Neil", 25, nullptr},
                      {"Caio", -1, "31/12/2000"}, {"ana maria", 30, "01/02/1990"}});
    struct Case { const char* expr; TFilterOptions opts; QStringList rows; };
    // A comparison with null is false, so "IDADE <> 30" drops Caio, yet "NOT (IDADE = 30)" keeps
    // him. A trailing * makes a prefix match unless foNoPartialCompare is set. A doubled quote
    // stands for one quote. Dates are accepted in the short format and in ISO form. NOT binds
    // tighter than AND.
    const Case cases[] = {
        {"IDADE = 30", 0, {"Ana", "ana maria"}},
        {"IDADE <> 30", 0, {"bia", "O'Neil"}},
        {"IDADE >= 30 AND IDADE < 40", 0, {"Ana", "ana maria"}},
        {"idade > 35 or nome = 'Caio'", 0, {"bia", "Caio"}},
        {"NOT (IDADE = 30)", 0, {"bia", "O'Neil", "Caio"}},
        {"NOME = 'O''Neil'", 0, {"O'Neil"}},
        {"NOME = 'ana'", 0, {}},
        {"NOME = 'ana'", foCaseInsensitive, {"Ana"}},
        {"NOME = 'ana*'", 0, {"ana maria"}},
        {"NOME = 'ana*'", foCaseInsensitive, {"Ana", "ana maria"}},
        {"NOME = 'ana*'", foNoPartialCompare, {}},
        {"IDADE IS NULL", 0, {"Caio"}},
        {"NASC IS NOT NULL AND IDADE IS NOT NULL", 0, {"Ana", "bia", "ana maria"}},
        {"NASC < '01/01/1990'", 0, {"bia"}},
        {"NASC = '1990-02-01'", 0, {"Ana", "ana maria"}},
        {"[IDADE] <= 25.5", 0, {"O'Neil"}},
        {"(IDADE = 25 OR IDADE = 40) AND NOT NOME = 'bia'", 0, {"O'Neil"}},
    };
    // Filtering is switched off before the expression and options change, then back on, so each
    // case is evaluated from scratch.
    for (const Case& c : cases) {
        ds->SetFiltered(false);
        ds->SetFilter(c.expr);
        ds->SetFilterOptions(c.opts);
        ds->SetFiltered(true);
        EXPECT_EQ(column(ds.get()), c.rows) << c.expr;
        EXPECT_EQ(ds->RecordCount(), c.rows.size()) << c.expr;
    }
    ds->SetFiltered(false);
    ds->SetFilterOptions(0);
    ds->SetFilter("IDADE = 30");
    ds->SetFiltered(true);
    const char* bad[] = {"IDADE =", "IDADE = 30 AND", "(IDADE = 30", "NOME = 'x", "IDADE 30", "NADA = 1",
                         "IDADE = 'abc'", "NASC = 'ontem'", "= 3", "IDADE = 30)", "IDADE IS 3", "IDADE ~ 3"};
    // Each rejected expression raises and leaves the filter "IDADE = 30" in force with its 2 rows.
    for (const char* b : bad) {
        EXPECT_THROW(ds->SetFilter(b), rtl::EDatabaseError) << b;
        // A rejected expression leaves the last good one in force.
        EXPECT_EQ(ds->Filter(), "IDADE = 30") << b;
        EXPECT_EQ(ds->RecordCount(), 2) << b;
    }
    try {
        ds->SetFilter("IDADE = 30 AND");
    } catch (const rtl::EDatabaseError& e) {
        // "IDADE = 30 AND" has 14 characters, so position 15 points just past the end, where an
        // operand is missing.
        EXPECT_TRUE(e.Message.contains(QStringLiteral("na posição 15"))) << e.Message.toStdString();
    }
    // Nesting is bounded with a clear error; long chains of conditions are not.
    const QString deep = QString("(").repeated(12000) + "IDADE = 40" + QString(")").repeated(12000);
    const QString nots = QString("NOT ").repeated(12000) + "IDADE = 40";
    for (const QString& b : {deep, nots}) {
        try {
            ds->SetFilter(b);
            ADD_FAILURE() << "accepted " << b.left(20).toStdString();
        } catch (const rtl::EDatabaseError& e) {
            EXPECT_TRUE(e.Message.contains(QStringLiteral("aninhados"))) << e.Message.left(200).toStdString();
        }
        EXPECT_EQ(ds->RecordCount(), 2);
    }
    QStringList chain;
    // The 20000 terms are joined by OR: odd i test for 40, and even i test for 100 + i (100, 102,
    // …), which no row has. Only "bia" matches, so long flat chains are accepted.
    for (int i = 0; i < 20000; ++i) chain << QString("IDADE = %1").arg(i % 2 ? 40 : 100 + i);
    ds->SetFilter(chain.join(" OR "));
    EXPECT_EQ(column(ds.get()), QStringList({"bia"}));
    // 150 levels of brackets still pass, so the nesting limit lies between 150 and 12000.
    ds->SetFilter(QString("(").repeated(150) + "IDADE = 25" + QString(")").repeated(150));
    EXPECT_EQ(column(ds.get()), QStringList({"O'Neil"}));
    ds->SetFilter("IDADE = 30");
    // OnFilterRecord joins the expression and sees the record being tested.
    ds->OnFilterRecord = [](TDataSet* d, bool& accept) {
        EXPECT_EQ(d->State(), dsFilter);
        accept = d->FieldByName("NOME")->AsString().startsWith("a");
    };
    ds->SetFiltered(false);
    ds->SetFiltered(true);
    EXPECT_EQ(column(ds.get()), QStringList({"ana maria"}));
    rtl::ResetFormatSettings();
}

TEST(DataSetIndexes, FieldNamesAndDefinitionsOrderTheRows) {
    // Rows in insertion order: bia 30, Ana 40, ana 30, Caio with no age, caio 20. The IDADE_NOME
    // index sorts by IDADE and then NOME descending.
    auto ds = people({{"bia", 30, nullptr}, {"Ana", 40, nullptr}, {"ana", 30, nullptr}, {"Caio", -1, nullptr}, {"caio", 20, nullptr}});
    ds->IndexDefs().Add("NOME_CI", "NOME", ixCaseInsensitive);
    ds->IndexDefs().Add("IDADE_DESC", "IDADE", ixDescending);
    ds->IndexDefs().Add("IDADE_NOME", "IDADE;NOME", 0).DescFields = "NOME";
    struct Case { const char* fieldNames; const char* indexName; QStringList rows; };
    // The expected orders show that a null IDADE sorts first when ascending and last when
    // descending, and that equal keys keep insertion order (bia before ana at 30). The
    // case-sensitive NOME index puts "ana" before "Ana" and "caio" before "Caio".
    const Case cases[] = {
        {"", "", {"bia", "Ana", "ana", "Caio", "caio"}},
        {"NOME", "", {"ana", "Ana", "bia", "caio", "Caio"}},
        {"IDADE;NOME", "", {"Caio", "caio", "ana", "bia", "Ana"}},
        {"", "NOME_CI", {"Ana", "ana", "bia", "Caio", "caio"}},
        {"", "IDADE_DESC", {"Ana", "bia", "ana", "caio", "Caio"}},
        {"", "IDADE_NOME", {"Caio", "caio", "bia", "ana", "Ana"}},
    };
    for (const Case& c : cases) {
        if (*c.indexName) ds->SetIndexName(c.indexName);
        else ds->SetIndexFieldNames(c.fieldNames);
        EXPECT_EQ(column(ds.get()), c.rows) << c.fieldNames << c.indexName;
    }
    // A new record takes its place in the order when posted.
    ds->SetIndexFieldNames("IDADE");
    ds->Append();
    ds->FieldByName("NOME")->SetAsString("dani");
    ds->FieldByName("IDADE")->SetAsInteger(25);
    ds->Post();
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_TRUE(ds->FindKey({Variant(40)}));
    EXPECT_EQ(ds->FieldByName("NOME")->AsString(), "Ana");
    ds->SetRange({Variant(20)}, {Variant(30)});
    EXPECT_EQ(column(ds.get()), QStringList({"caio", "dani", "bia", "ana"}));
    ds->CancelRange();
    EXPECT_EQ(ds->RecordCount(), 6);
    EXPECT_THROW(ds->SetIndexFieldNames("NADA"), rtl::EDatabaseError);
    EXPECT_EQ(ds->IndexFieldNames(), "IDADE");
    EXPECT_THROW(ds->SetIndexName("NADA"), rtl::EDatabaseError);
}

// With the detail indexed on MESTRE and linked to master ID, only rows whose MESTRE equals the
// current master's ID are visible, in insertion order within a key. Master 3 has none.
TEST(DataSetMasterDetail, DetailFollowsTheMaster) {
    TClientDataSet master, detail;
    master.FieldDefs().Add("ID", ftInteger);
    master.CreateDataSet();
    for (int id : {1, 2, 3}) {
        master.Append();
        master.FieldByName("ID")->SetAsInteger(id);
        master.Post();
    }
    detail.FieldDefs().Add("MESTRE", ftInteger);
    detail.FieldDefs().Add("ITEM", ftString, 10);
    detail.CreateDataSet();
    const std::pair<int, const char*> items[] = {{2, "b1"}, {1, "a1"}, {2, "b2"}, {1, "a2"}};
    for (const auto& [m, item] : items) {
        detail.Append();
        detail.FieldByName("MESTRE")->SetAsInteger(m);
        detail.FieldByName("ITEM")->SetAsString(item);
        detail.Post();
    }
    TDataSource src;
    src.SetDataSet(&master);
    detail.SetIndexFieldNames("MESTRE");
    detail.SetMasterSource(&src);
    detail.SetMasterFields("ID");
    master.First();
    struct Step { std::function<void()> move; QStringList items; };
    const Step steps[] = {
        {[] {}, {"a1", "a2"}},
        {[&] { master.Next(); }, {"b1", "b2"}},
        {[&] { master.Next(); }, {}},
        {[&] { master.First(); }, {"a1", "a2"}},
        {[&] { master.Locate("ID", 2); }, {"b1", "b2"}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].move();
        EXPECT_EQ(column(&detail, "ITEM"), steps[i].items) << "step " << i;
    }
    // A new detail row takes its master's key.
    detail.Append();
    EXPECT_EQ(detail.FieldByName("MESTRE")->AsInteger(), 2);
    detail.FieldByName("ITEM")->SetAsString("b3");
    detail.Post();
    EXPECT_EQ(column(&detail, "ITEM"), QStringList({"b1", "b2", "b3"}));
    // An inserted master has no rows yet.
    master.Append();
    EXPECT_TRUE(detail.IsEmpty());
    master.Cancel();
    detail.SetMasterSource(nullptr);
    EXPECT_EQ(detail.RecordCount(), 5);
}

TEST(DataSetFields, ValidateBeforeStoringChangeAfterThenTheSource) {
    auto ds = people({{"ana", 1, nullptr}});
    // Merging first makes 1 the stored baseline that OldValue reports.
    ds->MergeChangeLog();
    TDataSource src;
    src.SetDataSet(ds.get());
    QStringList log;
    TField* idade = ds->FieldByName("IDADE");
    // OnValidate already sees the new value through AsString, while OldValue still shows the
    // stored 1. Throwing here cancels the write, so the value stays 5 and no change or data event
    // follows.
    idade->OnValidate = [&](TField* f) {
        log << "validate " + f->AsString() + " stored " + rtl::VarToStr(f->DataSet()->FieldByName("IDADE")->OldValue());
        if (f->AsInteger() < 0) throw rtl::EDatabaseError("negative");
    };
    idade->OnChange = [&](TField* f) { log << "change " + f->AsString(); };
    src.OnDataChange = [&](TObject*, TField* f) { log << "data " + (f ? f->FieldName() : QString("-")); };
    ds->Edit();
    log.clear();
    idade->SetAsInteger(5);
    EXPECT_EQ(log, QStringList({"validate 5 stored 1", "change 5", "data IDADE"}));
    log.clear();
    EXPECT_THROW(idade->SetAsInteger(-1), rtl::EDatabaseError);
    EXPECT_EQ(idade->AsInteger(), 5);
    EXPECT_EQ(log.size(), 1);
    EXPECT_EQ(idade->OldValue(), Variant(1));
    EXPECT_EQ(idade->NewValue(), Variant(5));
    // Post keeps the original value in the change log. Only MergeChangeLog makes 5 the new
    // OldValue.
    ds->Post();
    EXPECT_EQ(idade->OldValue(), Variant(1));  // still in the change log
    ds->MergeChangeLog();
    EXPECT_EQ(idade->OldValue(), Variant(5));
}

TEST(DataSetFields, TextsFollowFormatsAndEvents) {
    rtl::ResetFormatSettings();
    // Decimal comma and thousands dot: "1234,5" parses as 1234.5, and the "." in a format pattern
    // is written with the decimal separator.
    auto& fs = rtl::FormatSettings();
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '.';
    TClientDataSet ds;
    ds.FieldDefs().Add("VALOR", ftFloat);
    ds.FieldDefs().Add("PRECO", ftCurrency);
    ds.FieldDefs().Add("QTD", ftInteger);
    ds.FieldDefs().Add("DIA", ftDate);
    ds.FieldDefs().Add("SIM", ftBoolean);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("VALOR")->SetAsString("1234,5");
    ds.FieldByName("PRECO")->SetAsFloat(1234.5678);
    ds.FieldByName("QTD")->SetAsInteger(1500);
    ds.FieldByName("DIA")->SetAsDateTime(rtl::EncodeDate(2024, 3, 9) + 0.5);
    ds.FieldByName("SIM")->SetAsBoolean(true);
    dynamic_cast<TNumericField*>(ds.FieldByName("QTD"))->DisplayFormat = "#,##0";
    dynamic_cast<TNumericField*>(ds.FieldByName("VALOR"))->DisplayFormat = "0.00";
    dynamic_cast<TNumericField*>(ds.FieldByName("VALOR"))->EditFormat = "0.000";
    dynamic_cast<TBooleanField*>(ds.FieldByName("SIM"))->DisplayValues = "S;N";
    struct Case { const char* field; const char* display; const char* edit; };
    // PRECO has no formats, yet it shows two decimals with thousands separators and edits without
    // them. AsCurrency still returns 1234.5678, so the rounding happens only in text. DIA drops
    // the half-day time part.
    const Case cases[] = {
        {"VALOR", "1234,50", "1234,500"}, {"PRECO", "1.234,57", "1234,57"}, {"QTD", "1.500", "1.500"},  // no EditFormat: edited as shown
        {"DIA", "09/03/2024", "09/03/2024"}, {"SIM", "S", "S"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ds.FieldByName(c.field)->DisplayText(), c.display) << c.field;
        EXPECT_EQ(ds.FieldByName(c.field)->Text(), c.edit) << c.field;
    }
    EXPECT_DOUBLE_EQ(ds.FieldByName("PRECO")->AsCurrency(), 1234.5678);
    EXPECT_DOUBLE_EQ(ds.FieldByName("DIA")->AsDateTime(), rtl::EncodeDate(2024, 3, 9));
    TField* qtd = ds.FieldByName("QTD");
    // The display flag picks the prefix. OnSetText drops the first character, so "#42" stores 42.
    qtd->OnGetText = [](TField* f, String& text, bool display) { text = (display ? "n=" : "e=") + f->AsString(); };
    qtd->OnSetText = [](TField* f, const String& text) { f->SetAsInteger(text.mid(1).toInt()); };
    qtd->SetText("#42");
    EXPECT_EQ(qtd->DisplayText(), "n=42");
    EXPECT_EQ(qtd->Text(), "e=42");
    // "n" sets false against DisplayValues "S;N", so matching ignores case.
    ds.FieldByName("SIM")->SetAsString("n");
    EXPECT_FALSE(ds.FieldByName("SIM")->AsBoolean());
    rtl::ResetFormatSettings();
}

TEST(DataSetFields, CalculatedAndLookupFieldsAndLookup) {
    TClientDataSet cidades;
    cidades.FieldDefs().Add("COD", ftInteger);
    cidades.FieldDefs().Add("NOME", ftString, 20);
    cidades.CreateDataSet();
    for (const auto& [cod, nome] : std::vector<std::pair<int, const char*>>{{10, "Recife"}, {20, "Natal"}}) {
        cidades.Append();
        cidades.FieldByName("COD")->SetAsInteger(cod);
        cidades.FieldByName("NOME")->SetAsString(nome);
        cidades.Post();
    }
    // Lookup returns the result field of the first matching row, or null for no match, and leaves
    // the cursor on row 2, where it was.
    EXPECT_EQ(cidades.Lookup("COD", 20, "NOME"), Variant("Natal"));
    EXPECT_TRUE(cidades.Lookup("COD", 30, "NOME").IsNull());
    EXPECT_EQ(cidades.RecNo(), 2);  // the cursor stays

    TClientDataSet ds;
    ds.FieldDefs().Add("QTD", ftInteger);
    ds.FieldDefs().Add("CIDADE", ftInteger);
    // Persistent fields: two data fields, a calculated one and a lookup.
    TField* f = ds.FieldDefs()[0].CreateField(&ds, &ds);
    ds.FieldDefs()[1].CreateField(&ds, &ds);
    auto* dobro = new TIntegerField(&ds);
    dobro->SetFieldName("DOBRO");
    dobro->SetFieldKind(fkCalculated);
    dobro->SetDataSet(&ds);
    auto* nome = new TStringField(&ds);
    nome->SetFieldName("NOME_CIDADE");
    nome->SetFieldKind(fkLookup);
    nome->LookupDataSet = &cidades;
    nome->KeyFields = "CIDADE";
    nome->LookupKeyFields = "COD";
    nome->LookupResultField = "NOME";
    nome->SetDataSet(&ds);
    // OnCalcFields runs in dsCalcFields. DOBRO is recalculated as soon as QTD changes, before
    // Post. A direct write to the calculated field raises. The filter can use DOBRO: 4 doubled is
    // 8, which is above 5.
    ds.OnCalcFields = [](TDataSet* d) {
        EXPECT_EQ(d->State(), dsCalcFields);
        d->FieldByName("DOBRO")->SetAsInteger(d->FieldByName("QTD")->AsInteger() * 2);
    };
    ds.CreateDataSet();
    ds.Append();
    f->SetAsInteger(4);
    ds.FieldByName("CIDADE")->SetAsInteger(20);
    EXPECT_EQ(dobro->AsInteger(), 8);
    EXPECT_EQ(nome->AsString(), "Natal");
    EXPECT_THROW(dobro->SetAsInteger(1), rtl::EDatabaseError);
    ds.Post();
    EXPECT_EQ(dobro->AsInteger(), 8);
    EXPECT_EQ(nome->AsString(), "Natal");
    ds.SetFilter("DOBRO > 5");
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(DataSetFields, ClassesByTypeAndPublishedProperties) {
    struct Case { TFieldType type; const char* cls; };
    const Case cases[] = {
        {ftString, "TStringField"}, {ftWideString, "TWideStringField"}, {ftSmallint, "TSmallintField"},
        {ftInteger, "TIntegerField"}, {ftLargeint, "TLargeintField"}, {ftFloat, "TFloatField"},
        {ftCurrency, "TCurrencyField"}, {ftBCD, "TBCDField"}, {ftFMTBcd, "TFMTBCDField"}, {ftBoolean, "TBooleanField"},
        {ftDate, "TDateField"}, {ftTime, "TTimeField"}, {ftDateTime, "TDateTimeField"},
        {ftTimeStamp, "TSQLTimeStampField"}, {ftMemo, "TMemoField"}, {ftBlob, "TBlobField"},
    };
    TClientDataSet ds;
    // Field names come from each type's integer value, so they are unique. Only the string field
    // gets a size.
    for (const Case& c : cases) ds.FieldDefs().Add(QString("F%1").arg(int(c.type)), c.type, c.type == ftString ? 5 : 0);
    ds.CreateDataSet();
    for (const Case& c : cases) {
        TField* f = ds.FieldByName(QString("F%1").arg(int(c.type)));
        EXPECT_EQ(f->ClassName(), c.cls);
        EXPECT_EQ(f->DataType(), c.type) << c.cls;
    }
    ds.Append();
    // 40000 is outside the small integer range and raises, while 2^40 round-trips through the
    // large integer field.
    EXPECT_THROW(ds.FieldByName(QString("F%1").arg(int(ftSmallint)))->SetAsInteger(40000), rtl::EDatabaseError);
    ds.FieldByName(QString("F%1").arg(int(ftLargeint)))->SetAsLargeInt(int64_t(1) << 40);
    EXPECT_EQ(ds.FieldByName(QString("F%1").arg(int(ftLargeint)))->AsLargeInt(), int64_t(1) << 40);
    ds.Cancel();

    // Properties are read and set by name. FieldKind reads as its enum name, and an event property
    // reads as whether a handler is assigned.
    TField* f = ds.Fields()[0];
    classes::SetPropValue(f, "DisplayLabel", "Nome");
    classes::SetPropValue(f, "Visible", false);
    EXPECT_EQ(f->DisplayLabel(), "Nome");
    EXPECT_FALSE(f->Visible);
    EXPECT_EQ(classes::GetPropValue(f, "FieldKind"), Variant("fkData"));
    EXPECT_EQ(classes::GetPropValue(&ds, "Filtered"), Variant(false));
    classes::SetPropValue(&ds, "IndexFieldNames", QString("F%1").arg(int(ftInteger)));
    EXPECT_EQ(ds.IndexFieldNames(), QString("F%1").arg(int(ftInteger)));
    EXPECT_EQ(classes::GetPropValue(&ds, "BeforePost"), Variant(false));
    ds.BeforePost = [](TDataSet*) {};
    EXPECT_EQ(classes::GetPropValue(&ds, "BeforePost"), Variant(true));
    // The component is created by class name with no owner, so the unique_ptr deletes it.
    std::unique_ptr<classes::TComponent> made(classes::CreateComponent("TClientDataSet", nullptr));
    EXPECT_NE(dynamic_cast<TClientDataSet*>(made.get()), nullptr);
}

}  // namespace
