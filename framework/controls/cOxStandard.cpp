/*
 * Supplies the framework's standard controls as subclasses of the platform ones, each adding a
 * small rule. Labels enable and recolour their focus control, and edits gain after-key events.
 * Panels default to clWindow, the check box is custom-drawn, the group box can show a check box in
 * its caption, and a hint controller shows grid cell text. The check box keeps its value in the
 * platform editor's EditValue, and a view-data struct turns size and alignment into check, caption
 * and focus rectangles that its widget paints. The registration functions publish the added
 * properties by name and register the classes once, however often they are called.
 */
#include "cOxStandard.h"
#include "framework/controls/cRichEdit.h"
#include "cOxAdditional.h"
#include "cOxButton.h"
#include "cOxDialogs.h"
#include "cOxDBEditConsulta.h"
#include "cOxDataControls.h"
#include "uFormCalc.h"

#include "framework/services/cUtilPropriedades.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/PublishedProps.h"

#include <QApplication>
#include <algorithm>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

using namespace ui;

void ChamaOnHintAplicacao() {
    // Raises the application's OnHint with the application as Sender; it does nothing while there
    // is no application or no handler.
    if (Application && Application->OnHint) Application->OnHint(Application);
}

// ---------------------------------------------------------------- ToxLabel

void ToxLabel::Loaded() {
    TLabel::Loaded();
    // Only that exact font name is replaced, and only after the resource has been read.
    if (Font()->Name == QLatin1String("MS Sans Serif")) Font()->SetName(QStringLiteral("Tahoma"));
}

void ToxLabel::SetEnabled(bool v) {
    // Compared before the base setter, because afterwards Enabled() already returns v; only a real
    // change reaches the focus control.
    const bool mudou = v != Enabled();
    TLabel::SetEnabled(v);
    if (mudou) enabledChanged();
}

void ToxLabel::SetFocusControl(TWinControl* c) {
    // Moves the free notification from the old control to the new one, so Notification can clear
    // the pointer when the control is destroyed.
    if (focusControl_) focusControl_->RemoveFreeNotification(this);
    focusControl_ = c;
    if (c) c->FreeNotification(this);
}

void ToxLabel::Notification(classes::TComponent* component, classes::TOperation operation) {
    TLabel::Notification(component, operation);
    if (operation == classes::opRemove && component == focusControl_) focusControl_ = nullptr;
}

void ToxLabel::enabledChanged() {
    // Enabled gives the focus control clWindow with clWindowText; disabled gives cl3DLight with
    // clGrayText.
    if (!focusControl_) return;
    const bool ativo = Enabled();
    focusControl_->SetEnabled(ativo);
    // By name: focus controls of any class that publishes these.
    SetPropOrdinal(focusControl_, QStringLiteral("Color"), ativo ? clWindow : cl3DLight);
    TObject* fonte = nullptr;
    // The font colour is only changed when a Font object is found and is not null.
    if (GetPropObjeto(focusControl_, QStringLiteral("Font"), fonte) && fonte)
        SetPropOrdinal(fonte, QStringLiteral("Color"), ativo ? clWindowText : clGrayText);
}

// ---------------------------------------------------------------- ToxEdit, ToxMemo, ToxListBox

void ToxEdit::KeyPress(QChar& Key) {
    TEdit::KeyPress(Key);
    // The base handler runs first, so OnAfterKeyPress sees the key as the base left it, including
    // any change it made.
    if (OnAfterKeyPress) OnAfterKeyPress(this, Key);
}

void ToxEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    TEdit::KeyDown(Key, Shift);
    if (OnAfterKeyDown) OnAfterKeyDown(this, Key, Shift);
}

void ToxEdit::KeyUp(uint16_t& Key, TShiftState Shift) {
    TEdit::KeyUp(Key, Shift);
    if (OnAfterKeyUp) OnAfterKeyUp(this, Key, Shift);
}

