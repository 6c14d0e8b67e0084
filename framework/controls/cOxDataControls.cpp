/*
 * Data-bound edit controls of the framework and the unit routines they share. The routines find a
 * control's DataSource and DataField through its published properties, run a field's protection on
 * a new value, open or close the datasets behind a whole tree of controls, and refresh the texts
 * of dependent controls. They also cache the future-date limit read from the parameters table and
 * tell the owner, and a parent grid, that the record changed. TOxFocoDados gives the edits one
 * enter and exit sequence: hint, modified flag, and the last value remembered on exit.
 * RegistraClassesOxDataControls publishes the classes and their properties, and its body runs only
 * once.
 */
#include "framework/controls/cOxDataControls.h"

#include "classes/DataModule.h"
#include "data/DBFilter.h"
#include "framework/controls/cOxDBEditConsulta.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cOxFields.h"
#include "framework/services_ui/cUtilDialogos.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtil.h"
#include "framework/services/cUtilPropriedades.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/MsgCtrls.h"
#include "ui/Screen.h"
#include "rtl/DateTimeParts.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QStyle>
#include <QTextCharFormat>
#include <cmath>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace ui;
using rtl::Variant;

// ---------------------------------------------------------------- unit routines

void GetDataSourceDataField(const classes::TObject* Controle, data::TDataSource*& DataSource, String& DataField) {
    // Both outputs are reset first, so a control lacking either property comes back with a null
    // source and an empty field name.
    DataSource = nullptr;
    DataField.clear();
    classes::TObject* fonte = nullptr;
    // DataSource is set only when the property holds a TDataSource; any other object leaves it
    // null.
    if (GetPropObjeto(Controle, QStringLiteral("DataSource"), fonte)) DataSource = dynamic_cast<data::TDataSource*>(fonte);
    GetPropString(Controle, QStringLiteral("DataField"), DataField);
}

// Returns true whenever the control is bound to an existing field, whether or not any protection
// ran. It returns false when the control is unbound or its dataset has no field of that name.
bool ProtegeCampoControle(const classes::TObject* Controle, const Variant& NovoValor) {
    data::TDataSource* fonte = nullptr;
    String campo;
    GetDataSourceDataField(Controle, fonte, campo);
    if (!fonte || !fonte->DataSet() || campo.isEmpty()) return false;
    data::TField* f = fonte->DataSet()->FindField(campo);
    if (!f) return false;
    // Protection runs only for a TOxCampo that is also a string, float or integer field and that
    // has protection set.
    if (auto* ox = dynamic_cast<TOxCampo*>(f); ox && ox->TemProtecao() &&
        (dynamic_cast<TOxStringField*>(f) || dynamic_cast<TOxFloatField*>(f) || dynamic_cast<TOxIntegerField*>(f)))
        ox->DoProtegeCampo(f->DataSet(), NovoValor);
    return true;
}

// Walks the child controls depth first. Nested containers are handled before the child itself is
// examined.
void AbreFechaDataSetsControles(TControl* Controle, bool Abre) {
    auto* janela = dynamic_cast<TWinControl*>(Controle);
    if (!janela) return;
    for (int i = 0; i < janela->ControlCount(); ++i) {
        TControl* filho = janela->Controls(i);
        if (auto* w = dynamic_cast<TWinControl*>(filho); w && w->ControlCount() > 0) AbreFechaDataSetsControles(w, Abre);
        classes::TObject* tabela = nullptr;
        GetPropObjeto(filho, QStringLiteral("LookupTable"), tabela);
        data::TDataSource* fonte = nullptr;
        String campo;
        GetDataSourceDataField(filho, fonte, campo);
        // Any child without a bound dataset is skipped after the recursion, so its lookup table is
        // not closed either.
        if (!fonte || !fonte->DataSet()) continue;
        data::TDataSet* ds = fonte->DataSet();
        classes::TObject* mestre = nullptr;
        GetPropObjeto(ds, QStringLiteral("MasterSource"), mestre);
        auto* fonteMestre = dynamic_cast<data::TDataSource*>(mestre);
        auto* lookup = dynamic_cast<data::TDataSet*>(tabela);
        // On closing, a lookup table is left open when it is the master of the child's own
        // dataset, because closing it would affect that dataset.
        if (!Abre && lookup && (!fonteMestre || fonteMestre->DataSet() != lookup)) lookup->Close();
        if (Abre && !ds->Active()) {
            String provider;
            // A provider name containing PR_OXFASTSCRIPT_ is cleared before opening, so the
            // dataset opens without that provider.
            if (GetPropString(ds, QStringLiteral("ProviderName"), provider) &&
                provider.contains(QStringLiteral("PR_OXFASTSCRIPT_"), Qt::CaseInsensitive))
                SetPropString(ds, QStringLiteral("ProviderName"), String());
            ds->Open();
        }
        if (auto* lc = dynamic_cast<ToxDBLookupCombo*>(filho)) {
            if (Abre)
                lc->AtualizaTexto();
            else if (lc->LookupTable())
                lc->LookupTable()->Close();
        }
        if (auto* ec = dynamic_cast<TOxDBEditConsulta*>(filho)) {
            if (Abre) {
                ec->AtualizaTexto();
            } else {
                ec->SetText(String());
                TOxCLookup* lk = ec->Lookup();
                if (lk) {
                    if (lk->DataSetAtual()) lk->DataSetAtual()->Close();
                    if (lk->DataSetCompleto()) lk->DataSetCompleto()->Close();
                }
                // The dependents are refreshed with the text just emptied, so
                // AtualizaTextosControles clears them.
                for (TWinControl* dep : {ec->AtualizaControl(), ec->AtualizaControl2()})
                    if (dep) AtualizaTextosControles(ec->Text(), ec->DataSource(), lk ? lk->DataSetAtual() : nullptr, dep);
            }
        }
        if (auto* combo = dynamic_cast<TOxDBComboBox*>(filho); combo && Abre) {
            if (data::TField* f = ds->FindField(campo)) combo->SetText(combo->TextoExibido(f->Text()));
        }
    }
}

