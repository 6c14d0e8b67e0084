// Allowed: data stands on classes, which stands on rtl.
#pragma once
#include "rtl/Base.h"
#include <vector>
