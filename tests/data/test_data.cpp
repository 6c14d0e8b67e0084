/*
 * Unit tests for the in-memory client dataset. A fixture builds a TClientDataSet with one field of
 * each basic type, and each test drives it through appends, navigation, editing, searching and
 * closing, checking state, cursor position and field values. The add helper posts rows, and names
 * walks every row, which leaves the cursor past the end. recordEvents wires every published event
 * to a shared log so that tests can compare the exact firing order. Several table-driven tests run
 * their cases in sequence on one dataset, so each case starts from whatever state the previous one
 * left.
 */
#include "data/DBClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// These overloads let googletest print QString and QStringList values as readable text in failure
// messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(", ").toStdString(); }

using namespace data;
using rtl::Variant;

namespace {

// A dataset of people with one field of each type, and a log of its events.
class DataSetTest : public ::testing::Test {
protected:
    // Each test gets a fresh dataset. NOME is the only field with a size and the only required
    // one. CreateDataSet leaves the dataset open and empty in browse state, as
    // EmptyDataSetIsAtBothEnds checks.
    void SetUp() override {
        ds = std::make_unique<TClientDataSet>();
        ds->FieldDefs().Add("NOME", ftString, 10, true);
        ds->FieldDefs().Add("IDADE", ftInteger);
        ds->FieldDefs().Add("SALDO", ftFloat);
        ds->FieldDefs().Add("ATIVO", ftBoolean);
        ds->FieldDefs().Add("NASC", ftDateTime);
        ds->CreateDataSet();
    }

    // Only NOME and IDADE are set, so SALDO, ATIVO and NASC stay null in rows made here. The
    // required NOME must be non-empty for Post to succeed.
    void add(const char* nome, int idade) {
        ds->Append();
        ds->FieldByName("NOME")->SetAsString(nome);
        ds->FieldByName("IDADE")->SetAsInteger(idade);
        ds->Post();
    }

    // Every event appends its name to log.
    void recordEvents() {
        // The outer lambda builds one handler per event name. n points at a string literal, so the
        // captured pointer stays valid for the life of the handlers.
        auto on = [this](const char* n) { return [this, n](TDataSet*) { log << n; }; };
        ds->BeforeOpen = on("BeforeOpen"); ds->AfterOpen = on("AfterOpen");
        ds->BeforeClose = on("BeforeClose"); ds->AfterClose = on("AfterClose");
        ds->BeforeInsert = on("BeforeInsert"); ds->AfterInsert = on("AfterInsert");
        ds->BeforeEdit = on("BeforeEdit"); ds->AfterEdit = on("AfterEdit");
        ds->BeforePost = on("BeforePost"); ds->AfterPost = on("AfterPost");
        ds->BeforeCancel = on("BeforeCancel"); ds->AfterCancel = on("AfterCancel");
        ds->BeforeDelete = on("BeforeDelete"); ds->AfterDelete = on("AfterDelete");
        ds->BeforeScroll = on("BeforeScroll"); ds->AfterScroll = on("AfterScroll");
        ds->OnNewRecord = on("OnNewRecord");
    }

    // Walks the rows in cursor order and leaves the cursor at Eof, so callers that need a position
    // must set it again afterwards.
    QStringList names() {
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next()) out << ds->FieldByName("NOME")->AsString();
        return out;
    }

    std::unique_ptr<TClientDataSet> ds;
    QStringList log;
};

// Lookups ignore case ("nome" and "Saldo" find their fields), so names are compared in upper case.
// Size is 10 only for the string field and 0 for the others. FindField returns null for an unknown
// name, while FieldByName raises.
TEST_F(DataSetTest, CreatedFieldsCarryTheirDefinitions) {
    struct Case { const char* name; const char* cls; TFieldType type; int size; };
    const Case cases[] = {
        {"nome", "TStringField", ftString, 10}, {"IDADE", "TIntegerField", ftInteger, 0},
        {"Saldo", "TFloatField", ftFloat, 0},   {"ATIVO", "TBooleanField", ftBoolean, 0},
        {"NASC", "TDateTimeField", ftDateTime, 0},
    };
    ASSERT_EQ(ds->Fields().Count(), 5);
    for (const Case& c : cases) {
        TField* f = ds->FieldByName(c.name);
        EXPECT_EQ(f->ClassName(), QString::fromLatin1(c.cls)) << c.name;
        EXPECT_EQ(f->DataType(), c.type) << c.name;
        EXPECT_EQ(f->Size(), c.size) << c.name;
        EXPECT_EQ(f->FieldName().toUpper(), QString::fromLatin1(c.name).toUpper());
        EXPECT_EQ(f->DataSet(), ds.get());
    }
    EXPECT_TRUE(ds->FieldByName("NOME")->Required);
    EXPECT_EQ(ds->FindField("missing"), nullptr);
    EXPECT_THROW(ds->FieldByName("missing"), rtl::EDatabaseError);
}

