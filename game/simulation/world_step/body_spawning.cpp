// Bringing kind-4 bodies to life for id entries: a placement (kind 3) or an owned body (kind 5)
// becomes a live body in a group, evicting one when all 48 are live, and a chain of placements
// comes to life in both directions with each neighbouring pair coupled; and the initialiser of
// such a body.
#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/step_globals.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;
using namespace simulation::step_globals;

namespace {

// Image constants.
constexpr uint32_t kGroupStart = 0x8200F9B0;
constexpr uint32_t kSpawnTimer = 0x8200D098;
constexpr uint32_t kMassScale = 0x8203C3F8;
// Globals.
constexpr uint32_t kCouplingDefault = 0x82AB1DF0;  // three floats
constexpr uint32_t kClassRows = 0x82AA3478;
constexpr uint32_t kClassRowSize = 248;
constexpr uint32_t kGameModeSpawnSlot = 37;
constexpr uint8_t kNoGroup = 15;

// `PlacementRecord` fields.
constexpr uint32_t kPlacementStart = 112;
constexpr uint32_t kPreviousPlacement = 380;
constexpr uint32_t kNextPlacement = 384;
constexpr uint32_t kPlacementVariant = 485;
constexpr uint32_t kPlacementValue = 487;
constexpr uint32_t kPlacementFlags = 488;
constexpr uint32_t kPlacementClass = 490;
constexpr uint32_t kPlacementIndex = 491;
// Kind-6 body fields (the kind-4 layout with 544 bytes inserted).
constexpr uint32_t kOwnedStart = 6912;
constexpr uint32_t kOwnedValue = 20176;
constexpr uint32_t kOwnedIndex = 20360;
constexpr uint32_t kOwnedClass = 20361;
constexpr uint32_t kOwnedVariant = 20363;
// Kind-4 body fields.
constexpr uint32_t kStartBlock = 6368;
constexpr uint32_t kStartBlockSize = 240;
constexpr uint32_t kDescriptor = 6496;
constexpr uint32_t kSecondBlocks = 6608;
constexpr uint32_t kClearedSize = 13024;
constexpr uint32_t kFirstBlocks = 7376;
constexpr uint32_t kPartScales = 9332;
constexpr uint32_t kStartSpeed = 6516;
// Scaled from the box's two heights (+468 and +484).
constexpr uint32_t kHeightMass = 500;
constexpr EntityField<uint8_t> kPlacementIndexByte{19641};
constexpr EntityField<uint8_t> kClassRow{19642};
constexpr EntityField<uint32_t> kStartValue{19632};
constexpr EntityField<uint8_t> kCouplingEngaged{19640};
constexpr EntityField<uint8_t> kCouplingEnabled{19644};
constexpr EntityField<uint32_t> kVariant{19536};
constexpr EntityField<uint8_t> kDamageRefresh{19672};
constexpr uint32_t kCouplingVectors = 19680;  // two vectors
constexpr uint32_t kModelRecord = 2660;
// Descriptor fields.
constexpr uint32_t kFirstCount = 8;
constexpr uint32_t kSecondCount = 9;
constexpr uint32_t kPartScale = 16;
constexpr uint32_t kPartFactors = 20;
constexpr uint32_t kDescriptorSecond = 6576;
constexpr uint32_t kDescriptorFirst = 6960;
constexpr uint32_t kVariants = 8688;
constexpr uint32_t kVariantCount = 8696;

// `RaceGroupState` fields.
constexpr uint32_t kGroupPlacement = 160;  // + 4g
constexpr uint32_t kGroupMembers = 220;    // + g

void CopyWords(uint8_t* base, uint32_t to, uint32_t from, uint32_t bytes) {
  for (uint32_t k = 0; k < bytes; k += 4) StoreU32(base, to + k, LoadU32(base, from + k));
}

// Makes room for one more live body; false when nothing could be evicted.
bool MakeRoom(PPCContext& ctx, uint8_t* base, WorldRef world, int32_t needed, uint32_t keep) {
  const int32_t live = kKind4ListCount.Load(base, world);
  if (live + needed < static_cast<int32_t>(kKind4Bodies.count)) return true;
  return ppc::Call(ctx, base, sub_822802A0, kRaceGroupState, world + kKind4List, live, keep)
      .boolean();
}

// Couples the leading body `front` with the trailing body `back`; the front member carries the
// coupling vectors from its model data.
void Couple(uint8_t* base, EntityRef front, EntityRef back) {
  kCoupledBody.Store(base, back, front.address());
  kCouplingEngaged.Store(base, back, 1);
  kCoupledBody.Store(base, front, back.address());
  kCouplingEngaged.Store(base, front, 0);
  const uint32_t model = LoadU32(base, LoadU32(base, front + kModelRecord) + 128);
  const uint32_t points = LoadU32(base, model + 7764);
  CopyWords(base, front + kCouplingVectors, points + 80, 16);
  CopyWords(base, front + kCouplingVectors + 16, points + 144, 16);
}

// Spawns the chained placement `linked` in one direction; 0 when it has no kind-3 entry.
EntityRef SpawnLinked(PPCContext& ctx, uint8_t* base, WorldRef world, uint32_t linked,
                      int32_t owner_key, uint8_t group, uint32_t value, bool previous) {
  const IdEntryRef entry =
      ppc::Call(ctx, base, sub_82232AB8, kIdTable.In(world), linked).ref<IdTableEntry>();
  if (!entry) return EntityRef();
  if (!ppc::Call(ctx, base, sub_8228FE98, world, entry, owner_key, uint32_t{group}, value,
                 previous ? 1 : 0, previous ? 0 : 1, 0)
           .boolean()) {
    return EntityRef();
  }
  return kEntryObject.Load(base, entry);
}

}  // namespace

