// The per-contact step of a body's state sub-record: strengths rescaled for some kinds, strong
// probes reported to the game mode and the view, the sub-record's fixed chain of routines with its
// per-entry step, and the probe's answer point. Also the racer step and the placement of a body
// around the contact-point pass.
#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/step_globals.h"
#include "game/world/effects/random_state.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;
using namespace simulation::step_globals;

namespace {

// Image constants.
constexpr uint32_t kPlainScale = 0x82009594;
constexpr uint32_t kModeScale = 0x8200F9A4;
constexpr uint32_t kPlainUnscale = 0x820063D4;
constexpr uint32_t kModeUnscale = 0x8200F970;
constexpr uint32_t kReportStrength = 0x8203CF08;
constexpr uint32_t kHardStrength = 0x8203CD5C;
constexpr uint32_t kDrawScale = 0x8203BE64;
constexpr uint32_t kDecisionTable = 0x8203C920;  // 13 columns per mode
// Globals.
constexpr uint32_t kGameModeProbeSlot = 58;
constexpr uint32_t kViewStateMachines = 0x82873940;
constexpr uint32_t kViewStateMachineSize = 11920;
constexpr uint32_t kOptions = 0x82AA5228;
constexpr uint32_t kSimulationMode = 0x82AA542C;
constexpr uint32_t kSimulationFlag = 0x82AA5161;
constexpr uint32_t kRandom = 0x82AA53E0;
constexpr uint32_t kRegionLists = 0x82CDED20;
constexpr uint32_t kRegionListSize = 704;
constexpr uint32_t kFirstRecordHolder = 0x82AB8A80;

// State sub-record fields.
constexpr uint32_t kEmbedded = 512;
constexpr uint32_t kModelHolder = 576;
constexpr uint32_t kEntryRecord = 580;
constexpr uint32_t kCountRecord = 584;
constexpr uint32_t kBody = 588;
constexpr uint32_t kKindFactors = 592;
// Probe block fields.
constexpr uint32_t kStrengthA = 32;
constexpr uint32_t kStrengthB = 36;
constexpr uint32_t kAnswer = 48;

bool Rescaled(int8_t kind) { return kind == 4 || kind == 5 || kind == 6; }

void ScaleStrengths(uint8_t* base, uint32_t probe, float factor) {
  StoreF32(base, probe + kStrengthA, LoadF32(base, probe + kStrengthA) * factor);
  StoreF32(base, probe + kStrengthB, LoadF32(base, probe + kStrengthB) * factor);
}

}  // namespace

// r3 = the state sub-record, r4 = a probe block. Answers the first output of the state's
// resolution routine.
PPC_FUNC_IMPL(__imp__sub_82290E58) {
  const uint32_t sub = ctx.r3.u32;
  const uint32_t probe = ctx.r4.u32;
  const EntityRef body(LoadU32(base, sub + kBody));
  const int8_t kind = kKind.Load(base, body);
  const bool mode = LoadU8(base, kModeByte) != 0;
  const uint32_t entries = LoadU32(base, sub + kEntryRecord);
  const uint32_t counts = LoadU32(base, sub + kCountRecord);

  if (Rescaled(kind)) ScaleStrengths(base, probe, LoadF32(base, mode ? kModeScale : kPlainScale));
  const float strength = LoadF32(base, probe + kStrengthA);
  if (strength > LoadF32(base, kReportStrength)) {
    const uint32_t handler = LoadU32(base, LoadU32(base, kGameModeHolder) + 4);
    ppc::CallVirtualSlot(ctx, base, handler, kGameModeProbeSlot, body,
                         strength > LoadF32(base, kHardStrength) ? 1 : 0);
  }
  if (kind == 1) {
    const uint32_t viewport = LoadU32(base, LoadU32(base, body + 14720) + 19168);
    ppc::CallVirtualSlot(ctx, base, kViewStateMachines + kViewStateMachineSize * viewport, 3, 26,
                         probe + kStrengthA);
  }
  ppc::Call(ctx, base, sub_82248D78, sub, probe);
  if (kind == 6 && LoadU8(base, entries + 12915) == 0) ppc::Call(ctx, base, sub_82265D10, sub);
  ppc::Call(ctx, base, sub_82248AF8, sub);
  ppc::Call(ctx, base, sub_8224A5D8, sub);

  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t first = frame.local(0), second = frame.local(4);
  if (LoadU32(base, counts + 6188) == 0) {
    ppc::Call(ctx, base, sub_82265278, sub, first, second);
  } else {
    StoreU8(base, entries + 12915, 1);
    ctx.r3.u64 = sub;
    ctx.r4.u64 = first;
    ctx.r5.u64 = second;
    ctx.r7.u64 = 1;
    ctx.r8.u64 = entries;
    sub_8227B008(ctx, base);
  }
  ppc::Call(ctx, base, sub_822477F0, sub + kEmbedded, entries, counts);
  ppc::Call(ctx, base, sub_8227C8A8, sub);
  ppc::Call(ctx, base, sub_82249C78, sub);
  ppc::Call(ctx, base, sub_8228EE28, sub, probe);

  const uint32_t model = LoadU32(base, LoadU32(base, sub + kModelHolder) + 128);
  if (LoadU32(base, model + 7780) & 2) {
    ppc::Call(ctx, base, sub_822D86A8, body + 640, probe + kAnswer, probe, kMatrix.Load(base, body),
              entries + 2784, entries + 7760);
  } else {
    for (uint32_t k = 0; k < 16; k += 4) {
      StoreU32(base, probe + kAnswer + k, LoadU32(base, probe + k));
    }
  }
  if (Rescaled(kind)) {
    ScaleStrengths(base, probe, LoadF32(base, mode ? kModeUnscale : kPlainUnscale));
  }
  ctx.f1.f64 = LoadF32(base, first);
}

