#include "cOxDialogs.h"

// Out of line so the registration below links in with the classes.
ToxOpenDialog::~ToxOpenDialog() = default;
ToxSaveDialog::~ToxSaveDialog() = default;

void RegistraClassesOxDialogs() {
    classes::RegisterComponentClass<ToxOpenDialog>();
    classes::RegisterComponentClass<ToxSaveDialog>();
}

namespace {
const bool oxDialogsRegistered = (RegistraClassesOxDialogs(), true);
}
