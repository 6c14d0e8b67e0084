/*
 * Implements two data-bound lookup controls. TOxDBEditConsulta is an edit whose typed code is
 * checked against a TOxCLookup and whose chosen row's fields are copied into the record.
 * ToxDBLookupCombo is a drop-down over the lookup's current dataset. Each control resolves a
 * "module.component" LookupClass in Loaded, drops its lookup and dependent controls through
 * FreeNotification and Notification, and refreshes dependents with AtualizaTextosControles.
 * Entering clears foco_.Modificado, while keys, paste, search and list choice set it. Exiting
 * validates or copies the fields, then reports the change. RegistraClassesOxDBEditConsulta
 * publishes both classes and the options object once.
 */
#include "framework/controls/cOxDBEditConsulta.h"

#include "classes/DataModule.h"
#include "framework/services/cDbUtil.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilPropriedades.h"
#include "framework/services_ui/cUtilJanelas.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/MsgCtrls.h"
#include "ui/PublishedProps.h"

#include <QApplication>
#include <QClipboard>

using namespace ui;
using namespace infopower;
using rtl::Variant;

namespace {

// Key codes the KeyDown handlers compare: F2 opens the edit's search, and Up and Down drive the
// combo's list.
constexpr uint16_t VK_F2 = 0x71, VK_UP = 0x26, VK_DOWN = 0x28;

// Splits a ';'-separated field list and drops empty items, so "A;B;" gives ["A","B"] and an empty
// string gives an empty list.
QStringList lista(const String& s) { return s.split(QLatin1Char(';'), Qt::SkipEmptyParts); }

bool editando(data::TDataSet* ds) {
    // True only in the edit, insert and set-key states; a null dataset gives false.
    return ds && (ds->State() == data::dsEdit || ds->State() == data::dsInsert || ds->State() == data::dsSetKey);
}

// Backspace (8) and every character from space up to 'z' count as changing the text; characters
// above 'z', such as '{' or accented letters, do not.
bool caractereQueAltera(QChar k) { return k == QChar(8) || (k.unicode() >= 0x20 && k.unicode() <= 'z'); }

// The next control of the parent that takes the focus, in tab order.
void focaProximo(TWinControl* c) {
    TWinControl* pai = c->Parent();
    if (!pai) return;
    std::vector<TWinControl*> irmaos;
    for (int i = 0; i < pai->ControlCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(pai->Controls(i))) irmaos.push_back(w);
    // stable_sort keeps controls with equal TabOrder in their control-list order.
    std::stable_sort(irmaos.begin(), irmaos.end(), [](auto* a, auto* b) { return a->TabOrder() < b->TabOrder(); });
    auto it = std::find(irmaos.begin(), irmaos.end(), c);
    if (it == irmaos.end()) return;
    // Only controls after c are tried and the search does not wrap, so when c is the last stop the
    // focus stays where it is.
    for (auto p = std::next(it); p != irmaos.end(); ++p)
        if ((*p)->TabStop() && (*p)->CanFocus()) {
            (*p)->SetFocus();
            return;
        }
}

// "modulo.componente": the lookup of that name owned by the data module of that name.
TOxCLookup* resolveLookupClass(const String& LookupClass) {
    // Splits at the first dot: "dmA.lkB" looks up module "dmA" and component "lkB". No dot, no
    // such module, or a component that is not a TOxCLookup gives null.
    const int ponto = LookupClass.indexOf(QLatin1Char('.'));
    if (ponto < 0) return nullptr;
    classes::TDataModule* dm = ProcuraDataModule(LookupClass.left(ponto));
    if (!dm) return nullptr;
    return dynamic_cast<TOxCLookup*>(dm->FindComponent(LookupClass.mid(ponto + 1)));
}

// The source's "Titulo", read when a lookup is bound.
void leTitulo(TOxCLookup* lk) {
    // The title read here is not kept; only a failure matters. Any rtl::Exception becomes an
    // EOxError naming the title, or the dataset's name when no title was read.
    data::TDataSet* ds = lk->LookupSource() ? lk->LookupSource()->DataSet() : nullptr;
    if (!ds) return;
    String titulo;
    try {
        GetPropString(ds, QStringLiteral("Titulo"), titulo);
    } catch (const rtl::Exception&) {
        throw EOxError(QStringLiteral("Erro ao Abrir Tabela: ") + (titulo.isEmpty() ? ds->Name() : titulo));
    }
}

// WM_ABREFORMULARIO for a double click on a lookup control.
void abreFormulario(TControl* c, int FormID, TOxCLookup* lk) {
    // A nonzero FormID wins; otherwise the FormID of the lookup source's dataset is used when that
    // dataset is a TOxClientDataSet. When both are zero, or there is no application or main form,
    // nothing is sent. The message carries the number and the owner as a form, which is null when
    // the owner is not a form.
    int numero = FormID;
    if (numero == 0 && lk && lk->LookupSource())
        if (auto* ox = dynamic_cast<TOxClientDataSet*>(lk->LookupSource()->DataSet())) numero = ox->FormID;
    if (numero == 0 || !Application || !Application->MainForm()) return;
    SendFormMessage(Application->MainForm(), WM_ABREFORMULARIO, numero,
                    reinterpret_cast<intptr_t>(dynamic_cast<TCustomForm*>(c->Owner())));
}

void copiaLinha(data::TDataSet* de, const String& camposDe, data::TDataSet* para, const String& camposPara) {
    // AtualizandoCampos is raised only for the copy; r holds its old value.
    RestauraFlag r(AtualizandoCampos);
    AtualizandoCampos = true;
    const QStringList origem = lista(camposDe), destino = lista(camposPara);
    // Fields pair by position and the copy stops at the shorter list, so "A;B;C" into "X;Y" copies
    // A to X and B to Y only.
    for (int i = 0; i < destino.size() && i < origem.size(); ++i)
        para->FieldByName(destino[i])->SetValue(de->FieldByName(origem[i])->Value());
}

}  // namespace

