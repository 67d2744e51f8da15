// Bringing a placement to life as an owned (kind-6) body of a player, with the behaviour values
// drawn at spawn (or fixed online so that every peer agrees), and its initialiser.
#include <cmath>

#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/step_globals.h"
#include "game/world/effects/random_state.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;
using namespace simulation::step_globals;

namespace {

// Image constants.
constexpr uint32_t kLowerCosine = 0x8200D098;
constexpr uint32_t kLowerCosineValue = 0x8200ED30;  // double
constexpr uint32_t kHeightScale = 0x8203C3F8;       // also the spawn draw's threshold
constexpr uint32_t kDrawScale = 0x8203BE64;
constexpr uint32_t kPlacementScale = 0x8200ED7C;
constexpr uint32_t kSpeedDivisor = 0x825F8D64;
constexpr uint32_t kFirstFactor = 0x825F8D68;
constexpr uint32_t kSecondFactor = 0x825F8D6C;
constexpr uint32_t kFirstHigh = 0x825F8D70;
constexpr uint32_t kSecondHigh = 0x825F8D74;
constexpr uint32_t kFirstLow = 0x825F8D78;
constexpr uint32_t kSecondLow = 0x825F8D7C;
constexpr uint32_t kThirdScale = 0x8202C4D4;
constexpr uint32_t kFourthBase = 0x82009594;
constexpr uint32_t kFourthScale = 0x8200F974;
constexpr uint32_t kFifthBase = 0x82010E04;
constexpr uint32_t kFifthScale = 0x8203F34C;
constexpr uint32_t kOnlineThird = 0x8203BF44;
constexpr uint32_t kOnlineFourth = 0x82018440;
constexpr uint32_t kOnlineFifth = 0x8203F350;
constexpr uint32_t kAngleScale = 0x8203BE2C;
constexpr uint32_t kOnlineAngle = 0x8203C540;
// Globals.
constexpr uint32_t kGroupRandom = 0x82AFE018 + 304;
constexpr uint32_t kClassRows = 0x82AA3478;
constexpr uint32_t kClassRowSize = 248;
constexpr uint32_t kGameModeOwnedSlot = 29;

// `PlacementRecord` fields.
constexpr uint32_t kPlacementStart = 112;
constexpr uint32_t kPlacementByte264 = 264;
constexpr uint32_t kPlacementVariant = 485;
constexpr uint32_t kPlacementValue = 487;
constexpr uint32_t kPlacementClass = 490;
constexpr uint32_t kPlacementIndex = 491;
// Kind-6 body fields (the kind-4 layout moved by 544 from +6368 on).
constexpr uint32_t kStartBlock = 6912;
constexpr uint32_t kDescriptor = 7040;
constexpr uint32_t kSecondBlocks = 7152;
constexpr uint32_t kClearedSize = 13024;
constexpr uint32_t kFirstBlocks = 7920;
constexpr uint32_t kPartScales = 9876;
constexpr uint32_t kStartCopy = 20192;
constexpr uint32_t kBehaviourRecord = 20256;
constexpr uint32_t kOwnerObject = 20320;
constexpr uint32_t kVariantEntry = 20080;
constexpr uint32_t kModelRecord = 2660;
// Descriptor fields.
constexpr uint32_t kDescriptorSecond = 6576;
constexpr uint32_t kDescriptorFirst = 6960;
constexpr uint32_t kDescriptorShape = 7472;

void CopyWords(uint8_t* base, uint32_t to, uint32_t from, uint32_t bytes) {
  for (uint32_t k = 0; k < bytes; k += 4) StoreU32(base, to + k, LoadU32(base, from + k));
}

float Draw(uint8_t* base) {
  const uint32_t draw =
      world_random::StepRandom(base, rex::GuestRef<world_random::RandomState>(kGroupRandom));
  return static_cast<float>(draw) * LoadF32(base, kDrawScale);
}

float Clamp(const uint8_t* base, float x, uint32_t high, uint32_t low) {
  const double h = LoadF32(base, high), l = LoadF32(base, low);
  const double capped = ppc::SelectOnSign(x - h, h, static_cast<double>(x));
  return static_cast<float>(ppc::SelectOnSign(capped - l, capped, l));
}

}  // namespace

