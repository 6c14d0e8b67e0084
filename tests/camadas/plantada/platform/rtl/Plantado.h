// Planted: the bottom layer names a service above it.
#pragma once
#include "framework/services/Servico.h"