namespace {

// The field of that name in the dataset given, else in the source's dataset.
data::TField* campoDependente(const String& Campo, data::TDataSource* Fonte, data::TDataSet* Dados) {
    data::TField* f = Dados ? Dados->FindField(Campo) : nullptr;
    if (!f && Fonte && Fonte->DataSet()) f = Fonte->DataSet()->FindField(Campo);
    return f;
}

}  // namespace

// Only edit-consulta controls, TOxDBText and lookup combos are handled; any other target is left
// untouched. An empty key text clears the target instead of looking up a field.
void AtualizaTextosControles(const String& TextoChave, data::TDataSource* Fonte, data::TDataSet* Dados,
                             TControl* Alvo) {
    if (auto* ec = dynamic_cast<TOxDBEditConsulta*>(Alvo)) {
        const String campo = ec->DisplayField();
        if (campo.isEmpty() || TextoChave.isEmpty()) {
            ec->SetText(String());
            return;
        }
        // Only the edit-consulta reports a missing field; the other two kinds stay silent and keep
        // their text.
        if (data::TField* f = campoDependente(campo, Fonte, Dados))
            ec->SetText(LTrim(f->Text()));
        else
            MensagemDlg(QStringLiteral("Campo não encontrado[") + campo + QStringLiteral("]"), tmAtencao, {bmOK});
        return;
    }
    String campo;
    auto* texto = dynamic_cast<TOxDBText*>(Alvo);
    auto* lc = dynamic_cast<ToxDBLookupCombo*>(Alvo);
    if (texto) {
        campo = texto->DataField();
    } else if (lc) {
        // The first shown lookup field, else the bound one.
        campo = lc->Selected.isEmpty() ? lc->DataField() : lc->Selected.first().section(QLatin1Char('\t'), 0, 0);
    } else {
        return;
    }
    const auto mostra = [&](const String& t) {
        if (texto)
            texto->SetCaption(t);
        else
            lc->SetText(t);
    };
    if (campo.isEmpty() || TextoChave.isEmpty()) {
        mostra(String());
        return;
    }
    if (data::TField* f = campoDependente(campo, Fonte, Dados)) mostra(LTrim(f->Text()));
}

namespace {

// ModoLimiteDataFutura being empty is what makes the date edit call CarregaLimiteDataFutura.
Variant modoLimite, dataLimite;  // Null until the first date control needs them

}  // namespace

Variant ModoLimiteDataFutura() { return modoLimite; }
Variant DataLimiteDataFutura() { return dataLimite; }

// Reads the limit mode and date once from the parameters table, through the query Cl_Query of the
// data module named DM_Geral. The last module with that name wins. Nothing is queried when the
// query is missing or its server is not connected.
void CarregaLimiteDataFutura() {
    std::exception_ptr falha;
    try {
        TOxClientDataSet* q = nullptr;
        for (int i = 0; i < classes::DataModuleCount(); ++i) {
            classes::TDataModule* dm = classes::DataModuleAt(i);
            if (dm && dm->Name() == QLatin1String("DM_Geral")) q = dm->Find<TOxClientDataSet>(QStringLiteral("Cl_Query"));
        }
        if (q && q->ServidorRemoto() && q->ServidorRemoto()->Connected()) {
            q->Close();
            rtl::TStringList sql;
            // nvl turns a null mode into 'N'. decode yields the stored date for mode 'A', today
            // plus the day count for mode 'D', and null for any other mode.
            sql.SetText(QStringLiteral(
                "select nvl(PAR_CH_LIMITEDATAFUTURA,'N') as PAR_CH_LIMITEDATAFUTURA,\n"
                "       decode(PAR_CH_LIMITEDATAFUTURA,'A',PAR_DT_LIMITEDATAFUTURA,\n"
                "                                      'D',trunc(sysdate) + PAR_IN_LIMITEDATAFUTURA) as "
                "PAR_DT_LIMITEDATAFUTURA\n"
                "  from OXGLO.GLO_ORVEX2000PARAMETROS"));
            q->SetSQL(sql);
            q->Open();
            // The query is closed on a failure while reading, and the error goes on to the outer
            // catch.
            try {
                // No parameter row means no limit, rather than a question on every date.
                if (!q->IsEmpty()) {
                    modoLimite = Variant(q->FieldByName(QStringLiteral("PAR_CH_LIMITEDATAFUTURA"))->AsString());
                    data::TField* d = q->FieldByName(QStringLiteral("PAR_DT_LIMITEDATAFUTURA"));
                    if (d->IsNull()) {
                        // A null date with a mode other than 'N' leaves no usable limit, so the
                        // mode is reset. The defaults below then switch the check off. Mode 'N'
                        // keeps a null date, which the date edit reads as 0.
                        if (modoLimite.AsString() != QLatin1String("N")) modoLimite = Variant();
                    } else
                        dataLimite = Variant(d->AsDateTime());
                }
            } catch (...) {
                q->Close();
                throw;
            }
            q->Close();
        }
    } catch (...) {
        falha = std::current_exception();
    }
    // Defaults are set even when the query failed, so the cache is filled and later exits do not
    // try again. The failure is then rethrown to the caller.
    if (modoLimite.IsEmptyOrNull()) {
        modoLimite = Variant(QStringLiteral("N"));
        dataLimite = Variant(rtl::Date());
    }
    if (falha) std::rethrow_exception(falha);
}

