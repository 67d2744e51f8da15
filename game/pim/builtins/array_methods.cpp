// The array's script methods (natives: r3 = this, r4 = argument count, the arguments on the value
// stack with the first on top) and the routines behind them: join, removal at either end,
// reversal, concatenation, append and prepend, slice, splice, and the sorts with their compare
// callbacks for the C runtime's qsort.
#include <cstring>

#include "game/pim/builtins/builtin_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;

namespace {

using Array = GuestRef<MovieArray>;

constexpr uint32_t kJoinStart = 0x82054CBF;         // text every join starts from
constexpr uint32_t kDefaultSeparator = 0x82054CF8;  // separator of a join without argument
constexpr uint32_t kTextComparator = 0x82450BB0;
constexpr uint32_t kFieldComparator = 0x82450CA0;
constexpr uint32_t kScriptComparator = 0x824512D0;

int32_t LengthOf(const uint8_t* base, Array array) { return kArrayLength.Load(base, array); }
uint32_t SlotOf(const uint8_t* base, Array array, int32_t i) {
  return kArrayElements.Load(base, array) + 4 * static_cast<uint32_t>(i);
}
// The value at a position below the length; an empty position gives the UndefinedValue.
uint32_t ValueAt(const uint8_t* base, Array array, int32_t i) {
  const uint32_t value = LoadU32(base, SlotOf(base, array, i));
  return value != 0 ? value : Undefined(base);
}

// Argument k of a native: the first is on top of the value stack.
uint32_t Argument(const uint8_t* base, uint32_t k) {
  const uint32_t depth = LoadU32(base, kValueStackDepth);
  return LoadU32(base, LoadU32(base, kValueStackEntries) + 4 * (depth - 1 - k));
}

void Append(PPCContext& ctx, uint8_t* base, Array array, uint32_t value) {
  Call(ctx, base, sub_82450718, array, LengthOf(base, array), value);
}

void MoveSlots(PPCContext& ctx, uint8_t* base, uint32_t dest, uint32_t src, int32_t count) {
  if (count > 0) Call(ctx, base, sub_8259DD00, dest, src, static_cast<uint32_t>(count) * 4);
}

// A new empty array from the object heap, or 0.
uint32_t NewArray(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = Call(ctx, base, sub_8242B338, ObjectHeap(base), kMovieArraySize).u32();
  return block == 0 ? 0 : Call(ctx, base, sub_824519F8, block).u32();
}

int32_t ToInteger(PPCContext& ctx, uint8_t* base, uint32_t value) {
  return Call(ctx, base, sub_8242C678, value).s32();
}

uint32_t TextOfSlot(const uint8_t* base, uint32_t slot) {
  return LoadU32(base, slot) + kStringText;
}

// Compares two values as texts, byte by byte as unsigned characters.
int32_t CompareAsText(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t b) {
  TempString text_a(ctx, base);
  TempString text_b(ctx, base);
  Call(ctx, base, sub_8242CC78, a, text_a.slot());
  Call(ctx, base, sub_8242CC78, b, text_b.slot());
  const uint32_t pa = text_a.text();
  const uint32_t pb = text_b.text();
  for (uint32_t i = 0;; ++i) {
    const uint8_t ca = LoadU8(base, pa + i);
    const uint8_t cb = LoadU8(base, pb + i);
    if (ca != cb || ca == 0) return int32_t{ca} - int32_t{cb};
  }
}

}  // namespace

