// The course record: construction, reset once both name and key are given, the per-frame
// trigger pass, the name and key setters, the accessors of the course data block and the lookup
// of the oriented box that holds a point.
#include "game/world/stream/course_record.h"

#include <cmath>

#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace course;

namespace {

constexpr uint32_t kWorldWords = 0x82CDFF64;  // ten words of world addresses and counts
constexpr uint32_t kWorldWordCount = 10;
constexpr uint32_t kPlayerCount = 0x82CDFFE8;
constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kTriggerStart = 0x8200F9A8;
constexpr uint32_t kStateSlots = 0x825EACE8;
constexpr uint32_t kCourseSlotCode = 10;
constexpr uint32_t kResetMarkValue = 56;

constexpr uint32_t kZeroFloat = 0x82000B30;
constexpr uint32_t kOneFloat = 0x82000B34;
constexpr uint32_t kNoBox = 3;
constexpr uint32_t kBoxSize = 80;
constexpr uint32_t kBoxResult = 64;

uint32_t BlockA(const uint8_t* base, CourseRef r) { return kDataBlock.Load(base, r); }
uint32_t BlockB(const uint8_t* base, CourseRef r) { return kDataSecondHalf.Load(base, r); }
// The gated accessors answer 0 while the record is not enabled.
void Gated(PPCContext& ctx, uint8_t* base, uint32_t (*address)(const uint8_t*, CourseRef),
           uint32_t offset) {
  const CourseRef r(ctx.r3.u32);
  ctx.r3.u64 = kEnabled.Load(base, r) != 0 ? LoadU32(base, address(base, r) + offset) : 0;
}
int32_t LowByteIndex(uint64_t reg) { return static_cast<int8_t>(static_cast<uint8_t>(reg)); }

}  // namespace

// Constructor. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820B7490) {
  const CourseRef r(ctx.r3.u32);
  kNameGiven.Store(base, r, 0);
  kKeyGiven.Store(base, r, 0);
  for (uint32_t i = 0; i < 6; ++i) ppc::Call(ctx, base, sub_8212BB98, r + kClearedWords + 4 * i);
  for (uint32_t i = 0; i < 4; ++i) ppc::Call(ctx, base, sub_8212BB98, r + kSubRecordsA + 16 * i);
  for (uint32_t i = 0; i < 4; ++i) ppc::Call(ctx, base, sub_8212BB98, r + kSubRecordsB + 16 * i);
  for (uint32_t i = 0; i < 12; ++i) {
    ppc::Call(ctx, base, sub_8212BB98, r + kPairSubRecords + 8 * i);
  }
  ppc::Call(ctx, base, sub_822EC028, r + kKindSubRecord);
}

// Reset, once both the name and the key have been given. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820B72E0) {
  const CourseRef r(ctx.r3.u32);
  if (kNameGiven.Load(base, r) == 0 || kKeyGiven.Load(base, r) == 0) return;
  kEnabled.Store(base, r, 0);
  kNameGiven.Store(base, r, 0);
  kKeyGiven.Store(base, r, 0);
  kResetMark.Store(base, r, kResetMarkValue);
  for (uint32_t i = 0; i < kWorldWordCount; ++i) StoreU32(base, kWorldWords + 4 * i, 0);
  for (uint32_t i = 0; i < 6; ++i) ppc::Call(ctx, base, sub_823259A8, r + kClearedWords + 4 * i);
  for (uint32_t i = 0; i < 4; ++i) ppc::Call(ctx, base, sub_82325990, r + kSubRecordsA + 16 * i);
  for (uint32_t i = 0; i < 4; ++i) ppc::Call(ctx, base, sub_82325990, r + kSubRecordsB + 16 * i);
  for (uint32_t i = 0; i < 12; ++i) {
    ppc::Call(ctx, base, sub_823258D8, r + kPairSubRecords + 8 * i);
  }
  for (uint32_t i = 0; i < kTriggerEntryCapacity; ++i) {
    const uint32_t entry = r + kTriggerEntrySize * i;
    StoreU32(base, entry, 0);
    StoreU8(base, entry + 14, 0);
    StoreU8(base, entry + 15, 0);
    StoreU8(base, entry + 16, 0xFF);
  }
  for (uint32_t k = 0; k < kSecondEntryCapacity; ++k) {
    StoreU32(base, r + kSecondList + kSecondEntrySize * k + 96, 0);
  }
  ppc::Call(ctx, base, sub_8210D230, kStateSlots, kCourseSlotCode, 0u);
  ppc::Call(ctx, base, sub_822EC010, r + kKindSubRecord);
}

