// Navigator button: moves through or changes the dataset of a data source and
// enables itself from the dataset's state.
#pragma once

#include "cOxButton.h"
#include "data/DB.h"

enum TTipoBtn { oxBtFirst, oxBtPrev, oxBtNext, oxBtLast, oxBtInsert, oxBtDelete, oxBtEdit, oxBtFind };

class ToxDBBtn;

// Forwards the data source's notifications to its button.
class ToxBtDataLink : public data::TDataLink {
public:
    explicit ToxBtDataLink(ToxDBBtn* button) : button_(button) {}
    ~ToxBtDataLink() override;

protected:
    void EditingChanged() override;  // the button's edit-state refresh
    void DataSetChanged() override;  // the record-position refresh
    void ActiveChanged() override;   // the full refresh

private:
    ToxDBBtn* button_;
};

class ToxDBBtn : public TOxSpeedButton {
    OX_OBJECT(ToxDBBtn, TOxSpeedButton)
public:
    explicit ToxDBBtn(classes::TComponent* AOwner = nullptr);
    ~ToxDBBtn() override;

    TTipoBtn oxTipo() const { return tipo_; }
    // At design time the hint becomes the kind's name.
    void SetOxTipo(TTipoBtn v);
    data::TDataSource* DataSource() const { return link_->DataSource(); }
    void SetDataSource(data::TDataSource* ds);
    bool DefaultGlyph = true;
    // Replaces the base button's event: raised after the dataset action.
    ui::TNotifyEvent OnAfterClick;

    // Nothing without a dataset; else OnBeforeClick, OnClick, the kind's
    // action, then the after-click step (OnAfterClick).
    void Click() override;

    // Refreshes driven by the data link.
    void AtualizaTudo();
    void AtualizaPosicao();
    void AtualizaEdicao();

protected:
    virtual void DepoisDoClique();
    void Notification(classes::TComponent* component, classes::TOperation operation) override;

private:
    TTipoBtn tipo_ = oxBtFirst;
    ToxBtDataLink* link_;
    bool ocupado_ = false;
};

// The hint a kind gets at design time.
rtl::String NomeTipoBtn(TTipoBtn tipo);
