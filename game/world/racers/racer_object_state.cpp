// Small state blocks of per-racer objects: the refreshed 26-byte block of a route object, the
// six display values, flag and mode word from the racer's table entry (or defaults), and the
// replacement value of the drive target from the standing difference to the current player.
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/racers/player_record.h"
#include "game/world/racers/route_sections.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kTableWord = 0x82CDFF70, kTableCount = 0x82CDFF80, kPresence = 0x82CDFF64;
constexpr uint32_t kEntrySize = 152;
constexpr uint32_t kByteScale = 0x8200F9D8;
constexpr uint32_t kDisplay = 2592;  // six floats
constexpr uint32_t kDisplayFlag = 2638, kDisplayMode = 2672;
constexpr uint32_t kThreshold = 2600, kReset2624 = 2624;
constexpr uint32_t kBodyFollow = 14657, kBodyState = 14668, kBodyValue = 14672;
constexpr uint32_t kPlaybackByte = 0x82D12F7B;
constexpr uint32_t kPlaybackObject = 0x8281FA78;
constexpr uint32_t kPlaybackWord = 0x827A7D58;
constexpr uint32_t kAllowanceTable = 0x8200D7E8;  // words by d
constexpr uint32_t kBonusTable = 0x8200D7D0;      // floats by s
constexpr uint32_t kOpponentCount = 0x82CE0010;

float C(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }

}  // namespace

// r3 = route object: refreshes its 26-byte block at +1968.
PPC_FUNC_IMPL(__imp__sub_820D7088) {
  const uint32_t object = ctx.r3.u32;
  StoreU8(base, object + 1993, 1);
  StoreU8(base, object + 1992, LoadU8(base, object + 512));
  const float r = ppc::Call(ctx, base, sub_820C4FA8, object, object + 1968).f32();
  StoreU32(base, object + 1984, LoadU32(base, object + 464));
  StoreF32(base, object + 1988, r);
}

// r3 = object: display values, flag and mode from the racer's table entry, or defaults.
PPC_FUNC_IMPL(__imp__sub_820D7918) {
  const uint32_t object = ctx.r3.u32;
  const RaceBlockRef block(object);
  const PlayerRef w = kBlockOwner.Load(base, block);
  const float c0 = C(base, image::kZeroFloat), c1 = C(base, image::kOneFloat);
  const auto display = [&](uint32_t k, float v) { StoreF32(base, object + kDisplay + 4 * k, v); };
  uint32_t flag = 0;
  if (kDriveMode.Load(base, w) == 1) {
    display(4, c1);
    StoreU8(base, object + kDisplayFlag, 0);
    display(5, c1);
    StoreU32(base, object + kDisplayMode, 2);
    display(2, c1);
    display(3, c1);
    display(0, c1);
    flag = 1;
  } else {
    if (LoadU32(base, kPresence) == 0) return;
    const uint32_t table = LoadU32(base, kTableWord);
    const int32_t i = kRacerSlot.Load(base, w);
    if (table == 0 || static_cast<int32_t>(LoadU32(base, kTableCount)) <= i) {
      StoreU32(base, object + kDisplayMode, 1);
      StoreU8(base, object + kDisplayFlag, 0);
      display(4, C(base, 0x8200ED80));
      display(5, c1);
      display(2, c0);
      display(3, c0);
      display(0, c0);
      flag = 1;
    } else {
      const uint32_t e = table + kEntrySize * static_cast<uint32_t>(i);
      const float k = C(base, kByteScale);
      const auto scaled = [&](uint32_t at) { return static_cast<float>(LoadU8(base, e + at)) * k; };
      display(1, scaled(151));
      display(2, scaled(147));
      display(3, scaled(144));
      display(4, scaled(146));
      display(0, scaled(144));
      display(5, scaled(145));
      ppc::Call(ctx, base, sub_820C2D88, object, static_cast<int8_t>(LoadU8(base, e + 149)));
      StoreU8(base, object + kDisplayFlag, LoadU8(base, e + 150) & 1);
    }
  }
  ppc::Call(ctx, base, sub_820A7F88, object, flag);
}

// Replacement value of the drive target. r3 = object, f1 = v; f1 = the value.
PPC_FUNC_IMPL(__imp__sub_820D7FD8) {
  const uint32_t object = ctx.r3.u32;
  const float v = static_cast<float>(ctx.f1.f64);
  const RaceBlockRef block(object);
  const uint32_t racer = kBlockOwner.Load(base, block).address();
  const PlayerRef w(racer);
  const float c0 = C(base, image::kZeroFloat);
  kReplacementValue.Store(base, block, c0);
  const float g = ppc::Call(ctx, base, sub_820D0128, racer + kProgressRecord.offset).f32();
  if (g >= C(base, object + kThreshold) && kFollowLimit.Load(base, block) == 0) {
    StoreF32(base, object + kReset2624, c0);
    kFollowLimit.Store(base, block, 1);
    ctx.f1.f64 = v;
    return;
  }
  const uint32_t body = kSimulationObject.Load(base, w).address();
  const int32_t mode = kDriveMode.Load(base, w);
  // A racer without a body is never compared.
  const bool racing = body != 0 && static_cast<int32_t>(LoadU32(base, body + kBodyState)) == 3;
  int32_t s = 0;
  bool t = false;
  if ((mode == 1 || mode == 0) && racing) {
    const uint32_t current = ppc::Call(ctx, base, sub_822337D0, body).u32();
    s = kStandingValue.Load(base, w) - kStandingValue.Load(base, PlayerRef(current));
    if (mode == 1) {
      t = true;
    } else {
      const uint32_t d = LoadU8(base, kPlaybackByte) == 0
                             ? ppc::Call(ctx, base, sub_820FBE68, kPlaybackObject).u32()
                             : LoadU32(base, kPlaybackWord);
      int32_t allowance = static_cast<int32_t>(LoadU32(base, kAllowanceTable + 4 * d));
      const uint32_t opponents = LoadU32(base, kOpponentCount);
      for (uint32_t j = 0; j < opponents && j < 5; ++j) {
        if (kCountedByte.Load(base, PlayerRef(kPlayerRecordsB + kPlayerRecordBSize * j)) != 0) {
          ++allowance;
        }
      }
      t = allowance >= s;
    }
  }
  if (!t) {
    ctx.f1.f64 = v;
    return;
  }
  if (body == 0 || LoadU8(base, body + kBodyFollow) == 0) {
    ctx.f1.f64 = C(base, 0x8276F8F4) + C(base, 0x8200F998);
    return;
  }
  const float r = C(base, 0x8200F9BC) + v;
  if (static_cast<int32_t>(LoadU32(base, body + kBodyState)) != 3) {
    ctx.f1.f64 = r;
    return;
  }
  const float c = C(base, 0x82010E30);
  kReplacementValue.Store(base, block, c + C(base, body + kBodyValue) * c);
  const uint32_t index = static_cast<uint32_t>(s < 0 ? 1 : s);
  ctx.f1.f64 = r + C(base, kBonusTable + 4 * index);
}