// An empty open dataset has both Bof and Eof set and RecNo -1. Its fields read as null, and Delete
// raises because there is no record.
TEST_F(DataSetTest, EmptyDataSetIsAtBothEnds) {
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_TRUE(ds->Bof());
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->RecordCount(), 0);
    EXPECT_EQ(ds->RecNo(), -1);
    EXPECT_TRUE(ds->FieldByName("NOME")->IsNull());
    EXPECT_THROW(ds->Delete(), rtl::EDatabaseError);
}

// Trace with three rows: Prior on the first row stays on 1 with Bof still set. Next from row 3
// sets Eof but keeps RecNo 3, and repeating it changes nothing. Prior clears Eof and moves to 2.
// Last sets Eof at once, and First sets Bof at once.
TEST_F(DataSetTest, NavigationKeepsTheBofAndEofFlagsOfTheOriginalPlatform) {
    add("ana", 30);
    add("bia", 40);
    add("caio", 50);
    ds->First();
    struct Step { const char* op; int recNo; bool bof, eof; };
    const Step steps[] = {
        {"first", 1, true, false}, {"prior", 1, true, false}, {"next", 2, false, false},
        {"next", 3, false, false}, {"next", 3, false, true},  {"next", 3, false, true},
        {"prior", 2, false, false}, {"last", 3, false, true}, {"first", 1, true, false},
    };
    for (const Step& s : steps) {
        const QString op = QString::fromLatin1(s.op);
        if (op == "first") ds->First();
        else if (op == "last") ds->Last();
        else if (op == "next") ds->Next();
        else ds->Prior();
        EXPECT_EQ(ds->RecNo(), s.recNo) << s.op;
        EXPECT_EQ(ds->Bof(), s.bof) << s.op;
        EXPECT_EQ(ds->Eof(), s.eof) << s.op;
    }
    EXPECT_EQ(names(), QStringList({"ana", "bia", "caio"}));
    ds->SetRecNo(2);
    EXPECT_EQ(ds->FieldByName("NOME")->AsString(), "bia");
}

