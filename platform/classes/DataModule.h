// Data modules: non-visual containers of components, listed process-wide in
// creation order so that the screen object can enumerate them.
#pragma once

#include "Component.h"

namespace classes {

class TDataModule : public TComponent {
    OX_OBJECT(TDataModule, TComponent)
public:
    explicit TDataModule(TComponent* AOwner = nullptr);
    ~TDataModule() override;

    std::function<void(TObject* Sender)> OnCreate, OnDestroy;
    // A module built in code calls it once its components exist: their
    // loading step (LoadOwnedComponents), then the creation handler.
    void DoCreate();
};

// Live data modules, oldest first.
int DataModuleCount();
TDataModule* DataModuleAt(int index);

}  // namespace classes
