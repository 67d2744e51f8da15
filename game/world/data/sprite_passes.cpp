// The world's sprite passes: the sources of a view (racers, the view's world objects and the race
// objects of two tables) handed to the source drawer, and the ground quad of one racer.
#include <cmath>

#include "game/image_constants.h"
#include "game/simulation/race_world_state.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kHeaderStart = 0x82924040;
constexpr uint32_t kSourcesOn = 0x829231CF;
constexpr uint32_t kDirections = 0x8281E380, kDirectionSize = 80, kDirectionIndex = 0x8281E3F0;
constexpr uint32_t kViewSections = 0x82CDED20, kViewSectionSize = 704;
constexpr uint32_t kViewStateMachines = 0x82873940, kViewStateMachineSize = 11920;
constexpr uint32_t kSourceFactor = 0x82044F90;
constexpr uint32_t kObjects = 0x82ACF140, kObjectSize = 512;
constexpr uint32_t kDefinitions = 0x82AF8C60;
constexpr uint32_t kListLengths = 0x82AFABC0, kListObjects = 0x82AFA494, kListSize = 254;
constexpr uint32_t kFirstTableCount = 0x82CC80D0;
constexpr uint32_t kSecondTable = 0x82CC7FB8, kSecondTableCount = 0x82CC80CC;
constexpr uint32_t kGroundHeight = 0x8200FE14;
constexpr uint32_t kRsqrtOne = 0x8200ED18, kRsqrtHalf = 0x8200ED20;
constexpr uint32_t kRacerSlots = 6;

void FillHeader(uint8_t* base, uint32_t header) {
  for (uint32_t b = 0; b < 16; b += 4) StoreU32(base, header + b, LoadU32(base, kHeaderStart + b));
  const uint32_t direction = kDirections + kDirectionSize * LoadU32(base, kDirectionIndex);
  for (uint32_t c = 0; c < 3; ++c)
    StoreF32(base, header + 32 + 4 * c, -LoadF32(base, direction + 4 * c));
}

// The source drawer with the source vector copied into a block of its own.
void DrawSource(PPCContext& ctx, uint8_t* base, uint32_t header, uint32_t instance, uint32_t vector,
                float size) {
  ppc::GuestStackFrame frame(ctx, base, 16);
  for (uint32_t b = 0; b < 12; b += 4) StoreU32(base, frame.local(b), LoadU32(base, vector + b));
  ppc::Call(ctx, base, sub_823254A8, header, instance, frame.local(), double(size),
            double(LoadF32(base, kSourceFactor)));
}

}  // namespace

// r3 = draw pass header, r4 = view slot: every active source of the view drawn.
PPC_FUNC_IMPL(__imp__sub_8232F4A8) {
  const uint32_t header = ctx.r3.u32, slot = ctx.r4.u32;
  if (LoadU8(base, kSourcesOn) == 0) return;
  FillHeader(base, header);
  StoreU32(base, header + 16, kViewSections + kViewSectionSize * slot);
  const uint32_t list =
      LoadU8(base, race_world::kPlayerRecords + race_world::kPlayerRecordSize * slot + 15480);
  ppc::Call(ctx, base, sub_8212BB98);
  ppc::Call(ctx, base, sub_82169A60);

  const int32_t racers = static_cast<int32_t>(LoadU32(base, race_world::kRacerListCount));
  for (int32_t i = 0; i < racers && i < int32_t(kRacerSlots); ++i) {
    const uint32_t r = LoadU32(base, race_world::kRacerListRecords + 4 * uint32_t(i));
    if (LoadU8(base, r + 15216) == 0) continue;
    if (LoadU32(base, r + 15328) == 0 &&
        ppc::Call(ctx, base, sub_822EF8C8, kViewStateMachines + kViewStateMachineSize * slot)
                .u8() == 0) {
      continue;
    }
    DrawSource(ctx, base, header, r + 16, r + 2912, LoadF32(base, r + 2924));
  }

  for (uint32_t i = 0; i < LoadU8(base, kListLengths + list); ++i) {
    const uint32_t o = kObjects + kObjectSize * LoadU8(base, kListObjects + kListSize * list + i);
    const uint32_t definition = LoadU32(base, kDefinitions + 4 * LoadU8(base, o + 490));
    if ((LoadU8(base, o + 488) & 0x04) != 0 || (LoadU8(base, o + 492) & 0x02) != 0 ||
        LoadU8(base, o + 267) == 0 || definition == 0) {
      continue;
    }
    DrawSource(ctx, base, header, o + 112, o + 128, LoadF32(base, definition + 16));
  }

  for (int32_t i = 0; i < static_cast<int32_t>(LoadU32(base, kFirstTableCount)); ++i) {
    const uint32_t r =
        ppc::Call(ctx, base, sub_8223D0C8, simulation::kRaceWorldState, uint32_t(i)).u32();
    if (LoadU8(base, r + 7067) == 0) continue;
    DrawSource(ctx, base, header, r + 6912, r + 9808, LoadF32(base, r + 9820));
  }
  for (int32_t j = 0; j < static_cast<int32_t>(LoadU32(base, kSecondTableCount)); ++j) {
    const uint32_t r = LoadU32(base, kSecondTable + 4 * uint32_t(j));
    if (LoadU8(base, r + 6523) == 0) continue;
    DrawSource(ctx, base, header, r + 6368, r + 9264, LoadF32(base, r + 9276));
  }
  ppc::Call(ctx, base, sub_8214F280);
  ppc::Call(ctx, base, sub_8212BB98);
}

