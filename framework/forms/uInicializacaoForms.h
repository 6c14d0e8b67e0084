// The whole framework's start-up for a program with windows: the services'
// start-up, then the controls' class registrations, the message box, the
// error dialog, the general data module, the style module and the audit
// data module. Runs once; later calls do nothing.
// Call after ui::Application exists, so that the application owns the objects
// the start-up creates.
#pragma once

void InicializaFrameworkForms();
