// State stream transfers of race-world object state: a pointer into one of the per-code state
// areas (stored as the code and the offset in its area), the 96-entry array of 80-byte entries,
// the lane map block with its lateral map, a link-graph handle, the world-level record, the
// relation records, the route point records and the route block.
#include <cstdint>

#include "game/world/racers/stream_transfers.h"
#include "game/world/stream/state_stream.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace state_stream;
using namespace race_world::transfers;

namespace {

constexpr uint32_t kStatePool = 0x825EACE8;
constexpr Array kGraphRefs{0x82AB6FB4, 1024};
// A code list without its marker ends after this many codes.
constexpr uint32_t kMaxCodes = 32;

// How many of a code's items its area holds, by code.
int32_t AreaFactor(uint32_t code) {
  switch (code) {
    case 1:
    case 28:
      return 6;
    case 2:
      return 12;
    case 7:
      return 10;
    case 8:
      return 18;
    default:
      return 1;
  }
}

uint32_t AreaBase(PPCContext& ctx, uint8_t* base, uint32_t code) {
  return ppc::Call(ctx, base, sub_8210D390, kStatePool, code, 0u).u32();
}

}  // namespace

// Pointer into a per-code state area: the code whose area holds the pointer (1 for null,
// 0xCDCDCDCD for none), neither counted nor compared, then the offset in that area. r3 = stream,
// r4 = name, r5 = owner, r6 = pointer field, r7 = flags, r8 on: the candidate codes ended by
// 0xCDCDCDCD (r8 to r10, then the caller's argument slots).
PPC_FUNC_IMPL(__imp__sub_820D64E0) {
  const uint32_t stream = ctx.r3.u32, name = ctx.r4.u32, owner = ctx.r5.u32;
  const uint32_t field = ctx.r6.u32, flags = ctx.r7.u32;
  // The register part of the list goes to the caller's parameter save slots, so the whole list
  // is one run of 8-byte slots from the caller's r1 + 56.
  const uint32_t slots = ctx.r1.u32 + 56;
  StoreU64(base, slots, ctx.r8.u64);
  StoreU64(base, slots + 8, ctx.r9.u64);
  StoreU64(base, slots + 16, ctx.r10.u64);
  const uint32_t mode = GuestRef<StateStream>(stream).get(base)->mode;
  if (mode > kStreamCompare) return;

  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t code_word = frame.local(0);
  if (mode != kStreamRead) {
    const uint32_t pointer = LoadU32(base, field);
    uint32_t code = kListEnd;
    if (pointer == 0) {
      code = 1;
    } else {
      for (uint32_t k = 0; k < kMaxCodes; ++k) {
        const uint32_t c = LoadU32(base, slots + 8 * k + 4);
        if (c == kListEnd) break;
        const uint32_t size = ppc::Call(ctx, base, sub_8210D3F0, kStatePool, c).u32();
        const uint32_t area = AreaBase(ctx, base, c);
        const uint32_t length = static_cast<uint32_t>(AreaFactor(c) * static_cast<int32_t>(size));
        if (area <= pointer && pointer < area + length) {
          code = c;
          break;
        }
      }
    }
    StoreU32(base, code_word, code);
  }
  ppc::Call(ctx, base, sub_820BF2D8, stream, code_word, 4u,
            flags | kCategoryUncounted | kCategoryUncompared);
  const uint32_t area = AreaBase(ctx, base, LoadU32(base, code_word));
  ppc::Call(ctx, base, sub_8232E110, stream, name, owner, area, field, flags);
}

// 96 entries of 80 bytes from r6, each when the stream's categories meet r7. r3 = stream.
PPC_FUNC_IMPL(__imp__sub_820D6478) {
  const uint32_t stream = ctx.r3.u32, first = ctx.r6.u32, flags = ctx.r7.u32;
  for (uint32_t i = 0; i < 96; ++i) {
    if ((GuestRef<StateStream>(stream).get(base)->category_mask & flags) == 0) continue;
    ppc::Call(ctx, base, sub_822D7288, first + 80 * i);
  }
}

// r3 = a lane map block: four vectors, four words, four bytes, the three lateral tables and the
// racer pointer.
PPC_FUNC_IMPL(__imp__sub_820D71B8) {
  const uint32_t r = ctx.r3.u32;
  Transfers(ctx, base, r,
            {{0, 16},
             {16, 16},
             {32, 16},
             {48, 16},
             {64, 4},
             {68, 4},
             {72, 4},
             {76, 4},
             {1108, 1},
             {1109, 1},
             {1110, 1},
             {1111, 1},
             {84, 256},
             {340, 256},
             {596, 512}});
  RacerPointer(ctx, base, 0x82010E20, r, r + 80);
}

// r3 = a link-graph handle: its graph reference, node and flags; its last byte is only counted.
PPC_FUNC_IMPL(__imp__sub_820D84B8) {
  const uint32_t r = ctx.r3.u32;
  Pointer(ctx, base, 0x82010E34, r, r, {kGraphRefs});
  Transfer(ctx, base, r + 4, 2);
  Transfer(ctx, base, r + 6, 1);
  Transfer(ctx, base, r + 7, 1, 0);
}

