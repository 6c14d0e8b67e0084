// What the framework's data-aware controls share: entering and leaving a
// bound control, telling the owning form that the record changed, the last
// value typed, the future-date limit, and the routines that open or close the
// datasets behind a tree of controls. The controls themselves follow.
#pragma once

#include "framework/controls/cDBNumEdit.h"
#include "framework/controls/cOxStandard.h"
#include "ui/ExtCtrls.h"

#include <QPointer>

namespace data {
class TDataSource;
}

// ---------------------------------------------------------------- unit routines

// The control's published "DataSource" and "DataField"; nil and empty when it has none.
void GetDataSourceDataField(const classes::TObject* Controle, data::TDataSource*& DataSource, String& DataField);
// Raises the bound framework field's protection hook with the new value; false without a field.
bool ProtegeCampoControle(const classes::TObject* Controle, const rtl::Variant& NovoValor);
// Opens or closes the datasets behind every control inside Controle, depth first.
void AbreFechaDataSetsControles(ui::TControl* Controle, bool Abre);
// Refreshes a dependent control's text from Dados (else the source's dataset)
// for the caller's key text; the lookup controls' targets come with them.
void AtualizaTextosControles(const String& TextoChave, data::TDataSource* Fonte, data::TDataSet* Dados,
                             ui::TControl* Alvo);
// Loads the future-date limit once; a failure is passed on after the limit became "N".
void CarregaLimiteDataFutura();
// The cached mode ("N", "A", "D"; Null before loading) and limit date.
rtl::Variant ModoLimiteDataFutura();
rtl::Variant DataLimiteDataFutura();
// Remembers Texto as the control's last value, under the active form's class name.
void GuardaUltimoValor(const ui::TControl* Controle, const String& Texto);
// The control stands inside a grid (its parent is a "TCustomGrid" or a
// "TcxGridSite", or descends from one).
bool PaiEhGrade(const ui::TControl* Controle);
// WM_REGISTROALTERADO to the control's owner and, when asked, to a grid parent.
void EnviaRegistroAlterado(const ui::TControl* Controle, bool TambemGradePai = false);

// ---------------------------------------------------------------- the shared focus sequence

// Per-control state and the common enter and exit sequences.
class TOxFocoDados {
public:
    bool Modificado = false;
    ui::TNotifyEvent OnBeforeEnter, OnAfterEnter, OnBeforeExit, OnAfterExit;

    // OnBeforeEnter, the platform's entry, the flag cleared, the field hint, OnAfterEnter.
    void Entra(ui::TControl* Controle, const std::function<void()>& EntradaPlataforma,
               const std::function<void()>& AposDica = nullptr);
    // OnBeforeExit, the platform's exit, OnAfterExit, the last value when modified.
    void Sai(ui::TControl* Controle, const std::function<void()>& SaidaPlataforma, const String& Texto);
    // The hint step of entry: the field's "Hint", its "InEdicao", the application's OnHint.
    static void PassoDica(ui::TControl* Controle);
};

// ---------------------------------------------------------------- the number control

class TOxDBNumEdit : public ToxDBCNumberEdit {
    OX_OBJECT(TOxDBNumEdit, ToxDBCNumberEdit)
public:
    explicit TOxDBNumEdit(classes::TComponent* AOwner = nullptr);

    String TagTexto;
    ui::TKeyPressEvent OnAfterKeyPress;
    ui::TKeyEvent OnAfterKeyDown, OnAfterKeyUp;
    TOxFocoDados& Foco() { return foco_; }
    bool Modificado() const { return foco_.Modificado; }

    // "," and "." without decimals are swallowed; otherwise the edit's key,
    // the modified flag, WM_REGISTROALTERADO and OnAfterKeyPress.
    void KeyPress(QChar& Key) override;
    // Delete marks the record first; then the edit's key down and OnAfterKeyDown.
    void KeyDown(uint16_t& Key, ui::TShiftState Shift) override;
    void KeyUp(uint16_t& Key, ui::TShiftState Shift) override;
    void AlteradoPelaCalculadora() override { foco_.Modificado = true; }
    // The edit's change only once the control has a parent.
    void Change() override;
    void DoEnter() override;
    void DoExit() override;

private:
    TOxFocoDados foco_;
};

