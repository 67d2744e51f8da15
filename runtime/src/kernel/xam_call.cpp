#include "rex/kernel/xam_call.h"

#include "rex/kernel/last_error.h"
#include "rex/kernel/overlapped.h"

namespace rex::kernel {

uint32_t FinishCall(uint8_t* base, uint32_t overlapped, uint32_t result, uint32_t length) {
  if (result != kErrorSuccess) SetLastError(result);
  if (!overlapped) return result;
  CompleteOverlapped(base, overlapped, result, result, length);
  return kErrorIoPending;
}

}  // namespace rex::kernel
