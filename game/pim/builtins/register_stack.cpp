// The register stack of script calls: one word array of value references, one frame per running
// call starting after the counted registers of the frame below.
#include "game/pim/builtins/builtin_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;

namespace {

constexpr uint32_t kConfigRegisterCount = 48;  // word of the MovieStageConfig
constexpr uint32_t kLargestRegisterCount = 0x3FFFFFFF;

uint32_t FrameBase(const uint8_t* base) { return LoadU32(base, kRegisterFrameBase); }
int32_t FrameCount(const uint8_t* base) {
  return static_cast<int32_t>(LoadU32(base, kRegisterFrameCount));
}

// Whether register i of the running frame lies inside the array: register numbers come from the
// movie's data, so one past the capacity is refused instead of reaching past the array.
bool InArray(const uint8_t* base, int32_t i) {
  const int64_t at = (int64_t{FrameBase(base)} - LoadU32(base, kRegisterArray)) / 4 + i;
  return i >= 0 && at >= 0 && at < int64_t{LoadU32(base, kRegisterCapacity)};
}

}  // namespace

// Create: r3 = runtime configuration record; every register starts undefined.
PPC_FUNC_IMPL(__imp__sub_8245E1A8) {
  const uint32_t n = LoadU32(base, ctx.r3.u32 + kConfigRegisterCount);
  StoreU32(base, kRegisterCapacity, n);
  const uint32_t size = n > kLargestRegisterCount ? 0xFFFFFFFFu : n * 4;
  const uint32_t array = Call(ctx, base, sub_8259F370, size).u32();
  StoreU32(base, kRegisterFrameBase, array);
  StoreU32(base, kRegisterArray, array);
  if (array != 0) {
    const uint32_t undefined = Undefined(base);
    for (uint32_t i = 0; static_cast<int32_t>(i) < static_cast<int32_t>(n); ++i) {
      StoreU32(base, array + 4 * i, undefined);
    }
  }
  StoreU32(base, kRegisterFrameCount, 0);
}

// Destroy: the array goes back to the C runtime; registers are not released.
PPC_FUNC_IMPL(__imp__sub_8245E250) {
  Call(ctx, base, sub_8259E7C0, LoadU32(base, kRegisterArray));
  StoreU32(base, kRegisterArray, 0);
  StoreU32(base, kRegisterFrameBase, 0);
}

// Open a frame after the counted registers of the running one; answers the previous base.
PPC_FUNC_IMPL(__imp__sub_8245E290) {
  const uint32_t mark = FrameBase(base);
  StoreU32(base, kRegisterFrameBase, mark + 4 * static_cast<uint32_t>(FrameCount(base)));
  StoreU32(base, kRegisterFrameCount, 0);
  ctx.r3.u64 = mark;
}

// Close the running frame: r3 = mark. Every counted register is set undefined and its old value
// dropped; the frame below becomes the running one with its count.
PPC_FUNC_IMPL(__imp__sub_8245E2C0) {
  const uint32_t mark = ctx.r3.u32;
  for (int32_t i = 0; i < FrameCount(base); ++i) {
    const uint32_t at = FrameBase(base) + 4 * static_cast<uint32_t>(i);
    const uint32_t old = LoadU32(base, at);
    StoreU32(base, at, Undefined(base));
    DropRef(ctx, base, old);
  }
  const uint32_t old_base = FrameBase(base);
  StoreU32(base, kRegisterFrameBase, mark);
  StoreU32(base, kRegisterFrameCount,
           static_cast<uint32_t>(static_cast<int32_t>(old_base - mark) >> 2));
}

// Read register r3 of the running frame; no reference is added. A register outside the array
// reads as undefined.
PPC_FUNC_IMPL(__imp__sub_8245E578) {
  const int32_t i = ctx.r3.s32;
  ctx.r3.u64 = InArray(base, i) ? LoadU32(base, FrameBase(base) + 4 * static_cast<uint32_t>(i))
                                : Undefined(base);
}

// Write register r3 of the running frame with the value r4; a register outside the array is not
// written.
PPC_FUNC_IMPL(__imp__sub_8245E590) {
  const int32_t i = ctx.r3.s32;
  const uint32_t value = ctx.r4.u32;
  if (!InArray(base, i)) return;
  if (FrameCount(base) < i + 1) StoreU32(base, kRegisterFrameCount, static_cast<uint32_t>(i + 1));
  const uint32_t at = FrameBase(base) + 4 * static_cast<uint32_t>(i);
  const uint32_t old = LoadU32(base, at);
  StoreU32(base, at, value);
  AddRef(ctx, base, value);
  DropRef(ctx, base, old);
}
