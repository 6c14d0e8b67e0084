#include "Packages.h"
#include "MensagensClasses.h"

#include <QFileInfo>
#include <QLibrary>
#include <QSet>
#include <mutex>

namespace classes {

using mensagens::Texto;

namespace {
std::recursive_mutex& lock() {
    static std::recursive_mutex m;
    return m;
}
// Libraries are never unloaded: the classes they registered point into them.
QSet<QString>& loaded() {
    static QSet<QString> files;
    return files;
}
}  // namespace

rtl::String PackageFileName(const rtl::String& Name) {
    const QString base = QFileInfo(Name).completeBaseName();
    return rtl::ApplicationFolder() + QStringLiteral("lib") + base + QStringLiteral(".so");
}

bool PackageExists(const rtl::String& Name) { return QFileInfo(PackageFileName(Name)).isFile(); }

bool PackageLoaded(const rtl::String& Name) {
    std::lock_guard<std::recursive_mutex> g(lock());
    return loaded().contains(PackageFileName(Name));
}

void LoadPackage(const rtl::String& Name) {
    const QString file = PackageFileName(Name);
    std::lock_guard<std::recursive_mutex> g(lock());
    if (loaded().contains(file)) return;
    if (!QFileInfo(file).isFile())
        throw EPackageError(Texto(mensagens::kPacoteSemArquivo).arg(Name, file));
    QLibrary library(file);
    // Every symbol is bound now, so a package built against another program fails here, not later.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load())
        throw EPackageError(Texto(mensagens::kPacoteNaoCarregado).arg(Name, library.errorString()));
    loaded().insert(file);
}

}  // namespace classes
