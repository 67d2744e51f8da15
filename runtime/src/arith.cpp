#include "rex/ppc/arith.h"

#include "rex/logging.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace rex {

void ppc_trap(uint32_t type) { GetLogger("cpu")->warn("tw/td trap hit (type {})", type); }

namespace ppc {

#if defined(__x86_64__) || defined(__i386__)
namespace {
constexpr unsigned kFlushToZero = 0x8000;
constexpr unsigned kDenormalsAreZero = 0x0040;
}  // namespace
void SetGuestFloatMode() { _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero); }
bool GuestFloatModeActive() {
  return (_mm_getcsr() & (kFlushToZero | kDenormalsAreZero)) == (kFlushToZero | kDenormalsAreZero);
}
#elif defined(__aarch64__)
void SetGuestFloatMode() {
  uint64_t fpcr;
  __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
  fpcr |= (1ull << 24);  // FZ
  __asm__ volatile("msr fpcr, %0" : : "r"(fpcr));
}
bool GuestFloatModeActive() {
  uint64_t fpcr;
  __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
  return (fpcr >> 24) & 1;
}
#else
void SetGuestFloatMode() {}
bool GuestFloatModeActive() { return false; }
#endif

}  // namespace ppc
}  // namespace rex
