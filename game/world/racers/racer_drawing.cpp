// Drawing of the racers: one racer's model with its level of detail and fade from the camera
// distance (with the alternative matrix when asked, restored afterwards), the place labels of
// the other racers for one local player's view drawn farthest first, and one fixed label.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/racers/player_record.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kCameraRecord = 0x82923DF4;  // word
constexpr uint32_t kModelsOn = 0x829231CE;      // byte
constexpr uint32_t kDrawObject = 0x82A48BD0;
constexpr uint32_t kDrawObjectFlag = 0x82A48BE8;  // its byte +24
constexpr uint32_t kEffectsContext = 0x827A7DD0;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kTextTable = 0x82825BD0;
constexpr uint32_t kPlaceTexts = 0x825E23F0;  // text id by place
constexpr uint32_t kFixedLabelText = 0x82010FE8;
constexpr uint32_t kFixedLabelHeight = 0x826B2134;
constexpr uint32_t kLabelScale = 0x820063D4;
constexpr uint32_t kGameHolder = 0x828BA538;

constexpr uint32_t kLabelsOn = 56;  // word of the label object
constexpr uint32_t kMaxRacers = 16;

void Copy(uint8_t* base, uint32_t to, uint32_t from, uint32_t bytes) {
  for (uint32_t k = 0; k < bytes; k += 4) StoreU32(base, to + k, LoadU32(base, from + k));
}

// The camera position (16 bytes) into `out`.
void CameraPosition(uint8_t* base, uint32_t out) {
  const uint32_t view = LoadU32(base, LoadU32(base, kCameraRecord) + 104);
  Copy(base, out, view + 48, 16);
}

uint32_t BodyPositionOf(uint8_t* base, uint32_t body) { return LoadU32(base, body + 516) + 48; }

}  // namespace

// One racer's model. r3 = the racer record.
PPC_FUNC_IMPL(__imp__sub_820E35C8) {
  const uint32_t racer = ctx.r3.u32;
  const PlayerRef x(racer);
  if (kItemReadyCopy.Load(base, x) == 0 || LoadU8(base, kModelsOn) == 0) return;
  ppc::GuestStackFrame frame(ctx, base, 96);
  const uint32_t camera = frame.local(0);
  const uint32_t fade = frame.local(16);
  const uint32_t saved = frame.local(32);
  CameraPosition(base, camera);
  const uint32_t lod = ppc::Call(ctx, base, sub_820BD008, racer, camera, fade).u32();
  const float c0 = LoadF32(base, image::kZeroFloat), c1 = LoadF32(base, image::kOneFloat);
  StoreF32(base, racer + 148, c0);
  StoreF32(base, racer + 156, c0);
  StoreF32(base, racer + 152, c1);
  StoreF32(base, racer + 160, c1);
  const uint8_t alt = kUseAltMatrix.Load(base, x);
  if (alt != 0) {
    Copy(base, saved, racer + kModelMatrix, 64);
    Copy(base, racer + kModelMatrix, racer + kAltMatrix, 64);
  }
  const bool flagged = kDrawFlagged.Load(base, x) != 0;
  const uint8_t kept = LoadU8(base, kDrawObjectFlag);
  if (flagged) StoreU8(base, kDrawObjectFlag, 1);
  ppc::Call(ctx, base, sub_8217CF10, kDrawObject, racer + kModelMatrix, racer + kModelRecord, lod,
            alt, 0u, LoadF32(base, fade));
  if (flagged) StoreU8(base, kDrawObjectFlag, kept);
  if (kStampsSuppressed.Load(base, x) == 0) {
    ppc::Call(ctx, base, sub_820DE570, kEffectsContext, racer);
  }
  if (alt != 0) Copy(base, racer + kModelMatrix, saved, 64);
}

