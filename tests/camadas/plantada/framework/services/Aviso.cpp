#include "Servico.h"

#include <QMessageBox>
