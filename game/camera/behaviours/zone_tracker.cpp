// The zone tracker: which of the race world's box zones holds the followed object, with a flag
// raised when that zone changes.
#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "game/core/main_game_object.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kZoneList = 0x82CC9030;
constexpr uint32_t kZoneCount = 4;
constexpr uint32_t kZoneArray = 12;
constexpr uint32_t kZoneSize = 160;
constexpr uint32_t kZoneRows = 80;  // three 16-byte rows, then the translation at +128
constexpr uint32_t kZoneTranslation = 128;
constexpr uint32_t kZoneLow = 0x8200D098;
constexpr uint32_t kObjectPosition = 64;

struct EventModeRecord;
constexpr rex::Field<EventModeRecord, uint32_t> kCurrentZone{24};
constexpr rex::Field<EventModeRecord, uint8_t> kZoneChanged{85};
}  // namespace

// r3 = event mode record, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_82300E20) {
  const GuestRef<EventModeRecord> record(ctx.r3.u32);
  const MachineRef machine(ctx.r4.u32);
  const uint32_t object = ppc::Call(ctx, base, sub_8232DA90, main_game::kRaceWorldBlock,
                                    kPlayerSlot.Load(base, machine))
                              .u32();
  const Vec3f p = LoadVec3(base, object + kObjectPosition);
  const uint32_t list = LoadU32(base, kZoneList);
  if (list == 0) return;
  const uint32_t count = LoadU32(base, list + kZoneCount);
  const uint32_t zones = LoadU32(base, list + kZoneArray);
  const float lo = LoadF32(base, kZoneLow), hi = LoadF32(base, kCameraOne);
  auto inside = [&](float v) { return v >= lo && v <= hi; };
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t zone = zones + kZoneSize * k;
    const Vec3f t = LoadVec3(base, zone + kZoneTranslation);
    const Vec3f q = Add(Add(Add(t, Scale(LoadVec3(base, zone + kZoneRows), p.x)),
                            Scale(LoadVec3(base, zone + kZoneRows + 16), p.y)),
                        Scale(LoadVec3(base, zone + kZoneRows + 32), p.z));
    if (inside(q.x) && inside(q.y) && inside(q.z) && kCurrentZone.Load(base, record) != k) {
      kCurrentZone.Store(base, record, k);
      kZoneChanged.Store(base, record, 1);
    }
  }
}