// ---------------------------------------------------------------- TOxDBEditConsulta

TOxDBEditConsulta::TOxDBEditConsulta(classes::TComponent* AOwner)
    : TControleLigado<TwwDBCustomCombo>(AOwner), opcoes_(std::make_unique<TOxDBEditConsultaOpcoes>()) {
    // Run-time defaults: flat button, height 18, no auto size, in the tab order.
    ButtonFlat = true;
    AutoSize = false;
    SetHeight(18);
    SetTabStop(true);
}

TOxDBEditConsulta::~TOxDBEditConsulta() = default;

// Upper-cases the text and drops one trailing ';' or space, so "abc; " becomes "ABC;" because only
// one character is removed.
String TOxDBEditConsulta::normaliza(const String& v) {
    String r = v.toUpper();
    if (r.endsWith(QLatin1Char(';')) || r.endsWith(QLatin1Char(' '))) r.chop(1);
    return r;
}

void TOxDBEditConsulta::defineDependente(int i, TWinControl* c) {
    // FreeNotification makes Notification null this slot when the control is destroyed; a null
    // control just empties the slot.
    atualiza_[i] = c;
    if (c) c->FreeNotification(this);
}

void TOxDBEditConsulta::SetLookup(TOxCLookup* Valor) {
    // Setting the same lookup again does nothing, so its title is not read twice.
    if (Valor == lookup_) return;
    lookup_ = Valor;
    if (!Valor) return;
    Valor->FreeNotification(this);
    // The title is read only at run time, so a source that fails to read does not raise in the
    // designer.
    if (!HasState(classes::csDesigning)) leTitulo(Valor);
}

void TOxDBEditConsulta::Notification(classes::TComponent* AComponent, classes::TOperation Operation) {
    TControleLigado<TwwDBCustomCombo>::Notification(AComponent, Operation);
    if (Operation != classes::opRemove) return;
    // Both the lookup and any dependent slot holding the removed component are cleared, so no
    // pointer outlives its target.
    if (AComponent == lookup_) lookup_ = nullptr;
    for (auto*& c : atualiza_)
        if (AComponent == c) c = nullptr;
}

data::TDataSet* TOxDBEditConsulta::registro() const { return DataSource() ? DataSource()->DataSet() : nullptr; }

// The lookup's current dataset, which is the one holding the row chosen or found; it is null
// without a lookup.
TOxClientDataSet* TOxDBEditConsulta::atual() const { return lookup_ ? lookup_->DataSetAtual() : nullptr; }

void TOxDBEditConsulta::atualizaDependentes() {
    // Each non-null dependent is refreshed from the text, the record's source and the current
    // lookup row.
    for (TWinControl* c : atualiza_)
        if (c) AtualizaTextosControles(Text(), DataSource(), atual(), c);
}

void TOxDBEditConsulta::Loaded() {
    TControleLigado<TwwDBCustomCombo>::Loaded();
    // Text set before loading is dropped; AtualizaTextoValor fills it later.
    SetText(String());
    // The record field that gives the displayed key is DisplayLkField if set, else the last
    // DataLkFields entry, else DisplayField. For example, DataLkFields "EMP;COD" gives "COD".
    campoChaveDisplay_ = !displayLkField_.isEmpty() ? displayLkField_
                         : !DataLkFields.isEmpty() ? lista(DataLkFields).value(lista(DataLkFields).size() - 1)
                                                   : displayField_;
    // A LookupClass that resolves replaces any Lookup set directly; one that does not resolve
    // leaves the Lookup as it was.
    if (!LookupClass.isEmpty())
        if (TOxCLookup* lk = resolveLookupClass(LookupClass)) SetLookup(lk);
}

void TOxDBEditConsulta::KeyDown(uint16_t& Key, TShiftState Shift) {
    // An open but empty lookup dataset is closed on any key, so DoExit's PreparaDataSetAtual or
    // the lookup's own opening starts it again.
    if (TOxClientDataSet* a = atual(); a && a->Active() && a->IsEmpty()) a->Close();
    if (Key == VK_F2) {
        Procura();
        // Zeroing the key keeps the base combo from acting on F2 as well.
        Key = 0;
    }
    TwwDBCustomCombo::KeyDown(Key, Shift);
    // Delete is checked after the base handler, so deleting marks the edit as changed.
    if (Key == VK_DELETE) foco_.Modificado = true;
    if (OnAfterKeyDown) OnAfterKeyDown(this, Key, Shift);
}

void TOxDBEditConsulta::KeyPress(QChar& Key) {
    // The case rule is applied before the base handler, so the typed text already follows
    // CharCase.
    if (CharCase == ecUpperCase) Key = Key.toUpper();
    if (CharCase == ecLowerCase) Key = Key.toLower();
    TwwDBCustomCombo::KeyPress(Key);
    // The base handler may swallow the key by nulling it; only a surviving key that changes text
    // marks the edit.
    if (!Key.isNull() && caractereQueAltera(Key)) foco_.Modificado = true;
    if (OnAfterKeyPress) OnAfterKeyPress(this, Key);
}

void TOxDBEditConsulta::KeyUp(uint16_t& Key, TShiftState Shift) {
    TwwDBCustomCombo::KeyUp(Key, Shift);
    if (OnAfterKeyUp) OnAfterKeyUp(this, Key, Shift);
}

void TOxDBEditConsulta::PasteFromClipboard() {
    // A read-only edit or a record that cannot change takes no paste.
    data::TDataSet* rec = registro();
    // An unbound edit, with no record, still takes a paste.
    if (ReadOnly || (rec && (!rec->Active() || !rec->CanModify()))) return;
    // A browsing record is put in edit so that the pasted text can be written.
    if (rec && rec->State() == data::dsBrowse) rec->Edit();
    String texto = QApplication::clipboard()->text();
    while (!texto.isEmpty() && texto.back().isSpace()) texto.chop(1);
    // Trailing whitespace was stripped above, so "123\r\n" pastes as "123".
    SetText(texto);
}

