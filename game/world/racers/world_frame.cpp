// A whole frame of the race world for one view: the view set up around the player, the targets
// cleared, the world meshes in three passes, the player's own model drawn mirrored and then
// normally when the switch asks for it, and the per-player interface.
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/racers/player_record.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kBusyWord = 0x8281E3F0;
constexpr uint32_t kSourceTriple = 0x8281E390;
constexpr uint32_t kTintRecords = 0x82A49A30;
constexpr uint32_t kFrameRecord = 0x82923170;
constexpr uint32_t kFullClearWord = kFrameRecord + 3228;
constexpr uint32_t kDeviceWord = kFrameRecord + 4208;
constexpr uint32_t kMeshes = 0x82CDED00;
constexpr uint32_t kBlockRecord = 0x8281E280;
constexpr uint32_t kEffectsContext = 0x827A7DD0;
constexpr uint32_t kCounters = 0x829243D0;
constexpr uint32_t kDrawObject = 0x82A48BD0;
constexpr uint32_t kMirroredByte = 0x82A492F5;
constexpr uint32_t kSwitchWord = 0x825E6858;
constexpr uint32_t kSwitchOff = 0x825E5880;
constexpr uint32_t kOverlayRecord = 0x82D13030;
constexpr uint32_t kClearTargets = 0x30, kClearAll = 0x3F;

// The nine model values of the mirrored and of the normal drawing, in their places' order.
constexpr uint32_t kMirroredValues[9] = {0x8201103C, 0x82011038, 0x82011034, 0x82011030, 0x8201102C,
                                         0x82011028, 0x82011024, 0x8200FD90, 0x82011020};
constexpr uint32_t kNormalValues[9] = {0x8201101C, 0x82011018, 0x82011014, 0x82011010, 0x8201100C,
                                       0x82011008, 0x82011004, 0x82011000, 0x82010FFC};
constexpr uint32_t kModelValues = 172;
constexpr uint32_t kModelTwoPass = 171;
constexpr uint32_t kMirrored[3] = {36, 52, 68};

bool SwitchOn(const uint8_t* base) {
  const uint32_t record = LoadU32(base, kSwitchWord);
  return record != 0 && LoadU8(base, record + 28) != 0 && LoadU8(base, kSwitchOff) == 0;
}

void Negate(uint8_t* base, uint32_t racer) {
  for (uint32_t at : kMirrored) StoreF32(base, racer + at, -LoadF32(base, racer + at));
}

void SetValues(uint8_t* base, uint32_t racer, const uint32_t (&values)[9]) {
  for (uint32_t k = 0; k < 9; ++k) {
    StoreF32(base, racer + kModelValues + 4 * k, LoadF32(base, values[k]));
  }
}

}  // namespace

// r3 = race-world data base, r4 = player slot (negative: no player).
PPC_FUNC_IMPL(__imp__sub_820E3C28) {
  const uint32_t world = ctx.r3.u32;
  const int32_t slot = ctx.r4.s32;
  const bool player = slot >= 0;
  StoreU32(base, kBusyWord, 0);
  ppc::Call(ctx, base, sub_821480B0, LoadF32(base, kSourceTriple), LoadF32(base, kSourceTriple + 4),
            LoadF32(base, kSourceTriple + 8));
  ppc::Call(ctx, base, sub_8215E7D8, kTintRecords, kPlayerRecords);
  ppc::GuestStackFrame frame(ctx, base, 16);
  uint32_t reference = frame.local(0);
  if (player) {
    reference = ppc::Call(ctx, base, sub_8232DA90, world, slot).u32() + kPosition.offset;
  } else {
    const float zero = LoadF32(base, image::kZeroFloat);
    StoreVec3(base, reference, {zero, zero, zero});
  }
  ppc::Call(ctx, base, sub_8216A7B8, kFrameRecord, reference);
  ppc::Call(ctx, base, sub_82150920, kFrameRecord);
  ppc::Call(ctx, base, sub_8217EA50, kFrameRecord, 2u);

  uint32_t flags = kClearTargets;
  if (LoadU32(base, kFullClearWord) != 0) {
    flags = kClearAll;
    StoreU32(base, kFullClearWord, 0);
  }
  // The stencil value is not the frame's to choose: 0.
  ctx.r3.u64 = LoadU32(base, kDeviceWord);
  ctx.r4.u64 = 0;
  ctx.r5.u64 = 0;
  ctx.r6.u64 = flags;
  ctx.r7.u64 = 0;
  ctx.r8.u64 = 0;
  ctx.r9.u64 = 0;
  ctx.r10.u64 = 0;
  ctx.f1.f64 = LoadF32(base, image::kZeroFloat);
  sub_82381838(ctx, base);

  ppc::Call(ctx, base, sub_820BFF80, kMeshes, 0u, 1u, 0u);
  ppc::Call(ctx, base, sub_820B60C0, kBlockRecord, 0u);
  ppc::Call(ctx, base, sub_820B0BD8, kEffectsContext, 0u);
  ppc::Call(ctx, base, sub_82150F90, kCounters);
  ppc::Call(ctx, base, sub_8212BB98, kDrawObject);
  ppc::Call(ctx, base, sub_821475B0, kDrawObject);
  if (player && SwitchOn(base)) {
    const uint32_t racer = ppc::Call(ctx, base, sub_8232DA90, world, slot).u32();
    SetValues(base, racer, kMirroredValues);
    StoreU8(base, racer + kModelTwoPass, 1);
    Negate(base, racer);
    StoreU8(base, kMirroredByte, 1);
    ppc::Call(ctx, base, sub_820E35C8, racer);
    StoreU8(base, kMirroredByte, 0);
    SetValues(base, racer, kNormalValues);
    Negate(base, racer);
    ppc::Call(ctx, base, sub_820E35C8, racer);
  }
  ppc::Call(ctx, base, sub_82160440, kDrawObject);
  ppc::Call(ctx, base, sub_8216B048, kCounters);
  ppc::Call(ctx, base, sub_820B0CF0, kEffectsContext);
  ppc::Call(ctx, base, sub_820BFF80, kMeshes, 1u, 1u, 0u);
  ppc::Call(ctx, base, sub_820BFF80, kMeshes, 2u, 1u, 0u);
  if (player && SwitchOn(base)) ppc::Call(ctx, base, sub_8232F1B8, kOverlayRecord, slot);
  ppc::Call(ctx, base, sub_820C8E48, kEffectsContext, 0u);
  ppc::Call(ctx, base, sub_8212BB98, world);
  StoreU32(base, kBusyWord, 0xFFFFFFFF);
  ppc::Call(ctx, base, sub_82150950, kFrameRecord);
  ppc::Call(ctx, base, sub_82150858, kFrameRecord);
}