void ToxEdit::DoEnter() {
    // Edits, memos and list boxes run the base entry first and then the application's OnHint.
    TEdit::DoEnter();
    ChamaOnHintAplicacao();
}

void ToxMemo::DoEnter() {
    TMemo::DoEnter();
    ChamaOnHintAplicacao();
}

void ToxListBox::DoEnter() {
    TListBox::DoEnter();
    ChamaOnHintAplicacao();
}

// ---------------------------------------------------------------- ToxPanel

ToxPanel::ToxPanel(classes::TComponent* AOwner) : TPanel(AOwner) { SetColor(clWindow); }

void ToxPanel::Loaded() {
    // The constructor's clWindow can be overwritten by the resource. A stored clBtnFace is turned
    // back into clWindow, and any other colour is kept.
    TPanel::Loaded();
    if (Color() == clBtnFace) SetColor(clWindow);
}

// ---------------------------------------------------------------- check box geometry

QRect ToxcxCustomCheckBoxViewData::PlaceCheck(const QRect& bounds, TAlignment alignment) const {
    // The indicator size is clipped to the bounds and centred vertically. Alignment names the
    // caption's side: taLeftJustify puts the check at the right edge, and taRightJustify at the
    // left edge, inset by 1 or InPlaceInset. Example: bounds 0,0,100,17 with a 13 by 13 indicator,
    // not in place, gives left 1 and top 2 for taRightJustify, and left 100-1-13 = 86 for
    // taLeftJustify.
    const int w = std::min(CheckSize.width(), bounds.width());
    const int h = std::min(CheckSize.height(), bounds.height());
    const int top = bounds.top() + (bounds.height() - h) / 2;
    const int inset = InPlace ? InPlaceInset : 1;
    int left;
    // A box no wider than the check is centred whatever the alignment.
    if (alignment == taCenter || bounds.width() <= w) left = bounds.left() + (bounds.width() - w) / 2;
    else if (alignment == taLeftJustify) left = bounds.left() + bounds.width() - inset - w;
    else left = bounds.left() + inset;
    return QRect(left, top, w, h);
}

QRect ToxcxCustomCheckBoxViewData::PlaceCaption(const QRect& bounds, const QRect& check, TAlignment alignment) const {
    // The area starts one pixel inside the bounds, or one pixel outside them when InPlace. The
    // check's side is then cut away with a 3-pixel gap. Example: bounds 0,0,100,17 and a check at
    // left 1, width 13, with taRightJustify and not in place, give l = 17, t = 0, r = 100 and b =
    // 17, so the result is QRect(17,0,83,17).
    const int d = InPlace ? -1 : 1;
    // Edges as left/top inclusive, right/bottom exclusive, as the geometry is stated.
    int l = bounds.left() + d, t = bounds.top() + d;
    int r = bounds.left() + bounds.width() - d, b = bounds.top() + bounds.height() - d;
    // The caption gets no room when the check takes the whole width.
    if (check.width() >= bounds.width()) return QRect();
    if (alignment == taLeftJustify) r = check.left() - 3;
    else if (alignment == taRightJustify) l = check.left() + check.width() + 3;
    r += 1;
    b += 1;
    t -= 1;
    // An empty or inverted area returns a null QRect, which the painter and FocusRect treat as no
    // caption.
    return r > l && b > t ? QRect(l, t, r - l, b - t) : QRect();
}

QRect ToxcxCustomCheckBoxViewData::FocusRect(const QRect& captionArea, TAlignment alignment, const String& caption,
                                            const QFont& font, int textFlags, bool focused, bool fullFocusRect) const {
    // No focus frame when the control is unfocused, centred, without a caption or without a
    // caption area.
    if (!focused || alignment == taCenter || caption.isEmpty() || captionArea.isEmpty()) return QRect();
    QRect r = fullFocusRect ? captionArea : QFontMetrics(font).boundingRect(captionArea, textFlags, caption);
    // The frame is grown 1 pixel left, up and right and 2 pixels down. It is then clipped to the
    // caption area grown only sideways and upward, so its bottom never passes the area's bottom.
    r.adjust(-1, -1, 1, 2);
    return r.intersected(captionArea.adjusted(-1, -1, 1, 0));
}

