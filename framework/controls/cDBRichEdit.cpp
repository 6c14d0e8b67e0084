#include "cDBRichEdit.h"

#include "framework/services/cOxFields.h"
#include "richtext/Rtf.h"
#include "ui/MsgCtrls.h"
#include "ui/Screen.h"

#include <QApplication>
#include <QTimer>

using namespace ui;
using classes::TObject;

namespace {

// Whether a field takes a typed character, as the field classes decide.
bool CampoAceita(const data::TField* f, QChar c) {
    if (!f || f->IsBlob()) return true;
    if (dynamic_cast<const data::TIntegerField*>(f) || dynamic_cast<const data::TLargeintField*>(f))
        return c.isDigit() || c == u'+' || c == u'-';
    if (dynamic_cast<const data::TNumericField*>(f))
        return c.isDigit() || c == u'+' || c == u'-' || c == u'e' || c == u'E' ||
               c == rtl::FormatSettings().DecimalSeparator;
    return true;
}

}  // namespace

ToxDBRichEdit::ToxDBRichEdit(classes::TComponent* AOwner) : ToxCustomRichEdit(AOwner) {
    link_.Control = this;
    link_.OnDataChange = [this](TObject* s) { DataChange(s); };
    link_.OnEditingChange = [this](TObject*) { estadoSomenteLeitura(); };
    link_.OnUpdateData = [this](TObject* s) { UpdateData(s); };
    SetReadOnly(true);
    autoDisplay_ = true;
}

ToxDBRichEdit::~ToxDBRichEdit() { link_.SetDataSource(nullptr); }

void ToxDBRichEdit::SetDataSource(data::TDataSource* ds) {
    link_.SetDataSource(ds);
    if (ds) ds->FreeNotification(this);
}

void ToxDBRichEdit::SetoxReadOnly(bool v) {
    link_.ReadOnly = v;
    estadoSomenteLeitura();
}

void ToxDBRichEdit::SetAutoDisplay(bool v) {
    if (autoDisplay_ == v) return;
    autoDisplay_ = v;
    if (v) LoadMemo();
}

void ToxDBRichEdit::estadoSomenteLeitura() { SetReadOnly(!(link_.Editing() && memoLoaded_)); }

void ToxDBRichEdit::DataChange(TObject*) {
    // A reload (edit mode, a post) leaves the caret where it was, within the new text.
    const int selIni = SelStart(), selTam = SelLength();
    data::TField* f = Field();
    if (!f) {
        memoLoaded_ = false;
        if (HasState(classes::csDesigning)) SetText(Name());
        else Clear();
    } else if (!f->IsBlob()) {
        memoLoaded_ = false;  // loading is no change of the user's
        if (focused_ && link_.CanModify()) SetText(f->AsString());
        else SetText(f->DisplayText());
        memoLoaded_ = true;
    } else if (autoDisplay_ || (link_.Editing() && memoLoaded_)) {
        memoLoaded_ = false;
        LoadMemo();
    } else {
        memoLoaded_ = false;
        SetText("(" + f->DisplayLabel() + ")");
    }
    SetModified(false);
    SetSelStart(selIni);
    SetSelLength(selTam);
    estadoSomenteLeitura();
}

void ToxDBRichEdit::LoadMemo() {
    data::TField* f = Field();
    if (!memoLoaded_ && f && f->IsBlob() && !(f->DataSet() && f->DataSet()->ControlsDisabled())) {
        try {
            const QByteArray bytes = static_cast<data::TBlobField*>(f)->AsBytes();
            if (richtext::PareceRtf(bytes)) LoadFromBytes(bytes);
            else SetText(f->AsString());
            memoLoaded_ = true;
        } catch (const rtl::Exception&) {
            Clear();
        }
        SetModified(false);
    }
    estadoSomenteLeitura();
}

void ToxDBRichEdit::UpdateData(TObject*) { SaveMemo(); }

