// Program entry.
#include "ProgramaIntegrador.h"

int main(int argc, char** argv) { return ExecutaIntegrador(argc, argv); }
