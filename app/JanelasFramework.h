// The framework's windows as a program: the framework started as the
// integrator starts it, the user logged in at the manager named in
// Config/OrvexClient.xml, and the window named on the command line opened
// over the stand-ins' tables. Returns the program's exit status.
#pragma once

int ExecutaJanelas(int argc, char** argv);
