// cUtilProcessos
#pragma once
