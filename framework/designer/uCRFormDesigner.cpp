/*
 * Gives the designer its form elements and its mouse, keyboard and clipboard behaviour. Each
 * TCRDesignElement hands its mouse events to the form designer that owns it and sends its keys and
 * focus to the selection frame. TCRFormDesigner inserts elements by design state and selects by
 * click, Shift-click or a Ctrl-drawn rubber band. It walks the selection in reading order and
 * deletes, copies and pastes it through a component stream. RegisterDesignElements must run before
 * any element is streamed, and the designer's constructor runs it.
 */
#include "uCRFormDesigner.h"

#include "classes/Published.h"
#include "classes/Streaming.h"
#include "ui/ExtCtrls.h"
#include "framework/services/cUtilPropriedades.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QRubberBand>
#include <QWidget>

#include "framework/controls/cOxStandard.h"

namespace designer {

// ---------------------------------------------------------------- elements

template <class Base>
TCRFormDesigner* TCRDesignElement<Base>::firstDesigner(classes::TComponent* owner) {
    // With no owner there is nothing to search; otherwise the first TCRFormDesigner among the
    // owner's components is returned, so a second designer in the same owner is never found here.
    if (!owner) return nullptr;
    for (int i = 0; i < owner->ComponentCount(); ++i)
        if (auto* d = dynamic_cast<TCRFormDesigner*>(owner->Components(i))) return d;
    return nullptr;
}

namespace {

// An element being designed takes no keyboard input of its own: its windows
// never keep the focus (it goes back to the selection frame) and every key
// that reaches them goes to the frame, which moves, resizes, walks and
// deletes the selection.
class TeclasAoDesigner : public QObject {
public:
    // The filter is parented to the peer and dies with it. It covers the peer and every child
    // widget that exists now; later children are covered through ChildAdded.
    TeclasAoDesigner(QWidget* peer, std::function<QWidget*()> frame) : QObject(peer), frame_(std::move(frame)) {
        cobre(peer);
        for (QWidget* w : peer->findChildren<QWidget*>()) cobre(w);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
            // A key press is forwarded to the frame only while the frame is shown, but it is
            // swallowed in every case, so the element itself never sees a key.
            if (QWidget* f = frame_(); f && f->isVisible()) QCoreApplication::sendEvent(f, e);
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
            return true;
        // The focus move is queued so it runs after Qt finishes giving focus to the element;
        // moving it inside the event would be undone by that focus change.
        case QEvent::FocusIn:
            // Focus given by code (a click, Tab navigation) returns to the frame.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (QWidget* f = frame_(); f && f->isVisible() && f->isEnabled()) f->setFocus();
                },
                Qt::QueuedConnection);
            return false;
        case QEvent::ChildAdded:
            // Children added later get the same no-focus policy and filter, so widgets the control
            // builds after creation are covered too.
            if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child())) cobre(w);
            return false;
        default:
            (void)o;
            return false;
        }
    }

private:
    void cobre(QWidget* w) {
        w->setFocusPolicy(Qt::NoFocus);
        w->installEventFilter(this);
    }
    std::function<QWidget*()> frame_;
};

}  // namespace

template <class Base>
void TCRDesignElement<Base>::PeerCreated() {
    Base::PeerCreated();
    // The frame is looked up on each event rather than stored, because the designer or the frame's
    // window can change or go away. With neither present, keys are swallowed and go nowhere.
    new TeclasAoDesigner(this->Handle(), [this]() -> QWidget* {
        TStretchHandle* h = formDesigner_ ? formDesigner_->StretchHandle() : nullptr;
        return h && h->HandleAllocated() ? h->Handle() : nullptr;
    });
    const bool keep = KeepsOwnMouse();
    ui::TMouseHandlers h;
    // The three handlers pass events through only while a designer is set. Each returns the
    // negation of KeepsOwnMouse(), so the same setting decides both the handlers' return value and
    // KeepToPeer.
    h.Down = [this, keep](ui::TMouseButton b, TShiftState s, int x, int y) {
        if (formDesigner_) formDesigner_->PanelMouseDown(b, s, x, y, this);
        return !keep;
    };
    h.Up = [this, keep](ui::TMouseButton b, TShiftState s, int x, int y) {
        if (formDesigner_) formDesigner_->PanelMouseUp(b, s, x, y, this);
        return !keep;
    };
    h.Move = [this, keep](TShiftState s, int x, int y) {
        if (formDesigner_) formDesigner_->PanelMouseMove(s, x, y, this);
        return !keep;
    };
    h.KeepToPeer = keep;
    ui::InstallMouseHandlers(this->Handle(), std::move(h), true);
}

