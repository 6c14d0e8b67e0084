// Run-time packages: shared libraries loaded by name that register their
// classes when they load. "OxReport.bpl" is the library libOxReport.so
// beside the executable; it stays loaded for the rest of the process.
#pragma once

#include "rtl/SysUtils.h"

namespace classes {

RTL_EXCEPTION_CLASS(EPackageError, rtl::Exception)

// Full name of the shared library standing for the package Name.
rtl::String PackageFileName(const rtl::String& Name);
bool PackageExists(const rtl::String& Name);
// Loads the package once; later calls for it do nothing. Raises EPackageError
// when the library is missing or cannot be loaded (the reason is in the text).
void LoadPackage(const rtl::String& Name);
bool PackageLoaded(const rtl::String& Name);

}  // namespace classes