// Spawns a kind-4 body for an id entry. r3 = RaceWorldState, r4 = the entry, r5 = owner key,
// r6 = group id (15: open a group), r7 = a value for the game mode, r8 / r9 = follow the
// previous / next placement link, r10 = a body that must not be evicted. Answers 1 when spawned.
PPC_FUNC_IMPL(__imp__sub_8228FE98) {
  const WorldRef world(ctx.r3.u32);
  const IdEntryRef entry(ctx.r4.u32);
  const int32_t owner_key = static_cast<int8_t>(ctx.r5.u8);
  uint8_t group = ctx.r6.u8;
  const uint32_t value = ctx.r7.u32;
  const bool follow_previous = ctx.r8.u32 != 0;
  const bool follow_next = ctx.r9.u32 != 0;
  const uint32_t keep = ctx.r10.u32;
  const bool from_placement = kEntryKind.Load(base, entry) == 3;
  const uint32_t source = kEntryObject.Load(base, entry).address();

  if (!MakeRoom(ctx, base, world, 0, keep)) {
    ctx.r3.u64 = 0;
    return;
  }
  if (from_placement && ((follow_next && LoadU32(base, source + kNextPlacement) != 0) ||
                         (follow_previous && LoadU32(base, source + kPreviousPlacement) != 0))) {
    if (!MakeRoom(ctx, base, world, 1, keep)) {
      ctx.r3.u64 = 0;
      return;
    }
  }

  bool opened = false;
  if (group == kNoGroup) {
    ctx.r3.u64 = kRaceGroupState.address();
    ctx.r4.u64 = static_cast<uint64_t>(static_cast<int64_t>(owner_key));
    ctx.r6.u64 = kEntryTransform.Load(base, entry).address() + 48;
    ctx.f1.f64 = LoadF32(base, kGroupStart);
    sub_82237D60(ctx, base);
    group = ctx.r3.u8;
    opened = true;
  }

  // No free body, or a live list still full after the eviction: nothing is spawned.
  const uint32_t index = ppc::Call(ctx, base, sub_8223C420, world).u32();
  const int32_t live = kKind4ListCount.Load(base, world);
  if (index >= kKind4Bodies.count || live < 0 || live >= static_cast<int32_t>(kKind4Bodies.count)) {
    if (opened) ppc::Call(ctx, base, sub_82237F68, kRaceGroupState, uint32_t{group});
    ctx.r3.u64 = 0;
    return;
  }
  const EntityRef body(kKind4Bodies.At(world, index));
  StoreU32(base, world + kKind4List + 4 * static_cast<uint32_t>(live), body.address());

  const double timer = LoadF32(base, kSpawnTimer);
  if (from_placement) {
    ppc::Call(ctx, base, sub_8228E908, body, source + kPlacementStart, owner_key,
              uint32_t{LoadU8(base, source + kPlacementIndex)},
              uint32_t{LoadU8(base, source + kPlacementValue)},
              uint32_t{LoadU8(base, source + kPlacementClass)},
              uint32_t{LoadU8(base, source + kPlacementVariant)}, 0, 0u, timer);
    const uint32_t flags = kBodyFlags.Load(base, body);
    kBodyFlags.Store(
        base, body,
        (LoadU8(base, source + kPlacementFlags) & 0x08) ? flags | 0x10 : flags & ~0x10u);
  } else {
    ppc::Call(ctx, base, sub_8228E908, body, source + kOwnedStart, owner_key,
              uint32_t{LoadU8(base, source + kOwnedIndex)},
              uint32_t{LoadU8(base, source + kOwnedValue + 3)},
              uint32_t{LoadU8(base, source + kOwnedClass)},
              uint32_t{LoadU8(base, source + kOwnedVariant)}, 1, 0u, timer);
    kBodyFlags.Store(base, body, kBodyFlags.Load(base, body) & ~0x10u);
  }

  ppc::Call(ctx, base, sub_8224F1D0, kIdTable.In(world), entry, body);
  ppc::Call(ctx, base, sub_82237AA0, kRaceGroupState, body, uint32_t{group});
  StoreU32(base, entry.address(), kMatrix.Load(base, body).address());
  StoreU32(base, entry + 4, body + 464);
  kKind4ListCount.Store(base, world, kKind4ListCount.Load(base, world) + 1);

  if (from_placement) {
    const uint32_t handler = LoadU32(base, LoadU32(base, kGameModeHolder) + 4);
    ppc::CallVirtualSlot(ctx, base, handler, kGameModeSpawnSlot, body, source, owner_key, value);
    const uint32_t next = LoadU32(base, source + kNextPlacement);
    if (follow_next && next != 0) {
      const EntityRef behind = SpawnLinked(ctx, base, world, next, owner_key, group, value, false);
      if (behind) Couple(base, body, behind);
    }
    const uint32_t previous = LoadU32(base, source + kPreviousPlacement);
    if (follow_previous && previous != 0) {
      const EntityRef ahead =
          SpawnLinked(ctx, base, world, previous, owner_key, group, value, true);
      if (ahead) Couple(base, ahead, body);
    }
    ppc::Call(ctx, base, sub_82340348, source);
  }

  StoreU32(base, kRaceGroupState + kGroupPlacement + 4 * group,
           kEntryTransform.Load(base, entry).address() + 48);
  const uint32_t members = kRaceGroupState + kGroupMembers + group;
  StoreU8(base, members, static_cast<uint8_t>(LoadU8(base, members) + 1));
  ctx.r3.u64 = 1;
}