// r3 = draw pass header, r4 = racer index: the racer's ground quad drawn.
PPC_FUNC_IMPL(__imp__sub_8232F1B8) {
  const uint32_t header = ctx.r3.u32, slot = ctx.r4.u32;
  // The racer table has six entries.
  if (slot >= kRacerSlots) return;
  const uint32_t r = LoadU32(base, race_world::kRacerListRecords + 4 * slot);
  FillHeader(base, header);
  ppc::Call(ctx, base, sub_8212BB98);
  ppc::Call(ctx, base, sub_82169A60);
  const float k0 = LoadF32(base, image::kZeroFloat), k1 = LoadF32(base, image::kOneFloat);
  const float vx = LoadF32(base, r + 48), vy = LoadF32(base, r + 52), vz = LoadF32(base, r + 56);
  const float nx = vz - k0 * vy, ny = k0 * vx - k0 * vz, nz = k0 * vy - vx;
  const float s = nx * nx + (nz * nz + ny * ny);
  const float y = ppc::ReciprocalSqrt(s, 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
  const float n[3] = {nx * y, ny * y, nz * y};
  const float m[3] = {k0 * n[1] - n[2], k0 * n[2] - k0 * n[0], n[0] - k0 * n[1]};

  ppc::GuestStackFrame frame(ctx, base, 64 + 32 + 32);
  const uint32_t f = frame.local(0), p1 = frame.local(64), p2 = frame.local(96);
  const float u[3] = {k0, k1, k0};
  for (uint32_t c = 0; c < 3; ++c) {
    StoreF32(base, f + 4 * c, n[c]);
    StoreF32(base, f + 16 + 4 * c, u[c]);
    StoreF32(base, f + 32 + 4 * c, m[c]);
  }
  for (uint32_t b = 0; b < 16; b += 4) StoreU32(base, f + 48 + b, LoadU32(base, r + 64 + b));
  StoreU32(base, f + 52, LoadU32(base, kGroundHeight));
  const uint32_t model = LoadU32(base, r + 144);
  const uint32_t k = LoadU8(base, model + 9);
  for (uint32_t b = 0; b < 16; b += 4) {
    StoreU32(base, p1 + b, LoadU32(base, model + 7472 + b));
    StoreU32(base, p1 + 16 + b, LoadU32(base, model + 7488 + b));
  }
  StoreF32(base, p1 + 4, k0);
  StoreF32(base, p1 + 20, k0);
  for (uint32_t b = 0; b < 32; b += 4) StoreU32(base, p2 + b, LoadU32(base, p1 + b));
  StoreU32(base, p2 + 8, LoadU32(base, model + 6696));
  StoreU32(base, p2 + 24, LoadU32(base, model + 6504 + 64 * k));
  ppc::Call(ctx, base, sub_8214F000, f, p1, p2, double(k1));
  ppc::Call(ctx, base, sub_8214F280);
  ppc::Call(ctx, base, sub_8212BB98);
}
