#include "DBClient.h"
#include "MensagensDados.h"
#include "rtl/Heap.h"

#include "classes/Published.h"

#include <QFile>
#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace data {

// ================================================================ remote server

void TCustomRemoteServer::SetConnected(bool v) {
    if (v == connected_) return;
    if (v) DoConnect();
    else DoDisconnect();
    connected_ = v;
}

IAppServer* TCustomRemoteServer::GetServer() {
    if (!connected_) SetConnected(true);
    IAppServer* s = AppServerOf();
    if (!s) throw EDatabaseError(mensagens::Texto(mensagens::kSemServidorAplicacao).arg(Name()));
    return s;
}

// ================================================================ the store

namespace {

// Room for n elements: exact when one step brings them all (a packet of every
// row), else half as much again, so packet after packet never copies
// quadratically, yet the room left over at the end is a third at most.
template <typename V>
void growTo(V& v, size_t n) {
    if (n > v.capacity()) v.reserve(std::max(n, v.capacity() + v.capacity() / 2));
}

}  // namespace

// Records by id with their change state; shared by cloned cursors.
struct TClientDataSet::Store {
    // 24 bytes a record: a large fetch touches no more memory than it must.
    // The values before the first logged change are kept apart (Table::orig),
    // as few records have them.
    struct Rec {
        TPackedValues cur;
        TUpdateStatus status = usUnmodified;
    };
    struct Undo {
        TRecId id;
        TUpdateKind kind;
        std::vector<Variant> prev;
        TUpdateStatus prevStatus;
        TRecId before;  // a deleted record's neighbour, to put it back in place
        TRecId laterFrom = 0;  // a deleted record that was the last: ids from here on came after it
    };
    // Records by id. Ids count up from 1 and are never reused, so they index the
    // records directly, without a node or a hash per record; entries read as a
    // map's. They sit in fixed chunks: growing never moves or copies them, so a
    // large fetch touches each page of them once. Which ids hold a record is a
    // bit of its chunk's, not a flag that would pad every record.
    class Table {
    public:
        struct Entry {
            Rec second;
        };
        using iterator = Entry*;
        using const_iterator = const Entry*;
        iterator end() { return nullptr; }
        const_iterator end() const { return nullptr; }
        // Every way in that may change a record counts as a change (StoredRecordChanges).
        iterator find(TRecId id) {
            touch();
            return const_cast<Entry*>(std::as_const(*this).find(id));
        }
        const_iterator find(TRecId id) const {
            if (id < 1 || static_cast<size_t>(id) > chunks_.size() * ChunkSize) return nullptr;
            const size_t i = static_cast<size_t>(id) - 1;
            const Chunk& c = *chunks_[i / ChunkSize];
            return c.live[i % ChunkSize] ? &c.entries[i % ChunkSize] : nullptr;
        }
        Rec& at(TRecId id) {
            touch();
            return const_cast<Rec&>(std::as_const(*this).at(id));
        }
        const Rec& at(TRecId id) const {
            const_iterator it = find(id);
            if (!it) throw rtl::EDatabaseError(mensagens::Texto(mensagens::kRegistroNaoEncontrado));
            return it->second;
        }
        Rec& operator[](TRecId id) {
            touch();
            if (id < 1) throw std::out_of_range("record ids start at 1");
            reserve(id);
            const size_t i = static_cast<size_t>(id) - 1;
            Chunk& c = *chunks_[i / ChunkSize];
            c.live[i % ChunkSize] = true;
            return c.entries[i % ChunkSize].second;
        }
        void emplace(TRecId id, Rec&& r) { (*this)[id] = std::move(r); }
        // The record and its original values.
        void erase(TRecId id) {
            touch();
            dropOrig(id);
            if (!find(id)) return;
            const size_t i = static_cast<size_t>(id) - 1;
            Chunk& c = *chunks_[i / ChunkSize];
            c.entries[i % ChunkSize].second = Rec{};
            c.live[i % ChunkSize] = false;
        }
        void clear() {
            touch();
            chunks_.clear();
            origs_.clear();
        }
        // The values before the first logged change: empty when there are none.
        TPackedValues& orig(TRecId id) {
            touch();
            return origs_[id];
        }
        const TPackedValues& orig(TRecId id) const {
            static const TPackedValues none;
            const auto it = origs_.find(id);
            return it == origs_.end() ? none : it->second;
        }
        void dropOrig(TRecId id) {
            touch();
            origs_.erase(id);
        }
        Table() { touch(); }
        Table(const Table&) = delete;
        Table& operator=(const Table&) = delete;
        ~Table() { touch(); }
        // Room for ids up to `last`.
        void reserve(TRecId last) {
            const size_t need = (static_cast<size_t>(std::max<TRecId>(last, 0)) + ChunkSize - 1) / ChunkSize;
            if (need > chunks_.size()) growTo(chunks_, need);
            while (chunks_.size() < need) chunks_.push_back(std::make_unique<Chunk>());
        }

        // Counts every change, for the cursors that share the records.
        const uint64_t& Changes() const { return changes_; }

    private:
        void touch() {
            ++changes_;
            StoredRecordsChanged();
        }
        uint64_t changes_ = 0;
        static constexpr size_t ChunkSize = 2048;  // small enough for the heap, never a mapping of its own
        struct Chunk {
            Entry entries[ChunkSize];
            std::bitset<ChunkSize> live;
        };
        std::vector<std::unique_ptr<Chunk>> chunks_;
        std::unordered_map<TRecId, TPackedValues> origs_;
    };
    static_assert(sizeof(Table::Entry) == 24);
    std::vector<std::unique_ptr<TPackedSource>> sources;  // packets records read in place
    Table recs;
    std::vector<TRecId> order;    // live records
    std::vector<TRecId> deleted;  // logged deletions of records that came from the data
    // Records inserted here and saved: the server holds them at a place of its
    // own, not where they stand among the rows fetched.
    std::unordered_set<TRecId> saved;
    std::vector<Undo> undo;
    TRecId next = 1;

    void eraseFrom(std::vector<TRecId>& v, TRecId id) { v.erase(std::remove(v.begin(), v.end(), id), v.end()); }
    // Where a deleted record goes back: before its old neighbour. One that was
    // the last goes before the records that came after it (later packets, rows
    // appended), not after them; those are the ids from laterFrom on at the end.
    TRecId neighbourOf(const Undo& u) const { return neighbourIn(u, order); }
    static TRecId neighbourIn(const Undo& u, const std::vector<TRecId>& in) {
        if (u.before >= 0 || u.laterFrom <= 0) return u.before;
        auto it = in.end();
        while (it != in.begin() && *(it - 1) >= u.laterFrom) --it;
        return it == in.end() ? -1 : *it;
    }
    void placeBefore(TRecId id, TRecId before) { placeIn(order, id, before); }
    static void placeIn(std::vector<TRecId>& in, TRecId id, TRecId before) {
        const auto it = before < 0 ? in.end() : std::find(in.begin(), in.end(), before);
        in.insert(it, id);
    }
    // The live records with the logged deletions of rows from the data back
    // where they stood.
    std::vector<TRecId> orderWithDeleted() const {
        std::vector<TRecId> all = order;
        for (auto u = undo.rbegin(); u != undo.rend(); ++u)
            if (u->kind == ukDelete && u->prevStatus != usInserted && std::find(all.begin(), all.end(), u->id) == all.end())
                placeIn(all, u->id, neighbourIn(*u, all));
        return all;
    }
    // Undoes the last logged change; the record it touched, or -1.
    bool undoOne(TRecId& touched) {
        if (undo.empty()) return false;
        Undo u = std::move(undo.back());
        undo.pop_back();
        touched = -1;
        switch (u.kind) {
        case ukInsert:
            recs.erase(u.id);
            eraseFrom(order, u.id);
            break;
        case ukModify: {
            auto it = recs.find(u.id);
            if (it == recs.end()) break;
            it->second.cur = std::move(u.prev);
            it->second.status = u.prevStatus;
            if (u.prevStatus == usUnmodified) recs.dropOrig(u.id);
            touched = u.id;
            break;
        }
        case ukDelete: {
            if (u.prevStatus == usInserted) {
                recs[u.id] = Rec{std::move(u.prev), usInserted};
            } else {
                Rec& r = recs[u.id];
                r.status = u.prevStatus;
                if (u.prevStatus == usUnmodified) recs.dropOrig(u.id);
                eraseFrom(deleted, u.id);
            }
            placeBefore(u.id, neighbourOf(u));
            touched = u.id;
            break;
        }
        }
        return true;
    }
};

