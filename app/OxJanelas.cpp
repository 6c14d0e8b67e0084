// Program entry of the framework's windows.
#include "JanelasFramework.h"

int main(int argc, char** argv) { return ExecutaJanelas(argc, argv); }