// ---------------------------------------------------------------- bound bases of the platform

// A control bound to one field through a data link it owns: the field's text
// is loaded on every data change and written back when the link asks.
template <class Base>
class TControleLigado : public Base {
public:
    explicit TControleLigado(classes::TComponent* AOwner) : Base(AOwner) {
        link_.Control = this;
        link_.OnDataChange = [this](classes::TObject*) { CarregaCampo(); };
        link_.OnUpdateData = [this](classes::TObject*) { GravaCampo(); };
    }
    ~TControleLigado() override { link_.SetDataSource(nullptr); }
    data::TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(data::TDataSource* ds) {
        link_.SetDataSource(ds);
        if (ds) ds->FreeNotification(this);
    }
    String DataField() const { return link_.FieldName(); }
    void SetDataField(const String& f) { link_.SetFieldName(f); }
    data::TField* Field() const { return link_.Field(); }
    data::TFieldDataLink& DataLink() { return link_; }
    const data::TFieldDataLink& DataLink() const { return link_; }
    // The dataset's state, dsInactive without one.
    data::TDataSetState Estado() const {
        return link_.DataSet() ? link_.DataSet()->State() : data::dsInactive;
    }

protected:
    virtual void CarregaCampo() {}
    virtual void GravaCampo() {}
    void Notification(classes::TComponent* c, classes::TOperation op) override {
        Base::Notification(c, op);
        if (op == classes::opRemove && c == link_.DataSource()) link_.SetDataSource(nullptr);
    }
    data::TFieldDataLink link_;
};

// A bound text control: a key that changes the text (a character, Backspace,
// Ctrl+V, Ctrl+X, Delete, Shift+Insert) puts the dataset in edit mode, and is
// refused when it cannot be; a change marks the link, leaving writes back.
template <class Base>
class TTextoLigado : public TControleLigado<Base> {
public:
    using TControleLigado<Base>::TControleLigado;
    void KeyPress(QChar& Key) override {
        Base::KeyPress(Key);
        const char16_t k = Key.unicode();
        if (!Key.isNull() && this->Field() && (k == 8 || k == 0x16 || k == 0x18 || k >= 32) && !this->link_.Edit())
            Key = QChar();
    }
    void KeyDown(uint16_t& Key, ui::TShiftState Shift) override {
        Base::KeyDown(Key, Shift);
        if (!this->Field() || !(Key == ui::VK_DELETE || (Key == ui::VK_INSERT && (Shift & ui::ssShift)))) return;
        // Swallowed unless the record can be edited, also when the edit raises.
        const uint16_t tecla = Key;
        Key = 0;
        if (this->link_.Edit()) Key = tecla;
    }
    void Change() override {
        this->link_.SetModified();
        Base::Change();
    }
    void DoExit() override {
        this->link_.UpdateRecord();
        Base::DoExit();
    }

protected:
    void CarregaCampo() override { this->SetText(this->Field() ? this->Field()->Text() : String()); }
    void GravaCampo() override {
        if (this->Field()) this->Field()->SetAsString(this->Text());
    }
};

// The platform's data-aware edit and memo.
class TDBEdit : public TTextoLigado<ui::TEdit> {
    OX_OBJECT(TDBEdit, ui::TEdit)
public:
    using TTextoLigado<ui::TEdit>::TTextoLigado;
};

class TDBMemo : public TTextoLigado<ui::TMemo> {
    OX_OBJECT(TDBMemo, ui::TMemo)
public:
    using TTextoLigado<ui::TMemo>::TTextoLigado;
};

// ---------------------------------------------------------------- the framework's bound controls

class TOxDBEdit : public TDBEdit {
    OX_OBJECT(TOxDBEdit, TDBEdit)
public:
    explicit TOxDBEdit(classes::TComponent* AOwner = nullptr);
    bool Password() const { return password_; }
    // True shows "*"; False leaves the password character as it is.
    void SetPassword(bool v);
    bool SomenteAlfa = false;
    ui::TKeyPressEvent OnAfterKeyPress;
    ui::TKeyEvent OnAfterKeyDown, OnAfterKeyUp;
    TOxFocoDados& Foco() { return foco_; }

