// One burst around an object: the owner's instance and the view trigger, the two emitter
// entries' sprite counts along the size curve, the scatter count, the ring and the fixed shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/world/effects/random_state.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x8281E420, kWorld = 0x827A7DD0, kMgo = 0x828465E0;
constexpr uint32_t kPlain = 0x825E6E70, kOwned = 0x825E6E00;

struct Sprite {
  uint32_t batch;
  float x, y, z;
  double size;
};

class BurstEffectTest : public GuestTest {
 protected:
  BurstEffectTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200D630, 100.0f);  // mass threshold
    PlaceF32(0x8200D56C, 2.0f);
    PlaceF32(0x8200FA08, 0.5f);
    PlaceF32(0x825E20A4, 50.0f);  // view distance
    PlaceF32(0x8200D098, -1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF32(0x8200D55C, 1.0f);
    PlaceF32(0x82009594, 4.0f);  // peak factor of the size curve
    PlaceF32(0x825E6DFC, 0.5f);  // scatter threshold
    PlaceF32(0x82010DE8, 0.25f);
    PlaceF32(0x82010DE4, 0.75f);
    PlaceF32(0x825F312C, 0.5f);
    PlaceF32(0x825E6AD0, 0.0f);  // ring angle step: every direction is (0, 0, r)
    PlaceF32(kWorld + 484384, 10.0f);
    PlaceF32(kMgo + 128, 42.0f);
    PlaceF32(kMgo + 187936, 2.0f);
    PlaceF32(kMgo + 187964, 1.0f);        // quaternion (0, 0, 0, 1): forward +z
    PlaceVec3(kMgo + 187968, 1, 2, -7);   // camera 10 behind the object
    PlaceU32(kRecord + 240, 0x01234567);  // seed
    PlaceU32(kRecord + 244, 0x89ABCDEF);
    // Emitter entries: size base 1 and swing 2; no radius, so every sprite sits at W.
    for (uint32_t t : {kPlain, kOwned}) {
      for (uint32_t e = t; e < t + 112; e += 56) {
        PlaceF32(e + 8, 1.0f);
        PlaceF32(e + 12, 2.0f);
      }
    }
    PlaceU32(kPlain, 2);
    PlaceU32(kPlain + 4, 3);
    PlaceU32(kPlain + 56, 4);
    PlaceU32(kPlain + 60, 1);
    PlaceU32(kOwned + 4, 0);
    PlaceU32(kOwned + 60, static_cast<uint32_t>(-1));

    frame = Alloc(64);
    const float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    for (uint32_t i = 0; i < 16; ++i) PlaceF32(frame + 4 * i, rows[i]);
    box = Alloc(32);
    PlaceVec3(box, -1, -1, -1);
    PlaceVec3(box + 16, 1, 1, 1);
    drift = Alloc(16);
    object = Alloc(6916);
    aux = Alloc(13016);
    model = Alloc(64);
    player = Alloc(15484);
    PlaceU32(object + 2664, aux);
    PlaceU32(object + 2660, model);
    PlaceU32(object + 6912, player);
    PlaceVec3(model + 48, 7, 8, 9);
    PlaceU8(player + 15480, 1);
    PlaceU8(0x82CC8910 + 1, 2);
    PlaceF32(0x82CC88F0 + 4, 2.0f);
    PlaceF32(0x82AA5360 + 8, 3.0f);
    PlaceF32(0x82AA5258 + 8, 1.5f);
  }
  void Run(uint64_t flag, uint32_t sim, double ts) {
    ctx.r9.u64 = flag;
    ctx.r10.u64 = sim;
    ctx.f2.f64 = ts;
    ctx.r3.u64 = kRecord;
    ctx.r4.u64 = frame;
    ctx.r5.u64 = box;
    ctx.r6.u64 = drift;
    sub_820CDD50(ctx, base());
  }

  uint32_t frame = 0, box = 0, drift = 0, object = 0, aux = 0, model = 0, player = 0;
  uint32_t template_word = 0, instance = 0;
  int refuse_at = -1;
  std::vector<Sprite> sprites;
  std::vector<uint32_t> types;  // effect types handed to the velocity emitter
  std::vector<float> shape_position;
  std::vector<float> directions;  // z of each direction handed to the velocity emitter
  GuestDouble pick{0x820B6B68, [this](PPCContext& x, uint8_t*) { SetResult(x, template_word); }};
  GuestDouble start{0x821834C8, [this](PPCContext& x, uint8_t*) { SetResult(x, instance); }};
  GuestDouble place{0x8216E410};
  GuestDouble acos{0x8259C108, [](PPCContext& x, uint8_t*) { SetFloatResult(x, 0.0); }};
  GuestDouble trigger{0x82173A78};
  GuestDouble sine{0x8259C328,
                   [](PPCContext& x, uint8_t*) { SetFloatResult(x, std::sin(x.f1.f64)); }};
  GuestDouble cosine{0x8259C400,
                     [](PPCContext& x, uint8_t*) { SetFloatResult(x, std::cos(x.f1.f64)); }};
  GuestDouble draw{0x820B0758, [](PPCContext& x, uint8_t* m) {
                     for (uint32_t i = 0; i < 3; ++i)  // the box minimum
                       rex::StoreF32(m, x.r3.u32 + 4 * i, rex::LoadF32(m, x.r4.u32 + 4 * i));
                   }};
  GuestDouble queue{
      0x8214D788, [this](PPCContext& x, uint8_t* m) {
        sprites.push_back({x.r3.u32, rex::LoadF32(m, x.r4.u32), rex::LoadF32(m, x.r4.u32 + 4),
                           rex::LoadF32(m, x.r4.u32 + 8), x.f1.f64});
        SetResult(x, static_cast<int>(sprites.size()) == refuse_at ? 0x100u : 1u);
      }};
  GuestDouble piece{0x820B7058};
  GuestDouble velocity{0x820B1C70, [this](PPCContext& x, uint8_t* m) {
                         types.push_back(x.r7.u32);
                         directions.push_back(rex::LoadF32(m, x.r5.u32 + 8));
                         shape_position = {rex::LoadF32(m, x.r4.u32), rex::LoadF32(m, x.r4.u32 + 4),
                                           rex::LoadF32(m, x.r4.u32 + 8)};
                       }};
  GuestDouble segment{0x820B31D0};
  GuestDouble spray{0x820B2790};
};

