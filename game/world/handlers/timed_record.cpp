// Start of a body's timed record: its clocks, vector and word set, its aim point placed ahead of
// the body (or by the record's own routine), and its yes/no decision drawn from the game's
// generator or, in the world's fixed mode, from a byte of the body.
#include "game/core/main_game_object.h"
#include "game/world/effects/random_state.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;

namespace {

constexpr uint32_t kZero = 0x82000B30, kAhead = 0x8200F9A8;
constexpr uint32_t kByteScale = 0x8200ED7C, kThreshold = 0x8200D88C;
constexpr uint32_t kFixedMode = 0x82AA3381;
constexpr rex::GuestRef<world_random::RandomState> kGameRandom{0x82AFE148};

constexpr uint32_t kWord0 = 0, kClock = 4, kVector = 16, kAim = 32, kWord = 48, kToggle = 52;
constexpr uint32_t kDecision = 54;
constexpr uint32_t kTransform = 516, kFixedByte = 20360;

}  // namespace

// r3 = the timed record Q, r4 = a 16-byte vector, r5 = a word, r6 = the body. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_820E9770) {
  const uint32_t q = ctx.r3.u32, vector = ctx.r4.u32, word = ctx.r5.u32, body = ctx.r6.u32;
  const uint32_t zero = LoadU32(base, kZero);
  StoreU32(base, q + kWord0, zero);
  StoreU32(base, q + kClock, zero);
  StoreU8(base, q + kToggle, 0);
  for (uint32_t i = 0; i < 16; i += 4) StoreU32(base, q + kVector + i, LoadU32(base, vector + i));
  StoreU32(base, q + kWord, word);
  if (main_game::kUploadIdFromRecord.Load(base, main_game::kGame) == 0) {
    Call(ctx, base, sub_820DD1A0, q, body);
  } else {
    const uint32_t t = LoadU32(base, body + kTransform);
    const float k = LoadF32(base, kAhead);
    const Vec3f position = LoadVec3(base, t + 48), forward = LoadVec3(base, t + 32);
    const float dx = k * forward.x, dy = k * forward.y, dz = k * forward.z;
    StoreVec3(base, q + kAim, {position.x + dx, position.y + dy, position.z + dz});
  }
  float x;
  if (LoadU8(base, kFixedMode) == 0) {
    x = world_random::UnitValue(base, world_random::StepRandom(base, kGameRandom));
  } else {
    x = static_cast<float>(LoadU8(base, body + kFixedByte)) * LoadF32(base, kByteScale);
  }
  StoreU8(base, q + kDecision, LoadF32(base, kThreshold) > x ? 1 : 0);
  ctx.r3.u64 = 1;
}
