// cUtilDialogos
#pragma once