// The per-entry step of the state sub-record. r3 = the sub-record, r4 = the probe block.
PPC_FUNC_IMPL(__imp__sub_8228EE28) {
  const uint32_t sub = ctx.r3.u32;
  const uint32_t probe = ctx.r4.u32;
  const uint32_t body = LoadU32(base, sub + kBody);
  const uint32_t entries = LoadU32(base, sub + kEntryRecord);
  const uint32_t counts = LoadU32(base, sub + kCountRecord);
  const int8_t count = static_cast<int8_t>(LoadU8(base, counts + 8));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t state = LoadU8(base, entries + 2690 + i);
    if (state == 3 || state == 4) continue;
    const uint32_t w = LoadU32(base, counts + 6192 + 4 * i);
    const uint32_t m = LoadU32(base, kSimulationMode);
    const bool flag = LoadU8(base, kSimulationFlag) != 0;
    const uint8_t decision = (flag && ((m == 5 && w == 1) || (m == 6 && w == 0)))
                                 ? 1
                                 : LoadU8(base, kDecisionTable + 13 * m + w);
    if (decision == 0) continue;
    ppc::Call(ctx, base, sub_8227BA38, sub, i);
    if (LoadU8(base, kSimulationFlag) != 0 && LoadU8(base, entries + 12916 + i) != 0) {
      const uint32_t draw =
          world_random::StepRandom(base, rex::GuestRef<world_random::RandomState>(kRandom));
      const float u = static_cast<float>(draw) * LoadF32(base, kDrawScale);
      const float factor = LoadF32(base, LoadU32(base, sub + kKindFactors) + 104 + 4 * w);
      StoreF32(base, entries + 12680 + 4 * i, u * factor * LoadF32(base, kPlainUnscale));
    }
    if (ppc::Call(ctx, base, sub_82246258, body).boolean()) {
      ppc::Call(ctx, base, sub_8228D120, sub, i, probe);
    }
  }
  if (LoadU32(base, kOptions) & 0xE000) ppc::Call(ctx, base, sub_82267AA0, sub);
  if (LoadU32(base, kOptions) & 0x3C0) ppc::Call(ctx, base, sub_8227CDA8, sub);
  if (LoadU32(base, kOptions) & 0x1C00) ppc::Call(ctx, base, sub_82267530, sub);
  if (LoadU32(base, kOptions) & 0x8) ppc::Call(ctx, base, sub_8227D190, sub);
  if (LoadU32(base, kOptions) & 0x10) ppc::Call(ctx, base, sub_8227D0D8, sub);
  ppc::Call(ctx, base, sub_82247E60, sub + kEmbedded, entries, counts);
}

// The racer step around the contact-point pass. r3 = the body.
PPC_FUNC_IMPL(__imp__sub_82297AD8) {
  const EntityRef body(ctx.r3.u32);
  const uint32_t transform = kMatrix.Load(base, body).address();
  for (uint32_t k = 0; k < 16; k += 4)
    StoreU32(base, body + 608 + k, LoadU32(base, transform + 48 + k));
  const uint32_t list = kRegionLists + kRegionListSize * uint32_t{LoadU8(base, body + 626)};
  StoreU8(base, body + 625, ppc::Call(ctx, base, sub_820C0170, list, transform + 48).u8());
  const uint32_t first = LoadU32(base, kFirstRecordHolder);
  ppc::Call(ctx, base, sub_82239860, body, 0, LoadU32(base, first + 15328) == 0 ? 1 : 0);
  ppc::Call(ctx, base, sub_82243DD8, body);
  const double dt = ppc::Call(ctx, base, sub_8210B3C8, kWorldData).f64();
  ppc::Call(ctx, base, sub_82293850, body, dt);
}

// Places a body with the start speed of a placement and settles its contact points.
// r3 = the body, r4 = the placement record.
PPC_FUNC_IMPL(__imp__sub_82295688) {
  const EntityRef body(ctx.r3.u32);
  const uint32_t placement = ctx.r4.u32;
  const uint32_t transform = kMatrix.Load(base, body).address();
  const float speed = LoadF32(base, placement + 260);
  kSpeed.Store(base, body, speed);
  for (uint32_t k = 0; k < 16; k += 4)
    StoreU32(base, body + 192 + k, LoadU32(base, transform + 32 + k));
  kVelocity.Store(base, body, LoadF32(base, body + 192) * speed, LoadF32(base, body + 196) * speed,
                  LoadF32(base, body + 200) * speed);
  ctx.r3.u64 = body.address();
  ctx.r4.u64 = placement;
  ctx.r5.u64 = 1;
  ctx.f1.f64 = speed;
  sub_822589B0(ctx, base);
  ppc::Call(ctx, base, sub_82239860, body, 0, 0);
  ppc::Call(ctx, base, sub_82243DD8, body);
  for (uint32_t i = 0; i < kContactCount.Load(base, body); ++i) {
    const uint32_t entry = body + 1472 + 192 * i;
    StoreU32(base, entry + 96, LoadU32(base, entry + 100));
  }
  const uint32_t zero = LoadU32(base, kZero);
  for (uint32_t vector : {240u, 256u, 272u, 288u, 304u}) {
    for (uint32_t k = 0; k < 12; k += 4) StoreU32(base, body + vector + k, zero);
  }
  const double dt = ppc::Call(ctx, base, sub_8210B3C8, kWorldData).f64();
  ppc::Call(ctx, base, sub_82293850, body, dt);
}
