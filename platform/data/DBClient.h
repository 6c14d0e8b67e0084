// The in-memory client dataset: fields defined at run time through FieldDefs
// and CreateDataSet, records kept in memory.
#pragma once

#include "DB.h"

namespace data {

class TClientDataSet : public TDataSet {
    OX_OBJECT(TClientDataSet, TDataSet)
public:
    explicit TClientDataSet(TComponent* AOwner = nullptr);
    ~TClientDataSet() override;

    // Builds the fields from FieldDefs and opens the dataset empty.
    void CreateDataSet();
    // Removes every record; the dataset stays open.
    void EmptyDataSet();
    // The change log is not kept yet: the switch is accepted and read back.
    bool LogChanges = true;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    int InternalRecordCount() const override { return static_cast<int>(records_.size()); }
    const std::vector<Variant>& InternalRecord(int index) const override;
    int InternalInsertRecord(int index, std::vector<Variant> values) override;
    void InternalUpdateRecord(int index, std::vector<Variant> values) override;
    void InternalDeleteRecord(int index) override;

private:
    std::vector<std::vector<Variant>> records_;
    bool created_ = false;
};

}  // namespace data
