// Member reads of the array object: its built-in names (a perfect hash over the length and the
// first and last characters into the image's ArrayMethodNameTable), element reads by a decimal
// name, and the own members; method records are made on first read and kept until teardown.
#include "game/pim/builtins/builtin_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;

namespace {

constexpr uint32_t kArrayMethodNameTable = 0x826A23F0;  // 28 entries {name, member id}
constexpr uint32_t kNameTableEntries = 28;
constexpr uint32_t kShortestName = 3;
constexpr uint32_t kLongestName = 8;
constexpr uint32_t kLengthMember = 1;
constexpr uint32_t kLastMember = 13;
constexpr uint32_t kNativeRecordSize = 36;

// ArrayNameHashWeights: 28 for every character but these.
constexpr uint32_t Weight(uint8_t c) {
  switch (c) {
    case 'c':
    case 'j':
    case 'r':
      return 5;
    case 'e':
      return 15;
    case 'h':
      return 10;
    case 'g':
    case 'l':
    case 'n':
    case 'p':
    case 's':
    case 't':
    case 'u':
      return 0;
    default:
      return 28;
  }
}

// ArrayMethodRecordSlots and the native of each method, by member id 2..13.
struct Method {
  uint32_t slot;
  uint32_t native;
};
constexpr Method kMethods[] = {
    {0x82D3A210, 0x82451AD8},  // 2 concatenate
    {0x82D3A214, 0x82451088},  // 3 join
    {0x82D3A218, 0x82450A20},  // 4 remove last
    {0x82D3A21C, 0x82451DC0},  // 5 append
    {0x82D3A220, 0x82450AD0},  // 6 remove first
    {0x82D3A224, 0x82452008},  // 7 prepend
    {0x82D3A238, 0x82450EC8},  // 8 reverse
    {0x82D3A230, 0x82451408},  // 9 sort
    {0x82D3A23C, 0x824515F8},  // 10 splice
    {0x82D3A240, 0x82452238},  // 11 slice
    {0x82D3A234, 0x824514D8},  // 12 sort by field
    {0x82D3A214, 0x82451088},  // 13 to text, sharing join's record
};
constexpr uint32_t kFirstMethod = 2;
static_assert(kMethods[0].slot == kArrayMethodRecordSlots);

// The method's record, made and kept in its slot on first read; 0 when none can be made.
uint32_t MethodRecord(PPCContext& ctx, uint8_t* base, const Method& method) {
  const uint32_t kept = LoadU32(base, method.slot);
  if (kept != 0) return kept;
  const uint32_t record = Call(ctx, base, sub_8242B338, ObjectHeap(base), kNativeRecordSize).u32();
  if (record == 0) return 0;
  Call(ctx, base, sub_821AD188, record, method.native);
  StoreU32(base, method.slot, record);
  const uint32_t header = Header(base, record);
  StoreU32(base, record + 4, (header & ~kRootCountMask) | (1u << kRootCountShift));
  AddRef(ctx, base, record);
  return LoadU32(base, method.slot);
}

// The element a decimal name reads: an index of the array's own elements, else the
// UndefinedValue (also for a requester that is no array).
uint32_t IndexedElement(const uint8_t* base, uint32_t requester, int32_t index) {
  if (!IsArray(base, requester)) return Undefined(base);
  const GuestRef<MovieArray> array(requester);
  if (index < 0 || index >= kArrayLength.Load(base, array)) return Undefined(base);
  const uint32_t element =
      LoadU32(base, kArrayElements.Load(base, array) + 4 * static_cast<uint32_t>(index));
  return element != 0 ? element : Undefined(base);
}

}  // namespace

// Name hash: r3 = characters, r4 = length (at least 1).
PPC_FUNC_IMPL(__imp__sub_8244FE50) {
  const uint32_t chars = ctx.r3.u32;
  const uint32_t length = ctx.r4.u32;
  ctx.r3.u64 = length + Weight(LoadU8(base, chars + length - 1)) + Weight(LoadU8(base, chars));
}

// Built-in name lookup: r3 = characters, r4 = length; the ArrayMethodNameTable entry or 0.
PPC_FUNC_IMPL(__imp__sub_82450290) {
  const uint32_t chars = ctx.r3.u32;
  const uint32_t length = ctx.r4.u32;
  uint32_t found = 0;
  if (length - kShortestName <= kLongestName - kShortestName) {
    const uint32_t hash = Call(ctx, base, sub_8244FE50, chars, length).u32();
    if (hash < kNameTableEntries) {
      const uint32_t entry = kArrayMethodNameTable + 8 * hash;
      const uint32_t name = LoadU32(base, entry);
      for (uint32_t i = 0;; ++i) {
        const uint8_t c = LoadU8(base, chars + i);
        if (c != LoadU8(base, name + i)) break;
        if (c == 0) {
          found = entry;
          break;
        }
      }
    }
  }
  ctx.r3.u64 = found;
}

// Teardown release of the method records, in member id order.
PPC_FUNC_IMPL(__imp__sub_82450330) {
  for (uint32_t id = kFirstMethod; id < kLastMember; ++id) {
    const uint32_t slot = kMethods[id - kFirstMethod].slot;
    const uint32_t record = LoadU32(base, slot);
    if (record == 0) continue;
    DropRef(ctx, base, record);
    StoreU32(base, slot, 0);
  }
}

// Array member read: r3 = array, r4 = requesting object (0 skips the built-in names), r5 = name
// slot. Built-in names, then decimal indexes of the requester's elements, then own members.
PPC_FUNC_IMPL(__imp__sub_824523B0) {
  const uint32_t array = ctx.r3.u32;
  const uint32_t requester = ctx.r4.u32;
  const uint32_t name_slot = ctx.r5.u32;
  const strings::Str name = strings::StringOf(base, strings::Ref(name_slot));
  const uint32_t chars = strings::TextOf(name);
  const uint32_t length = kStringLength.Load(base, name);

  if (requester != 0) {
    const uint32_t entry = Call(ctx, base, sub_82450290, chars, length).u32();
    const uint32_t id = entry == 0 ? 0 : LoadU32(base, entry + 4);
    if (id == kLengthMember) {
      ctx.r3.u64 = NewInteger(ctx, base, kArrayLength.Load(base, GuestRef<MovieArray>(array)));
      return;
    }
    if (id >= kFirstMethod && id <= kLastMember) {
      ctx.r3.u64 = MethodRecord(ctx, base, kMethods[id - kFirstMethod]);
      return;
    }
  }

  if (length != 0) {
    ppc::GuestStackFrame frame(ctx, base, 8);
    const uint32_t end_word = frame.local();
    StoreU32(base, end_word, 0);
    const int32_t index = Call(ctx, base, sub_825A0FC8, chars, end_word, 10u).s32();
    if (LoadU32(base, end_word) == chars + length) {
      ctx.r3.u64 = IndexedElement(base, requester, index);
      return;
    }
  }
  ctx.r3.u64 = Call(ctx, base, sub_82456D90, array + kMemberTable, name_slot).r3;
}
