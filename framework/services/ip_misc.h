// Host name resolution to IPv4 and the dotted text of an address.
#pragma once

#include "rtl/SysUtils.h"

#include <array>
#include <cstdint>

using TEnderecoIP = std::array<uint8_t, 4>;  // network order

// The first IPv4 address of Host; 0.0.0.0 when the name does not resolve or
// has no IPv4 address.
void HostToIP(const rtl::String& Host, TEnderecoIP& Endereco);
// "10.1.2.3".
rtl::String IPAddrToStr(const TEnderecoIP& Endereco);
