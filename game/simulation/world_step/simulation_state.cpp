// Save, restore and compare of the simulation through the state stream: `RaceWorldState`'s
// scalar state, pools and body tables as one fixed program, the arrays of kind-2 and kind-4
// bodies, and the parts of the bindable objects. The stream's mode decides the direction; the
// order of the transfers is the stored format.
#include "game/simulation/race_world_state.h"
#include "game/world/racers/player_record.h"
#include "game/world/stream/state_stream.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;

namespace {

constexpr uint32_t kStream = state_stream::kStateStream.address();
constexpr uint32_t kState = state_stream::kCategoryState;
constexpr uint32_t kEndOfArrays = 0xCDCDCDCD;
// Eight bytes of the simulation's globals that every body program moves at one point.
constexpr uint32_t kSharedBodyWord = 0x82AA53E8;
constexpr uint32_t kKind1Global = 0x82AA4018;
// Constant addresses that name the pointer fields of the bindable objects.
constexpr uint32_t kBoundRecordName = 0x82010F60;
constexpr uint32_t kPlayerRecordName = 0x82011244;

constexpr uint32_t kPlayerRecordsSize = race_world::kPlayerRecordSize * 2;
constexpr uint32_t kPlayerRecordsBSize = race_world::kPlayerRecordBSize * 5;

uint32_t Mask(uint8_t* base) { return state_stream::kStateStream.get(base)->category_mask; }
bool StateCategory(uint8_t* base) { return (Mask(base) & kState) != 0; }

void Transfer(PPCContext& ctx, uint8_t* base, uint32_t field, uint32_t bytes,
              uint32_t flags = kState) {
  ppc::Call(ctx, base, sub_820BF2D8, kStream, field, bytes, flags);
}
// Consecutive fields of one width each.
void TransferEach(PPCContext& ctx, uint8_t* base, uint32_t first, uint32_t count, uint32_t width) {
  for (uint32_t k = 0; k < count; ++k) Transfer(ctx, base, first + width * k, width);
}

uint32_t ArrayBytes(const RecordArray& a) { return a.count * a.stride; }

// An array of bodies: each element's serialiser runs while the stream's mask shares a bit with
// the flags. r3 = stream, r4 = name, r5 = owner, r6 = first element, r7 = flags.
void BodyArray(PPCContext& ctx, uint8_t* base, uint32_t count, uint32_t stride, PPCFunc* element) {
  const uint32_t first = ctx.r6.u32;
  const uint32_t flags = ctx.r7.u32;
  for (uint32_t i = 0; i < count; ++i) {
    if ((Mask(base) & flags) != 0) ppc::Call(ctx, base, element, first + stride * i);
  }
}

}  // namespace

// The simulation's whole state in `RaceWorldState`. r3 = RaceWorldState.
PPC_FUNC_IMPL(__imp__sub_82296300) {
  const WorldRef world(ctx.r3.u32);
  const uint32_t w = world.address();
  struct Span {
    uint32_t offset, bytes;
  };
  constexpr Span kScalars[] = {
      {100112, 4},   {100116, 4},   {355304, 4},   {1874400, 4}, {1874404, 4}, {1874412, 4},
      {1874416, 4},  {1874420, 4},  {1874424, 1},  {1874425, 1}, {1874776, 4}, {1874780, 4},
      {1876564, 1},  {100120, 15},  {355200, 96},  {355296, 6},  {1876560, 4}, {1874432, 8},
      {1874440, 16}, {1874456, 64}, {1874520, 256}};
  for (const Span& s : kScalars) Transfer(ctx, base, w + s.offset, s.bytes);

  if (StateCategory(base)) ppc::Call(ctx, base, sub_82287048, w);
  if (StateCategory(base)) ppc::Call(ctx, base, sub_82290668, kKind1Bodies.At(world, 0));

  struct Section {
    PPCFunc* serialiser;
    uint32_t offset;
  };
  const Section sections[] = {
      {sub_82295548, kKind2Bodies.offset}, {sub_8228F070, kKind4Bodies.offset},
      {sub_82291120, kKind6Bodies.offset}, {sub_8228A3F8, kActiveEntities.offset},
      {sub_8228D378, kAuxEntities.offset}, {sub_8228D3E0, kLocalPlayerRecords.offset}};
  for (const Section& s : sections) {
    ppc::Call(ctx, base, s.serialiser, kStream, 0u, w, w + s.offset, kState);
  }

  if (StateCategory(base)) ppc::Call(ctx, base, sub_822603F0, kPlayerEvents.In(world));
  if (StateCategory(base)) ppc::Call(ctx, base, sub_8226B4E0, kIdTable.In(world));

  // The body tables, each pointer as the array it points into and the offset there.
  const uint32_t a = kKind1Bodies.At(world, 0), b = kKind2Bodies.At(world, 0);
  const uint32_t d = kKind4Bodies.At(world, 0), e = kKind6Bodies.At(world, 0);
  const uint32_t a_bytes = ArrayBytes(kKind1Bodies), b_bytes = ArrayBytes(kKind2Bodies);
  const uint32_t d_bytes = ArrayBytes(kKind4Bodies), e_bytes = ArrayBytes(kKind6Bodies);
  for (uint32_t k = 0; k < kSlotCount; ++k) {
    ppc::Call(ctx, base, sub_820D5A38, kStream, 0u, w, w + kSlotTable + 4 * k, kState, a, a_bytes,
              b, b_bytes, kEndOfArrays);
  }
  for (uint32_t k = 0; k < kKind4Bodies.count; ++k) {
    ppc::Call(ctx, base, sub_820D5A38, kStream, 0u, w, w + kKind4List + 4 * k, kState, d, d_bytes,
              kEndOfArrays);
  }
  for (uint32_t k = 0; k < kKind6Bodies.count; ++k) {
    ppc::Call(ctx, base, sub_820D5A38, kStream, 0u, w, w + kKind6Table + 4 * k, kState, e, e_bytes,
              kEndOfArrays);
  }
  for (uint32_t k = 0; k < 16; ++k) {
    ppc::Call(ctx, base, sub_820D5A38, kStream, 0u, w, w + kBodyRefs + 4 * k, kState, d, d_bytes, e,
              e_bytes, a, a_bytes, b, b_bytes, kEndOfArrays);
  }

  // Counted, never moved: the third created count and the kind-3 bodies.
  Transfer(ctx, base, w + 1874408, 4, 0);
  Transfer(ctx, base, kKind3Bodies.At(world, 0), ArrayBytes(kKind3Bodies), 0);
}