template <class Base>
void TCRDesignElement<Base>::Notification(classes::TComponent* component, classes::TOperation operation) {
    Base::Notification(component, operation);
    // Dropping the pointer on removal keeps the element from calling into a freed designer. On
    // insertion, only the first designer that appears is taken.
    if (operation == classes::opRemove && component == formDesigner_) formDesigner_ = nullptr;
    if (operation == classes::opInsert && !formDesigner_)
        if (auto* d = dynamic_cast<TCRFormDesigner*>(component)) formDesigner_ = d;
}

template class TCRDesignElement<ToxLabel>;
template class TCRDesignElement<ToxEdit>;
template class TCRDesignElement<ToxMemo>;
template class TCRDesignElement<ToxCheckBox>;
template class TCRDesignElement<TOxDBDateEdit>;
template class TCRDesignElement<TOxDBComboBox>;
template class TCRDesignElement<TOxDBEditConsulta>;

// Calendar settings applied to every new date element before any streamed values are read over
// them.
TCRDesignEditDate::TCRDesignEditDate(classes::TComponent* AOwner) : TCRDesignElement<TOxDBDateEdit>(AOwner) {
    CalendarioDomingoSabado = 255;
    CalendarioCor = ui::clWhite;
    PrimeiroDiaSemana = 0;  // Sunday
}

TCRDesignConsulta::TCRDesignConsulta(classes::TComponent* AOwner) : TCRDesignElement<TOxDBEditConsulta>(AOwner) {
    TabOnDropDown = false;
}

