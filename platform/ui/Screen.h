// The screen object: every open form and data module in creation order.
#pragma once

#include "classes/DataModule.h"

namespace ui {

class TCustomForm;

class TScreen {
public:
    int FormCount() const { return static_cast<int>(forms_.size()); }
    TCustomForm* Forms(int index) const;
    int DataModuleCount() const { return classes::DataModuleCount(); }
    classes::TDataModule* DataModules(int index) const { return classes::DataModuleAt(index); }
    // The form whose window is active, or nullptr.
    TCustomForm* ActiveForm() const;

    // Called by forms as they are created and destroyed.
    void AddForm(TCustomForm* form);
    void RemoveForm(TCustomForm* form);

private:
    std::vector<TCustomForm*> forms_;
};

extern TScreen* const Screen;

}  // namespace ui
