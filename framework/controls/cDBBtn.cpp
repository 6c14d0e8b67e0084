/*
 * Implements the navigator button and the data link that drives it. The link forwards the data
 * source's active, dataset and editing notifications to the button's full, position and edit-state
 * refreshes, and those refreshes set Enabled from the dataset's position and state. Click runs the
 * button kind's dataset action between the before-click and after-click hooks. The button owns its
 * link and deletes it in its destructor. It registers for free notification on its data source, so
 * a freed source is detached and the button disabled.
 */
#include "cDBBtn.h"

#include "ui/Dialogs.h"

using namespace data;

ToxBtDataLink::~ToxBtDataLink() { button_ = nullptr; }

void ToxBtDataLink::EditingChanged() {
    if (button_) button_->AtualizaEdicao();
}

void ToxBtDataLink::DataSetChanged() {
    if (button_) button_->AtualizaPosicao();
}

void ToxBtDataLink::ActiveChanged() {
    if (button_) button_->AtualizaTudo();
}

// Each TTipoBtn value indexes its name by position, so this array must list the names in the
// enum's order.
rtl::String NomeTipoBtn(TTipoBtn tipo) {
    static const char* const nomes[] = {"Primeiro", "Anterior", "Próximo", "Último",
                                        "Incluir",  "Excluir",  "Editar",  "Procurar"};
    return QString::fromUtf8(nomes[tipo]);
}

ToxDBBtn::ToxDBBtn(classes::TComponent* AOwner) : TOxSpeedButton(AOwner), link_(new ToxBtDataLink(this)) {
    // Stays disabled until a refresh finds an active link.
    SetEnabled(false);
}

ToxDBBtn::~ToxDBBtn() { delete link_; }

void ToxDBBtn::SetOxTipo(TTipoBtn v) {
    tipo_ = v;
    // Design state and no other: at run time the hint stays the form's.
    if (ComponentState() == classes::csDesigning) SetHint(NomeTipoBtn(v));
}

void ToxDBBtn::SetDataSource(TDataSource* ds) {
    // The old source's free notification is dropped first, so only the current source can report
    // its removal.
    if (DataSource()) DataSource()->RemoveFreeNotification(this);
    link_->SetDataSource(ds);
    if (ds) ds->FreeNotification(this);
    // The refresh is skipped while the component is being read.
    if (!HasState(classes::csLoading)) AtualizaTudo();
}

void ToxDBBtn::Notification(classes::TComponent* component, classes::TOperation operation) {
    TOxSpeedButton::Notification(component, operation);
    if (operation == classes::opRemove && link_ && component == DataSource()) {
        link_->SetDataSource(nullptr);
        AtualizaTudo();
    }
}

void ToxDBBtn::AtualizaTudo() {
    // An inactive link disables every kind, whatever the dataset's state.
    if (!link_->Active()) {
        SetEnabled(false);
        return;
    }
    // The order matters: AtualizaEdicao reads Enabled() as the position step left it.
    AtualizaPosicao();
    AtualizaEdicao();
}

void ToxDBBtn::AtualizaPosicao() {
    // ocupado_ makes a nested call during this refresh return at once.
    if (ocupado_) return;
    ocupado_ = true;
    TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!ds) {
        SetEnabled(false);
    } else {
        switch (tipo_) {
        case oxBtFirst:
        case oxBtPrev: SetEnabled(!ds->Bof()); break;
        case oxBtNext:
        case oxBtLast: SetEnabled(!ds->Eof()); break;
        case oxBtInsert:
        case oxBtFind: SetEnabled(true); break;
        // Bof and Eof both true means there is no record, so Delete needs a modifiable dataset
        // that has at least one record.
        case oxBtDelete: SetEnabled(link_->Active() && ds->CanModify() && !(ds->Bof() && ds->Eof())); break;
        case oxBtEdit:
            SetEnabled(link_->Active() && ds->State() != dsEdit && ds->State() != dsInsert);
            break;
        }
    }
    ocupado_ = false;
}

void ToxDBBtn::AtualizaEdicao() {
    TDataSet* ds = link_->DataSet();
    // Because Enabled() is part of this test, Insert and Edit stay off whenever the position step
    // disabled them.
    const bool podeAlterar = Enabled() && link_->Active() && ds && ds->CanModify();
    switch (tipo_) {
    case oxBtInsert: SetEnabled(podeAlterar); break;
    case oxBtEdit: SetEnabled(podeAlterar && !link_->Editing()); break;
    case oxBtFind: SetEnabled(link_->Active()); break;
    default: break;
    }
}

void ToxDBBtn::Click() {
    TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    // Without a dataset, or while disabled, no hook runs.
    if (!ds || !Enabled()) return;
    if (OnBeforeClick) OnBeforeClick(this);
    PlainClick();
    switch (tipo_) {
    case oxBtFirst: ds->First(); break;
    case oxBtPrev: ds->Prior(); break;
    case oxBtNext: ds->Next(); break;
    case oxBtLast: ds->Last(); break;
    case oxBtInsert: ds->Insert(); break;
    case oxBtDelete:
        // If the user cancels, the record stays, but the after-click step still runs.
        if (ui::MessageDlg(QStringLiteral("Você deseja excluir \r\nEsse Registro !!??"), ui::mtConfirmation,
                           ui::mbOK | ui::mbCancel, 0) == ui::mrOk)
            ds->Delete();
        break;
    // These two kinds take no dataset action here; only the hooks run.
    case oxBtEdit:
    case oxBtFind: break;
    }
    DepoisDoClique();
}

void ToxDBBtn::DepoisDoClique() {
    if (OnAfterClick) OnAfterClick(this);
}
