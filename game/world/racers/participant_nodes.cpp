// Passes over a participant's world objects: the node routine for each world node of the
// participant's list with an offset from the node's direction source (or its fall-back node's),
// and the labels of the listed race objects drawn farthest from the camera first.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/data/world_records.h"
#include "game/world/racers/player_record.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;
using namespace world_records;

namespace {

constexpr uint32_t kNodesOn = 0x82AFAC04;     // byte
constexpr uint32_t kNodeCounts = 0x82AFABC6;  // byte per participant
constexpr uint32_t kNodeLists = 0x82AFAA88;   // 25 node numbers per participant
constexpr uint32_t kNodeListSize = 25;
constexpr uint32_t kDirections = 0x82AF3CC0;  // 80-byte entries, x, y, z first
constexpr uint32_t kDirectionSize = 80;
constexpr uint32_t kSourceScale = 40;      // float of a direction source
constexpr uint32_t kSourceDirection = 69;  // byte of a direction source
constexpr uint32_t kShapeNodeOffset = 7472;

constexpr uint32_t kClock = 0x82846660;  // `MainGameObject` +128
constexpr uint32_t kCameraRecord = 0x82923DF4;
constexpr uint32_t kLabelTable = 0x82CC9050;
constexpr uint32_t kSlots = 50;
constexpr uint32_t kListed = 44, kListWords = 244, kObjectSlots = 1344, kListCount = 1852;
constexpr uint32_t kStamp = 200;
constexpr uint32_t kEntrySize = 20;

}  // namespace

// r3 = a player's controller record (its word +80 is the player record).
PPC_FUNC_IMPL(__imp__sub_820E62C0) {
  const uint32_t controller = ctx.r3.u32;
  if (LoadU8(base, kNodesOn) == 0) return;
  const int32_t x = kRacerSlot.Load(base, PlayerRef(LoadU32(base, controller + 80)));
  const uint32_t count_at = kNodeCounts + static_cast<uint32_t>(x);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t offset = frame.local(0);
  const float c0 = LoadF32(base, image::kZeroFloat);
  // A list holds 25 node numbers.
  for (uint32_t j = 0; j < kNodeListSize && j < LoadU8(base, count_at); ++j) {
    const uint32_t k = LoadU8(base, kNodeLists + kNodeListSize * static_cast<uint32_t>(x) + j);
    const WorldObjectRef node = WorldObjectAt(k);
    uint32_t source = kObjectDirectionSource.Load(base, node);
    if (source == 0) {
      const uint32_t fallback = kObjectFallback.Load(base, node);
      if (fallback != 0) source = kObjectDirectionSource.Load(base, WorldObjectRef(fallback));
    }
    if (source != 0) {
      const float a = LoadF32(base, source + kSourceScale);
      const uint32_t d = kDirections + kDirectionSize * LoadU8(base, source + kSourceDirection);
      for (uint32_t c = 0; c < 12; c += 4) StoreF32(base, offset + c, a * LoadF32(base, d + c));
    } else {
      for (uint32_t c = 0; c < 12; c += 4) StoreF32(base, offset + c, c0);
    }
    if (kObjectStateFlags.Load(base, node) & kObjectSkipNode) continue;
    ppc::Call(ctx, base, sub_820E5BD8, controller, node.address() + kObjectNodeBlock, offset, 0u,
              0u, 4u, kObjectShapeRecord.Load(base, node) + kShapeNodeOffset);
  }
}

// Labels of the listed race objects, farthest from the camera first. r3 = the owner record.
PPC_FUNC_IMPL(__imp__sub_820DD940) {
  const uint32_t owner = ctx.r3.u32;
  const float now = LoadF32(base, kClock);
  const uint32_t view = LoadU32(base, LoadU32(base, kCameraRecord) + 104);
  const Vec3f eye = LoadVec3(base, view + 48);
  // The list holds 50 entries: a longer count searches those.
  const uint32_t listed = std::min<uint32_t>(LoadU8(base, owner + kListCount), kSlots);
  ppc::GuestStackFrame frame(ctx, base, kEntrySize * kSlots);
  const uint32_t entries = frame.local(0);
  uint32_t count = 0;
  for (uint32_t i = 0; i < kSlots; ++i) {
    const uint32_t object = LoadU32(base, owner + kObjectSlots + 4 * i);
    if (object == 0) continue;
    const float age = now - LoadF32(base, object + kStamp);
    const Vec3f p = LoadVec3(base, LoadU32(base, object + 516) + 48);
    const float dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
    const float xy = dx * dx + dy * dy;
    const float distance = std::sqrt(xy + dz * dz);
    for (uint32_t j = 0; j < listed; ++j) {
      if (LoadU32(base, owner + kListed + 4 * j) != object) continue;
      const uint32_t entry = entries + kEntrySize * count++;
      StoreU32(base, entry, object);
      StoreF32(base, entry + 4, distance);
      StoreU32(base, entry + 8, owner + kListWords + 4 * j);
      StoreU32(base, entry + 12, i);
      StoreF32(base, entry + 16, age);
      break;
    }
  }
  ppc::Call(ctx, base, sub_8259CD88, entries, count, kEntrySize, 0x820B0218u);
  for (uint32_t k = count; k-- > 0;) {
    const uint32_t entry = entries + kEntrySize * k;
    ppc::Call(ctx, base, sub_820D5368, kLabelTable, LoadU32(base, entry), LoadU32(base, entry + 12),
              LoadU32(base, entry + 8), 0u, LoadF32(base, entry + 16));
  }
}