// Spawns an owned body for a placement entry. r3 = RaceWorldState, r4 = the entry, r5 = the
// owner's player slot, r6 = a point. Answers the new body, or 0 when both owned bodies are live
// or the slot names no player.
PPC_FUNC_IMPL(__imp__sub_82299A20) {
  const WorldRef world(ctx.r3.u32);
  const IdEntryRef entry(ctx.r4.u32);
  const int8_t owner = static_cast<int8_t>(ctx.r5.u8);
  const uint32_t point = ctx.r6.u32;
  const int32_t live = kKind6LiveCount.Load(base, world);
  if (live < 0 || live >= static_cast<int32_t>(kKind6Bodies.count) || owner < 0 ||
      owner >= static_cast<int8_t>(kSlotCount)) {
    ctx.r3.u64 = 0;
    return;
  }
  const EntityRef owned(LoadU32(base, world + kKind6Table + 4 * live));
  const uint32_t placement = kEntryObject.Load(base, entry).address();

  ppc::Call(ctx, base, sub_82298B88, owned, placement, int32_t{owner}, point);
  ppc::Call(ctx, base, sub_82340348, placement);

  StoreU32(base, entry + 8, owned.address());
  StoreU8(base, entry + 12, 5);
  StoreU8(base, entry + 15, 5);
  StoreU32(base, owned + kIdEntry, entry.address());
  StoreU32(base, entry.address(), LoadU32(base, owned + kModelRecord));
  StoreU32(base, entry + 4, LoadU32(base, owned + kDescriptor) + kDescriptorShape);
  const IdTableRef ids = kIdTable.In(world);
  ppc::Call(ctx, base, sub_82232D80, ids, (entry.address() - ids.address()) / kIdEntrySize);
  kKind6LiveCount.Store(base, world, live + 1);

  const uint32_t handler = LoadU32(base, LoadU32(base, kGameModeHolder) + 4);
  ppc::CallVirtualSlot(ctx, base, handler, kGameModeOwnedSlot, owned, placement, int32_t{owner});
  ctx.r3.u64 = owned.address();
}