TEST_F(BurstEffectTest, EmitterEntriesFollowTheSizeCurveAndRefusalsEndOnlyTheirEntry) {
  refuse_at = 2;
  Run(0x100, 0, 1.0);  // only the low byte counts: the plain table
  // Entry 0: three sprites, the second refused; entry 1: one sprite at the curve's start.
  ASSERT_EQ(sprites.size(), 3u);
  EXPECT_EQ(sprites[0].batch, kWorld + 80 + 2 * 256);
  EXPECT_EQ(sprites[0].size, 11.0);
  EXPECT_EQ(sprites[1].size, 14.5);  // t = 0.5: 2 * (0.5 * 4 - 0.25) + 1 + 10
  EXPECT_EQ(sprites[2].batch, kWorld + 80 + 4 * 256);
  EXPECT_EQ(sprites[2].size, 11.0);
  // W is the box's centre: y from the upper corner.
  EXPECT_EQ(sprites[0].x, 1.0f);
  EXPECT_EQ(sprites[0].y, 3.0f);
  EXPECT_EQ(sprites[0].z, 3.0f);
  EXPECT_EQ(pick.count(), 0u);
  EXPECT_EQ(trigger.count(), 0u);
  EXPECT_EQ(U32(kRecord + 248), U32(kMgo + 128));
  // No ring; the shapes take the last sprite's position.
  EXPECT_EQ(types, (std::vector<uint32_t>{13, 14, 15, 16}));
  EXPECT_EQ(shape_position, (std::vector<float>{1, 3, 3}));
  EXPECT_EQ(segment.count(), 2u + 1u);
  EXPECT_EQ(spray.count(), 1u);
}

