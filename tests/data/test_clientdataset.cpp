// The client dataset against a provider double: packets, delta, apply and
// reconcile, fetch on demand, files.
#include <algorithm>
#include "data/DBClient.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(", ").toStdString(); }

using namespace data;
using rtl::Variant;

namespace {

TDataPacket peoplePacket(int rows) {
    TDataPacket p;
    p.Fields.push_back({"ID", ftInteger, 0, true, false, pfInUpdate | pfInWhere | pfInKey, {{"DISPLAYLABEL", Variant("Código")}}});
    p.Fields.push_back({"NOME", ftString, 20, false, false, pfInUpdate, {}});
    for (int i = 1; i <= rows; ++i) p.Rows.push_back({usUnmodified, 0, {Variant(i), Variant(QString("p%1").arg(i))}, {}});
    return p;
}

// A provider that serves a table in packets and refuses any row named "recusar".
class FakeServer : public IAppServer {
public:
    TDataPacket table = peoplePacket(25);
    int getRecordsCalls = 0;
    std::vector<int> counts;
    TDataPacket lastDelta;
    Variant lastParams;
    int served = 0;
    int cutLaterPackets = 0;  // bytes cut off the end of every packet after the first

    Variant AS_GetRecords(const String& provider, int Count, int& RecsOut, int Options, const String&, Variant& Params,
                          Variant&) override {
        EXPECT_EQ(provider, "PR_PESSOAS");
        ++getRecordsCalls;
        counts.push_back(Count);
        lastParams = Params;
        if (Options & grReset) served = 0;
        TDataPacket p;
        p.Fields = table.Fields;
        const int total = static_cast<int>(table.Rows.size());
        const int n = Count < 0 ? total - served : std::min(Count, total - served);
        for (int i = 0; i < n; ++i) p.Rows.push_back(table.Rows[static_cast<size_t>(served + i)]);
        const bool later = served > 0;
        served += n;
        RecsOut = n;
        if (later && cutLaterPackets > 0) return TDataPacket::BytesToVariant(p.Encode().chopped(cutLaterPackets));
        return p.ToVariant();
    }

    Variant AS_ApplyUpdates(const String&, const Variant& Delta, int, int& ErrorCount, Variant&) override {
        lastDelta = TDataPacket::FromVariant(Delta);
        std::vector<Variant> errors;
        for (const TPacketRow& r : lastDelta.Rows)
            if (r.Values[1].AsString() == "recusar")
                errors.push_back(Variant::Of({Variant(static_cast<int64_t>(r.RowId)), Variant("ORA-00001: unique constraint"),
                                              Variant(1), Variant::Of({Variant(99), Variant("servidor")})}));
        ErrorCount = static_cast<int>(errors.size());
        if (errors.empty()) return Variant::Null();
        Variant out = Variant::CreateArray(0, static_cast<int>(errors.size()) - 1);
        for (size_t i = 0; i < errors.size(); ++i) out[static_cast<int>(i)] = errors[i];
        return out;
    }

    Variant AS_DataRequest(const String&, const Variant& Data) override { return Data; }
    Variant AS_GetProviderNames() override { return Variant::Of({Variant("PR_PESSOAS")}); }
    Variant AS_GetParams(const String&, Variant&) override {
        TParams p;
        p.CreateParam(ftInteger, "ID", ptInput).SetValue(7);
        return p.Pack();
    }
    Variant AS_RowRequest(const String&, const Variant& Row, int, Variant&) override { return Row; }
    void AS_Execute(const String&, const String&, Variant&, Variant&) override {}
};

class ClientDataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ds.SetAppServer(&server);
        ds.SetProviderName("PR_PESSOAS");
    }

    void edits() {
        // Modify p2, delete p3, insert "novo" and "recusar", modify p5 twice.
        ds.Locate("ID", 2);
        ds.Edit();
        ds.FieldByName("NOME")->SetAsString("dois");
        ds.Post();
        ds.Locate("ID", 3);
        ds.Delete();
        for (const char* nome : {"novo", "recusar"}) {
            ds.Append();
            ds.FieldByName("ID")->SetAsInteger(100);
            ds.FieldByName("NOME")->SetAsString(nome);
            ds.Post();
        }
        ds.Locate("ID", 5);
        for (const char* nome : {"cinco", "CINCO"}) {
            ds.Edit();
            ds.FieldByName("NOME")->SetAsString(nome);
            ds.Post();
        }
    }

    static QStringList describe(const TDataPacket& p) {
        QStringList out;
        const char* st[] = {"unmodified", "modified", "inserted", "deleted"};
        for (const TPacketRow& r : p.Rows) {
            QString s = QString("%1 %2").arg(st[r.Status], r.Values[1].AsString());
            if (r.Status == usModified) s += " was " + r.Original[1].AsString();
            out << s;
        }
        return out;
    }

    QStringList names() {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next()) out << ds.FieldByName("NOME")->AsString();
        return out;
    }

    FakeServer server;
    TClientDataSet ds;
};

TEST_F(ClientDataSetTest, OpensFromTheProviderWithMetadata) {
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 25);
    EXPECT_EQ(server.counts, std::vector<int>({-1}));
    TField* id = ds.FieldByName("ID");
    EXPECT_EQ(id->DisplayLabel(), "Código");
    EXPECT_TRUE(id->Required);
    EXPECT_EQ(id->ProviderFlags, pfInUpdate | pfInWhere | pfInKey);
    EXPECT_EQ(ds.FieldByName("NOME")->Size(), 20);
    EXPECT_EQ(ds.ChangeCount(), 0);
    ds.FetchParams();
    EXPECT_EQ(ds.Params().ParamByName("id").AsInteger(), 7);
    ds.Close();
    ds.Open();
    EXPECT_TRUE(server.lastParams.IsArray());
    EXPECT_EQ(server.lastParams[0][0], Variant("ID"));
    EXPECT_THROW(ds.Params().ParamByName("nada"), rtl::EDatabaseError);
}

TEST_F(ClientDataSetTest, PacketsAreFetchedOnDemand) {
    ds.PacketRecords = 10;
    ds.Open();
    struct Step { std::function<void()> run; int count; int calls; };
    const Step steps[] = {
        {[] {}, 10, 1},
        {[&] { ds.MoveBy(9); }, 10, 1},
        {[&] { ds.Next(); }, 20, 2},
        {[&] { ds.Last(); }, 25, 3},  // the last packet comes short, so nothing more is asked
        {[&] { ds.Next(); }, 25, 3},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].run();
        EXPECT_EQ(ds.RecordCount(), steps[i].count) << "step " << i;
        EXPECT_EQ(server.getRecordsCalls, steps[i].calls) << "step " << i;
    }
    EXPECT_EQ(ds.RecNo(), 25);
    EXPECT_TRUE(ds.Eof());

    // Without FetchOnDemand only GetNextPacket brings more.
    ds.Close();
    ds.FetchOnDemand = false;
    ds.Open();
    ds.Last();
    EXPECT_EQ(ds.RecordCount(), 10);
    EXPECT_EQ(ds.GetNextPacket(), 10);
    EXPECT_EQ(ds.RecordCount(), 20);
    EXPECT_EQ(ds.GetNextPacket(), 5);
    EXPECT_EQ(ds.GetNextPacket(), 0);
}

TEST_F(ClientDataSetTest, EveryFetchedRecordIsWalkedOnceInOrder) {
    // Packets of 4 over 25 rows; the filter keeps the view apart from the store's order.
    struct Caso { const char* filter; std::vector<int> ids; };
    std::vector<int> all(25), kept, gap;
    for (int i = 0; i < 25; ++i) all[static_cast<size_t>(i)] = i + 1;
    for (int i : all) {
        if (i > 3 && i != 17) kept.push_back(i);
        if (i <= 2 || i > 12) gap.push_back(i);
    }
    // The last: two whole packets that the filter hides come between two rows.
    for (const Caso& c : {Caso{"", all}, Caso{"ID > 3 and ID <> 17", kept}, Caso{"ID <= 2 or ID > 12", gap}}) {
        SCOPED_TRACE(c.filter);
        ds.Close();
        ds.SetFilter(c.filter);
        ds.SetFiltered(*c.filter != 0);
        ds.PacketRecords = 4;
        ds.Open();
        std::vector<int> walked;
        for (ds.First(); !ds.Eof(); ds.Next()) walked.push_back(ds.FieldByName("ID")->AsInteger());
        EXPECT_EQ(walked, c.ids);
        // Back from the end and forward again: nothing fetched twice or lost.
        std::vector<int> back;
        for (ds.Last(); !ds.Bof(); ds.Prior()) back.insert(back.begin(), ds.FieldByName("ID")->AsInteger());
        EXPECT_EQ(back, c.ids);
    }
    // GetNextPacket keeps the cursor where it was.
    ds.Close();
    ds.SetFiltered(false);
    ds.FetchOnDemand = false;
    ds.Open();
    ds.MoveBy(2);
    EXPECT_EQ(ds.GetNextPacket(), 4);
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(ds.RecordCount(), 8);
    ds.Last();
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 8);
}