namespace {

template <class C>
void publishElement() {
    using namespace classes::published;
    const auto* cls = C::StaticClassInfo();
    // Position, size and font are what a designer edits, whatever the base publishes.
    if (!classes::FindPropInfo(cls, QStringLiteral("Left"))) ui::published::PublishControl(cls);
    if (!classes::FindPropInfo(cls, QStringLiteral("Font")))
        classes::RegisterProperty(cls, Object<C>(QStringLiteral("Font"), QStringLiteral("TFont"), &C::Font));
    // The Text property is published only for element classes that have both Text() and SetText(),
    // which the requires-expression checks at compile time.
    if constexpr (requires(C& c) { c.SetText(c.Text()); }) {
        if (!classes::FindPropInfo(cls, QStringLiteral("Text")))
            classes::RegisterProperty(cls, Str<C>(QStringLiteral("Text"), &C::Text, &C::SetText));
    }
    // The designer link and the four Block flags are registered for every element class, whatever
    // the base publishes; ElementFlag reads these flags by name.
    classes::RegisterProperty(cls, Object<C>(QStringLiteral("FormDesigner"), QStringLiteral("TCRFormDesigner"),
                                             &C::FormDesigner, &C::SetFormDesigner));
    classes::RegisterProperty(cls, Bool<C>(QStringLiteral("BlockDelete"), &C::BlockDelete));
    classes::RegisterProperty(cls, Bool<C>(QStringLiteral("BlockMove"), &C::BlockMove));
    classes::RegisterProperty(cls, Bool<C>(QStringLiteral("BlockResize"), &C::BlockResize));
    classes::RegisterProperty(cls, Bool<C>(QStringLiteral("BlockEdit"), &C::BlockEdit));
    classes::RegisterComponentClass<C>();
}

// The element kinds by design state: class, size and first content.
struct ElementKind {
    char state;
    std::function<TControl*(classes::TComponent*)> create;
    int width, height;
    std::function<void(TControl*)> fill;
};

// Each kind gives the class to create, the initial width and height used when it is inserted, and
// a fill step that sets its first text or caption. PanelMouseDown picks the entry whose state
// equals the current design state.
const std::vector<ElementKind>& elementKinds() {
    static const std::vector<ElementKind> kinds{
        {'2', [](classes::TComponent* o) { return new TCRDesignLabel(o); }, 60, 20,
         [](TControl* c) {
             auto* l = static_cast<TCRDesignLabel*>(c);
             l->AutoSize = true;
             l->SetCaption(QStringLiteral("Label"));
         }},
        {'3', [](classes::TComponent* o) { return new TCRDesignEdit(o); }, 60, 20,
         [](TControl* c) { static_cast<TCRDesignEdit*>(c)->SetText(QStringLiteral("FormEdit")); }},
        {'4', [](classes::TComponent* o) { return new TCRDesignEditDate(o); }, 80, 20,
         [](TControl* c) { static_cast<TCRDesignEditDate*>(c)->SetText(String()); }},
        {'5', [](classes::TComponent* o) { return new TCRDesignLookup(o); }, 80, 20,
         [](TControl* c) { static_cast<TCRDesignLookup*>(c)->SetText(QStringLiteral("FormLookup")); }},
        {'6', [](classes::TComponent* o) { return new TCRDesignConsulta(o); }, 80, 20,
         [](TControl* c) {
             auto* e = static_cast<TCRDesignConsulta*>(c);
             e->SetText(String());
             e->SetText(QStringLiteral("FormConsulta"));
             e->TestaFK = false;
         }},
        {'7', [](classes::TComponent* o) { return new TCRDesignCheckBox(o); }, 80, 20,
         [](TControl* c) {
             auto* b = static_cast<TCRDesignCheckBox*>(c);
             b->SetCaption(String());
             b->SetValueChecked(QStringLiteral("S"));
             b->SetValueUnchecked(QStringLiteral("N"));
         }},
        {'8', [](classes::TComponent* o) { return new TCRDesignMemo(o); }, 270, 175,
         [](TControl* c) { static_cast<TCRDesignMemo*>(c)->SetText(QStringLiteral("FormMemo")); }},
    };
    return kinds;
}

// A point of a control in the coordinates of one of its ancestors.
QPoint mapToAncestor(const TControl* c, QPoint p, const ui::TWinControl* ancestor) {
    // The point is shifted by each control's Left and Top while walking up the parents until the
    // ancestor is reached. Example: a point (3,4) in an element at (10,20) inside a group at
    // (100,50) on the panel becomes (113,74). If the ancestor is never met, the walk runs to the
    // top.
    for (; c && c != ancestor; c = c->Parent()) p += QPoint(c->Left(), c->Top());
    return p;
}

// Whether a control is the panel or holds it.
bool holdsPanel(const TControl* c, const TCRBasePanel* panel) {
    // The walk goes from the panel up its parents, so the result is true for the panel itself and
    // for any control that contains it.
    for (const TControl* p = panel; p; p = p->Parent())
        if (p == c) return true;
    return false;
}

// Prefix for names given to pasted components while temporary names are on. The finishing step of
// a paste finds them by this prefix and clears them.
const String kTempPrefix = QStringLiteral("_X_X_");

}  // namespace

