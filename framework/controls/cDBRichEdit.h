// The framework's rich edit bound to a dataset field: RTF in BLOB fields,
// loaded at once or on demand, written back when the record is updated, and
// WM_REGISTROALTERADO to the active form after every key press.
#pragma once

#include "framework/controls/cRichEdit.h"
#include "data/DB.h"

class ToxDBRichEdit : public ToxCustomRichEdit {
    OX_OBJECT(ToxDBRichEdit, ToxCustomRichEdit)
public:
    explicit ToxDBRichEdit(classes::TComponent* AOwner = nullptr);
    ~ToxDBRichEdit() override;

    String DataField() const { return link_.FieldName(); }
    void SetDataField(const String& f) { link_.SetFieldName(f); }
    data::TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(data::TDataSource* ds);
    // The data link's read-only flag.
    bool oxReadOnly() const { return link_.ReadOnly; }
    void SetoxReadOnly(bool v);
    bool AutoDisplay() const { return autoDisplay_; }
    // True loads the memo.
    void SetAutoDisplay(bool v);
    data::TField* Field() const { return link_.Field(); }
    data::TFieldDataLink& DataLink() { return link_; }
    // The content shown is the field's.
    bool MemoCarregado() const { return memoLoaded_; }

    virtual void DataChange(classes::TObject* Sender);
    virtual void UpdateData(classes::TObject* Sender);
    // Loads a BLOB field's content once; a failure empties the edit.
    virtual void LoadMemo();
    // A browsing dataset goes into edit mode and the field takes the content (RTF).
    virtual void SaveMemo();

    // Items enabled only while the memo is loaded; edit mode when the dataset may be changed.
    void HabilitaItensPopup(classes::TObject* Sender) override;
    void Loaded() override;
    void Change() override;
    void KeyDown(uint16_t& Key, ui::TShiftState Shift) override;
    // The data rules of the key, then WM_REGISTROALTERADO to the active form.
    void KeyPress(QChar& Key) override;
    // Leaving writes the record first; when that fails the focus stays, the text and its
    // modified flag are kept, and the error goes on.
    void DoEnter() override;
    void DoExit() override;
    void DblClick() override;
    void BeforeCut() override;
    void BeforePaste() override;

protected:
    void Notification(classes::TComponent* c, classes::TOperation op) override;

private:
    void estadoSomenteLeitura();
    bool ehBlob() const { return Field() && Field()->IsBlob(); }
    data::TFieldDataLink link_;
    bool autoDisplay_ = true;
    bool memoLoaded_ = false, focused_ = false;
    bool devolvido_ = false;  // the focus was given back after a refused exit
};
