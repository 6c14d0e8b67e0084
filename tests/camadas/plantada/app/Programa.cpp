// Planted: the integrator shares the folder, not the designer.
#include "framework/designer/Desenho.h"