// ---------------------------------------------------------------- ToxcxCheckBoxProperties

bool ToxcxCheckBoxProperties::AllowGrayed() const { return owner_->Properties.AllowGrayed; }
// These accessors forward to the owning check box's Properties, so both published names share one
// storage.
void ToxcxCheckBoxProperties::SetAllowGrayed(bool v) { owner_->Properties.AllowGrayed = v; }
rtl::Variant ToxcxCheckBoxProperties::ValueChecked() const { return owner_->Properties.ValueChecked; }
void ToxcxCheckBoxProperties::SetValueChecked(const rtl::Variant& v) { owner_->Properties.ValueChecked = v; }
rtl::Variant ToxcxCheckBoxProperties::ValueUnchecked() const { return owner_->Properties.ValueUnchecked; }
void ToxcxCheckBoxProperties::SetValueUnchecked(const rtl::Variant& v) { owner_->Properties.ValueUnchecked = v; }

// ---------------------------------------------------------------- ToxCheckBox

namespace {

// Draws the box from the rectangles the control computes.
class CheckBoxWidget : public QWidget {
public:
    CheckBoxWidget(ToxCheckBox* box, QWidget* parent) : QWidget(parent), box_(box) {
        // Strong focus lets tab and click give the widget focus, which the Space key and the focus
        // frame depend on.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    // Paints from the control's own rectangles: the style's indicator at CheckRect with On,
    // NoChange or Off taken from State. Then the caption is drawn in the control's font and
    // colour, and the focus frame only when FocusRect returns one.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.rect = box_->CheckRect();
        const auto s = box_->State();
        opt.state |= s == cbChecked ? QStyle::State_On : s == cbGrayed ? QStyle::State_NoChange : QStyle::State_Off;
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, this);
        const QRect caption = box_->CaptionRect();
        if (!caption.isEmpty()) {
            p.setFont(box_->Font()->ToQFont());
            p.setPen(ui::ColorToQColor(box_->Font()->Color));
            p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | (box_->WordWrap() ? Qt::TextWordWrap : 0),
                       box_->Caption());
        }
        const QRect focus = box_->FocusRect(hasFocus());
        if (!focus.isEmpty()) {
            QStyleOptionFocusRect f;
            f.initFrom(this);
            f.rect = focus;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &f, &p, this);
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Goes through the control's Click, so the before and after handlers and the ReadOnly
        // check apply to mouse clicks.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            RunGuarded(box_, [&] { box_->Click(); });
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Space clicks the box like the mouse does; other keys go to the default handling.
        if (e->key() == Qt::Key_Space) RunGuarded(box_, [&] { box_->Click(); });
        else QWidget::keyPressEvent(e);
    }

private:
    ToxCheckBox* box_;
};

// Built again for each rectangle. The indicator size comes from the application style when an
// application exists; otherwise the struct's own CheckSize stays.
ToxcxCustomCheckBoxViewData viewData() {
    ToxcxCustomCheckBoxViewData v;
    if (QApplication::instance()) {
        const QStyle* s = QApplication::style();
        v.CheckSize = QSize(s->pixelMetric(QStyle::PM_IndicatorWidth), s->pixelMetric(QStyle::PM_IndicatorHeight));
    }
    return v;
}

}  // namespace

ToxCheckBox::ToxCheckBox(classes::TComponent* AOwner)
    : TcxCheckBox(AOwner), properties_(new ToxcxCheckBoxProperties(this)) {
    properties_->AllowGrayed();
    SetAllowGrayed(false);
    SetReadOnly(false);
    properties_->MultiLine = false;
    // taRightJustify puts the caption to the right of a check at the left edge.
    properties_->Alignment = taRightJustify;
    NativeStyle = true;
    TransparentBorder = false;
    ParentBackground = true;
    Transparent = false;
    SetParentColor(true);
}