void RegisterDesignElements() {
    // The static local makes the whole registration run once per process, however many designers
    // are created.
    static const bool done = [] {
        // The controls the designer copies are the framework's (registered at start-up).
        RegistraClassesControles();
        RegisterDesignerClasses();
        classes::RegisterComponentClass<TCRFormDesigner>();
        publishElement<TCRDesignLabel>();
        publishElement<TCRDesignEdit>();
        publishElement<TCRDesignMemo>();
        publishElement<TCRDesignCheckBox>();
        // The check box's state is its edit value; these two only show it.
        for (const char* derived : {"Checked", "State"}) {
            const auto* cls = TCRDesignCheckBox::StaticClassInfo();
            if (const classes::TPropInfo* p = classes::FindPropInfo(cls, QString::fromLatin1(derived))) {
                // The property is registered again as a copy with Stored off, so these values are
                // not written when the check box is streamed.
                classes::TPropInfo copy = *p;
                copy.Stored = false;
                classes::RegisterProperty(cls, std::move(copy));
            }
        }
        publishElement<TCRDesignEditDate>();
        publishElement<TCRDesignLookup>();
        publishElement<TCRDesignConsulta>();
        {
            // Set at insertion and creation; a pasted copy keeps them.
            using C = TCRDesignConsulta;
            using namespace classes::published;
            const auto* cls = C::StaticClassInfo();
            // These two are added only if the class does not publish them already, so a pasted
            // copy keeps the values its insertion gave it.
            if (!classes::FindPropInfo(cls, QStringLiteral("TestaFK")))
                classes::RegisterProperty(cls, Bool<C>(QStringLiteral("TestaFK"), &C::TestaFK));
            if (!classes::FindPropInfo(cls, QStringLiteral("TabOnDropDown")))
                classes::RegisterProperty(cls, Bool<C>(QStringLiteral("TabOnDropDown"), &C::TabOnDropDown));
        }
        return true;
    }();
    (void)done;
}

// ---------------------------------------------------------------- designer

TCRFormDesigner::TCRFormDesigner(classes::TComponent* AOwner) : TCRDesigner(AOwner) {
    // Registration comes first, so element classes are known before any element is linked or
    // streamed.
    RegisterDesignElements();
    // Elements made before the designer hand their mouse to it from now on.
    if (!AOwner) return;
    for (int i = 0; i < AOwner->ComponentCount(); ++i) {
        classes::TComponent* c = AOwner->Components(i);
        if (c == this || !IsDesignElement(c)) continue;
        classes::TObject* current = nullptr;
        // Only elements whose FormDesigner property can be read and is still empty are linked; an
        // element already tied to another designer keeps it.
        if (GetPropObjeto(c, QStringLiteral("FormDesigner"), current) && !current)
            SetPropObjeto(c, QStringLiteral("FormDesigner"), this);
    }
}

TCRFormDesigner::~TCRFormDesigner() {
    // The band is a child of the panel's widget and can be destroyed with it, so it is deleted
    // here only while it still exists.
    if (band_) delete band_.data();
}

void TCRFormDesigner::PanelCreated(TCRBasePanel* panel) {
    // The first panel seen becomes the designed panel; later panels do not replace it.
    if (!panelParent_) SetPanelParent(panel);
}

void TCRFormDesigner::Notification(classes::TComponent* component, classes::TOperation operation) {
    TCRDesigner::Notification(component, operation);
    if (operation == classes::opInsert && !panelParent_)
        if (auto* p = dynamic_cast<TCRBasePanel*>(component)) SetPanelParent(p);
}

QPoint TCRFormDesigner::toScreen(int X, int Y, TControl* Element) const {
    QPoint p(X, Y);
    // Element-relative coordinates are first taken to the panel's client area and then to screen
    // coordinates. With no panel, the point is returned as given.
    if (Element && panelParent_) p = mapToAncestor(Element, p, panelParent_);
    return panelParent_ ? panelParent_->Handle()->mapToGlobal(p) : p;
}

void TCRFormDesigner::drawBand() {
    if (!panelParent_) return;
    QWidget* host = panelParent_->Handle();
    if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, host);
    // Both band corners are held in screen coordinates and mapped into the panel. Normalising
    // keeps the rectangle valid when the drag goes up or to the left of the start.
    const QRect r = QRect(host->mapFromGlobal(bandStart_), host->mapFromGlobal(bandCurrent_)).normalized();
    band_->setGeometry(r);
    band_->show();
}

