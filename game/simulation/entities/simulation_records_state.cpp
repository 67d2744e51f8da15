// Save, load and compare of the simulation's records in the race-state image: the slot table,
// the auxiliary records, the vehicle part of the vehicle objects, the part-effect emitter, the
// damage model and the 34-object pool. Each routine moves its fields in a fixed order through the
// state stream; pointers go as (array index, offset) against fixed lists of arrays.
#include <array>
#include <utility>

#include "game/simulation/aux_entity_record.h"
#include "game/simulation/race_world_state.h"
#include "game/world/stream/state_stream.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace state_stream;

namespace {

constexpr uint32_t kListEnd = 0xCDCDCDCD;
constexpr uint32_t kCountedOnly = 0;

struct Range {
  uint32_t base, size;
};

// The arrays pointers are stored against.
constexpr uint32_t kSimSlotTable = 0x82AA4020;
constexpr Range kSlots{kSimSlotTable, 4368};
constexpr Range kIdEntries{0x82B16E10, 32128};
constexpr Range kIdSecondArray{0x82B385E0, 98304};
constexpr Range kKind1Objects{0x82B552D0, 74688};
constexpr Range kKind2Objects{0x82B67690, 73600};
constexpr Range kKind4Objects{0x82B8B4A0, 946176};
constexpr Range kKind6Objects{0x82C724A0, 40736};
constexpr Range kPlayerRecords{0x82CE0030, 38400};
constexpr Range kPlayerRecordsB{0x82CE9630, 91440};
constexpr Range kSlotFlag{0x82AA5288, 1};

constexpr Range kSlotList[] = {kSlots};
constexpr Range kIdList[] = {kIdEntries};
constexpr Range kObjectList[] = {kKind1Objects, kKind2Objects, kKind4Objects, kKind6Objects};
constexpr Range kOwnerList[] = {kKind1Objects, kKind2Objects,  kKind4Objects,  kKind6Objects,
                                kIdEntries,    kIdSecondArray, kPlayerRecords, kPlayerRecordsB};
constexpr Range kSlotFlagList[] = {kSlots, kSlotFlag};

// Globals saved with the records.
constexpr uint32_t kVehicleRandom = 0x82AA53E8;
constexpr uint32_t kSimRandomState = 0x82AA53E0;
constexpr uint32_t kSlotByte = 0x82AA5161;

void Transfer(PPCContext& ctx, uint8_t* base, uint32_t field, uint32_t count,
              uint32_t flags = kCategoryState) {
  ppc::Call(ctx, base, sub_820BF2D8, kStateStream, field, count, flags);
}

bool StateInMask(uint8_t* base) {
  return (kStateStream.get(base)->category_mask & kCategoryState) != 0;
}

template <size_t N, size_t... I>
void PointerFieldWith(PPCContext& ctx, uint8_t* base, uint32_t name, uint32_t owner, uint32_t field,
                      const std::array<uint32_t, 2 * N + 1>& words, std::index_sequence<I...>) {
  ppc::Call(ctx, base, sub_820D5A38, kStateStream, name, owner, field, kCategoryState, words[I]...);
}

// A pointer field stored against a list of arrays.
template <size_t N>
void PointerField(PPCContext& ctx, uint8_t* base, uint32_t name, uint32_t owner, uint32_t field,
                  const Range (&list)[N]) {
  std::array<uint32_t, 2 * N + 1> words{};
  for (size_t k = 0; k < N; ++k) {
    words[2 * k] = list[k].base;
    words[2 * k + 1] = list[k].size;
  }
  words[2 * N] = kListEnd;
  PointerFieldWith<N>(ctx, base, name, owner, field, words, std::make_index_sequence<2 * N + 1>());
}

// Runs `element` on each of `count` elements from r6 while the mask shares a bit with r7.
template <typename Element>
void EachElement(PPCContext& ctx, uint8_t* base, uint32_t count, uint32_t size, Element element) {
  const uint32_t first = ctx.r6.u32, flags = ctx.r7.u32;
  for (uint32_t e = 0; e < count; ++e) {
    if ((kStateStream.get(base)->category_mask & flags) != 0) element(first + size * e);
  }
}

}  // namespace

// The six slot records.
PPC_FUNC_IMPL(__imp__sub_8228A510) {
  EachElement(ctx, base, 6, 728, [&](uint32_t e) { ppc::Call(ctx, base, sub_8227D248, e); });
}

// The slot table: its words, its six records and its six slot pointers.
PPC_FUNC_IMPL(__imp__sub_8228D2D0) {
  const uint32_t table = ctx.r3.u32;
  Transfer(ctx, base, table + 4392, 24);
  ppc::Call(ctx, base, sub_8228A510, kStateStream, 0x8203F1FCu, table, table, kCategoryState);
  for (uint32_t k = 0; k < 6; ++k) {
    PointerField(ctx, base, 0x8203F1E4, table, table + 4368 + 4 * k, kSlotList);
  }
}

// The 48 auxiliary records.
PPC_FUNC_IMPL(__imp__sub_8228D378) {
  EachElement(ctx, base, kAuxEntities.count, kAuxEntities.stride,
              [&](uint32_t e) { ppc::Call(ctx, base, sub_8227E418, e); });
}