// A Delete leaves the cursor on the record that followed, fetching the next
// packet when the one deleted was the last fetched and the provider has more:
// the rows left are all reachable, a walk from First meets each once, and the
// deletions are sent with the next save.
TEST_F(ClientDataSetTest, ADeleteOfTheLastFetchedRecordGoesOnToTheNextPacket) {
    server.table = peoplePacket(4);
    const struct {
        const char* name;
        int packet;
        std::vector<int> deletes;  // RecNo of each Delete, in turn
        int on;                    // ID under the cursor after them
        int recNo;
        int fetches;               // AS_GetRecords calls by then
        std::vector<int> left;
    } cases[] = {{"packets of 1, the first row", 1, {1}, 2, 1, 2, {2, 3, 4}},
                 {"packets of 1, three rows in turn", 1, {1, 1, 1}, 4, 1, 4, {4}},
                 {"packets of 2, both rows of the first", 2, {1, 1}, 3, 1, 2, {3, 4}},
                 {"packets of 2, the second row", 2, {2}, 3, 2, 2, {1, 3, 4}},
                 {"packets of 2, the last row of all", 2, {4}, 3, 3, 3, {1, 2, 3}},
                 {"packets of 4, the last row: none come after it", 4, {4}, 3, 3, 2, {1, 2, 3}},
                 {"every row at once, the last row", -1, {4}, 3, 3, 1, {1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ds.Close();
        server.getRecordsCalls = 0;
        ds.PacketRecords = c.packet;
        ds.Open();
        for (int recNo : c.deletes) {
            if (recNo > 1) ds.MoveBy(recNo - ds.RecNo());
            ASSERT_EQ(ds.RecNo(), recNo);
            ds.Delete();
        }
        EXPECT_FALSE(ds.Eof());
        EXPECT_EQ(ds.RecNo(), c.recNo);
        EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), c.on);
        EXPECT_EQ(server.getRecordsCalls, c.fetches);
        std::vector<int> walked;
        for (ds.First(); !ds.Eof() && walked.size() < 10; ds.Next()) walked.push_back(ds.FieldByName("ID")->AsInteger());
        EXPECT_EQ(walked, c.left);
        EXPECT_EQ(ds.RecordCount(), static_cast<int>(c.left.size()));
        EXPECT_EQ(ds.ChangeCount(), static_cast<int>(c.deletes.size()));
        QStringList deleted = describe(TDataPacket::FromVariant(ds.Delta()));
        EXPECT_EQ(deleted.size(), static_cast<int>(c.deletes.size()));
        EXPECT_EQ(deleted.filter("deleted").size(), deleted.size());
    }
}

// 25 rows in packets of 4 under filters that hide the first packets whole:
// the open fetches on until a row is shown and stands on it; a failure of
// that fetch fails the open, which leaves the dataset closed, and the next
// open reads the rows anew.
TEST_F(ClientDataSetTest, AnOpenFetchesOnPastPacketsItsFilterHidesWhole) {
    const struct { const char* filter; int first, fetches; } cases[] = {
        {"ID > 9", 10, 3}, {"ID = 25", 25, 7}, {"ID > 30", 0, 7}};
    ds.PacketRecords = 4;
    ds.SetFiltered(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        ds.Close();
        ds.SetFilter(c.filter);
        server.getRecordsCalls = 0;
        server.cutLaterPackets = 3;
        EXPECT_THROW(ds.Open(), rtl::EDatabaseError);
        EXPECT_FALSE(ds.Active());
        server.cutLaterPackets = 0;
        server.getRecordsCalls = 0;
        ds.Open();
        EXPECT_EQ(server.getRecordsCalls, c.fetches);
        EXPECT_EQ(ds.Eof(), c.first == 0);
        EXPECT_EQ(ds.RecNo(), c.first == 0 ? -1 : 1);
        if (c.first) EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), c.first);
        std::vector<int> walked, expected;
        for (ds.First(); !ds.Eof() && walked.size() < 30; ds.Next()) walked.push_back(ds.FieldByName("ID")->AsInteger());
        for (int id = 1; id <= 25; ++id)
            if (id >= (c.first ? c.first : 26) && (c.first != 25 || id == 25)) expected.push_back(id);
        EXPECT_EQ(walked, expected);
    }
}

TEST_F(ClientDataSetTest, DeltaHoldsTheChangedRecordsWithTheirOriginals) {
    ds.Open();
    edits();
    EXPECT_EQ(ds.ChangeCount(), 5);
    // In the order the user made them: the server applies them so.
    EXPECT_EQ(describe(TDataPacket::FromVariant(ds.Delta())),
              QStringList({"modified dois was p2", "deleted p3", "inserted novo", "inserted recusar", "modified CINCO was p5"}));
    // Undo walks back one change at a time.
    EXPECT_TRUE(ds.UndoLastChange(true));
    EXPECT_EQ(ds.FieldByName("NOME")->AsString(), "cinco");
    ds.Locate("ID", 2);
    ds.RevertRecord();
    EXPECT_EQ(ds.FieldByName("NOME")->AsString(), "p2");
    EXPECT_EQ(ds.UpdateStatus(), usUnmodified);
    EXPECT_EQ(ds.ChangeCount(), 4);
    ds.CancelUpdates();
    EXPECT_EQ(ds.ChangeCount(), 0);
    QStringList expected;
    for (int i = 1; i <= 25; ++i) expected << QString("p%1").arg(i);
    EXPECT_EQ(names(), expected);
}

TEST_F(ClientDataSetTest, ApplyUpdatesReconcilesTheRefusedRecordAndMergesTheRest) {
    ds.Open();
    edits();
    struct Seen { QString message; int code; TUpdateKind kind; Variant newValue, oldValue, curValue; };
    std::vector<Seen> seen;
    struct Case { TReconcileAction action; int changesLeft; const char* recusarAfter; };
    const Case cases[] = {{raSkip, 1, "recusar"}, {raCancel, 0, nullptr}};
    for (const Case& c : cases) {
        SetUp();
        ds.Close();
        ds.Open();
        edits();
        seen.clear();
        ds.OnReconcileError = [&](TClientDataSet* d, EReconcileError& e, TUpdateKind kind, TReconcileAction& action) {
            TField* nome = d->FieldByName("NOME");
            seen.push_back({e.Message, e.ErrorCode, kind, nome->NewValue(), nome->OldValue(), nome->CurValue()});
            action = c.action;
        };
        EXPECT_EQ(ds.ApplyUpdates(-1), 1);
        EXPECT_EQ(describe(server.lastDelta).size(), 5);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].message, "ORA-00001: unique constraint");
        EXPECT_EQ(seen[0].code, 1);
        EXPECT_EQ(seen[0].kind, ukInsert);
        EXPECT_EQ(seen[0].newValue, Variant("recusar"));
        EXPECT_TRUE(seen[0].oldValue.IsNull());
        EXPECT_EQ(seen[0].curValue, Variant("servidor"));
        EXPECT_EQ(ds.ChangeCount(), c.changesLeft);
        EXPECT_EQ(ds.Locate("NOME", "recusar"), c.recusarAfter != nullptr);
        EXPECT_TRUE(ds.Locate("NOME", "dois"));
        EXPECT_EQ(ds.UpdateStatus(), usUnmodified);
        EXPECT_EQ(ds.FieldByName("NOME")->OldValue(), Variant("dois"));
        EXPECT_FALSE(ds.Locate("ID", 3));
    }
    // A handler that raises leaves the refused change in the log and reaches the caller.
    ds.Append();
    ds.FieldByName("ID")->SetAsInteger(101);
    ds.FieldByName("NOME")->SetAsString("recusar");
    ds.Post();
    ds.OnReconcileError = [](TClientDataSet*, EReconcileError& e, TUpdateKind, TReconcileAction&) {
        throw rtl::EDatabaseError("refused: " + e.Message);
    };
    EXPECT_THROW(ds.ApplyUpdates(0), rtl::EDatabaseError);
    EXPECT_EQ(ds.ChangeCount(), 1);
    // Past MaxErrors the server applied nothing, so nothing is merged.
    ds.OnReconcileError = nullptr;
    ds.Append();
    ds.FieldByName("ID")->SetAsInteger(200);
    ds.FieldByName("NOME")->SetAsString("outro");
    ds.Post();
    EXPECT_EQ(ds.ApplyUpdates(0), 1);
    EXPECT_EQ(ds.ChangeCount(), 2);
    EXPECT_EQ(ds.ApplyUpdates(-1), 1);
    EXPECT_EQ(ds.ChangeCount(), 1);
}