// Initialises an owned body from a placement. r3 = the body, r4 = the placement, r5 = the owner's
// player slot, r6 = a point. Answers 1.
PPC_FUNC_IMPL(__imp__sub_82298B88) {
  const EntityRef owned(ctx.r3.u32);
  const uint32_t placement = ctx.r4.u32;
  const int8_t owner_key = static_cast<int8_t>(ctx.r5.u8);
  const uint32_t point = ctx.r6.u32;
  const uint32_t owner =
      LoadU32(base, kRaceWorldState + kSlotTable + 4 * static_cast<uint32_t>(owner_key));

  // A. Start block and parts, as for a kind-4 body.
  for (uint32_t k = 0; k < kClearedSize; ++k) StoreU8(base, owned + kSecondBlocks + k, 0);
  CopyWords(base, owned + kStartBlock, placement + kPlacementStart, 240);
  const uint32_t descriptor = LoadU32(base, owned + kDescriptor);
  const int8_t first_count = static_cast<int8_t>(LoadU8(base, descriptor + 8));
  for (int32_t j = 0; j < first_count; ++j) {
    CopyWords(base, owned + kFirstBlocks + 64 * j, descriptor + kDescriptorFirst + 64 * j, 64);
  }
  const int8_t second_count = static_cast<int8_t>(LoadU8(base, descriptor + 9));
  for (int32_t j = 0; j < second_count; ++j) {
    CopyWords(base, owned + kSecondBlocks + 64 * j, descriptor + kDescriptorSecond + 64 * j, 64);
    StoreF32(base, owned + kPartScales + 4 * j,
             LoadF32(base, descriptor + 20 + 4 * j) * LoadF32(base, descriptor + 16));
  }
  StoreU32(base, owned + 7044, LoadU32(base, kZero));
  StoreU32(base, owned + 7048, LoadU32(base, kOne));
  StoreU32(base, owned + 7052, LoadU32(base, kZero));
  StoreU32(base, owned + 7056, LoadU32(base, kOne));
  StoreU32(base, owned + 20176,
           static_cast<uint32_t>(static_cast<int8_t>(LoadU8(base, placement + kPlacementValue))));
  const uint8_t class_row = LoadU8(base, placement + kPlacementClass);
  const uint8_t variant = LoadU8(base, placement + kPlacementVariant);
  StoreU8(base, owned + 20361, class_row);
  StoreU8(base, owned + 20363, variant);
  const int8_t variants = static_cast<int8_t>(LoadU8(base, descriptor + 8696));
  if (variants <= variant) StoreU32(base, owned + kVariantEntry, 0);

  ppc::Call(ctx, base, sub_8228DBA8, owned, owned + kStartBlock, owned + kSecondBlocks,
            LoadU32(base, owner + 6532), owner);
  ppc::Call(ctx, base, sub_8224E020, kClassRows + kClassRowSize * class_row, owned);
  ppc::Call(ctx, base, sub_82234D58, owned, owned + kStartBlock);
  CopyWords(base, owned + kStartCopy, owned + kStartBlock, 64);
  ppc::Call(ctx, base, sub_8226E7D8, owned);
  StoreF32(base, owned + 500,
           LoadF32(base, kHeightScale) * (LoadF32(base, owned + 468) - LoadF32(base, owned + 484)));
  StoreU8(base, owned + 7064, LoadU8(base, placement + kPlacementByte264));
  ppc::Call(ctx, base, sub_82295688, owned, placement);
  kOwnerSlot.Store(base, owned, owner_key);
  StoreU8(base, owned + 20077, 0);
  StoreU8(base, owned + 20360, LoadU8(base, placement + kPlacementIndex));
  StoreU32(base, owned + kVariantEntry,
           variants >= 1 && variant < variants
               ? LoadU32(base, descriptor + 8688) + 12 * uint32_t{variant}
               : 0);
  StoreU32(base, owned + kOwnerObject, owner);
  StoreU32(base, kSpawnClock.at(owned), LoadU32(base, kRaceClock));

  // B. Behaviour values from the speed relative to the owner.
  float relative = 0;
  for (uint32_t c = 0; c < 3; ++c) {
    const float d = LoadF32(base, owned + 176 + 4 * c) - LoadF32(base, owner + 176 + 4 * c);
    relative =
        c == 0 ? d * LoadF32(base, owner + 192) : relative + d * LoadF32(base, owner + 192 + 4 * c);
  }
  const float s = std::fabs(relative) / LoadF32(base, kSpeedDivisor);
  const bool online = LoadU8(base, kOnline) != 0;
  float spawn_draw;
  if (online) {
    const float half = LoadF32(base, kHalf);
    StoreF32(base, owned + 20332, (LoadF32(base, kFirstHigh) + LoadF32(base, kFirstLow)) * half);
    StoreU32(base, owned + 20348, LoadU32(base, kOnlineThird));
    StoreU32(base, owned + 20352, LoadU32(base, kOnlineFourth));
    StoreU32(base, owned + 20356, LoadU32(base, kOnlineFifth));
    StoreF32(base, owned + 20336, (LoadF32(base, kSecondHigh) + LoadF32(base, kSecondLow)) * half);
    spawn_draw = static_cast<float>(LoadU8(base, placement + kPlacementIndex)) *
                 LoadF32(base, kPlacementScale);
  } else {
    StoreF32(base, owned + 20332,
             Clamp(base, s * LoadF32(base, kFirstFactor) * Draw(base), kFirstHigh, kFirstLow));
    StoreF32(base, owned + 20336,
             Clamp(base, s * LoadF32(base, kSecondFactor) * Draw(base), kSecondHigh, kSecondLow));
    StoreF32(base, owned + 20348, LoadF32(base, kOne) + LoadF32(base, kThirdScale) * Draw(base));
    StoreF32(base, owned + 20352,
             LoadF32(base, kFourthBase) + LoadF32(base, kFourthScale) * Draw(base));
    StoreF32(base, owned + 20356,
             LoadF32(base, kFifthBase) + LoadF32(base, kFifthScale) * Draw(base));
    spawn_draw = Draw(base);
  }

  // C. The angle between the body's heading and the point.
  double angle;
  if (online) {
    angle = LoadF32(base, kOnlineAngle);
  } else {
    const uint32_t body = kMatrix.Load(base, owned).address();
    float p[3], f[3], p2 = 0, f2 = 0;
    for (uint32_t c = 0; c < 3; ++c) {
      p[c] = LoadF32(base, point + 4 * c) - LoadF32(base, body + 48 + 4 * c);
      f[c] = LoadF32(base, body + 32 + 4 * c);
      p2 = c == 0 ? p[c] * p[c] : p2 + p[c] * p[c];
      f2 = c == 0 ? f[c] * f[c] : f2 + f[c] * f[c];
    }
    const double one_d = LoadF64(base, kOneDouble), refine = LoadF64(base, kLowerCosineValue);
    const float pk = ppc::ReciprocalSqrt(p2, 2, one_d, refine);
    const float fk = ppc::ReciprocalSqrt(f2, 2, one_d, refine);
    const float c =
        (p[0] * pk) * (f[0] * fk) + (p[1] * pk) * (f[1] * fk) + (p[2] * pk) * (f[2] * fk);
    double cosine = ppc::SelectOnSign(static_cast<double>(c - LoadF32(base, kOne)), one_d,
                                      static_cast<double>(c));
    cosine = ppc::SelectOnSign(cosine - LoadF32(base, kLowerCosine), cosine,
                               LoadF64(base, kLowerCosineValue));
    angle =
        std::fabs(ppc::Call(ctx, base, sub_8259C108, cosine).f64() * LoadF32(base, kAngleScale));
  }

  // D, E.
  ppc::Call(ctx, base, sub_820E9770, owned + kBehaviourRecord, point, int32_t{owner_key}, owned,
            angle);
  StoreU32(base, owned + kOwnerObject, owner);
  StoreU8(base, owned + 20364, spawn_draw < LoadF32(base, kHeightScale) ? 1 : 0);
  ctx.r3.u64 = 1;
}
