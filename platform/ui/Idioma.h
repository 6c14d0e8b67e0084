// The users' language for Qt's own windows and texts: Brazilian Portuguese
// month and day names, numbers in dialogs, and Qt's translated buttons,
// file-dialog columns and types.
#pragma once

namespace ui {

// Sets the default locale and installs Qt's own translation. Needs the
// application object; later calls do nothing.
void UsaIdiomaDoUsuario();

}  // namespace ui
