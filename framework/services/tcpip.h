// This computer's IPv4 address.
#pragma once

#include "framework/services/ip_misc.h"

#include <functional>

// The first IPv4 address of this computer's host name; 127.0.0.1 when the
// name does not resolve.
TEnderecoIP GetLocalIPAddr();
rtl::String GetLocalIPStr();

// Where the host name comes from; tests replace it (empty: the system's).
extern std::function<rtl::String()> FonteNomeHost;
