// State transfers of the race world's records through the state stream: each routine is one
// fixed list of transfers that writes, reads or compares as the stream's mode says; and the
// reset and set-up of the simulation's colour batch record.
#include <vector>

#include "game/world/stream/state_stream.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace state_stream;

namespace {

constexpr uint32_t kRegionPool = 0x825EACE8;
constexpr uint32_t kListEnd = 0xCDCDCDCD;
constexpr uint32_t kCategory = kCategoryState;
constexpr uint32_t kWorldObjects = 0x82ACF140;
constexpr uint32_t kRouteRecords = 0x82AEED40;
constexpr uint32_t kPathTable = 0x82AB73B4;
constexpr uint32_t kPathTableSize = 19380;
constexpr uint32_t kDrawInstances = 0x82B16E10;
constexpr uint32_t kDrawInstancesSize = 32128;
constexpr uint32_t kSegmentCode = 10;

void Transfer(PPCContext& ctx, uint8_t* base, uint32_t field, uint32_t count,
              uint32_t flags = kCategory) {
  ppc::Call(ctx, base, sub_820BF2D8, kStateStream, field, count, flags);
}

bool CategoryOn(const uint8_t* base) {
  return (kStateStream.get(const_cast<uint8_t*>(base))->category_mask & kCategory) != 0;
}

void Pointer(PPCContext& ctx, uint8_t* base, uint32_t constant, uint32_t owner, uint32_t origin,
             uint32_t field) {
  ppc::Call(ctx, base, sub_8232E110, kStateStream, constant, owner, origin, field, kCategory);
}

uint32_t BlockOf(PPCContext& ctx, uint8_t* base, uint32_t code) {
  return ppc::Call(ctx, base, sub_8210D390, kRegionPool, code, 0u).u32();
}
uint32_t CountOf(PPCContext& ctx, uint8_t* base, uint32_t code) {
  return ppc::Call(ctx, base, sub_8210D3F0, kRegionPool, code).u32();
}

// How many items of a code's size a code's block holds.
int32_t ItemsOf(uint32_t code) {
  switch (code) {
    case 1:
      return 6;
    case 2:
      return 12;
    case 7:
      return 10;
    case 8:
      return 18;
    case 28:
      return 6;
    default:
      return 1;
  }
}

}  // namespace

// r3 = a 512-byte record: 510 bytes of it in 24 transfers.
PPC_FUNC_IMPL(__imp__sub_8232EAB8) {
  const uint32_t x = ctx.r3.u32;
  Transfer(ctx, base, x + 440, 4);
  for (uint32_t at = 444; at <= 488; at += 4) Transfer(ctx, base, x + at, 4);
  Transfer(ctx, base, x + 508, 1);
  Transfer(ctx, base, x + 509, 1);
  Transfer(ctx, base, x + 0, 160);
  Transfer(ctx, base, x + 160, 80);
  for (uint32_t at = 240; at <= 400; at += 40) Transfer(ctx, base, x + at, 40);
  Transfer(ctx, base, x + 492, 12);
  Transfer(ctx, base, x + 504, 4);
}

// r3 = a world object: the record, its sub-records and its pointer fields.
PPC_FUNC_IMPL(__imp__sub_82333900) {
  const uint32_t x = ctx.r3.u32;
  Transfer(ctx, base, x, 512);
  if (CategoryOn(base)) ppc::Call(ctx, base, sub_82327948, x);
  if (CategoryOn(base)) ppc::Call(ctx, base, sub_82327948, x + 48);
  if (CategoryOn(base)) ppc::Call(ctx, base, sub_82279638, x + 112);
  Pointer(ctx, base, 0x8204531C, x, kWorldObjects, x + 376);
  Pointer(ctx, base, 0x8204530C, x, kWorldObjects, x + 380);
  Pointer(ctx, base, 0x820452F8, x, kWorldObjects, x + 384);
  Pointer(ctx, base, 0x820452E8, x, kRouteRecords, x + 388);
  Pointer(ctx, base, 0x820452D8, x, kPathTable, x + 392);
  ppc::Call(ctx, base, sub_820D5A38, kStateStream, 0x820452C8u, x, x + 496, kCategory,
            kDrawInstances, kDrawInstancesSize, kListEnd);
}

// r3 = a 48-byte path point: the point and its pointer into the path table or a segment block.
PPC_FUNC_IMPL(__imp__sub_82327948) {
  const uint32_t y = ctx.r3.u32;
  Transfer(ctx, base, y, 48);
  const uint32_t size = CountOf(ctx, base, kSegmentCode);
  const uint32_t block = BlockOf(ctx, base, kSegmentCode);
  ppc::Call(ctx, base, sub_820D5A38, kStateStream, 0x820451CCu, y, y + 40, kCategory, kPathTable,
            kPathTableSize, block, size, kListEnd);
}

// r3 = a colour batch record of the simulation: its head, counters, flags and tables.
PPC_FUNC_IMPL(__imp__sub_82336468) {
  const uint32_t z = ctx.r3.u32;
  sub_820F0F50(ctx, base);
  for (uint32_t at : {9456u, 9460u, 9464u, 9468u}) Transfer(ctx, base, z + at, 4);
  Transfer(ctx, base, z + 9472, 1);
  Transfer(ctx, base, z + 9473, 1);
  Transfer(ctx, base, z + 48, 2688);
  Transfer(ctx, base, z + 2736, 2688);
  Transfer(ctx, base, z + 5424, 4032);
}

