// Small routines on a runtime object's header word (flags, kind, reference count with its
// saturation, kind tests), the append to a zero-count table, the string slots that hold a
// MovieString, and setting a named member through the runtime.
#include "game/frontend/native_values.h"
#include "game/pim/core/string_core.h"

using namespace rex;
using namespace pim;
using namespace front_end_values;
using rex::ppc::Call;
namespace strings = pim::strings;

namespace {

constexpr uint32_t kFieldMask = 0x3Fu << 8;  // bits 8-13
constexpr uint32_t kKindTextValue = 42;      // a value whose string object is at +32

uint32_t HeaderOf(const PPCContext& ctx, const uint8_t* base) {
  return LoadU32(base, ctx.r3.u32 + 4);
}
void SetHeader(const PPCContext& ctx, uint8_t* base, uint32_t header) {
  StoreU32(base, ctx.r3.u32 + 4, header);
}
// The header with `bit` set when `on`, else cleared.
uint32_t WithBit(uint32_t header, uint32_t bit, bool on) {
  return on ? (header | bit) : (header & ~bit);
}
void Answer(PPCContext& ctx, bool value) { ctx.r3.u64 = value ? 1 : 0; }
bool IsKind(const uint8_t* base, uint32_t object, uint32_t kind) {
  return builtins::IsObjectOfKind(base, object, kind);
}
strings::Str SlotString(const uint8_t* base, uint32_t slot) {
  return strings::StringOf(base, strings::Ref(slot));
}

}  // namespace

// The base part of destruction: the root class table.
PPC_FUNC_IMPL(__imp__sub_821A94C8) { StoreU32(base, ctx.r3.u32, pim::kBaseObjectClass); }

// Bit 7 from a flag byte.
PPC_FUNC_IMPL(__imp__sub_821A94D8) {
  SetHeader(ctx, base, WithBit(HeaderOf(ctx, base), kPermanentBit, ctx.r4.u8 != 0));
}

// The kind as a signed 7-bit number.
PPC_FUNC_IMPL(__imp__sub_821A9500) {
  ctx.r3.s64 = static_cast<int32_t>(HeaderOf(ctx, base) << 25) >> 25;
}

PPC_FUNC_IMPL(__imp__sub_821A9510) { Answer(ctx, (HeaderOf(ctx, base) & kConstructedBit) != 0); }
PPC_FUNC_IMPL(__imp__sub_821A95E8) { Answer(ctx, (HeaderOf(ctx, base) & kConstructedBit) == 0); }

// Reference count setter: a count past 4095 stores 4095 and sets bit 7, which is never cleared
// here.
PPC_FUNC_IMPL(__imp__sub_821A9530) {
  const uint32_t count = ctx.r4.u32;
  uint32_t header = HeaderOf(ctx, base);
  if (count > kMaxRefCount) header |= kPermanentBit;
  SetHeader(ctx, base, WithRefCount(header, count > kMaxRefCount ? kMaxRefCount : count));
}

PPC_FUNC_IMPL(__imp__sub_821A9558) {
  SetHeader(ctx, base, (HeaderOf(ctx, base) & ~kKindMask) | (ctx.r4.u32 & kKindMask));
}
PPC_FUNC_IMPL(__imp__sub_821A9568) {
  SetHeader(ctx, base, WithBit(HeaderOf(ctx, base), kConstructedBit, ctx.r4.u8 != 0));
}
PPC_FUNC_IMPL(__imp__sub_821A95B8) {
  SetHeader(ctx, base, (HeaderOf(ctx, base) & ~kFieldMask) | ((ctx.r4.u32 << 8) & kFieldMask));
}
PPC_FUNC_IMPL(__imp__sub_821A95C8) { SetHeader(ctx, base, HeaderOf(ctx, base) | kQueuedBit); }
PPC_FUNC_IMPL(__imp__sub_821A95D8) { SetHeader(ctx, base, HeaderOf(ctx, base) & ~kQueuedBit); }