void TCRFormDesigner::PanelMouseDown(ui::TMouseButton Button, TShiftState Shift, int X, int Y, TControl* Element) {
    TCRDesigner::PanelMouseDown(Button, Shift, X, Y, Element);
    if (!active_ || !handle_) return;
    if (Button == ui::mbLeft && designState_ == 0) {
        if (Shift & ui::ssCtrl) {
            // Ctrl with a left press in the idle state (0) starts a rubber band. The existing
            // selection is cleared first, and the band's hits are added on release.
            bandStart_ = bandCurrent_ = toScreen(X, Y, Element);
            handle_->DeselectAll();
            drawBand();
            // The band's moves and release come to the panel, wherever the press began.
            if (panelParent_) panelParent_->Handle()->grabMouse();
            return;
        }
        if (Element) {
            // Pressing on an element that is already selected leaves the whole selection as it is.
            if (handle_->IsSelected(Element)) return;
            QWidget* panel = panelParent_ ? panelParent_->Handle() : nullptr;
            // Repaints are held off between clearing and adding, so the panel never paints an
            // empty selection in between. Shift keeps the existing selection and adds to it.
            if (panel) panel->setUpdatesEnabled(false);
            if (!(Shift & ui::ssShift)) handle_->ClearSelection();
            handle_->AddElement(Element);
            if (panel) panel->setUpdatesEnabled(true);
            return;
        }
        handle_->DeselectAll();
        return;
    }
    if (Button == ui::mbRight && designState_ == 0) {
        // A right click on empty panel space with nothing selected opens the panel's own
        // properties.
        if (!Element && handle_->SelectionCount() == 0 && panelParent_) EditProperties(panelParent_);
        return;
    }
    if (Button != ui::mbLeft || designState_ < 2 || !panelParent_) return;
    // The point in the panel's client area, also when pressed over an element.
    const QPoint p = Element ? mapToAncestor(Element, QPoint(X, Y), panelParent_) : QPoint(X, Y);
    // A press at or beyond the panel's width or height inserts nothing, but the tool is still kept
    // or reset below.
    if (p.x() >= panelParent_->Width() || p.y() >= panelParent_->Height()) return;
    const auto& kinds = elementKinds();
    const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const ElementKind& k) { return k.state == designState_; });
    if (kind != kinds.end()) {
        // The new element is owned by the designer's owner, placed at the press point with the
        // kind's default size, then filled. It is kept and selected only if EditProperties accepts
        // it; otherwise it is deleted.
        TControl* element = kind->create(Owner());
        element->SetParent(panelParent_);
        element->SetBounds(p.x(), p.y(), kind->width, kind->height);
        kind->fill(element);
        if (EditProperties(element)) {
            handle_->ClearSelection();
            handle_->AddElement(element);
        } else {
            delete element;
        }
    }
    // With KeepTool on, the design state stays so the next click inserts again, and only the
    // cursor is refreshed; otherwise the designer goes back to state 0.
    if (keepTool_) UpdateCursor();
    else SetDesignState(0);
}

void TCRFormDesigner::PanelMouseMove(TShiftState, int X, int Y, TControl* Element) {
    // Moves only track a band in progress; kNoBand in the start x marks that no band is being
    // drawn.
    if (!active_ || bandStart_.x() == kNoBand) return;
    bandCurrent_ = toScreen(X, Y, Element);
    drawBand();
}

