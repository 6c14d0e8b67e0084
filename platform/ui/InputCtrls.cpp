/*
 * Masks the edit's text with a chosen character and keeps a clamped selection, writing both to the
 * Qt line edit each time the peer is updated.
 */
#include "InputCtrls.h"

#include <QLineEdit>
#include <algorithm>

namespace ui {

void TMaskedEdit::SetPasswordChar(QChar c) {
    passwordChar_ = c;
    UpdatePeer();
}

void TMaskedEdit::SetSelection(int start, int length) {
    const int size = static_cast<int>(Text().size());
    // Both values are clamped to the text, so with 5 characters SetSelection(7, 3) leaves start 5
    // and length 0.
    selStart_ = std::clamp(start, 0, size);
    selLength_ = std::clamp(length, 0, size - selStart_);
    UpdatePeer();
}

void TMaskedEdit::UpdatePeer() {
    TEdit::UpdatePeer();
    auto* e = qobject_cast<QLineEdit*>(peerOrNull());
    if (!e) return;
    if (passwordChar_.isNull()) {
        e->setEchoMode(QLineEdit::Normal);
        e->setStyleSheet(QString());
    } else {
        e->setEchoMode(QLineEdit::Password);
        // Qt takes the mask character from the style.
        e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(passwordChar_.unicode()));
    }
    // A zero length leaves the peer's own selection as it is.
    if (selLength_ > 0) e->setSelection(selStart_, selLength_);
}

}  // namespace ui
