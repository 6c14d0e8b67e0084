// Allowed: the bottom layer.
#pragma once