void TOxDBEditConsulta::Change() {
    TwwDBCustomCombo::Change();
    // Only non-empty text marks the edit; clearing the text here does not.
    if (!Text().isEmpty()) foco_.Modificado = true;
    const Variant valor = Text().isEmpty() ? Variant::Null() : Variant(Text());
    data::TDataSet* rec = registro();
    // The protection hook belongs to the field that takes the code, the last DataFields entry, and
    // it is given Null for empty text.
    if (!rec || !rec->Active() || dataFields_.isEmpty()) return;
    // The protection hook of the field that receives the code.
    if (auto* ox = dynamic_cast<TOxCampo*>(rec->FindField(lista(dataFields_).back())); ox && ox->TemProtecao())
        ox->DoProtegeCampo(rec, valor);
}

void TOxDBEditConsulta::DoEnter() {
    // OnBeforeEnter fires even without a lookup, but then neither the base DoEnter nor
    // OnAfterEnter runs.
    if (foco_.OnBeforeEnter) foco_.OnBeforeEnter(this);
    if (!lookup_) return;
    // With UsaLkPrioridade, the first field of the lookup's Prioridade list becomes the display
    // field each time the edit is entered.
    if (UsaLkPrioridade) SetDisplayField(lista(lookup_->Prioridade()).value(0));
    TwwDBCustomCombo::DoEnter();
    // Cleared after the base DoEnter, so only changes made from now on count.
    foco_.Modificado = false;
    if (data::TDataSet* rec = registro(); rec && !dataFields_.isEmpty()) {
        const QStringList campos = lista(dataFields_);
        String dica;
        // The hint comes from the last data field and is used only when the control has no hint of
        // its own.
        GetPropString(rec->FieldByName(campos.back()), QStringLiteral("Hint"), dica);
        for (const String& c : campos)
            if (data::TField* f = rec->FindField(c); f && ExistePropriedade(f, QStringLiteral("InEdicao")))
                SetPropOrdinal(f, QStringLiteral("InEdicao"), 1);
        if (Hint().isEmpty()) SetHint(dica);
        if (Application && Application->OnHint) Application->OnHint(Application);
    }
    SelectAll();
    if (foco_.OnAfterEnter) foco_.OnAfterEnter(this);
}

// Copies the lookup fields of the current row into the record's DataFields, pairing them by
// position.
void TOxDBEditConsulta::copiaCampos() { copiaLinha(atual(), lookupFields_, registro(), dataFields_); }

bool TOxDBEditConsulta::ValidaTexto() {
    recusadoSintetico_ = false;
    data::TDataSet* rec = registro();
    TOxClientDataSet* a = atual();
    bool aceito;
    // Fast path: when the current lookup row already shows this text and the record is being
    // edited, its fields are copied with no new search.
    if (a && a->Active() && a->FindField(displayField_) && a->FieldByName(displayField_)->Text() == Text() &&
        editando(rec)) {
        copiaCampos();
        aceito = true;
    } else {
        // The search runs against the record, or against the lookup source's dataset when the edit
        // is unbound. Callers check lookup_ first, because this branch uses it.
        data::TDataSet* alvo = rec ? rec : (lookup_->LookupSource() ? lookup_->LookupSource()->DataSet() : nullptr);
        aceito = lookup_->ProcuraValor(Text(), alvo, displayField_, lookupFields_, dataFields_);
    }
    a = atual();
    const String campoSint = opcoes_->FieldSintetico(), valorSint = opcoes_->ValueSintetico();
    // A found row whose FieldSintetico text equals ValueSintetico is refused unless
    // SelecionaSintetico is set. For example, with "TIPO" and "S", a row whose TIPO reads "S" is
    // refused and recusadoSintetico_ picks the exit message.
    if (aceito && !opcoes_->SelecionaSintetico && !campoSint.isEmpty() && !valorSint.isEmpty() && a &&
        a->FindField(campoSint) && a->FieldByName(campoSint)->Text() == valorSint) {
        aceito = false;
        recusadoSintetico_ = true;
    }
    // Without TestaFK any text is accepted, and the text is written into the record's display
    // field when the record has one.
    if (!TestaFK) {
        if (rec && rec->FindField(displayField_)) {
            RestauraFlag r(AtualizandoCampos);
            AtualizandoCampos = true;
            if (rec->State() == data::dsBrowse) rec->Edit();
            rec->FieldByName(displayField_)->SetAsString(Text());
        }
        aceito = true;
    }
    return aceito;
}

void TOxDBEditConsulta::DoExit() {
    // A closed current dataset is prepared again before the text is checked against it.
    if (lookup_ && atual() && !atual()->Active()) lookup_->PreparaDataSetAtual(true, true);
    // The exit steps run inside foco_.Sai, which is handed the text as it was on leaving.
    foco_.Sai(
        this,
        [this] {
            // Validation runs only for a changed text; leaving an untouched edit accepts it as it
            // is.
            if (foco_.Modificado && lookup_) {
                const bool aceito = ValidaTexto();
                atualizaDependentes();
                // On refusal the focus returns, the text is kept for the message and cleared, and
                // the record's DataFields are cleared when it is being edited. The exception then
                // skips the base DoExit.
                if (!aceito) {
                    if (CanFocus()) SetFocus();
                    textoRecusado_ = Text();
                    SetText(String());
                    atualizaDependentes();
                    data::TDataSet* rec = registro();
                    if (rec && (rec->State() == data::dsEdit || rec->State() == data::dsInsert) &&
                        !dataFields_.isEmpty() && !lookupFields_.isEmpty())
                        for (const String& c : lista(dataFields_)) rec->FieldByName(c)->Clear();
                    // The message gives the value, then on the next line either "cannot be
                    // selected" (the synthetic case) or "does not exist", plus the table title on
                    // a third line when the dataset has one.
                    String msg = QStringLiteral("Um registro com valor[%1]%2").arg(textoRecusado_, QStringLiteral("\r")) +
                                 (recusadoSintetico_ ? QStringLiteral("não pode ser selecionado") : QStringLiteral("não existe"));
                    if (TOxClientDataSet* a = atual(); a && !a->Titulo.isEmpty())
                        msg += QStringLiteral("%1na tabela[%2]").arg(QStringLiteral("\r"), a->Titulo);
                    throw EOxError(msg);
                }
            }
            // setPelaBusca_ lets a value set by a search report the change once, even when the
            // edit was never typed in; the flag is consumed here.
            if (setPelaBusca_ || foco_.Modificado) {
                setPelaBusca_ = false;
                foco_.Modificado = true;
                EnviaRegistroAlterado(this, true);
            }
            TwwDBCustomCombo::DoExit();
        },
        Text());
    // Removes the OnCalcFields handler that Procura lent to the current dataset.
    if (Enabled())
        if (TOxClientDataSet* a = atual()) a->OnCalcFields = nullptr;
}

