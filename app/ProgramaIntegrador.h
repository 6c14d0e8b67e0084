// The integrator program: the framework's start-up, the integrator window and
// the message loop. Returns the program's exit status (see the README).
#pragma once

int ExecutaIntegrador(int argc, char** argv);
