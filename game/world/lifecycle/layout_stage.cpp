// Layout stage steps: a stage of the world layout restarts timed elements, activates its zone
// items one a call, swaps the densities, kind weights, per-item records, shared records and fixed
// placement lists of chosen area items, and then arms the trigger of the next stage.
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using ppc::Call;

namespace {

constexpr uint32_t kAreas = 4, kAreaSize = 288;
constexpr uint32_t kAreaDensity = 0, kAreaWeights = 16, kAreaItemRecord = 32, kAreaFixed = 48;
constexpr uint32_t kTimedElements = 0x11FC4, kTimedSize = 24;
constexpr uint32_t kSharedRecords = 0x12BC4, kSharedSize = 12, kSharedLocked = 9;
constexpr uint32_t kTimeTrigger = 0x3EC7C, kPositionTrigger = 0x3EC80, kSecondTrigger = 0x3EC82;
constexpr uint32_t kStage = 0x3EC8D, kStep = 0x3EC8E, kNextItem = 0x3EC8F;
constexpr uint32_t kFixedMode = 0x3EC91, kTwoPlayers = 0x3EC92, kStagePending = 0x3EC96;
constexpr uint32_t kLayoutStages = 76, kLayoutStageCount = 80, kStageSize = 88;
constexpr uint32_t kLastStep = 7;
constexpr uint32_t kReplayTrigger = 0x8200ED80, kReplayActive = 0x82D12FE0;
constexpr uint32_t kNoTimeTrigger = 0x8200D098;

struct Stage {
  uint8_t* base;
  uint32_t at;
  uint32_t U32(uint32_t o) const { return LoadU32(base, at + o); }
  uint8_t U8(uint32_t o) const { return LoadU8(base, at + o); }
  // Byte k of the byte array whose pointer is at +o.
  uint8_t Byte(uint32_t o, uint32_t k) const { return LoadU8(base, U32(o) + k); }
  int32_t Count(uint32_t o) const { return int32_t(U32(o)); }
};

}  // namespace

// r3 = world module, f1 = current time.
PPC_FUNC_IMPL(__imp__sub_82341E48) {
  const uint32_t world = ctx.r3.u32;
  const float now = float(ctx.f1.f64);
  uint32_t s = LoadU8(base, world + kStep);
  if (s > kLastStep) return;
  const uint32_t layout = LoadU32(base, world);
  const uint8_t number = LoadU8(base, world + kStage);
  const Stage st{base, LoadU32(base, layout + kLayoutStages) + kStageSize * number};
  const bool two_players = LoadU8(base, world + kTwoPlayers) != 0;
  const auto area_at = [&](uint32_t i) { return world + kAreas + kAreaSize * i; };
  const auto set_step = [&](uint32_t v) {
    s = v;
    StoreU8(base, world + kStep, uint8_t(v));
  };
  if (s == 0) {
    if (!(number != 0 && two_players)) {
      for (uint32_t k = 0; k < st.U8(87); ++k) {
        const uint32_t t = world + kTimedElements + kTimedSize * st.Byte(52, k);
        const uint32_t entry = st.U32(48) + 16 * k;
        StoreU32(base, t + 4, entry);
        StoreF32(base, t + 12, LoadF32(base, entry));
        StoreU32(base, t + 20, 2);
        StoreF32(base, t + 8, now);
      }
    }
    set_step(two_players ? 2 : 1);
  }
  if (s == 1) {
    const uint8_t c = LoadU8(base, world + kNextItem);
    if (number != 0 && c < st.U8(85)) {
      Call(ctx, base, sub_82341A80, world, st.U32(0) + 6u * c, 0u, 0u, 0u);
      StoreU8(base, world + kNextItem, uint8_t(c + 1));
      return;
    }
    StoreU8(base, world + kNextItem, 0);
    set_step(2);
  }
  if (s == 2) {
    for (int32_t k = 0; k < st.Count(64); ++k) {
      const uint32_t area = area_at(st.Byte(8, uint32_t(k)));
      StoreU32(base, area + kAreaDensity + 4u * st.Byte(12, uint32_t(k)), st.U32(4) + 4u * k);
    }
    set_step(3);
  }
  if (s == 3) {
    for (int32_t k = 0; k < st.Count(68); ++k) {
      const uint32_t area = area_at(st.Byte(20, uint32_t(k)));
      StoreU32(base, area + kAreaWeights + 4u * st.Byte(24, uint32_t(k)), st.U32(16) + 28u * k);
      if (number != 0) Call(ctx, base, sub_82333450, area, 0u, double(now));
    }
    set_step(4);
  }
  if (s == 4) {
    for (int32_t k = 0; k < st.Count(72); ++k) {
      const uint32_t area = area_at(st.Byte(32, uint32_t(k)));
      const uint32_t item = st.Byte(36, uint32_t(k));
      StoreU32(base, area + kAreaItemRecord + 4 * item, st.U32(28) + 20u * k);
      if (number != 0) Call(ctx, base, sub_8232C500, area, item);
    }
    set_step(5);
  }
  if (s == 5) {
    for (uint32_t k = 0; k < st.U8(86); ++k) {
      const uint32_t r = world + kSharedRecords + kSharedSize * st.Byte(44, k);
      if (LoadU8(base, r + kSharedLocked) == 0) StoreU32(base, r, st.U32(40) + 72 * k);
    }
    set_step(6);
  }
  const bool fixed_mode = LoadU8(base, world + kFixedMode) != 0;
  if (s == 6) {
    if (fixed_mode) {
      for (int32_t k = 0; k < st.Count(60); ++k) {
        const uint32_t list = st.U32(56) + 12u * k;
        const uint32_t area = area_at(LoadU8(base, list + 10));
        const uint32_t item = LoadU8(base, list + 11);
        StoreU32(base, area + kAreaFixed + 4 * item, list);
        if (number != 0) Call(ctx, base, sub_8233BE38, area, item);
      }
    }
    set_step(7);
  }
  const uint32_t next = number + 1u;
  StoreU8(base, world + kStage, uint8_t(next));
  const bool more = int32_t(next) < int32_t(LoadU32(base, layout + kLayoutStageCount));
  const Stage ns{base, LoadU32(base, layout + kLayoutStages) + kStageSize * next};
  const bool armed = more && ns.U8(84) == 0;
  if (fixed_mode) {
    if (armed) {
      StoreF32(base, world + kTimeTrigger,
               LoadU8(base, kReplayActive) != 0 ? LoadF32(base, kReplayTrigger)
                                                : LoadF32(base, ns.at + 76));
    } else {
      StoreF32(base, world + kTimeTrigger, LoadF32(base, kNoTimeTrigger));
      StoreU8(base, world + kStage, 0);
    }
  } else if (armed) {
    StoreU16(base, world + kPositionTrigger, LoadU16(base, ns.at + 80));
    StoreU8(base, world + kSecondTrigger, ns.U8(82));
  } else {
    StoreU16(base, world + kPositionTrigger, 0);
    StoreU8(base, world + kSecondTrigger, 0);
    StoreU8(base, world + kStage, 0);
  }
  set_step(0);
  StoreU8(base, world + kStagePending, 0);
}