void GuardaUltimoValor(const TControl* Controle, const String& Texto) {
    TCustomForm* f = Screen->ActiveForm();
    // Keyed by the active form's class name and the control's Name; with no active form the form
    // key is empty.
    GravaUltimoValor(f ? QString::fromLatin1(f->ClassInfo()->Name) : String(), Controle->Name(), Variant(Texto));
}

bool PaiEhGrade(const TControl* Controle) {
    const TWinControl* pai = Controle->Parent();
    // A grid parent is recognised by class inheritance, either the standard grid or the cx grid
    // site.
    return pai && (pai->InheritsFrom(QStringLiteral("TCustomGrid")) || pai->InheritsFrom(QStringLiteral("TcxGridSite")));
}

void EnviaRegistroAlterado(const TControl* Controle, bool TambemGradePai) {
    // An owner that is no window control has nowhere to take the message.
    SendControlMessage(dynamic_cast<TWinControl*>(Controle->Owner()), WM_REGISTROALTERADO, 0, 0);
    // Sent to the parent grid as well only when asked and when the parent really is a grid.
    if (TambemGradePai && PaiEhGrade(Controle)) SendControlMessage(Controle->Parent(), WM_REGISTROALTERADO, 0, 0);
}

// ---------------------------------------------------------------- the shared focus sequence

void TOxFocoDados::PassoDica(TControl* Controle) {
    // Does nothing for an unbound control. A bound field that is missing raises from FieldByName.
    data::TDataSource* fonte = nullptr;
    String campo;
    GetDataSourceDataField(Controle, fonte, campo);
    if (!fonte || !fonte->DataSet() || campo.isEmpty()) return;
    data::TField* f = fonte->DataSet()->FieldByName(campo);  // a missing field raises here
    String dica;
    GetPropString(f, QStringLiteral("Hint"), dica);
    // Fields that publish InEdicao are marked as being edited while their control has focus.
    if (ExistePropriedade(f, QStringLiteral("InEdicao"))) SetPropOrdinal(f, QStringLiteral("InEdicao"), 1);
    // A hint set on the control itself wins over the field's hint.
    if (Controle->Hint().isEmpty()) Controle->SetHint(dica);
    // OnHint is raised so the application shows the new hint at once.
    if (Application && Application->OnHint) Application->OnHint(Application);
}

// Order: the before-enter event, the platform's enter, the modified flag cleared, the hint, the
// caller's extra step, and then the after-enter event.
void TOxFocoDados::Entra(TControl* Controle, const std::function<void()>& EntradaPlataforma,
                         const std::function<void()>& AposDica) {
    if (OnBeforeEnter) OnBeforeEnter(Controle);
    EntradaPlataforma();
    Modificado = false;
    PassoDica(Controle);
    if (AposDica) AposDica();
    if (OnAfterEnter) OnAfterEnter(Controle);
}

// The last value is stored only after the after-exit event and only when the text changed while
// focused. The flag is cleared afterwards, so the next entry starts clean.
void TOxFocoDados::Sai(TControl* Controle, const std::function<void()>& SaidaPlataforma, const String& Texto) {
    if (OnBeforeExit) OnBeforeExit(Controle);
    SaidaPlataforma();
    if (OnAfterExit) OnAfterExit(Controle);
    if (Modificado) GuardaUltimoValor(Controle, Texto);
    Modificado = false;
}

// ---------------------------------------------------------------- TOxDBNumEdit

TOxDBNumEdit::TOxDBNumEdit(classes::TComponent* AOwner) : ToxDBCNumberEdit(AOwner) {}

void TOxDBNumEdit::KeyPress(QChar& Key) {
    // A decimal separator is swallowed when the edit has no decimal places.
    if ((Key == QLatin1Char(',') || Key == QLatin1Char('.')) && DecimalFigures() == 0) {
        Key = QChar();
        return;
    }
    // ActOnEnter is switched off before every key reaches the base edit.
    ActOnEnter = false;
    ToxDBCNumberEdit::KeyPress(Key);
    foco_.Modificado = true;
    EnviaRegistroAlterado(this);
    if (OnAfterKeyPress) OnAfterKeyPress(this, Key);
}

void TOxDBNumEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    // Delete changes the text without a character key, so it is counted here as a modification.
    if (Key == VK_DELETE) {
        foco_.Modificado = true;
        EnviaRegistroAlterado(this);
    }
    ToxDBCNumberEdit::KeyDown(Key, Shift);
    if (OnAfterKeyDown) OnAfterKeyDown(this, Key, Shift);
}

void TOxDBNumEdit::KeyUp(uint16_t& Key, TShiftState Shift) {
    ToxDBCNumberEdit::KeyUp(Key, Shift);
    if (OnAfterKeyUp) OnAfterKeyUp(this, Key, Shift);
}

void TOxDBNumEdit::Change() {
    // The base change handling runs only once the edit has a parent.
    if (Parent()) ToxDBCNumberEdit::Change();
}

void TOxDBNumEdit::DoEnter() {
    foco_.Entra(this, [this] { ToxDBCNumberEdit::DoEnter(); });
}

void TOxDBNumEdit::DoExit() {
    foco_.Sai(this, [this] { ToxDBCNumberEdit::DoExit(); }, Text());
}

// ---------------------------------------------------------------- bound bases

namespace {

// Insert and set-key states count as editing, along with edit.
bool editando(data::TDataSetState e) { return e == data::dsEdit || e == data::dsInsert || e == data::dsSetKey; }

}  // namespace

// ---------------------------------------------------------------- TOxDBEdit

TOxDBEdit::TOxDBEdit(classes::TComponent* AOwner) : TDBEdit(AOwner) { SetHeight(18); }