// Per-frame trigger pass over both lists. The counts come with the course data; entries past
// the record's 20 and 5 are not visited. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820B7208) {
  const CourseRef r(ctx.r3.u32);
  if (BlockB(base, r) == 0) return;
  const double clock = LoadF32(base, kRaceClock);
  const uint32_t players = LoadU32(base, kPlayerCount);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t first = frame.local(0), second = frame.local(4);
  StoreU32(base, first, LoadU32(base, kTriggerStart));
  StoreU32(base, second, LoadU32(base, kTriggerStart));
  for (int32_t i = 0; i < static_cast<int32_t>(kTriggerCount.Load(base, r)) &&
                      i < static_cast<int32_t>(kTriggerEntryCapacity);
       ++i) {
    ppc::Call(ctx, base, sub_820AF1C8, r + kTriggerEntrySize * static_cast<uint32_t>(i), clock);
  }
  StoreU32(base, r + kPlayerResults, 4);
  StoreU32(base, r + kPlayerResults + 4, 4);
  for (int32_t k = 0; k < static_cast<int32_t>(LoadU32(base, BlockB(base, r) + kHalfSecondCount)) &&
                      k < static_cast<int32_t>(kSecondEntryCapacity);
       ++k) {
    ppc::Call(ctx, base, sub_820AF9B0,
              r + kSecondList + kSecondEntrySize * static_cast<uint32_t>(k), first, second,
              players);
  }
}

// Name setter: at most 256 characters. r3 = record, r4 = text.
PPC_FUNC_IMPL(__imp__sub_820B7540) {
  const CourseRef r(ctx.r3.u32);
  ppc::Call(ctx, base, sub_8259D2A0, r + kName, ctx.r4.u32, kNameSize);
  kNameGiven.Store(base, r, 1);
}

// Key setter. r3 = record, r4 = 64-bit key.
PPC_FUNC_IMPL(__imp__sub_820B7580) {
  const CourseRef r(ctx.r3.u32);
  kKey.Store(base, r, ctx.r4.u64);
  kKeyGiven.Store(base, r, 1);
}

// Word 2 of the block's word table, 0 while not enabled. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820B7590) { Gated(ctx, base, BlockB, kHalfWords + 8); }
// Word 3. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820B75B0) { Gated(ctx, base, BlockB, kHalfWords + 12); }
// Word 4. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820B75D0) { Gated(ctx, base, BlockB, kHalfWords + 16); }
// The block's word +948, 0 while not enabled. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820B75F0) { Gated(ctx, base, BlockA, kBlockWord948); }

// Word i of the word table. r3 = record, r4 = i (low byte, signed).
PPC_FUNC_IMPL(__imp__sub_820B76E0) {
  const CourseRef r(ctx.r3.u32);
  const int32_t i = LowByteIndex(ctx.r4.u64);
  ctx.r3.u64 = LoadU32(base, BlockB(base, r) + kHalfWords + 4 * static_cast<uint32_t>(i));
}

// The block's float +940. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820B76F8) {
  ctx.f1.f64 = LoadF32(base, BlockA(base, CourseRef(ctx.r3.u32)) + kBlockValue940);
}

// The three course values as floats. r3 = record, r4, r5, r6 = outputs (+936, +932, +928).
PPC_FUNC_IMPL(__imp__sub_820B7610) {
  const uint32_t a = BlockA(base, CourseRef(ctx.r3.u32));
  StoreU32(base, ctx.r4.u32, LoadU32(base, a + kBlockValues3 + 8));
  StoreU32(base, ctx.r5.u32, LoadU32(base, a + kBlockValues3 + 4));
  StoreU32(base, ctx.r6.u32, LoadU32(base, a + kBlockValues3));
}

