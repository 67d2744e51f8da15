// Named pairs and their vectors (the load-state table among them), counted record reference
// vectors and the node lists of loaded movies and load requests: element assignment and range
// copies, reservation and insertion with growth, release, and noting a movie name.
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/builtins/movie_records.h"
#include "game/pim/core/string_core.h"
#include "game/pim/core/utf8.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;

namespace {

constexpr uint32_t kPairString = 0;
constexpr uint32_t kPairCode = 4;
constexpr uint32_t kGrowthFactor = 0x82009594;  // float
constexpr uint32_t kInlinePairs = 2;
constexpr uint32_t kNoteLoaded = 3;
constexpr uint32_t kNoteWaiting = 1;
constexpr uint32_t kNoteRequested = 2;
constexpr uint32_t kArrayFlags = 3;  // counted array, memory returned

// Pair assignment: the source name raised, the old name released, then both words copied.
void AssignPair(PPCContext& ctx, uint8_t* base, uint32_t dest, uint32_t source) {
  const strings::Str name = strings::StringOf(base, strings::Ref(source + kPairString));
  strings::Raise(base, name);
  strings::Release(ctx, base, strings::StringOf(base, strings::Ref(dest + kPairString)));
  kStringOf.Store(base, strings::Ref(dest + kPairString), name);
  StoreU32(base, dest + kPairCode, LoadU32(base, source + kPairCode));
}

uint32_t CopyForward(PPCContext& ctx, uint8_t* base, uint32_t first, uint32_t last, uint32_t dest) {
  for (; first != last; first += kNameCodePairSize, dest += kNameCodePairSize) {
    AssignPair(ctx, base, dest, first);
  }
  return dest;
}

void CopyBackward(PPCContext& ctx, uint8_t* base, uint32_t first, uint32_t last, uint32_t dest) {
  const uint32_t n = (last - first) / kNameCodePairSize;
  for (uint32_t i = n; i-- > 0;) {
    AssignPair(ctx, base, dest + kNameCodePairSize * i, first + kNameCodePairSize * i);
  }
}

// The empty terminator pair after the last entry.
void Terminate(PPCContext& ctx, uint8_t* base, uint32_t vector) {
  const uint32_t pair =
      LoadU32(base, vector + kVectorData) + kNameCodePairSize * LoadU32(base, vector + kVectorSize);
  rex::ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t empty = frame.local();
  StoreU32(base, empty + kPairString, kEmptyMovieString.address());
  StoreU32(base, empty + kPairCode, 0);
  AssignPair(ctx, base, pair, empty);
}

// A pair array of n pairs (a count word, then the pairs, each {empty name, 0}); the first pair.
uint32_t NewPairArray(PPCContext& ctx, uint8_t* base, uint32_t n) {
  const uint32_t block = Call(ctx, base, sub_8259F370, n * kNameCodePairSize + 4).u32();
  if (block == 0) return 0;
  StoreU32(base, block, n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t pair = block + 4 + kNameCodePairSize * i;
    strings::StoreEmpty(base, strings::Ref(pair + kPairString));
    StoreU32(base, pair + kPairCode, 0);
  }
  return block + 4;
}

void Reserve(PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t capacity) {
  if (capacity <= LoadU32(base, vector + kVectorCapacity)) return;
  if (capacity < kInlinePairs) {
    StoreU32(base, vector + kVectorCapacity, capacity);
    return;
  }
  const uint32_t pairs = NewPairArray(ctx, base, capacity + 1);
  if (pairs == 0) return;  // no block: the vector stays as it was
  const uint32_t old = LoadU32(base, vector + kVectorData);
  const uint32_t count = LoadU32(base, vector + kVectorSize);
  CopyForward(ctx, base, old, old + kNameCodePairSize * count, pairs);
  if (old != vector + kVectorInline) Call(ctx, base, sub_821ACC00, old, kArrayFlags);
  StoreU32(base, vector + kVectorCapacity, capacity);
  StoreU32(base, vector + kVectorData, pairs);
  Terminate(ctx, base, vector);
}

// Inserts the pairs [first, last) before `at`. The vector grows by its factor, and always by
// at least what the insertion and its terminator need, so a factor that cannot grow still
// makes room.
void InsertRange(PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t at, uint32_t first,
                 uint32_t last) {
  const uint32_t k = (last - first) / kNameCodePairSize;
  if (k == 0) return;
  const uint32_t count = LoadU32(base, vector + kVectorSize);
  const uint32_t capacity = LoadU32(base, vector + kVectorCapacity);
  if (count + k >= capacity) {
    const uint32_t index = (at - LoadU32(base, vector + kVectorData)) / kNameCodePairSize;
    uint32_t grown = static_cast<uint32_t>(rex::ppc::TruncToS32(
        static_cast<double>(capacity) * static_cast<double>(LoadF32(base, kGrowthFactor))));
    if (static_cast<int32_t>(grown) < 0 || grown < count + k + 1) grown = count + k + 1;
    Reserve(ctx, base, vector, grown);
    if (count + k >= LoadU32(base, vector + kVectorCapacity)) return;  // no room could be had
    at = LoadU32(base, vector + kVectorData) + kNameCodePairSize * index;
  }
  const uint32_t data = LoadU32(base, vector + kVectorData);
  const uint32_t end = data + kNameCodePairSize * count;
  if (at != end) CopyBackward(ctx, base, at, end, at + kNameCodePairSize * k);
  CopyForward(ctx, base, first, last, at);
  StoreU32(base, vector + kVectorSize, count + k);
  Terminate(ctx, base, vector);
}

void DropRecord(PPCContext& ctx, uint8_t* base, uint32_t record) {
  if (record != 0 && Call(ctx, base, sub_82452CF0, record).u32() == 0) {
    Call(ctx, base, sub_82452E18, record);
  }
}

// Drops the first node of a list; with `requests`, the node's request record loses a count.
void DropFirstNode(PPCContext& ctx, uint8_t* base, uint32_t head, bool requests) {
  const uint32_t node = LoadU32(base, head);
  if (node == 0) return;
  StoreU32(base, head, LoadU32(base, node + kNodeNext));
  if (requests) {
    const uint32_t request = LoadU32(base, node + kNodeValue);
    if (request != 0 && Call(ctx, base, sub_82452D20, request).u32() == 0) {
      Call(ctx, base, sub_82453628, request);
    }
  }
  Call(ctx, base, sub_8242BCD0, LoadU32(base, kGeneralHeapWord), node, kListNodeSize);
}

}  // namespace

