// The light sprite record: a direction per player view along which a screen sprite is drawn,
// the parameter of a mesh drawn in two passes, and its set-up, reset and load state.
#include "game/image_constants.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

struct LightSpriteRecord;
using LightRef = GuestRef<LightSpriteRecord>;
constexpr uint32_t kSpritePosition = 0x70;
constexpr uint32_t kDefaultDirection = 0x80;
constexpr Field<LightSpriteRecord, float> kSpriteSize{0x90};
constexpr uint32_t kViewLane = 0xF0, kViewDirection = 0x100, kViewStride = 80;
constexpr Field<LightSpriteRecord, int32_t> kCurrentView{0x170};
constexpr Field<LightSpriteRecord, float> kMeshParameter{0x174};
constexpr Field<LightSpriteRecord, uint8_t> kLoaded{0x17C};
constexpr Field<LightSpriteRecord, uint32_t> kState{0x180};
constexpr Field<LightSpriteRecord, uint32_t> kWord188{0x188};
constexpr Field<LightSpriteRecord, uint8_t> kEnabled{0x18C};
constexpr uint32_t kStateSetUp = 1, kStateReset = 56, kStateLoaded = 57;

constexpr uint32_t kNormaliseOne = 0x8200ED18;   // f64
constexpr uint32_t kNormaliseHalf = 0x8200ED20;  // f64
constexpr uint32_t kStateSlots = 0x825EACE8;
constexpr uint32_t kResetSlotCode = 5;
constexpr uint32_t kViewFlags = 0x82876790, kViewMachineSize = 11920;
constexpr uint64_t kShiftFlag = 0x800;
constexpr uint32_t kShiftUp = 0x8200F970, kShiftDown = 0x8200FA08;
constexpr uint32_t kSpriteScale = 0x8200DB58;
constexpr uint32_t kRaisedY = 0x825E6C5C;

// (ONE, ONE, ONE) normalised into the default direction; its fourth word is left.
void SetDefaultDirection(uint8_t* base, LightRef light) {
  const float one = LoadF32(base, image::kOneFloat);
  const float sum = (one * one + one * one) + one * one;
  const float y =
      ppc::ReciprocalSqrt(sum, 2, LoadF64(base, kNormaliseOne), LoadF64(base, kNormaliseHalf));
  for (uint32_t k = 0; k < 12; k += 4) StoreF32(base, light + kDefaultDirection + k, one * y);
}

void MeshPass(PPCContext& ctx, uint8_t* base, LightRef light, uint32_t viewport,
              uint32_t first_kind, uint32_t flag, bool shift) {
  if (kEnabled.Load(base, light) == 0) return;
  float v = kMeshParameter.Load(base, light);
  if (shift) {
    const int32_t view = kCurrentView.Load(base, light);
    if ((LoadU64(base, kViewFlags + kViewMachineSize * static_cast<uint32_t>(view)) & kShiftFlag) !=
        0) {
      const float down = LoadF32(base, kShiftDown);
      v = v < down ? v + LoadF32(base, kShiftUp) : v - down;
    }
  }
  ppc::Call(ctx, base, sub_821480A0, double{v}, double{LoadF32(base, image::kZeroFloat)});
  ppc::Call(ctx, base, sub_821480C8);
  ppc::Call(ctx, base, sub_82161A60, first_kind, viewport, flag);
  ppc::Call(ctx, base, sub_82161A60, first_kind + 1, viewport, flag);
  ppc::Call(ctx, base, sub_821619E0);
}

// Draws the sprite along the current view's direction; false when the record is not enabled
// and loaded.
bool Sprite(PPCContext& ctx, uint8_t* base, LightRef light, bool raised) {
  if (kEnabled.Load(base, light) == 0 || kLoaded.Load(base, light) == 0) return false;
  const uint32_t view = static_cast<uint32_t>(kCurrentView.Load(base, light));
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t block = frame.local(0), direction = frame.local(16);
  for (uint32_t k = 0; k < 12; k += 4) {
    StoreU32(base, block + k, LoadU32(base, light + kSpritePosition + k));
  }
  StoreU32(base, block + 12, LoadU32(base, light + kViewLane + kViewStride * view));
  const uint32_t from = light + kViewDirection + kViewStride * view;
  StoreU64(base, direction, LoadU64(base, from));
  StoreU64(base, direction + 8, LoadU64(base, from + 8));
  if (raised) StoreF32(base, direction + 4, LoadF32(base, direction + 4) + LoadF32(base, kRaisedY));
  ppc::Call(ctx, base, sub_82148500, direction, block, double{LoadF32(base, kSpriteScale)},
            double{kSpriteSize.Load(base, light)});
  return true;
}

}  // namespace

// Set-up. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820B5DE0) {
  const LightRef light(ctx.r3.u32);
  ppc::Call(ctx, base, sub_821618D8);
  ppc::Call(ctx, base, sub_82148340);
  kState.Store(base, light, kStateSetUp);
  kWord188.Store(base, light, 0);
  kCurrentView.Store(base, light, -1);
  SetDefaultDirection(base, light);
}

// Reset. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820B5FB0) {
  const LightRef light(ctx.r3.u32);
  if (kLoaded.Load(base, light) != 0) ppc::Call(ctx, base, sub_821484A8);
  ppc::Call(ctx, base, sub_8212BB98);
  ppc::Call(ctx, base, sub_8210D230, kStateSlots, kResetSlotCode, 0u);
  kEnabled.Store(base, light, 0);
  kLoaded.Store(base, light, 0);
  SetDefaultDirection(base, light);
  kState.Store(base, light, kStateReset);
  for (uint32_t view = 0; view < 2; ++view) {
    const uint32_t to = light + kViewDirection + kViewStride * view;
    StoreU64(base, to, LoadU64(base, light + kDefaultDirection));
    StoreU64(base, to + 8, LoadU64(base, light + kDefaultDirection + 8));
  }
}

// Marks the record loaded. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820B5EA8) {
  kState.Store(base, LightRef(ctx.r3.u32), kStateLoaded);
  ppc::Call(ctx, base, sub_8212BB98);
  ppc::Call(ctx, base, sub_8212BB98);
}

// Mesh pass A (kinds 0 and 1), the parameter shifted for a flagged view. r3 = record,
// r4 = viewport.
PPC_FUNC_IMPL(__imp__sub_820B60C0) {
  MeshPass(ctx, base, LightRef(ctx.r3.u32), ctx.r4.u32, 0, 0, true);
}

// Mesh pass B (kinds 4 and 5). r3 = record, r4 = viewport.
PPC_FUNC_IMPL(__imp__sub_820B6238) {
  MeshPass(ctx, base, LightRef(ctx.r3.u32), ctx.r4.u32, 4, 1, false);
}

// Sprite along the current direction. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820B6378) { Sprite(ctx, base, LightRef(ctx.r3.u32), false); }

// Sprite, then the immediate primitives. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820B6190) {
  if (Sprite(ctx, base, LightRef(ctx.r3.u32), false)) ppc::Call(ctx, base, sub_82161F80);
}

// Sprite with the direction raised. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820B62A8) {
  if (Sprite(ctx, base, LightRef(ctx.r3.u32), true)) ppc::Call(ctx, base, sub_8212BB98);
}
