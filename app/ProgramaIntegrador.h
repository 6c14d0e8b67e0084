// The integrator program: the framework's start-up, the integrator window and
// the message loop. Returns the program's exit status (see the README).
#pragma once

// marca is the address of a function of the executable itself: the program
// finds its folder (Conexao.ini, LogConexao.log) from the file mapped there,
// which stays right when the dynamic loader started it.
int ExecutaIntegrador(int argc, char** argv, const void* marca = nullptr);