TEST_F(ClientDataSetTest, SaveAndLoadKeepTheChangeLog) {
    ds.Open();
    edits();
    ds.Params().CreateParam(ftString, "FILTRO", ptInput).SetAsString("x");
    ds.SetOptionalParam("VERSAO", 3);
    const QByteArray before = TDataPacket::VariantToBytes(ds.Delta());
    QTemporaryDir dir;
    const QString file = dir.filePath("pessoas.dta");
    ds.SaveToFile(file);

    TClientDataSet copy;
    copy.LoadFromFile(file);
    EXPECT_EQ(copy.RecordCount(), ds.RecordCount());
    EXPECT_EQ(copy.ChangeCount(), 5);
    // The same changes; read back from the file, the deletions come first.
    QStringList copia = describe(TDataPacket::FromVariant(copy.Delta())), original = describe(TDataPacket::Decode(before));
    EXPECT_EQ(copia.value(0), "deleted p3");
    std::sort(copia.begin(), copia.end());
    std::sort(original.begin(), original.end());
    EXPECT_EQ(copia, original);
    EXPECT_EQ(copy.Params().ParamByName("FILTRO").AsString(), "x");
    EXPECT_EQ(copy.GetOptionalParam("versao"), Variant(3));
    EXPECT_EQ(copy.FieldByName("ID")->DisplayLabel(), "Código");
    copy.CancelUpdates();
    EXPECT_EQ(copy.RecordCount(), 25);
    EXPECT_EQ(copy.ChangeCount(), 0);

    // Data and SetData carry the same packet without a file.
    TClientDataSet viaData;
    viaData.SetData(ds.Data());
    EXPECT_EQ(viaData.ChangeCount(), 5);
    viaData.MergeChangeLog();
    EXPECT_EQ(viaData.ChangeCount(), 0);

    // Damaged or missing files raise and leave the dataset closed.
    QFile bad(dir.filePath("bad.dta"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(TDataPacket::VariantToBytes(ds.Data()).left(60));
    bad.close();
    TClientDataSet broken;
    EXPECT_THROW(broken.LoadFromFile(bad.fileName()), rtl::EDatabaseError);
    EXPECT_THROW(broken.LoadFromFile(dir.filePath("nada.dta")), rtl::EInOutError);
    EXPECT_FALSE(broken.Active());
}

TEST_F(ClientDataSetTest, PacketValuesRoundTrip) {
    TDataPacket p;
    p.Fields.push_back({"V", ftUnknown, 0, false, false, 0, {{"A", Variant::Of({Variant(1), Variant("x")})}}});
    const Variant values[] = {Variant(), Variant::Null(), Variant(true), Variant(-7), Variant(int64_t(1) << 40),
                              Variant(2.5), Variant::FromCurrency(1.2345), Variant::FromDate(45000.25),
                              Variant("ação 'x'"), Variant::Of({Variant(1), Variant::Of({Variant("n")})}),
                              Variant::FromBytes(QByteArray("\0\xff\0ação", 9)), Variant::FromBytes(QByteArray()),
                              Variant::FromBytes(QByteArray("x\0y", 3), 5)};
    for (const Variant& v : values) p.Rows.push_back({usUnmodified, 1, {v}, {}});
    const TDataPacket q = TDataPacket::FromVariant(p.ToVariant());
    ASSERT_EQ(q.Rows.size(), std::size(values));
    for (size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(q.Rows[i].Values[0].VarType(), values[i].VarType()) << i;
        EXPECT_TRUE(q.Rows[i].Values[0] == values[i]) << i;
    }
    EXPECT_TRUE(q.Fields[0].Attributes[0].second == p.Fields[0].Attributes[0].second);
    // Cut inside the last byte array: its length says more than remains.
    const QByteArray whole = p.Encode();
    EXPECT_THROW(TDataPacket::Decode(whole.left(whole.size() - 1)), rtl::EDatabaseError);
    EXPECT_THROW(TDataPacket::Decode("OXDP"), rtl::EDatabaseError);
    EXPECT_THROW(TDataPacket::Decode("nothing"), rtl::EDatabaseError);
}

TEST_F(ClientDataSetTest, FetchedFieldsAreNullOnlyWhenTheirValueIsNullOrUnassigned) {
    // Each value behind a field of each kind, fetched and read where it lies in the packet.
    server.table = TDataPacket{};
    server.table.Fields.push_back({"ID", ftInteger, 0, true, false, pfInUpdate | pfInWhere | pfInKey, {}});
    server.table.Fields.push_back({"NOME", ftString, 20, false, false, pfInUpdate, {}});
    server.table.Fields.push_back({"VALOR", ftFloat, 0, false, false, pfInUpdate, {}});
    server.table.Fields.push_back({"DATA", ftDateTime, 0, false, false, pfInUpdate, {}});
    struct Caso {
        Variant nome, valor, data;
        bool nulos[3];
    };
    const Caso casos[] = {
        {Variant::Null(), Variant::Null(), Variant::Null(), {true, true, true}},
        {Variant(), Variant(), Variant(), {true, true, true}},
        {Variant(QString("")), Variant(0.0), Variant::FromDate(0), {false, false, false}},
        {Variant(QString("x")), Variant(-1.5), Variant::FromDate(45000.5), {false, false, false}},
        {Variant::Null(), Variant(2.0), Variant::Null(), {true, false, true}},
    };
    int id = 0;
    for (const Caso& c : casos) server.table.Rows.push_back({usUnmodified, 0, {Variant(++id), c.nome, c.valor, c.data}, {}});
    ds.Open();
    int linha = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++linha) {
        ASSERT_LT(linha, static_cast<int>(std::size(casos)));
        EXPECT_FALSE(ds.FieldByName("ID")->IsNull()) << linha;
        EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), linha + 1);
        const char* nomes[] = {"NOME", "VALOR", "DATA"};
        for (int k = 0; k < 3; ++k) EXPECT_EQ(ds.FieldByName(nomes[k])->IsNull(), casos[linha].nulos[k]) << linha << " " << nomes[k];
    }
    EXPECT_EQ(linha, static_cast<int>(std::size(casos)));
}

TEST_F(ClientDataSetTest, ThousandsOfRecordsKeepTheirValuesThroughChangesAndUndo) {
    // Enough records to cross the store's internal blocks, fetched in packets of 1000.
    server.table = peoplePacket(5000);
    ds.PacketRecords = 1000;
    ds.Open();
    std::vector<int> ids;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ids.push_back(ds.FieldByName("ID")->AsInteger());
        ASSERT_EQ(ds.FieldByName("NOME")->AsString(), QString("p%1").arg(ids.back()));
    }
    ASSERT_EQ(ids.size(), 5000u);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(ids[static_cast<size_t>(i)], i + 1);
    for (int id : {2048, 2049, 4097}) {
        ASSERT_TRUE(ds.Locate("ID", id));
        ds.Edit();
        ds.FieldByName("NOME")->SetAsString(QString("mudou %1").arg(id));
        ds.Post();
    }
    ASSERT_TRUE(ds.Locate("ID", 2050));
    ds.Delete();
    ds.Append();
    ds.FieldByName("ID")->SetAsInteger(5001);
    ds.FieldByName("NOME")->SetAsString("novo");
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 5000);
    EXPECT_TRUE(ds.Locate("ID", 2049));
    EXPECT_EQ(ds.FieldByName("NOME")->AsString(), "mudou 2049");
    EXPECT_FALSE(ds.Locate("ID", 2050));
    QStringList delta = describe(TDataPacket::FromVariant(ds.Delta()));
    delta.sort();
    EXPECT_EQ(delta, (QStringList{"deleted p2050", "inserted novo", "modified mudou 2048 was p2048", "modified mudou 2049 was p2049",
                                  "modified mudou 4097 was p4097"}));
    while (ds.UndoLastChange(false)) {
    }
    QStringList wrong;
    int n = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++n)
        if (ds.FieldByName("NOME")->AsString() != QString("p%1").arg(n + 1)) wrong << ds.FieldByName("NOME")->AsString();
    EXPECT_EQ(n, 5000);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(", ").toStdString();
}