void TOxDBEditConsulta::Procura() {
    String texto = Text();
    TOxClientDataSet* a = atual();
    // With no lookup, no current dataset or no source dataset, F2 does nothing and OnDropDown does
    // not fire.
    if (!lookup_ || !a || !lookup_->LookupSource() || !lookup_->LookupSource()->DataSet()) return;
    try {
        // The current dataset borrows the source's calculated-field handler for the search; DoExit
        // removes it again.
        a->OnCalcFields = lookup_->LookupSource()->DataSet()->OnCalcFields;
        lookup_->FormIDConsulta = LookupFormID;
        // A negative LinhaPesquisa makes the search start with the options' default filter.
        if (a->LinhaPesquisa < 0) a->FiltroPesquisa = opcoes_->FiltroDefault;
        TCustomForm* forma = dynamic_cast<TCustomForm*>(Owner());
        // Six search options in a fixed order: synthetic field, synthetic value,
        // SelecionaSintetico, OrderByEnabled, ExibirSintetico, and a key "Control_Form". For
        // example, "edCod" on form "frmX" gives "edCod_frmX", and "edCod_" when there is no form
        // owner.
        lookup_->OpcoesPesquisa = Variant::Of({Variant(opcoes_->FieldSintetico()), Variant(opcoes_->ValueSintetico()),
                                               Variant(opcoes_->SelecionaSintetico), Variant(opcoes_->OrderByEnabled),
                                               Variant(opcoes_->ExibirSintetico),
                                               Variant(Name() + QLatin1Char('_') + (forma ? forma->Name() : String()))});
        RestauraFlag protecao(ReaplicaProtecao);
        // A true result means a row was chosen; otherwise only OnDropDown runs after the search.
        if (lookup_->AbreConsulta(nullptr)) {
            a = atual();
            data::TDataSet* rec = registro();
            if (rec) {
                texto.clear();
                if (rec->State() == data::dsBrowse) rec->Edit();
                copiaCampos();
                // Without a DisplayField, the last data field is used, and that choice stays for
                // later calls.
                if (displayField_.isEmpty() && !dataFields_.isEmpty()) displayField_ = lista(dataFields_).back();
                if (displayField_.isEmpty()) throw EOxError(QStringLiteral("Faltou Setar o DisplayField"));
                data::TField* f = a->FindField(displayField_);
                // The text comes from the lookup row's field when it has one, else from the
                // record's field.
                SetText(f ? f->Text() : rec->FieldByName(displayField_)->Text());
                if (!foco_.Modificado) foco_.Modificado = !Text().isEmpty();
                // A search that left text counts as a change, so DoExit reports it through
                // setPelaBusca_.
                setPelaBusca_ = foco_.Modificado;
                if (setPelaBusca_) atualizaDependentes();
                if (!TestaFK) {
                    RestauraFlag r(AtualizandoCampos);
                    AtualizandoCampos = true;
                    rec->FieldByName(displayField_)->SetAsString(Text());
                }
            } else {
                if (data::TField* f = a->FindField(displayField_)) SetText(f->Text());
                foco_.Modificado = false;
                setPelaBusca_ = !Text().isEmpty();
                if (setPelaBusca_) atualizaDependentes();
            }
            // With TabOnDropDown, the focus moves to the next tab stop after a choice, except
            // inside a grid.
            if (TabOnDropDown && !PaiEhGrade(this)) focaProximo(this);
            if (!Text().isEmpty()) foco_.Modificado = true;
        }
    } catch (...) {
        // FormIDConsulta is reset on failure as well as on success, so a later search never
        // inherits this edit's form number.
        lookup_->FormIDConsulta = 0;
        throw;
    }
    if (OnDropDown) OnDropDown(this);
    lookup_->FormIDConsulta = 0;
}

void TOxDBEditConsulta::DblClick() {
    TwwDBCustomCombo::DblClick();
    // The double click asks the main form to open the lookup's form; see abreFormulario.
    abreFormulario(this, LookupFormID, lookup_);
}

