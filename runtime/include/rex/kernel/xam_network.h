// The console's network identity as the runtime gives it to the title and the port.
#pragma once

#include <cstdint>

namespace rex::kernel::xam {

// This machine's IPv4 address for online play, in network byte order: the --online_address flag
// when it holds a dotted address, otherwise the first running non-loopback interface's address,
// otherwise 127.0.0.1.
uint32_t OnlineLocalAddress();

}  // namespace rex::kernel::xam
