/*
 * Implements class metadata and the ownership tree of components. Class ancestry, property lookup
 * and the registry all walk TClassInfo Parent chains or name-keyed tables and ignore case. A
 * TComponent stays in its owner's components_ from InsertComponent until RemoveComponent, and its
 * destructor deletes everything it owns. freeNotifies_ links are kept on both sides so either end
 * can drop the other. donosCarregados records owners that went through LoadOwnedComponents; each
 * owner is taken out of it when destroyed, so a later object at the same address is not seen as
 * loaded.
 */
#include "Component.h"
#include "MensagensClasses.h"
#include "CarregamentoComponentes.h"

#include <QHash>
#include <algorithm>
#include <unordered_set>

namespace classes {

using mensagens::Texto;

namespace {
// The owners whose loading step has run and that still live.
std::unordered_set<const TComponent*>& donosCarregados() {
    // Pointers here are only compared, never dereferenced.
    static std::unordered_set<const TComponent*> s;
    return s;
}
}  // namespace


const TClassInfo* TObject::StaticClassInfo() {
    static std::vector<TPropInfo> props;
    // TObject's null Parent ends every chain walk below.
    static const TClassInfo info{"TObject", nullptr, &props};
    return &info;
}

String TObject::ClassParentName() const {
    const TClassInfo* p = ClassInfo()->Parent;
    return p ? QString::fromLatin1(p->Name) : String();
}

// Matches by name at each level, so "tcomponent" is found in TComponent's chain.
bool TObject::ClassInheritsFrom(const TClassInfo* cls, const String& className) {
    for (const TClassInfo* c = cls; c; c = c->Parent)
        if (className.compare(QLatin1String(c->Name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool TObject::InheritsFrom(const String& className) const { return ClassInheritsFrom(ClassInfo(), className); }

// Compares by pointer identity, unlike the name overload.
bool TObject::InheritsFrom(const TClassInfo* info) const {
    for (const TClassInfo* c = ClassInfo(); c; c = c->Parent)
        if (c == info) return true;
    return false;
}

// ---------------------------------------------------------------- properties

void RegisterProperty(const TClassInfo* cls, TPropInfo info) {
    // Registering a name again, in any case, replaces that entry in place and keeps its position.
    auto& props = *cls->Props;
    for (auto& p : props)
        if (p.Name.compare(info.Name, Qt::CaseInsensitive) == 0) {
            p = std::move(info);
            return;
        }
    props.push_back(std::move(info));
}

// The most derived class is searched first, so a redeclared property shadows the ancestor's.
const TPropInfo* FindPropInfo(const TClassInfo* cls, const String& name) {
    for (const TClassInfo* c = cls; c; c = c->Parent)
        for (const auto& p : *c->Props)
            if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

const TPropInfo* FindPropInfo(const TObject* obj, const String& name) {
    return obj ? FindPropInfo(obj->ClassInfo(), name) : nullptr;
}

std::vector<const TPropInfo*> GetPropList(const TClassInfo* cls) {
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* c = cls; c; c = c->Parent) chain.push_back(c);
    std::vector<const TPropInfo*> out;
    QSet<QString> seen;
    // Ancestors first, as the original property lists were ordered; redeclared names once.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& p : *(*it)->Props)
            if (!seen.contains(p.Name.toUpper())) {
                seen.insert(p.Name.toUpper());
                // Each entry sits at the position where its name first appears, but it is resolved
                // from cls down. A Color declared by the parent and redeclared by the child is
                // listed at the parent's place with the child's TPropInfo.
                out.push_back(FindPropInfo(cls, p.Name));
            }
    return out;
}

Variant GetPropValue(const TObject* obj, const String& name) {
    const TPropInfo* p = FindPropInfo(obj, name);
    // A property without a getter is reported as if it did not exist.
    if (!p || !p->Get) throw rtl::EPropertyError(Texto(mensagens::kPropriedadeInexistente).arg(name));
    return p->Get(obj);
}

void SetPropValue(TObject* obj, const String& name, const Variant& value) {
    const TPropInfo* p = FindPropInfo(obj, name);
    if (!p) throw rtl::EPropertyError(Texto(mensagens::kPropriedadeInexistente).arg(name));
    if (!p->Set) throw rtl::EPropertyError(Texto(mensagens::kPropriedadeSomenteLeitura).arg(name));
    p->Set(obj, value);
}

// ---------------------------------------------------------------- registry

namespace {
struct Registered {
    const TClassInfo* info;
    TComponentFactory factory;
};
QHash<QString, Registered>& registry() {
    static QHash<QString, Registered> r;
    return r;
}
}  // namespace

void RegisterClass(const TClassInfo* cls, TComponentFactory factory) {
    // Keyed by the upper-cased name: registering a class again replaces its entry.
    registry()[QString::fromLatin1(cls->Name).toUpper()] = Registered{cls, std::move(factory)};
}

const TClassInfo* GetClass(const String& name) {
    auto it = registry().constFind(name.toUpper());
    return it == registry().constEnd() ? nullptr : it->info;
}

const TClassInfo* FindClass(const String& name) {
    const TClassInfo* c = GetClass(name);
    if (!c) throw EClassNotFound(Texto(mensagens::kClasseNaoEncontrada).arg(name));
    return c;
}

TComponent* CreateComponent(const String& className, TComponent* owner) {
    auto it = registry().constFind(className.toUpper());
    // An unknown name and a class registered without a factory both give nullptr.
    if (it == registry().constEnd() || !it->factory) return nullptr;
    return it->factory(owner);
}

// ---------------------------------------------------------------- persistent

void TPersistent::Assign(TPersistent* source) {
    // The base version copies nothing and always raises, naming the source's class, or "nil" for
    // null.
    const String from = source ? source->ClassName() : QStringLiteral("nil");
    throw rtl::EConvertError(Texto(mensagens::kNaoAtribui).arg(from, ClassName()));
}

// ---------------------------------------------------------------- component

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    state_ |= csDestroying;
    // Tell everyone who asked that this component goes away.
    auto notifies = freeNotifies_;
    freeNotifies_.clear();
    for (TComponent* c : notifies) {
        c->freeNotifies_.erase(std::remove(c->freeNotifies_.begin(), c->freeNotifies_.end(), this), c->freeNotifies_.end());
        c->Notification(this, opRemove);
    }
    // Owned components die with their owner, last created first.
    while (!components_.empty()) {
        TComponent* c = components_.back();
        // The child's destructor calls RemoveComponent on this owner, which shrinks components_
        // and ends the loop.
        delete c;  // removes itself from components_
    }
    if (owner_) owner_->RemoveComponent(this);
    donosCarregados().erase(this);
}

void TComponent::SetName(const String& name) {
    // An empty name is always accepted and skips the duplicate check. Duplicates are found
    // case-insensitively through FindComponent.
    if (name == name_) return;
    if (!name.isEmpty()) {
        // The first character must be a letter or '_', and the rest letters, digits or '_': "_x1"
        // passes, "1abc" fails. isLetter also accepts non-ASCII letters.
        bool valid = name[0].isLetter() || name[0] == QLatin1Char('_');
        for (const QChar c : name)
            if (!(c.isLetterOrNumber() || c == QLatin1Char('_'))) valid = false;
        if (!valid) throw rtl::EComponentError(Texto(mensagens::kNomeComponenteInvalido).arg(name));
        if (owner_) {
            TComponent* other = owner_->FindComponent(name);
            if (other && other != this)
                throw rtl::EComponentError(Texto(mensagens::kComponenteDuplicado).arg(name));
        }
    }
    name_ = name;
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw rtl::EListError(Texto(mensagens::kIndiceForaDosLimites).arg(index));
    return components_[static_cast<size_t>(index)];
}

TComponent* TComponent::FindComponent(const String& name) const {
    // Unnamed components are never found by name.
    if (name.isEmpty()) return nullptr;
    for (TComponent* c : components_)
        if (c->name_.compare(name, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

int TComponent::ComponentIndex() const {
    if (!owner_) return -1;
    auto& l = owner_->components_;
    auto it = std::find(l.begin(), l.end(), this);
    return it == l.end() ? -1 : static_cast<int>(it - l.begin());
}

void TComponent::SetDesigning(bool designing) {
    SetState(csDesigning, designing);
    for (TComponent* c : components_) c->SetDesigning(designing);
}

void TComponent::InsertComponent(TComponent* component) {
    // Moving a component first detaches it from its previous owner, which notifies that owner.
    if (component->owner_) component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find(components_.begin(), components_.end(), component);
    // A component that is not owned here is ignored, with no notification.
    if (it == components_.end()) return;
    Notification(component, opRemove);
    components_.erase(std::find(components_.begin(), components_.end(), component));
    component->owner_ = nullptr;
}

void TComponent::FreeNotification(TComponent* component) {
    // Null and self are ignored. A new link is stored on both sides so either destructor can reach
    // the other.
    if (!component || component == this) return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
        freeNotifies_.push_back(component);
        component->freeNotifies_.push_back(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), component), freeNotifies_.end());
    if (component)
        component->freeNotifies_.erase(std::remove(component->freeNotifies_.begin(), component->freeNotifies_.end(), this),
                                       component->freeNotifies_.end());
}

void TComponent::GetChildren(const std::function<void(TComponent*)>&, TComponent*) {}

void TComponent::SetParentComponent(TComponent*) {}

void TComponent::Loaded() {
    // Clears both loading flags. loaded_ is what WasLoaded and ComponentesCarregados read.
    state_ &= ~unsigned(csLoading | csReading);
    loaded_ = true;
}

bool ComponentesCarregados(const TComponent* Owner) {
    // Null gives false. An owner counts as loaded when its own Loaded ran or when
    // LoadOwnedComponents was called on it.
    return Owner && (Owner->WasLoaded() || donosCarregados().count(Owner) > 0);
}

void LoadOwnedComponents(TComponent* Owner) {
    if (!Owner) return;
    // Components that a Loaded creates are run-time ones: they are left alone.
    std::vector<TComponent*> lista;
    // A snapshot of the list, so components created inside a Loaded are not visited.
    for (int i = 0; i < Owner->ComponentCount(); ++i) lista.push_back(Owner->Components(i));
    for (TComponent* c : lista)
        if (!c->WasLoaded()) c->Loaded();
    donosCarregados().insert(Owner);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    // Components owned here hear about every insertion and removal too.
    if (operation == opRemove && component)
        freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), component), freeNotifies_.end());
    // The notice travels down the whole ownership tree, skipping the component it is about.
    for (TComponent* c : components_)
        if (c != component) c->Notification(component, operation);
}

}  // namespace classes
