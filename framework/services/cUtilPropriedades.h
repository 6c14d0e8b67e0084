// cUtilPropriedades
#pragma once
