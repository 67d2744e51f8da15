// Base methods of objects with an embedded member table, the kind-set test and the instance
// test against the prototype of the built-in class of name slot 94.
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;
using rex::ppc::CallVirtualSlot;

namespace {

constexpr uint32_t kInstanceClassNameSlot = 94;
constexpr uint32_t kRootClassNameSlot = 100;
constexpr uint32_t kMaxChainLinks = 1024;

uint32_t PropertyTable(PPCContext& ctx, uint8_t* base, uint32_t object) {
  return CallVirtualSlot(ctx, base, object, kSlotGetPropertyTable).u32();
}

// The prototype (value B) of the built-in constructor under a name slot, or 0.
uint32_t ClassPrototype(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  const uint32_t constructor =
      Call(ctx, base, sub_82456D90, LoadU32(base, kGlobalObject) + kMemberTable,
           kBuiltinNameSlots + 4 * slot)
          .u32();
  if (constructor == 0) return 0;
  const uint32_t table = PropertyTable(ctx, base, constructor);
  return table == 0 ? 0 : LoadU32(base, table + kPrototypeValue.offset);
}

}  // namespace

PPC_FUNC_IMPL(__imp__sub_8242E4A0) { ctx.r3.u64 = ctx.r3.u32 + kMemberTable; }
PPC_FUNC_IMPL(__imp__sub_8242E4A8) { ctx.r3.u64 = 1; }

// Kind-set test: r3 = value.
PPC_FUNC_IMPL(__imp__sub_8242E1D8) {
  const int32_t kind = static_cast<int32_t>(LoadU32(base, ctx.r3.u32 + 4) << 25) >> 25;
  constexpr uint64_t kKinds = (1ull << 1) | (1ull << 9) | (1ull << 22) | (1ull << 26) |
                              (1ull << 27) | (1ull << 29) | (1ull << 30) | (1ull << 33) |
                              (1ull << 35) | (1ull << 36) | (1ull << 41) | (1ull << 42) |
                              (1ull << 43) | (1ull << 44);
  ctx.r3.u64 = kind >= 1 && kind <= 44 && ((kKinds >> kind) & 1) != 0 ? 1 : 0;
}

// Instance test: r3 = object; 1 when its value-A chain reaches the class's prototype before the
// root prototype. A chain longer than 1024 links answers 0.
PPC_FUNC_IMPL(__imp__sub_8242E100) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t prototype = ClassPrototype(ctx, base, kInstanceClassNameSlot);
  const uint32_t root = ClassPrototype(ctx, base, kRootClassNameSlot);
  uint32_t answer = 0;
  if (object == prototype) {
    answer = 1;
  } else {
    uint32_t table = PropertyTable(ctx, base, object);
    for (uint32_t i = 0; table != 0 && i < kMaxChainLinks; ++i) {
      const uint32_t link = LoadU32(base, table + kPrototypeLinkValue.offset);
      if (link == 0) break;
      if (link == prototype) {
        answer = 1;
        break;
      }
      if (link == root) break;
      table = PropertyTable(ctx, base, link);
    }
  }
  ctx.r3.u64 = answer;
}