TEST(DataPacketBytes, LaidOutAsTheFormatSays) {
    // One integer field "A" (type 3, provider flags 3), one row with 7, a null text and "é", and bytes 0 and 255.
    TDataPacket p;
    p.Fields.push_back({"A", ftInteger, 0, false, false, pfInUpdate | pfInWhere, {}});
    p.Rows.push_back({usUnmodified, 5, {Variant(7), Variant(QString()), Variant("é"), Variant::FromBytes(QByteArray("\0\xff", 2))}, {}});
    p.Fields.resize(4, p.Fields[0]);
    const QByteArray expected = QByteArray::fromHex(
        "4f584450" "0001" "00000000" "00000004"
        "00000002" "0041" "0003" "00000000" "00000300" "00000000"
        "00000002" "0041" "0003" "00000000" "00000300" "00000000"
        "00000002" "0041" "0003" "00000000" "00000300" "00000000"
        "00000002" "0041" "0003" "00000000" "00000300" "00000000"
        "00000001" "00" "0000000000000005"
        "03" "00000007" "08" "ffffffff" "08" "00000002" "00e9" "0a" "00000000" "00000002" "00ff");
    EXPECT_EQ(p.Encode().toHex(), expected.toHex());
    const TDataPacket q = TDataPacket::Decode(expected);
    ASSERT_EQ(q.Rows.size(), 1u);
    EXPECT_EQ(q.Rows[0].RowId, 5);
    EXPECT_TRUE(q.Rows[0].Values[1].AsString().isNull());
    EXPECT_EQ(q.Rows[0].Values[2].AsString(), QStringLiteral("é"));
    EXPECT_EQ(q.Rows[0].Values[3], Variant::FromBytes(QByteArray("\0\xff", 2)));
    // An array whose high bound would fall below the smallest int is damage, not a wrapped bound.
    for (const char* array : {"0a" "80000000" "00000000", "09" "80000000" "00000000"}) {
        QByteArray bad = expected.left(expected.size() - 11);
        bad += QByteArray::fromHex(array);
        EXPECT_THROW(TDataPacket::Decode(bad), rtl::EDatabaseError) << array;
    }
}

TEST(DataPacketBytes, ValueByValueRowsAreLaidOutAsAnyOther) {
    // The row of the layout test above, then integers past 32 bits, a real, a date and a null.
    TPacketField a{"A", ftInteger, 0, false, false, pfInUpdate | pfInWhere, {}};
    TPacketWriter w({}, {a, a, a, a});
    for (bool latin1 : {false, true}) {
        w.BeginRow(usUnmodified, 5);
        w.AddInteger(7);
        w.AddValue(Variant(QString()));
        if (latin1) w.AddLatin1("\xe9", 1);
        else w.AddUtf8("\xc3\xa9", 2);
        w.AddValue(Variant::FromBytes(QByteArray("\0\xff", 2)));
        w.EndRow();
    }
    w.BeginRow(usInserted, -1);
    w.AddInteger(int64_t(1) << 40);
    w.AddDouble(2.5);
    w.AddDate(1.0);
    w.EndRow();  // the fourth value missing is a null
    // No characters at all is a null text, as QString makes it; an empty one is not.
    w.BeginRow(usUnmodified, 6);
    w.AddLatin1(nullptr, 0);
    w.AddUtf8(nullptr, 0);
    w.AddLatin1("", 0);
    w.AddUtf8("", 0);
    w.EndRow();
    const QByteArray row = "00" "0000000000000005" "03" "00000007" "08" "ffffffff" "08" "00000002" "00e9"
                           "0a" "00000000" "00000002" "00ff";
    const QByteArray header = "4f584450" "0001" "00000000" "00000004"
                              "00000002" "0041" "0003" "00000000" "00000300" "00000000"
                              "00000002" "0041" "0003" "00000000" "00000300" "00000000"
                              "00000002" "0041" "0003" "00000000" "00000300" "00000000"
                              "00000002" "0041" "0003" "00000000" "00000300" "00000000";
    EXPECT_EQ(w.Finish().toHex(), header + "00000004" + row + row + "02" "ffffffffffffffff" "04" "0000010000000000"
                                      "05" "4004000000000000" "07" "3ff0000000000000" "01"
                                      "00" "0000000000000006" "08" "ffffffff" "08" "ffffffff" "08" "00000000" "08" "00000000");
    TPacketWriter tooMany({}, {a});
    tooMany.BeginRow(usUnmodified, 1);
    tooMany.AddNull();
    EXPECT_THROW(tooMany.AddNull(), std::logic_error);
    EXPECT_THROW(tooMany.BeginRow(usModified, 2), std::logic_error);
}

// A packet cut short or damaged anywhere raises before any of its rows joins
// the dataset: on open from a packet, and on a later fetch from a provider.
TEST_F(ClientDataSetTest, DamagedPacketsRaiseAndBringNoRows) {
    TDataPacket p;
    p.Fields = {{"TXT", ftString, 40, false, false, 0, {}}, {"INT", ftInteger, 0, false, false, 0, {}},
                {"MOEDA", ftCurrency, 0, false, false, 0, {}}, {"QUANDO", ftDateTime, 0, false, false, 0, {}},
                {"BYTES", ftBlob, 0, false, false, 0, {}}};
    p.Rows.push_back({usUnmodified, 1, {Variant("ação"), Variant(1), Variant::FromCurrency(2.5), Variant::FromDate(45000),
                                        Variant::FromBytes(QByteArray("\0x", 2))}, {}});
    p.Rows.push_back({usModified, 2, {Variant(QString()), Variant::Null(), Variant(), Variant::Null(), Variant::Null()},
                      {Variant("antes"), Variant(2), Variant::Null(), Variant::Null(), Variant::Null()}});
    TDataPacket empty = p;
    empty.Rows.clear();
    const qsizetype rowsAt = empty.Encode().size();
    const QByteArray whole = p.Encode();
    auto loadError = [](const QByteArray& bytes) -> QString {
        TClientDataSet cds;
        try {
            cds.SetData(TDataPacket::BytesToVariant(bytes));
        } catch (const rtl::EDatabaseError& e) {
            return cds.Active() ? QStringLiteral("left open") : e.Message;
        }
        return QStringLiteral("opened with %1 rows").arg(cds.RecordCount());
    };
    ASSERT_EQ(loadError(whole), "opened with 2 rows");
    for (qsizetype n = 1; n < whole.size(); ++n)
        EXPECT_TRUE(loadError(whole.left(n)).startsWith(QStringLiteral("Pacote de dados danificado: "))) << n << " bytes: " << loadError(whole.left(n)).toStdString();
    // Bytes changed inside the first row: its status, the first value's tag, and its text length.
    struct Dano { qsizetype at; QByteArray bytes; const char* error; };
    const Dano danos[] = {{rowsAt, "\x09", "situação de linha inválida"},
                          {rowsAt + 9, "\x63", "marca de valor desconhecida"},
                          {rowsAt + 10, QByteArray("\0\0\0\x03", 4), "truncado"},
                          {rowsAt + 10, "\x7f\xff\xff\xff", "truncado"}};
    for (const Dano& d : danos) {
        QByteArray bad = whole;
        bad.replace(d.at, d.bytes.size(), d.bytes);
        EXPECT_EQ(loadError(bad), QStringLiteral("Pacote de dados danificado: %1").arg(QString::fromUtf8(d.error))) << d.at;
    }
    // The provider's second packet comes cut short: the fetch raises and the records stay those of the first.
    server.cutLaterPackets = 3;
    ds.PacketRecords = 10;
    ds.FetchOnDemand = false;
    ds.Open();
    EXPECT_THROW(ds.GetNextPacket(), rtl::EDatabaseError);
    EXPECT_EQ(ds.RecordCount(), 10);
    ds.Last();
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 10);
}

