// The client dataset: records in memory with a change log, filled from data
// packets (a provider of an application server, SetData, or a file), and
// sending its changes back as a delta.
#pragma once

#include "DB.h"
#include "DataPacket.h"

namespace data {

// The provider side of an application server. Packets are data packets as
// Variants (DataPacket.h); Params travel packed as TParams::Pack makes them.
// AS_ApplyUpdates answers the refused rows as an array of
//   [row id of the delta, message, error code, current values on the server (array by field, or Null)]
// and ErrorCount; when MaxErrors >= 0 and ErrorCount exceeds it, nothing was applied.
class IAppServer {
public:
    virtual ~IAppServer() = default;
    virtual Variant AS_ApplyUpdates(const String& ProviderName, const Variant& Delta, int MaxErrors, int& ErrorCount,
                                    Variant& OwnerData) = 0;
    virtual Variant AS_GetRecords(const String& ProviderName, int Count, int& RecsOut, int Options,
                                  const String& CommandText, Variant& Params, Variant& OwnerData) = 0;
    virtual Variant AS_DataRequest(const String& ProviderName, const Variant& Data) = 0;
    virtual Variant AS_GetProviderNames() = 0;
    virtual Variant AS_GetParams(const String& ProviderName, Variant& OwnerData) = 0;
    virtual Variant AS_RowRequest(const String& ProviderName, const Variant& Row, int RequestType, Variant& OwnerData) = 0;
    virtual void AS_Execute(const String& ProviderName, const String& CommandText, Variant& Params, Variant& OwnerData) = 0;
};

// AS_GetRecords options.
enum TGetRecordOption : int { grMetaData = 1, grReset = 2 };

// A connection to an application server; a descendant reaches the server.
class TCustomRemoteServer : public TComponent {
    OX_OBJECT(TCustomRemoteServer, TComponent)
public:
    explicit TCustomRemoteServer(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    bool Connected() const { return connected_; }
    virtual void SetConnected(bool v);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    // Connects when needed and returns the server; never null (raises instead).
    IAppServer* GetServer();

protected:
    virtual void DoConnect() {}
    virtual void DoDisconnect() {}
    // The server of an open connection.
    virtual IAppServer* AppServerOf() = 0;

private:
    bool connected_ = false;
};

// A refusal of one record by the server.
class EReconcileError : public EDatabaseError {
public:
    EReconcileError(const String& message, int errorCode, const String& context = String())
        : EDatabaseError(message), ErrorCode(errorCode), Context(context) {}
    int ErrorCode;
    String Context;
    rtl::String ClassName() const override { return QStringLiteral("EReconcileError"); }

protected:
    QStringList ancestry() const override {
        QStringList l = EDatabaseError::ancestry();
        l.prepend(QStringLiteral("EReconcileError"));
        return l;
    }
};

enum TReconcileAction { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };

class TClientDataSet;
// While it runs, the dataset reads the refused record: Value/NewValue what was sent,
// OldValue the original, CurValue the server's; SetNewValue corrects what will be sent again.
using TReconcileErrorEvent =
    std::function<void(TClientDataSet* DataSet, EReconcileError& E, TUpdateKind UpdateKind, TReconcileAction& Action)>;
using TRemoteEvent = std::function<void(TObject* Sender, Variant& OwnerData)>;

class TClientDataSet : public TDataSet {
    OX_OBJECT(TClientDataSet, TDataSet)
public:
    explicit TClientDataSet(TComponent* AOwner = nullptr);
    ~TClientDataSet() override;

    // Builds the fields from FieldDefs and opens the dataset empty.
    void CreateDataSet();
    // Removes every record; the dataset stays open.
    void EmptyDataSet();

    // ------------------------------------------------ packets
    // All records with the change log, as a data packet.
    Variant Data() const;
    // Replaces the data with a packet (its change log included) and opens; Null closes.
    void SetData(const Variant& packet);
    // The changed records only, with their update status and original values.
    Variant Delta() const;
    void SaveToFile(const String& fileName) const;
    void LoadFromFile(const String& fileName);
    Variant GetOptionalParam(const String& name) const;
    void SetOptionalParam(const String& name, const Variant& value);