void TOxDBEdit::SetPassword(bool v) {
    password_ = v;
    // Switching on shows '*' for every character.
    if (v) SetPasswordChar(QLatin1Char('*'));
}

void TOxDBEdit::KeyPress(QChar& Key) {
    if (SomenteAlfa) {
        const char16_t k = Key.unicode();
        // Only ASCII letters, digits and backspace (8) pass. Any other key is swallowed before the
        // base edit sees it.
        const bool alfa = (k >= '0' && k <= '9') || (k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z') || k == 8;
        if (!alfa) {
            Key = QChar();
            return;
        }
    }
    TDBEdit::KeyPress(Key);
    // Raised after the key has already reached the base edit, for any edit without a dataset or
    // field name.
    if (!DataSource() || !DataSource()->DataSet() || DataField().isEmpty())
        throw EOxError(QStringLiteral("Faltou Setar o DataSource ou o DataField do Controle --> ") + Name());
    if (editando(Estado())) EnviaRegistroAlterado(this);
    if (OnAfterKeyPress) OnAfterKeyPress(this, Key);
}

void TOxDBEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    TDBEdit::KeyDown(Key, Shift);
    if (OnAfterKeyDown) OnAfterKeyDown(this, Key, Shift);
}

void TOxDBEdit::KeyUp(uint16_t& Key, TShiftState Shift) {
    TDBEdit::KeyUp(Key, Shift);
    if (OnAfterKeyUp) OnAfterKeyUp(this, Key, Shift);
}

void TOxDBEdit::Change() {
    TDBEdit::Change();
    // An empty text is offered to the protection as Null, not as an empty string.
    const Variant valor = Text().isEmpty() ? Variant::Null() : Variant(Text());
    // The change counts as a modification even at design time and when unbound; only the
    // notifications below need an active binding.
    foco_.Modificado = true;
    if (HasState(classes::csDesigning) || !DataLink().DataSet()) return;
    if (editando(Estado())) EnviaRegistroAlterado(this);
    if (DataLink().DataSet()->Active()) ProtegeCampoControle(this, valor);
}

void TOxDBEdit::DoEnter() {
    foco_.Entra(this, [this] { TDBEdit::DoEnter(); });
}

void TOxDBEdit::DoExit() {
    foco_.Sai(this, [this] { TDBEdit::DoExit(); }, Text());
}

// ---------------------------------------------------------------- TOxDBMemo

TCustomForm* TOxDBMemo::FormaDona() {
    // The first form among the ancestors is found once and cached.
    if (!forma_)
        for (TControl* c = Parent(); c; c = c->Parent())
            if (auto* f = dynamic_cast<TCustomForm*>(c)) {
                forma_ = f;
                break;
            }
    return forma_;
}

void TOxDBMemo::DoEnter() {
    if (foco_.OnBeforeEnter) foco_.OnBeforeEnter(this);
    // Key preview is switched off while the memo has focus, so the form does not take the memo's
    // keys first. It is switched back on when the memo is left.
    if (TCustomForm* f = FormaDona()) f->KeyPreview = false;
    TDBMemo::DoEnter();
    if (foco_.OnAfterEnter) foco_.OnAfterEnter(this);
}

void TOxDBMemo::DoExit() {
    if (foco_.OnBeforeExit) foco_.OnBeforeExit(this);
    if (TCustomForm* f = FormaDona()) f->KeyPreview = true;
    TDBMemo::DoExit();
    // Remembered on every exit; the store cuts a long text to its size.
    GuardaUltimoValor(this, Text());
    if (foco_.OnAfterExit) foco_.OnAfterExit(this);
}

void TOxDBMemo::KeyDown(uint16_t& Key, TShiftState Shift) {
    TDBMemo::KeyDown(Key, Shift);
    // Ctrl+A selects the whole text, and the key is cleared so it goes no further.
    if (Shift == ssCtrl && (Key == 'A' || Key == 'a')) {
        if (auto* e = qobject_cast<QPlainTextEdit*>(peerOrNull())) e->selectAll();
        Key = 0;
    }
    // The form's last-value recall works on Ctrl+Q even while key preview is off.
    if (Shift == ssCtrl && (Key == 'Q' || Key == 'q')) {
        // Passed to the form's OnKeyUp by hand, because the form gets no keys while preview is
        // off.
        if (TCustomForm* f = GetParentForm(this); f && f->OnKeyUp) f->OnKeyUp(f, Key, Shift);
    }
}

void TOxDBMemo::CarregaCampo() {
    // Only from a dataset whose controls are enabled.
    if (DataSource() && DataSource()->DataSet() && !DataSource()->DataSet()->ControlsDisabled()) TDBMemo::CarregaCampo();
}

void TOxDBMemo::Change() {
    TDBMemo::Change();
    // Only changes made while the record is being edited tell the owner.
    if (editando(Estado())) EnviaRegistroAlterado(this);
}

// ---------------------------------------------------------------- TOxDBDateEdit

// ---------------------------------------------------------------- TDBSpinDateEdit

namespace {

// TDateTime counts days from 30/12/1899, and the fraction is dropped first: 1.75 gives 31/12/1899,
// and -0.5 floors to -1 and gives 29/12/1899.
QDate paraQDate(rtl::TDateTime d) { return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(d))); }
// The inverse gives a whole day count with no time.
rtl::TDateTime deQDate(const QDate& d) { return static_cast<rtl::TDateTime>(QDate(1899, 12, 30).daysTo(d)); }

