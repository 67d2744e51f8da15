// Set-up and release of the action context: the value stack and the owner, third and target
// stacks get their arrays from the general heap at start-up and give them back at shutdown, around
// the set-up and release of the global registers.
#include "game/pim/interpreter/interpreter_context.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;

namespace {

constexpr uint32_t kSettingsValueStackCapacity = 32;
constexpr uint32_t kSettingsOtherStackCapacity = 36;
constexpr uint32_t kStackOffsets[] = {0, 12, 24, 36};

// Gives a vector its array; a refused allocation leaves no capacity, so pushes are refused too
// rather than written through address 0.
void AllocateVector(PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t capacity) {
  StoreU32(base, vector + kValueVectorCapacity, capacity);
  const uint32_t array =
      Call(ctx, base, sub_8242BB48, LoadU32(base, kGeneralHeapWord), 4 * capacity).u32();
  StoreU32(base, vector + kValueVectorEntries, array);
  if (array == 0) StoreU32(base, vector + kValueVectorCapacity, 0);
}

}  // namespace

// Context set-up: r3 = context, r4 = settings record.
PPC_FUNC_IMPL(__imp__sub_824383F0) {
  const uint32_t context = ctx.r3.u32;
  const uint32_t settings = ctx.r4.u32;
  AllocateVector(ctx, base, context, LoadU32(base, settings + kSettingsValueStackCapacity));
  for (uint32_t offset : {12u, 24u, 36u}) {
    AllocateVector(ctx, base, context + offset,
                   LoadU32(base, settings + kSettingsOtherStackCapacity));
  }
  StoreU8(base, context + (kTearDownByte - kInterpreterContext), 0);
  StoreU32(base, context + (kValueStackFloor - kInterpreterContext), 0);
  Call(ctx, base, sub_8245E1A8, settings);
}

// Context release: r3 = context. Each array goes back to the heap and its vector is zeroed.
PPC_FUNC_IMPL(__imp__sub_82438488) {
  const uint32_t context = ctx.r3.u32;
  for (uint32_t offset : kStackOffsets) {
    const uint32_t vector = context + offset;
    const uint32_t array = LoadU32(base, vector + kValueVectorEntries);
    if (array != 0) {
      Call(ctx, base, sub_8242BCD0, LoadU32(base, kGeneralHeapWord), array,
           4 * LoadU32(base, vector + kValueVectorCapacity));
    }
    StoreU32(base, vector + kValueVectorCapacity, 0);
    StoreU32(base, vector + kValueVectorCount, 0);
    StoreU32(base, vector + kValueVectorEntries, 0);
  }
  Call(ctx, base, sub_8245E250);
}