    // ------------------------------------------------ change log
    bool LogChanges = true;
    int ChangeCount() const;
    TUpdateStatus UpdateStatus() const;  // of the current record
    void MergeChangeLog();
    void CancelUpdates();
    bool UndoLastChange(bool FollowChange);
    void RevertRecord();
    // Closes and opens again, reading the data anew; the pending changes are
    // laid over the new data and stay pending, each on the row at its own place
    // when that row still holds its values (else on the first row with its key),
    // an inserted record before the row that followed it (so too one inserted
    // and saved since the data was read: the server's row of it is moved
    // there); the cursor stays on its record when that record still exists,
    // and stands on a row even when the changes hide every row read so far.
    void Reopen();
    // Where the cursor stands: its record's values by field name and its RecNo.
    // Without a key, as PlaceOf notes it: the non-BLOB values of the rows from
    // the first to it, in order, as the only proof that a reopen finds it.
    struct TPlace {
        std::vector<std::pair<String, Variant>> values;
        int recNo = 0;
        std::vector<String> rowFields;
        std::vector<std::vector<Variant>> rows;
    };
    TPlace CurrentPlace() const;
    // The same noted cheaply, for a move that rarely needs it: the values are
    // read only when PlaceOf is asked, from the data the mark holds on to.
    struct TMark {
        std::shared_ptr<const void> store;  // held, so that a new store is never taken for it
        TRecId id = -1;
        int recNo = 0;
    };
    TMark CurrentMark() const;
    TPlace PlaceOf(const TMark& mark) const;
    // As Reopen, the cursor then on the record that stood at place: found by
    // its key values (fetching packets as needed), or by position without a
    // key. Exact, as a move that goes on from that record needs it: without a
    // key, a place whose rows up to it no longer hold the same values raises
    // EDatabaseError (the data is read anew all the same, the pending changes
    // laid over it, and the cursor left on the first record).
    void ReopenAt(const TPlace& place, bool exact = false);

    // ------------------------------------------------ provider
    String ProviderName() const { return providerName_; }
    void SetProviderName(const String& name);
    String CommandText;
    TParams& Params() { return params_; }
    const TParams& Params() const { return params_; }
    TCustomRemoteServer* RemoteServer() const { return remoteServer_; }
    void SetRemoteServer(TCustomRemoteServer* server);
    // The server used: the one set directly, else RemoteServer's.
    IAppServer* AppServer() const;
    void SetAppServer(IAppServer* server) { appServer_ = server; }
    bool HasAppServer() const { return appServer_ || remoteServer_; }
    int PacketRecords = -1;  // -1 all, 0 metadata only, n per packet
    bool FetchOnDemand = true;
    // Fetches the next packet; the number of records that came.
    int GetNextPacket();
    bool ReadOnly() const { return !CanModify(); }
    void SetReadOnly(bool v) { TDataSet::SetReadOnly(v); }
    // Sends the delta; the refused records go through OnReconcileError, the others are merged.
    int ApplyUpdates(int MaxErrors);
    void FetchParams();
    void Execute();
    virtual Variant DataRequest(const Variant& Data);

    // ------------------------------------------------ indexes
    void AddIndex(const String& name, const String& fields, TIndexOptions options = 0, const String& descFields = String(),
                  const String& caseInsFields = String());
    void DeleteIndex(const String& name);

    // Shares the source's records (not its pending edit) with its own cursor;
    // a walk past the rows fetched has the source fetch the next packets.
    void CloneCursor(TClientDataSet* source, bool reset, bool keepSettings = false);

    TReconcileErrorEvent OnReconcileError;
    TRemoteEvent BeforeGetRecords, AfterGetRecords, BeforeApplyUpdates, AfterApplyUpdates, BeforeExecute, AfterExecute;

    Variant GetOldFieldValue(const TField* field) const override;
    Variant GetCurFieldValue(const TField* field) const override;
    void SetNewFieldValue(TField* field, const Variant& v) override;

protected:
    // One fetch from the provider (the first one at open asks for metadata).
    virtual Variant DoGetRecords(int Count, int& RecsOut, int Options, const String& CommandText, Variant& Params);
    virtual Variant DoApplyUpdates(const Variant& Delta, int MaxErrors, int& ErrorCount);

