/*
 * Gives both dialog subclasses their out-of-line destructors and registers them as component
 * classes.
 */
#include "cOxDialogs.h"

ToxOpenDialog::~ToxOpenDialog() = default;
ToxSaveDialog::~ToxSaveDialog() = default;

void RegistraClassesOxDialogs() {
    classes::RegisterComponentClass<ToxOpenDialog>();
    classes::RegisterComponentClass<ToxSaveDialog>();
}
