// The console's record for asynchronous system calls (28 bytes): the caller clears it, may put an
// event handle at +12, starts the call and polls +0 (997 while the call runs) or waits on the
// event. The system writes the result and the length first and the status word last.
#pragma once

#include <cstdint>

#include "rex/memory/be.h"

namespace rex::kernel {

inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorIoIncomplete = 996;
inline constexpr uint32_t kErrorIoPending = 997;

struct XOverlapped {
  be<uint32_t> result;   // +0: 997 while pending, then the call's error code (0 = success)
  be<uint32_t> length;   // +4: bytes or items transferred
  be<uint32_t> context;  // +8
  be<uint32_t> event;    // +12: event handle signalled at completion, or 0
  be<uint32_t> completion_routine;  // +16
  be<uint32_t> completion_context;  // +20
  be<uint32_t> extended_error;      // +24: the call's extended error (0 = success)
};
static_assert(sizeof(XOverlapped) == 28);

// Marks the call at `overlapped` started: status 997, and its event (when any) reset.
void BeginOverlapped(uint8_t* base, uint32_t overlapped);
// Finishes it: length and extended error, then the status word, then the event is set.
void CompleteOverlapped(uint8_t* base, uint32_t overlapped, uint32_t result,
                        uint32_t extended_error, uint32_t length);

}  // namespace rex::kernel
