// The framework's windows as a program: the framework started as the
// integrator starts it, the user logged in at the manager named in
// Config/OrvexClient.xml, and the window named on the command line opened
// over the stand-ins' tables. Returns the program's exit status.
#pragma once

int ExecutaJanelas(int argc, char** argv);

// What the program does once the user is logged in, as a host of the
// framework: the user's code where the framework reads it, and the first
// active organisation (by its order) as the company at work.
void IniciaSessao(int Usuario);