// The row from add is posted before the events are hooked, so it leaves no trace in the log. The
// cases share the dataset in order: "post" commits the append, and "delete" removes the second row
// that "next" moved to. The cases with log.clear inside run count only what First fires.
TEST_F(DataSetTest, EventsComeInTheOriginalOrder) {
    add("ana", 30);
    recordEvents();
    struct Case { const char* name; std::function<void()> run; QStringList expected; };
    const Case cases[] = {
        {"append", [&] { ds->Append(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
        {"post", [&] { ds->FieldByName("NOME")->SetAsString("bia"); ds->Post(); }, {"BeforePost", "AfterPost"}},
        {"edit", [&] { ds->Edit(); }, {"BeforeEdit", "AfterEdit"}},
        {"cancel", [&] { ds->Cancel(); }, {"BeforeCancel", "AfterCancel"}},
        // Moving with a pending change posts it first; an unchanged edit is cancelled.
        {"edit then first", [&] { ds->Edit(); ds->FieldByName("IDADE")->SetAsInteger(9); log.clear(); ds->First(); },
         {"BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
        {"unchanged edit then first", [&] { ds->Edit(); log.clear(); ds->First(); },
         {"BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"}},
        {"next", [&] { ds->Next(); }, {"BeforeScroll", "AfterScroll"}},
        {"delete", [&] { ds->Delete(); }, {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
        {"close", [&] { ds->Close(); }, {"BeforeClose", "AfterClose"}},
    };
    for (const Case& c : cases) {
        log.clear();
        c.run();
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

// Insert on row 2 ("caio") gives RecNo -1 while inserting. After Post the new row sits at position
// 2, ahead of "caio". Append then Cancel returns to the row that was current and leaves the count
// at 3.
TEST_F(DataSetTest, InsertPlacesBeforeTheCurrentRecordAndCancelGoesBack) {
    add("ana", 30);
    add("caio", 50);
    ds->First();
    ds->Next();
    ds->Insert();
    EXPECT_EQ(ds->State(), dsInsert);
    EXPECT_EQ(ds->RecNo(), -1);
    ds->FieldByName("NOME")->SetAsString("bia");
    ds->Post();
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(names(), QStringList({"ana", "bia", "caio"}));

    ds->SetRecNo(3);
    ds->Append();
    ds->Cancel();
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(ds->FieldByName("NOME")->AsString(), "caio");
}

// SetValue marks the record Modified, and Cancel restores the stored 30. The text "32" is
// converted, so Value compares equal to the integer variant. Deleting the first row moves to
// "bia". Edit on an empty dataset switches to insert.
TEST_F(DataSetTest, EditPostCancelAndDelete) {
    add("ana", 30);
    add("bia", 40);
    ds->First();
    ds->Edit();
    ds->FieldByName("IDADE")->SetValue(31);
    EXPECT_TRUE(ds->Modified());
    ds->Cancel();
    EXPECT_EQ(ds->FieldByName("IDADE")->AsInteger(), 30);
    ds->Edit();
    ds->FieldByName("IDADE")->SetAsString("32");
    ds->Post();
    EXPECT_EQ(ds->FieldByName("IDADE")->Value(), Variant(32));

    ds->Delete();
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->FieldByName("NOME")->AsString(), "bia");
    ds->Delete();
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_TRUE(ds->Bof() && ds->Eof());
    // Editing an empty dataset appends.
    ds->Edit();
    EXPECT_EQ(ds->State(), dsInsert);
}

// Field writes need edit or insert state. A failed Post on the missing required NOME keeps the
// dataset in dsInsert so the row can still be fixed or cancelled. After Close, navigation and
// RecordCount raise.
TEST_F(DataSetTest, WritesOutsideEditModeAndMissingRequiredValuesRaise) {
    add("ana", 30);
    EXPECT_THROW(ds->FieldByName("NOME")->SetAsString("x"), rtl::EDatabaseError);
    ds->Append();
    ds->FieldByName("IDADE")->SetAsInteger(1);
    EXPECT_THROW(ds->Post(), rtl::EDatabaseError);
    EXPECT_EQ(ds->State(), dsInsert);
    ds->Cancel();
    ds->Close();
    EXPECT_THROW(ds->First(), rtl::EDatabaseError);
    EXPECT_THROW(ds->RecordCount(), rtl::EDatabaseError);
}

TEST_F(DataSetTest, TypedValuesConvertAndNullReadsEmpty) {
    ds->Append();
    struct Case { const char* field; Variant in; const char* asString; int asInt; double asFloat; bool asBool; };
    const Case cases[] = {
        {"NOME", Variant("12"), "12", 12, 12.0, true},
        {"IDADE", Variant("42"), "42", 42, 42.0, true},
        {"SALDO", Variant(2.5), "2.5", 3, 2.5, true},
        {"ATIVO", Variant("true"), "True", -1, -1.0, true},
        {"ATIVO", Variant(false), "False", 0, 0.0, false},
    };
    for (const Case& c : cases) {
        TField* f = ds->FieldByName(c.field);
        f->SetValue(c.in);
        EXPECT_EQ(f->AsString(), QString::fromLatin1(c.asString)) << c.field;
        EXPECT_EQ(f->AsInteger(), c.asInt) << c.field;
        EXPECT_DOUBLE_EQ(f->AsFloat(), c.asFloat) << c.field;
        EXPECT_EQ(f->AsBoolean(), c.asBool) << c.field;
        EXPECT_FALSE(f->IsNull());
        f->Clear();
        EXPECT_TRUE(f->IsNull());
        EXPECT_EQ(f->AsString(), QString());
        EXPECT_EQ(f->AsInteger(), 0);
    }
    TField* nasc = ds->FieldByName("NASC");
    nasc->SetAsDateTime(rtl::EncodeDate(2024, 2, 29));
    EXPECT_EQ(nasc->Value().VarType(), rtl::varDate);
    EXPECT_DOUBLE_EQ(nasc->AsDateTime(), rtl::EncodeDate(2024, 2, 29));

    // Unparsable text raises EConvertError rather than EDatabaseError, one exception per field
    // type.
    const struct { const char* field; const char* text; } bad[] = {
        {"IDADE", "abc"}, {"SALDO", "x1"}, {"ATIVO", "talvez"}, {"NASC", "31/31/31"}};
    for (const auto& b : bad) EXPECT_THROW(ds->FieldByName(b.field)->SetAsString(b.text), rtl::EConvertError) << b.field;
    // The store never cuts a text silently.
    EXPECT_THROW(ds->FieldByName("NOME")->SetAsString("12345678901"), rtl::EDatabaseError);
    // Exactly 10 characters fit the size-10 NOME, while 11 raised above.
    ds->FieldByName("NOME")->SetAsString("1234567890");
    EXPECT_EQ(ds->FieldByName("NOME")->AsString().size(), 10);
}

// Rows: 1 Ana 30, 2 Bia 40, 3 bia 41, 4 Caio with null IDADE. A search matches the first row in
// order, so case-insensitive "BIA" finds row 2, not row 3. The text "41" matches the integer 41. A
// null key matches the null IDADE of Caio.
TEST_F(DataSetTest, LocateOnOneOrSeveralFieldsWithOptions) {
    add("Ana", 30);
    add("Bia", 40);
    add("bia", 41);
    ds->Append();
    ds->FieldByName("NOME")->SetAsString("Caio");
    ds->Post();  // IDADE null
    struct Case { const char* fields; Variant values; TLocateOptions opts; bool found; int recNo; };
    const Case cases[] = {
        {"NOME", Variant("bia"), 0, true, 3},
        {"nome", Variant("BIA"), loCaseInsensitive, true, 2},
        {"NOME", Variant("BIA"), 0, false, 0},
        {"NOME", Variant("Ca"), loPartialKey, true, 4},
        {"NOME", Variant("ca"), loPartialKey, false, 0},
        {"NOME", Variant("ca"), loPartialKey | loCaseInsensitive, true, 4},
        {"IDADE", Variant("41"), 0, true, 3},
        {"NOME;IDADE", Variant::Of({Variant("bia"), Variant(40)}), loCaseInsensitive, true, 2},
        {"NOME;IDADE", Variant::Of({Variant("Caio"), Variant::Null()}), 0, true, 4},
        {"NOME;IDADE", Variant::Of({Variant("Bia"), Variant(41)}), 0, false, 0},
    };
    // Every case starts from First, so a miss must leave RecNo at 1.
    for (const Case& c : cases) {
        ds->First();
        EXPECT_EQ(ds->Locate(c.fields, c.values, c.opts), c.found) << c.fields << " " << c.values.AsString().toStdString();
        if (c.found) EXPECT_EQ(ds->RecNo(), c.recNo) << c.fields;
        else EXPECT_EQ(ds->RecNo(), 1) << "a failed search stays put";
    }
    // A two-field key given a single value raises, and so does an unknown field name.
    EXPECT_THROW(ds->Locate("NOME;IDADE", Variant("x"), 0), rtl::EDatabaseError);
    EXPECT_THROW(ds->Locate("NADA", Variant("x"), 0), rtl::EDatabaseError);
}

// Close discards both the rows and the unposted edit. Open needs a data provider or packet, so it
// raises here, and CreateDataSet reopens the dataset empty. EmptyDataSet removes rows without
// closing the dataset.
TEST_F(DataSetTest, CloseDropsTheRecordsAndAPendingEdit) {
    add("ana", 30);
    ds->Edit();
    ds->FieldByName("NOME")->SetAsString("x");
    ds->Close();
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->State(), dsInactive);
    EXPECT_THROW(ds->Open(), rtl::EDatabaseError);  // no provider, no packet
    ds->CreateDataSet();
    EXPECT_EQ(ds->RecordCount(), 0);
    add("bia", 1);
    ds->EmptyDataSet();
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_TRUE(ds->Active());
}

// Duplicate checks ignore case ("a" clashes with "A"). Rejected adds leave the count and the first
// definition unchanged.
TEST(FieldDefsTest, RejectsDuplicateAndEmptyNames) {
    TFieldDefs defs;
    defs.Add("A", ftString, 5);
    EXPECT_THROW(defs.Add("a", ftInteger), rtl::EDatabaseError);
    EXPECT_THROW(defs.Add("", ftInteger), rtl::EDatabaseError);
    EXPECT_EQ(defs.Count(), 1);
    EXPECT_EQ(defs.IndexOf("A"), 0);
    EXPECT_EQ(defs[0].Size, 5);
}

}  // namespace
