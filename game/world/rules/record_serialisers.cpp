// Save, restore and compare of this module's records through the state stream: each record is one
// fixed list of transfers that serves every direction, since the stream's mode decides it. A
// pointer field is stored as the index of the array it points into (from the caller's list) and
// its offset in that array. Also the size peek of the next record of a snapshot buffer.
#include <bit>
#include <span>

#include "game/world/stream/state_stream.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace state_stream;

namespace {

struct FieldTransfer {
  uint32_t offset;
  uint32_t size;
  uint32_t flags;  // category bits; 0 is counted in the requested total but never moved
};

void TransferFields(PPCContext& ctx, uint8_t* base, uint32_t record,
                    std::span<const FieldTransfer> fields) {
  for (const FieldTransfer& f : fields)
    ppc::Call(ctx, base, sub_820BF2D8, kStateStream, record + f.offset, f.size, f.flags);
}

constexpr uint32_t kListEnd = 0xCDCDCDCD;
constexpr uint32_t kMaxPairs = 19;  // the pair tables hold 20 bases (the last one the marker)
// Index transfers are neither counted in the requested total nor compared.
constexpr uint32_t kIndexFlags = kCategoryUncounted | kCategoryUncompared;

}  // namespace

// r3 = stream, r4 and r5 = the field's constant and owner (passed on), r6 = address of the
// pointer field, r7 = category flags, r8 onward = (base, size) pairs ended by 0xCDCDCDCD in the
// place of a base: r8 to r10, then the caller's stack argument slots.
PPC_FUNC_IMPL(__imp__sub_820D5A38) {
  const uint32_t stream = ctx.r3.u32, constant = ctx.r4.u32, owner = ctx.r5.u32;
  const uint32_t field = ctx.r6.u32, flags = ctx.r7.u32;
  // The register part of the list goes to the caller's parameter save slots, so the whole list
  // is one run of 8-byte slots from the caller's r1 + 56, each value in its slot's low word.
  const uint32_t slots = ctx.r1.u32 + 56;
  StoreU64(base, slots, ctx.r8.u64);
  StoreU64(base, slots + 8, ctx.r9.u64);
  StoreU64(base, slots + 16, ctx.r10.u64);
  uint32_t next = slots;
  auto take = [&] {
    const uint32_t value = LoadU32(base, next + 4);
    next += 8;
    return value;
  };
  uint32_t bases[kMaxPairs + 1], sizes[kMaxPairs];
  uint32_t pairs = 0;
  bases[0] = take();
  // A list without its marker after the nineteenth pair ends there: the tables hold no more.
  while (bases[pairs] != kListEnd && pairs < kMaxPairs) {
    sizes[pairs] = take();
    bases[++pairs] = take();
  }

  const uint32_t mode = GuestRef<StateStream>(stream).get(base)->mode;
  if (mode > kStreamCompare) return;
  uint32_t index = 0;
  if (mode != kStreamRead) {
    const uint32_t pointer = LoadU32(base, field);
    if (pointer != 0 && pairs != 0) {
      index = pairs;
      for (uint32_t k = 0; k < pairs; ++k) {
        if (bases[k] <= pointer && pointer < bases[k] + sizes[k]) {
          index = k;
          break;
        }
      }
    }
  }

  ppc::GuestStackFrame frame(ctx, base, 16);
  StoreU32(base, frame.local(), index);
  ppc::Call(ctx, base, sub_820BF2D8, stream, frame.local(), 4u, flags | kIndexFlags);
  index = LoadU32(base, frame.local());
  if (index <= pairs) {
    ppc::Call(ctx, base, sub_8232E110, stream, constant, owner, bases[index], field, flags);
    return;
  }
  // A stored index that names no array of this list (written from another list): the offset is
  // still consumed, but a pointer rebuilt from it would point nowhere known, so the field is null.
  const uint32_t before = GuestRef<StateStream>(stream).get(base)->position;
  ppc::Call(ctx, base, sub_8232E110, stream, constant, owner, kListEnd, field, flags);
  if (GuestRef<StateStream>(stream).get(base)->position != before) StoreU32(base, field, 0);
}