    void KeyPress(QChar& Key) override;
    void KeyDown(uint16_t& Key, ui::TShiftState Shift) override;
    void KeyUp(uint16_t& Key, ui::TShiftState Shift) override;
    void Change() override;
    void DoEnter() override;
    void DoExit() override;

private:
    bool password_ = false;
    TOxFocoDados foco_;
};

class TOxDBMemo : public TDBMemo {
    OX_OBJECT(TOxDBMemo, TDBMemo)
public:
    using TDBMemo::TDBMemo;
    TOxFocoDados& Foco() { return foco_; }
    // Key preview of the holding form off while inside, so the memo gets Enter.
    void DoEnter() override;
    void DoExit() override;
    // Ctrl+A selects all.
    void KeyDown(uint16_t& Key, ui::TShiftState Shift) override;
    void Change() override;
    ui::TCustomForm* FormaDona();

protected:
    void CarregaCampo() override;

private:
    TOxFocoDados foco_;
    ui::TCustomForm* forma_ = nullptr;
};

// The platform's bound date edit: a date in a text edit (the process's short
// date format; 0 is no date) that Up and Down spin a day on or back, with a
// calendar that drops down from its button or Alt+Down. A day taken in the calendar (click or Enter) edits the record
// and becomes the text; Escape or a click elsewhere closes it unchanged.
class TDBSpinDateEdit : public TDBEdit {
    OX_OBJECT(TDBSpinDateEdit, TDBEdit)
public:
    using TDBEdit::TDBEdit;
    ~TDBSpinDateEdit() override;
    // The calendar's Sunday and Saturday text colour, its background, and
    // its first day of the week (0 Sunday .. 6 Saturday).
    ui::TColor CalendarioDomingoSabado = ui::clRed, CalendarioCor = ui::clWhite;
    int PrimeiroDiaSemana = 1;
    // The day shown (a time after it dropped); 0 without one.
    rtl::TDateTime Date() const;
    void SetDate(rtl::TDateTime d);
    // The date and time shown; false when the text holds none.
    bool LeDataHora(rtl::TDateTime& d) const;
    // Opens the calendar on the edit's date (today without one).
    void DropDown();
    // Closes it; with a day the record is put in edit and the text takes it.
    void CloseUp(bool Aceito, rtl::TDateTime Dia = 0);
    // The calendar window while it is open.
    QWidget* JanelaCalendario() const;
    void KeyDown(uint16_t& Key, ui::TShiftState Shift) override;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;

private:
    QPointer<QWidget> calendario_;
};

class TOxDBDateEdit : public TDBSpinDateEdit {
    OX_OBJECT(TOxDBDateEdit, TDBSpinDateEdit)
public:
    explicit TOxDBDateEdit(classes::TComponent* AOwner = nullptr);
    String TagTexto;
    TOxFocoDados& Foco() { return foco_; }

    void Loaded() override;
    void DoEnter() override;
    void Change() override;
    void KeyPress(QChar& Key) override;
    // Asks before leaving a changed date beyond the future-date limit.
    void DoExit() override;

private:
    TOxFocoDados foco_;
    bool devolvido_ = false;  // the focus came back after a refused exit
};

// A field shown as sunken read-only text.
class TOxDBText : public TControleLigado<ui::TStaticText> {
    OX_OBJECT(TOxDBText, ui::TStaticText)
public:
    explicit TOxDBText(classes::TComponent* AOwner = nullptr);
    void Loaded() override;
    bool Enabled() const { return true; }
    // The field's display text without leading blanks; the caption without a field.
    String Texto() const;

protected:
    void CarregaCampo() override;
};