namespace {

const std::vector<TRecId>& noRecords() {
    static const std::vector<TRecId> none;
    return none;
}

}  // namespace

// ================================================================ TClientDataSet

TClientDataSet::TClientDataSet(TComponent* AOwner) : TDataSet(AOwner) { RegisterClientDataClasses(); }

TClientDataSet::~TClientDataSet() {
    if (Active()) Close();
}

void TClientDataSet::Notification(TComponent* component, classes::TOperation operation) {
    TDataSet::Notification(component, operation);
    if (operation == classes::opRemove && component == remoteServer_) remoteServer_ = nullptr;
    if (operation == classes::opRemove && component == cloneSource_) cloneSource_ = nullptr;
    if (operation == classes::opRemove) clones_.erase(std::remove(clones_.begin(), clones_.end(), component), clones_.end());
}

void TClientDataSet::setCloneSource(TClientDataSet* source) {
    if (source == cloneSource_) return;
    if (cloneSource_) {
        auto& c = cloneSource_->clones_;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
        cloneSource_->RemoveFreeNotification(this);
    }
    cloneSource_ = source;
    if (source) {
        source->clones_.push_back(this);
        source->FreeNotification(this);
    }
}

void TClientDataSet::clonesFollow(const std::shared_ptr<Store>& from) {
    if (!from || from == store_ || !Active()) return;
    const std::vector<TClientDataSet*> clones = clones_;
    for (TClientDataSet* c : clones) {
        if (std::find(clones_.begin(), clones_.end(), c) == clones_.end()) continue;
        try {
            c->followSource(from);
        } catch (...) {
            // The clone keeps the records it had.
        }
    }
}

void TClientDataSet::followSource(const std::shared_ptr<Store>& from) {
    TClientDataSet* source = cloneSource_;
    // An edit in progress stays on the records it began on.
    if (!source || store_ != from || !Active() || State() != dsBrowse) return;
    // The records line up slot by slot only while the source has the same fields.
    if (Fields().SlotCount() != source->Fields().SlotCount()) return;
    for (int i = 0; i < Fields().SlotCount(); ++i) {
        const TField* mine = Fields().SlotField(i);
        const TField* theirs = source->Fields().SlotField(i);
        if (!mine || !theirs || mine->FieldName().compare(theirs->FieldName(), Qt::CaseInsensitive) != 0) return;
    }
    // The record it stands on, by the source's key values; gone, the first
    // record after its place that is still there.
    const std::vector<int> keys = source->keySlots();
    const TRecId was = CurrentId();
    std::vector<Variant> values;
    if (was >= 0)
        for (int k : keys) values.push_back(std::as_const(from->recs).at(was).cur.at(static_cast<size_t>(k)));
    store_ = source->store_;
    const Store& st = *store_;
    TRecId keep = -1;
    if (was >= 0) {
        const std::vector<TRecId> all = st.orderWithDeleted();
        auto it = std::find_if(all.begin(), all.end(), [&](TRecId id) {
            const Store::Rec& r = std::as_const(st.recs).at(id);
            for (size_t j = 0; j < keys.size(); ++j)
                if (CompareValues(r.cur.at(static_cast<size_t>(keys[j])), values[j]) != 0) return false;
            return true;
        });
        for (; it != all.end() && keep < 0; ++it)
            if (std::find(st.order.begin(), st.order.end(), *it) != st.order.end()) keep = *it;
    }
    const std::shared_ptr<const uint64_t> changes(store_, &store_->recs.Changes());
    FollowChanges(changes);
    source->FollowChanges(changes);
    DataChanged(keep);
    clonesFollow(from);
}

void TClientDataSet::SetRemoteServer(TCustomRemoteServer* server) {
    if (server == remoteServer_) return;
    if (remoteServer_) remoteServer_->RemoveFreeNotification(this);
    remoteServer_ = server;
    if (server) server->FreeNotification(this);
}

void TClientDataSet::SetProviderName(const String& name) {
    if (name == providerName_) return;
    // Letting go of the provider keeps the rows fetched so far; another
    // provider means other data.
    if (Active() && !name.isEmpty()) Close();
    if (name.isEmpty()) hasMore_ = false;
    providerName_ = name;
}

IAppServer* TClientDataSet::AppServer() const {
    if (appServer_) return appServer_;
    return remoteServer_ ? remoteServer_->GetServer() : nullptr;
}

std::vector<int> TClientDataSet::dataSlots() const {
    std::vector<int> out;
    for (int i = 0; i < Fields().SlotCount(); ++i) {
        const TField* f = Fields().SlotField(i);
        if (f && (f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc)) out.push_back(i);
    }
    return out;
}

void TClientDataSet::CreateDataSet() {
    if (Active()) Close();
    if (FieldDefs().Count() == 0) {
        if (Fields().Count() == 0) DatabaseError(mensagens::Texto(mensagens::kSemProvedorOuPacote));
        // Persistent fields describe the data.
        for (int i = 0; i < Fields().Count(); ++i) {
            TField* f = Fields()[i];
            if (f->FieldKind() != fkData) continue;
            TFieldDef& d = FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required);
            d.ReadOnly = f->ReadOnly;
        }
    }
    DestroyFields();
    pending_.reset();
    created_ = true;
    Open();
}

void TClientDataSet::EmptyDataSet() {
    CheckActive();
    Cancel();
    // The records and their change log go together.
    store_->recs.clear();
    store_->sources.clear();
    store_->order.clear();
    store_->deleted.clear();
    store_->undo.clear();
    // Emptied, it stays empty: the provider's rows still to come are not asked for.
    hasMore_ = false;
    DataChanged(-1);
}

// ------------------------------------------------ storage

void TClientDataSet::InternalInitFieldDefs() {
    if (pending_) {
        FieldDefs().Clear();
        for (const TPacketField& f : pending_->Fields) {
            TFieldDef& d = FieldDefs().Add(f.Name, f.DataType, f.Size, f.Required);
            d.ReadOnly = f.ReadOnly;
            d.ProviderFlags = f.ProviderFlags;
            d.Attributes = f.Attributes;
        }
        return;
    }
    if (created_ || store_) return;
    if (providerName_.isEmpty() || !HasAppServer()) DatabaseError(mensagens::Texto(mensagens::kSemProvedorOuPacote));
    fetchPacket(true);
    InternalInitFieldDefs();
}

void TClientDataSet::InternalOpen() {
    nullRecord_.assign(static_cast<size_t>(Fields().SlotCount()), Variant::Null());
    if (!store_) store_ = std::make_shared<Store>();
    if (pending_) {
        optional_ = pending_->Attributes;
        loadRows(*pending_);
        pending_.reset();
    }
}

void TClientDataSet::InternalClose() {
    // The records belong to the open dataset, as with a data packet.
    FollowChanges(nullptr);
    setCloneSource(nullptr);
    store_.reset();
    pending_.reset();
    lastHeader_.reset();
    created_ = false;
    hasMore_ = false;
}

const std::vector<TRecId>& TClientDataSet::InternalRecordOrder() const { return store_ ? store_->order : noRecords(); }