// Every packet of a fetch is read in place and checked as the first one: the
// later ones give each value as the provider sent it, and a value damaged in
// one of them raises there, the rows of the packets before it staying.
TEST_F(ClientDataSetTest, LaterPacketsAreCheckedAndReadAsTheFirst) {
    server.table.Fields = {{"ID", ftInteger, 0, true, false, pfInUpdate | pfInWhere | pfInKey, {}},
                           {"NOME", ftString, 20, false, false, pfInUpdate, {}},
                           {"QUANDO", ftDateTime, 0, false, false, pfInUpdate, {}},
                           {"MOEDA", ftCurrency, 0, false, false, pfInUpdate, {}}};
    server.table.Rows.clear();
    for (int i = 1; i <= 40; ++i)
        server.table.Rows.push_back({usUnmodified, 0,
                                     {Variant(i), i % 5 == 0 ? Variant::Null() : Variant(QString("p%1").arg(i)),
                                      i % 7 == 0 ? Variant::Null() : Variant::FromDate(45000 + i + 0.5),
                                      Variant::FromCurrency(i * 1.25)},
                                     {}});
    server.table.Rows[34].Values[2] = Variant::FromDate(1e300);  // in the fourth packet
    ds.PacketRecords = 10;
    ds.FetchOnDemand = false;
    ds.Open();
    EXPECT_EQ(ds.GetNextPacket(), 10);
    EXPECT_EQ(ds.GetNextPacket(), 10);
    try {
        ds.GetNextPacket();
        ADD_FAILURE() << "the damaged packet was taken";
    } catch (const rtl::EDatabaseError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Pacote de dados danificado: data fora da faixa"));
    }
    ASSERT_EQ(ds.RecordCount(), 30);
    int i = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const std::vector<Variant>& sent = server.table.Rows[static_cast<size_t>(i++)].Values;
        for (int f = 0; f < 4; ++f) {
            TField* campo = ds.Fields()[f];
            EXPECT_EQ(campo->IsNull(), sent[static_cast<size_t>(f)].IsNull()) << i << " " << f;
            if (!sent[static_cast<size_t>(f)].IsNull()) EXPECT_TRUE(campo->Value() == sent[static_cast<size_t>(f)]) << i << " " << f;
        }
        EXPECT_EQ(ds.FieldByName("NOME")->AsString(), i % 5 == 0 ? QString() : QString("p%1").arg(i));
        EXPECT_DOUBLE_EQ(ds.FieldByName("MOEDA")->AsFloat(), i * 1.25);
        EXPECT_DOUBLE_EQ(ds.FieldByName("QUANDO")->AsDateTime(), i % 7 == 0 ? 0 : 45000 + i + 0.5);
    }
    EXPECT_EQ(i, 30);
}

// The message of the error that loading the packet from a file raises.
QString loadError(const QTemporaryDir& dir, const TDataPacket& p) {
    QFile f(dir.filePath("cache.dta"));
    if (!f.open(QIODevice::WriteOnly)) return "cannot write";
    f.write(p.Encode());
    f.close();
    TClientDataSet cached;
    try {
        cached.LoadFromFile(f.fileName());
    } catch (const rtl::EDatabaseError& e) {
        return cached.Active() ? "left open" : e.Message;
    }
    return "loaded";
}

TEST_F(ClientDataSetTest, CachedFileWithADateOutOfRangeIsRefused) {
    QTemporaryDir dir;
    const double bad[] = {std::nan(""), 1568703643346.0, -693594.0, 2958466.0, 1e300};
    for (double v : bad) {
        TDataPacket p;
        p.Fields.push_back({"QUANDO", ftDateTime, 0, false, false, 0, {}});
        p.Rows.push_back({usUnmodified, 1, {Variant::FromDate(45000.5)}, {}});
        p.Rows.push_back({usUnmodified, 2, {Variant::FromDate(v)}, {}});
        EXPECT_TRUE(loadError(dir, p).contains(QStringLiteral("Pacote de dados danificado: data fora da faixa"))) << v << " " << loadError(dir, p).toStdString();
        EXPECT_THROW(TDataPacket::FromVariant(p.ToVariant()), rtl::EDatabaseError) << v;
    }
    // Parameter kinds saved with the file are checked too.
    const struct { int type, kind; const char* error; } kinds[] = {
        {999, 1, "tipo de dado desconhecido 999"}, {-1, 1, "tipo de dado desconhecido -1"}, {3, 77, "espécie desconhecida 77"}};
    for (const auto& k : kinds) {
        TDataPacket p = peoplePacket(1);
        p.SetAttribute("PARAMS", Variant::Of({Variant::Of({Variant("FILTRO"), Variant("x"), Variant(k.type), Variant(k.kind)})}));
        EXPECT_TRUE(loadError(dir, p).contains(k.error)) << loadError(dir, p).toStdString();
    }
    // The first and last days are dates like any other.
    TDataPacket p;
    p.Fields.push_back({"QUANDO", ftDateTime, 0, false, false, 0, {}});
    p.Rows.push_back({usUnmodified, 1, {Variant::FromDate(-693593.0)}, {}});
    p.Rows.push_back({usUnmodified, 2, {Variant::FromDate(2958465.5)}, {}});
    TClientDataSet fine;
    fine.SetData(p.ToVariant());
    rtl::ResetFormatSettings();
    rtl::FormatSettings().ShortDateFormat = "dd/mm/yyyy";
    fine.First();
    EXPECT_EQ(fine.FieldByName("QUANDO")->AsString().left(10), "01/01/0001");
    fine.Next();
    EXPECT_EQ(fine.FieldByName("QUANDO")->AsString().left(10), "31/12/9999");
    rtl::ResetFormatSettings();
}

TEST_F(ClientDataSetTest, ClonedCursorSharesTheRecords) {
    ds.Open();
    TClientDataSet clone;
    clone.CloneCursor(&ds, false, true);
    EXPECT_EQ(clone.RecordCount(), 25);
    clone.Last();
    ds.First();
    EXPECT_EQ(clone.FieldByName("ID")->AsInteger(), 25);
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 1);
    clone.Edit();
    clone.FieldByName("NOME")->SetAsString("última");
    clone.Post();
    ds.Last();
    EXPECT_EQ(ds.FieldByName("NOME")->AsString(), "última");
}

// A read-then-Next loop over a clone while the source deletes a record the
// clone stands on: after the clone stepped onto it (before the loop asked for
// Eof), before the loop read it, or after: the loop meets every remaining row
// once, and one whose last record goes ends there. The source fetched its
// rows in one packet, or in packets of 2 to the end.
TEST_F(ClientDataSetTest, AWalkOverACloneMeetsEachRowOnceWhenItsRecordGoes) {
    server.table = peoplePacket(4);
    enum When { AfterStep, BeforeRead, AfterRead };
    const struct {
        const char* name;
        int on;     // RecNo of the clone when the source deletes that record
        When when;
        QStringList expected;
    } cases[] = {{"a record stepped onto", 2, AfterStep, {"1", "3", "4"}},
                 {"the last record stepped onto", 4, AfterStep, {"1", "2", "3"}},
                 {"a record not read yet", 2, BeforeRead, {"1", "3", "4"}},
                 // None left after it: its read reads no values, not the record before it.
                 {"the last record not read yet", 4, BeforeRead, {"1", "2", "3", ""}},
                 {"a record read", 2, AfterRead, {"1", "2", "3", "4"}},
                 {"the last record read", 4, AfterRead, {"1", "2", "3", "4"}},
                 {"the last but one read", 3, AfterRead, {"1", "2", "3", "4"}}};
    for (const int packet : {-1, 2}) {
        ds.Close();
        ds.PacketRecords = packet;
        ds.Open();
        ds.Last();
        for (const auto& c : cases) {
            SCOPED_TRACE(QString("%1, packets of %2").arg(c.name).arg(packet).toStdString());
            TClientDataSet clone;
            clone.CloneCursor(&ds, false);
            bool done = false;
            auto deletes = [&](When when) {
                if (done || when != c.when || clone.RecNo() != c.on) return;
                done = true;
                ASSERT_TRUE(ds.Locate("ID", c.on));
                ds.Delete();
                // The clone no longer stands on the record that went.
                if (when != AfterRead) {
                    EXPECT_NE(clone.UpdateStatus(), usDeleted);
                }
            };
            QStringList read;
            clone.First();
            deletes(AfterStep);
            while (!clone.Eof() && read.size() < 10) {
                deletes(BeforeRead);
                read << clone.FieldByName("ID")->AsString();
                deletes(AfterRead);
                clone.Next();
                deletes(AfterStep);
            }
            EXPECT_EQ(read, c.expected);
            EXPECT_TRUE(clone.Eof());
            EXPECT_EQ(clone.FieldByName("ID")->AsString(), c.on == 4 ? "3" : "4");  // the last record left
            ds.CancelUpdates();
        }
    }
}