// One auxiliary record.
PPC_FUNC_IMPL(__imp__sub_8227E418) {
  const uint32_t a = ctx.r3.u32;
  ppc::Call(ctx, base, sub_8226E038, a);
  constexpr Range kFields[] = {{640, 64}, {704, 16}, {720, 16}, {804, 4},  {808, 2},
                               {810, 1},  {811, 1},  {1232, 1}, {1233, 1}, {1234, 1},
                               {1235, 1}, {1236, 4}, {1240, 4}};
  for (const Range& f : kFields) Transfer(ctx, base, a + f.base, f.size);
  Transfer(ctx, base, kLoosePartRandom, 8);
  if (StateInMask(base)) ppc::Call(ctx, base, sub_822D84E0, a + kAuxShape);
  PointerField(ctx, base, 0x8203F0DC, a, a + 800, kIdList);
  Transfer(ctx, base, a + kAuxBlockA, 32, kCountedOnly);
  Transfer(ctx, base, a + kAuxBlockB, 32, kCountedOnly);
}

// The vehicle part of a vehicle object.
PPC_FUNC_IMPL(__imp__sub_8228AEE0) {
  const uint32_t o = ctx.r3.u32;
  ppc::Call(ctx, base, sub_82284868, o);
  for (uint32_t at = 6368; at <= 6528; at += 4) Transfer(ctx, base, o + at, 4);
  Transfer(ctx, base, o + 6752, 64);
  Transfer(ctx, base, o + 6816, 4);
  Transfer(ctx, base, o + 6832, 16);
  Transfer(ctx, base, o + 6848, 16);
  for (uint32_t at = 6868; at <= 6896; at += 4) Transfer(ctx, base, o + at, 4);
  for (uint32_t at = 6900; at <= 6907; ++at) Transfer(ctx, base, o + at, 1);
  Transfer(ctx, base, kVehicleRandom, 8);
  Transfer(ctx, base, o + 6820, 4);
  Transfer(ctx, base, o + 6864, 4);
  if (StateInMask(base)) ppc::Call(ctx, base, sub_822587D0, o + 6824);
  if (StateInMask(base)) ppc::Call(ctx, base, sub_82258550, o + 6536);
  if (StateInMask(base)) ppc::Call(ctx, base, sub_82258660, o + 6572);
  if (StateInMask(base)) ppc::Call(ctx, base, sub_82260AE8, o + 6616);
  PointerField(ctx, base, 0x8203F190, o, o + 6532, kSlotList);
}

// The part-effect emitter of a bindable object. After a read its view at +1216 is rebuilt from
// its own addresses, whatever the image held.
PPC_FUNC_IMPL(__imp__sub_8228C298) {
  const uint32_t s = ctx.r3.u32;
  constexpr Range kFields[] = {{68, 4},   {72, 4}, {1200, 4}, {1264, 4}, {1268, 4},
                               {1272, 4}, {4, 64}, {148, 18}, {1208, 8}, {1228, 36}};
  for (const Range& f : kFields) Transfer(ctx, base, s + f.base, f.size);
  Transfer(ctx, base, s + 1216, 12, kCountedOnly);
  if (kStateStream.get(base)->mode == kStreamRead) {
    ppc::Call(ctx, base, sub_8234A4B0, s + 1216, s + 1228, 18u, s + 1208);
  }
  ppc::Call(ctx, base, sub_8228A460, kStateStream, 0x8203F1D0u, s, s + 176, kCategoryState);
  PointerField(ctx, base, 0x8203F090, s, s, kObjectList);
  const Range points[] = {{s + 176, 1056}};
  for (uint32_t k = 0; k < 18; ++k) PointerField(ctx, base, 0x8203F1B4, s, s + 76 + 4 * k, points);
}

// A damage model.
PPC_FUNC_IMPL(__imp__sub_8227ACA8) {
  const uint32_t x = ctx.r3.u32;
  Transfer(ctx, base, x, 512);
  if (StateInMask(base)) Transfer(ctx, base, x + 512, 4);
  if (StateInMask(base)) ppc::Call(ctx, base, sub_822D58D0, x + 516);
  PointerField(ctx, base, 0x8203F0C8, x, x + 576, kOwnerList);
  PointerField(ctx, base, 0x8203F0B4, x, x + 580, kOwnerList);
  ppc::Call(ctx, base, sub_82336640, kStateStream, 0x8203F0A4u, x, x + 584, kCategoryState, 1u, 2u,
            kListEnd);
  PointerField(ctx, base, 0x8203F090, x, x + 588, kOwnerList);
  PointerField(ctx, base, 0x8203EF3C, x, x + 592, kSlotFlagList);
  Transfer(ctx, base, x + 596, 4);
  Transfer(ctx, base, kSimRandomState, 8);
  Transfer(ctx, base, kSlotByte, 1);
}

// The 34 pool objects: each one's own part, then two blocks.
PPC_FUNC_IMPL(__imp__sub_8227DAB8) {
  EachElement(ctx, base, 34, 2928, [&](uint32_t e) {
    ppc::Call(ctx, base, sub_82253FB8, e);
    Transfer(ctx, base, e + 16, 2816);
    Transfer(ctx, base, e + 2832, 88);
  });
}
