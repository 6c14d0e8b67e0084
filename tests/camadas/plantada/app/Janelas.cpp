// Allowed: the framework's windows use the designer.
#include "framework/designer/Desenho.h"
