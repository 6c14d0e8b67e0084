// Object model: class names and ancestry by name, published properties,
// the class registry and owned components.
#pragma once

#include "rtl/SysUtils.h"
#include "rtl/Variant.h"

#include <QSet>
#include <functional>
#include <vector>

namespace classes {

using rtl::String;
using rtl::Variant;

class TObject;
class TComponent;

enum TTypeKind {
    tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass,
    tkMethod, tkWChar, tkLString, tkWString, tkVariant, tkInt64, tkUString
};

// One published property: typed access through the class's own getter and setter.
struct TPropInfo {
    String Name;
    TTypeKind Kind = tkUnknown;
    String TypeName;                     // "Boolean", "TColor", "TFont", ...
    std::function<Variant(const TObject*)> Get;
    std::function<void(TObject*, const Variant&)> Set;  // empty: read-only
    std::function<TObject*(const TObject*)> GetObject;  // tkClass
    std::function<void(TObject*, TObject*)> SetObject;  // tkClass, optional
    QStringList EnumNames;               // tkEnumeration: names by ordinal
    bool Stored = true;                  // false: streaming skips it (derived from another property)
};

struct TClassInfo {
    const char* Name;
    const TClassInfo* Parent;
    std::vector<TPropInfo>* Props;  // own published properties (registered at start-up)
};

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static const TClassInfo* StaticClassInfo();
    virtual const TClassInfo* ClassInfo() const { return StaticClassInfo(); }
    String ClassName() const { return QString::fromLatin1(ClassInfo()->Name); }
    String ClassParentName() const;
    // True for this class or any ancestor of that name (case-insensitive).
    bool InheritsFrom(const String& className) const;
    bool InheritsFrom(const TClassInfo* info) const;
    static bool ClassInheritsFrom(const TClassInfo* cls, const String& className);
};

#define OX_OBJECT(Name, Base)                                                            \
public:                                                                                  \
    using inherited = Base;                                                              \
    static const ::classes::TClassInfo* StaticClassInfo() {                              \
        static std::vector<::classes::TPropInfo> props;                                  \
        static const ::classes::TClassInfo info{#Name, Base::StaticClassInfo(), &props}; \
        return &info;                                                                    \
    }                                                                                    \
    const ::classes::TClassInfo* ClassInfo() const override { return StaticClassInfo(); }

// Published properties (declared with the helpers of classes/Published.h)
void RegisterProperty(const TClassInfo* cls, TPropInfo info);
// Property lookup walks the class and its ancestors; names ignore case.
const TPropInfo* FindPropInfo(const TClassInfo* cls, const String& name);
const TPropInfo* FindPropInfo(const TObject* obj, const String& name);
std::vector<const TPropInfo*> GetPropList(const TClassInfo* cls);
Variant GetPropValue(const TObject* obj, const String& name);      // raises EPropertyError when absent
void SetPropValue(TObject* obj, const String& name, const Variant& value);

// Class registry: classes looked up by name at run time.
using TComponentFactory = std::function<TComponent*(TComponent* owner)>;
void RegisterClass(const TClassInfo* cls, TComponentFactory factory = nullptr);
const TClassInfo* GetClass(const String& name);  // nullptr when not registered
const TClassInfo* FindClass(const String& name); // raises EClassNotFound
TComponent* CreateComponent(const String& className, TComponent* owner);  // nullptr without a factory

template <class C>
void RegisterComponentClass() {
    RegisterClass(C::StaticClassInfo(), [](TComponent* owner) -> TComponent* { return new C(owner); });
}

RTL_EXCEPTION_CLASS(EClassNotFound, rtl::Exception)

class TPersistent : public TObject {
    OX_OBJECT(TPersistent, TObject)
public:
    virtual void Assign(TPersistent* source);
};

enum TComponentStateFlag {
    csLoading = 1 << 0, csReading = 1 << 1, csWriting = 1 << 2, csDestroying = 1 << 3,
    csDesigning = 1 << 4, csAncestor = 1 << 5, csUpdating = 1 << 6, csFixups = 1 << 7,
    csFreeNotification = 1 << 8, csInline = 1 << 9, csDesignInstance = 1 << 10,
};
using TComponentState = unsigned;

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
    OX_OBJECT(TComponent, TPersistent)
public:
    explicit TComponent(TComponent* AOwner = nullptr);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    String Name() const { return name_; }
    virtual void SetName(const String& name);  // unique among the owner's components
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const;
    TComponent* FindComponent(const String& name) const;
    int ComponentIndex() const;

    TComponentState ComponentState() const { return state_; }
    bool HasState(TComponentStateFlag f) const { return (state_ & f) != 0; }
    void SetDesigning(bool designing);

    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    // Loading from a form description: BeginLoading, set properties, then Loaded.
    void BeginLoading() { state_ |= csLoading | csReading; }
    virtual void Loaded();
    // True once Loaded has run (streamed, or through LoadOwnedComponents).
    bool WasLoaded() const { return loaded_; }

    // Component streaming: the components written nested inside this one
    // (those owned by root), and the component a read one is placed into.
    virtual void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root);
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent* parent);

    // Typed lookup of an owned component by name.
    template <class T>
    T* Find(const String& name) const { return dynamic_cast<T*>(FindComponent(name)); }

protected:
    virtual void Notification(TComponent* component, TOperation operation);
    void SetState(TComponentStateFlag f, bool on) { state_ = on ? (state_ | f) : (state_ & ~unsigned(f)); }

private:
    TComponent* owner_ = nullptr;
    String name_;
    int tag_ = 0;
    TComponentState state_ = 0;
    bool loaded_ = false;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
};

// The loading step of a form or data module built in code: runs Loaded on each
// component that Owner holds and that has not been loaded yet, in creation
// order, as reading a form description does for the components it reads.
// Components created later (at run time) are not touched.
void LoadOwnedComponents(TComponent* Owner);

// Frees a component and clears the pointer.
template <class T>
void FreeAndNil(T*& p) {
    T* tmp = p;
    p = nullptr;
    delete tmp;
}

}  // namespace classes
