/*
 * Opens files with the desktop's default handler unless a replacement IShellService is installed;
 * the desktop instance is built on first use.
 */
#include "Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace ui {
namespace {

class DesktopShell : public IShellService {
public:
    void Open(const rtl::String& FileName) override { QDesktopServices::openUrl(QUrl::fromLocalFile(FileName)); }
};

IShellService* installed = nullptr;

}  // namespace

void SetShellService(IShellService* service) { installed = service; }

IShellService& ShellService() {
    static DesktopShell desktop;
    return installed ? *installed : desktop;
}

}  // namespace ui