// The properties object is owned by the box and freed with it.
ToxCheckBox::~ToxCheckBox() { delete properties_; }

TCheckBoxState ToxCheckBox::State() const {
    // Any editor state other than checked or unchecked reads as grayed.
    switch (TcxCheckBox::State()) {
    case cbsChecked: return cbChecked;
    case cbsUnchecked: return cbUnchecked;
    default: return cbGrayed;
    }
}

void ToxCheckBox::SetState(TCheckBoxState s) {
    // Values outside the three states are ignored without any change.
    if (s != cbUnchecked && s != cbChecked && s != cbGrayed) return;
    // Records that a resource set State while a click handler was assigned.
    if (HasState(classes::csLoading) && OnClick) stateSetWhileLoading_ = true;
    // Grayed stores ValueGrayed, so the editor's mapping of that value decides how it reads back.
    SetEditValue(s == cbChecked ? Properties.ValueChecked
                 : s == cbUnchecked ? Properties.ValueUnchecked
                                    : Properties.ValueGrayed);
}

void ToxCheckBox::SetChecked(bool v) { SetEditValue(v ? Properties.ValueChecked : Properties.ValueUnchecked); }

void ToxCheckBox::SetEditValue(const rtl::Variant& v) {
    // Both the mapped state and the raw value are compared. A new value with the same state still
    // fires OnClick, but the same value again fires nothing.
    const TCheckBoxState antes = State();
    const rtl::Variant valorAntes = EditValue();
    TcxCheckBox::SetEditValue(v);
    const bool mudou = State() != antes || !(EditValue() == valorAntes);
    // The platform holds no click lock to release: a change after loading
    // always reaches OnClick, whether or not a resource set State.
    if (mudou && !HasState(classes::csLoading) && OnClick) OnClick(this);
}

void ToxCheckBox::SetAlignment(TAlignment a) {
    // Stored on the properties object; invalidating makes the next paint recompute the rectangles
    // with it.
    properties_->Alignment = a;
    Invalidate();
}

void ToxCheckBox::SetWordWrap(bool v) {
    properties_->MultiLine = v;
    Invalidate();
}

void ToxCheckBox::Click() {
    // OnBeforeClick and OnAfterClick run even when ReadOnly stops the toggle.
    if (OnBeforeClick) OnBeforeClick(this);
    if (!properties_->ReadOnly) TcxCheckBox::Click();
    if (OnAfterClick) OnAfterClick(this);
}

void ToxCheckBox::DoEnter() {
    // Runs OnEnter itself and then the application hint; it is reached through the Enter hook
    // installed in PeerCreated.
    if (OnEnter) OnEnter(this);
    ChamaOnHintAplicacao();
}

// Rectangles are in widget coordinates from 0,0 at the control's current size.
QRect ToxCheckBox::CheckRect() const { return viewData().PlaceCheck(QRect(0, 0, Width(), Height()), Alignment()); }

QRect ToxCheckBox::CaptionRect() const {
    const QRect bounds(0, 0, Width(), Height());
    const auto v = viewData();
    // The caption is placed against the check computed for the same bounds and alignment.
    return v.PlaceCaption(bounds, v.PlaceCheck(bounds, Alignment()), Alignment());
}

QRect ToxCheckBox::FocusRect(bool focused) const {
    // Uses the same flags as the painted caption, so the measured text box matches the drawn text.
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | (WordWrap() ? Qt::TextWordWrap : 0);
    return viewData().FocusRect(CaptionRect(), Alignment(), Caption(), Font()->ToQFont(), flags, focused,
                                properties_->FullFocusRect);
}

QWidget* ToxCheckBox::CreatePeer(QWidget* parentWidget) { return new CheckBoxWidget(this, parentWidget); }

void ToxCheckBox::UpdatePeer() {
    TcxCheckBox::UpdatePeer();
    // The peer may not exist yet, so it is only repainted when there is one.
    if (QWidget* w = peerOrNull()) w->update();
}