// The source deletes the clone's record, the last; the clone, with no look at
// where it stands, steps back: it comes to the record
// that stood before the one that went, then goes on back from there. The
// source fetched its rows in one packet, or in packets of 2 to the end.
TEST_F(ClientDataSetTest, AStepBackFromACloneWhoseLastRecordWentComesToTheRecordBeforeIt) {
    server.table = peoplePacket(7);
    const struct {
        const char* name;
        std::vector<int> moves;
        QStringList expected;  // ID after each move
    } cases[] = {{"Prior", {-1, -1}, {"6", "5"}},
                 {"MoveBy(-2)", {-2}, {"5"}}};
    for (const int packet : {-1, 2}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QString("%1, packets of %2").arg(c.name).arg(packet).toStdString());
            ds.Close();
            ds.PacketRecords = packet;
            ds.Open();
            ds.Last();
            TClientDataSet clone;
            clone.CloneCursor(&ds, false);
            clone.Last();
            ASSERT_EQ(clone.RecNo(), 7);
            ds.Delete();
            QStringList read;
            for (const int m : c.moves) {
                clone.MoveBy(m);
                read << clone.FieldByName("ID")->AsString();
            }
            EXPECT_EQ(read, c.expected);
            EXPECT_FALSE(clone.Bof());
            EXPECT_FALSE(clone.Eof());
        }
    }
}

// A cloned cursor walks the records its source holds now, whichever cursor
// changed them: each step writes down the rows it leaves and both cursors
// must walk exactly those, none of them deleted.
TEST_F(ClientDataSetTest, ClonedCursorFollowsTheSharedRecords) {
    server.table = peoplePacket(8);
    ds.PacketRecords = 3;
    ds.FetchOnDemand = false;  // the next packet comes when the test asks for it
    ds.Open();
    TClientDataSet clone;
    clone.CloneCursor(&ds, true);
    QStringList expected = {"1 p1", "2 p2", "3 p3"};
    auto walk = [](TClientDataSet& c) {
        QStringList out;
        for (c.First(); !c.Eof(); c.Next()) {
            out << QString("%1 %2").arg(c.FieldByName("ID")->AsInteger()).arg(c.FieldByName("NOME")->AsString());
            EXPECT_NE(c.UpdateStatus(), usDeleted) << out.last().toStdString();
        }
        return out;
    };
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(walk(clone), expected);
        EXPECT_EQ(clone.RecordCount(), expected.size());
        EXPECT_EQ(walk(ds), expected);
        EXPECT_EQ(ds.RecordCount(), expected.size());
    };
    auto append = [&](TClientDataSet& c, int id, const char* nome) {
        c.Append();
        c.FieldByName("ID")->SetAsInteger(id);
        c.FieldByName("NOME")->SetAsString(nome);
        c.Post();
        expected << QString("%1 %2").arg(id).arg(nome);
    };
    auto rename = [&](TClientDataSet& c, const char* nome) {
        const QString was = QString("%1 %2").arg(c.FieldByName("ID")->AsInteger()).arg(c.FieldByName("NOME")->AsString());
        c.Edit();
        c.FieldByName("NOME")->SetAsString(nome);
        c.Post();
        expected.replace(expected.indexOf(was), QString("%1 %2").arg(c.FieldByName("ID")->AsInteger()).arg(nome));
    };
    check("cloned");
    ds.SetRecNo(2);
    ds.Delete();
    expected.removeAll("2 p2");
    EXPECT_EQ(clone.RecordCount(), 2) << "before the clone moves";
    check("a row deleted in the source");
    ASSERT_EQ(ds.ApplyUpdates(0), 0);
    check("the deletion saved");
    ASSERT_EQ(ds.GetNextPacket(), 3);
    expected << "4 p4" << "5 p5" << "6 p6";
    check("a later packet fetched by the source");
    // Changes through the clone reach the source.
    append(clone, 100, "novo");
    check("a row appended through the clone");
    ASSERT_TRUE(clone.Locate("ID", 3));
    rename(clone, "tres");
    check("a row edited through the clone");
    ASSERT_TRUE(clone.Locate("ID", 5));
    clone.Delete();
    expected.removeAll("5 p5");
    check("a row deleted through the clone");
    ASSERT_TRUE(ds.UndoLastChange(true));
    expected.insert(expected.indexOf("6 p6"), "5 p5");
    check("the clone's deletion undone in the source");
    ASSERT_TRUE(clone.UndoLastChange(true));
    expected.replace(expected.indexOf("3 tres"), "3 p3");
    check("the source's edit undone in the clone");
    ds.CancelUpdates();
    expected.removeAll("100 novo");
    check("the pending changes cancelled in the source");
    // The clone stays on its record while it is there; when another cursor
    // deletes it, the clone goes on from the row that followed it.
    ASSERT_TRUE(clone.Locate("ID", 4));
    ASSERT_TRUE(ds.Locate("ID", 1));
    ds.Delete();
    expected.removeAll("1 p1");
    EXPECT_EQ(clone.FieldByName("ID")->AsInteger(), 4);
    EXPECT_EQ(clone.RecNo(), 2);
    ASSERT_TRUE(ds.Locate("ID", 4));
    ds.Delete();
    expected.removeAll("4 p4");
    clone.Next();
    EXPECT_EQ(clone.FieldByName("ID")->AsInteger(), 5);
    clone.Prior();
    EXPECT_EQ(clone.FieldByName("ID")->AsInteger(), 3);
    check("rows deleted around the clone's record");
    // The row the clone shows is deleted and saved through the source: editing
    // it fails as a dataset error, and the clone then edits the row it is on.
    ASSERT_TRUE(clone.Locate("ID", 6));
    ASSERT_TRUE(ds.Locate("ID", 6));
    ds.Delete();
    expected.removeAll("6 p6");
    ASSERT_EQ(ds.ApplyUpdates(0), 0);
    EXPECT_THROW(clone.Edit(), rtl::EDatabaseError);
    EXPECT_EQ(clone.State(), dsBrowse);
    EXPECT_EQ(clone.FieldByName("ID")->AsInteger(), 5);
    rename(clone, "cinco");
    check("the saved deletion");
    // An edit in the clone of a row the source deletes meanwhile is refused on post.
    ASSERT_TRUE(clone.Locate("ID", 3));
    clone.Edit();
    clone.FieldByName("NOME")->SetAsString("perdido");
    ASSERT_TRUE(ds.Locate("ID", 3));
    ds.Delete();
    expected.removeAll("3 p3");
    EXPECT_THROW(clone.Post(), rtl::EDatabaseError);
    clone.Cancel();
    check("an edit of a row deleted meanwhile");
    // A clone keeping its own order and filter orders and filters the rows the source adds.
    TClientDataSet sorted;
    ds.SetIndexFieldNames("NOME");
    ds.SetFilter("ID < 50");
    ds.SetFiltered(true);
    sorted.CloneCursor(&ds, false, true);
    ds.SetFiltered(false);
    ds.SetIndexFieldNames("");
    for (const auto& [id, nome] : {std::pair{7, "a7"}, std::pair{60, "a60"}, std::pair{8, "zz"}}) append(ds, id, nome);
    QStringList kept;
    for (const QString& r : expected)
        if (r.section(' ', 0, 0).toInt() < 50) kept << r;
    std::sort(kept.begin(), kept.end(), [](const QString& a, const QString& b) { return a.section(' ', 1) < b.section(' ', 1); });
    EXPECT_EQ(walk(sorted), kept);
    check("rows appended in the source");
}

