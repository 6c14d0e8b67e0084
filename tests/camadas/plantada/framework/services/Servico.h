// Allowed: services use data.
#pragma once
#include "data/Tabela.h"
