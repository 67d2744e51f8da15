// The contact trail of one body: the rate from its speed, the edge, the sound and the nudge.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

struct V3 {
  float x, y, z;
};

class ContactTrailTest : public GuestTest {
 protected:
  ContactTrailTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x8200FA40, 5.0f);
    PlaceF32(0x8202C4F0, 0.25f);
    PlaceF32(0x825E6C58, 0.75f);
    state = Alloc(0x76430);
    const V3 faces[6] = {{1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (uint32_t k = 0; k < 6; ++k)
      PlaceVec3(state + 0x76350 + 16 * k, faces[k].x, faces[k].y, faces[k].z);
    body = Alloc(0xC00);
    const uint32_t frame = Alloc(64), raised = Alloc(0xA70), floor = Alloc(0x40);
    for (uint32_t i = 0; i < 4; ++i) {
      for (uint32_t j = 0; j < 4; ++j) {
        PlaceF32(frame + 16 * i + 4 * j, i == j && i < 3 ? 1.0f : 0.0f);
        PlaceF32(body + 112 + 16 * i + 4 * j, i == j && i < 3 ? 1.0f : 0.0f);
      }
    }
    PlaceVec3(frame + 48, 10, 0, 0);
    PlaceVec3(body + 112 + 48, -10, 0, 0);
    PlaceU32(body + 0x204, frame);
    PlaceVec3(body + 176, 3, 4, 0);  // speed 5
    PlaceVec3(body + 208, 0, 0, 0);
    PlaceU32(body + 0xA68, raised);
    PlaceF32(raised + 0xA6C, 2.0f);
    PlaceU32(body + 0xA64, floor);
    PlaceF32(floor + 0x34, 0.25f);
    PlaceVec3(body + 0x1D0, -1, -1, -2);
    PlaceVec3(body + 0x1E0, 1, 1, 2);
    PlaceVec3(body + 0x160, 11, 0.5f, 0.5f);
    PlaceU8(body + 0x191, 3);
    PlaceU8(body + 0x257, 0x41);
    table = Alloc(16);
  }
  uint32_t state = 0, body = 0, table = 0;
};

TEST_F(ContactTrailTest, TrailFollowsTheBodysSpeed) {
  struct Case {
    const char* what;
    uint8_t surface_allows;
    float s0, s1, rate_scale;
    V3 w;
    int8_t kind;
    uint8_t sound_switch;
    bool trail, sound, nudged;
    float rate, height;
    V3 start, segment;
  } cases[] = {
      {"kind 3: height, no sound",
       1,
       1,
       9,
       0.5f,
       {2, 0, 0.5f},
       3,
       1,
       true,
       false,
       false,
       2.0f,
       2.25f,
       {10.75f, 0.375f, -1.5f},
       {0, 0, 48}},
      {"kind 1: sound at the unmoved start, then the nudge",
       1,
       1,
       9,
       0.5f,
       {2, 0, 0.5f},
       1,
       1,
       true,
       true,
       true,
       2.0f,
       2.25f,
       {10.75f, 1.375f, -1.5f},
       {0, 0, 48}},
      {"kind 1, sound switched off",
       1,
       1,
       9,
       0.5f,
       {2, 0, 0.5f},
       1,
       0,
       true,
       false,
       true,
       2.0f,
       2.25f,
       {10.75f, 1.375f, -1.5f},
       {0, 0, 48}},
      {"kind 0: no height; at or above s1 the top value",
       1,
       1,
       5,
       0.5f,
       {-1, 0, -0.5f},
       0,
       1,
       true,
       false,
       false,
       3.0f,
       0.0f,
       {10.75f, 0.375f, 1.5f},
       {0, 0, -3}},
      {"a direction along the edge: a zero vector",
       1,
       1,
       9,
       0.5f,
       {0, 0, 1},
       0,
       1,
       true,
       false,
       false,
       2.0f,
       0.0f,
       {10.75f, 0.375f, -1.5f},
       {0, 0, 0}},
      {"the surface forbids it", 0, 1, 9, 0.5f, {1, 0, 0}, 1, 1, false, false, false, 0, 0, {}, {}},
      {"slower than s0", 1, 5, 9, 0.5f, {1, 0, 0}, 1, 1, false, false, false, 0, 0, {}, {}},
      {"no rate", 1, 1, 9, 0.0f, {1, 0, 0}, 1, 1, false, false, false, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(0x8200E4B5 + 16 * 3, c.surface_allows);
    PlaceF32(table, c.s0);
    PlaceF32(table + 4, c.s1);
    PlaceF32(table + 8, 2.0f);
    PlaceF32(table + 12, 6.0f);
    PlaceF32(state + 0x76424, c.rate_scale);
    PlaceVec3(body + 0x170, c.w.x, c.w.y, c.w.z);
    PlaceU8(body + 0x270, static_cast<uint8_t>(c.kind));
    PlaceU8(0x828BA56F, c.sound_switch);

    V3 start{}, segment{}, source{}, sound_at{};
    GuestDouble trail(0x820B2C88, [&](PPCContext& x, uint8_t* b) {
      auto load = [&](uint32_t at) {
        return V3{rex::LoadF32(b, at), rex::LoadF32(b, at + 4), rex::LoadF32(b, at + 8)};
      };
      start = load(x.r4.u32);
      segment = load(x.r5.u32);
      source = load(x.r6.u32);
    });
    GuestDouble sound(0x822A93A0, [&](PPCContext& x, uint8_t* b) {
      sound_at = {rex::LoadF32(b, x.r4.u32), rex::LoadF32(b, x.r4.u32 + 4),
                  rex::LoadF32(b, x.r4.u32 + 8)};
    });
    // The nudge as the view code has it, here lifting the point by 1.
    GuestDouble nudge(0x820B0AE0, [](PPCContext& x, uint8_t* b) {
      for (uint32_t k = 0; k < 16; k += 4)
        rex::StoreU32(b, x.r3.u32 + k, rex::LoadU32(b, x.r4.u32 + k));
      rex::StoreF32(b, x.r3.u32 + 4, rex::LoadF32(b, x.r4.u32 + 4) + 1.0f);
    });
    ctx.r3.u64 = state;
    ctx.r4.u64 = body;
    ctx.r5.u64 = table;
    sub_820B43B8(ctx, base());

    ASSERT_EQ(trail.count(), c.trail ? 1u : 0u);
    EXPECT_EQ(sound.count(), c.sound ? 1u : 0u);
    EXPECT_EQ(nudge.count(), c.nudged ? 1u : 0u);
    if (!c.trail) continue;
    const auto& call = trail.calls()[0];
    EXPECT_EQ(call.u32(3), state);
    EXPECT_EQ(call.u32(9), 0x41u);
    EXPECT_EQ(call.f[1], double{c.rate});
    EXPECT_EQ(call.f[2], double{c.height});
    EXPECT_EQ(start.x, c.start.x);
    EXPECT_EQ(start.y, c.start.y);
    EXPECT_EQ(start.z, c.start.z);
    EXPECT_EQ(segment.x, c.segment.x);
    EXPECT_EQ(segment.y, c.segment.y);
    EXPECT_EQ(segment.z, c.segment.z);
    EXPECT_EQ(source.x, 2.25f);
    EXPECT_EQ(source.y, 3.0f);
    if (c.sound) {
      EXPECT_EQ(sound.calls()[0].u32(3), 0x8267E0A0u);
      EXPECT_EQ(sound.calls()[0].u32(5), body);
      EXPECT_EQ(sound_at.y, 0.375f);
    }
  }
}

}  // namespace
