/*
 * Keeps a process-wide list of live data modules. The constructor appends, and the destructor
 * removes the module before running OnDestroy, so DataModuleAt indexes in creation order. DoCreate
 * runs the components' loading step before OnCreate.
 */
#include "DataModule.h"
#include "MensagensClasses.h"

#include <algorithm>

namespace classes {

using mensagens::Texto;

namespace {
std::vector<TDataModule*>& modules() {
    static std::vector<TDataModule*> list;
    return list;
}
}  // namespace

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) { modules().push_back(this); }

TDataModule::~TDataModule() {
    auto& l = modules();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    // The base destructor has not run yet, so owned components still exist while OnDestroy runs.
    if (OnDestroy) OnDestroy(this);
}

void TDataModule::DoCreate() {
    LoadOwnedComponents(this);
    if (OnCreate) OnCreate(this);
}

int DataModuleCount() { return static_cast<int>(modules().size()); }

TDataModule* DataModuleAt(int index) {
    if (index < 0 || index >= DataModuleCount())
        throw rtl::EListError(Texto(mensagens::kIndiceForaDosLimites).arg(index));
    return modules()[static_cast<size_t>(index)];
}

}  // namespace classes