// Join: r3 = array, r4 = destination string slot, r5 = separator C text.
PPC_FUNC_IMPL(__imp__sub_824507E0) {
  const Array array(ctx.r3.u32);
  const uint32_t dest = ctx.r4.u32;
  const uint32_t separator = ctx.r5.u32;
  const strings::Str old = strings::StringOf(base, strings::Ref(dest));
  Call(ctx, base, sub_82434768, dest, kJoinStart);
  if (old) strings::Release(ctx, base, old);
  for (int32_t i = 0; i < LengthOf(base, array); ++i) {
    const uint32_t element = LoadU32(base, SlotOf(base, array, i));
    if (element != 0) {
      TempString text(ctx, base);
      Call(ctx, base, sub_8242CC78, element, text.slot());
      Call(ctx, base, sub_824348A0, dest, text.slot());
    }
    if (i < LengthOf(base, array) - 1) Call(ctx, base, sub_82434AA8, dest, separator);
  }
}

// Join into a character buffer: r3 = array, r4 = buffer, r5 = separator. The buffer takes the
// whole text and its NUL.
PPC_FUNC_IMPL(__imp__sub_82450FE8) {
  const uint32_t array = ctx.r3.u32;
  const uint32_t buffer = ctx.r4.u32;
  const uint32_t separator = ctx.r5.u32;
  TempString joined(ctx, base);
  Call(ctx, base, sub_824507E0, array, joined.slot(), separator);
  const strings::Str s = strings::StringOf(base, strings::Ref(joined.slot()));
  strings::MoveBytes(base, buffer, strings::TextOf(s), kStringLength.Load(base, s) + 1u);
}

// Remove last: the element (its reference passes to the caller) or the UndefinedValue.
PPC_FUNC_IMPL(__imp__sub_82450A20) {
  const Array array(ctx.r3.u32);
  ctx.r3.u64 = Undefined(base);
  if (!IsArray(base, array.address()) || LengthOf(base, array) < 1) return;
  const int32_t last = LengthOf(base, array) - 1;
  ctx.r3.u64 = ValueAt(base, array, last);
  kArrayLength.Store(base, array, last);
  StoreU32(base, SlotOf(base, array, last), 0);
}

// Remove first: the element (its reference passes to the caller) or the UndefinedValue.
PPC_FUNC_IMPL(__imp__sub_82450AD0) {
  const Array array(ctx.r3.u32);
  ctx.r3.u64 = Undefined(base);
  if (!IsArray(base, array.address()) || LengthOf(base, array) < 1) return;
  const uint32_t result = ValueAt(base, array, 0);
  const int32_t length = LengthOf(base, array) - 1;
  kArrayLength.Store(base, array, length);
  MoveSlots(ctx, base, SlotOf(base, array, 0), SlotOf(base, array, 1), length);
  StoreU32(base, SlotOf(base, array, length), 0);
  ctx.r3.u64 = result;
}

// Reverse in place; answers the array.
PPC_FUNC_IMPL(__imp__sub_82450EC8) {
  const Array array(ctx.r3.u32);
  ctx.r3.u64 = Undefined(base);
  if (!IsArray(base, array.address())) return;
  for (int32_t i = 0; i < LengthOf(base, array) / 2; ++i) {
    const uint32_t a = SlotOf(base, array, i);
    const uint32_t b = SlotOf(base, array, LengthOf(base, array) - 1 - i);
    const uint32_t value = LoadU32(base, a);
    StoreU32(base, a, LoadU32(base, b));
    StoreU32(base, b, value);
  }
  ctx.r3.u64 = array.address();
}

// Text comparator for qsort: r3, r4 = addresses of two elements. Empty elements compare as the
// UndefinedValue.
PPC_FUNC_IMPL(__imp__sub_82450BB0) {
  uint32_t a = LoadU32(base, ctx.r3.u32);
  uint32_t b = LoadU32(base, ctx.r4.u32);
  if (a == 0) a = Undefined(base);
  if (b == 0) b = Undefined(base);
  ctx.r3.s64 = CompareAsText(ctx, base, a, b);
}

