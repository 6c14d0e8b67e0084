// One ICMP echo, through an unprivileged ICMP socket.
#pragma once

#include "rtl/SysUtils.h"

// The system does not let this process send ICMP echoes
// (net.ipv4.ping_group_range leaves out its group).
RTL_EXCEPTION_CLASS(EPingIndisponivel, rtl::Exception)

// True when Host answered one echo of 32 zero bytes within Timeout ms.
// Raises EPingIndisponivel when no ICMP socket can be opened.
bool Ping(const rtl::String& Host, int Timeout);