void TCRFormDesigner::PanelMouseUp(ui::TMouseButton, TShiftState, int, int, TControl*) {
    if (!active_ || bandStart_.x() == kNoBand) return;
    if (band_) band_->hide();
    // The mouse grab taken at band start is released only if the panel still holds it.
    if (panelParent_ && QWidget::mouseGrabber() == panelParent_->Handle()) panelParent_->Handle()->releaseMouse();
    const QRect band = QRect(bandStart_, bandCurrent_).normalized();
    // The band is reset before the hit test, so later moves and releases are ignored even if the
    // test returns early.
    bandStart_ = bandCurrent_ = QPoint(kNoBand, 0);
    if (!handle_ || !Owner()) return;
    std::vector<TControl*> hits;
    for (int i = 0; i < Owner()->ComponentCount(); ++i) {
        auto* c = dynamic_cast<TControl*>(Owner()->Components(i));
        if (!c || !IsDesignElement(c) || !c->Parent()) continue;
        const QPoint tl = c->Parent()->Handle()->mapToGlobal(QPoint(c->Left(), c->Top()));
        const int right = tl.x() + c->Width(), bottom = tl.y() + c->Height();
        // A design element is hit when its rectangle overlaps the band, edges touching included.
        // Example: a band from (100,100) to (150,150) hits an element whose screen rectangle spans
        // (150,120) to (190,140).
        if (right >= band.left() && bottom >= band.top() && tl.x() <= band.right() && tl.y() <= band.bottom())
            hits.push_back(c);
    }
    for (TControl* c : hits) handle_->AddElement(c);
}

void TCRFormDesigner::selectNeighbour(bool next) {
    // Only the first selected element is used as the starting point; the rest of the selection is
    // dropped.
    if (!handle_ || handle_->SelectionCount() == 0 || !Owner()) return;
    TControl* e = handle_->Selected(0);
    handle_->ClearSelection();
    TControl* best = nullptr;
    // The sentinels sit outside any expected coordinate, so the first candidate in the right
    // direction always wins the first comparison.
    int bestTop = next ? 30000 : -30000, bestLeft = next ? 30000 : -30000;
    for (int i = 0; i < Owner()->ComponentCount(); ++i) {
        auto* c = dynamic_cast<TControl*>(Owner()->Components(i));
        // Only siblings with the same parent are candidates, and the selection frame itself is
        // skipped.
        if (!c || c == e || c->Parent() != e->Parent() || dynamic_cast<TStretchHandle*>(c)) continue;
        const int t = c->Top(), l = c->Left();
        if (next) {
            // Reading order is by Top, then Left. Example: from (10,20), candidates at (30,20) and
            // (5,40) are both after it, and next picks (30,20) because its Top is smaller.
            const bool after = t > e->Top() || (t == e->Top() && l > e->Left());
            if (after && (t < bestTop || (t == bestTop && l < bestLeft))) {
                best = c;
                bestTop = t;
                bestLeft = l;
            }
        } else {
            const bool before = t < e->Top() || (t == e->Top() && l < e->Left());
            if (before && (t > bestTop || (t == bestTop && l > bestLeft))) {
                best = c;
                bestTop = t;
                bestLeft = l;
            }
        }
    }
    // When no sibling lies in that direction, the element's parent is selected instead.
    handle_->AddElement(best ? best : e->Parent());
}

void TCRFormDesigner::SelectNext() { selectNeighbour(true); }

void TCRFormDesigner::SelectPrior() { selectNeighbour(false); }

void TCRFormDesigner::DeleteElements() {
    if (!handle_) return;
    // The selection is copied, because deleting elements can change the frame's live selection
    // while the loop runs.
    const auto selection = handle_->Selection();
    for (TControl* c : selection) {
        if (ElementFlag(c, QStringLiteral("BlockDelete"))) continue;
        // The panel being designed (and whatever holds it) is never freed.
        if (holdsPanel(c, panelParent_) || c == Owner()) continue;
        bool doDelete = true;
        // The handler can veto each deletion one element at a time; vetoed and protected elements
        // stay but are still deselected.
        if (OnDeleteElement) OnDeleteElement(this, c, doDelete);
        if (doDelete) delete c;
    }
    handle_->DeselectAll();
}