void ToxCheckBox::PeerCreated() {
    TcxCheckBox::PeerCreated();
    TInputHooks h;
    // The Enter hook makes focus entry on the peer raise OnEnter and the application hint.
    h.Enter = [this] { DoEnter(); };
    InstallInputHooks(peerOrNull(), std::move(h));
}

// ---------------------------------------------------------------- ToxGroupBox

ToxGroupBox::ToxGroupBox(classes::TComponent* AOwner) : TGroupBox(AOwner) {
    // An application must exist before its style is read for the mark width below.
    EnsureQtApplication();
    // The system's check mark (a quarter of its check-box bitmap).
    larguraMarca_ = QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth);
    caixa_ = new ToxCheckBox(this);
    caixa_->SetParent(this);
    // The box sits at x 7 on the top edge and is mark-wide until ExibeCheckBox sizes it. It stays
    // hidden and starts checked, so the children start enabled.
    caixa_->SetBounds(7, 0, larguraMarca_, caixa_->Height());
    caixa_->SetCaption(String());
    caixa_->SetVisible(false);
    caixa_->SetChecked(true);
    // A click on the box enables or disables the group's children.
    caixa_->OnClick = [this](TObject*) { caixaClicada(); };
}

int ToxGroupBox::larguraTexto(const String& s) const {
    return QFontMetrics(Font()->ToQFont()).horizontalAdvance(s);
}

String ToxGroupBox::Caption() const {
    const String bruto = TGroupBox::Caption();
    // Strips the padding prefix set while the box is shown. While trocando_ is set the raw text
    // comes back, so the switch in SetExibeCheckBox can save and compare it whole.
    if (trocando_ || prefixo_.isEmpty() || !bruto.startsWith(prefixo_)) return bruto;
    return bruto.mid(prefixo_.size());
}

void ToxGroupBox::SetCaption(const String& c) {
    // The caption is stored with the prefix in front, so the frame's title leaves room for the
    // check mark.
    if (c != Caption()) TGroupBox::SetCaption(prefixo_ + c);
}

void ToxGroupBox::caixaClicada() {
    const bool marcado = caixa_->Checked();
    // Every child except the box follows Checked; unchecking disables all the inner controls
    // before OnCheckBoxClick runs.
    for (int i = 0; i < ControlCount(); ++i)
        if (Controls(i) != caixa_) Controls(i)->SetEnabled(marcado);
    if (OnCheckBoxClick) OnCheckBoxClick(this);
}

void ToxGroupBox::SetChecked(bool v) {
    // The group handler runs once, here, not again from the box's OnClick.
    auto onClick = std::move(caixa_->OnClick);
    caixa_->OnClick = nullptr;
    caixa_->SetChecked(v);
    caixa_->OnClick = std::move(onClick);
    caixaClicada();
}

void ToxGroupBox::SetExibeCheckBox(bool v) {
    if (v == exibeCheckBox_) return;
    exibeCheckBox_ = v;
    // Taken before trocando_ is set, so this is the caption without the prefix, and the box will
    // show it.
    const String lembrado = Caption();
    trocando_ = true;
    caixa_->SetTabStop(TabStop());
    prefixo_.clear();
    if (v)
        while (larguraTexto(prefixo_) < larguraMarca_) prefixo_ += QLatin1Char(' ');
    if (v) {
        // With the box shown, the frame's own title becomes the prefix plus as many spaces as the
        // old caption had, and the box carries the words. Hiding the box puts the saved text back
        // with an empty prefix.
        captionSalvo_ = Caption();
        SetCaption(String(captionSalvo_.size(), QLatin1Char(' ')));
    } else {
        SetCaption(captionSalvo_);
    }
    caixa_->SetHint(Hint());
    caixa_->SetCaption(lembrado);
    // Sized from the mark, not from the box's current width, so showing and
    // hiding again does not widen it each time.
    caixa_->SetWidth(larguraTexto(prefixo_) + larguraMarca_ + larguraTexto(lembrado) + 5);
    // Cleared before the box is shown, so Caption() strips the prefix again from here on.
    trocando_ = false;
    caixa_->SetVisible(v);
}

