// What a program of this project needs from its environment before Qt
// starts: a private runtime folder, which Qt warns without (as under cron).
#pragma once

void PreparaAmbienteQt();
