#include "DBClient.h"

namespace data {

TClientDataSet::TClientDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TClientDataSet::~TClientDataSet() {
    if (Active()) Close();
}

void TClientDataSet::CreateDataSet() {
    if (Active()) Close();
    if (FieldDefs().Count() == 0 && Fields().Count() == 0)
        DatabaseError(QStringLiteral("Missing data provider or data packet"));
    DestroyFields();
    CreateFields();
    records_.clear();
    created_ = true;
    Open();
}

void TClientDataSet::EmptyDataSet() {
    CheckActive();
    Cancel();
    records_.clear();
    First();
}

void TClientDataSet::InternalOpen() {
    // Without a provider the only data is what CreateDataSet laid out.
    if (!created_) DatabaseError(QStringLiteral("Missing data provider or data packet"));
}

void TClientDataSet::InternalClose() {
    // The records belong to the open dataset, as with a data packet.
    records_.clear();
    created_ = false;
}

const std::vector<Variant>& TClientDataSet::InternalRecord(int index) const {
    return records_.at(static_cast<size_t>(index));
}

int TClientDataSet::InternalInsertRecord(int index, std::vector<Variant> values) {
    if (index < 0 || index > InternalRecordCount()) index = InternalRecordCount();
    records_.insert(records_.begin() + index, std::move(values));
    return index;
}

void TClientDataSet::InternalUpdateRecord(int index, std::vector<Variant> values) {
    records_.at(static_cast<size_t>(index)) = std::move(values);
}

void TClientDataSet::InternalDeleteRecord(int index) { records_.erase(records_.begin() + index); }

}  // namespace data