void ToxGroupBox::DoEnter() {
    // Calls OnEnter itself and then the application hint, reached through the Enter hook installed
    // in PeerCreated.
    if (OnEnter) OnEnter(this);
    ChamaOnHintAplicacao();
}

void ToxGroupBox::PeerCreated() {
    TGroupBox::PeerCreated();
    TInputHooks h;
    h.Enter = [this] { DoEnter(); };
    InstallInputHooks(peerOrNull(), std::move(h));
}

// ---------------------------------------------------------------- ToxExtPageControl

void ToxExtPageControl::Change() {
    // A page change raised before the control has a parent reaches nothing.
    if (Parent()) TExtPageControl::Change();
}

// ---------------------------------------------------------------- hints

void PreencheHintGrade(String& HintStr, THintInfo& HintInfo) {
    auto* grade = dynamic_cast<IOxGradeHint*>(HintInfo.HintControl);
    // Only controls that implement the grid hint interface and have cell hints turned on are
    // touched; any other hint text is left as it is.
    if (!grade || !grade->HintCelulas()) return;
    grade->SetPosicaoMouse(HintInfo.CursorPos);
    int coluna = -1, linha = -1;
    if (!grade->CelulaEm(HintInfo.CursorPos, coluna, linha)) {
        // Outside every cell the text is cleared, and mostraHint reads an empty text as no hint.
        HintStr.clear();
        return;
    }
    const QRect celula = grade->RetanguloCelula(coluna, linha);
    QPoint origem;
    // The origin is mapped to the screen only when the control has a handle; otherwise it stays at
    // 0,0, relative to the control.
    if (HintInfo.HintControl->HandleAllocated()) origem = HintInfo.HintControl->Handle()->mapToGlobal(QPoint(0, 0));
    // The hint opens at the cell's left edge, 6 pixels below its bottom. For example, a cell at
    // top 20 with height 18 gives y = 44 past the origin.
    HintInfo.HintPos = origem + QPoint(celula.left(), celula.top() + celula.height() + 6);
    // The hint goes as soon as the mouse leaves the cell.
    HintInfo.CursorRect = celula;
    const QList<QStringList>* colunas = grade->ColunasTexto();
    // Text is indexed by column and then row; a missing list or an index out of range gives an
    // empty text.
    HintStr = colunas && coluna >= 0 && coluna < colunas->size() && linha >= 0 && linha < (*colunas)[coluna].size()
                  ? (*colunas)[coluna][linha]
                  : String();
}

// Called from the constructor so the defaults apply to a controller that is never loaded from a
// resource too.
TOxHint::TOxHint(classes::TComponent* AOwner) : TcxHintStyleController(AOwner) { Loaded(); }

TOxHint::~TOxHint() {
    // Keep the handler the program has installed meanwhile, unless it is the
    // controller's own hook, which goes with it.
    if (Application && !IsControllerHook(Application->OnShowHint))
        SetRestoredApplicationShowHint(Application->OnShowHint);
}

void TOxHint::Loaded() {
    TcxHintStyleController::Loaded();
    SetGlobal(true);
    auto estilo = [](TFont* f, int& charset, TFontStyles s) {
        // Caption and body fonts get the same settings, with the caption bold.
        charset = 1;
        f->SetColor(clBlack);
        f->SetSize(8);
        f->SetName(QStringLiteral("Tahoma"));
        f->SetStyle(s);
    };
    estilo(HintStyle()->CaptionFont(), HintStyle()->CaptionFontCharset, fsBold);
    HintStyle()->Color = CorHint;
    estilo(HintStyle()->Font(), HintStyle()->FontCharset, 0);
    // A long hide pause keeps a grid hint up while the mouse stays in the cell, since CursorRect
    // ends it on leaving.
    HintShortPause = 600;
    HintPause = 600;
    HintHidePause = 100000;
    // Left empty; all the work is done in OnShowHintEx.
    OnShowHint = [](TObject*, String&, bool&, THintInfo&) {};
    OnShowHintEx = [this](TObject* s, String& c, String& h, bool& can, THintInfo& i) { mostraHint(s, c, h, can, i); };
    MostraHintControles = false;
}

