// The per-form level object: a list of level items and the three data
// callbacks through which it asks the server for level rows. The base form
// creates one per form and binds the callbacks to the general data module
// (TDM_Geral::BuscaNivel1..3); the ERP's modules use the rest.
#pragma once

#include "classes/Component.h"
#include "data/DBClient.h"
#include "rtl/Variant.h"

#include <functional>
#include <memory>
#include <vector>

class TNivelItem {
public:
    virtual ~TNivelItem() = default;
};

class TNivelList {
public:
    int Count() const { return static_cast<int>(itens_.size()); }
    TNivelItem* Items(int i) const { return itens_.at(static_cast<size_t>(i)).get(); }
    TNivelItem* Add() {
        itens_.push_back(std::make_unique<TNivelItem>());
        return itens_.back().get();
    }
    void Clear() { itens_.clear(); }

private:
    std::vector<std::unique_ptr<TNivelItem>> itens_;
};

// (Sender, DataSet, two integers)
using TBuscaNivel1 = std::function<void(classes::TObject*, data::TClientDataSet*, int, int)>;
// (Sender, DataSet, six texts, two integers, two texts) in order
using TBuscaNivel2 = std::function<void(classes::TObject*, data::TClientDataSet*, const std::vector<rtl::Variant>&)>;
// (Sender, DataSet, five texts, two integers, one text) in order
using TBuscaNivel3 = std::function<void(classes::TObject*, data::TClientDataSet*, const std::vector<rtl::Variant>&)>;

class TNiveis {
public:
    TNiveis() : lista_(std::make_unique<TNivelList>()), flag_(1) {}
    TNivelList* Lista() const { return lista_.get(); }
    int Flag() const { return flag_; }

    TBuscaNivel1 BuscaNivel1;
    TBuscaNivel2 BuscaNivel2;
    TBuscaNivel3 BuscaNivel3;

private:
    std::unique_ptr<TNivelList> lista_;
    int flag_;
};
