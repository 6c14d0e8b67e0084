// The platform's rich edit on a QTextEdit: text with character and paragraph
// formats, the selection, search, the clipboard, RTF in and out, printing.
// The document lives in the control, so it works before its window exists.
#pragma once

#include "ui/CustomEdit.h"
#include "ui/StdCtrls.h"

#include <QTextDocument>
#include <memory>

class QPrinter;
class QTextCursor;
class QTextCharFormat;

namespace richtext {

using rtl::String;
using ui::TNotifyEvent;

class TCustomRichEdit;

// The format of the selection (or of what is typed next when it is empty).
class TTextAttributes {
public:
    explicit TTextAttributes(TCustomRichEdit* edit) : edit_(edit) {}
    String Name() const;
    void SetName(const String& v);
    int Size() const;  // points
    void SetSize(int v);
    ui::TFontStyles Style() const;
    void SetStyle(ui::TFontStyles v);
    ui::TColor Color() const;
    void SetColor(ui::TColor v);
    // Name, size, style and colour of a font at once.
    void Assign(const ui::TFont& f);
    void AssignTo(ui::TFont& f) const;

private:
    TCustomRichEdit* edit_;
};

// The alignment of the paragraphs the selection touches.
class TParaAttributes {
public:
    explicit TParaAttributes(TCustomRichEdit* edit) : edit_(edit) {}
    ui::TAlignment Alignment() const;
    void SetAlignment(ui::TAlignment a);

private:
    TCustomRichEdit* edit_;
};

enum TSearchType : unsigned { stWholeWord = 1, stMatchCase = 2 };
using TSearchTypes = unsigned;

class TCustomRichEdit : public ui::TCustomEdit {
    OX_OBJECT(TCustomRichEdit, ui::TCustomEdit)
public:
    explicit TCustomRichEdit(classes::TComponent* AOwner = nullptr);
    ~TCustomRichEdit() override;

    QTextDocument& Document() { return *doc_; }
    const QTextDocument& Document() const { return *doc_; }

    // Plain text, paragraphs apart by "\n", so positions match SelStart.
    String Text() const;
    void SetText(const String& t);
    void Clear() { SetText(String()); }
    // Loads RTF, or plain text when the bytes are not RTF (or PlainText is set).
    // Raises on damaged RTF, leaving the content as it was.
    void LoadFromBytes(const QByteArray& data);
    // RTF, or plain text (UTF-8) when PlainText is set.
    QByteArray SaveToBytes() const;
    void LoadFromFile(const String& fileName);
    void SaveToFile(const String& fileName) const;
    bool PlainText = false;

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v);
    bool WantTabs = false;
    bool Modified() const { return doc_->isModified(); }
    void SetModified(bool v) { doc_->setModified(v); }

    int SelStart() const;
    int SelLength() const;
    void SetSelStart(int v);
    void SetSelLength(int v);
    String SelText() const;
    void SetSelText(const String& t);
    void SelectAll();
    void ClearSelection();
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();

    TTextAttributes& SelAttributes() { return selAttributes_; }
    TParaAttributes& Paragraph() { return paragraph_; }
    // Position of the first occurrence within [StartPos, StartPos + Length), or -1.
    int FindText(const String& SearchStr, int StartPos, int Length, TSearchTypes Options) const;

    ui::TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(ui::TPopupMenu* m);

    // Prints the text with that title as the job's name; raises when no printer answers.
    void Print(const String& Caption);
    // The same pages on a printer the caller set up (a PDF file, for one).
    void PrintTo(QPrinter& printer, const String& Caption) const;

    TNotifyEvent OnChange, OnSelectionChange;
    std::function<void(classes::TObject* Sender, const QPoint& At)> OnContextPopup;
    TNotifyEvent OnDblClick;
    // Every change of the text; raises OnChange.
    virtual void Change();
    virtual void SelectionChange();
    // A right-click at that point of the control: the pop-up menu when there is one.
    virtual void ContextPopup(const QPoint& At);
    virtual void DblClick();
    // The clipboard commands before they act (the data-aware edit takes edit mode here).
    virtual void BeforeCut() {}
    virtual void BeforePaste() {}

    // The cursor of the control's selection (the peer's when it exists).
    QTextCursor Cursor() const;
    void SetCursor(const QTextCursor& c);

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;
    void Notification(classes::TComponent* c, classes::TOperation op) override;

private:
    friend class TTextAttributes;
    friend class TParaAttributes;
    void mergeFormat(const QTextCharFormat& f);
    void quebraDoDocumento();
    std::unique_ptr<QTextDocument> doc_;
    std::unique_ptr<QTextCursor> cursor_;  // the selection while there is no peer
    TTextAttributes selAttributes_;
    TParaAttributes paragraph_;
    ui::TPopupMenu* popupMenu_ = nullptr;
    bool readOnly_ = false;
};

class TRichEdit : public TCustomRichEdit {
    OX_OBJECT(TRichEdit, TCustomRichEdit)
public:
    using TCustomRichEdit::TCustomRichEdit;
};

}  // namespace richtext