// Pair assignment and the copies of pair ranges.
PPC_FUNC_IMPL(__imp__sub_82429360) { AssignPair(ctx, base, ctx.r3.u32, ctx.r4.u32); }
PPC_FUNC_IMPL(__imp__sub_824293F0) {
  ctx.r3.u64 = CopyForward(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
}
// Positions in: r3, r4 = position records (their first word a pair address), r5 = destination.
PPC_FUNC_IMPL(__imp__sub_82429C18) {
  ctx.r3.u64 =
      CopyForward(ctx, base, LoadU32(base, ctx.r3.u32), LoadU32(base, ctx.r4.u32), ctx.r5.u32);
}
// Position out: r3 = result slot (12 bytes), r4, r5 = first, last, r6 = destination position.
PPC_FUNC_IMPL(__imp__sub_82429B50) {
  const uint32_t result = ctx.r3.u32;
  const uint32_t position = ctx.r6.u32;
  const uint32_t end = CopyForward(ctx, base, ctx.r4.u32, ctx.r5.u32, LoadU32(base, position));
  StoreU32(base, result, end);
  StoreU32(base, result + 4, LoadU32(base, position + 4));
  StoreU32(base, result + 8, LoadU32(base, position + 8));
}
// Backward: r3, r4 = first and last positions, r5 = where the first pair's copy goes.
PPC_FUNC_IMPL(__imp__sub_82429A88) {
  const uint32_t dest = ctx.r5.u32;
  CopyBackward(ctx, base, LoadU32(base, ctx.r3.u32), LoadU32(base, ctx.r4.u32), dest);
  ctx.r3.u64 = dest - kNameCodePairSize;
}

// Node lists: release the nodes; drop every request, or the first one.
PPC_FUNC_IMPL(__imp__sub_8242A668) {
  const uint32_t head = ctx.r3.u32;
  while (LoadU32(base, head) != 0) DropFirstNode(ctx, base, head, false);
}
PPC_FUNC_IMPL(__imp__sub_8242B060) {
  const uint32_t head = ctx.r3.u32;
  while (LoadU32(base, head) != 0) DropFirstNode(ctx, base, head, true);
}
PPC_FUNC_IMPL(__imp__sub_8242ADE0) { DropFirstNode(ctx, base, ctx.r3.u32, true); }

// Reference array of r5 zero slots in a size-prefixed block; the first slot, or 0.
PPC_FUNC_IMPL(__imp__sub_8242A6D0) {
  const uint32_t n = ctx.r5.u32;
  const uint32_t block =
      Call(ctx, base, sub_8242BB48, LoadU32(base, kGeneralHeapWord), 4 * n + 8).u32();
  if (block == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  StoreU32(base, block, 4 * n + 4);
  StoreU32(base, block + 4, n);
  for (uint32_t i = 0; i < n; ++i) StoreU32(base, block + 8 + 4 * i, 0);
  ctx.r3.u64 = block + 8;
}

// Pair array of r5 empty pairs; the first pair, or 0.
PPC_FUNC_IMPL(__imp__sub_8242A8B0) { ctx.r3.u64 = NewPairArray(ctx, base, ctx.r5.u32); }

PPC_FUNC_IMPL(__imp__sub_8242AA98) { Reserve(ctx, base, ctx.r3.u32, ctx.r4.u32); }

// Insert range: r3 = vector, r4 = position record, r5, r6 = first and last position records.
PPC_FUNC_IMPL(__imp__sub_8242AE40) {
  InsertRange(ctx, base, ctx.r3.u32, LoadU32(base, ctx.r4.u32), LoadU32(base, ctx.r5.u32),
              LoadU32(base, ctx.r6.u32));
}

// 1 when every entry's word is r4 or r5 (also when there is none).
PPC_FUNC_IMPL(__imp__sub_8242ABF8) {
  const uint32_t vector = ctx.r3.u32;
  const uint32_t a = ctx.r4.u32, b = ctx.r5.u32;
  const uint32_t data = LoadU32(base, vector + kVectorData);
  uint32_t answer = 1;
  for (uint32_t i = 0; i < LoadU32(base, vector + kVectorSize); ++i) {
    const uint32_t word = LoadU32(base, data + kNameCodePairSize * i + kPairCode);
    if (word != a && word != b) answer = 0;
  }
  ctx.r3.u64 = answer;
}

// Release a reference vector: its array unless inline, then the two inline references.
PPC_FUNC_IMPL(__imp__sub_8242AC58) {
  const uint32_t vector = ctx.r3.u32;
  const uint32_t data = LoadU32(base, vector + kVectorData);
  if (data != vector + kVectorInline) Call(ctx, base, sub_821ACB28, data, kArrayFlags);
  DropRecord(ctx, base, LoadU32(base, vector + kVectorInline + 4));
  DropRecord(ctx, base, LoadU32(base, vector + kVectorInline));
}

// Release a pair vector: its array unless inline, then the names of the two inline pairs.
PPC_FUNC_IMPL(__imp__sub_8242AD28) {
  const uint32_t vector = ctx.r3.u32;
  const uint32_t data = LoadU32(base, vector + kVectorData);
  if (data != vector + kVectorInline) Call(ctx, base, sub_821ACC00, data, kArrayFlags);
  for (uint32_t i = kInlinePairs; i-- > 0;) {
    const uint32_t pair = vector + kVectorInline + kNameCodePairSize * i;
    strings::Release(ctx, base, strings::StringOf(base, strings::Ref(pair + kPairString)));
  }
}

// Note a movie name in the load-state table: r3 = table, r4 = name ref. A known name moves
// from requested (2) to loaded (3); a new one is appended as loaded or waiting.
PPC_FUNC_IMPL(__imp__sub_8242B0E8) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t name = ctx.r4.u32;
  const strings::Str wanted = strings::StringOf(base, strings::Ref(name));
  const uint32_t length = strings::LengthOf(base, wanted);
  const uint32_t data = LoadU32(base, table + kVectorData);
  const uint32_t count = LoadU32(base, table + kVectorSize);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t pair = data + kNameCodePairSize * i;
    const strings::Str held = strings::StringOf(base, strings::Ref(pair + kPairString));
    if (strings::LengthOf(base, held) != length) continue;
    bool same = true;
    for (uint32_t b = 0; b < length && same; ++b) {
      same = LoadU8(base, strings::TextOf(held) + b) == LoadU8(base, strings::TextOf(wanted) + b);
    }
    if (!same) continue;
    if (LoadU32(base, pair + kPairCode) == kNoteRequested)
      StoreU32(base, pair + kPairCode, kNoteLoaded);
    return;
  }
  rex::ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t found = frame.local();
  Call(ctx, base, sub_82452F00, found, LoadU32(base, kLoadedMovieRegistry), name);
  const uint32_t movie = LoadU32(base, found);
  DropRecord(ctx, base, movie);
  const uint32_t pair = frame.local() + 8;
  strings::Raise(base, wanted);
  kStringOf.Store(base, strings::Ref(pair + kPairString), wanted);
  StoreU32(base, pair + kPairCode, movie != 0 ? kNoteLoaded : kNoteWaiting);
  InsertRange(ctx, base, table, data + kNameCodePairSize * count, pair, pair + kNameCodePairSize);
  strings::Release(ctx, base, wanted);
}

