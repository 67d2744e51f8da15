// The natives' call frame and their answers: arguments read from the interpreter's value stack
// and converted, pooled scalar values (boolean, float, integer) made from their pools or the
// general heap, string values given a new text, and script objects with named members.
#include "game/frontend/native_values.h"

#include <algorithm>

#include "game/pim/core/string_core.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;
namespace strings = pim::strings;

namespace front_end_values {

namespace {

// The depth word's low 30 bits count the entries.
constexpr uint32_t kDepthMask = 0x3FFFFFFF;

// Finishes a scalar value in a block of the general heap: the root class table, a header of
// `kind` queued at zero count, the payload, the kind's own class table and bit 7 cleared.
template <typename Store>
uint32_t BuildScalar(uint8_t* base, uint32_t block, uint32_t kind, uint32_t class_table,
                     Store store) {
  ConstructHeader(base, block, kind, pim::kBaseObjectClass);
  store(block + pim::kValueField);
  StoreU32(base, block, class_table);
  StoreU32(base, block + 4, LoadU32(base, block + 4) & ~kPermanentBit);
  return block;
}

auto BooleanStore(uint8_t* base, uint8_t value) {
  return [base, value](uint32_t at) { StoreU8(base, at, value); };
}
auto FloatStore(uint8_t* base, float value) {
  return [base, value](uint32_t at) { StoreF32(base, at, value); };
}
auto IntegerStore(uint8_t* base, int32_t value) {
  return [base, value](uint32_t at) { StoreU32(base, at, static_cast<uint32_t>(value)); };
}

}  // namespace

void InitialiseBase(uint8_t* base, uint32_t object, uint32_t kind, uint32_t class_table) {
  StoreU32(base, object, pim::kBaseObjectClass);
  uint32_t header = (LoadU32(base, object + 4) & (kInUseBit | (1u << 28))) | kConstructedBit |
                    kDeferredReleaseBit | (kind & kKindMask);
  if (!NeverQueued(kind)) {
    header |= kQueuedBit;
    StoreU32(base, object + 4, header);
    if (!QueueAtZero(base, object)) header &= ~kQueuedBit;
  }
  StoreU32(base, object + 4, header);
  if (class_table != 0) StoreU32(base, object, class_table);
  StoreU32(base, object + 4, LoadU32(base, object + 4) & ~kPermanentBit);
}

uint32_t Argument(const uint8_t* base, uint32_t k) {
  const uint32_t depth = LoadU32(base, pim::kValueStackDepth) & kDepthMask;
  // A native called with fewer arguments than it reads finds no object for the missing ones,
  // rather than the entries below its own.
  if (k == 0 || k > depth) return 0;
  const uint32_t entry = LoadU32(base, LoadU32(base, pim::kValueStackEntries) + 4 * (depth - k));
  if (entry == 0 || (LoadU32(base, entry + 4) & kConstructedBit) == 0) return 0;
  return entry;
}

int32_t IntegerArgument(PPCContext& ctx, uint8_t* base, uint32_t k) {
  return Call(ctx, base, sub_8242C678, Argument(base, k)).s32();
}

int16_t ShortArgument(PPCContext& ctx, uint8_t* base, uint32_t k) {
  return static_cast<int16_t>(IntegerArgument(ctx, base, k));
}

float FloatArgument(PPCContext& ctx, uint8_t* base, uint32_t k) {
  return static_cast<float>(Call(ctx, base, sub_8242C868, Argument(base, k)).f64());
}

bool TruthArgument(PPCContext& ctx, uint8_t* base, uint32_t k) {
  const uint32_t value = Argument(base, k);
  if (value == 0) return false;
  return Call(ctx, base, sub_8242CA40, value).boolean();
}

ArgumentString::ArgumentString(PPCContext& ctx, uint8_t* base, uint32_t k) : string_(ctx, base) {
  Call(ctx, base, sub_8242CC78, Argument(base, k), string_.slot());
}

void TextArgument(PPCContext& ctx, uint8_t* base, uint32_t k, uint32_t buffer, uint32_t size) {
  if (size == 0) return;
  const ArgumentString text(ctx, base, k);
  const uint32_t length = std::min(strings::TextLength(base, text.text()), size - 1);
  strings::MoveBytes(base, buffer, text.text(), length);
  StoreU8(base, buffer + length, 0);
}

uint32_t NewBoolean(PPCContext& ctx, uint8_t* base, uint8_t value) {
  return builtins::NewValue(ctx, base, kBooleanValuePool, pim::kBooleanKind,
                            pim::kBooleanValueClass, BooleanStore(base, value));
}

uint32_t NewFloat(PPCContext& ctx, uint8_t* base, float value) {
  return builtins::NewValue(ctx, base, kNumberValuePool, pim::kFloatKind, pim::kFloatValueClass,
                            FloatStore(base, value));
}

uint32_t NewInteger(PPCContext& ctx, uint8_t* base, int32_t value) {
  return builtins::NewInteger(ctx, base, value);
}

uint32_t NewStringValue(PPCContext& ctx, uint8_t* base, uint32_t text) {
  return Call(ctx, base, sub_82431C88, text).u32();
}

uint32_t NewScriptObject(PPCContext& ctx, uint8_t* base, uint32_t capacity) {
  return Call(ctx, base, sub_821AD968, capacity).u32();
}

void SetMember(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t name, uint32_t value) {
  const builtins::TempString slot(ctx, base, name);
  Call(ctx, base, sub_821A99D8, object, slot.slot(), value);
}

}  // namespace front_end_values