// Initialises a kind-4 body. r3 = the body, r4 = the 240-byte start block, r5 = owner key,
// r6 = placement index, r7 = start value, r8 = class row, r9 = variant, r10 = from an owned body,
// ninth argument = the value for +19660, f1 = the timer. Answers 1.
PPC_FUNC_IMPL(__imp__sub_8228E908) {
  ppc::ArgReader args(ctx, base);
  const EntityRef body(args.u32());
  const uint32_t start = args.u32();
  const uint8_t owner_key = args.u8();
  const uint8_t placement_index = args.u8();
  const uint8_t start_value = args.u8();
  const uint8_t class_row = args.u8();
  const uint8_t variant = args.u8();
  const bool owned = args.u32() != 0;
  const uint32_t ninth = args.u32();
  const float timer = args.f32();

  for (uint32_t k = 0; k < kClearedSize; ++k) StoreU8(base, body + kSecondBlocks + k, 0);
  CopyWords(base, body + kStartBlock, start, kStartBlockSize);
  const uint32_t descriptor = LoadU32(base, body + kDescriptor);
  const int8_t first_count = static_cast<int8_t>(LoadU8(base, descriptor + kFirstCount));
  for (int32_t j = 0; j < first_count; ++j) {
    CopyWords(base, body + kFirstBlocks + 64 * j, descriptor + kDescriptorFirst + 64 * j, 64);
  }
  const int8_t second_count = static_cast<int8_t>(LoadU8(base, descriptor + kSecondCount));
  for (int32_t j = 0; j < second_count; ++j) {
    CopyWords(base, body + kSecondBlocks + 64 * j, descriptor + kDescriptorSecond + 64 * j, 64);
    StoreF32(
        base, body + kPartScales + 4 * j,
        LoadF32(base, descriptor + kPartFactors + 4 * j) * LoadF32(base, descriptor + kPartScale));
  }
  kClassRow.Store(base, body, class_row);
  StoreU32(base, body + 6500, LoadU32(base, kZero));
  kStartValue.Store(base, body, start_value);
  StoreU32(base, body + 6508, LoadU32(base, kZero));
  StoreU32(base, body + 6504, LoadU32(base, kOne));
  StoreU32(base, body + 6512, LoadU32(base, kOne));

  ppc::Call(ctx, base, sub_8228B978, body, body + kStartBlock, body + kSecondBlocks, 0u,
            uint32_t{start_value});
  ppc::Call(ctx, base, sub_82234D58, body, body + kStartBlock);
  ppc::Call(ctx, base, sub_8224E020, kClassRows + kClassRowSize * class_row, body);
  ppc::Call(ctx, base, sub_8226E7D8, body);

  const float speed = LoadF32(base, body + kStartSpeed);
  kSpeed.Store(base, body, speed);
  StoreF32(base, body + kHeightMass,
           LoadF32(base, kMassScale) * (LoadF32(base, body + 468) - LoadF32(base, body + 484)));
  CopyWords(base, body + 192, kMatrix.Load(base, body).address() + 32, 16);
  kVelocity.Store(base, body, LoadF32(base, body + 192) * speed, LoadF32(base, body + 196) * speed,
                  LoadF32(base, body + 200) * speed);

  kOwnerKey.Store(base, body, static_cast<int8_t>(owner_key));
  kPlacementIndexByte.Store(base, body, placement_index);
  kCoupledBody.Store(base, body, 0);
  kCouplingEngaged.Store(base, body, 0);
  kTagOwner.Store(base, body, -1);
  StoreU8(base, body + 19533, 0);
  const int8_t variants = static_cast<int8_t>(LoadU8(base, descriptor + kVariantCount));
  kVariant.Store(base, body,
                 variants >= 1 && variant < variants
                     ? LoadU32(base, descriptor + kVariants) + 12 * uint32_t{variant}
                     : 0);
  kTagTimer.Store(base, body, timer);
  kCouplingEnabled.Store(base, body, 1);
  StoreU32(base, kTrackingA.at(body), LoadU32(base, kZero));
  StoreU32(base, kTrackingB.at(body), LoadU32(base, kZero));
  kTrackingWord.Store(base, body, ninth);
  kBodyFlags.Store(base, body, owned ? 1 : 0);
  StoreU32(base, body + 19708, LoadU32(base, kZero));
  CopyWords(base, body + kCouplingVectors + 16, kCouplingDefault, 12);
  StoreU32(base, body + kCouplingVectors + 12, LoadU32(base, kZero));
  CopyWords(base, body + kCouplingVectors, kCouplingDefault, 12);
  kDamageRefresh.Store(base, body, 0);
  ctx.r3.u64 = 1;
}