// The open calendar: Enter takes the day, Escape and hiding close it.
class FiltroCalendario : public QObject {
public:
    FiltroCalendario(QObject* pai, TDBSpinDateEdit* e) : QObject(pai), e_(e) {}
    bool eventFilter(QObject* o, QEvent* ev) override {
        auto* cal = qobject_cast<QCalendarWidget*>(o);
        if (ev->type() == QEvent::KeyPress && cal) {
            const int k = static_cast<QKeyEvent*>(ev)->key();
            if (k == Qt::Key_Escape) {
                // Escape closes without taking a day and is consumed so the calendar does not
                // handle it too.
                RunGuarded(e_, [this] { e_->CloseUp(false); });
                return true;
            }
        }
        // Any hide of the calendar still registered as open, such as a click outside the popup,
        // closes it as not accepted. CloseUp unregisters the calendar before closing it, so the
        // hide it causes does not come back here.
        if (ev->type() == QEvent::Hide && e_->JanelaCalendario() == o) RunGuarded(e_, [this] { e_->CloseUp(false); });
        return false;
    }

private:
    TDBSpinDateEdit* e_;
};

}  // namespace

TDBSpinDateEdit::~TDBSpinDateEdit() {
    QWidget* c = calendario_.data();
    // Unregistered before deletion so the hide during deletion finds no open calendar.
    calendario_ = nullptr;  // its going away is no choice
    delete c;
}

bool TDBSpinDateEdit::LeDataHora(rtl::TDateTime& d) const {
    // Text that does not parse, or parses to an out-of-range value, counts as no date.
    return data::filter::TryTextToDateTime(Text(), d) && rtl::IsValidDateTime(d);
}

rtl::TDateTime TDBSpinDateEdit::Date() const {
    rtl::TDateTime d = 0;
    // Unreadable text gives 0.
    if (!LeDataHora(d)) return 0;
    int64_t dia = 0, ms = 0;
    rtl::SplitDateTime(d, dia, ms);
    // Only the day part is kept, so a day and a half (1.5) gives 1.
    return static_cast<rtl::TDateTime>(dia);
}

// 0 shows an empty text.
void TDBSpinDateEdit::SetDate(rtl::TDateTime d) { SetText(d == 0 ? String() : rtl::DateToStr(d)); }

QWidget* TDBSpinDateEdit::JanelaCalendario() const { return calendario_.data(); }

QWidget* TDBSpinDateEdit::CreatePeer(QWidget* parentWidget) {
    auto* e = qobject_cast<QLineEdit*>(TDBEdit::CreatePeer(parentWidget));
    // A trailing arrow action in the line edit opens the calendar.
    QAction* botao = e->addAction(e->style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    QObject::connect(botao, &QAction::triggered, e, [this] { RunGuarded(this, [this] { DropDown(); }); });
    return e;
}

void TDBSpinDateEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    TDBEdit::KeyDown(Key, Shift);
    // Alt+Down opens the calendar only when none is open yet.
    if (Key == 0x28 && (Shift & ssAlt) && !calendario_) {
        Key = 0;
        DropDown();
        return;
    }
    // Up and Down spin the shown day on or back keeping its time (from today
    // without one). 30/12/1899 is shown as a day, not taken for no date.
    if ((Key == 0x26 || Key == 0x28) && !(Shift & (ssAlt | ssCtrl)) && !ReadOnly) {
        const int passo = Key == 0x26 ? 1 : -1;
        Key = 0;
        rtl::TDateTime atual = 0;
        // Without a readable text the spin starts from today with no time. A text read as day
        // 45000 at 8:30 becomes day 45001 at 8:30 with Up and day 44999 with Down.
        int64_t dia = static_cast<int64_t>(rtl::Date()), ms = 0;
        if (LeDataHora(atual)) rtl::SplitDateTime(atual, dia, ms);
        const rtl::TDateTime novo = rtl::DateTimeFromDays(dia + passo, ms);
        if (!rtl::IsValidDateTime(novo)) return;  // before 01/01/0001 or after 31/12/9999
        // For a bound field whose dataset will not enter edit, the key is consumed without
        // changing the text.
        if (Field() && !link_.Edit()) return;
        // The time is written back only when the text had one.
        SetText(ms != 0 ? rtl::DateTimeToStr(novo) : rtl::DateToStr(novo));
    }
}

void TDBSpinDateEdit::DropDown() {
    QWidget* edit = peerOrNull();
    // No calendar is opened before the edit has a window, and never a second one.
    if (!edit || calendario_) return;
    auto* cal = new QCalendarWidget(nullptr);
    cal->setWindowFlags(Qt::Popup);
    // Closing the popup deletes it, and the filter parented to it goes with it.
    cal->setAttribute(Qt::WA_DeleteOnClose);
    // PrimeiroDiaSemana 0 maps to Sunday (7 in Qt). The values 1 to 6 map straight to Monday to
    // Saturday.
    cal->setFirstDayOfWeek(static_cast<Qt::DayOfWeek>(PrimeiroDiaSemana == 0 ? 7 : PrimeiroDiaSemana));
    cal->setGridVisible(true);
    cal->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));  // month and day names of the program
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    QTextCharFormat fimDeSemana = cal->weekdayTextFormat(Qt::Saturday);
    fimDeSemana.setForeground(ColorToQColor(CalendarioDomingoSabado));
    cal->setWeekdayTextFormat(Qt::Saturday, fimDeSemana);
    cal->setWeekdayTextFormat(Qt::Sunday, fimDeSemana);
    QPalette pal = cal->palette();
    pal.setColor(QPalette::Base, ColorToQColor(CalendarioCor));
    cal->setPalette(pal);
    const rtl::TDateTime d = Date();
    // An empty or unreadable text opens the calendar on today.
    cal->setSelectedDate(paraQDate(d != 0 ? d : rtl::Date()));
    QObject::connect(cal, &QCalendarWidget::activated, cal, [this](const QDate& dia) {
        RunGuarded(this, [&] { CloseUp(true, deQDate(dia)); });
    });
    cal->installEventFilter(new FiltroCalendario(cal, this));
    cal->adjustSize();
    // Placed just below the edit, in screen coordinates.
    cal->move(edit->mapToGlobal(QPoint(0, edit->height())));
    calendario_ = cal;
    cal->show();
    cal->setFocus();
}

