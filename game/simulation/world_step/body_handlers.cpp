// Small handlers of bodies: the end of an incident with its re-seat and view effect, the
// proximity check of a participant against an entity, the body handler that re-seats its linked
// record, and the part-stage walk.
#include <vector>

#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/step_globals.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;
using namespace simulation::step_globals;

namespace {

// Image constants.
constexpr uint32_t kLow = 0x8200D098;
constexpr uint32_t kImpactStrength = 0x8203CF08;
constexpr uint32_t kStageSpan = 0x8200F970;
constexpr uint32_t kSegmentOffset = 0x825F9270;
constexpr uint32_t kPartOrder = 0x8203C720;  // twelve part identifiers
constexpr uint32_t kPartOrderCount = 12;
// Globals.
constexpr uint32_t kViewEffects = 0x8281E0B0;
constexpr uint32_t kRegionLists = 0x82CDED20;
constexpr uint32_t kRegionListSize = 704;
constexpr uint32_t kRouteSlot = 0x82CDFFE2;

// `PlayerEventTable` fields used by the proximity check.
constexpr uint32_t kCentre = 1536;
constexpr uint32_t kRadius = 1548;
constexpr uint32_t kBandLow = 1664;
constexpr uint32_t kBandHigh = 1688;
constexpr uint32_t kChecks = 1740;

void Mark(uint8_t* base, uint32_t table, uint32_t slot, uint32_t id) {
  const uint32_t word = table + 256 * slot + 8 * (id >> 6);
  StoreU64(base, word, LoadU64(base, word) | (uint64_t{1} << (id & 63)));
}

}  // namespace

// Ends an incident of a body. r3 = the body, r5 = a word for the race world, f1 = a float for it.
PPC_FUNC_IMPL(__imp__sub_82297C88) {
  const EntityRef body(ctx.r3.u32);
  const uint32_t flag = ctx.r5.u32;
  const double value = ctx.f1.f64;
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t a = frame.local(0), b = frame.local(16), position = frame.local(32);
  StoreU32(base, a, LoadU32(base, kZero));
  StoreU32(base, a + 4, LoadU32(base, kLow));
  StoreU32(base, a + 8, LoadU32(base, kZero));
  StoreU32(base, b, LoadU32(base, kHalf));
  StoreU32(base, b + 4, LoadU32(base, kOne));
  StoreU32(base, b + 8, LoadU32(base, kHalf));
  ppc::Call(ctx, base, sub_822952C8, body, b, a,
            static_cast<double>(LoadF32(base, kImpactStrength)));
  ppc::Call(ctx, base, sub_82289838, LoadU32(base, body + 2664) + 2048, 1, 1);
  ctx.r3.u64 = kRaceWorldState.address();
  ctx.r4.u64 = body.address();
  ctx.r7.u64 = flag;
  ctx.f1.f64 = value;
  sub_82292358(ctx, base);
  const uint32_t transform = kMatrix.Load(base, body).address();
  for (uint32_t k = 0; k < 16; k += 4)
    StoreU32(base, position + k, LoadU32(base, transform + 48 + k));
  ppc::Call(ctx, base, sub_821448C0, kViewEffects, body, position,
            static_cast<double>(LoadF32(base, kRaceClock)));
}

// The proximity check of participant i's event sphere against one entity. r3 = the event table,
// r4 = the entity's entry, r5 = its id, r6 = i, f1 = the squared distance limit.
PPC_FUNC_IMPL(__imp__sub_8229A448) {
  const uint32_t table = ctx.r3.u32;
  const IdEntryRef entry(ctx.r4.u32);
  const uint32_t id = ctx.r5.u32 & 2047;
  const uint32_t i = ctx.r6.u32;
  const double limit = ctx.f1.f64;
  const uint32_t frame_record = kEntryTransform.Load(base, entry).address();
  const int8_t kind = kEntryKind.Load(base, entry);
  float d[3];
  for (uint32_t c = 0; c < 3; ++c) {
    d[c] =
        LoadF32(base, table + kCentre + 16 * i + 4 * c) - LoadF32(base, frame_record + 48 + 4 * c);
  }
  const bool racer = kind == 0 || kind == 1 || kind == 2;
  if (!racer && limit < d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) {
    Mark(base, table, i, id);
    return;
  }
  ppc::GuestStackFrame frame(ctx, base, 256);
  const uint32_t sphere = frame.local(0), contact = frame.local(16), pair = frame.local(128),
                 result = frame.local(160);
  StoreF32(base, sphere, d[0]);
  StoreF32(base, sphere + 4, d[1]);
  StoreF32(base, sphere + 8, d[2]);
  StoreU32(base, sphere + 12, LoadU32(base, table + kRadius + 16 * i));
  auto touches = [&] {
    const uint32_t r =
        ppc::Call(ctx, base, sub_82354FE0, sphere, kEntryBox.Load(base, entry), contact).u32();
    return r == 1 || r == 2;
  };
  auto contact_handler = [&] {
    ppc::Call(ctx, base, sub_82297F28, table, i, contact, entry);
    Mark(base, table, i, id);
  };
  if (racer || kind == 4 || kind == 5) {
    if (LoadU32(base, table + kChecks) > 2) return;
    if (!touches()) return;
    StoreU32(base, table + kChecks, LoadU32(base, table + kChecks) + 1);
    const uint32_t p = pair, q = pair + 16;
    for (uint32_t c = 0; c < 12; c += 4) {
      StoreU32(base, p + c, LoadU32(base, table + kCentre + 16 * i + c));
      StoreF32(base, q + c,
               LoadF32(base, frame_record + 48 + c) + LoadF32(base, kSegmentOffset + c));
    }
    const uint32_t regions = kRegionLists + kRegionListSize * i;
    if (ppc::Call(ctx, base, sub_82331990, regions, pair, result).u8() != 0) {
      Mark(base, table, i, id);
      return;
    }
    const uint32_t reversed = frame.local(192);
    for (uint32_t c = 0; c < 16; c += 4) {
      StoreU32(base, reversed + c, LoadU32(base, q + c));
      StoreU32(base, reversed + 16 + c, LoadU32(base, p + c));
    }
    if (ppc::Call(ctx, base, sub_82331990, regions, reversed, result).u8() != 0) {
      Mark(base, table, i, id);
      return;
    }
    StoreU32(base, table + kChecks, LoadU32(base, table + kChecks) + 1);
    contact_handler();
    return;
  }
  const float y = LoadF32(base, frame_record + 52);
  if (y > LoadF32(base, table + kBandHigh + 4 * i) || y < LoadF32(base, table + kBandLow + 4 * i)) {
    Mark(base, table, i, id);
    return;
  }
  if (!touches()) return;
  contact_handler();
}

