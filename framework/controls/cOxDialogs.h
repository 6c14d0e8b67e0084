// The platform's open and save dialogs under the framework's names.
#pragma once

#include "ui/Dialogs.h"

class ToxOpenDialog : public ui::TOpenDialog {
    OX_OBJECT(ToxOpenDialog, ui::TOpenDialog)
public:
    using ui::TOpenDialog::TOpenDialog;
    ~ToxOpenDialog() override;
};

class ToxSaveDialog : public ui::TSaveDialog {
    OX_OBJECT(ToxSaveDialog, ui::TSaveDialog)
public:
    using ui::TSaveDialog::TSaveDialog;
    ~ToxSaveDialog() override;
};

void RegistraClassesOxDialogs();