void TOxDBEditConsulta::AtualizaTextoValor(const Variant& Valor) {
    data::TDataSet* rec = registro();
    // An unbound edit only searches its text in the lookup source, refreshes dependents on a
    // match, and resets the flag.
    if (!rec) {
        if (lookup_ && lookup_->LookupSource() && lookup_->LookupSource()->DataSet()) {
            RestauraFlag r(AtualizandoCampos);
            AtualizandoCampos = true;
            if (lookup_->ProcuraValor(Text(), lookup_->LookupSource()->DataSet(), displayField_, lookupFields_, dataFields_))
                atualizaDependentes();
        }
        foco_.Modificado = false;
        return;
    }
    if (!rec->Active()) {
        String provider;
        // A closed record whose ProviderName contains "PR_OXFASTSCRIPT_" (any case) gets an empty
        // ProviderName before it is opened.
        if (GetPropString(rec, QStringLiteral("ProviderName"), provider) &&
            provider.contains(QStringLiteral("PR_OXFASTSCRIPT_"), Qt::CaseInsensitive))
            SetPropString(rec, QStringLiteral("ProviderName"), String());
        rec->Open();
    }
    if (!Valor.IsEmptyOrNull()) SetText(Valor.AsString());
    if (!lookup_) {
        ShowMessage(QStringLiteral("Falta setar o Lookup do controle ") + Name());
        return;
    }
    if (displayField_.isEmpty()) {
        ShowMessage(QStringLiteral("O DisplayField do controle %1 está em branco!!!").arg(Name()));
        return;
    }
    TOxClientDataSet* a = atual();
    // The record's display-key field supplies the text. A current lookup row that shows something
    // else is closed, so that the key is located again below.
    if (data::TField* chave = rec->FindField(campoChaveDisplay_)) {
        SetText(chave->Text());
        if (a && a->Active()) {
            data::TField* f = a->FindField(displayField_);
            if (!f || f->Text() != Text())
                a->Close();
            else
                atualizaDependentes();
        }
    }
    // Runs when there is no text or no open lookup row. When the record holds the display field
    // and no DataLkFields is set, the text comes from the record. Otherwise the lookup is
    // positioned by key, and the text comes from the lookup row, then the record, or is cleared
    // when nothing is found.
    if (Text().isEmpty() || !a || !a->Active()) {
        bool achou = false;
        // Positioning first is needed only when dependents or DataLkFields will read the lookup
        // row.
        const bool posiciona = atualiza_[0] || atualiza_[1] || !DataLkFields.isEmpty();
        if (posiciona) achou = lookup_->LocalizaChave(rec, DataLkFields, displayLkField_);
        if (!rec->FindField(displayField_) || !DataLkFields.isEmpty()) {
            if (!achou) achou = lookup_->LocalizaChave(rec, DataLkFields, displayLkField_);
            a = atual();
            if (achou) {
                if (data::TField* f = a ? a->FindField(displayField_) : nullptr)
                    SetText(f->Text());
                else if (data::TField* g = rec->FindField(displayField_))
                    SetText(g->Text());
                else
                    ShowMessage(QStringLiteral("O DisplayField do controle %1 não existe na tabela de Lookup!!!").arg(Name()));
            } else
                SetText(String());
        } else
            SetText(rec->FieldByName(displayField_)->Text());
        atualizaDependentes();
    }
    // A value loaded from the record never counts as a user change.
    foco_.Modificado = false;
}

// ---------------------------------------------------------------- ToxDBLookupCombo

ToxDBLookupCombo::ToxDBLookupCombo(classes::TComponent* AOwner) : TControleLigado<TwwDBLookupCombo>(AOwner) {
    ButtonFlat = true;
    AutoSize = false;
    // Besides the edit's defaults, the combo shows text matching the list while typing.
    ShowMatchText = true;
    SetHeight(18);
    SetTabStop(true);
}

ToxDBLookupCombo::~ToxDBLookupCombo() = default;

TOxClientDataSet* ToxDBLookupCombo::atual() const { return lookup_ ? lookup_->DataSetAtual() : nullptr; }

void ToxDBLookupCombo::atualizaDependentes() {
    for (TWinControl* c : {AtualizaControl, AtualizaControl2})
        if (c) AtualizaTextosControles(Text(), DataSource(), atual(), c);
}

void ToxDBLookupCombo::SetLookup(TOxCLookup* Valor) {
    // Unlike the edit, setting the same lookup again still runs, and it binds the table if none is
    // bound yet.
    const bool mudou = Valor != lookup_;
    lookup_ = Valor;
    if (!Valor) return;
    Valor->FreeNotification(this);
    // Only at run time and with a source dataset, the lookup's current dataset is prepared and
    // becomes the combo's list table.
    if ((mudou || !LookupTable()) && Valor->LookupSource() && Valor->LookupSource()->DataSet() &&
        !HasState(classes::csDesigning)) {
        Valor->PreparaDataSetAtual(true, true);
        SetLookupTable(Valor->DataSetAtual());
        leTitulo(Valor);
    }
}

void ToxDBLookupCombo::Notification(classes::TComponent* AComponent, classes::TOperation Operation) {
    TControleLigado<TwwDBLookupCombo>::Notification(AComponent, Operation);
    if (Operation != classes::opRemove) return;
    // No reference outlives the lookup, its copy or a dependent control.
    if (AComponent == lookup_) {
        lookup_ = nullptr;
        SetLookupTable(nullptr);
    }
    if (AComponent == AtualizaControl) AtualizaControl = nullptr;
    if (AComponent == AtualizaControl2) AtualizaControl2 = nullptr;
}

void ToxDBLookupCombo::Loaded() {
    TControleLigado<TwwDBLookupCombo>::Loaded();
    // An empty Selected list takes the lookup's column selection, line by line.
    if (lookup_ && Selected.isEmpty())
        for (int i = 0; i < lookup_->Selected().Count(); ++i) Selected << lookup_->Selected().Strings(i);
    if (!LookupClass.isEmpty())
        if (TOxCLookup* lk = resolveLookupClass(LookupClass)) SetLookup(lk);
    // Loading sets text, which must not count as a change made by the user.
    foco_.Modificado = false;
}

// Shows the bound field's text, or nothing when the combo has no field.
void ToxDBLookupCombo::CarregaCampo() { SetText(Field() ? Field()->Text() : String()); }

void ToxDBLookupCombo::KeyPress(QChar& Key) {
    // Typing edits the record, as the suite's bound combo does.
    if (Field() && caractereQueAltera(Key) && !link_.Edit()) Key = QChar();
    TwwDBLookupCombo::KeyPress(Key);
    // A '(' typed while the list is open does not mark a change.
    if (!Key.isNull() && caractereQueAltera(Key) && !(Key == QLatin1Char('(') && ListVisible())) foco_.Modificado = true;
    // Every key after the first change reports the record as changed again.
    if (foco_.Modificado && DataSource() && DataSource()->DataSet()) EnviaRegistroAlterado(this);
}