const std::vector<Variant>& TClientDataSet::InternalRecordValues(TRecId id) const {
    if (store_) {
        const auto it = std::as_const(store_->recs).find(id);
        if (it != store_->recs.end()) {
            unpacked_ = it->second.cur.values();
            return unpacked_;
        }
    }
    return nullRecord_;
}

bool TClientDataSet::InternalRecordIsNull(TRecId id, int slot) const {
    if (store_) {
        const auto it = std::as_const(store_->recs).find(id);
        if (it != store_->recs.end()) return it->second.cur.isNull(static_cast<size_t>(slot));
    }
    return true;
}

bool TClientDataSet::InternalRecordCell(TRecId id, int slot, TCellView& out) const {
    if (!store_) return false;
    const auto it = std::as_const(store_->recs).find(id);
    return it != store_->recs.end() && it->second.cur.view(static_cast<size_t>(slot), out);
}

void TClientDataSet::InternalRecordCells(TRecId id, std::vector<TCellView>& out, std::vector<uint8_t>& ok) const {
    const auto it = store_ ? std::as_const(store_->recs).find(id) : nullptr;
    if (it) it->second.cur.viewAll(out, ok);
    else std::fill(ok.begin(), ok.end(), 0);
}

Variant TClientDataSet::InternalRecordValue(TRecId id, int slot) const {
    if (store_) {
        const auto it = std::as_const(store_->recs).find(id);
        if (it != store_->recs.end()) return it->second.cur.at(static_cast<size_t>(slot));
    }
    return nullRecord_.at(static_cast<size_t>(slot));
}

TRecId TClientDataSet::InternalInsertRecord(TRecId before, std::vector<Variant> values) {
    const TRecId id = store_->next++;
    store_->recs[id] = Store::Rec{std::move(values), LogChanges ? usInserted : usUnmodified};
    store_->placeBefore(id, before);
    if (LogChanges) store_->undo.push_back({id, ukInsert, {}, usUnmodified, -1});
    return id;
}

void TClientDataSet::InternalUpdateRecord(TRecId id, std::vector<Variant> values) {
    Store::Rec& r = store_->recs.at(id);
    if (LogChanges) {
        store_->undo.push_back({id, ukModify, r.cur, r.status, -1});
        if (r.status == usUnmodified) {
            store_->recs.orig(id) = r.cur;
            r.status = usModified;
        }
    }
    r.cur = std::move(values);
}

void TClientDataSet::InternalDeleteRecord(TRecId id) {
    auto& order = store_->order;
    const auto it = std::find(order.begin(), order.end(), id);
    const TRecId before = it != order.end() && it + 1 != order.end() ? *(it + 1) : -1;
    if (it != order.end()) order.erase(it);
    Store::Rec& r = store_->recs.at(id);
    if (!LogChanges) {
        store_->recs.erase(id);
        return;
    }
    store_->undo.push_back({id, ukDelete, r.cur, r.status, before, before < 0 ? store_->next : 0});
    if (r.status == usInserted) {
        store_->recs.erase(id);
        return;
    }
    if (r.status == usUnmodified) store_->recs.orig(id) = r.cur;
    r.status = usDeleted;
    store_->deleted.push_back(id);
}

void TClientDataSet::loadRows(const TPacketReader& p, const std::vector<TPacketField>* fields) {
    if (!fields) {
        lastHeader_.emplace();
        lastHeader_->bytes = p.Header();
        lastHeader_->fields = p.Fields;
        fields = &p.Fields;
    }
    // Each slot takes its field's packet column; other slots stay Null. The
    // packets of one fetch share their fields: worked out for the first and
    // kept while the slots hold the same fields under the same names.
    std::vector<int> from;
    const bool keep = lastHeader_ && fields == &lastHeader_->fields;
    if (keep && lastHeader_->slotsMatch(Fields())) {
        from = lastHeader_->from;
    } else {
        from.assign(static_cast<size_t>(Fields().SlotCount()), -1);
        for (int slot : dataSlots()) from[static_cast<size_t>(slot)] = FieldIndexOf(*fields, Fields().SlotField(slot)->FieldName());
        if (keep) lastHeader_->keepSlots(Fields(), from);
    }
    // The rows stay in the packet's bytes, which the store keeps.
    Store& st = *store_;
    st.sources.push_back(std::make_unique<TPackedSource>(TPackedSource{p.RowBytes(), from}));
    rtl::AdviseHeapGrowth();  // the packets kept grow the heap
    const TRecId firstId = st.next;
    const size_t orderAt = st.order.size(), deletedAt = st.deleted.size(), undoAt = st.undo.size();
    bool inSource = false;
    try {
        st.recs.reserve(st.next + p.RowCount());
        growTo(st.order, st.order.size() + static_cast<size_t>(p.RowCount()));
        p.Rows(from, st.sources.back().get(), [&](TPackedRow& row) {
            inSource = inSource || row.Values.inSource() || row.Original.inSource();
            const TRecId id = st.next++;
            Store::Rec r{std::move(row.Values), row.Status};
            switch (row.Status) {
            case usModified:
                st.undo.push_back({id, ukModify, row.Original, usUnmodified, -1});
                st.recs.orig(id) = std::move(row.Original);
                st.order.push_back(id);
                break;
            case usInserted:
                st.undo.push_back({id, ukInsert, {}, usUnmodified, -1});
                st.order.push_back(id);
                break;
            case usDeleted:
                st.recs.orig(id) = r.cur;
                st.undo.push_back({id, ukDelete, r.cur, usUnmodified, -1});
                st.deleted.push_back(id);
                break;
            case usUnmodified: st.order.push_back(id); break;
            }
            st.recs.emplace(id, std::move(r));
        });
    } catch (...) {
        // A packet damaged anywhere adds no row: the rows before the damage go
        // again. Nothing has seen them, so their ids are free once more.
        for (TRecId id = firstId; id < st.next; ++id) st.recs.erase(id);
        st.order.resize(orderAt);
        st.deleted.resize(deletedAt);
        st.undo.resize(undoAt);
        st.next = firstId;
        st.sources.pop_back();
        throw;
    }
    if (!inSource) st.sources.pop_back();
}

// ------------------------------------------------ packets

TDataPacket TClientDataSet::packetOf(bool changesOnly, bool withLog) const {
    TDataPacket p;
    p.Attributes = optional_;
    const std::vector<int> slotList = dataSlots();
    for (int slot : slotList) {
        const TField* f = Fields().SlotField(slot);
        TPacketField pf;
        pf.Name = f->FieldName();
        pf.DataType = f->DataType();
        pf.Size = f->Size();
        pf.Required = f->Required;
        pf.ReadOnly = f->ReadOnly;
        pf.ProviderFlags = f->ProviderFlags;
        pf.Attributes = f->Attributes;
        p.Fields.push_back(std::move(pf));
    }
    if (!store_) return p;
    auto pick = [&](const std::vector<Variant>& rec) {
        std::vector<Variant> out;
        out.reserve(slotList.size());
        for (int slot : slotList) out.push_back(rec.at(static_cast<size_t>(slot)));
        return out;
    };
    auto add = [&](TRecId id) {
        const Store::Rec& r = std::as_const(store_->recs).at(id);
        const TPackedValues& orig = std::as_const(store_->recs).orig(id);
        if (r.status == usDeleted) {
            p.Rows.push_back(TPacketRow{usDeleted, id, pick(orig.empty() ? r.cur : orig), {}});
            return;
        }
        TPacketRow row;
        row.Status = withLog ? r.status : usUnmodified;
        row.RowId = id;
        row.Values = pick(r.cur);
        if (row.Status == usModified) row.Original = pick(orig);
        p.Rows.push_back(std::move(row));
    };
    if (changesOnly) {
        // The server applies the rows in the packet's order: a key deleted and
        // entered again, or moved to another row, only goes in the user's order.
        for (TRecId id : changedInOrder()) add(id);
        return p;
    }
    // Deletions first: a log read back from the packet sends them before a key comes back.
    if (withLog)
        for (TRecId id : store_->deleted) add(id);
    for (TRecId id : store_->order) add(id);
    return p;
}