// Field comparator for qsort: plain objects by the member named SortFieldName, arrays by the
// element at its decimal value; any other pair is equal.
PPC_FUNC_IMPL(__imp__sub_82450CA0) {
  const uint32_t a = LoadU32(base, ctx.r3.u32);
  const uint32_t b = LoadU32(base, ctx.r4.u32);
  uint32_t va = 0;
  uint32_t vb = 0;
  if (IsObjectOfKind(base, a, kPlainObjectKind) && IsObjectOfKind(base, b, kPlainObjectKind)) {
    va = Call(ctx, base, sub_82456D90, a + kMemberTable, kSortFieldName).u32();
    vb = Call(ctx, base, sub_82456D90, b + kMemberTable, kSortFieldName).u32();
  } else if (IsArray(base, a) && IsArray(base, b)) {
    const int32_t index = Call(ctx, base, sub_8259DBD0, TextOfSlot(base, kSortFieldName)).s32();
    auto pick = [&](Array array) {
      return index >= 0 && index < LengthOf(base, array) ? ValueAt(base, array, index)
                                                         : Undefined(base);
    };
    va = pick(Array(a));
    vb = pick(Array(b));
  }
  ctx.r3.s64 = va == 0 || vb == 0 ? 0 : CompareAsText(ctx, base, va, vb);
}

// Concatenate: a new array of this array's elements, then each argument's elements (an argument
// that is not an array is added itself). Empty positions are copied as the UndefinedValue.
PPC_FUNC_IMPL(__imp__sub_82451AD8) {
  const Array self(ctx.r3.u32);
  const uint32_t count = ctx.r4.u32;
  ctx.r3.u64 = Undefined(base);
  if (!IsArray(base, self.address())) return;
  const Array result(NewArray(ctx, base));
  if (!result) {
    ctx.r3.u64 = Undefined(base);
    return;
  }
  for (int32_t i = 0; i < LengthOf(base, self); ++i)
    Append(ctx, base, result, ValueAt(base, self, i));
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t argument = Argument(base, k);
    if (IsArray(base, argument)) {
      const Array inner(argument);
      for (int32_t i = 0; i < LengthOf(base, inner); ++i) {
        Append(ctx, base, result, ValueAt(base, inner, i));
      }
    } else {
      Append(ctx, base, result, argument);
    }
  }
  ctx.r3.u64 = result.address();
}

// Join and to text: a new StringValue of the elements' texts, separated by the first argument's
// text or the image's default separator.
PPC_FUNC_IMPL(__imp__sub_82451088) {
  const uint32_t self = ctx.r3.u32;
  const uint32_t count = ctx.r4.u32;
  ctx.r3.u64 = Undefined(base);
  if (!IsArray(base, self)) return;
  uint32_t value = 0;
  {
    TempString result(ctx, base);
    TempString separator(ctx, base);
    uint32_t separator_text = kDefaultSeparator;
    if (count >= 1) {
      Call(ctx, base, sub_8242CC78, Argument(base, 0), separator.slot());
      separator_text = separator.text();
    }
    Call(ctx, base, sub_824507E0, self, result.slot(), separator_text);
    value = TakeStringValue(ctx, base);
    if (value != 0) {
      const strings::Str joined = strings::StringOf(base, strings::Ref(result.slot()));
      strings::Raise(base, joined);
      const strings::Ref held(value + kStringValueString);
      strings::Release(ctx, base, strings::StringOf(base, held));
      kStringOf.Store(base, held, joined);
    }
  }
  ctx.r3.u64 = value != 0 ? value : Undefined(base);
}

// Append: the arguments in order at the end; answers the new length as an IntegerValue.
PPC_FUNC_IMPL(__imp__sub_82451DC0) {
  const Array self(ctx.r3.u32);
  const uint32_t count = ctx.r4.u32;
  ctx.r3.u64 = Undefined(base);
  if (!IsArray(base, self.address())) return;
  for (uint32_t k = 0; k < count; ++k) Append(ctx, base, self, Argument(base, k));
  ctx.r3.u64 = NewInteger(ctx, base, LengthOf(base, self));
}