using namespace front_end_values;

// Argument k + 1 of the running native when it is an object, else 0: r3 = k.
PPC_FUNC_IMPL(__imp__sub_821AB568) { ctx.r3.u64 = Argument(base, ctx.r3.u32 + 1); }

// The raw entry k + 1 from the top of a value stack record {depth, capacity, entries}: r3 =
// record, r4 = k.
PPC_FUNC_IMPL(__imp__sub_821AB440) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t k = ctx.r4.u32;
  ctx.r3.u64 = LoadU32(base, LoadU32(base, record + 8) + 4 * (LoadU32(base, record) - k - 1));
}

// New IntegerValue: r3 = s32.
PPC_FUNC_IMPL(__imp__sub_821AD5B8) { ctx.r3.u64 = NewInteger(ctx, base, ctx.r3.s32); }
// New FloatValue: f1, stored in single precision.
PPC_FUNC_IMPL(__imp__sub_821AD7A8) {
  ctx.r3.u64 = NewFloat(ctx, base, static_cast<float>(ctx.f1.f64));
}
// New BooleanValue: the low byte of r3.
PPC_FUNC_IMPL(__imp__sub_821AD3C8) { ctx.r3.u64 = NewBoolean(ctx, base, ctx.r3.u8); }

// Scalar values built in a block the caller holds: r3 = block, r4 or f1 = the payload.
PPC_FUNC_IMPL(__imp__sub_821AD2E8) {
  ctx.r3.u64 = BuildScalar(base, ctx.r3.u32, pim::kBooleanKind, pim::kBooleanValueClass,
                           BooleanStore(base, ctx.r4.u8));
}
PPC_FUNC_IMPL(__imp__sub_821AD720) {
  ctx.r3.u64 = BuildScalar(base, ctx.r3.u32, pim::kFloatKind, pim::kFloatValueClass,
                           FloatStore(base, static_cast<float>(ctx.f1.f64)));
}
PPC_FUNC_IMPL(__imp__sub_821AD530) {
  ctx.r3.u64 = BuildScalar(base, ctx.r3.u32, pim::kIntegerKind, pim::kIntegerValueClass,
                           IntegerStore(base, ctx.r4.s32));
}

// Deleting destructor of a 12-byte value: r3 = object, r4 = flags.
PPC_FUNC_IMPL(__imp__sub_821AD370) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  StoreU32(base, object, pim::kBaseObjectClass);
  if (flags & kReleaseMemory) {
    Call(ctx, base, sub_8242BCD0, builtins::GeneralHeap(base), object, pim::kValueObjectSize);
  }
  ctx.r3.u64 = object;
}

// String assignment: r3 = holder of a MovieString at +8, r4 = C text. The new string is raised
// for the holder before the old one is dropped, so assigning the empty text over the empty string
// leaves its count where it was.
PPC_FUNC_IMPL(__imp__sub_821AB240) {
  const uint32_t holder = ctx.r3.u32;
  const uint32_t text = ctx.r4.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, 16);
  const strings::Ref local(frame.local());
  Call(ctx, base, sub_82434768, local.address(), text);
  const strings::Str fresh = strings::StringOf(base, local);
  strings::Raise(base, fresh);
  const strings::Ref slot(holder + kStringValueString);
  strings::Release(ctx, base, strings::StringOf(base, slot));
  kStringOf.Store(base, slot, fresh);
  strings::Release(ctx, base, fresh);
}

// New StringValue holding the empty string, or 0.
PPC_FUNC_IMPL(__imp__sub_821AB460) { ctx.r3.u64 = builtins::TakeStringValue(ctx, base); }

// Drops the reference a word holds on its MovieString: r3 = the word.
PPC_FUNC_IMPL(__imp__sub_821A98A0) {
  strings::Release(ctx, base, strings::StringOf(base, strings::Ref(ctx.r3.u32)));
}

// Whether a word holds the shared empty string: r3 = the word.
PPC_FUNC_IMPL(__imp__sub_821A9848) {
  ctx.r3.u64 = LoadU32(base, ctx.r3.u32) == kEmptyMovieString.address() ? 1 : 0;
}