Variant TClientDataSet::Data() const {
    if (!Active()) return Variant::Null();
    return packetOf(false, true).ToVariant();
}

Variant TClientDataSet::Delta() const {
    if (!Active()) return Variant::Null();
    return packetOf(true, true).ToVariant();
}

void TClientDataSet::SetData(const Variant& packet) {
    if (Active()) Close();
    if (packet.IsEmptyOrNull()) return;
    pending_ = std::make_unique<TPacketReader>(TDataPacket::VariantToBytes(packet));
    DestroyFields();  // fields made for the old metadata
    try {
        Open();
    } catch (...) {
        pending_.reset();
        throw;
    }
}

void TClientDataSet::SaveToFile(const String& fileName) const {
    CheckActive();
    TDataPacket p = packetOf(false, true);
    if (params_.Count() > 0) p.SetAttribute(QStringLiteral("PARAMS"), params_.Pack());
    QFile f(fileName);
    const QByteArray bytes = p.Encode();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw rtl::EInOutError(mensagens::Texto(mensagens::kNaoGravaArquivo).arg(fileName));
}

void TClientDataSet::LoadFromFile(const String& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) throw rtl::EInOutError(mensagens::Texto(mensagens::kNaoAbreArquivo).arg(fileName));
    TPacketReader p(f.readAll());
    const Variant params = FindAttribute(p.Attributes, QStringLiteral("PARAMS"));
    p.Attributes.erase(std::remove_if(p.Attributes.begin(), p.Attributes.end(),
                                      [](const auto& a) { return a.first.compare(QLatin1String("PARAMS"), Qt::CaseInsensitive) == 0; }),
                       p.Attributes.end());
    if (Active()) Close();
    if (params.IsArray()) {
        params_.Clear();
        params_.Unpack(params);
    }
    pending_ = std::make_unique<TPacketReader>(std::move(p));
    DestroyFields();
    try {
        Open();
    } catch (...) {
        pending_.reset();
        throw;
    }
}

Variant TClientDataSet::GetOptionalParam(const String& name) const { return FindAttribute(optional_, name); }

void TClientDataSet::SetOptionalParam(const String& name, const Variant& value) { PutAttribute(optional_, name, value); }

// ------------------------------------------------ change log

std::vector<TRecId> TClientDataSet::changedInOrder() const {
    std::vector<TRecId> out;
    if (!store_) return out;
    std::unordered_set<TRecId> seen;
    auto take = [&](TRecId id) {
        const auto it = std::as_const(store_->recs).find(id);
        if (it == store_->recs.end() || it->second.status == usUnmodified || !seen.insert(id).second) return;
        out.push_back(id);
    };
    for (const Store::Undo& u : store_->undo) take(u.id);
    // Changes that came without a log entry: deletions first, as their keys may come back.
    for (TRecId id : store_->deleted) take(id);
    for (TRecId id : store_->order) take(id);
    return out;
}

std::vector<int> TClientDataSet::keySlots() const {
    std::vector<int> keys, all;
    for (int slot : dataSlots()) {
        const TField* f = Fields().SlotField(slot);
        if (f->ProviderFlags & pfInKey) keys.push_back(slot);
        if (f->DataType() != ftBlob && f->DataType() != ftMemo) all.push_back(slot);
    }
    return keys.empty() ? all : keys;
}

bool TClientDataSet::hasKeyFields() const {
    for (int slot : dataSlots())
        if (Fields().SlotField(slot)->ProviderFlags & pfInKey) return true;
    return false;
}

std::vector<std::pair<String, Variant>> TClientDataSet::valuesByName(const TPackedValues& v) const {
    std::vector<std::pair<String, Variant>> out;
    for (int slot : dataSlots())
        if (static_cast<size_t>(slot) < v.size()) out.emplace_back(Fields().SlotField(slot)->FieldName(), v.at(static_cast<size_t>(slot)));
    return out;
}

TClientDataSet::TPlace TClientDataSet::CurrentPlace() const {
    TPlace p;
    if (!Active() || !store_ || CurrentId() < 0) return p;
    p.values = valuesByName(std::as_const(store_->recs).at(CurrentId()).cur);
    p.recNo = RecNo();
    return p;
}

TClientDataSet::TMark TClientDataSet::CurrentMark() const {
    TMark m;
    if (!Active() || !store_ || CurrentId() < 0) return m;
    m.store = store_;
    m.id = CurrentId();
    m.recNo = RecNo();
    return m;
}

TClientDataSet::TPlace TClientDataSet::PlaceOf(const TMark& mark) const {
    TPlace p;
    // Data replaced since the mark: where the cursor stands now is all there is.
    if (!mark.store || mark.store.get() != store_.get()) {
        p = CurrentPlace();
    } else {
        p.values = valuesByName(std::as_const(store_->recs).at(mark.id).cur);
        p.recNo = mark.recNo;
    }
    // Without a key, duplicates make its own values no proof of its place:
    // every row up to it is noted.
    if (p.values.empty() || hasKeyFields()) return p;
    std::vector<const TField*> fields;
    for (int k : keySlots()) {
        fields.push_back(Fields().SlotField(k));
        p.rowFields.push_back(fields.back()->FieldName());
    }
    for (int i = 0; i < p.recNo && i < RecordCount(); ++i) {
        std::vector<Variant>& row = p.rows.emplace_back();
        for (const TField* f : fields) row.push_back(RecordValue(i, f));
    }
    return p;
}

void TClientDataSet::Reopen() {
    if (Active()) CheckBrowseMode();
    ReopenAt(CurrentPlace());
}

