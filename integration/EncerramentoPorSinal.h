// SIGTERM (systemd stopping the unit, a cron time limit) and SIGINT (Ctrl+C)
// end the program as "Fechar" does, so that it still leaves with the status
// of its last run rather than as killed. A signal that arrives during a
// retry pause takes effect when the pause ends.
#pragma once

namespace integracao {

// Call once, after the application object exists.
void EncerraAoReceberSinal();

}  // namespace integracao
