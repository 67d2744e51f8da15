// One player's view of the race world's effects: the effect textures, particle systems, sprite
// lists and entry-effect lists, the draw records, the flash and tint fills, the interface and
// the state overlay.
#include "game/image_constants.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kRenderState = 0x82923170, kMasterSwitch = 0x829231D4;
constexpr uint32_t kRaceClock = 0x82AB6FA4, kTintSwitch = 0x82D12FE1;

// Render-side world record fields.
constexpr uint32_t kSpriteLists = 16, kSpriteListSize = 12, kSpriteListCount = 4;
constexpr uint32_t kEffectTextures = 10320, kEffectTextureSize = 57664, kEffectTextureCount = 5;
constexpr uint32_t kDrawRecords = 298640, kDrawRecordSize = 240, kDrawRecordCount = 6;
constexpr uint32_t kEntryEffects = 484096, kEntryEffectCount = 484164;
constexpr uint32_t kSpriteTextures = 484336, kEntryListTextures = 484352;
constexpr uint32_t kRotatedTextureB = 484368, kRotatedTextureA = 484372;
constexpr uint32_t kEntryEffectBlock = 192, kRotatedList = 16;

constexpr uint32_t kPlayerRecords = 0x82CE0030, kPlayerRecordSize = 19200;
constexpr uint32_t kPlayerEffects = 15219, kPlayerSim = 18240, kPlayerOverlayRecord = 14368;
constexpr uint32_t kFlashStart = 24228, kFlashStrength = 24236;
constexpr uint32_t kOverlayByte = 14613;

constexpr uint32_t kViewStates = 0x82873940, kViewStateSize = 11920;
constexpr uint32_t kViewFlags = 11856, kViewStateObject = 4, kStateKey = 8;
constexpr uint64_t kEffectsViewBit = 1ull << 11;
constexpr uint64_t kOverlayKey = 0xBA38E82BC05AEFD0ull, kPlayerOverlayKey = 0xBA38E873F7DDDE52ull;

constexpr uint32_t kFlashLength = 0x8200E7E0, kFlashDelay = 0x8200FD38;
constexpr uint32_t kFlashRed = 0x82009594, kFlashGreen = 0x8200FDF4, kTintAlpha = 0x8200ED80;

float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }

void Fill(PPCContext& ctx, uint8_t* base, float r, float g, float b, float a) {
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t colour = frame.local();
  StoreVec3(base, colour, {r, g, b});
  StoreF32(base, colour + 12, a);
  ppc::Call(ctx, base, sub_82142CD8, kRenderState, colour, 1u);
}

// Each listed entry mesh in order; the count is read again after each.
template <typename Draw>
void ForEachEntryEffect(uint8_t* base, uint32_t world, Draw draw) {
  if (static_cast<int32_t>(LoadU32(base, world + kEntryEffectCount)) < 1) return;
  uint32_t m = 0;
  do {
    draw(LoadU32(base, LoadU32(base, world + kEntryEffects + 4 * m) + kEntryEffectBlock));
    ++m;
  } while (static_cast<int32_t>(m) <
           static_cast<int32_t>(LoadU32(base, world + kEntryEffectCount)));
}

}  // namespace

// r3 = render-side world record, r4 = player slot.
PPC_FUNC_IMPL(__imp__sub_820C8E48) {
  const uint32_t world = ctx.r3.u32, slot = ctx.r4.u32;
  if (LoadU8(base, kMasterSwitch) == 0) return;
  const uint32_t player = kPlayerRecords + kPlayerRecordSize * slot;
  const uint32_t view = kViewStates + kViewStateSize * slot;
  const uint8_t effects = LoadU8(base, player + kPlayerEffects);
  const uint32_t variant = (LoadU64(base, view + kViewFlags) & kEffectsViewBit) != 0 ? 1 : 0;

  if (effects != 0) {
    ppc::Call(ctx, base, sub_82169E00);
    for (uint32_t k = 0; k < kEffectTextureCount; ++k)
      ppc::Call(ctx, base, sub_8214FB98, world + kEffectTextures + kEffectTextureSize * k);
    ppc::Call(ctx, base, sub_82169F70);
  }
  ppc::Call(ctx, base, effects != 0 ? sub_820B11F0 : sub_820B13D0, world, variant);
  ppc::Call(ctx, base, sub_82174CA0);
  for (uint32_t k = 0; k < kSpriteListCount; ++k)
    ppc::Call(ctx, base, sub_82168B98, world + kSpriteLists + kSpriteListSize * k,
              LoadU32(base, world + kSpriteTextures + 4 * k));
  ForEachEntryEffect(base, world, [&](uint32_t block) {
    for (uint32_t j : {0u, 1u, 3u})
      ppc::Call(ctx, base, sub_821685F0, block + 8 * j,
                LoadU32(base, world + kEntryListTextures + 4 * j));
  });
  ForEachEntryEffect(base, world, [&](uint32_t block) {
    ppc::Call(ctx, base, sub_82169138, block + kRotatedList,
              LoadU32(base, world + kRotatedTextureA), LoadU32(base, world + kRotatedTextureB));
  });
  ppc::Call(ctx, base, sub_82174CA8);
  ppc::Call(ctx, base, sub_82164220, slot, effects);
  for (uint32_t k = 0; k < kDrawRecordCount; ++k)
    ppc::Call(ctx, base, sub_821646B8, world + kDrawRecords + kDrawRecordSize * k);
  ppc::Call(ctx, base, sub_821646C0);

  const float k0 = F(base, image::kZeroFloat), one = F(base, image::kOneFloat);
  if (effects != 0) {
    const uint32_t sim = LoadU32(base, player + kPlayerSim);
    const float t0 = F(base, sim + kFlashStart);
    if (t0 > k0) {
      const float s = F(base, sim + kFlashStrength);
      const float elapsed = F(base, kRaceClock) - t0;
      const float length = s * F(base, kFlashLength);
      const float o = elapsed - F(base, kFlashDelay);
      if (!(o < k0) && !(o >= length)) {
        const float d = length - o;
        const float q = one / length;
        const float a = q * d;
        Fill(ctx, base, F(base, kFlashRed), F(base, kFlashGreen), one, s * (a * a));
      }
    }
  }
  if (LoadU8(base, kTintSwitch) != 0) Fill(ctx, base, k0, k0, one, F(base, kTintAlpha));
  ppc::Call(ctx, base, sub_820B4BC0, world);

  const uint32_t state = LoadU32(base, view + kViewStateObject);
  if (state == 0) return;
  const uint64_t key = LoadU64(base, state + kStateKey);
  const uint32_t holder = LoadU32(base, player + kPlayerOverlayRecord);
  if (key == kOverlayKey ||
      (key == kPlayerOverlayKey && holder != 0 && LoadU8(base, holder + kOverlayByte) != 0)) {
    ppc::Call(ctx, base, sub_820B0F48, world, slot);
  }
}