void TClientDataSet::ReopenAt(const TPlace& place, bool exact) {
    if (!Active()) {
        Open();
        return;
    }
    CheckBrowseMode();
    // The clones follow once the new data is in, however this ends.
    struct Follow {
        TClientDataSet* ds;
        std::shared_ptr<Store> from;
        ~Follow() { ds->clonesFollow(from); }
    } follow{this, store_};
    // The changes by field name, as the fields may be made anew.
    // Each goes back to its own place: a changed row to the row that came at
    // the same place from the server (copies alike would otherwise take it),
    // an inserted one before the row that followed it.
    struct Kept {
        TUpdateStatus status = usUnmodified;
        std::vector<std::pair<String, Variant>> cur, orig;
        int at = -1;   // the place among the server's rows of the row, or of the one that followed
        size_t seq = 0;  // an inserted record's place among the records
        std::vector<std::pair<String, Variant>> next;  // the values of the row that followed
        bool saved = false;  // inserted and saved: cur holds what the server holds
    };
    std::vector<Kept> kept;
    // With records inserted and saved: the old data's rows from the server, in
    // its order, and the slots of their fields by name.
    std::shared_ptr<const Store> old = store_ && !store_->saved.empty() ? store_ : nullptr;
    std::vector<TRecId> oldServed;
    std::vector<std::pair<String, int>> oldSlots;
    const std::vector<TRecId> changed = changedInOrder();
    if (!changed.empty() || old) {
        const Store& st = *store_;
        auto fromServer = [&](TRecId id) {
            return std::as_const(st.recs).at(id).status != usInserted && !st.saved.count(id);
        };
        // Ids count up as rows come: the server's rows in id order are in its order.
        std::vector<TRecId>& served = oldServed;
        for (TRecId id : st.order)
            if (fromServer(id)) served.push_back(id);
        for (TRecId id : st.deleted)
            if (fromServer(id)) served.push_back(id);
        std::sort(served.begin(), served.end());
        for (int slot : dataSlots()) oldSlots.emplace_back(Fields().SlotField(slot)->FieldName(), slot);
        auto placeOf = [&](TRecId id) {
            const auto it = std::lower_bound(served.begin(), served.end(), id);
            return it != served.end() && *it == id ? static_cast<int>(it - served.begin()) : -1;
        };
        // The row that followed an inserted record may since be deleted: it
        // still marks the place, as rows fetched after it do not.
        std::unordered_map<TRecId, std::pair<size_t, TRecId>> inserted;  // seq, the server's row after it
        const std::vector<TRecId> all = st.orderWithDeleted();
        TRecId after = -1;
        for (size_t i = all.size(); i-- > 0;) {
            if (fromServer(all[i])) after = all[i];
            else inserted[all[i]] = {i, after};
        }
        auto follows = [&](Kept& k, TRecId id) {
            if (const auto it = inserted.find(id); it != inserted.end()) {
                k.seq = it->second.first;
                if (const TRecId n = it->second.second; n >= 0) {
                    k.at = placeOf(n);
                    const TPackedValues& o = std::as_const(st.recs).orig(n);
                    k.next = valuesByName(o.empty() ? std::as_const(st.recs).at(n).cur : o);
                }
            }
        };
        for (TRecId id : st.order) {
            if (!st.saved.count(id)) continue;
            const Store::Rec& r = std::as_const(st.recs).at(id);
            const TPackedValues& orig = std::as_const(st.recs).orig(id);
            Kept k{};
            k.status = usInserted;
            k.cur = valuesByName(orig.empty() ? r.cur : orig);
            k.saved = true;
            follows(k, id);
            kept.push_back(std::move(k));
        }
        for (TRecId id : changed) {
            const Store::Rec& r = std::as_const(st.recs).at(id);
            const TPackedValues& orig = std::as_const(st.recs).orig(id);
            Kept k{};
            k.status = r.status;
            k.cur = valuesByName(r.cur);
            k.orig = valuesByName(orig.empty() ? r.cur : orig);
            if (r.status != usInserted) k.at = placeOf(id);
            else follows(k, id);
            kept.push_back(std::move(k));
        }
    }
    // Should the new data not come, the old stays with its changes.
    const Variant before = changed.empty() ? Variant() : Data();
    Close();
    try {
        Open();
    } catch (...) {
        if (!changed.empty()) SetData(before);
        throw;
    }
    // Data that came back with its own log (a file saved at the close) has them already.
    if (!store_ || (!changed.empty() && ChangeCount() > 0)) return;

    const std::vector<int> keys = keySlots();
    auto valuesOf = [this](const std::vector<std::pair<String, Variant>>& named, const std::vector<Variant>& base) {
        std::vector<Variant> v = base;
        for (const auto& [name, value] : named)
            if (const TField* f = FindField(name); f && f->FieldKind() == fkData) v[static_cast<size_t>(f->Slot())] = value;
        return v;
    };
    // The record of the new data holding these key values, fetching further packets when needed.
    auto sameKeys = [&](TRecId id, const std::vector<Variant>& v) {
        const Store::Rec& r = std::as_const(store_->recs).at(id);
        for (int k : keys)
            if (CompareValues(r.cur.at(static_cast<size_t>(k)), v[static_cast<size_t>(k)]) != 0) return false;
        return true;
    };
    auto find = [&](const std::vector<Variant>& v, bool unchangedOnly) -> TRecId {
        size_t from = 0;
        for (;;) {
            const std::vector<TRecId>& order = store_->order;
            for (size_t i = from; i < order.size(); ++i) {
                const Store::Rec& r = std::as_const(store_->recs).at(order[i]);
                if (unchangedOnly && r.status != usUnmodified) continue;
                bool same = true;
                for (int k : keys)
                    if (CompareValues(r.cur.at(static_cast<size_t>(k)), v[static_cast<size_t>(k)]) != 0) same = false;
                if (same) return order[i];
            }
            from = order.size();
            if (!hasMore_ || fetchPacket(false) == 0) return -1;
        }
    };
    Store& st = *store_;
    // A record the new data no longer holds: the change keeps its own copy.
    auto keptAside = [&](const std::vector<Variant>& orig) {
        const TRecId id = InternalInsertRecord(-1, orig);
        st.recs.at(id).status = usUnmodified;
        dropUndo(id);
        return id;
    };
    // The new data's rows as the server sent them, as far as the places noted reach.
    int farthest = -1;
    for (const Kept& k : kept) farthest = std::max(farthest, k.at);
    while (static_cast<int>(store_->order.size()) <= farthest && hasMore_ && fetchPacket(false) > 0) {
    }
    const std::vector<TRecId> served = kept.empty() ? std::vector<TRecId>() : store_->order;
    // The row at a noted place when it still holds the values it had, else the first such row.
    auto rowAt = [&](int at, const std::vector<Variant>& v, bool unchangedOnly) -> TRecId {
        if (at >= 0 && at < static_cast<int>(served.size())) {
            const TRecId id = served[static_cast<size_t>(at)];
            const auto it = std::as_const(store_->recs).find(id);
            if (it != store_->recs.end() && (!unchangedOnly || it->second.status == usUnmodified) &&
                std::find(store_->order.begin(), store_->order.end(), id) != store_->order.end() && sameKeys(id, v))
                return id;
        }
        return find(v, unchangedOnly);
    };
    // The row each inserted record goes before, found while the rows hold the
    // server's values: an edit laid back on it below changes them.
    std::vector<TRecId> followers(kept.size(), -1);
    for (size_t i = 0; i < kept.size(); ++i)
        if (kept[i].status == usInserted && !kept[i].next.empty())
            followers[i] = rowAt(kept[i].at, valuesOf(kept[i].next, nullRecord_), false);
    std::unordered_map<TRecId, size_t> placed;  // inserted records laid back, by their old place
    // Where an inserted record goes: before the row that followed it, after
    // the records inserted before that row that stood before it.
    auto placeFor = [&](size_t i) {
        TRecId before = followers[i];
        if (before >= 0) {
            auto it = std::find(store_->order.begin(), store_->order.end(), before);
            while (it != store_->order.begin()) {
                const auto p = placed.find(*(it - 1));
                if (p == placed.end() || p->second < kept[i].seq) break;
                --it;
            }
            before = it == store_->order.end() ? -1 : *it;
        }
        return before;
    };
    // A record inserted and saved comes with the new data at the server's own
    // place: that row goes where the record stood, so that a walk meets it
    // there and not a second time. It is the first row alike that is not at
    // the place of an old row alike (the server's order keeps those).
    {
        std::vector<int> oldKeys;  // the old slot of each key slot, -1 when the field is new
        for (int k : keys) {
            const String name = Fields().SlotField(k)->FieldName();
            const auto s = std::find_if(oldSlots.begin(), oldSlots.end(), [&](const auto& p) { return p.first == name; });
            oldKeys.push_back(s == oldSlots.end() ? -1 : s->second);
        }
        auto sameAsOld = [&](size_t at, TRecId id) {
            if (!old || at >= oldServed.size()) return false;
            const Store::Rec& o = std::as_const(old->recs).at(oldServed[at]);
            const TPackedValues& oo = std::as_const(old->recs).orig(oldServed[at]);
            const TPackedValues& ov = oo.empty() ? o.cur : oo;
            const Store::Rec& r = std::as_const(store_->recs).at(id);
            for (size_t j = 0; j < keys.size(); ++j)
                if (oldKeys[j] < 0 || CompareValues(ov.at(static_cast<size_t>(oldKeys[j])), r.cur.at(static_cast<size_t>(keys[j]))) != 0)
                    return false;
            return true;
        };
        std::vector<TRecId> copies(kept.size(), -1);
        std::unordered_set<TRecId> taken;
        for (size_t i = 0; i < kept.size(); ++i) {
            if (!kept[i].saved) continue;
            const std::vector<Variant> v = valuesOf(kept[i].cur, nullRecord_);
            for (size_t at = 0; copies[i] < 0;) {
                for (; at < store_->order.size() && copies[i] < 0; ++at) {
                    const TRecId id = store_->order[at];
                    if (!taken.count(id) && sameKeys(id, v) && !sameAsOld(at, id)) copies[i] = id;
                }
                if (copies[i] < 0 && (!hasMore_ || fetchPacket(false) == 0)) break;
            }
            if (copies[i] >= 0) taken.insert(copies[i]);
        }
        for (size_t i = 0; i < kept.size(); ++i) {
            if (copies[i] < 0) continue;
            store_->eraseFrom(store_->order, copies[i]);
            store_->placeBefore(copies[i], placeFor(i));
            placed[copies[i]] = kept[i].seq;
            st.saved.insert(copies[i]);
        }
    }
    old.reset();
    for (size_t i = 0; i < kept.size(); ++i) {
        const Kept& k = kept[i];
        if (k.saved) continue;
        const std::vector<Variant> orig = valuesOf(k.orig, nullRecord_);
        const TRecId found = k.status == usInserted ? -1 : rowAt(k.at, orig, true);
        switch (k.status) {
        case usInserted:
            placed[InternalInsertRecord(placeFor(i), valuesOf(k.cur, nullRecord_))] = k.seq;
            break;
        case usModified: {
            const TRecId id = found >= 0 ? found : keptAside(orig);
            Store::Rec& r = st.recs.at(id);
            st.undo.push_back({id, ukModify, r.cur, usUnmodified, -1});
            r.cur = valuesOf(k.cur, r.cur.values());
            st.recs.orig(id) = orig;
            r.status = usModified;
            break;
        }
        case usDeleted: {
            const TRecId id = found >= 0 ? found : keptAside(orig);
            InternalDeleteRecord(id);
            st.recs.orig(id) = orig;
            break;
        }
        case usUnmodified: break;
        }
    }
    if (!kept.empty()) DataChanged(-1);
    // The changes laid back may leave none of the rows read so far: the next
    // ones come, as the cursor needs a row to stand on.
    while (Active() && IsEmpty() && hasMore_ && FetchOnDemand) {
        const size_t had = store_->order.size();
        if (fetchPacket(false) == 0) break;
        RecordsFetched(had);
    }
    if (place.values.empty() || !Active()) return;
    // Back where it stood: a walk through the rows meets none twice and skips none.
    if (hasKeyFields()) {
        const TRecId back = find(valuesOf(place.values, nullRecord_), false);
        if (back >= 0) DataChanged(back);
    } else {
        // Without a key only its place finds it, and only while the rows
        // before it are the ones that were there: else a walk would meet a
        // row twice or skip one.
        if (place.recNo > 1) TDataSet::MoveBy(place.recNo - 1);
        if (!exact) return;
        const std::vector<Variant> v = valuesOf(place.values, nullRecord_);
        bool same = CurrentId() >= 0 && RecNo() == place.recNo;
        for (int k : keys)
            if (same && CompareValues(std::as_const(store_->recs).at(CurrentId()).cur.at(static_cast<size_t>(k)),
                                      v[static_cast<size_t>(k)]) != 0)
                same = false;
        std::vector<const TField*> fields;
        for (const String& name : place.rowFields) fields.push_back(FindField(name));
        for (size_t i = 0; same && i < place.rows.size(); ++i)
            for (size_t j = 0; same && j < fields.size(); ++j)
                same = fields[j] && CompareValues(RecordValue(static_cast<int>(i), fields[j]), place.rows[i][j]) == 0;
        if (!same) {
            // A caller that goes on would walk the new rows from another one's place.
            TDataSet::First();
            throw EDatabaseError(mensagens::Texto(mensagens::kLugarPerdido).arg(place.recNo));
        }
    }
}