// The three course values truncated to integers. r3 = record, r4, r5, r6 = outputs.
PPC_FUNC_IMPL(__imp__sub_820B7630) {
  const uint32_t a = BlockA(base, CourseRef(ctx.r3.u32));
  const uint32_t outs[3] = {ctx.r4.u32, ctx.r5.u32, ctx.r6.u32};
  for (uint32_t k = 0; k < 3; ++k) {
    const float v = LoadF32(base, a + kBlockValues3 + 8 - 4 * k);
    StoreU32(base, outs[k], static_cast<uint32_t>(ppc::TruncToS32(v)));
  }
}

// Pair i of the pair table as two floats; r3 = its first word. r3 = record, r4, r5 = outputs,
// r6 = i (low byte, signed).
PPC_FUNC_IMPL(__imp__sub_820B7668) {
  const uint32_t b = BlockB(base, CourseRef(ctx.r3.u32));
  const uint32_t pair = b + kHalfPairs + 8 * static_cast<uint32_t>(LowByteIndex(ctx.r6.u64));
  const int32_t first = static_cast<int32_t>(LoadU32(base, pair));
  const int32_t second = static_cast<int32_t>(LoadU32(base, pair + 4));
  StoreF32(base, ctx.r4.u32, static_cast<float>(static_cast<double>(first)));
  StoreF32(base, ctx.r5.u32, static_cast<float>(static_cast<double>(second)));
  ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(first));
}

// The block's byte +1001 and word +1004. r3 = record, r4 = byte output, r5 = word output.
PPC_FUNC_IMPL(__imp__sub_820B76C0) {
  const uint32_t a = BlockA(base, CourseRef(ctx.r3.u32));
  StoreU8(base, ctx.r4.u32, LoadU8(base, a + kBlockByte1001));
  StoreU32(base, ctx.r5.u32, LoadU32(base, a + kBlockWord1004));
}

// Box lookup: the result word of the first oriented box holding the point, or 3. r3 = record,
// r4 = point.
PPC_FUNC_IMPL(__imp__sub_820B7708) {
  const CourseRef r(ctx.r3.u32);
  const uint32_t b = BlockB(base, r);
  const int32_t n = static_cast<int32_t>(LoadU32(base, b + kHalfBoxCount));
  ctx.r3.u64 = kNoBox;
  if (n < 1) return;
  const Vec3f p = LoadVec3(base, ctx.r4.u32);
  const float zero = LoadF32(base, kZeroFloat), one = LoadF32(base, kOneFloat);
  const uint32_t boxes = LoadU32(base, b + kHalfBoxes);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t box = boxes + kBoxSize * static_cast<uint32_t>(i);
    const Vec3f o = LoadVec3(base, box + 48);
    const Vec3f d = {p.x - o.x, p.y - o.y, p.z - o.z};
    // Edges E1, E2, E3 in that order; the projections of E3 sum x, z, y.
    struct Edge {
      uint32_t offset;
      bool xzy;
    } edges[3] = {{32, false}, {0, false}, {16, true}};
    bool inside = true;
    for (const Edge& edge : edges) {
      const Vec3f e = LoadVec3(base, box + edge.offset);
      const float length = std::sqrt(std::fmaf(e.x, e.x, std::fmaf(e.y, e.y, e.z * e.z)));
      const float s = one / length;
      const Vec3f u = {e.x * s, e.y * s, e.z * s};
      const float along = edge.xzy ? std::fmaf(d.y, u.y, std::fmaf(d.z, u.z, d.x * u.x))
                                   : std::fmaf(d.x, u.x, std::fmaf(d.z, u.z, d.y * u.y));
      if (zero > along || along > length) {
        inside = false;
        break;
      }
    }
    if (inside) {
      ctx.r3.u64 = LoadU32(base, box + kBoxResult);
      return;
    }
  }
}
