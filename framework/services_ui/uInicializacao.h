// The framework services' start-up, in the order their units set themselves
// up: remoting registrations, the load balancer, the data-access unit (idle
// timer, Null conversion, client id, configuration object, general server),
// then cUtil's process formats, then the report and interpreter contracts.
// Runs once; later calls do nothing.
#pragma once

#include <QStringList>

void InicializaFramework();
// Frees what the start-up made and lets it run again.
void FinalizaFramework();
// The steps run so far, in order (one entry per unit).
QStringList EtapasInicializacao();