// A body handler that re-seats its linked record when the view asks for it. r3 = the body,
// r4 = a word passed on, r5 = a record or 0, r6 = a flag.
PPC_FUNC_IMPL(__imp__sub_82299AF8) {
  const EntityRef body(ctx.r3.u32);
  const uint32_t word = ctx.r4.u32;
  const uint32_t record = ctx.r5.u32;
  const bool flag = ctx.r6.u8 != 0;
  if (flag) {
    const uint32_t linked = LoadU32(base, body + 14720);
    const uint32_t view = LoadU32(base, linked + 19168);
    const uint32_t views = LoadU32(base, LoadU32(base, kGameModeHolder) + 4);
    if (ppc::Call(ctx, base, sub_82124158, views + 236 + 40 * view).u8() != 0) {
      ppc::Call(ctx, base, sub_820F2A90, linked, uint32_t{LoadU8(base, kRouteSlot)});
      ppc::Call(ctx, base, sub_82296958, body, 1, 0);
      return;
    }
  }
  ppc::Call(ctx, base, sub_8228A6B8, body, word, record, 0);
  if (LoadU8(base, kModeByte) == 0) {
    StoreU32(base, body + 6916,
             ppc::Call(ctx, base, sub_820AC908, kParticipant.Load(base, body) + 13280).u32());
    return;
  }
  StoreU32(base, body + 6916, LoadU32(base, body + 6520));
  StoreU8(
      base, body + 37324,
      record != 0 && LoadU8(base, record + 37) != 0 && LoadU32(base, record + 16) == 40 ? 1 : 0);
}

// Walks the parts of a body through their four stages up to a level. r3 = the body, f1 = the
// level.
PPC_FUNC_IMPL(__imp__sub_8228E708) {
  const EntityRef body(ctx.r3.u32);
  const float level = static_cast<float>(ctx.f1.f64);
  const uint32_t state = LoadU32(base, body + 2664);
  ppc::Call(ctx, base, sub_82288108, state + 2048);
  const float zero = LoadF32(base, kZero);
  if (level == zero || kKind.Load(base, body) != 1) return;
  const uint32_t parts = LoadU32(base, LoadU32(base, body + 2660) + 128);
  const int8_t count = static_cast<int8_t>(LoadU8(base, parts + 8));
  std::vector<uint32_t> order;
  for (uint32_t j = 0; j < kPartOrderCount; ++j) {
    const uint32_t wanted = LoadU32(base, kPartOrder + 4 * j);
    for (int32_t k = 0; k < count; ++k) {
      if (LoadU32(base, parts + 6192 + 4 * k) == wanted) {
        order.push_back(static_cast<uint32_t>(k));
        break;
      }
    }
  }
  if (order.empty()) return;
  const float step = LoadF32(base, kStageSpan) / static_cast<float>(order.size());
  float reached = zero;
  const uint32_t flags = LoadU32(base, state + 2628);
  for (uint32_t k : order) {
    for (int stage = 0; stage < 4; ++stage) {
      switch (stage) {
        case 0:
          if (flags != 0) StoreU8(base, flags + 12903 + k, 1);
          break;
        case 1:
          ppc::Call(ctx, base, sub_8228D1E8, state + 2048, k,
                    LoadU32(base, parts + 6192 + 4 * k) == 9 ? 0 : 1);
          break;
        case 2:
          if (flags != 0) {
            StoreU8(base, flags + 12903 + k, 2);
            StoreU8(base, flags + 12895 + k, LoadU8(base, flags + 12895 + k) | 1);
          }
          break;
        default:
          ppc::Call(ctx, base, sub_822621A8, body, k);
          break;
      }
      reached = reached + step;
      if (level <= reached) return;
    }
  }
}