void TOxHint::mostraHint(TObject*, String& Caption, String& HintStr, bool&, THintInfo& HintInfo) {
    PreencheHintGrade(HintStr, HintInfo);
    // An empty text means no hint, and nothing else is changed.
    if (HintStr.isEmpty()) return;
    HintInfo.HintMaxWidth = 300;
    // With MostraHintControles set, only the colour changes and the text is not split at '~'.
    if (MostraHintControles) {
        HintStyle()->Color = CorHintControles;
        return;
    }
    // Text before the first '~' becomes the caption and the rest the body. For example, "Total~Sum
    // of rows" gives the caption "Total" and the text "Sum of rows".
    const int til = HintStr.indexOf(QLatin1Char('~'));
    if (til >= 0) {
        Caption = HintStr.left(til);
        HintStr = HintStr.mid(til + 1);
    }
    // Without "~" the caption passed in stays and the text is shown whole.
    HintStyle()->Color = CorHint;
}

// ---------------------------------------------------------------- registration

namespace {

using namespace ui::published;
using classes::RegisterProperty;

// Publishes the added properties by name, so resources and routines can read and set them.
void publicaOx() {
    {
        using C = ToxLabel;
        RegisterProperty(C::StaticClassInfo(), Object<C>(QStringLiteral("FocusControl"), QStringLiteral("TWinControl"),
                                                         &C::FocusControl, &C::SetFocusControl));
    }
    {
        using C = ToxEdit;
        const auto* cls = C::StaticClassInfo();
        RegisterProperty(cls, Str<C>(QStringLiteral("TagTexto"), &C::TagTexto));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnAfterKeyPress"), QStringLiteral("TKeyPressEvent"),
                                       &C::OnAfterKeyPress));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnAfterKeyDown"), QStringLiteral("TKeyEvent"),
                                       &C::OnAfterKeyDown));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnAfterKeyUp"), QStringLiteral("TKeyEvent"), &C::OnAfterKeyUp));
    }
    {
        using C = ToxPanel;
        RegisterProperty(C::StaticClassInfo(), Color<C>(QStringLiteral("Color"), &C::Color, &C::SetColor));
    }
    {
        using C = ToxGroupBox;
        const auto* cls = C::StaticClassInfo();
        RegisterProperty(cls, Bool<C>(QStringLiteral("ExibeCheckBox"), &C::ExibeCheckBox, &C::SetExibeCheckBox));
        RegisterProperty(cls, Str<C>(QStringLiteral("Caption"), &C::Caption, &C::SetCaption));
        RegisterProperty(cls, Bool<C>(QStringLiteral("Checked"), &C::Checked, &C::SetChecked));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnCheckBoxClick"), QStringLiteral("TNotifyEvent"),
                                       &C::OnCheckBoxClick));
    }
    {
        using C = ToxcxCheckBoxProperties;
        const auto* cls = C::StaticClassInfo();
        RegisterProperty(cls, Enum<C>(QStringLiteral("Alignment"), QStringLiteral("TAlignment"), AlignmentNames(),
                                      &C::Alignment));
        RegisterProperty(cls, Bool<C>(QStringLiteral("AllowGrayed"), &C::AllowGrayed, &C::SetAllowGrayed));
        RegisterProperty(cls, Bool<C>(QStringLiteral("ReadOnly"), &C::ReadOnly));
        RegisterProperty(cls, Bool<C>(QStringLiteral("MultiLine"), &C::MultiLine));
        RegisterProperty(cls, Bool<C>(QStringLiteral("FullFocusRect"), &C::FullFocusRect));
        RegisterProperty(cls, Prop<C>(QStringLiteral("ValueChecked"), classes::tkVariant, QStringLiteral("Variant"),
                                      &C::ValueChecked, &C::SetValueChecked));
        RegisterProperty(cls, Prop<C>(QStringLiteral("ValueUnchecked"), classes::tkVariant, QStringLiteral("Variant"),
                                      &C::ValueUnchecked, &C::SetValueUnchecked));
    }
    {
        using C = ToxCheckBox;
        const auto* cls = C::StaticClassInfo();
        RegisterProperty(cls, Str<C>(QStringLiteral("TagTexto"), &C::TagTexto));
        RegisterProperty(
            cls, Enum<C>(QStringLiteral("State"), QStringLiteral("TCheckBoxState"),
                         {QStringLiteral("cbUnchecked"), QStringLiteral("cbChecked"), QStringLiteral("cbGrayed")},
                         &C::State, &C::SetState));
        RegisterProperty(cls, Bool<C>(QStringLiteral("Checked"), &C::Checked, &C::SetChecked));
        RegisterProperty(cls, Enum<C>(QStringLiteral("Alignment"), QStringLiteral("TAlignment"), AlignmentNames(),
                                      &C::Alignment, &C::SetAlignment));
        RegisterProperty(cls, Bool<C>(QStringLiteral("AllowGrayed"), &C::AllowGrayed, &C::SetAllowGrayed));
        RegisterProperty(cls, Bool<C>(QStringLiteral("ReadOnly"), &C::ReadOnly, &C::SetReadOnly));
        RegisterProperty(cls, Bool<C>(QStringLiteral("WordWrap"), &C::WordWrap, &C::SetWordWrap));
        // Published on the check box as strings, but as Variants on the properties object; both
        // reach the same values.
        RegisterProperty(cls, Str<C>(QStringLiteral("ValueChecked"), &C::ValueChecked, &C::SetValueChecked));
        RegisterProperty(cls, Str<C>(QStringLiteral("ValueUnchecked"), &C::ValueUnchecked, &C::SetValueUnchecked));
        RegisterProperty(cls, Object<C>(QStringLiteral("Properties"), QStringLiteral("ToxcxCheckBoxProperties"),
                                        &C::OxProperties));
        RegisterProperty(cls, Color<C>(QStringLiteral("Color"), &C::Color, &C::SetColor));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnBeforeClick"), QStringLiteral("TNotifyEvent"),
                                       &C::OnBeforeClick));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnAfterClick"), QStringLiteral("TNotifyEvent"),
                                       &C::OnAfterClick));
    }
    {
        using C = TOxHint;
        RegisterProperty(C::StaticClassInfo(), Bool<C>(QStringLiteral("MostraHintControles"), &C::MostraHintControles));
    }
}

}  // namespace

void RegistraClassesOxStandard() {
    // A static local's initializer runs once, so repeated calls publish and register nothing more.
    static const bool feito = [] {
        PublishStandardProperties();
        publicaOx();
        classes::RegisterComponentClass<ToxListBox>();
        classes::RegisterComponentClass<ToxToolBar97>();
        classes::RegisterComponentClass<ToxDock97>();
        classes::RegisterComponentClass<ToxToolBarSep97>();
        classes::RegisterComponentClass<ToxToolBarButton97>();
        return true;
    }();
    (void)feito;
}

void RegistraClassesControles() {
    // Runs each file's registration once; the standard one also guards itself, so calling it from
    // elsewhere as well does no harm.
    static const bool feito = [] {
        RegistraClassesOxButton();
        RegistraClassesOxAdditional();
        RegistraClassesOxDialogs();
        RegistraClassesOxStandard();
        RegistraClassesRichEdit();
        // The data-aware controls (number edit and its calculator included)
        // and the lookup edits: forms and routines read them by name.
        RegistraClassesOxDataControls();
        RegistraClassesOxDBEditConsulta();
        RegistraClassesFormCalc();
        return true;
    }();
    (void)feito;
}