// r3 = a 74-byte record: eight byte ranges and its pointer into a segment block.
PPC_FUNC_IMPL(__imp__sub_82337988) {
  const uint32_t v = ctx.r3.u32;
  Transfer(ctx, base, v + 4, 2);
  for (uint32_t at = 70; at <= 73; ++at) Transfer(ctx, base, v + at, 1);
  Transfer(ctx, base, v + 6, 24);
  Transfer(ctx, base, v + 30, 24);
  Transfer(ctx, base, v + 54, 16);
  ppc::Call(ctx, base, sub_82336640, kStateStream, 0x82045280u, v, v, kCategory, kSegmentCode,
            kListEnd);
}

// r3 = stream, r4 = field constant, r5 = owner, r6 = pointer field, r7 = flags, then resource
// codes (r8, r9, r10, then the stack words) ended by 0xCDCDCDCD: the code whose block holds the
// pointer, then the pointer as a distance from that block.
PPC_FUNC_IMPL(__imp__sub_82336640) {
  const GuestRef<StateStream> stream(ctx.r3.u32);
  const uint32_t constant = ctx.r4.u32, owner = ctx.r5.u32, field = ctx.r6.u32;
  const uint32_t flags = ctx.r7.u32;
  const uint32_t mode = stream.get(base)->mode;
  if (mode > kStreamCompare) return;
  std::vector<uint32_t> codes;
  for (uint32_t n = 0; n < 64; ++n) {
    const uint32_t c = n == 0   ? ctx.r8.u32
                       : n == 1 ? ctx.r9.u32
                       : n == 2 ? ctx.r10.u32
                                : ppc::StackArgU32(ctx, base, 9 + (n - 3));
    codes.push_back(c);
    if (c == kListEnd) break;
  }
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t word = frame.local();
  if (mode != kStreamRead) {
    const uint32_t p = LoadU32(base, field);
    uint32_t found = kListEnd;
    if (p == 0) {
      found = 1;
    } else {
      for (uint32_t c : codes) {
        if (c == kListEnd) break;
        const int32_t span = ItemsOf(c) * int32_t(CountOf(ctx, base, c));
        const uint32_t block = BlockOf(ctx, base, c);
        if (block <= p && p < block + uint32_t(span)) {
          found = c;
          break;
        }
      }
    }
    StoreU32(base, word, found);
  }
  ppc::Call(ctx, base, sub_820BF2D8, stream, word, 4u,
            flags | kCategoryUncounted | kCategoryUncompared);
  const uint32_t block = BlockOf(ctx, base, LoadU32(base, word));
  ppc::Call(ctx, base, sub_8232E110, stream, constant, owner, block, field, flags);
}

// r3 = stream, r4 = constant, r5 = owner, r6 = 254 records of 80 bytes, r7 = flags.
PPC_FUNC_IMPL(__imp__sub_82336828) {
  const GuestRef<StateStream> stream(ctx.r3.u32);
  const uint32_t records = ctx.r6.u32, flags = ctx.r7.u32;
  for (uint32_t i = 0; i < 254; ++i) {
    if ((stream.get(base)->category_mask & flags) != 0) {
      Transfer(ctx, base, records + 80 * i, 80);
    }
  }
}

// r3 = stream, r4 = constant, r5 = owner, r6 = five records of 18288 bytes, r7 = flags.
PPC_FUNC_IMPL(__imp__sub_823365D8) {
  const GuestRef<StateStream> stream(ctx.r3.u32);
  const uint32_t records = ctx.r6.u32, flags = ctx.r7.u32;
  for (uint32_t i = 0; i < 5; ++i) {
    if ((stream.get(base)->category_mask & flags) != 0) {
      ppc::Call(ctx, base, sub_820F7050, records + 18288 * i);
    }
  }
}

// r3 = a colour batch record: counters, flags and the first two tables cleared. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_8232DE18) {
  const uint32_t z = ctx.r3.u32;
  StoreU32(base, z + 9456, 0);
  StoreU32(base, z + 9460, 0);
  StoreU32(base, z + 9464, 0);
  StoreU8(base, z + 9473, 0);
  StoreU32(base, z + 9468, 0xFFFFFFFF);
  StoreU8(base, z + 9472, 0);
  ppc::Call(ctx, base, sub_8259D300, z + 48, 0u, 2688u);
  ppc::Call(ctx, base, sub_8259D300, z + 2736, 0u, 2688u);
  StoreU8(base, z + 40, 0);
  StoreU8(base, z + 41, 0);
  ctx.r3.u64 = 1;
}

// r3 = a colour batch record, r4 = its source: the head copied and the value it looks up.
PPC_FUNC_IMPL(__imp__sub_82336580) {
  const uint32_t z = ctx.r3.u32, w = ctx.r4.u32;
  for (uint32_t i = 0; i < 11; ++i) StoreU32(base, z + 4 * i, LoadU32(base, w + 15124 + 4 * i));
  const uint32_t p = LoadU32(base, w + 15124);
  const uint16_t h = LoadU16(base, w + 15128);
  const uint32_t r = LoadU32(base, LoadU32(base, p) + 8);
  StoreU32(base, z + 9468, uint32_t(int32_t(int16_t(LoadU16(base, r + 10u * h)))));
}