// Place labels of the other racers for one local player's view, farthest first. r3 = label
// object, r4 = the viewing player's index.
PPC_FUNC_IMPL(__imp__sub_820E3740) {
  const uint32_t labels = ctx.r3.u32;
  const uint32_t player = kPlayerRecords + kPlayerRecordSize * ctx.r4.u32;
  const PlayerRef viewer(player);
  if (LoadU32(base, labels + kLabelsOn) == 0) return;
  if (kSpecialMode.Load(base, viewer) != 0 && kEventExclusion.Load(base, viewer) != 0) return;
  const int32_t listed = static_cast<int32_t>(LoadU32(base, kRacerListCount));
  if (listed < 1) return;
  // The local tables hold every racer the records provide for.
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(listed), kMaxRacers);
  const int32_t own = kRacerSlot.Load(base, viewer);
  const float c0 = LoadF32(base, image::kZeroFloat);

  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t eye = frame.local(0);
  const uint32_t point = frame.local(16);
  CameraPosition(base, eye);
  const rex::Vec3f e = LoadVec3(base, eye);
  float dist[kMaxRacers];
  int32_t order[kMaxRacers];
  for (uint32_t i = 0; i < count; ++i) {
    order[i] = -1;
    const uint32_t body = ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, i).u32();
    if (body == 0) {
      dist[i] = c0;
      continue;
    }
    const rex::Vec3f p = LoadVec3(base, BodyPositionOf(base, body));
    const float dx = p.x - e.x, dy = p.y - e.y, dz = p.z - e.z;
    const float yz = dy * dy + dz * dz;
    dist[i] = std::sqrt(yz + dx * dx);
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t nearer = 0;
    for (uint32_t j = 0; j < count; ++j) {
      if (j != i && (dist[j] < dist[i] || (dist[j] == dist[i] && j > i))) ++nearer;
    }
    order[count - 1 - nearer] = static_cast<int32_t>(i);
  }

  const float scale = LoadF32(base, kLabelScale);
  bool drawing = false;
  for (uint32_t k = 0; k < count; ++k) {
    const int32_t i = order[k];
    if (i < 0 || i == own) continue;
    const uint32_t racer = ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, i).u32();
    if (kStampsSuppressed.Load(base, PlayerRef(racer)) != 0) continue;
    const uint32_t places = LoadU32(base, LoadU32(base, kGameHolder) + 4);
    const int32_t place = ppc::CallVirtualSlot(ctx, base, places, 102, racer).s32() + 1;
    if (place <= 0) continue;
    const uint32_t body = ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, i).u32();
    Copy(base, point, BodyPositionOf(base, body), 16);
    const uint32_t shape = LoadU32(base, LoadU32(base, body + 2660) + 128);
    StoreF32(base, point + 4, LoadF32(base, point + 4) + LoadF32(base, shape + 7476));
    if (!drawing) {
      ppc::Call(ctx, base, sub_82356350);
      ppc::Call(ctx, base, sub_82356420, 0u);
      ppc::Call(ctx, base, sub_823564C8, 0u);
      ppc::Call(ctx, base, sub_82356890, 1u);
      drawing = true;
    }
    const uint32_t text = ppc::Call(ctx, base, sub_8210FCF8, kTextTable,
                                    LoadU32(base, kPlaceTexts + 4 * static_cast<uint32_t>(place)))
                              .u32();
    ppc::Call(ctx, base, sub_820D4590, labels, point, text, i, racer, player, 0u, 0u, uint8_t{0},
              scale, scale);
  }
  if (drawing) ppc::Call(ctx, base, sub_82356408);
}

// One fixed label at a point raised by a height. r3 = label object, r4 = point, f1 = height.
PPC_FUNC_IMPL(__imp__sub_820E3B70) {
  const uint32_t labels = ctx.r3.u32;
  const uint32_t at = ctx.r4.u32;
  const float dy = static_cast<float>(ctx.f1.f64);
  const uint32_t saved = LoadU32(base, labels + kLabelsOn);
  StoreF32(base, kFixedLabelHeight, dy);
  StoreU32(base, labels + kLabelsOn, 7);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t point = frame.local(0);
  Copy(base, point, at, 16);
  StoreF32(base, point + 4, LoadF32(base, point + 4) + dy);
  const uint32_t text = ppc::Call(ctx, base, sub_8210FCF8, kTextTable, kFixedLabelText).u32();
  const float scale = LoadF32(base, kLabelScale);
  ppc::Call(ctx, base, sub_820D4590, labels, point, text, -1, 0u, 0u, 0u, 0u, uint8_t{1}, scale,
            scale);
  StoreU32(base, labels + kLabelsOn, saved);
}
