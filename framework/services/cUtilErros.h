// cUtilErros
#pragma once