void TDBSpinDateEdit::CloseUp(bool Aceito, rtl::TDateTime Dia) {
    QWidget* cal = calendario_.data();
    if (!cal) return;
    // The calendar is unregistered before close() so that the filter's hide handling does nothing.
    calendario_ = nullptr;
    cal->close();
    if (!Aceito) return;
    // A record that cannot be edited takes no date.
    if (Field() && !link_.Edit()) return;
    SetText(rtl::DateToStr(Dia));  // 30/12/1899 too: a day taken is never "no date"
    // The new date is selected, so typing replaces it.
    if (auto* e = qobject_cast<QLineEdit*>(peerOrNull())) e->selectAll();
}

// ---------------------------------------------------------------- TOxDBDateEdit

TOxDBDateEdit::TOxDBDateEdit(classes::TComponent* AOwner) : TDBSpinDateEdit(AOwner) {
    SetHeight(18);
    CalendarioDomingoSabado = clRed;
    CalendarioCor = clWhite;
    PrimeiroDiaSemana = 0;
}

void TOxDBDateEdit::Loaded() {
    TDBSpinDateEdit::Loaded();
    // Over whatever the form resource said.
    CalendarioDomingoSabado = clRed;
    CalendarioCor = clWhite;
    PrimeiroDiaSemana = 0;
}

void TOxDBDateEdit::DoEnter() {
    // A refused exit never really left the edit: no second entry, the change still counts.
    if (devolvido_) {
        devolvido_ = false;
        return;
    }
    // The cursor goes to the start of the text after the hint step.
    foco_.Entra(this, [this] { TDBSpinDateEdit::DoEnter(); }, [this] {
        if (auto* e = qobject_cast<QLineEdit*>(peerOrNull())) e->setCursorPosition(0);
    });
}

void TOxDBDateEdit::Change() {
    TDBSpinDateEdit::Change();
    foco_.Modificado = true;
    const rtl::TDateTime d = Date();
    // A day of 0, such as empty text, is offered to the protection as Null.
    const Variant valor = d != 0 ? Variant::FromDate(d) : Variant::Null();
    if (!HasState(classes::csDesigning) && DataLink().DataSet() && DataLink().DataSet()->Active())
        ProtegeCampoControle(this, valor);
}

void TOxDBDateEdit::KeyPress(QChar& Key) {
    TDBSpinDateEdit::KeyPress(Key);
    foco_.Modificado = true;
    EnviaRegistroAlterado(this);
}

void TOxDBDateEdit::DoExit() {
    if (foco_.OnBeforeExit) foco_.OnBeforeExit(this);
    if (foco_.Modificado) {
        // The limit is loaded on the first modified exit that finds the cache empty.
        if (ModoLimiteDataFutura().IsEmptyOrNull()) CarregaLimiteDataFutura();
        // A missing limit date counts as 0. An empty or unreadable text gives Date() 0 and so
        // never exceeds it.
        const rtl::TDateTime limite = DataLimiteDataFutura().IsEmptyOrNull() ? 0 : DataLimiteDataFutura().AsDouble();
        // With mode 'D' and a 30-day count, a date 40 days ahead asks the question, while a date
        // 20 days ahead passes.
        if (ModoLimiteDataFutura().AsString() != QLatin1String("N") && Date() > limite) {
            const String msg = QStringLiteral("A data informada ultrapassa o limite cadastrado para data futura [") +
                               rtl::DateToStr(limite) + QStringLiteral("]!\n\nDeseja continuar?");
            if (MensagemDlg(msg, tmAtencao, {bmYes, bmNo}, 0, 0, 0, true) == mrNo) {
                if (CanFocus()) {
                    // The flag is raised only when focus is really away, since only then does
                    // SetFocus bring the DoEnter that must be skipped.
                    devolvido_ = !Focused();
                    SetFocus();
                }
                // The silent abort stops the exit here. The base exit, the last value and
                // OnAfterExit are skipped, and Modificado stays set, so the check runs again on
                // the next exit.
                rtl::Abort();
            }
        }
    }
    TDBSpinDateEdit::DoExit();
    if (foco_.Modificado) GuardaUltimoValor(this, Text());
    if (foco_.OnAfterExit) foco_.OnAfterExit(this);
    foco_.Modificado = false;
}

// ---------------------------------------------------------------- TOxDBText

TOxDBText::TOxDBText(classes::TComponent* AOwner) : TControleLigado<TStaticText>(AOwner) {
    SetBounds(Left(), Top(), 40, 18);
    SetControlStyle(ControlStyle() | csReplicatable);
    SetAutoSize(false);
    SetShowAccelChar(false);
    SetBorderStyle(sbsSunken);
}

void TOxDBText::Loaded() {
    TStaticText::Loaded();
    // The designed caption is cleared and then reloaded from the field.
    SetCaption(String());
    // Only the old default font is replaced; any other font chosen stays.
    if (Font()->Name == QLatin1String("MS Sans Serif")) Font()->SetName(QStringLiteral("Tahoma"));
    SetEnabled(true);
    SetTransparent(false);
    SetBorderStyle(sbsSunken);
    SetColor(0xE9E9E9);
    CarregaCampo();
}

String TOxDBText::Texto() const {
    // The field's display text with leading blanks removed.
    if (Field()) return LTrim(Field()->DisplayText());
    if (HasState(classes::csDesigning)) return Name();
    // Unbound at run time, the caption already set is kept.
    return Caption();
}

