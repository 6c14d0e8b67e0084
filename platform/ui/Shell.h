// Opening a document with the desktop's application for it (the shell's
// "open" verb), behind a service so tests can see what would be opened.
#pragma once

#include "rtl/SysUtils.h"

namespace ui {

class IShellService {
public:
    virtual ~IShellService() = default;
    // Failures of the desktop to open the file are not reported.
    virtual void Open(const rtl::String& FileName) = 0;
};

// nullptr restores the desktop's own.
void SetShellService(IShellService* service);
IShellService& ShellService();
inline void ShellOpen(const rtl::String& FileName) { ShellService().Open(FileName); }

}  // namespace ui
