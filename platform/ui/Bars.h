// The grid suite's bar manager, its bars and bar items, and the ribbon with
// its tabs, as the forms see them: components with a caption and a
// visibility. They hold state only; nothing here paints.
#pragma once

#include "classes/Component.h"

namespace ui {

// Item visibility: never, only while customizing, always.
enum TdxBarItemVisible { ivNever, ivInCustomizing, ivAlways };

class TdxBarManager : public classes::TComponent {
    OX_OBJECT(TdxBarManager, classes::TComponent)
public:
    using classes::TComponent::TComponent;
};

class TdxBar : public classes::TComponent {
    OX_OBJECT(TdxBar, classes::TComponent)
public:
    using classes::TComponent::TComponent;
    TdxBarManager* BarManager = nullptr;
    rtl::String Caption;
    bool Visible = true;
};

class TdxBarItem : public classes::TComponent {
    OX_OBJECT(TdxBarItem, classes::TComponent)
public:
    using classes::TComponent::TComponent;
    TdxBarManager* BarManager = nullptr;
    rtl::String Caption;
    bool Enabled = true;
    TdxBarItemVisible Visible = ivAlways;
};

class TdxBarButton : public TdxBarItem {
    OX_OBJECT(TdxBarButton, TdxBarItem)
public:
    using TdxBarItem::TdxBarItem;
};

class TdxBarSubItem : public TdxBarItem {
    OX_OBJECT(TdxBarSubItem, TdxBarItem)
public:
    using TdxBarItem::TdxBarItem;
};

// An editor placed on a bar.
class TcxBarEditItem : public TdxBarItem {
    OX_OBJECT(TcxBarEditItem, TdxBarItem)
public:
    using TdxBarItem::TdxBarItem;
};

class TdxRibbonTab : public classes::TComponent {
    OX_OBJECT(TdxRibbonTab, classes::TComponent)
public:
    using classes::TComponent::TComponent;
    rtl::String Caption;
    bool Visible = true;
};

class TdxRibbon : public classes::TComponent {
    OX_OBJECT(TdxRibbon, classes::TComponent)
public:
    using classes::TComponent::TComponent;
    TdxBarManager* BarManager = nullptr;
    rtl::String ColorSchemeName;
};

}  // namespace ui