class TOxDBCheckBox : public TControleLigado<ToxCheckBox> {
    OX_OBJECT(TOxDBCheckBox, ToxCheckBox)
public:
    explicit TOxDBCheckBox(classes::TComponent* AOwner = nullptr);
    ui::TNotifyEvent OnOxClick;
    void Loaded() override;
    void Click() override;
    // OnOxClick; the protection hook with the value; the record-modified message.
    virtual void NotificaAlteracao();

protected:
    void CarregaCampo() override;
    void GravaCampo() override;

private:
    bool carregandoProprio_ = false;
};

// The grid suite's bound combo: items "display<TAB>stored value" when MapList.
class TwwDBComboBox : public TControleLigado<ui::TCustomEdit> {
    OX_OBJECT(TwwDBComboBox, ui::TCustomEdit)
public:
    explicit TwwDBComboBox(classes::TComponent* AOwner = nullptr);
    QStringList Items;
    bool MapList = false;
    bool ButtonFlat = false;
    bool AutoSize = true;
    QChar PasswordChar;
    String Text() const { return text_; }
    void SetText(const String& t);
    // The stored value of a shown text, and the text shown for a stored value.
    String ValorArmazenado(const String& texto) const;
    String TextoExibido(const String& valor) const;
    virtual void Change();
    // Raised by every change of the text.
    ui::TNotifyEvent OnChange;
    // Items shown when the list drops down.
    int DropDownCount = 8;
    // The drop-down list closed; Escolheu when an item was taken.
    virtual void CloseUp(bool Escolheu);
    void DoExit() override;
    // The user's choice of item i: edit mode, the text, the list closing.
    void Escolhe(int i);

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;
    void CarregaCampo() override;
    void GravaCampo() override;

private:
    String text_;
};

class TOxDBComboBox : public TwwDBComboBox {
    OX_OBJECT(TOxDBComboBox, TwwDBComboBox)
public:
    explicit TOxDBComboBox(classes::TComponent* AOwner = nullptr);
    TOxFocoDados& Foco() { return foco_; }
    // The field's "MapList" and "DisplayItems" become the combo's map.
    void Loaded() override;
    void DoEnter() override;
    void Change() override;
    void CloseUp(bool Escolheu) override;
    void DoExit() override;

private:
    TOxFocoDados foco_;
    String valorEntrada_;
};

// ---------------------------------------------------------------- publishing

// The four focus events of a control with Foco(), readable by name.
template <class C>
void PublicaEventosFoco() {
    using namespace classes::published;
    const auto* cls = C::StaticClassInfo();
    for (const char* nome : {"OnBeforeEnter", "OnAfterEnter", "OnBeforeExit", "OnAfterExit"}) {
        const String n = QString::fromLatin1(nome);
        classes::RegisterProperty(cls, Event<C>(n, QStringLiteral("TNotifyEvent"), [n](const C& c) {
            TOxFocoDados& f = const_cast<C&>(c).Foco();
            return n == QLatin1String("OnBeforeEnter") ? bool(f.OnBeforeEnter)
                   : n == QLatin1String("OnAfterEnter") ? bool(f.OnAfterEnter)
                   : n == QLatin1String("OnBeforeExit") ? bool(f.OnBeforeExit)
                                                        : bool(f.OnAfterExit);
        }));
    }
}

// OnAfterKeyPress, OnAfterKeyDown and OnAfterKeyUp.
template <class C>
void PublicaEventosTeclas() {
    using namespace classes::published;
    const auto* cls = C::StaticClassInfo();
    classes::RegisterProperty(cls, Event<C>(QStringLiteral("OnAfterKeyPress"), QStringLiteral("TKeyPressEvent"),
                                            &C::OnAfterKeyPress));
    classes::RegisterProperty(cls, Event<C>(QStringLiteral("OnAfterKeyDown"), QStringLiteral("TKeyEvent"),
                                            &C::OnAfterKeyDown));
    classes::RegisterProperty(cls, Event<C>(QStringLiteral("OnAfterKeyUp"), QStringLiteral("TKeyEvent"),
                                            &C::OnAfterKeyUp));
}

template <class C>
void PublicaTagTexto() {
    using namespace classes::published;
    classes::RegisterProperty(C::StaticClassInfo(), Str<C>(QStringLiteral("TagTexto"), &C::TagTexto));
}

void RegistraClassesOxDataControls();