// Kind tests, each requiring the object bit as well.
PPC_FUNC_IMPL(__imp__sub_821A9618) {
  const uint32_t object = ctx.r3.u32;
  Answer(ctx, IsKind(base, object, pim::kStringKind) || IsKind(base, object, kKindTextValue));
}
PPC_FUNC_IMPL(__imp__sub_821A9670) { Answer(ctx, IsKind(base, ctx.r3.u32, pim::kBooleanKind)); }
PPC_FUNC_IMPL(__imp__sub_821A9700) { Answer(ctx, IsKind(base, ctx.r3.u32, pim::kFloatKind)); }
PPC_FUNC_IMPL(__imp__sub_821A96B8) { Answer(ctx, IsKind(base, ctx.r3.u32, pim::kIntegerKind)); }
PPC_FUNC_IMPL(__imp__sub_821A9748) { Answer(ctx, IsKind(base, ctx.r3.u32, kScriptObjectKind)); }

// Bit 23 of a ScriptObject's flags word.
PPC_FUNC_IMPL(__imp__sub_821AB300) {
  Answer(ctx, (LoadU32(base, ctx.r3.u32 + pim::kObjectFlags) & kScriptFlagBit) != 0);
}

// Base initialisation without a class table of its own: r3 = object, r4 = kind.
PPC_FUNC_IMPL(__imp__sub_821AB388) { InitialiseBase(base, ctx.r3.u32, ctx.r4.u32, 0); }

// Append to a zero-count table: r3 = table, r4 = object. A full table clears the object's bit 29.
PPC_FUNC_IMPL(__imp__sub_821A9790) {
  const GuestRef<ZeroCountTable> table(ctx.r3.u32);
  const uint32_t object = ctx.r4.u32;
  const int32_t count = kZeroCount.Load(base, table);
  if (count < kZeroCapacity.Load(base, table)) {
    StoreU32(base, kZeroEntries.Load(base, table) + 4 * static_cast<uint32_t>(count), object);
    kZeroCount.Store(base, table, count + 1);
  } else {
    StoreU32(base, object + 4, LoadU32(base, object + 4) & ~kQueuedBit);
  }
}

// String slots: r3 = the slot (a word holding a MovieString).
PPC_FUNC_IMPL(__imp__sub_821A97E8) { ctx.r3.u64 = strings::TextOf(SlotString(base, ctx.r3.u32)); }
PPC_FUNC_IMPL(__imp__sub_821A97F8) { strings::Raise(base, SlotString(base, ctx.r3.u32)); }
PPC_FUNC_IMPL(__imp__sub_821A9810) { strings::Release(ctx, base, SlotString(base, ctx.r3.u32)); }

// Slot assignment: r3 = destination, r4 = source. The source is raised first, so a slot assigned
// its own string keeps it.
PPC_FUNC_IMPL(__imp__sub_821A98D8) {
  const uint32_t destination = ctx.r3.u32;
  const strings::Str source = SlotString(base, ctx.r4.u32);
  strings::Raise(base, source);
  strings::Release(ctx, base, SlotString(base, destination));
  kStringOf.Store(base, strings::Ref(destination), source);
  ctx.r3.u64 = destination;
}

// A new MovieString of a C text into a slot: r3 = slot, r4 = text.
PPC_FUNC_IMPL(__imp__sub_821A9870) {
  const uint32_t slot = ctx.r3.u32;
  Call(ctx, base, sub_82434768, slot, ctx.r4.u32);
  ctx.r3.u64 = slot;
}

// Returns a block to the general heap: r3 = block, r4 = size.
PPC_FUNC_IMPL(__imp__sub_821A97D0) {
  Call(ctx, base, sub_8242BCD0, builtins::GeneralHeap(base), ctx.r3.u32, ctx.r4.u32);
}

PPC_FUNC_IMPL(__imp__sub_821A9844) {}

// Sets a named member: r3 = object, r4 = name slot, r5 = value.
PPC_FUNC_IMPL(__imp__sub_821A99D8) {
  Call(ctx, base, sub_8244C040, kInterpreterContext, ctx.r3.u32, 0u, ctx.r4.u32, ctx.r5.u32, 1u, 1u,
       0u);
}
