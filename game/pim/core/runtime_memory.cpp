// Start-up of the movie runtime's memory (the object heap parameters and both heaps), the
// recycling of small value objects onto their pools, a few global accessors, the sized-release
// fallback, the trace sink and two empty operations.
#include "game/pim/movie_heap.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;
using rex::ppc::CallAddress;

namespace {

// The general heap's fixed shape.
constexpr uint32_t kGeneralMinimum = 4;
constexpr uint32_t kGeneralLimit = 256;
constexpr uint32_t kTraceBufferSize = 4096;

// A value object goes to the head of its pool, linked through its word +8.
void Recycle(uint8_t* base, uint32_t pool, uint32_t object) {
  StoreU32(base, object + 8, LoadU32(base, pool));
  StoreU32(base, pool, object);
}

}  // namespace

// Start the runtime memory: r3, r4 = the object heap's first and growth chunk sizes, r5, r6 =
// the general heap's. A refused record leaves its heap word at 0.
PPC_FUNC_IMPL(__imp__sub_82426BD0) {
  const uint32_t object_first = ctx.r3.u32;
  const uint32_t object_growth = ctx.r4.u32;
  const uint32_t general_first = ctx.r5.u32;
  const uint32_t general_growth = ctx.r6.u32;
  Call(ctx, base, sub_8242B770, object_first, object_growth, general_first, general_growth);

  const uint32_t general = Call(ctx, base, sub_8242B800, kMovieHeapSize).u32();
  uint32_t general_heap = 0;
  if (general != 0) {
    general_heap = Call(ctx, base, sub_8242B850, general, general_first, general_growth,
                        kGeneralMinimum, kGeneralLimit, 0u, 0u, 0u, 0u, 0u, 1u)
                       .u32();
  }
  StoreU32(base, kGeneralHeapWord, general_heap);

  const uint32_t object =
      CallAddress(ctx, base, LoadU32(base, kHostAllocate), kMovieHeapSize).u32();
  uint32_t object_heap = 0;
  if (object != 0) {
    object_heap = Call(ctx, base, sub_82424A80, object, object_first, object_growth).u32();
  }
  StoreU32(base, kObjectHeapWord, object_heap);
}

// Build the object heap in a record: r3 = record, r4, r5 = first and growth chunk sizes.
PPC_FUNC_IMPL(__imp__sub_82424A80) {
  const uint32_t block = ctx.r3.u32;
  Call(ctx, base, sub_8242B850, block, ctx.r4.u32, ctx.r5.u32,
       uint32_t{LoadU8(base, kObjectMinimumSize)}, LoadU32(base, kObjectHeapLimit),
       uint32_t{LoadU8(base, kObjectNextLinkOffset)}, 1u, uint32_t{LoadU8(base, kObjectTagOffset)},
       0u, uint32_t{LoadU8(base, kObjectBackLinkOffset)}, 1u);
  ctx.r3.u64 = block;
}

// Sized release through the plain release entry, for a front end that gives no sized one.
PPC_FUNC_IMPL(__imp__sub_824269D0) {
  ctx.r3.u64 = CallAddress(ctx, base, LoadU32(base, kHostRelease), ctx.r3.u32, ctx.r4.u32).u64();
}

PPC_FUNC_IMPL(__imp__sub_82425BD8) { Recycle(base, kBooleanValuePool, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_82425BF8) { Recycle(base, kIntegerValuePool, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_82425C18) { Recycle(base, kNumberValuePool, ctx.r3.u32); }

// The UndefinedValue, without taking a reference.
PPC_FUNC_IMPL(__imp__sub_82426958) { ctx.r3.u64 = LoadU32(base, kUndefinedValueWord); }

// Address of built-in name slot i (the index taken modulo 2^30).
PPC_FUNC_IMPL(__imp__sub_82426968) {
  ctx.r3.u64 = kBuiltinNameSlots + 4 * (ctx.r3.u32 & 0x3FFFFFFF);
}

PPC_FUNC_IMPL(__imp__sub_82426420) { StoreU32(base, kHostCallbacksInUse, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_82426430) { StoreU32(base, kHostCallbacksInUse, 0); }

// Trace sink: formats its variable arguments (from the third) into a local buffer and discards
// the text. The bounded formatter keeps long output within the buffer.
PPC_FUNC_IMPL(__imp__sub_82426980) {
  constexpr uint32_t kFirstHomeSlot = 0x10;  // argument 1's slot; argument k is 8(k - 1) after
  const uint32_t r1 = ctx.r1.u32;
  for (uint32_t k = 3; k <= 8; ++k) {
    StoreU64(base, r1 + kFirstHomeSlot + 8 * (k - 1), ctx.gpr(static_cast<int>(k + 2)).u64);
  }
  const uint32_t format = ctx.r4.u32;
  const uint32_t list = r1 + kFirstHomeSlot + 8 * 2;
  ppc::GuestStackFrame frame(ctx, base, kTraceBufferSize);
  Call(ctx, base, sub_8259F9E8, frame.local(), kTraceBufferSize, format, list);
}

PPC_FUNC_IMPL(__imp__sub_824269E8) {}

PPC_FUNC_IMPL(__imp__sub_82426CA0) { Call(ctx, base, sub_82462248); }
