#include "framework/forms/uFormPadraoPrim.h"

#include <QApplication>

void TFormPadraoPrim::ExibeCampoPesquisa() {
    Ed_Pesq_Campo->SetText(String());
    if (!Pn_BasePesquisa->Visible()) {
        Pn_BasePesquisa->SetTop(-30);
        // The form draws no border of its own inside the client area.
        Pn_BasePesquisa->SetLeft(ClientWidth() - Pn_BasePesquisa->Width());
        Pn_BasePesquisa->SetVisible(true);
        DeslizaPesquisa(-30, 2);
    }
    Ed_Pesq_Campo->SetFocus();
}

void TFormPadraoPrim::FormKeyPress(classes::TObject* Sender, QChar& Key) {
    TFormORVEX::FormKeyPress(Sender, Key);
    if (Key == QChar(13) && Ed_Pesq_Campo->HandleAllocated() && QApplication::focusWidget() == Ed_Pesq_Campo->Handle())
        FocaCampoEncontrado();
}
