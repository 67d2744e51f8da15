// StringValue objects: construction empty or from a C text, the destructor that keeps the block,
// the recycling end of life and the formatted assignment through the shared format buffer.
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/core/string_core.h"
#include "game/pim/movie_object.h"
#include "game/pim/movie_string.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;

namespace {

// Steps shared by both constructors: the base header of kind 1 queued at zero count, then the
// string value's class with the permanent bit cleared.
void BuildStringValueHeader(uint8_t* base, uint32_t object) {
  ConstructHeader(base, object, kStringKind, kBaseObjectClass);
  StoreU32(base, object, kStringValueClass);
  StoreU32(base, object + 4, LoadU32(base, object + 4) & ~kPermanentBit);
}

}  // namespace

// Construct with the empty text: r3 = block.
PPC_FUNC_IMPL(__imp__sub_82431878) {
  const uint32_t object = ctx.r3.u32;
  BuildStringValueHeader(base, object);
  strings::StoreEmpty(base, strings::Ref(object + kStringValueString));
  StoreU32(base, object + kStringValuePoolLink, 0);
  ctx.r3.u64 = object;
}

// Construct from a C text: r3 = block, r4 = NUL-terminated text.
PPC_FUNC_IMPL(__imp__sub_82431920) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t text = ctx.r4.u32;
  BuildStringValueHeader(base, object);
  Call(ctx, base, sub_82434768, object + kStringValueString, text);
  StoreU32(base, object + kStringValuePoolLink, 0);
  ctx.r3.u64 = object;
}

// Destructor: the string released; the word +8 and the block stay.
PPC_FUNC_IMPL(__imp__sub_824316C0) {
  const uint32_t object = ctx.r3.u32;
  StoreU32(base, object, kStringValueClass);
  strings::Release(ctx, base, strings::StringOf(base, strings::Ref(object + kStringValueString)));
  StoreU32(base, object, kBaseObjectClass);
}

// End of life, two copies of the class's recycling.
PPC_FUNC_IMPL(__imp__sub_82431738) { Call(ctx, base, sub_82429820, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_824317D8) { Call(ctx, base, sub_82429820, ctx.r3.u32); }

// Formatted assignment: r3 = object, r4 = format, the values from r5 on. The output is cut to
// the format buffer (2047 bytes and a NUL).
PPC_FUNC_IMPL(__imp__sub_824315E0) {
  constexpr uint32_t kFirstHomeSlot = 0x10;  // argument 1's slot; argument k is 8(k - 1) after
  const uint32_t r1 = ctx.r1.u32;
  for (uint32_t k = 3; k <= 8; ++k) {
    StoreU64(base, r1 + kFirstHomeSlot + 8 * (k - 1), ctx.gpr(static_cast<int>(k + 2)).u64);
  }
  const uint32_t object = ctx.r3.u32;
  const uint32_t format = ctx.r4.u32;
  const uint32_t list = r1 + kFirstHomeSlot + 8 * 2;
  Call(ctx, base, sub_8259F9E8, kFormatBuffer, kFormatBufferSize, format, list);
  builtins::TempString local(ctx, base, kFormatBuffer);
  Call(ctx, base, sub_82433DA0, object, local.slot());
}

// Make a StringValue from a C text: r3 = text. A recycled object when one waits (emptied, then
// given the text), else a new block; 0 when the heap has none.
PPC_FUNC_IMPL(__imp__sub_82431C88) {
  const uint32_t text = ctx.r3.u32;
  const uint32_t recycled = builtins::TakeFromPool(base, kStringValuePool, kStringValuePoolLink);
  if (recycled != 0) {
    if (LoadU32(base, recycled + kStringValueString) != kEmptyMovieString.address()) {
      Call(ctx, base, sub_82434CF8, recycled + kStringValueString, 0u);
    }
    Call(ctx, base, sub_821AB240, recycled, text);
    ctx.r3.u64 = recycled;
    return;
  }
  const uint32_t block =
      Call(ctx, base, sub_8242BB48, LoadU32(base, kGeneralHeapWord), kStringValueSize).u32();
  ctx.r3.u64 = block == 0 ? 0 : Call(ctx, base, sub_82431920, block, text).u32();
}