// UTF-8: the address after r4 characters of the text at r3, or 0 when the text ends first.
PPC_FUNC_IMPL(__imp__sub_824298C0) {
  uint32_t p = ctx.r3.u32;
  const int32_t n = static_cast<int32_t>(ctx.r4.u32);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t length = 0;
    if (utf8::Decode(base, p, &length) == 0) {
      ctx.r3.u64 = 0;
      return;
    }
    p += length;
  }
  ctx.r3.u64 = p;
}

// UTF-8: the number of characters before the NUL.
PPC_FUNC_IMPL(__imp__sub_82429970) {
  uint32_t p = ctx.r3.u32;
  uint32_t count = 0;
  for (uint32_t length = 0; utf8::Decode(base, p, &length) != 0; p += length) ++count;
  ctx.r3.u64 = count;
}

// EntryRing step: the entry after r4, wrapping to the first.
PPC_FUNC_IMPL(__imp__sub_824295F0) {
  const uint32_t ring = ctx.r3.u32;
  const uint32_t first = LoadU32(base, ring);
  const uint32_t next = ctx.r4.u32 + 20;
  ctx.r3.u64 = next == first + 20 * LoadU32(base, ring + 16) ? first : next;
}

// Event-ring forwarders: the record's word +128 replaces the first argument.
PPC_FUNC_IMPL(__imp__sub_82429620) {
  ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + 128);
  Call(ctx, base, sub_8245F750);
}
PPC_FUNC_IMPL(__imp__sub_82429628) {
  ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + 128);
  Call(ctx, base, sub_8245F7F0);
}
PPC_FUNC_IMPL(__imp__sub_82429630) {
  ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + 128);
  Call(ctx, base, sub_8245F8A8);
}
PPC_FUNC_IMPL(__imp__sub_82429638) {
  ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + 128);
  Call(ctx, base, sub_8245F960);
}
