// The calling thread's last error code, as the console's system library keeps it per thread.
#pragma once

#include <cstdint>

namespace rex::kernel {

namespace detail {
inline constinit thread_local uint32_t t_last_error = 0;
}

inline uint32_t GetLastError() { return detail::t_last_error; }
inline void SetLastError(uint32_t error) { detail::t_last_error = error; }

}  // namespace rex::kernel
