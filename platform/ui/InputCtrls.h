// An edit that can mask its text and remembers its selection, as the
// original platform's edit did with PasswordChar, SelStart and SelLength.
#pragma once

#include "StdCtrls.h"

namespace ui {

class TMaskedEdit : public TEdit {
    OX_OBJECT(TMaskedEdit, TEdit)
public:
    using TEdit::TEdit;

    // The character shown for each typed one; a null character shows the text.
    QChar PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(QChar c);

    int SelStart() const { return selStart_; }
    int SelLength() const { return selLength_; }
    void SetSelection(int start, int length);
    void SelectAll() { SetSelection(0, Text().size()); }
    String SelText() const { return Text().mid(selStart_, selLength_); }

protected:
    void UpdatePeer() override;

private:
    QChar passwordChar_;
    int selStart_ = 0, selLength_ = 0;
};

}  // namespace ui
