// Program entry.
#include "ProgramaIntegrador.h"

namespace {
// Its address lies in the executable's own mapped file.
void marca() {}
}  // namespace

// ExecutaIntegrador finds the program's folder from that address.
int main(int argc, char** argv) { return ExecutaIntegrador(argc, argv, reinterpret_cast<const void*>(&marca)); }
