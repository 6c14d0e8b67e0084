#pragma once
#include "rtl/Base.h"