TEST_F(BurstEffectTest, OwnerInstanceAndViewTrigger) {
  struct Case {
    const char* what;
    uint32_t template_word, instance;
    uint64_t flag;
    float view_distance;
    double ts;
    bool stored, mark_cleared, triggered;
  };
  const Case cases[] = {
      {"started, flagged, close", 0x55, 0x40001000, 1, 50, 1.0, true, true, true},
      {"no template: nothing started", 0, 0, 1, 50, 1.0, false, false, true},
      {"start failed: mark still cleared", 0x55, 0, 1, 50, 1.0, false, true, true},
      {"unflagged keeps the mark; too far", 0x55, 0x40001000, 0, 5, 1.0, true, false, false},
      {"small time scale on a light object", 0x55, 0x40001000, 0, 50, 0.25, true, false, false},
  };
  for (const Case& k : cases) {
    template_word = k.template_word;
    instance = k.instance;
    if (k.instance != 0) PlaceU32(k.instance + 52, 0);
    PlaceU32(aux + 13008, 0);
    rex::StoreU16(base(), aux + 13012, 0xBEEF);
    PlaceF32(0x825E20A4, k.view_distance);
    PlaceU32(0x82A49A30 + 16, 0xA1);
    PlaceU32(0x82A49A30 + 108, 0);
    const size_t triggers = trigger.count();
    Run(k.flag, object, k.ts);
    EXPECT_EQ(F32(aux + 12968), static_cast<float>(k.ts)) << k.what;
    EXPECT_EQ(U32(aux + 13008), k.stored ? k.instance : 0u) << k.what;
    if (k.stored) {
      EXPECT_EQ(U32(k.instance + 52), model + 48) << k.what;
    }
    EXPECT_EQ(rex::LoadU16(base(), aux + 13012), k.mark_cleared ? 0 : 0xBEEF) << k.what;
    EXPECT_EQ(trigger.count() - triggers, k.triggered ? 1u : 0u) << k.what;
    EXPECT_EQ(U32(0x82A49A30 + 108), k.triggered ? 0xA1u : 0u) << k.what;
  }
}

TEST_F(BurstEffectTest, ScatterCountFromItsBounds) {
  struct Case {
    const char* what;
    int32_t hi, lo;
    double ts;
    bool draws;
    uint32_t pieces;  // when no draw
  };
  const Case cases[] = {
      {"equal bounds: the lower one, no draw", 3, 3, 1.0, false, 3},
      {"upper below lower: the lower one", 1, 2, 1.0, false, 2},
      {"zero: nothing added", 0, 0, 1.0, false, 0},
      {"below the time threshold: no pass", 5, 2, 0.25, false, 0},
      {"a random count in the range", 5, 2, 1.0, true, 0},
  };
  for (const Case& k : cases) {
    PlaceU32(0x825E6DF4, static_cast<uint32_t>(k.hi));
    PlaceU32(0x825E6DF8, static_cast<uint32_t>(k.lo));
    const uint32_t s0 = U32(kRecord + 240), s1 = U32(kRecord + 244);
    const size_t before = piece.count();
    Run(0, 0, k.ts);
    uint32_t want = k.pieces;
    if (k.draws) {
      const uint32_t copy = Alloc(8);
      PlaceU32(copy, s0);
      PlaceU32(copy + 4, s1);
      const uint32_t r =
          world_random::StepRandom(base(), rex::GuestRef<world_random::RandomState>(copy));
      want = 2 + r % 4;
      EXPECT_EQ(U32(kRecord + 240), r) << k.what;
    } else {
      EXPECT_EQ(U32(kRecord + 240), s0) << k.what;
    }
    EXPECT_EQ(piece.count() - before, want) << k.what;
  }
  // The pass below the threshold ran last but one; the angle statics were filled by the first.
  EXPECT_EQ(F32(0x8281E5C4), 0.25f);
  EXPECT_EQ(U32(0x8281E5C8) & 0x7F, 0x7Fu);
}

TEST_F(BurstEffectTest, StaticsWaitForTheirFirstUse) {
  PlaceF32(0x8200F9B8, 2.0f);
  Run(0, 0, 0.25);
  EXPECT_EQ(U32(0x8281E5C8), 0x7Cu);  // the shape vectors only
  PlaceF32(0x8200F9B8, 9.0f);
  PlaceU32(0x825E6DF4, 0);
  PlaceU32(0x825E6DF8, 0);
  Run(0, 0, 1.0);
  EXPECT_EQ(U32(0x8281E5C8), 0x7Fu);
  EXPECT_EQ(F32(0x8281E570 + 4), 2.0f);  // filled on the first call, not read again
}

TEST_F(BurstEffectTest, RingOfOneHundredAndFiftyAroundAnOwnedObject) {
  template_word = 0;
  Run(1, object, 1.0);  // the owned table: no sprites
  EXPECT_TRUE(sprites.empty());
  ASSERT_EQ(types.size(), 150u + 4u);
  for (size_t i = 0; i < 150; ++i) EXPECT_EQ(types[i], 34u) << i;
  // Radius (1 / 0.5) * (3 * 2) / (2 * 1.5) = 4, handed as the direction (0, 0, 4).
  EXPECT_EQ(directions[0], 4.0f);
  EXPECT_EQ(directions[149], 4.0f);
  EXPECT_EQ(types[150], 13u);
  EXPECT_EQ(shape_position, (std::vector<float>{1, 2, 3}));
}

}  // namespace
