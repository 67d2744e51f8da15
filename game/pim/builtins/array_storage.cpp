// The array object's element vector: growth to powers of two from 8, element store and fetch with
// their reference counts, members named by an index, the collector's release and trace, and the
// two constructors.
#include <bit>
#include <cstring>

#include "game/pim/builtins/builtin_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;

namespace {

using Array = GuestRef<MovieArray>;

// Beyond this many slots the vector's byte size no longer fits 32 bits.
constexpr uint32_t kLargestCapacity = 0x20000000;

void ReleaseVector(PPCContext& ctx, uint8_t* base, Array array) {
  const uint32_t elements = kArrayElements.Load(base, array);
  if (elements == 0) return;
  Call(ctx, base, sub_8242BCD0, GeneralHeap(base), elements,
       static_cast<uint32_t>(kArrayCapacity.Load(base, array)) * 4);
}

// Builds the array's MovieObject part with a member table of `table_size` slots, no vector.
void BuildArray(PPCContext& ctx, uint8_t* base, Array array, int32_t table_size) {
  BuildObjectPrefix(ctx, base, array.address(), kArrayKind, table_size, kArrayClass);
  kArrayCapacity.Store(base, array, 0);
  kArrayElements.Store(base, array, 0);
  kArrayLength.Store(base, array, 0);
}

int32_t AtoI(PPCContext& ctx, uint8_t* base, uint32_t text) {
  return Call(ctx, base, sub_8259DBD0, text).s32();
}

}  // namespace

// Ensure capacity: r3 = array, r4 = needed count. The next power of two, at least 8; a vector
// the heap cannot supply, or one too large to address, leaves the array as it was.
PPC_FUNC_IMPL(__imp__sub_82450650) {
  const Array array(ctx.r3.u32);
  const int32_t needed = ctx.r4.s32;
  const int32_t old_capacity = kArrayCapacity.Load(base, array);
  if (old_capacity >= needed) return;
  const uint32_t n = static_cast<uint32_t>(needed) - 1;
  uint32_t capacity = n == 0 ? 1 : 1u << std::bit_width(n);
  if (capacity > kLargestCapacity) return;
  if (capacity < kMinimumArrayCapacity) capacity = kMinimumArrayCapacity;
  const uint32_t elements = Call(ctx, base, sub_8242BB48, GeneralHeap(base), capacity * 4).u32();
  if (elements == 0) return;
  std::memset(GuestToHost(base, elements), 0, capacity * 4);
  const uint32_t old = kArrayElements.Load(base, array);
  if (old != 0) {
    std::memcpy(GuestToHost(base, elements), GuestToHost(base, old),
                static_cast<uint32_t>(old_capacity) * 4);
    ReleaseVector(ctx, base, array);
  }
  kArrayElements.Store(base, array, elements);
  kArrayCapacity.Store(base, array, static_cast<int32_t>(capacity));
}

// Set element: r3 = array, r4 = index, r5 = value. A negative index, or one the vector cannot
// grow to, stores nothing.
PPC_FUNC_IMPL(__imp__sub_82450718) {
  const Array array(ctx.r3.u32);
  const int32_t index = ctx.r4.s32;
  const uint32_t value = ctx.r5.u32;
  if (index < 0) return;
  Call(ctx, base, sub_82450650, array, index + 1);
  if (kArrayCapacity.Load(base, array) <= index) return;
  const uint32_t at = kArrayElements.Load(base, array) + 4 * static_cast<uint32_t>(index);
  const uint32_t old = LoadU32(base, at);
  AddRef(ctx, base, value);
  if (old != 0) DropRef(ctx, base, old);
  StoreU32(base, kArrayElements.Load(base, array) + 4 * static_cast<uint32_t>(index), value);
  if (kArrayLength.Load(base, array) < index + 1) kArrayLength.Store(base, array, index + 1);
}

// Get element: r3 = array, r4 = index; the element, or the UndefinedValue for an empty or
// missing position.
PPC_FUNC_IMPL(__imp__sub_824507A8) {
  const Array array(ctx.r3.u32);
  const int32_t index = ctx.r4.s32;
  uint32_t value = 0;
  if (index >= 0 && index < kArrayLength.Load(base, array)) {
    value = LoadU32(base, kArrayElements.Load(base, array) + 4 * static_cast<uint32_t>(index));
  }
  ctx.r3.u64 = value != 0 ? value : Undefined(base);
}

