// Planted: a window control that walks a dataset.
#include "Combo.h"
#include "data/Tabela.h"