void TOxDBText::CarregaCampo() { SetCaption(Texto()); }

// ---------------------------------------------------------------- TOxDBCheckBox

TOxDBCheckBox::TOxDBCheckBox(classes::TComponent* AOwner) : TControleLigado<ToxCheckBox>(AOwner) {
    SetAllowGrayed(false);
    SetReadOnly(false);
    SetWordWrap(false);
    SetAlignment(taRightJustify);
    TransparentBorder = false;
    NativeStyle = true;
    ParentBackground = false;
    SetParentColor(true);
    Transparent = false;
}

void TOxDBCheckBox::Loaded() {
    // Held true only while the base class loads.
    carregandoProprio_ = true;
    ToxCheckBox::Loaded();
    // An unbound box starts with its unchecked value.
    if (!Field()) SetEditValue(OxProperties()->ValueUnchecked());
    carregandoProprio_ = false;
}

void TOxDBCheckBox::CarregaCampo() {
    if (!Field()) return;
    const String v = Field()->AsString();
    // Only a non-null value equal to ValueChecked checks the box; any other value unchecks it.
    SetChecked(!Field()->IsNull() && v == ValueChecked());
}

void TOxDBCheckBox::GravaCampo() {
    if (Field()) Field()->SetAsString(Checked() ? ValueChecked() : ValueUnchecked());
}

void TOxDBCheckBox::Click() {
    // A bound, editable box whose dataset refuses edit ignores the click and keeps its state.
    if (Field() && !ReadOnly() && !link_.Edit()) return;  // the dataset cannot be edited
    ToxCheckBox::Click();
    if (Field() && !ReadOnly()) {
        // After the toggle the link is marked modified and the record is updated at once.
        link_.SetModified();
        link_.UpdateRecord();
    }
    NotificaAlteracao();
}

void TOxDBCheckBox::NotificaAlteracao() {
    // OnOxClick fires even for an unbound box.
    if (OnOxClick) OnOxClick(this);
    if (DataSource() && DataSource()->DataSet() && DataSource()->DataSet()->Active()) {
        const String valor = Checked() ? ValueChecked() : ValueUnchecked();
        ProtegeCampoControle(this, Variant(valor));
        // The owner is told only when the dataset is not browsing.
        if (Estado() != data::dsBrowse) EnviaRegistroAlterado(this);
    }
}

// ---------------------------------------------------------------- TwwDBComboBox

TwwDBComboBox::TwwDBComboBox(classes::TComponent* AOwner) : TControleLigado<TCustomEdit>(AOwner) {
    SetBounds(0, 0, 121, 21);
    SetColor(clWindow);
    SetTabStop(true);
}

void TwwDBComboBox::SetText(const String& t) {
    // Setting the same text again does nothing and raises no Change.
    if (t == text_) return;
    text_ = t;
    // The items may have changed since the window last showed them.
    if (peerOrNull()) UpdatePeer();
    Change();
}

// With MapList each item is "shown\tstored": "Sim\tS" maps "Sim" to "S". Everything after the
// first tab is the stored part, and a text found in no item is returned as it is.
String TwwDBComboBox::ValorArmazenado(const String& texto) const {
    if (!MapList) return texto;
    for (const String& linha : Items)
        if (linha.section(QLatin1Char('\t'), 0, 0) == texto) return linha.section(QLatin1Char('\t'), 1);
    return texto;
}

// The reverse lookup: "S" gives "Sim", and an unknown value is shown as it is.
String TwwDBComboBox::TextoExibido(const String& valor) const {
    if (!MapList) return valor;
    for (const String& linha : Items)
        if (linha.section(QLatin1Char('\t'), 1) == valor) return linha.section(QLatin1Char('\t'), 0, 0);
    return valor;
}

void TwwDBComboBox::Change() {
    // Every text change marks the link modified, so the record update writes it.
    link_.SetModified();
    if (OnChange) OnChange(this);
}

// Empty here; TOxDBComboBox hooks the end of a choice through it.
void TwwDBComboBox::CloseUp(bool) {}

// An index out of range is ignored, as is a choice on a bound field whose dataset will not enter
// edit.
void TwwDBComboBox::Escolhe(int i) {
    if (i < 0 || i >= Items.size()) return;
    if (Field() && !link_.Edit()) return;
    SetText(Items[i].section(QLatin1Char('\t'), 0, 0));
    CloseUp(true);
}

void TwwDBComboBox::DoExit() {
    // The record is written before the base exit.
    link_.UpdateRecord();
    TCustomEdit::DoExit();
}

void TwwDBComboBox::CarregaCampo() { SetText(Field() ? TextoExibido(Field()->Text()) : String()); }

void TwwDBComboBox::GravaCampo() {
    if (Field()) Field()->SetAsString(ValorArmazenado(text_));
}

QWidget* TwwDBComboBox::CreatePeer(QWidget* parentWidget) {
    auto* c = new QComboBox(parentWidget);
    // Qt emits activated only for a choice made by the user, so setting the index in code does not
    // pick an item.
    QObject::connect(c, &QComboBox::activated, c, [this](int i) { RunGuarded(this, [&] { Escolhe(i); }); });
    return c;
}

void TwwDBComboBox::UpdatePeer() {
    TCustomEdit::UpdatePeer();
    auto* c = qobject_cast<QComboBox*>(peerOrNull());
    if (!c) return;
    // Signals are blocked so refilling and reselecting do not count as a choice.
    QSignalBlocker b(c);
    QStringList mostrados;
    for (const String& linha : Items) mostrados << linha.section(QLatin1Char('\t'), 0, 0);
    QStringList atuais;
    for (int i = 0; i < c->count(); ++i) atuais << c->itemText(i);
    // The list is rebuilt only when the shown texts differ, so an unchanged list keeps its state.
    if (atuais != mostrados) {
        c->clear();
        c->addItems(mostrados);
    }
    // A text found in no item gives index -1 and no selection.
    c->setCurrentIndex(c->findText(text_));
    c->setMaxVisibleItems(DropDownCount);
}