int TClientDataSet::ChangeCount() const {
    if (!store_) return 0;
    int n = static_cast<int>(store_->deleted.size());
    for (TRecId id : store_->order)
        if (std::as_const(store_->recs).at(id).status != usUnmodified) ++n;
    return n;
}

TUpdateStatus TClientDataSet::UpdateStatus() const {
    if (!Active()) return usUnmodified;
    if (State() == dsInsert) return usInserted;
    followShared();
    const TRecId id = CurrentId();
    return id < 0 ? usUnmodified : std::as_const(store_->recs).at(id).status;
}

void TClientDataSet::dropUndo(TRecId id) {
    auto& u = store_->undo;
    u.erase(std::remove_if(u.begin(), u.end(), [id](const Store::Undo& e) { return e.id == id; }), u.end());
}

void TClientDataSet::merge(TRecId id) {
    auto it = store_->recs.find(id);
    if (it == store_->recs.end()) return;
    if (it->second.status == usDeleted) {
        store_->eraseFrom(store_->deleted, id);
        store_->recs.erase(id);
        store_->saved.erase(id);
    } else {
        if (it->second.status == usInserted) store_->saved.insert(id);
        it->second.status = usUnmodified;
        store_->recs.dropOrig(id);
    }
    dropUndo(id);
}

void TClientDataSet::revert(TRecId id) {
    auto it = store_->recs.find(id);
    if (it == store_->recs.end()) return;
    Store::Rec& r = it->second;
    switch (r.status) {
    case usInserted:
        store_->eraseFrom(store_->order, id);
        store_->recs.erase(id);
        break;
    case usModified:
        r.cur = std::move(store_->recs.orig(id));
        store_->recs.dropOrig(id);
        r.status = usUnmodified;
        break;
    case usDeleted: {
        // Back where the log says it was, else at the end.
        TRecId before = -1;
        for (const Store::Undo& e : store_->undo)
            if (e.id == id && e.kind == ukDelete) before = store_->neighbourOf(e);
        r.cur = std::move(store_->recs.orig(id));
        store_->recs.dropOrig(id);
        r.status = usUnmodified;
        store_->eraseFrom(store_->deleted, id);
        store_->placeBefore(id, before);
        break;
    }
    case usUnmodified: break;
    }
    dropUndo(id);
}

void TClientDataSet::MergeChangeLog() {
    CheckBrowseMode();
    std::vector<TRecId> ids = store_->deleted;
    for (TRecId id : store_->order) ids.push_back(id);
    for (TRecId id : ids) merge(id);
    store_->undo.clear();
    DataChanged(CurrentId());
}

void TClientDataSet::CancelUpdates() {
    // An edit in progress is one of the changes dropped, not posted first: a
    // record that cannot be posted (a required field emptied) must not stop it.
    Cancel();
    CheckBrowseMode();
    TRecId touched = -1;
    while (store_->undoOne(touched)) {
    }
    // Changes that came without a log entry (loaded with LogChanges off, for example).
    std::vector<TRecId> ids = store_->deleted;
    for (TRecId id : store_->order) ids.push_back(id);
    for (TRecId id : ids) revert(id);
    DataChanged(CurrentId());
}

bool TClientDataSet::UndoLastChange(bool FollowChange) {
    CheckBrowseMode();
    TRecId touched = -1;
    if (!store_->undoOne(touched)) return false;
    DataChanged(FollowChange && touched >= 0 ? touched : CurrentId());
    return true;
}

void TClientDataSet::RevertRecord() {
    CheckBrowseMode();
    const TRecId id = CurrentId();
    if (id < 0) return;
    revert(id);
    DataChanged(id);
}

// ------------------------------------------------ provider