void ToxDBLookupCombo::CloseUp(bool Aceito) {
    // A row taken from the list edits the record, as typing does; a record
    // that cannot be edited takes no choice.
    if (Aceito && ListVisible() && Field() && !link_.Edit()) Aceito = false;
    // Without an active list table, only the base runs and no change is recorded or reported.
    if (!LookupTable() || !LookupTable()->Active()) return TwwDBLookupCombo::CloseUp(Aceito);
    TwwDBLookupCombo::CloseUp(Aceito);
    if (Modified()) foco_.Modificado = true;
    if (foco_.Modificado) EnviaRegistroAlterado(this);
}

void ToxDBLookupCombo::KeyDown(uint16_t& Key, TShiftState Shift) {
    // Down with the list closed only opens the list; the base handler is not called.
    if (Key == VK_DOWN && !ListVisible()) {
        DropDown();
        return;
    }
    // An open but empty current dataset is reopened through the lookup; a non-null atual() implies
    // a lookup.
    if (TOxClientDataSet* a = atual(); a && a->Active() && a->IsEmpty()) {
        a->Close();
        lookup_->AbreDataSet();
    }
    if (PaiEhGrade(this)) {
        // Inside a grid, Delete at the end of the text selects the whole text instead, and the key
        // is consumed.
        if (Key == VK_DELETE && SelStart() == Text().size()) {
            SelectAll();
            Key = 0;
        }
        // Inside a grid, Up and Down without Alt and with the list closed are zeroed before the
        // base handler sees them.
        if ((Key == VK_UP || Key == VK_DOWN) && !(Shift & ssAlt) && !ListVisible()) Key = 0;
    }
    TwwDBLookupCombo::KeyDown(Key, Shift);
}

void ToxDBLookupCombo::DropDown() {
    if (TOxClientDataSet* a = atual()) {
        // A closed dataset, or an empty one with no master, is reopened before the list shows; a
        // master-linked empty dataset is left as it is.
        if (!a->Active() || (a->IsEmpty() && !a->MasterSource())) {
            a->Close();
            lookup_->AbreDataSet();
        }
        if (lookup_->LookupSource() && lookup_->LookupSource()->DataSet())
            a->OnCalcFields = lookup_->LookupSource()->DataSet()->OnCalcFields;
        if (!LookupTable()) SetLookupTable(a);
    }
    TwwDBLookupCombo::DropDown();
}

void ToxDBLookupCombo::Change() {
    data::TDataSet* rec = DataSource() ? DataSource()->DataSet() : nullptr;
    TOxClientDataSet* a = atual();
    // The lookup is refreshed only after loading, with an active record and a LookupField, and not
    // while both the field and the text are empty.
    if (!HasState(classes::csLoading) && lookup_ && !LookupField.isEmpty() && rec && rec->Active() && a &&
        !(Field() && Field()->IsNull() && Text().isEmpty())) {
        if (!a->Active() || (a->IsEmpty() && !DataFields.isEmpty() && editando(rec))) {
            // A master-linked dataset is not closed before reopening.
            if (!a->MasterSource()) a->Close();
            lookup_->AbreDataSet();
        }
        if (!LookupTable()) SetLookupTable(a);
    }
    TwwDBLookupCombo::Change();
    // confere_ is true only when the non-empty text equals the list row's text, for example "12"
    // shown by the current row. DoExit uses it to detect typed text with no row.
    confere_ = !Text().isEmpty() && Text() == TextoDaLinha();
    if (rec && rec->Active()) ProtegeCampoControle(this, Text().isEmpty() ? Variant::Null() : Variant(Text()));
    atualizaDependentes();
}

void ToxDBLookupCombo::DoEnter() {
    if (foco_.OnBeforeEnter) foco_.OnBeforeEnter(this);
    foco_.Modificado = false;
    // Without a lookup the combo shows a message and disables itself, and OnAfterEnter does not
    // fire.
    if (!lookup_) {
        ShowMessage(QStringLiteral("Falta setar o Lookup do controle ") + Name());
        SetEnabled(false);
        return;
    }
    if (!LookupTable()) SetLookupTable(atual());
    // A text shown over a closed or empty list table with no master dataset reopens the table so
    // that the text can be matched.
    if (data::TDataSet* t = LookupTable(); t && !Text().isEmpty() && (!t->Active() || t->IsEmpty())) {
        classes::TObject* mestre = nullptr;
        GetPropObjeto(t, QStringLiteral("MasterSource"), mestre);
        auto* fonteMestre = dynamic_cast<data::TDataSource*>(mestre);
        if (!fonteMestre || !fonteMestre->DataSet()) {
            ReabreDataSets({t});
            // The text again from the record, now matched against the rows.
            const String antes = Text();
            if (Field()) SetText(Field()->Text());
            // When rereading the field leaves the text as it was, Change runs directly, so
            // confere_ and the dependents follow the reopened rows.
            if (Text() == antes) Change();
        }
    }
    TOxFocoDados::PassoDica(this);
    TwwDBLookupCombo::DoEnter();
    if (foco_.OnAfterEnter) foco_.OnAfterEnter(this);
}