// Prepend: the arguments in order at the front; answers the new length as an IntegerValue.
PPC_FUNC_IMPL(__imp__sub_82452008) {
  const Array self(ctx.r3.u32);
  const int32_t count = ctx.r4.s32;
  ctx.r3.u64 = Undefined(base);
  if (!IsArray(base, self.address())) return;
  const int32_t length = LengthOf(base, self);
  Call(ctx, base, sub_82450650, self, length + count);
  if (count >= 1 && kArrayCapacity.Load(base, self) >= length + count) {
    MoveSlots(ctx, base, SlotOf(base, self, count), SlotOf(base, self, 0), length);
    kArrayLength.Store(base, self, length + count);
    for (int32_t k = 0; k < count; ++k) {
      StoreU32(base, SlotOf(base, self, k), 0);
      Call(ctx, base, sub_82450718, self, k, Argument(base, static_cast<uint32_t>(k)));
    }
  }
  ctx.r3.u64 = NewInteger(ctx, base, LengthOf(base, self));
}

// Slice: a new array of the positions from start up to end (either counted from the end when
// negative); the UndefinedValue for a reversed range or a start before the first position.
PPC_FUNC_IMPL(__imp__sub_82452238) {
  const Array self(ctx.r3.u32);
  const uint32_t count = ctx.r4.u32;
  ctx.r3.u64 = Undefined(base);
  if (!IsArray(base, self.address())) return;
  const int32_t length = LengthOf(base, self);
  int32_t start = 0;
  int32_t end = length;
  if (count >= 1) {
    start = ToInteger(ctx, base, Argument(base, 0));
    if (start < 0) start += length;
  }
  if (count >= 2) {
    end = ToInteger(ctx, base, Argument(base, 1));
    if (end < 0) end += length;
    if (end > length) end = length;
  }
  const Array result(start > end || start < 0 ? 0 : NewArray(ctx, base));
  if (!result) {
    ctx.r3.u64 = Undefined(base);
    return;
  }
  for (int32_t i = start; i < end; ++i) {
    Call(ctx, base, sub_82450718, result, LengthOf(base, result), ValueAt(base, self, i));
  }
  ctx.r3.u64 = result.address();
}

// Splice: removes `count` positions from start (releasing them) and inserts the further
// arguments there; answers the array. A start still negative after the length is added counts
// from 0, one past the length from the length, and a negative count removes nothing.
PPC_FUNC_IMPL(__imp__sub_824515F8) {
  const Array self(ctx.r3.u32);
  const uint32_t arguments = ctx.r4.u32;
  ctx.r3.u64 = Undefined(base);
  if (!IsArray(base, self.address()) || arguments == 0) return;
  int32_t length = LengthOf(base, self);
  int32_t start = ToInteger(ctx, base, Argument(base, 0));
  if (start < 0) start += length;
  if (start < 0) start = 0;
  if (start > length) start = length;
  int32_t count = length - start;
  if (arguments >= 2) {
    count = ToInteger(ctx, base, Argument(base, 1));
    if (count > length - start) count = length - start;
    if (count < 0) count = 0;
  }
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t element = LoadU32(base, SlotOf(base, self, start + k));
    if (element != 0) DropRef(ctx, base, element);
  }
  if (count > 0) {
    MoveSlots(ctx, base, SlotOf(base, self, start), SlotOf(base, self, start + count),
              length - count - start);
    for (int32_t i = length - count; i < length; ++i) StoreU32(base, SlotOf(base, self, i), 0);
    length -= count;
    kArrayLength.Store(base, self, length);
  }
  if (arguments >= 3) {
    const int32_t n = static_cast<int32_t>(arguments) - 2;
    Call(ctx, base, sub_82450650, self, length + n);
    if (kArrayCapacity.Load(base, self) >= length + n) {
      MoveSlots(ctx, base, SlotOf(base, self, start + n), SlotOf(base, self, start),
                length - start);
      kArrayLength.Store(base, self, length + n);
      for (int32_t k = 0; k < n; ++k) {
        StoreU32(base, SlotOf(base, self, start + k), 0);
        Call(ctx, base, sub_82450718, self, start + k,
             Argument(base, static_cast<uint32_t>(k) + 2));
      }
    }
  }
  ctx.r3.u64 = self.address();
}