Variant TClientDataSet::DoGetRecords(int Count, int& RecsOut, int Options, const String& commandText, Variant& params) {
    IAppServer* server = AppServer();
    if (!server) DatabaseError(mensagens::Texto(mensagens::kSemServidorRemoto));
    if (providerName_.isEmpty()) DatabaseError(mensagens::Texto(mensagens::kSemProvedorOuPacote));
    Variant ownerData;
    if (BeforeGetRecords) BeforeGetRecords(this, ownerData);
    Variant result = server->AS_GetRecords(providerName_, Count, RecsOut, Options, commandText, params, ownerData);
    if (AfterGetRecords) AfterGetRecords(this, ownerData);
    return result;
}

int TClientDataSet::fetchPacket(bool first) {
    const int count = first ? PacketRecords : (PacketRecords > 0 ? PacketRecords : -1);
    const int options = first ? (grMetaData | grReset) : 0;
    int recsOut = -1;
    Variant params = params_.Pack();
    const Variant result = DoGetRecords(count, recsOut, options, CommandText, params);
    if (params.IsArray()) params_.Unpack(params);
    const QByteArray bytes = TDataPacket::VariantToBytes(result);
    if (first) lastHeader_.reset();
    std::optional<TPacketReader> p;
    if (lastHeader_) p = TPacketReader::AfterHeader(bytes, lastHeader_->bytes, lastHeader_->fields.size());
    const bool sameHeader = p.has_value();
    if (!sameHeader) p.emplace(bytes);
    const int rows = p->RowCount();
    if (recsOut < 0) recsOut = rows;
    hasMore_ = count == 0 || (count > 0 && recsOut >= count);
    if (sameHeader) loadRows(*p, &lastHeader_->fields);
    else if (first) pending_ = std::make_unique<TPacketReader>(std::move(*p));
    else loadRows(*p);
    return rows;
}

bool TClientDataSet::InternalHasMore() const {
    // A clone's rows come while its source's do, and while they are still its own.
    if (cloneSource_)
        return FetchOnDemand && cloneSource_->Active() && cloneSource_->store_ == store_ && cloneSource_->InternalHasMore();
    return hasMore_ && FetchOnDemand;
}

bool TClientDataSet::InternalFetchMore() {
    if (cloneSource_) {
        if (!InternalHasMore()) return false;
        const std::shared_ptr<Store> shared = store_;
        const size_t had = shared->order.size();
        cloneSource_->InternalFetchMore();
        return store_ == shared && shared->order.size() > had;
    }
    if (!hasMore_) return false;
    return fetchPacket(false) > 0;
}

int TClientDataSet::GetNextPacket() {
    CheckActive();
    if (!hasMore_) return 0;
    const size_t had = InternalRecordOrder().size();
    const int n = fetchPacket(false);
    if (n > 0) RecordsFetched(had);
    return n;
}

void TClientDataSet::InternalRefresh() {
    if (providerName_.isEmpty() || !HasAppServer()) return;
    if (ChangeCount() > 0) DatabaseError(mensagens::Texto(mensagens::kAplicarAntesDeAtualizar));
    auto fresh = std::make_shared<Store>();
    std::swap(store_, fresh);
    try {
        fetchPacket(true);
        loadRows(*pending_);
        pending_.reset();
    } catch (...) {
        store_ = fresh;
        pending_.reset();
        throw;
    }
    // The data read anew is this cursor's alone.
    FollowChanges(nullptr);
}

Variant TClientDataSet::DoApplyUpdates(const Variant& delta, int MaxErrors, int& ErrorCount) {
    IAppServer* server = AppServer();
    if (!server) DatabaseError(mensagens::Texto(mensagens::kSemServidorRemoto));
    if (providerName_.isEmpty()) DatabaseError(mensagens::Texto(mensagens::kSemProvedor));
    Variant ownerData;
    if (BeforeApplyUpdates) BeforeApplyUpdates(this, ownerData);
    Variant result = server->AS_ApplyUpdates(providerName_, delta, MaxErrors, ErrorCount, ownerData);
    if (AfterApplyUpdates) AfterApplyUpdates(this, ownerData);
    return result;
}

int TClientDataSet::ApplyUpdates(int MaxErrors) {
    CheckBrowseMode();
    if (ChangeCount() == 0) return 0;
    int errorCount = 0;
    const Variant result = DoApplyUpdates(Delta(), MaxErrors, errorCount);

    struct Refusal {
        TRecId id;
        String message;
        int code;
        Variant current;
    };
    std::vector<Refusal> refusals;
    if (result.IsArray())
        for (int i = result.LowBound(); i <= result.HighBound(); ++i) {
            const Variant& e = result[i];
            if (!e.IsArray() || e.Count() < 2) continue;
            const int lo = e.LowBound();
            refusals.push_back(Refusal{e[lo].AsInt64(), rtl::VarToStr(e[lo + 1]), e.Count() > 2 ? e[lo + 2].AsInteger() : 0,
                                       e.Count() > 3 ? e[lo + 3] : Variant()});
        }
    if (errorCount < static_cast<int>(refusals.size())) errorCount = static_cast<int>(refusals.size());

    // What the server took is merged, unless it rolled everything back.
    const bool rolledBack = MaxErrors >= 0 && errorCount > MaxErrors;
    if (!rolledBack) {
        std::unordered_set<TRecId> refused;
        for (const Refusal& r : refusals) refused.insert(r.id);
        std::vector<TRecId> ids = store_->deleted;
        for (TRecId id : store_->order) ids.push_back(id);
        for (TRecId id : ids)
            if (!refused.count(id)) merge(id);
    }

    const std::vector<int> slotList = dataSlots();
    try {
        for (const Refusal& ref : refusals) {
            const auto it = store_->recs.find(ref.id);
            if (it == store_->recs.end()) continue;
            const TUpdateStatus st = it->second.status;
            const TUpdateKind kind = st == usInserted ? ukInsert : (st == usDeleted ? ukDelete : ukModify);
            TReconcileAction action = raSkip;
            reconcileCur_.assign(static_cast<size_t>(Fields().SlotCount()), Variant());
            if (ref.current.IsArray())
                for (size_t k = 0; k < slotList.size() && static_cast<int>(k) < ref.current.Count(); ++k)
                    reconcileCur_[static_cast<size_t>(slotList[k])] = ref.current[ref.current.LowBound() + static_cast<int>(k)];
            if (OnReconcileError) {
                EReconcileError e(ref.message, ref.code);
                reconcileId_ = ref.id;
                PeekScope peek(this, ref.id, State());
                OnReconcileError(this, e, kind, action);
                reconcileId_ = -1;
            }
            if (action == raAbort) break;
            switch (action) {
            case raMerge: merge(ref.id); break;
            case raCancel: revert(ref.id); break;
            case raRefresh:
                revert(ref.id);
                if (ref.current.IsArray()) {
                    auto rit = store_->recs.find(ref.id);
                    if (rit != store_->recs.end())
                        for (int slot : slotList)
                            if (!reconcileCur_[static_cast<size_t>(slot)].IsEmpty())
                                rit->second.cur.set(static_cast<size_t>(slot), reconcileCur_[static_cast<size_t>(slot)]);
                }
                break;
            default: break;  // skip and correct keep the change for the next apply
            }
        }
    } catch (...) {
        reconcileId_ = -1;
        DataChanged(CurrentId());
        throw;
    }
    reconcileId_ = -1;
    DataChanged(CurrentId());
    return errorCount;
}

Variant TClientDataSet::GetOldFieldValue(const TField* field) const {
    const int slot = field->Slot();
    const TRecId id = reconcileId_ >= 0 ? reconcileId_ : CurrentId();
    if (slot < 0 || !store_ || id < 0 || (field->FieldKind() != fkData && field->FieldKind() != fkInternalCalc))
        return GetFieldValue(field);
    const auto it = std::as_const(store_->recs).find(id);
    if (it == store_->recs.end()) return Variant::Null();
    const Store::Rec& r = it->second;
    if (r.status == usInserted) return Variant::Null();
    const TPackedValues& orig = std::as_const(store_->recs).orig(id);
    return (orig.empty() ? r.cur : orig).at(static_cast<size_t>(slot));
}