// ---------------------------------------------------------------- TOxDBComboBox

TOxDBComboBox::TOxDBComboBox(classes::TComponent* AOwner) : TwwDBComboBox(AOwner) {
    ButtonFlat = true;
    AutoSize = false;
    SetHeight(18);
}

void TOxDBComboBox::Loaded() {
    if (DataSource() && DataSource()->DataSet()) {
        if (data::TField* f = DataSource()->DataSet()->FindField(DataField())) {
            String itens;
            GetPropString(f, QStringLiteral("DisplayItems"), itens);
            // The items come from the field's DisplayItems, one per line. A trailing carriage
            // return is cut, so CRLF lines give the same items as LF lines.
            const QStringList linhas = itens.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // A field without display items keeps the items set at design.
            if (!linhas.isEmpty()) {
                MapList = GetPropBoolean(f, QStringLiteral("MapList"));
                Items.clear();
                for (const String& l : linhas) Items << (l.endsWith(QLatin1Char('\r')) ? l.chopped(1) : l);
                SetText(TextoExibido(f->Text()));
            }
        }
    }
    TwwDBComboBox::Loaded();
    // Called after loading so the window shows the new items and text.
    UpdatePeer();
}

void TOxDBComboBox::DoEnter() {
    if (foco_.OnBeforeEnter) foco_.OnBeforeEnter(this);
    TwwDBComboBox::DoEnter();
    // The stored value at entry, compared on a choice and on exit.
    valorEntrada_ = ValorArmazenado(Text());
    foco_.Modificado = false;
    TOxFocoDados::PassoDica(this);
    if (foco_.OnAfterEnter) foco_.OnAfterEnter(this);
}

void TOxDBComboBox::Change() {
    TwwDBComboBox::Change();
    auto* f = dynamic_cast<TCustomForm*>(Owner());
    // No protection runs while the owner form is closing with mrCancel.
    if (f && f->ModalResult() == mrCancel) return;
    if (DataLink().DataSet() && DataLink().DataSet()->Active()) ProtegeCampoControle(this, Variant(ValorArmazenado(Text())));
}

void TOxDBComboBox::CloseUp(bool Escolheu) {
    TwwDBComboBox::CloseUp(Escolheu);
    // Only a user choice whose stored value differs from the one at entry counts, and the parent
    // grid is told as well.
    if (Escolheu && ValorArmazenado(Text()) != valorEntrada_) {
        foco_.Modificado = true;
        EnviaRegistroAlterado(this, true);
    }
}

void TOxDBComboBox::DoExit() {
    if (foco_.OnBeforeExit) foco_.OnBeforeExit(this);
    TwwDBComboBox::DoExit();
    // The last value is stored only when a choice already set Modificado; any difference then
    // marks the change and tells the owner and the parent grid.
    if (ValorArmazenado(Text()) != valorEntrada_) {
        if (foco_.Modificado) GuardaUltimoValor(this, Text());
        foco_.Modificado = true;
        EnviaRegistroAlterado(this, true);
    }
    if (foco_.OnAfterExit) foco_.OnAfterExit(this);
}

namespace {

template <class C>
void publicaLigacao() {
    // Publishes the data-link properties and registers the class for one control type.
    PublicaLigacaoDados<C>();
    classes::RegisterComponentClass<C>();
}

}  // namespace

void RegistraClassesOxDataControls() {
    // A function-local static, so the registration runs once however often this is called.
    static const bool feito = [] {
        RegistraClassesOxStandard();  // the check box's own properties come from there
        RegistraClassesDBNumEdit();
        using namespace ui::published;
        using classes::RegisterProperty;
        PublicaTagTexto<TOxDBNumEdit>();
        PublicaEventosFoco<TOxDBNumEdit>();
        PublicaEventosTeclas<TOxDBNumEdit>();
        classes::RegisterComponentClass<TOxDBNumEdit>();
        publicaLigacao<TOxDBEdit>();
        publicaLigacao<TOxDBMemo>();
        publicaLigacao<TOxDBDateEdit>();
        publicaLigacao<TOxDBText>();
        publicaLigacao<TOxDBCheckBox>();
        publicaLigacao<TOxDBComboBox>();
        PublicaEventosFoco<TOxDBEdit>();
        PublicaEventosTeclas<TOxDBEdit>();
        PublicaEventosFoco<TOxDBMemo>();
        PublicaTagTexto<TOxDBDateEdit>();
        PublicaEventosFoco<TOxDBDateEdit>();
        PublicaEventosFoco<TOxDBComboBox>();
        RegisterProperty(TOxDBCheckBox::StaticClassInfo(),
                         Event<TOxDBCheckBox>(QStringLiteral("OnOxClick"), QStringLiteral("TNotifyEvent"),
                                              &TOxDBCheckBox::OnOxClick));
        RegisterProperty(TOxDBComboBox::StaticClassInfo(),
                         Char<TOxDBComboBox>(QStringLiteral("PasswordChar"), &TOxDBComboBox::PasswordChar));
        {
            using E = TOxDBEdit;
            RegisterProperty(E::StaticClassInfo(), Bool<E>(QStringLiteral("Password"), &E::Password, &E::SetPassword));
            RegisterProperty(E::StaticClassInfo(), Bool<E>(QStringLiteral("SomenteAlfa"), &E::SomenteAlfa));
        }
        return true;
    }();
    (void)feito;
}