// Sort in place, by the texts of the elements or, with an argument, by that script function;
// answers the UndefinedValue.
PPC_FUNC_IMPL(__imp__sub_82451408) {
  const Array self(ctx.r3.u32);
  const uint32_t count = ctx.r4.u32;
  ctx.r3.u64 = Undefined(base);
  if (!IsArray(base, self.address())) return;
  uint32_t compare = kTextComparator;
  if (count >= 1) {
    const uint32_t function = Argument(base, 0);
    StoreU32(base, kSortCompareFunction, function);
    StoreU32(base, kSortCompareThis, LoadU32(base, function + 32));
    compare = kScriptComparator;
  }
  Call(ctx, base, sub_8259CD88, kArrayElements.Load(base, self),
       static_cast<uint32_t>(LengthOf(base, self)), 4u, compare);
  ctx.r3.u64 = Undefined(base);
}

// Sort in place by the field named by the first argument; answers the UndefinedValue.
PPC_FUNC_IMPL(__imp__sub_824514D8) {
  const Array self(ctx.r3.u32);
  const uint32_t count = ctx.r4.u32;
  ctx.r3.u64 = Undefined(base);
  if (!IsArray(base, self.address()) || count == 0) return;
  Call(ctx, base, sub_8242CC78, Argument(base, 0), kSortFieldName);
  Call(ctx, base, sub_8259CD88, kArrayElements.Load(base, self),
       static_cast<uint32_t>(LengthOf(base, self)), 4u, kFieldComparator);
  strings::Release(ctx, base, strings::StringOf(base, strings::Ref(kSortFieldName)));
  strings::StoreEmpty(base, strings::Ref(kSortFieldName));
  ctx.r3.u64 = Undefined(base);
}

// Script comparator for qsort: r3, r4 = addresses of two elements. Calls SortCompareFunction with
// (a, b) in a register frame of its own and answers its result as an integer; 0 without a
// function. Empty elements are passed as the UndefinedValue.
PPC_FUNC_IMPL(__imp__sub_824512D0) {
  const uint32_t function = LoadU32(base, kSortCompareFunction);
  if (function == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  uint32_t a = LoadU32(base, ctx.r3.u32);
  uint32_t b = LoadU32(base, ctx.r4.u32);
  if (a == 0) a = Undefined(base);
  if (b == 0) b = Undefined(base);
  const uint32_t mark = Call(ctx, base, sub_82437618, kInterpreterContext, 0u).u32();
  for (const uint32_t value : {b, a}) {
    const uint32_t depth = LoadU32(base, kValueStackDepth);
    StoreU32(base, LoadU32(base, kValueStackEntries) + 4 * depth, value);
    StoreU32(base, kValueStackDepth, depth + 1);
    AddRef(ctx, base, value);
  }
  Call(ctx, base, sub_8243F6D8, kInterpreterContext, LoadU32(base, kSortCompareThis), function, 2u);
  int32_t result = 0;
  const uint32_t depth = LoadU32(base, kValueStackDepth);
  if (depth >= 1) {
    const uint32_t at = LoadU32(base, kValueStackEntries) + 4 * (depth - 1);
    result = ToInteger(ctx, base, LoadU32(base, at));
    const uint32_t top = LoadU32(base, LoadU32(base, kValueStackEntries) + 4 * (depth - 1));
    DropRef(ctx, base, top);
    StoreU32(base, kValueStackDepth, LoadU32(base, kValueStackDepth) - 1);
  }
  Call(ctx, base, sub_824376F0, kInterpreterContext, mark, 0u);
  ctx.r3.s64 = result;
}
