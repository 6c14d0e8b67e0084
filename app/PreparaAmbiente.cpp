/*
 * Gives Qt an owner-only runtime folder when XDG_RUNTIME_DIR is unset.
 */
#include "PreparaAmbiente.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

void PreparaAmbienteQt() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    // Per user, for example /tmp/runtime-1000; the variable is set only after the folder exists
    // and is owner-only.
    const QString pasta = QDir::tempPath() + QStringLiteral("/runtime-") + QString::number(getuid());
    if (QDir().mkpath(pasta) && QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(pasta));
}