void ToxDBRichEdit::SaveMemo() {
    data::TField* f = Field();
    if (!f) return;
    if (data::TDataSet* ds = f->DataSet(); ds && ds->State() == data::dsBrowse) ds->Edit();
    if (f->IsBlob()) static_cast<data::TBlobField*>(f)->SetAsBytes(SaveToBytes());
    else f->SetAsString(Text());
}

void ToxDBRichEdit::HabilitaItensPopup(TObject*) {
    if (HasState(classes::csDesigning) || !MenuPopup()) return;
    TMenuItem* raiz = MenuPopup()->Items();
    for (int i = 0; i < raiz->Count(); ++i) {
        raiz->Items(i)->Enabled = memoLoaded_;
        if (!memoLoaded_) raiz->Items(i)->Checked = false;
    }
    // Only a dataset that may be changed goes into edit mode: a read-only one stays browsing.
    data::TDataSet* ds = link_.DataSet();
    if (ds && ds->Active() && link_.CanModify()) {
        // Edit mode reloads the record; the selection is put back by position.
        const int ini = SelStart(), tam = SelLength();
        link_.Edit();
        SetSelStart(ini);
        SetSelLength(tam);
    }
}

void ToxDBRichEdit::Loaded() {
    ToxCustomRichEdit::Loaded();
    memoLoaded_ = false;
    LoadMemo();
}

void ToxDBRichEdit::Change() {
    if (memoLoaded_) link_.SetModified();
    ToxCustomRichEdit::Change();
}

void ToxDBRichEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    ToxCustomRichEdit::KeyDown(Key, Shift);
    // With the memo not loaded the edit is read-only, so keys change nothing;
    // Enter still reaches KeyPress to load it.
    if (memoLoaded_ && (Key == VK_DELETE || (Key == VK_INSERT && (Shift & ssShift)))) link_.Edit();
}

void ToxDBRichEdit::KeyPress(QChar& Key) {
    ToxCustomRichEdit::KeyPress(Key);
    if (!memoLoaded_) {
        if (Key == QChar(13)) LoadMemo();
        Key = QChar();
    } else if (!Key.isNull()) {
        const char16_t k = Key.unicode();
        if (k >= 32 && Field() && !CampoAceita(Field(), Key)) {
            QApplication::beep();
            Key = QChar();
        } else if (k == 8 || k == 9 || k == 10 || k == 13 || k == 22 || k == 24 || k >= 32) {
            link_.Edit();
        } else if (k == 27) {
            link_.Reset();
        }
    }
    // Whatever the key did, the active form hears of it.
    if (TCustomForm* f = Screen->ActiveForm()) SendFormMessage(f, WM_REGISTROALTERADO, 0, 0);
}

void ToxDBRichEdit::DoEnter() {
    // Focus given back by a refused exit is no new entry: reloading the field
    // would throw away the text the field refused.
    if (devolvido_) {
        devolvido_ = false;
        return;
    }
    focused_ = true;
    if (Field() && !ehBlob()) link_.Reset();
    ToxCustomRichEdit::DoEnter();
}

void ToxDBRichEdit::DoExit() {
    try {
        link_.UpdateRecord();
    } catch (...) {
        if (CanFocus()) {
            devolvido_ = !Focused();
            SetFocus();
            // The error box and the control being clicked take the focus after
            // this; it comes back once they are done.
            QTimer::singleShot(0, Handle(), [this] {
                if (CanFocus()) SetFocus();
            });
        }
        throw;
    }
    focused_ = false;
    if (Field() && !ehBlob()) link_.Reset();
    ToxCustomRichEdit::DoExit();
}

void ToxDBRichEdit::DblClick() {
    if (!memoLoaded_) LoadMemo();
    ToxCustomRichEdit::DblClick();
}

void ToxDBRichEdit::BeforeCut() {
    if (memoLoaded_) link_.Edit();
}

void ToxDBRichEdit::BeforePaste() {
    if (memoLoaded_) link_.Edit();
}

void ToxDBRichEdit::Notification(classes::TComponent* c, classes::TOperation op) {
    ToxCustomRichEdit::Notification(c, op);
    if (op == classes::opRemove && c == link_.DataSource()) link_.SetDataSource(nullptr);
}
