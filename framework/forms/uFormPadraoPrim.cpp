/*
 * Enter in the field-search box moves to the current hit, after the base form has handled the key.
 */
#include "framework/forms/uFormPadraoPrim.h"

#include <QApplication>

void TFormPadraoPrim::ExibeCampoPesquisa() { MostraPesquisa(); }

void TFormPadraoPrim::FormKeyPress(classes::TObject* Sender, QChar& Key) {
    TFormORVEX::FormKeyPress(Sender, Key);
    if (Key == QChar(13) && Ed_Pesq_Campo->HandleAllocated() && QApplication::focusWidget() == Ed_Pesq_Campo->Handle())
        FocaCampoEncontrado();
}