// A field read of the current record is served from what was read of it
// before only while that record stays current and unchanged: each step below
// changes what the fields must give, and they give it.
TEST_F(ClientDataSetTest, FieldReadsFollowEveryChangeOfTheCurrentRecord) {
    server.table.Rows[1].Values[1] = Variant::Null();  // p2 has no name
    ds.PacketRecords = 10;
    ds.Open();
    TField* id = ds.FieldByName("ID");
    TField* nome = ds.FieldByName("NOME");
    auto le = [&](int esperadoId, const char* esperado, const char* passo) {
        EXPECT_EQ(id->AsInteger(), esperadoId) << passo;
        EXPECT_EQ(nome->IsNull(), esperado == nullptr) << passo;
        EXPECT_EQ(nome->AsString(), esperado ? QString::fromUtf8(esperado) : QString()) << passo;
        EXPECT_TRUE(nome->Value() == (esperado ? Variant(QString::fromUtf8(esperado)) : Variant::Null())) << passo;
    };
    le(1, "p1", "opened");
    ds.Edit();
    nome->SetAsString("um");
    le(1, "um", "edited");
    ds.Cancel();
    le(1, "p1", "cancelled");
    ds.Edit();
    nome->SetAsString("um");
    ds.Post();
    le(1, "um", "posted");
    ds.Next();
    le(2, nullptr, "moved to the row without a name");
    ds.Edit();
    nome->SetAsString("dois");
    ds.Post();
    le(2, "dois", "a name given");
    ASSERT_TRUE(ds.UndoLastChange(true));
    le(2, nullptr, "the name undone");
    ds.Prior();
    le(1, "um", "back to the pending change");
    ds.RevertRecord();
    le(1, "p1", "the record reverted");
    // Another cursor over the same records changes the current one.
    TClientDataSet clone;
    clone.CloneCursor(&ds, false, true);
    clone.First();
    clone.Edit();
    clone.FieldByName("NOME")->SetAsString("outro");
    clone.Post();
    le(1, "outro", "changed through a cloned cursor");
    clone.CancelUpdates();
    le(1, "p1", "the clone's changes cancelled");
    // The next packets come while the dataset walks on.
    for (int i = 2; i <= 12; ++i) ds.Next();
    le(12, "p12", "a row of the second packet");
    ds.First();
    ds.Delete();
    le(2, nullptr, "the first row deleted");
    ds.CancelUpdates();
    le(2, nullptr, "the deletion cancelled, on the same row");
    ds.First();
    le(1, "p1", "the deleted row back");
    ds.Close();
    server.table.Rows[0].Values[1] = Variant("novo");
    ds.Open();
    le(1, "novo", "opened again on other data");
}

}  // namespace

// The record store keeps each value as it came: type, null apart from an empty
// text, quotes, non-Latin text and bytes; read through the fields and written
// back into the dataset's own packet, before and after an edit of another row.
// Records read where the packet holds them give every kind of value as the
// packet carries it, in slots laid out in another order and with a slot the
// packet has no column for; a copy of such a record owns its values; a row
// holding an array is copied as before.
TEST(PacketRowsInPlace, GiveTheValuesThePacketCarries) {
    TDataPacket p;
    p.Fields = {{"TXT", ftString, 40, false, false, 0, {}},    {"INT", ftInteger, 0, false, false, 0, {}},
                {"BIG", ftLargeint, 0, false, false, 0, {}},   {"REAL", ftFloat, 0, false, false, 0, {}},
                {"MOEDA", ftCurrency, 0, false, false, 0, {}}, {"QUANDO", ftDateTime, 0, false, false, 0, {}},
                {"SIM", ftBoolean, 0, false, false, 0, {}},    {"OUTRO", ftBlob, 0, false, false, 0, {}}};
    const std::vector<std::vector<Variant>> rows = {
        {Variant("ação 'x' ЖЖ 東京"), Variant(-7), Variant(int64_t(1) << 40), Variant(2.5), Variant::FromCurrency(1.2345),
         Variant::FromDate(45000.25), Variant(true), Variant::Null()},
        {Variant(QString()), Variant::Null(), Variant(), Variant::Null(), Variant::Null(), Variant::Null(), Variant(false),
         Variant::Null()},
        {Variant(QStringLiteral("")), Variant(0), Variant(int64_t(-1)), Variant(-0.0), Variant::FromCurrency(0),
         Variant::FromDate(0), Variant::Null(), Variant::FromBytes(QByteArray("\0x", 2))}};
    // A small packet's rows are kept as a copy without the header; a large
    // one's bytes are kept as they came.
    // Slots in another order, with one the packet has no column for; and each slot its own column.
    const std::vector<std::vector<int>> layouts = {{6, 0, -1, 5, 4, 3, 2, 1}, {0, 1, 2, 3, 4, 5, 6, 7}};
    for (const std::vector<int>& from : layouts)
    for (const int vezes : {1, 200}) {
        SCOPED_TRACE(vezes);
        SCOPED_TRACE(from[0]);
        p.Rows.clear();
        for (int v = 0; v < vezes; ++v) {
            for (size_t r = 0; r < rows.size(); ++r) p.Rows.push_back({usUnmodified, TRecId(r + 1), rows[r], {}});
            p.Rows.push_back({usModified, 4, rows[0], rows[1]});
        }
        // The packet's own reading of itself is the expectation.
        const TDataPacket lido = TDataPacket::FromVariant(p.ToVariant());
        ASSERT_EQ(lido.Rows.size(), 4u * vezes);

        const QByteArray bytes = p.Encode();
        auto fonte = std::make_unique<TPackedSource>(TPackedSource{TPacketReader(bytes).RowBytes(), from});
        EXPECT_EQ(fonte->bytes.constData() == bytes.constData(), vezes > 1);
        std::vector<TPackedRow> dados;
        TPacketReader(bytes).Rows(from, fonte.get(), [&](TPackedRow& r) { dados.push_back(std::move(r)); });
        ASSERT_EQ(dados.size(), 4u * vezes);
        auto confere = [&](const TPackedValues& v, const std::vector<Variant>& esperado, const std::string& onde) {
            ASSERT_EQ(v.size(), from.size()) << onde;
            for (size_t s = 0; s < from.size(); ++s) {
                const Variant e = from[s] < 0 ? Variant::Null() : esperado[static_cast<size_t>(from[s])];
                EXPECT_EQ(v.at(s).VarType(), e.VarType()) << onde << " slot " << s;
                EXPECT_TRUE(v.at(s) == e) << onde << " slot " << s;
                EXPECT_EQ(v.isNull(s), e.IsEmptyOrNull()) << onde << " slot " << s;
                if (e.IsString()) { EXPECT_EQ(v.at(s).AsString().isNull(), e.AsString().isNull()) << onde << " slot " << s; }
            }
            // All slots at once, as a walk over the rows reads them: the same values, an array left to at().
            std::vector<TCellView> cells(from.size());
            std::vector<uint8_t> ok(from.size(), 7);
            v.viewAll(cells, ok);
            for (size_t s = 0; s < from.size(); ++s) {
                const Variant e = from[s] < 0 ? Variant::Null() : esperado[static_cast<size_t>(from[s])];
                ASSERT_EQ(ok[s], e.IsArray() ? 0 : 1) << onde << " slot " << s;
                if (!ok[s]) continue;
                EXPECT_EQ(cells[s].type, e.VarType()) << onde << " slot " << s;
                EXPECT_EQ(cells[s].IsEmptyOrNull(), e.IsEmptyOrNull()) << onde << " slot " << s;
                if (e.IsString()) {
                    EXPECT_EQ(cells[s].Text(), e.AsString()) << onde << " slot " << s;
                    EXPECT_EQ(cells[s].Text().isNull(), e.AsString().isNull()) << onde << " slot " << s;
                } else if (!e.IsEmptyOrNull()) {
                    EXPECT_TRUE(cells[s].Scalar() == e) << onde << " slot " << s;
                }
            }
            EXPECT_THROW(v.at(from.size()), std::out_of_range) << onde;
        };
        for (size_t r = 0; r < dados.size(); ++r) {
            EXPECT_EQ(dados[r].Values.inSource(), r % 4 != 2) << r;  // the third row of each four holds an array
            confere(dados[r].Values, lido.Rows[r].Values, "row " + std::to_string(r));
            if (r % 4 == 3) {
                EXPECT_TRUE(dados[r].Original.inSource());
                confere(dados[r].Original, lido.Rows[r].Original, "original " + std::to_string(r));
            }
        }
        TPackedValues copia = dados[dados.size() - 4].Values;
        EXPECT_FALSE(copia.inSource());
        dados.clear();
        fonte.reset();  // the kept bytes are gone: the copy must not need them
        confere(copia, lido.Rows[lido.Rows.size() - 4].Values, "copy");
    }
}