void TCRFormDesigner::CopyToClipboard() {
    if (!handle_ || handle_->SelectionCount() == 0) return;
    std::vector<TControl*> list = handle_->Selection();
    bool doCopy = true;
    if (OnBeforeCopyToClipboard) OnBeforeCopyToClipboard(list, doCopy);
    // The selection count is checked again, since the handler may have cleared the selection.
    if (!doCopy || handle_->SelectionCount() == 0) return;
    if (MenuItems()->PasteFromClipboard) MenuItems()->PasteFromClipboard->Enabled = true;
    if (SpeedButtons()->PasteFromClipboard) SpeedButtons()->PasteFromClipboard->SetEnabled(true);
    clipboard_.Clear();
    classes::TWriter writer(clipboard_, 1024);
    writer.Root = Owner();
    // Each selected component is written after its own signature and the list closes with one end
    // marker. PasteFromClipboard reads exactly this layout, with the owner as root.
    for (TControl* c : handle_->Selection()) {
        writer.WriteSignature();
        writer.WriteComponent(c);
    }
    writer.WriteListEnd();
    writer.FlushBuffer();
}

void TCRFormDesigner::CutToClipboard() {
    // The deletion runs after the copy has returned, with its own BlockDelete and panel checks.
    CopyToClipboard();
    DeleteElements();
}

void TCRFormDesigner::PasteFromClipboard() {
    if (!handle_ || clipboard_.Size() == 0 || !Owner()) return;  // nothing copied yet
    // Pasted components go into the parent of the first selected element, or into the designed
    // panel when nothing is selected.
    ui::TWinControl* parent = handle_->SelectionCount() > 0 ? handle_->Selected(0)->Parent() : panelParent_;
    handle_->ClearSelection();
    clipboard_.SetPosition(0);
    classes::TReader reader(clipboard_, 1024);
    reader.Owner = Owner();
    reader.Root = Owner();
    reader.Parent = parent;
    reader.OnSetName = [this](classes::TReader*, classes::TComponent*, String& name) {
        // With temporary names on, each component gets the prefix plus the owner's current
        // component count; otherwise it is given an empty name.
        name = tempNames_ ? kTempPrefix + QString::number(Owner()->ComponentCount()) : String();
    };
    pasting_.clear();
    auto finish = [&] {
        reader.EndReading();
        // The temporary names and tags are cleared only after EndReading, so references inside the
        // stream could still be resolved by those names.
        if (tempNames_)
            for (int i = 0; i < Owner()->ComponentCount(); ++i) {
                classes::TComponent* c = Owner()->Components(i);
                if (c->Name().startsWith(kTempPrefix)) {
                    c->SetTag(0);
                    c->SetName(String());
                }
            }
        const auto pasted = pasting_;
        // The pasted list is copied before the loop, and each pasted control is selected. Any
        // control whose top still lies below the parent is pulled up to 5 pixels above its bottom
        // edge.
        for (TControl* c : pasted) {
            handle_->AddElement(c);
            if (parent && c->Top() > parent->Height()) c->SetTop(parent->Height() - 5);
        }
        pasting_.clear();
    };
    try {
        while (!reader.EndOfList()) {
            reader.ReadSignature();
            auto* c = dynamic_cast<TControl*>(reader.ReadComponent());
            if (!c) continue;
            // Each copy is shifted 8 pixels right and down so it does not cover the original, and
            // pulled back inside the parent if that pushes it out. Example: in a 200×100 parent, a
            // copy from (50,96) moves to (58,104); its top exceeds 100, so it becomes 92.
            int left = c->Left() + 8, top = c->Top() + 8;
            if (parent && top > parent->Height()) top = parent->Height() - 8;
            if (parent && left > parent->Width()) left = parent->Width() - 8;
            c->SetBounds(left, top, c->Width(), c->Height());
            pasting_.push_back(c);
        }
        reader.ReadListEnd();
    } catch (...) {
        // A damaged clipboard pastes nothing rather than part of the list.
        pasting_.clear();
        reader.AbandonReading();
        // The exception still reaches the caller after the reading is abandoned, and the finishing
        // step does not run.
        throw;
    }
    finish();
}

}  // namespace designer