// The five kind-2 bodies. r3 = stream, r4 = name, r5 = owner, r6 = first body, r7 = flags.
PPC_FUNC_IMPL(__imp__sub_82295548) {
  BodyArray(ctx, base, kKind2Bodies.count, kKind2Bodies.stride, sub_8228F1F0);
}

// The 48 kind-4 bodies, likewise.
PPC_FUNC_IMPL(__imp__sub_8228F070) {
  BodyArray(ctx, base, kKind4Bodies.count, kKind4Bodies.stride, sub_8228B7C8);
}

// The part of a body shared by kinds 1 and 2. r3 = the body.
PPC_FUNC_IMPL(__imp__sub_8228F1F0) {
  const uint32_t body = ctx.r3.u32;
  ppc::Call(ctx, base, sub_8228E500, body);
  TransferEach(ctx, base, body + 14656, 7, 1);
  Transfer(ctx, base, body + 14664, 2);
  Transfer(ctx, base, body + 14672, 4);
  TransferEach(ctx, base, body + 14688, 6, 4);
  Transfer(ctx, base, kSharedBodyWord, 8);
  Transfer(ctx, base, body + 14676, 8);
  Transfer(ctx, base, body + 14668, 4);
  // The participant record: index 0 for the second participant array, 1 for the first.
  ppc::Call(ctx, base, sub_820D5A38, kStream, 0u, body, body + sim_entity::kControlRecord, kState,
            race_world::kPlayerRecordsB, kPlayerRecordsBSize, race_world::kPlayerRecords,
            kPlayerRecordsSize, kEndOfArrays);
}

// The bindable part of a kind-1 or kind-2 object. r3 = the object.
PPC_FUNC_IMPL(__imp__sub_8228E500) {
  const uint32_t object = ctx.r3.u32;
  ppc::Call(ctx, base, sub_8228AEE0, object);
  Transfer(ctx, base, object + 6920, 1);
  Transfer(ctx, base, object + 6928, 16);
  Transfer(ctx, base, object + 6944, 4);
  Transfer(ctx, base, object + 14608, 16);
  Transfer(ctx, base, object + 14624, 16);
  TransferEach(ctx, base, object + 14640, 3, 4);
  TransferEach(ctx, base, object + 14652, 3, 1);
  Transfer(ctx, base, object + 6916, 4);
  if (StateCategory(base)) ppc::Call(ctx, base, sub_8228C298, object + 6960);
  if (StateCategory(base)) ppc::Call(ctx, base, sub_82254050, object + 8240);
  Transfer(ctx, base, object + 14592, 16);
  ppc::Call(ctx, base, sub_820D5A38, kStream, kBoundRecordName, object,
            sim_entity::kParticipant.at(sim_entity::EntityRef(object)), kState,
            race_world::kPlayerRecords, kPlayerRecordsSize, race_world::kPlayerRecordsB,
            kPlayerRecordsBSize, kEndOfArrays);
}

// A kind-1 object as a whole. r3 = the object.
PPC_FUNC_IMPL(__imp__sub_82290668) {
  const uint32_t object = ctx.r3.u32;
  ppc::Call(ctx, base, sub_8228F1F0, object);
  TransferEach(ctx, base, object + 24224, 6, 4);
  TransferEach(ctx, base, object + 37280, 8, 1);
  Transfer(ctx, base, object + 37288, 4);
  TransferEach(ctx, base, object + 37312, 3, 4);
  TransferEach(ctx, base, object + 37324, 5, 1);
  Transfer(ctx, base, kKind1Global, 8);
  if (StateCategory(base)) ppc::Call(ctx, base, sub_82336468, object + 14736);
  if (StateCategory(base)) ppc::Call(ctx, base, sub_82283AF8, object + 24256);
  ppc::Call(ctx, base, sub_820D5A38, kStream, kPlayerRecordName, object, object + 14720, kState,
            race_world::kPlayerRecords, kPlayerRecordsSize, kEndOfArrays);
  Transfer(ctx, base, object + 37292, 20);
}

// The two kind-6 objects. r3 = stream, r4 = name, r5 = owner, r6 = first object, r7 = flags.
PPC_FUNC_IMPL(__imp__sub_82291120) {
  BodyArray(ctx, base, kKind6Bodies.count, kKind6Bodies.stride, sub_8228D728);
}