// r3 = the world-level record: its head words, five counters, the 96 entries, a 6144-byte block
// and 96 pointers into the state areas of codes 1 and 2.
PPC_FUNC_IMPL(__imp__sub_820E3230) {
  const uint32_t r = ctx.r3.u32;
  ppc::Call(ctx, base, sub_820D3408, r);
  for (uint32_t at = 14224; at <= 14232; at += 2) Transfer(ctx, base, r + at, 2);
  ppc::Call(ctx, base, sub_820D6478, kStateStream, 0x82010FB4u, r, r + 400, kFlags);
  Transfer(ctx, base, r + 8080, 6144);
  for (uint16_t h = 0; h < 96; ++h) {
    ppc::Call(ctx, base, sub_820D64E0, kStateStream, 0x82010F9Cu, r, r + 16 + 4u * h, kFlags, 1u,
              2u, kListEnd);
  }
}

// r3 = a 196-byte relation record.
PPC_FUNC_IMPL(__imp__sub_820E1CA8) {
  const uint32_t r = ctx.r3.u32;
  RacerPointer(ctx, base, 0x82010F60, r, r);
  Transfer(ctx, base, r + 4, 2);
  for (uint32_t at = 0x08; at <= 0x3C; at += 4) Transfer(ctx, base, r + at, 4);
  Pointer(ctx, base, 0x82010F44, r, r + 0x40, {{0x82CC8DE8, 96}});
  Transfer(ctx, base, r + 0x44, 32);
  Pointer(ctx, base, 0x82010F34, r, r + 0x64, {{0x82CC8D68, 64}});
  Pointer(ctx, base, 0x82010F24, r, r + 0x68, {{0x82CC8DA8, 64}});
  Transfer(ctx, base, r + 0x70, 32);
  Transfers(ctx, base, r, {{0x90, 1}, {0x91, 1}, {0x92, 1}});
  for (uint32_t at = 0x94; at <= 0xA0; at += 4) Transfer(ctx, base, r + at, 4);
  Transfers(ctx, base, r, {{0xA4, 1}, {0xA5, 1}, {0xA6, 1}, {0xA7, 1}});
  for (uint32_t at = 0xA8; at <= 0xBC; at += 4) Transfer(ctx, base, r + at, 4);
  Transfers(ctx, base, r, {{0xC0, 2}, {0xC2, 2}});
}

// r3 = a 28-byte level record: its words and bytes, its racer pointer and its pointer into the
// nine small tables.
PPC_FUNC_IMPL(__imp__sub_820E21F0) {
  const uint32_t r = ctx.r3.u32;
  Transfers(ctx, base, r,
            {{4, 4}, {8, 4}, {0x0C, 4}, {0x14, 1}, {0x15, 1}, {0x16, 1}, {0x17, 1}, {0x18, 4}});
  RacerPointer(ctx, base, 0x82010F80, r, r);
  // Nine small tables: more than the four arrays of the shared helper.
  ppc::Call(ctx, base, sub_820D5A38, kStateStream, 0x82010F6Cu, r, r + 0x10, kFlags, 0x825E2350u,
            16u, 0x825E2360u, 16u, 0x825E2370u, 16u, 0x825E2380u, 12u, 0x825E2398u, 12u,
            0x825E238Cu, 12u, 0x825E23A4u, 16u, 0x825E23B4u, 16u, 0x8200E8B0u, 12u, kListEnd);
}

// r3 = a 20-byte record: three words and its pointers into the two node areas.
PPC_FUNC_IMPL(__imp__sub_820E33B0) {
  const uint32_t r = ctx.r3.u32;
  Transfers(ctx, base, r, {{0, 4}, {0x0C, 4}, {0x10, 4}});
  Pointer(ctx, base, 0x82010FD8, r, r + 4, {{0x82CD84F0, 7680}});
  Pointer(ctx, base, 0x82010FC8, r, r + 8, {{0x82CDA2F0, 6144}});
}

// r3 = a route point record: its point, and its handle when the stream carries the race state.
PPC_FUNC_IMPL(__imp__sub_820E8168) {
  const uint32_t r = ctx.r3.u32;
  Transfer(ctx, base, r, 16);
  if (RaceStateOn(base)) ppc::Call(ctx, base, sub_820D84B8, r + 16);
}

// r3 = a racer's 196-byte route block: its leading fields and globals and its 36-byte block with
// the race state only, its words, its racer pointer and its twelve trailing bytes.
PPC_FUNC_IMPL(__imp__sub_820E81D8) {
  const uint32_t r = ctx.r3.u32;
  if (RaceStateOn(base)) ppc::Call(ctx, base, sub_820DA7D8, r);
  for (uint32_t at = 0x50; at <= 0x8C; at += 4) Transfer(ctx, base, r + at, 4);
  if (RaceStateOn(base)) Transfer(ctx, base, r + 0x90, 36);
  RacerPointer(ctx, base, 0x82011064, r, r + 0xB4);
  for (uint32_t at = 0xB8; at <= 0xC3; ++at) Transfer(ctx, base, r + at, 1);
}
