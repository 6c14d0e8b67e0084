// SIGTERM (systemd stopping the unit, a cron time limit) and SIGINT (Ctrl+C).
// Between runs they end the program as "Fechar" does, and it leaves with the
// status of its last run. During a run they stop it at the next statement
// boundary: nothing is left half-written, and the next run copies everything
// again. In a wait (a retry pause, a connection being opened) nothing is
// being written, so the program ends at once.
#pragma once

namespace integracao {

// Call once, after the application object exists.
void EncerraAoReceberSinal();

// The stop signal received and not yet acted upon, or 0.
int SinalDeParada();

// Raised at a statement boundary once a stop signal has come. Not an
// rtl::Exception, so that no retry or log guard takes it for a failure.
struct ParadaPorSinal {
    int sinal;
};

// Raises ParadaPorSinal when a stop signal has come.
void VerificaParada();

// While alive, a stop signal ends the program at once with the status of a
// stopped run, after writing the notice and the summary prepared here.
class EsperaInterrompivel {
public:
    EsperaInterrompivel();
    ~EsperaInterrompivel();
    EsperaInterrompivel(const EsperaInterrompivel&) = delete;
    EsperaInterrompivel& operator=(const EsperaInterrompivel&) = delete;
};

}  // namespace integracao