void ToxDBLookupCombo::DoExit() {
    if (foco_.OnBeforeExit) foco_.OnBeforeExit(this);
    TwwDBLookupCombo::DoExit();
    // Taking the focus back enters again, which clears the flag.
    const bool modificado = foco_.Modificado;
    // A typed text that is no lookup row: the focus comes back and nothing is copied.
    const bool fkFalhou = !Text().isEmpty() && Style == csDropDown && !confere_ && TestaFK;
    if (fkFalhou && !PaiEhGrade(this) && CanFocus()) SetFocus();
    data::TDataSet* rec = DataSource() ? DataSource()->DataSet() : nullptr;
    data::TDataSet* tabela = LookupTable();
    if (modificado) {
        if (!rec) atualizaDependentes();
        // Record fields are written only while editing or inserting, and not when the typed text
        // failed the foreign-key check.
        if (rec && (rec->State() == data::dsEdit || rec->State() == data::dsInsert) && !fkFalhou) {
            if (Field() && tabela) {
                RestauraFlag r(AtualizandoCampos);
                AtualizandoCampos = true;
                data::TField* chave = tabela->FindField(LookupField);
                // The key comes from the list table's LookupField; empty text or a missing key
                // field writes Null.
                Field()->SetValue(Text().isEmpty() || !chave ? Variant::Null() : chave->Value());
            }
            // With both field lists set, the row's fields are copied by position, or the
            // DataFields are cleared for empty text.
            if (!DataFields.isEmpty() && !LookupFields.isEmpty()) {
                if (!Text().isEmpty() && tabela)
                    copiaLinha(tabela, LookupFields, rec, DataFields);
                else
                    for (const String& c : lista(DataFields)) rec->FieldByName(c)->Clear();
            }
            // With TestaFK and no field lists, the primary-key fields are copied by name when the
            // lookup and the record are different tables and the bound field is flagged
            // ForeingKey.
            if (!Text().isEmpty() && TestaFK && tabela && DataFields.isEmpty() && LookupFields.isEmpty() && Field()) {
                String pk, tabelaLk, tabelaRec;
                GetPropString(tabela, QStringLiteral("PkFields"), pk);
                GetPropString(tabela, QStringLiteral("TableName"), tabelaLk);
                GetPropString(rec, QStringLiteral("TableName"), tabelaRec);
                if (!pk.isEmpty() && tabelaLk != tabelaRec && GetPropBoolean(Field(), QStringLiteral("ForeingKey")))
                    copiaLinha(tabela, pk, rec, pk);
            }
        }
        if (rec && rec->Active()) {
            ProtegeCampoControle(this, Text().isEmpty() ? Variant::Null() : Variant(Text()));
            atualizaDependentes();
        }
    }
    if (foco_.OnAfterExit) foco_.OnAfterExit(this);
    // Only a changed value is stored as the last value.
    if (modificado) GuardaUltimoValor(this, Text());
    // Still being edited when the focus came back.
    foco_.Modificado = fkFalhou && Focused() && modificado;
    if (Enabled())
        if (TOxClientDataSet* a = atual()) a->OnCalcFields = nullptr;
}

void ToxDBLookupCombo::DblClick() {
    TwwDBLookupCombo::DblClick();
    abreFormulario(this, LookupFormID, lookup_);
}

void ToxDBLookupCombo::AtualizaTextoValor(const Variant& Valor) {
    data::TDataSet* rec = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!rec) return;
    if (!rec->Active()) rec->Open();
    // A given value replaces the text only while the record is being edited.
    if (!Valor.IsEmptyOrNull() && editando(rec)) SetText(Valor.AsString());
    if (!lookup_) {
        ShowMessage(QStringLiteral("Falta setar o Lookup do controle ") + Name());
        return;
    }
    if (DataField().isEmpty()) {
        ShowMessage(QStringLiteral("O DataField do controle %1 está em branco!!!").arg(Name()));
        return;
    }
    TOxClientDataSet* a = atual();
    // With dependent controls, the lookup dataset only needs to be open so that they can read it.
    if (AtualizaControl || AtualizaControl2) {
        if (a && !a->Active()) lookup_->AbreDataSet();
    } else if (data::TField* f = rec->FindField(DataField())) {
        String chave = DataField();
        String fk;
        // The key name is FieldNameFK when the field is flagged ForeingKey and that name is not
        // empty, else the DataField.
        if (GetPropBoolean(f, QStringLiteral("ForeingKey")) && GetPropString(f, QStringLiteral("FieldNameFK"), fk) &&
            !fk.isEmpty())
            chave = fk;
        // When the first Selected entry starts with the key name (any case), the field's own text
        // is shown; otherwise a non-null key opens the lookup dataset.
        if (!Selected.isEmpty() && Selected.first().startsWith(chave, Qt::CaseInsensitive))
            SetText(f->Text());
        else if (!f->IsNull() && a && !a->Active())
            lookup_->AbreDataSet();
    } else if (a && !a->Active())
        lookup_->AbreDataSet();
    // Change always runs, so the lookup, confere_ and the dependents follow the loaded value.
    Change();
    atualizaDependentes();
}

// ---------------------------------------------------------------- registration

