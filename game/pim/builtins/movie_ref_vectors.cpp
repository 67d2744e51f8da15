// Vectors of movie references and of {name, code} pairs with room for two elements inside the
// record: insertion of a range with growth, exchange of two vectors, add-if-absent of a name,
// and the reference copies they are built on.
#include <cmath>

#include "game/pim/builtins/movie_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;
using rex::ppc::GuestStackFrame;

namespace {

constexpr uint32_t kGrowthFactor = 0x82009594;  // float
constexpr uint32_t kSlotSize = 4;

// Assigns the reference in `source` to the slot `dest`: the old value loses a count first.
void Assign(PPCContext& ctx, uint8_t* base, uint32_t dest, uint32_t source) {
  if (dest == source) return;
  ReleaseMovie(ctx, base, LoadU32(base, dest));
  const uint32_t value = LoadU32(base, source);
  StoreU32(base, dest, value);
  if (value != 0) RaiseMovie(ctx, base, value);
}

void AssignNull(PPCContext& ctx, uint8_t* base, uint32_t dest) {
  ReleaseMovie(ctx, base, LoadU32(base, dest));
  StoreU32(base, dest, 0);
}

uint32_t CopyForward(PPCContext& ctx, uint8_t* base, uint32_t begin, uint32_t end, uint32_t dest) {
  for (; begin != end; begin += kSlotSize, dest += kSlotSize) Assign(ctx, base, dest, begin);
  return dest;
}

uint32_t CopyBackward(PPCContext& ctx, uint8_t* base, uint32_t begin, uint32_t end,
                      uint32_t dest_end) {
  while (end != begin) {
    end -= kSlotSize;
    dest_end -= kSlotSize;
    Assign(ctx, base, dest_end, end);
  }
  return dest_end;
}

// Assigns a {name, code} pair: the name's count raised before the old one drops.
void AssignPair(PPCContext& ctx, uint8_t* base, uint32_t dest, uint32_t source) {
  if (dest == source) return;
  const strings::Str name(LoadU32(base, source));
  if (name.address() != 0) strings::Raise(base, name);
  const uint32_t old = LoadU32(base, dest);
  if (old != 0) strings::Release(ctx, base, strings::Str(old));
  StoreU32(base, dest, name.address());
  StoreU32(base, dest + 4, LoadU32(base, source + 4));
}

// Truncation toward zero, saturating at the 32-bit limits.
uint32_t TruncateSaturated(float value) {
  if (std::isnan(value)) return 0x80000000u;
  if (value >= 2147483648.0f) return 0x7FFFFFFFu;
  if (value < -2147483648.0f) return 0x80000000u;
  return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// Exchanges two vectors whose elements are `element` bytes; `assign` copies one element and
// `release` drops the references of the temporary's element.
template <typename Assigner, typename Releaser>
void Exchange(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t b, uint32_t element,
              Assigner assign, Releaser release) {
  const uint32_t size = LoadU32(base, a + kVectorSize);
  StoreU32(base, a + kVectorSize, LoadU32(base, b + kVectorSize));
  StoreU32(base, b + kVectorSize, size);
  const uint32_t capacity = LoadU32(base, a + kVectorCapacity);
  StoreU32(base, a + kVectorCapacity, LoadU32(base, b + kVectorCapacity));
  StoreU32(base, b + kVectorCapacity, capacity);
  const uint32_t data_a = LoadU32(base, a + kVectorData);
  const uint32_t data_b = LoadU32(base, b + kVectorData);
  const bool a_inline = data_a == a + kVectorInline;
  const bool b_inline = data_b == b + kVectorInline;
  StoreU32(base, a + kVectorData, b_inline ? a + kVectorInline : data_b);
  StoreU32(base, b + kVectorData, a_inline ? b + kVectorInline : data_a);
  if (!a_inline && !b_inline) return;
  GuestStackFrame frame(ctx, base, 2 * element);
  const uint32_t temp = frame.local();
  for (uint32_t at = 0; at < 2 * element; at += 4) StoreU32(base, temp + at, 0);
  const uint32_t room_a = a + kVectorInline;
  const uint32_t room_b = b + kVectorInline;
  for (uint32_t i = 0; i < 2; ++i) assign(temp + element * i, room_a + element * i);
  for (uint32_t i = 0; i < 2; ++i) assign(room_a + element * i, room_b + element * i);
  for (uint32_t i = 0; i < 2; ++i) assign(room_b + element * i, temp + element * i);
  release(temp + element);
  release(temp);
}

}  // namespace

// Copy forward: r3 = source begin, r4 = source end, r5 = destination; answers the destination
// end.
PPC_FUNC_IMPL(__imp__sub_82454C58) {
  ctx.r3.u64 = CopyForward(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
}

// Copy backward: r3 = source begin, r4 = source end, r5 = destination end; answers the
// destination begin.
PPC_FUNC_IMPL(__imp__sub_82454D00) {
  ctx.r3.u64 = CopyBackward(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
}

// Copy forward into an iterator record: r3 = result record, r4 = source begin, r5 = source end,
// r6 = destination iterator (element address, then two words carried along).
PPC_FUNC_IMPL(__imp__sub_82454DD0) {
  const uint32_t result = ctx.r3.u32;
  const uint32_t iterator = ctx.r6.u32;
  const uint32_t end = CopyForward(ctx, base, ctx.r4.u32, ctx.r5.u32, LoadU32(base, iterator));
  StoreU32(base, result, end);
  StoreU32(base, result + 4, LoadU32(base, iterator + 4));
  StoreU32(base, result + 8, LoadU32(base, iterator + 8));
  ctx.r3.u64 = result;
}

// Copy forward with iterators in one register each (owner high, element low).
PPC_FUNC_IMPL(__imp__sub_82454EA8) {
  const uint64_t dest = ctx.r5.u64;
  const uint32_t end = CopyForward(ctx, base, static_cast<uint32_t>(ctx.r3.u64),
                                   static_cast<uint32_t>(ctx.r4.u64), static_cast<uint32_t>(dest));
  ctx.r3.u64 = (dest & 0xFFFFFFFF00000000ull) | end;
}

// Insert a range: r3 = vector, r4, r5 = words holding the source begin and end, r6 = word
// holding the position. A null reference stays after the last element.
PPC_FUNC_IMPL(__imp__sub_824557C8) {
  const uint32_t vector = ctx.r3.u32;
  const uint32_t begin = LoadU32(base, ctx.r4.u32);
  const uint32_t end = LoadU32(base, ctx.r5.u32);
  uint32_t position = LoadU32(base, ctx.r6.u32);
  const int32_t n = static_cast<int32_t>(end - begin) / static_cast<int32_t>(kSlotSize);
  if (n < 1) return;
  for (;;) {
    const int32_t size = static_cast<int32_t>(LoadU32(base, vector + kVectorSize));
    const int32_t capacity = static_cast<int32_t>(LoadU32(base, vector + kVectorCapacity));
    const uint32_t data = LoadU32(base, vector + kVectorData);
    if (size + n < capacity) {
      const uint32_t last = data + kSlotSize * static_cast<uint32_t>(size);
      if (position != last) {
        CopyBackward(ctx, base, position, last, last + kSlotSize * static_cast<uint32_t>(n));
      }
      CopyForward(ctx, base, begin, end, position);
      AssignNull(ctx, base, data + kSlotSize * static_cast<uint32_t>(size + n));
      StoreU32(base, vector + kVectorSize, static_cast<uint32_t>(size + n));
      return;
    }
    int32_t grown = static_cast<int32_t>(
        TruncateSaturated(static_cast<float>(capacity) * LoadF32(base, kGrowthFactor)));
    if (grown < size + n) grown = size + n;
    // A factor that gives no growth would ask again for the same capacity forever.
    if (grown <= capacity) grown = size + n + 1;
    const uint32_t index = (position - data) / kSlotSize;
    Call(ctx, base, sub_824556B0, vector, grown);
    position = LoadU32(base, vector + kVectorData) + kSlotSize * index;
  }
}

// Reserve: r3 = vector, r4 = capacity. Two elements fit the record itself.
PPC_FUNC_IMPL(__imp__sub_824556B0) {
  const uint32_t vector = ctx.r3.u32;
  const int32_t request = ctx.r4.s32;
  if (request <= static_cast<int32_t>(LoadU32(base, vector + kVectorCapacity))) return;
  if (request < 2) {
    StoreU32(base, vector + kVectorCapacity, static_cast<uint32_t>(request));
    return;
  }
  const uint32_t block = Call(ctx, base, sub_8242A6D0, 0u, request + 1, 0u).u32();
  const uint32_t old = LoadU32(base, vector + kVectorData);
  const uint32_t size = LoadU32(base, vector + kVectorSize);
  CopyForward(ctx, base, old, old + kSlotSize * size, block);
  StoreU32(base, vector + kVectorCapacity, static_cast<uint32_t>(request));
  if (old != vector + kVectorInline) Call(ctx, base, sub_821ACB28, old, 3u);
  StoreU32(base, vector + kVectorData, block);
  AssignNull(ctx, base, block + kSlotSize * size);
}

// Exchange two movie reference vectors: r3, r4.
PPC_FUNC_IMPL(__imp__sub_82455558) {
  Exchange(
      ctx, base, ctx.r3.u32, ctx.r4.u32, kSlotSize,
      [&](uint32_t dest, uint32_t source) { Assign(ctx, base, dest, source); },
      [&](uint32_t slot) { ReleaseMovie(ctx, base, LoadU32(base, slot)); });
}

// Exchange two name-code vectors: r3, r4.
PPC_FUNC_IMPL(__imp__sub_82454A00) {
  Exchange(
      ctx, base, ctx.r3.u32, ctx.r4.u32, kNameCodePairSize,
      [&](uint32_t dest, uint32_t source) { AssignPair(ctx, base, dest, source); },
      [&](uint32_t pair) {
        const uint32_t name = LoadU32(base, pair);
        if (name != 0) strings::Release(ctx, base, strings::Str(name));
      });
}

// Add a name with its code unless an equal name is there: r3 = vector, r4 = name word, r7 =
// code.
PPC_FUNC_IMPL(__imp__sub_824553E8) {
  const uint32_t vector = ctx.r3.u32;
  const uint32_t name = LoadU32(base, ctx.r4.u32);
  const uint32_t code = ctx.r7.u32;
  const uint32_t data = LoadU32(base, vector + kVectorData);
  for (uint32_t i = 0; i < LoadU32(base, vector + kVectorSize); ++i) {
    const uint32_t other = LoadU32(base, data + kNameCodePairSize * i);
    if (SameString(base, other, name)) return;
  }
  GuestStackFrame frame(ctx, base, kNameCodePairSize);
  strings::Raise(base, strings::Str(name));
  StoreU32(base, frame.local(), name);
  StoreU32(base, frame.local(4), code);
  Call(ctx, base, sub_8242AE40, vector, frame.local());
  strings::Release(ctx, base, strings::Str(name));
}
