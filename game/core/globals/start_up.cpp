// The console runtime's start routine, which runs the C initialisers and then every static
// initialiser of the game before main, and the array iterator that constructors of object
// arrays use.
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

// Word holding the address of the runtime's floating-point set-up function (0 for none).
constexpr uint32_t kFloatSetUpWord = 0x826AE720;

// The C initialisers: stop at the first non-zero result.
constexpr uint32_t kCInitialisersBegin = 0x825E08DC;
constexpr uint32_t kCInitialisersEnd = 0x825E08E8;

// `StaticInitialiserTable`: the game's initialisers in link order; results are ignored.
constexpr uint32_t kStaticInitialiserTable = 0x825E0010;
constexpr uint32_t kStaticInitialiserEnd = 0x825E08D8;
constexpr uint32_t kSkippedSlot = 0xFFFFFFFF;

}  // namespace

// Start routine: r3 = 0 when every initialiser ran, or the first non-zero result of a C
// initialiser (then no static initialiser runs).
PPC_FUNC_IMPL(__imp__sub_825B4BE8) {
  if (const uint32_t set_up = rex::LoadU32(base, kFloatSetUpWord)) {
    rex::ppc::CallAddress(ctx, base, set_up, 1);
  }

  uint32_t status = 0;
  for (uint32_t slot = kCInitialisersBegin; slot < kCInitialisersEnd && status == 0; slot += 4) {
    if (const uint32_t initialiser = rex::LoadU32(base, slot)) {
      status = rex::ppc::CallAddress(ctx, base, initialiser).u32();
    }
  }
  if (status != 0) {
    ctx.r3.u64 = status;
    return;
  }

  for (uint32_t slot = kStaticInitialiserTable; slot < kStaticInitialiserEnd; slot += 4) {
    const uint32_t initialiser = rex::LoadU32(base, slot);
    if (initialiser != 0 && initialiser != kSkippedSlot) {
      rex::ppc::CallAddress(ctx, base, initialiser);
    }
  }
  ctx.r3.u64 = 0;
}

// Array iterator (array, element size, count, function): calls the function on each element in
// ascending address order; a count of 0 or below (signed) calls nothing.
PPC_FUNC_IMPL(__imp__sub_82097220) {
  rex::ppc::ArgReader args(ctx, base);
  const uint32_t array = args.u32();
  const uint32_t size = args.u32();
  const int32_t count = args.s32();
  const uint32_t function = args.u32();
  for (int32_t i = 0; i < count; ++i) {
    rex::ppc::CallAddress(ctx, base, function, array + static_cast<uint32_t>(i) * size);
  }
}