    void InternalInitFieldDefs() override;
    void InternalOpen() override;
    void InternalClose() override;
    const std::vector<TRecId>& InternalRecordOrder() const override;
    const std::vector<Variant>& InternalRecordValues(TRecId id) const override;
    Variant InternalRecordValue(TRecId id, int slot) const override;
    bool InternalRecordIsNull(TRecId id, int slot) const override;
    bool InternalRecordCell(TRecId id, int slot, TCellView& out) const override;
    void InternalRecordCells(TRecId id, std::vector<TCellView>& out, std::vector<uint8_t>& ok) const override;
    TRecId InternalInsertRecord(TRecId before, std::vector<Variant> values) override;
    void InternalUpdateRecord(TRecId id, std::vector<Variant> values) override;
    void InternalDeleteRecord(TRecId id) override;
    bool InternalFetchMore() override;
    bool InternalHasMore() const override;
    void InternalRefresh() override;
    void Notification(TComponent* component, classes::TOperation operation) override;
    // Records or a packet are there already (no provider fetch is needed to open).
    bool HoldsData() const { return pending_ || created_ || store_; }
    // Another provider for the same data (the server forgot the old one): the
    // records and their changes stay.
    void ReplaceProvider(const String& name) { providerName_ = name; }

private:
    struct Store;
    TDataPacket packetOf(bool changesOnly, bool withLog) const;
    // fields: the packet's fields when p was read without its header.
    void loadRows(const TPacketReader& p, const std::vector<TPacketField>* fields = nullptr);
    int fetchPacket(bool first);
    std::vector<int> dataSlots() const;
    void dropUndo(TRecId id);
    void revert(TRecId id);
    void merge(TRecId id);
    // The changed records, each once, in the order of their first change.
    std::vector<TRecId> changedInOrder() const;
    // The data slots that identify a record: the key fields, else every non-BLOB field.
    std::vector<int> keySlots() const;
    bool hasKeyFields() const;
    std::vector<std::pair<String, Variant>> valuesByName(const TPackedValues& v) const;

    std::shared_ptr<Store> store_;
    std::unique_ptr<TPacketReader> pending_;  // the packet an open will load
    // The header of the last packet fetched: packets after it that begin with
    // the same bytes are not read field by field again.
    struct LastHeader {
        QByteArray bytes;
        std::vector<TPacketField> fields;
        // The slot of each field the packet's columns went to, as loadRows found them.
        struct Slot {
            const TField* field;
            TFieldKind kind;
            String name;
        };
        std::vector<Slot> kept;
        std::vector<int> from;
        bool slotsMatch(const TFields& now) const {
            if (kept.empty() || static_cast<int>(kept.size()) != now.SlotCount()) return false;
            for (size_t i = 0; i < kept.size(); ++i) {
                const TField* f = now.SlotField(static_cast<int>(i));
                if (f != kept[i].field || (f && (f->FieldKind() != kept[i].kind || f->FieldName() != kept[i].name)))
                    return false;
            }
            return true;
        }
        void keepSlots(const TFields& now, const std::vector<int>& columns) {
            kept.clear();
            for (int i = 0; i < now.SlotCount(); ++i) {
                const TField* f = now.SlotField(i);
                kept.push_back(Slot{f, f ? f->FieldKind() : fkData, f ? f->FieldName() : String()});
            }
            from = columns;
        }
    };
    std::optional<LastHeader> lastHeader_;
    bool created_ = false;
    bool hasMore_ = false;
    String providerName_;
    TParams params_;
    TCustomRemoteServer* remoteServer_ = nullptr;
    IAppServer* appServer_ = nullptr;
    // A clone's source: the cursor that fetches the shared records' packets.
    TClientDataSet* cloneSource_ = nullptr;
    std::vector<TClientDataSet*> clones_;  // the cursors cloned from this one
    void setCloneSource(TClientDataSet* source);
    // The source read its records anew (from): the clones on its old ones
    // take the new ones.
    void clonesFollow(const std::shared_ptr<Store>& from);
    void followSource(const std::shared_ptr<Store>& from);
    TAttributes optional_;
    std::vector<Variant> nullRecord_;
    mutable std::vector<Variant> unpacked_;  // the record InternalRecordValues last unpacked
    // reconciliation in progress
    TRecId reconcileId_ = -1;
    std::vector<Variant> reconcileCur_;
};

// Published properties of the client dataset and of the classes it builds on.
// Done once: by the framework's start-up, or by the first client dataset made.
void RegisterClientDataClasses();

}  // namespace data