// A row read in place is walked once for all its fields. A source made later
// at the same address, over rows at the same addresses whose texts are laid out
// otherwise, must give its own values, never the first one's.
TEST(PacketRowsInPlace, ASourceInTheSamePlaceAsAnEarlierOneGivesItsOwnValues) {
    TDataPacket a, b;
    a.Fields = b.Fields = {{"T1", ftString, 10, false, false, 0, {}},
                           {"T2", ftString, 10, false, false, 0, {}},
                           {"N", ftInteger, 0, false, false, 0, {}}};
    a.Rows = {{usUnmodified, 1, {Variant(QStringLiteral("abcd")), Variant(QStringLiteral("")), Variant(1)}, {}}};
    b.Rows = {{usUnmodified, 1, {Variant(QStringLiteral("")), Variant(QStringLiteral("wxyz")), Variant(2)}, {}}};
    const QByteArray bytesA = a.Encode(), bytesB = b.Encode();
    ASSERT_EQ(bytesA.size(), bytesB.size());
    std::vector<char> lugar(static_cast<size_t>(bytesA.size()));  // both packets in turn, at one address
    const std::vector<int> from = {0, 1, 2};
    std::optional<TPackedSource> fonte;
    auto le = [&](const QByteArray& pacote, const std::vector<Variant>& esperado) {
        std::memcpy(lugar.data(), pacote.constData(), lugar.size());
        const QByteArray bytes = QByteArray::fromRawData(lugar.data(), static_cast<qsizetype>(lugar.size()));
        fonte.reset();
        fonte.emplace();
        fonte->bytes = bytes;
        fonte->from = from;
        std::vector<TPackedRow> dados;
        TPacketReader(bytes).Rows(from, &*fonte, [&](TPackedRow& r) { dados.push_back(std::move(r)); });
        ASSERT_EQ(dados.size(), 1u);
        ASSERT_TRUE(dados[0].Values.inSource());
        // The last field first, so the whole row is walked before the others are read.
        for (const size_t s : {2u, 1u, 0u, 2u}) {
            EXPECT_TRUE(dados[0].Values.at(s) == esperado[s]) << "slot " << s << ": " << dados[0].Values.at(s).AsString().toStdString();
            EXPECT_FALSE(dados[0].Values.isNull(s)) << "slot " << s;
        }
    };
    le(bytesA, {Variant(QStringLiteral("abcd")), Variant(QStringLiteral("")), Variant(1)});
    le(bytesB, {Variant(QStringLiteral("")), Variant(QStringLiteral("wxyz")), Variant(2)});
}

// A row wider than what a reader remembers of it gives every value, in any order.
TEST(PacketRowsInPlace, AWideRowGivesEveryValueInAnyOrder) {
    TDataPacket p;
    std::vector<Variant> linha;
    std::vector<int> from;
    for (int i = 0; i < 70; ++i) {
        const bool texto = i % 2 == 0;
        p.Fields.push_back({QStringLiteral("C%1").arg(i), texto ? ftString : ftInteger, texto ? 20 : 0, false, false, 0, {}});
        linha.push_back(texto ? Variant(QString(i % 7, QChar(u'ж'))) : Variant(i * 1000));
        from.push_back(i);
    }
    p.Rows = {{usUnmodified, 1, linha, {}}, {usUnmodified, 2, linha, {}}};
    const QByteArray bytes = p.Encode();
    const auto fonte = std::make_unique<TPackedSource>();
    fonte->bytes = bytes;
    fonte->from = from;
    std::vector<TPackedRow> dados;
    TPacketReader(bytes).Rows(from, fonte.get(), [&](TPackedRow& r) { dados.push_back(std::move(r)); });
    ASSERT_EQ(dados.size(), 2u);
    for (const TPackedRow& r : dados) {
        ASSERT_TRUE(r.Values.inSource());
        for (const size_t s : {69u, 64u, 3u, 63u, 66u, 0u, 65u, 68u, 1u, 67u})
            EXPECT_TRUE(r.Values.at(s) == linha[s]) << "row " << r.RowId << " slot " << s;
    }
}

TEST_F(ClientDataSetTest, StoredValuesComeBackWithTheirTypes) {
    TDataPacket p;
    p.Fields = {{"TXT", ftString, 40, false, false, 0, {}},    {"INT", ftInteger, 0, false, false, 0, {}},
                {"BIG", ftLargeint, 0, false, false, 0, {}},   {"REAL", ftFloat, 0, false, false, 0, {}},
                {"MOEDA", ftCurrency, 0, false, false, 0, {}}, {"QUANDO", ftDateTime, 0, false, false, 0, {}},
                {"SIM", ftBoolean, 0, false, false, 0, {}},    {"PEQ", ftSmallint, 0, false, false, 0, {}},
                {"BYTES", ftBlob, 0, false, false, 0, {}}};
    const std::vector<std::vector<Variant>> rows = {
        {Variant("ação 'x' ЖЖ"), Variant(-7), Variant(int64_t(1) << 40), Variant(2.5), Variant::FromCurrency(1.2345),
         Variant::FromDate(45000.25), Variant(true), Variant::Typed(rtl::varSmallint, -3),
         Variant::FromBytes(QByteArray("\0\xff\0ação", 9))},
        {Variant(QString()), Variant::Null(), Variant(), Variant::Null(), Variant::Null(), Variant::Null(), Variant(false),
         Variant::Null(), Variant::FromBytes(QByteArray())},
        {Variant(QStringLiteral("")), Variant(0), Variant(int64_t(-1)), Variant(-0.0), Variant::FromCurrency(0),
         Variant::FromDate(0), Variant::Null(), Variant::Typed(rtl::varSmallint, 0), Variant::Null()}};
    for (size_t r = 0; r < rows.size(); ++r) p.Rows.push_back({usUnmodified, TRecId(r + 1), rows[r], {}});
    // What the packet itself carries (a small integer travels as an integer) is what the store must give back.
    std::vector<std::vector<Variant>> lidas;
    for (const TPacketRow& row : TDataPacket::FromVariant(p.ToVariant()).Rows) lidas.push_back(row.Values);
    ASSERT_EQ(lidas.size(), rows.size());
    ASSERT_TRUE(lidas[1][0].AsString().isNull());
    ASSERT_FALSE(lidas[2][0].AsString().isNull());
    TClientDataSet cds;
    cds.SetData(p.ToVariant());
    auto confere = [&](const std::vector<std::vector<Variant>>& esperado, const char* quando) {
        size_t r = 0;
        for (cds.First(); !cds.Eof(); cds.Next(), ++r) {
            ASSERT_LT(r, esperado.size()) << quando;
            for (int c = 0; c < cds.Fields().Count(); ++c) {
                const Variant v = cds.Fields()[c]->Value();
                const Variant& e = esperado[r][static_cast<size_t>(c)];
                EXPECT_EQ(v.VarType(), e.VarType()) << quando << " row " << r << " col " << c;
                EXPECT_TRUE(v == e) << quando << " row " << r << " col " << c;
                EXPECT_EQ(cds.Fields()[c]->IsNull(), e.IsEmptyOrNull()) << quando << " row " << r << " col " << c;
                if (e.IsString()) { EXPECT_EQ(v.AsString().isNull(), e.AsString().isNull()) << quando << " row " << r; }
                // The typed readers give what the value's own conversions give.
                const TField* f = cds.Fields()[c];
                if (e.IsString()) {
                    EXPECT_EQ(f->AsString(), e.AsString()) << quando << " row " << r;
                    EXPECT_EQ(f->AsString().isNull(), e.AsString().isNull()) << quando << " row " << r;
                } else if (!e.IsArray() && !e.PackedBytes()) {
                    const bool nulo = e.IsEmptyOrNull();
                    EXPECT_EQ(f->AsInteger(), nulo ? 0 : e.AsInteger()) << quando << " row " << r << " col " << c;
                    EXPECT_EQ(f->AsLargeInt(), nulo ? 0 : e.AsInt64()) << quando << " row " << r << " col " << c;
                    EXPECT_EQ(f->AsFloat(), nulo ? 0 : e.AsDouble()) << quando << " row " << r << " col " << c;
                    EXPECT_EQ(f->AsDateTime(), nulo ? 0 : e.AsDouble()) << quando << " row " << r << " col " << c;
                }
            }
        }
        EXPECT_EQ(r, esperado.size()) << quando;
        const TDataPacket back = TDataPacket::FromVariant(cds.Data());
        ASSERT_EQ(back.Rows.size(), esperado.size()) << quando;
        for (size_t k = 0; k < esperado.size(); ++k)
            for (size_t c = 0; c < esperado[k].size(); ++c) {
                EXPECT_EQ(back.Rows[k].Values[c].VarType(), esperado[k][c].VarType()) << quando << " packet row " << k;
                EXPECT_TRUE(back.Rows[k].Values[c] == esperado[k][c]) << quando << " packet row " << k << " col " << c;
            }
    };
    confere(lidas, "as loaded");
    cds.First();
    cds.Next();
    cds.Edit();
    cds.FieldByName("TXT")->SetAsString("novo 'valor'");
    cds.FieldByName("INT")->SetValue(Variant(42));
    cds.Post();
    std::vector<std::vector<Variant>> editado = lidas;
    editado[1][0] = Variant("novo 'valor'");
    editado[1][1] = Variant(42);
    confere(editado, "after an edit");
    cds.CancelUpdates();
    confere(lidas, "after the edit is undone");
}
