// Actions: named commands that menu items and buttons share, kept in an
// action list. Only what forms read and write by name is here: caption,
// visibility, availability and the command itself.
#pragma once

#include "classes/Component.h"

#include <functional>

namespace ui {

class TActionList : public classes::TComponent {
    OX_OBJECT(TActionList, classes::TComponent)
public:
    using classes::TComponent::TComponent;
};

class TAction : public classes::TComponent {
    OX_OBJECT(TAction, classes::TComponent)
public:
    explicit TAction(classes::TComponent* AOwner = nullptr) : classes::TComponent(AOwner) {}
    TActionList* ActionList = nullptr;
    rtl::String Caption;
    bool Enabled = true;
    bool Visible = true;
    std::function<void(classes::TObject*)> OnExecute;
    // Runs OnExecute when enabled; true when something ran.
    bool Execute() {
        if (!Enabled || !OnExecute) return false;
        OnExecute(this);
        return true;
    }
};

}  // namespace ui
