// Light glows of a player's model: each light entry placed through a blend of two part frames
// and the rest frame, then the player's transform, and drawn as three flickering glow sprites
// along its aim.
#include "game/image_constants.h"
#include "game/world/effects/random_state.h"
#include "game/world/effects/world_render_state.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

// Player record fields.
constexpr uint32_t kPlayerTransform = 16, kPlayerModel = 144, kPlayerPartFrames = 3040;
constexpr uint32_t kPlayerLightSource = 13280, kPlayerLightByte = 15229;
// Model definition: the light table and its byte count.
constexpr uint32_t kModelLights = 8628, kModelLightCount = 8676;
// Light entry (48 bytes).
constexpr uint32_t kLightSize = 48, kLightAim = 16, kLightWeightA = 36, kLightWeightB = 40;
constexpr uint32_t kLightPartA = 44, kLightPartB = 45;

constexpr uint32_t kFlickerSeed = 484320;
constexpr uint32_t kRestFrame = 0x8268E610;

constexpr uint32_t kDarkest = 0x8200F9D8, kHalf = 0x820063D4;
constexpr uint32_t kColourHigh3 = 0x82010CB8, kColourHigh2 = 0x82010CB4, kColourLow3 = 0x82010CB0;
constexpr uint32_t kReach1 = 0x82010CA8, kReach2 = 0x82010CB0, kReach3 = 0x8200D8CC;
constexpr uint32_t kSize1 = 0x82010CAC, kSize2 = 0x8200FDF0, kSize3 = 0x8200F99C;
constexpr uint32_t kBrightness2 = 0x8200F970, kBrightness3 = 0x820063D8;

struct Frame {
  Vec3f row[3];
  Vec3f pos;
};
Frame LoadFrame(const uint8_t* base, uint32_t a) {
  return {{LoadVec3(base, a), LoadVec3(base, a + 16), LoadVec3(base, a + 32)},
          LoadVec3(base, a + 48)};
}
Vec3f Mul(const Vec3f& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
Vec3f Add(const Vec3f& a, const Vec3f& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
// v.x·row0 + v.y·row1 + v.z·row2, summed left to right.
Vec3f Rotate(const Frame& f, const Vec3f& v) {
  return Add(Add(Mul(f.row[0], v.x), Mul(f.row[1], v.y)), Mul(f.row[2], v.z));
}

// pos + v.x·row0 + v.y·row1 + v.z·row2, summed left to right.
Vec3f Place(const Frame& f, const Vec3f& v) {
  return Add(Add(Add(f.pos, Mul(f.row[0], v.x)), Mul(f.row[1], v.y)), Mul(f.row[2], v.z));
}

}  // namespace

// r3 = effect context, r4 = player record.
PPC_FUNC_IMPL(__imp__sub_820CBBD0) {
  const uint32_t context = ctx.r3.u32, player = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, 64);
  const uint32_t state = frame.local(0), position = frame.local(32), colour = frame.local(48);
  const uint32_t random = frame.local(24);
  ppc::Call(ctx, base, sub_820ABFC8, player + kPlayerLightSource, state, player,
            LoadU8(base, player + kPlayerLightByte), 0u);
  const Vec3f c = LoadVec3(base, state);
  const float brightness = LoadF32(base, state + 16);
  if (!(brightness > LoadF32(base, kDarkest))) return;
  const uint32_t list = context + world_render::kDrawItemLists +
                        world_render::kDrawItemListSize * LoadU32(base, state + 20);
  const Frame t = LoadFrame(base, player + kPlayerTransform);
  const uint32_t model = LoadU32(base, player + kPlayerModel);
  uint8_t n = LoadU8(base, model + kModelLightCount);
  uint32_t entry = LoadU32(base, model + kModelLights);

  const float h = LoadF32(base, kHalf), one = LoadF32(base, image::kOneFloat);
  struct Glow {
    Vec3f low, span;
    float reach, size, brightness, scale;
  };
  const auto range = [&](float low_scale, float high_scale) {
    const Vec3f low = Mul(c, low_scale), high = Mul(c, high_scale);
    return std::pair<Vec3f, Vec3f>{low, {high.x - low.x, high.y - low.y, high.z - low.z}};
  };
  const Vec3f low1 = Mul(c, h);
  const auto [low2, span2] = range(LoadF32(base, kColourHigh3), LoadF32(base, kColourHigh2));
  const auto [low3, span3] = range(LoadF32(base, kColourLow3), LoadF32(base, kColourHigh3));
  const float i1 = brightness * h, i2 = brightness * LoadF32(base, kBrightness2);
  const float i3 = brightness * LoadF32(base, kBrightness3);
  const Glow glows[3] = {
      {low1,
       {c.x - low1.x, c.y - low1.y, c.z - low1.z},
       LoadF32(base, kReach1),
       LoadF32(base, kSize1),
       brightness,
       i1},
      {low2, span2, LoadF32(base, kReach2), LoadF32(base, kSize2), i1, i2},
      {low3, span3, LoadF32(base, kReach3), LoadF32(base, kSize3), i2, i3},
  };
  if (n == 0) return;
  // The flicker generator starts from the context's seed word on every call; it lives only here.
  const uint32_t seed = LoadU32(base, context + kFlickerSeed);
  StoreU32(base, random, ~seed);
  StoreU32(base, random + 4, seed);
  const GuestRef<world_random::RandomState> generator(random);
  const Frame rest = {{LoadVec3(base, kRestFrame), LoadVec3(base, kRestFrame + 16),
                       LoadVec3(base, kRestFrame + 32)},
                      {}};
  for (; n != 0; --n, entry += kLightSize) {
    const float wa = LoadF32(base, entry + kLightWeightA),
                wb = LoadF32(base, entry + kLightWeightB);
    const float wr = one - (wa + wb);
    const Frame pa =
        LoadFrame(base, player + kPlayerPartFrames + 64 * LoadU8(base, entry + kLightPartA));
    const Frame pb =
        LoadFrame(base, player + kPlayerPartFrames + 64 * LoadU8(base, entry + kLightPartB));
    Frame blend;
    for (int i = 0; i < 3; ++i)
      blend.row[i] = Add(Add(Mul(pa.row[i], wa), Mul(pb.row[i], wb)), Mul(rest.row[i], wr));
    blend.pos = Add(Mul(pa.pos, wa), Mul(pb.pos, wb));
    const Vec3f p1 = Place(blend, LoadVec3(base, entry));
    const Vec3f d1 = Rotate(blend, LoadVec3(base, entry + kLightAim));
    const Vec3f pw = Place(t, p1);
    const Vec3f dw = Rotate(t, d1);
    for (const Glow& g : glows) {
      const float u = world_random::UnitValue(base, world_random::StepRandom(base, generator));
      StoreVec3(base, colour, Add(g.low, Mul(g.span, u)));
      StoreVec3(base, position, Add(pw, Mul(dw, g.reach)));
      ppc::Call(ctx, base, sub_8214ECC0, list, position, colour, double{g.size},
                double{g.brightness}, double{g.scale}, double{one});
    }
  }
}
