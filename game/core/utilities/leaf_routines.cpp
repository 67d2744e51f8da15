// Small shared leaf routines: a word getter, setters, a linear pool and two table methods.
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kPoolBase = 0x82825C3C;
constexpr uint32_t kPoolNext = kPoolBase + 4;
constexpr uint32_t kPoolSize = kPoolBase + 8;

}  // namespace

// The word at +4.
PPC_FUNC_IMPL(__imp__sub_820FBE68) { ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + 4); }

// Bytes +0 and +1 cleared.
PPC_FUNC_IMPL(__imp__sub_820FC2E0) {
  StoreU8(base, ctx.r3.u32, 0);
  StoreU8(base, ctx.r3.u32 + 1, 0);
}

// Float +4 += the float argument.
PPC_FUNC_IMPL(__imp__sub_820FB590) {
  const uint32_t record = ctx.r3.u32;
  StoreF32(base, record + 4, LoadF32(base, record + 4) + static_cast<float>(ctx.f1.f64));
}

// Identity slot: u64 +56 and u32 +64.
PPC_FUNC_IMPL(__imp__sub_82103EC8) {
  StoreU64(base, ctx.r3.u32 + 56, ctx.r4.u64);
  StoreU32(base, ctx.r3.u32 + 64, ctx.r5.u32);
}

// Linear pool allocation of count elements of a size: the old next-free address, or 0 when the
// block would reach the end of the pool. Nothing is freed.
PPC_FUNC_IMPL(__imp__sub_821019A8) {
  const uint32_t n = ctx.r4.u32 * ctx.r5.u32;
  const uint32_t next = LoadU32(base, kPoolNext);
  if (next + n < LoadU32(base, kPoolBase) + LoadU32(base, kPoolSize)) {
    StoreU32(base, kPoolNext, next + n);
    ctx.r3.u64 = next;
  } else {
    ctx.r3.u64 = 0;
  }
}

// 0 when the fourth argument is 3 or 4, else 1.
PPC_FUNC_IMPL(__imp__sub_82103EF0) {
  const uint32_t fourth = ctx.r6.u32;
  ctx.r3.u64 = (fourth == 3 || fourth == 4) ? 0 : 1;
}

PPC_FUNC_IMPL(__imp__sub_820FC228) {}
