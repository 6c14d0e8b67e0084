// The first descendant of the base form: the field-search strip slides in on
// Ctrl+F, and Enter in its box moves to the current hit. Parent of the data form.
#pragma once

#include "framework/forms/uFormORVEX.h"

class TFormPadraoPrim : public TFormORVEX {
    OX_OBJECT(TFormPadraoPrim, TFormORVEX)
public:
    using TFormORVEX::TFormORVEX;
    // Clears the search text; a hidden strip slides in at the right edge; the box takes the focus.
    void ExibeCampoPesquisa() override;

protected:
    void FormKeyPress(classes::TObject* Sender, QChar& Key) override;
};
