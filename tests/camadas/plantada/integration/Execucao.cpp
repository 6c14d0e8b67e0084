// Planted: the product names a test helper.
#include "framework/services/Servico.h"
#include "tests/Apoio.h"