void RegistraClassesOxDBEditConsulta() {
    // The function-local static runs the registration once; later calls find it done.
    static const bool feito = [] {
        // The shared data-control classes are registered before these classes, which build on
        // them.
        RegistraClassesOxDataControls();
        using namespace ui::published;
        using classes::RegisterProperty;
        {
            using O = TOxDBEditConsultaOpcoes;
            const auto* cls = O::StaticClassInfo();
            // The options object's properties, published so that they can be read from form
            // resources.
            RegisterProperty(cls, Str<O>(QStringLiteral("FieldSintetico"), &O::FieldSintetico, &O::SetFieldSintetico));
            RegisterProperty(cls, Str<O>(QStringLiteral("ValueSintetico"), &O::ValueSintetico, &O::SetValueSintetico));
            RegisterProperty(cls, Bool<O>(QStringLiteral("SelecionaSintetico"), &O::SelecionaSintetico));
            RegisterProperty(cls, Bool<O>(QStringLiteral("ExibirSintetico"), &O::ExibirSintetico));
            RegisterProperty(cls, Bool<O>(QStringLiteral("OrderByEnabled"), &O::OrderByEnabled));
            RegisterProperty(cls, Enum<O>(QStringLiteral("FiltroDefault"), QStringLiteral("TSetFiltro"),
                                          {"sQueInicie", "sIgual", "sSubStr", "sMaior", "sMenor", "sMaiorIg",
                                           "sMenorIg", "sDiferente", "sNotSubStr", "sEntre"},
                                          &O::FiltroDefault));
        }
        {
            using C = TOxDBEditConsulta;
            const auto* cls = C::StaticClassInfo();
            // Its DataField stays empty: the record's fields are DataFields.
            PublicaLigacaoDados<C>();
            PublicaTagTexto<C>();
            PublicaEventosFoco<C>();
            PublicaEventosTeclas<C>();
            // The four string properties that have accessor pairs are registered from one table,
            // with the member pointers wrapped in lambdas.
            const struct {
                const char* Nome;
                String (C::*Le)() const;
                void (C::*Grava)(const String&);
            } textos[] = {{"DisplayField", &C::DisplayField, &C::SetDisplayField},
                          {"DisplayLkField", &C::DisplayLkField, &C::SetDisplayLkField},
                          {"DataFields", &C::DataFields, &C::SetDataFields},
                          {"LookupFields", &C::LookupFields, &C::SetLookupFields}};
            for (const auto& t : textos)
                RegisterProperty(cls, Str<C>(QString::fromLatin1(t.Nome), [le = t.Le](const C& c) { return (c.*le)(); },
                                             [grava = t.Grava](C& c, const String& v) { (c.*grava)(v); }));
            RegisterProperty(cls, Str<C>(QStringLiteral("LookupClass"), &C::LookupClass));
            RegisterProperty(cls, Str<C>(QStringLiteral("DataLkFields"), &C::DataLkFields));
            RegisterProperty(cls, Bool<C>(QStringLiteral("TestaFK"), &C::TestaFK));
            RegisterProperty(cls, Bool<C>(QStringLiteral("UsaLkPrioridade"), &C::UsaLkPrioridade));
            RegisterProperty(cls, Bool<C>(QStringLiteral("TabOnDropDown"), &C::TabOnDropDown));
            // The stored form number is cut to 16 bits and published as "Word": 70000 becomes
            // 70000 & 0xFFFF = 4464.
            RegisterProperty(cls, Int<C>(QStringLiteral("LookupFormID"), [](const C& c) { return c.LookupFormID; },
                                         [](C& c, int v) { c.LookupFormID = v & 0xFFFF; }, QStringLiteral("Word")));
            RegisterProperty(cls, Enum<C>(QStringLiteral("CharCase"), QStringLiteral("TEditCharCase"),
                                          {"ecNormal", "ecUpperCase", "ecLowerCase"}, &C::CharCase));
            RegisterProperty(cls, Object<C>(QStringLiteral("Lookup"), QStringLiteral("TOxCLookup"), &C::Lookup,
                                            &C::SetLookup));
            RegisterProperty(cls, Object<C>(QStringLiteral("AtualizaControl"), QStringLiteral("TWinControl"),
                                            &C::AtualizaControl, &C::SetAtualizaControl));
            RegisterProperty(cls, Object<C>(QStringLiteral("AtualizaControl2"), QStringLiteral("TWinControl"),
                                            &C::AtualizaControl2, &C::SetAtualizaControl2));
            RegisterProperty(cls, Object<C>(QStringLiteral("Opcoes"), QStringLiteral("TOxDBEditConsultaOpcoes"),
                                            &C::Opcoes));
            RegisterProperty(cls, Event<C>(QStringLiteral("OnDropDown"), QStringLiteral("TNotifyEvent"),
                                           &C::OnDropDown));
            // Registered by class so that form resources can create the control.
            classes::RegisterComponentClass<C>();
        }
        {
            using C = ToxDBLookupCombo;
            const auto* cls = C::StaticClassInfo();
            PublicaLigacaoDados<C>();
            PublicaEventosFoco<C>();
            // LookupTable is published on the base combo's class, not on ToxDBLookupCombo's.
            RegisterProperty(
                TwwDBLookupCombo::StaticClassInfo(),
                Object<TwwDBLookupCombo>(QStringLiteral("LookupTable"), QStringLiteral("TDataSet"),
                                         &TwwDBLookupCombo::LookupTable, &TwwDBLookupCombo::SetLookupTable));
            RegisterProperty(cls, Str<C>(QStringLiteral("LookupClass"), &C::LookupClass));
            RegisterProperty(cls, Str<C>(QStringLiteral("LookupFields"), &C::LookupFields));
            RegisterProperty(cls, Str<C>(QStringLiteral("DataFields"), &C::DataFields));
            RegisterProperty(cls, Bool<C>(QStringLiteral("TestaFK"), &C::TestaFK));
            RegisterProperty(cls, Int<C>(QStringLiteral("LookupFormID"), [](const C& c) { return c.LookupFormID; },
                                         [](C& c, int v) { c.LookupFormID = v & 0xFFFF; }, QStringLiteral("Word")));
            RegisterProperty(cls, Object<C>(QStringLiteral("Lookup"), QStringLiteral("TOxCLookup"), &C::Lookup,
                                            &C::SetLookup));
            RegisterProperty(cls, Object<C>(QStringLiteral("AtualizaControl"), QStringLiteral("TWinControl"),
                                            [](const C& c) -> classes::TObject* { return c.AtualizaControl; },
                                            [](C& c, classes::TObject* v) {
                                                // A value that is not a TWinControl is stored as
                                                // null; a real control gets a FreeNotification, so
                                                // Notification clears it when it is destroyed.
                                                c.AtualizaControl = dynamic_cast<TWinControl*>(v);
                                                if (c.AtualizaControl) c.AtualizaControl->FreeNotification(&c);
                                            }));
            RegisterProperty(cls, Object<C>(QStringLiteral("AtualizaControl2"), QStringLiteral("TWinControl"),
                                            [](const C& c) -> classes::TObject* { return c.AtualizaControl2; },
                                            [](C& c, classes::TObject* v) {
                                                c.AtualizaControl2 = dynamic_cast<TWinControl*>(v);
                                                if (c.AtualizaControl2) c.AtualizaControl2->FreeNotification(&c);
                                            }));
            // Registered by class so that form resources can create the combo.
            classes::RegisterComponentClass<C>();
        }
        return true;
    }();
    (void)feito;
}