Variant TClientDataSet::GetCurFieldValue(const TField* field) const {
    const int slot = field->Slot();
    if (reconcileId_ >= 0 && slot >= 0 && static_cast<size_t>(slot) < reconcileCur_.size())
        return reconcileCur_[static_cast<size_t>(slot)];
    return Variant();
}

void TClientDataSet::SetNewFieldValue(TField* field, const Variant& v) {
    if (reconcileId_ < 0) {
        TDataSet::SetNewFieldValue(field, v);
        return;
    }
    const auto it = store_->recs.find(reconcileId_);
    if (it != store_->recs.end() && field->Slot() >= 0) it->second.cur.set(static_cast<size_t>(field->Slot()), v);
}

void TClientDataSet::FetchParams() {
    IAppServer* server = AppServer();
    if (!server) DatabaseError(mensagens::Texto(mensagens::kSemServidorRemoto));
    Variant ownerData;
    const Variant result = server->AS_GetParams(providerName_, ownerData);
    params_.Clear();
    params_.Unpack(result);
}

void TClientDataSet::Execute() {
    IAppServer* server = AppServer();
    if (!server) DatabaseError(mensagens::Texto(mensagens::kSemServidorRemoto));
    Variant ownerData;
    Variant params = params_.Pack();
    if (BeforeExecute) BeforeExecute(this, ownerData);
    server->AS_Execute(providerName_, CommandText, params, ownerData);
    if (params.IsArray()) params_.Unpack(params);
    if (AfterExecute) AfterExecute(this, ownerData);
}

Variant TClientDataSet::DataRequest(const Variant& data) {
    IAppServer* server = AppServer();
    if (!server) DatabaseError(mensagens::Texto(mensagens::kSemServidorRemoto));
    return server->AS_DataRequest(providerName_, data);
}

// ------------------------------------------------ indexes and clones

void TClientDataSet::AddIndex(const String& name, const String& fields, TIndexOptions options, const String& descFields,
                              const String& caseInsFields) {
    if (Active())
        for (const String& n : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) FieldByName(n.trimmed());
    TIndexDef& d = IndexDefs().Add(name, fields, options);
    d.DescFields = descFields;
    d.CaseInsFields = caseInsFields;
}

void TClientDataSet::DeleteIndex(const String& name) {
    const int i = IndexDefs().IndexOf(name);
    if (i < 0) DatabaseError(mensagens::Texto(mensagens::kIndiceNaoEncontrado).arg(name));
    if (IndexName().compare(name, Qt::CaseInsensitive) == 0) SetIndexName(String());
    IndexDefs().Delete(i);
}

void TClientDataSet::CloneCursor(TClientDataSet* source, bool reset, bool keepSettings) {
    if (!source || !source->Active()) DatabaseError(mensagens::Texto(mensagens::kClonarFechado));
    if (Active()) Close();
    DestroyFields();
    FieldDefs().Clear();
    for (int i = 0; i < source->FieldDefs().Count(); ++i) {
        const TFieldDef& s = source->FieldDefs()[i];
        FieldDefs().Add(s.Name, s.DataType, s.Size, s.Required) = s;
    }
    // One field per source field, so that records line up slot by slot.
    for (int i = 0; i < source->Fields().SlotCount(); ++i) {
        const TField* sf = source->Fields().SlotField(i);
        if (!sf) continue;
        const TFieldDef* def = FieldDefs().Find(sf->FieldName());
        TField* f = nullptr;
        if (def && sf->FieldKind() == fkData) {
            f = def->CreateField(this, this);
        } else {
            TFieldDef tmp;
            tmp.Name = sf->FieldName();
            tmp.DataType = sf->DataType();
            tmp.Size = sf->Size();
            f = tmp.CreateField(this, this);
            f->SetFieldKind(sf->FieldKind());
        }
        MarkDefaultField(f);
    }
    store_ = source->store_;
    created_ = true;
    setCloneSource(source);
    if (!reset && keepSettings) {
        SetFilter(source->Filter());
        SetFilterOptions(source->FilterOptions());
        SetFiltered(source->Filtered());
        for (int i = 0; i < source->IndexDefs().Count(); ++i)
            if (IndexDefs().IndexOf(source->IndexDefs().Items(i).Name) < 0) IndexDefs().Add(source->IndexDefs().Items(i).Name, "") = source->IndexDefs().Items(i);
        if (!source->IndexName().isEmpty()) SetIndexName(source->IndexName());
        else SetIndexFieldNames(source->IndexFieldNames());
        SetReadOnly(source->ReadOnly());
    }
    Open();
    // From now on each cursor follows what the other does to the records.
    const std::shared_ptr<const uint64_t> changes(store_, &store_->recs.Changes());
    FollowChanges(changes);
    source->FollowChanges(changes);
}

// ================================================================ published properties

namespace {

void publishClientDataSet() {
    using namespace classes::published;
    using C = TClientDataSet;
    const auto* cls = C::StaticClassInfo();
    using classes::RegisterProperty;
    RegisterProperty(cls, Str<C>(QStringLiteral("ProviderName"), &C::ProviderName, &C::SetProviderName));
    RegisterProperty(cls, Str<C>(QStringLiteral("CommandText"), &C::CommandText));
    RegisterProperty(cls, Str<C>(QStringLiteral("IndexFieldNames"), &C::IndexFieldNames, &C::SetIndexFieldNames));
    RegisterProperty(cls, Str<C>(QStringLiteral("IndexName"), &C::IndexName, &C::SetIndexName));
    RegisterProperty(cls, Str<C>(QStringLiteral("MasterFields"), &C::MasterFields, &C::SetMasterFields));
    RegisterProperty(cls, Int<C>(QStringLiteral("PacketRecords"), &C::PacketRecords));
    RegisterProperty(cls, Bool<C>(QStringLiteral("FetchOnDemand"), &C::FetchOnDemand));
    RegisterProperty(cls, Bool<C>(QStringLiteral("ReadOnly"), &C::ReadOnly, &C::SetReadOnly));
    RegisterProperty(cls, Object<C>(QStringLiteral("MasterSource"), QStringLiteral("TDataSource"), &C::MasterSource,
                                    &C::SetMasterSource));
    RegisterProperty(cls, Object<C>(QStringLiteral("RemoteServer"), QStringLiteral("TCustomRemoteServer"),
                                    &C::RemoteServer, &C::SetRemoteServer));
    RegisterProperty(cls, Object<C>(QStringLiteral("Params"), QStringLiteral("TParams"),
                                    [](const C& c) -> TObject* { return const_cast<TParams*>(&c.Params()); }));
    RegisterProperty(cls, Event<C>(QStringLiteral("OnReconcileError"), QStringLiteral("TReconcileErrorEvent"),
                                   &C::OnReconcileError));
    for (const auto& [name, handler] : {std::pair{"BeforeGetRecords", &C::BeforeGetRecords},
                                        {"AfterGetRecords", &C::AfterGetRecords},
                                        {"BeforeApplyUpdates", &C::BeforeApplyUpdates},
                                        {"AfterApplyUpdates", &C::AfterApplyUpdates},
                                        {"BeforeExecute", &C::BeforeExecute},
                                        {"AfterExecute", &C::AfterExecute}})
        RegisterProperty(cls, Event<C>(QString::fromLatin1(name), QStringLiteral("TRemoteEvent"), handler));
    classes::RegisterComponentClass<TClientDataSet>();
}

}  // namespace

void RegisterClientDataClasses() {
    static const bool done = [] {
        RegisterDataClasses();
        publishClientDataSet();
        return true;
    }();
    (void)done;
}

}  // namespace data
