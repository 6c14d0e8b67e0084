// The grid suite's drop-down edit (an edit with a search button) and its
// lookup combo (the same edit over the rows of a lookup table).
#pragma once

#include "ui/ComCtrls.h"
#include "ui/StdCtrls.h"

#include <QPointer>

namespace data {
class TDataSet;
}

namespace infopower {

using rtl::String;

// An edit with a button at its right end. The button and Procura are the
// search; a double click raises DblClick; the paste keys call
// PasteFromClipboard instead of the edit's own paste.
class TwwDBCustomCombo : public ui::TEdit {
    OX_OBJECT(TwwDBCustomCombo, ui::TEdit)
public:
    explicit TwwDBCustomCombo(classes::TComponent* AOwner = nullptr);
    bool ButtonFlat = false;
    bool AutoSize = true;
    ui::TNotifyEvent OnDblClick;

    // What the button runs; nothing here.
    virtual void Procura() {}
    // OnDblClick.
    virtual void DblClick();
    // The normal paste: the clipboard text into the edit.
    virtual void PasteFromClipboard();
    // Clicks the button as the user does.
    void ClicaBotao();

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
};

// The lookup combo takes the combo box's styles.
using TwwLookupStyle = ui::TComboBoxStyle;

// A drop-down over the rows of LookupTable, showing LookupField. Typing
// positions the table on the row whose LookupField starts with the text.
// The open list is a window below the edit with one column per Selected
// line (LookupField alone without them), titles, column and row lines, the
// table's current row marked; a click or Enter on a row takes it, Escape or
// a click elsewhere closes it without a choice.
class TwwDBLookupCombo : public TwwDBCustomCombo {
    OX_OBJECT(TwwDBLookupCombo, TwwDBCustomCombo)
public:
    explicit TwwDBLookupCombo(classes::TComponent* AOwner = nullptr);
    ~TwwDBLookupCombo() override;
    TwwLookupStyle Style = ui::csDropDown;
    String LookupField;
    QStringList Selected;  // "field<TAB>width<TAB>title"
    bool ShowMatchText = false;
    data::TDataSet* LookupTable() const { return lookupTable_; }
    void SetLookupTable(data::TDataSet* ds) { lookupTable_ = ds; }
    bool ListVisible() const { return listVisible_; }

    // The button opens the list.
    void Procura() override { DropDown(); }
    virtual void DropDown();
    // Closes the list; Aceito takes the table's current row as the text.
    virtual void CloseUp(bool Aceito);
    // The user's choice of row number Linha (from 1) in the open list.
    void Escolhe(int Linha);
    // The current row's LookupField text; empty without a row.
    String TextoDaLinha() const;
    // The edit's own text changed since the list opened.
    bool Modified() const { return modificado_; }
    // The list window while the list is open (null without a shown edit).
    QWidget* ListWindow() const;

    void Change() override;

private:
    void mostraLista();
    void fechaLista();
    QPointer<QWidget> lista_;
    data::TDataSet* lookupTable_ = nullptr;
    bool listVisible_ = false;
    bool modificado_ = false;
    String textoAoAbrir_;
};

}  // namespace infopower