// r3 = a record: one saved word and two counted-only words.
PPC_FUNC_IMPL(__imp__sub_820D3408) {
  static constexpr FieldTransfer kFields[] = {{12, 4, 2}, {4, 4, 0}, {8, 4, 0}};
  TransferFields(ctx, base, ctx.r3.u32, kFields);
}

// r3 = the race round record (0x82CC9050).
PPC_FUNC_IMPL(__imp__sub_820D4420) {
  static constexpr FieldTransfer kFields[] = {
      {32, 16, 2},  {48, 8, 2},    {8516, 1, 2}, {8520, 4, 2}, {8524, 4, 2},
      {8528, 4, 2}, {60, 8448, 2}, {24, 4, 2},   {28, 4, 2},   {56, 4, 2},
      {0, 24, 2},   {8508, 4, 0},  {8512, 4, 0}};
  TransferFields(ctx, base, ctx.r3.u32, kFields);
}

// r3 = a 24-byte element: 22 of its bytes, +22 and +23 are not saved.
PPC_FUNC_IMPL(__imp__sub_820D5468) {
  static constexpr FieldTransfer kFields[] = {{4, 4, 2},  {12, 4, 2}, {16, 4, 2}, {20, 1, 2},
                                              {21, 1, 2}, {0, 4, 2},  {8, 4, 2}};
  TransferFields(ctx, base, ctx.r3.u32, kFields);
}

// r3 = a 200-byte tally record: its 24-byte head, then its own fields.
PPC_FUNC_IMPL(__imp__sub_820D5548) {
  const uint32_t record = ctx.r3.u32;
  ppc::Call(ctx, base, sub_820D5468, record);
  static constexpr FieldTransfer kFields[] = {{128, 4, 2}, {132, 4, 2},  {180, 1, 2}, {181, 1, 2},
                                              {182, 1, 2}, {183, 1, 2},  {184, 1, 2}, {185, 1, 2},
                                              {186, 1, 2}, {136, 36, 2}, {188, 4, 2}, {192, 4, 2},
                                              {196, 4, 2}, {24, 4, 2},   {172, 4, 0}, {176, 4, 0}};
  for (uint32_t i = 0; i < 25; ++i)
    ppc::Call(ctx, base, sub_820BF2D8, kStateStream, record + 28 + 4 * i, 4u, kCategoryState);
  TransferFields(ctx, base, record, kFields);
}

// r3 = a record of the per-player simulation; the word +12 and the bytes from +55 stay out.
PPC_FUNC_IMPL(__imp__sub_820C6EA8) {
  static constexpr FieldTransfer kFields[] = {{0, 4, 2},   {4, 4, 2},   {8, 4, 2},
                                              {16, 16, 2}, {32, 16, 2}, {52, 1, 2},
                                              {53, 1, 2},  {54, 1, 2},  {48, 4, 2}};
  TransferFields(ctx, base, ctx.r3.u32, kFields);
}

// r4 = a snapshot reader; r3 := the size of the record at its position, which is left as found.
// The two header bytes A and B give it: 3 per set bit of A's bits 1-5, 32 per set bit of B's
// bits 2-6, 32 times B's two low bits, and 12.
PPC_FUNC_IMPL(__imp__sub_820D5960) {
  const uint32_t reader = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, 16);
  // A header byte the reader cannot give (the buffer ends) counts as 0.
  StoreU16(base, frame.local(0), 0);
  const uint32_t position = ppc::Call(ctx, base, sub_823475B0, reader).u32();
  ppc::Call(ctx, base, sub_823476E0, reader, frame.local(0), 1u);
  ppc::Call(ctx, base, sub_823476E0, reader, frame.local(1), 1u);
  ppc::Call(ctx, base, sub_823475C8, reader, position);
  const uint32_t a = LoadU8(base, frame.local(0)), b = LoadU8(base, frame.local(1));
  ctx.r3.u64 = 3 * std::popcount(a & 0x3Eu) + 32 * std::popcount(b & 0x7Cu) + 32 * (b & 3u) + 12;
}