// Whether a member name is an element index: r3 = C text. Its decimal value is not 0, or it
// starts with the digit zero.
PPC_FUNC_IMPL(__imp__sub_82450940) {
  const uint32_t text = ctx.r3.u32;
  ctx.r3.u64 = AtoI(ctx, base, text) != 0 || LoadU8(base, text) == '0' ? 1 : 0;
}

// Set a member named by an index: r4 = array, r5 = name slot, r6 = value (0 stores the
// UndefinedValue); 1 when the name was an index.
PPC_FUNC_IMPL(__imp__sub_82450988) {
  const uint32_t array = ctx.r4.u32;
  const uint32_t text = LoadU32(base, ctx.r5.u32) + kStringText;
  const uint32_t value = ctx.r6.u32;
  if (!Call(ctx, base, sub_82450940, text).boolean()) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t index = AtoI(ctx, base, text);
  Call(ctx, base, sub_82450718, array, index, value != 0 ? value : Undefined(base));
  ctx.r3.u64 = 1;
}

// Release references: r3 = array. Member values, every element and the vector; the array ends
// empty.
PPC_FUNC_IMPL(__imp__sub_82450510) {
  const Array array(ctx.r3.u32);
  Call(ctx, base, sub_824572C0, array);
  for (int32_t i = 0; i < kArrayLength.Load(base, array); ++i) {
    const uint32_t at = kArrayElements.Load(base, array) + 4 * static_cast<uint32_t>(i);
    const uint32_t element = LoadU32(base, at);
    if (element == 0) continue;
    DropRef(ctx, base, element);
    StoreU32(base, kArrayElements.Load(base, array) + 4 * static_cast<uint32_t>(i), 0);
  }
  ReleaseVector(ctx, base, array);
  kArrayElements.Store(base, array, 0);
  kArrayLength.Store(base, array, 0);
  kArrayCapacity.Store(base, array, 0);
}

// Trace: r3 = array. Member values, then each element not yet visited in this pass.
PPC_FUNC_IMPL(__imp__sub_824505B0) {
  const Array array(ctx.r3.u32);
  Call(ctx, base, sub_824572B8, array);
  for (int32_t i = 0; i < kArrayLength.Load(base, array); ++i) {
    const uint32_t element =
        LoadU32(base, kArrayElements.Load(base, array) + 4 * static_cast<uint32_t>(i));
    if (element == 0) continue;
    const uint32_t header = Header(base, element);
    if (header & kReachedBit) continue;
    StoreU32(base, element + 4, header | kReachedBit);
    CallVirtualSlot(ctx, base, element, kSlotMarkChildren);
  }
}

// Empty array: r3 = a 44-byte block.
PPC_FUNC_IMPL(__imp__sub_824519F8) {
  const Array array(ctx.r3.u32);
  BuildArray(ctx, base, array, 8);
  ctx.r3.u64 = array.address();
}

// Array of a run of values: r3 = block, r4 = count, r5 = run of value addresses. A vector the
// heap cannot supply leaves the array empty.
PPC_FUNC_IMPL(__imp__sub_824518A8) {
  const Array array(ctx.r3.u32);
  const int32_t count = ctx.r4.s32;
  const uint32_t run = ctx.r5.u32;
  BuildArray(ctx, base, array, count);
  kArrayLength.Store(base, array, count);
  Call(ctx, base, sub_82450650, array, count);
  if (kArrayCapacity.Load(base, array) < count) kArrayLength.Store(base, array, 0);
  for (int32_t i = 0; i < kArrayLength.Load(base, array); ++i) {
    const uint32_t value = LoadU32(base, run + 4 * static_cast<uint32_t>(i));
    AddRef(ctx, base, value);
    const uint32_t at = kArrayElements.Load(base, array) + 4 * static_cast<uint32_t>(i);
    const uint32_t old = LoadU32(base, at);
    if (old != 0) DropRef(ctx, base, old);
    StoreU32(base, at, value);
  }
  ctx.r3.u64 = array.address();
}
