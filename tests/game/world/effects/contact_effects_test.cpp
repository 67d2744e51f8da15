// Contact effects of two bodies: face and edge choice, the emitters' arguments and the sound.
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

class ContactTest : public GuestTest {
 protected:
  ContactTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200FA40, 5.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8202C4F0, 0.25f);
    PlaceF32(0x8200F994, 3.5f);
    PlaceF32(0x8200DB58, 4.5f);
    PlaceF32(0x8200F990, 5.5f);
    PlaceVec3(0x825E6970, 0.125f, 0.25f, -0.5f);
    PlaceF32(0x8267E160, 0.75f);
    PlaceF32(0x8267E164, 1.25f);
    state = Alloc(0x76430);
    PlaceF32(state + 0x76420, 6.25f);
    const V3 faces[6] = {{1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (uint32_t k = 0; k < 6; ++k)
      PlaceVec3(state + 0x76350 + 16 * k, faces[k].x, faces[k].y, faces[k].z);
    a = MakeBody({0, 0, 0}, {0, 2, 0}, 1.0f, 0.25f);
    b = MakeBody({10, 0, 0}, {1, 0, 0}, 2.0f, 0.5f);
    PlaceVec3(b + 0x1D0, -1, -1, -2);
    PlaceVec3(b + 0x1E0, 1, 1, 2);
    PlaceF32(a + 0xBC, 9.0f);
    contact = Alloc(0x30);
    shape_a = Alloc(16);
    shape_b = Alloc(16);
    PlaceU32(contact + 0x24, shape_a);
    PlaceU32(contact + 0x28, shape_b);
  }
  // A body with an identity frame at `position`, a linear rate and no turn.
  uint32_t MakeBody(V3 position, V3 rate, float raise, float ground) {
    const uint32_t body = Alloc(0xC00), frame = Alloc(64), raised = Alloc(0xA70),
                   floor = Alloc(0x40);
    for (uint32_t i = 0; i < 4; ++i) {
      for (uint32_t j = 0; j < 4; ++j) {
        PlaceF32(frame + 16 * i + 4 * j, i == j && i < 3 ? 1.0f : 0.0f);
        PlaceF32(body + 112 + 16 * i + 4 * j, i == j && i < 3 ? 1.0f : 0.0f);
      }
    }
    PlaceVec3(frame + 48, position.x, position.y, position.z);
    PlaceVec3(body + 112 + 48, -position.x, -position.y, -position.z);
    PlaceU32(body + 0x204, frame);
    PlaceVec3(body + 176, rate.x, rate.y, rate.z);
    PlaceVec3(body + 208, 0, 0, 0);
    PlaceU32(body + 0xA68, raised);
    PlaceF32(raised + 0xA6C, raise);
    PlaceU32(body + 0xA64, floor);
    PlaceF32(floor + 0x34, ground);
    return body;
  }
  uint32_t state = 0, a = 0, b = 0, contact = 0, shape_a = 0, shape_b = 0;
};

TEST_F(ContactTest, TrailBurstSprayMarkAndSound) {
  struct Case {
    const char* what;
    V3 p, n;
    float ground_a, ground_b;
    uint8_t type_a, type_b, two_views;
    V3 start, segment;
    float height;
    uint32_t sound;
    float level;
  } cases[] = {
      {"face 0, against the normal: starts at the second end",
       {11, 0.5f, 0.5f},
       {0, 0, 1},
       0.25f,
       0.5f,
       0,
       0,
       0,
       {10.75f, 0.375f, -1.5f},
       {0, 0, 3},
       1.625f,
       8,
       2.5f},
      {"face 0, along the normal",
       {11, 0.5f, 0.5f},
       {0, 0, -1},
       0.25f,
       0.5f,
       1,
       3,
       0,
       {10.75f, 0.375f, 1.5f},
       {0, 0, -3},
       1.625f,
       8,
       2.5f},
      {"face 5, a loud shape second",
       {10.25f, 0.5f, 1.875f},
       {1, 0, 0},
       0.25f,
       0.5f,
       0,
       2,
       0,
       {9.25f, 0.375f, 1.5f},
       {1.5f, 0, 0},
       1.625f,
       5,
       2.5f * 0.75f},
      {"no face passes: face 0; a loud shape first, two views",
       {10, 0, 0},
       {0, 0, 1},
       0.25f,
       0.5f,
       2,
       0,
       1,
       {10.75f, 0, -1.5f},
       {0, 0, 3},
       0.5f * (1.5f + 0.75f),
       5,
       2.5f * 1.25f},
      {"A above the limit: B's height",
       {11, 0.5f, 0.5f},
       {0, 0, 1},
       -10,
       0.5f,
       0,
       0,
       0,
       {10.75f, 0.375f, -1.5f},
       {0, 0, 3},
       2.0f,
       8,
       2.5f},
      {"only B above it: A's height",
       {11, 0.5f, 0.5f},
       {0, 0, 1},
       0.25f,
       -10,
       0,
       0,
       0,
       {10.75f, 0.375f, -1.5f},
       {0, 0, 3},
       1.25f,
       8,
       2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceVec3(contact, c.p.x, c.p.y, c.p.z);
    PlaceVec3(contact + 0x10, c.n.x, c.n.y, c.n.z);
    PlaceF32(contact + 0x20, 2.5f);
    PlaceF32(rex::LoadU32(base(), a + 0xA64) + 0x34, c.ground_a);
    PlaceF32(rex::LoadU32(base(), b + 0xA64) + 0x34, c.ground_b);
    PlaceU8(shape_a + 0x0C, c.type_a);
    PlaceU8(shape_b + 0x0C, c.type_b);
    PlaceU8(0x828465E0 + 0x73F8F, c.two_views);

    V3 start{}, segment{}, rate_a{};
    GuestDouble trail(0x820B2C88, [&](PPCContext& x, uint8_t* bs) {
      auto load = [&](uint32_t at) {
        return V3{rex::LoadF32(bs, at), rex::LoadF32(bs, at + 4), rex::LoadF32(bs, at + 8)};
      };
      start = load(x.r4.u32);
      segment = load(x.r5.u32);
      rate_a = load(x.r6.u32);
    });
    GuestDouble composite(0x820B3600);
    GuestDouble spray(0x820B1C70);
    GuestDouble mark(0x8215FAC8);
    uint32_t sound_id = 0;
    V3 sound_at{};
    GuestDouble fill(0x822BB310, [&](PPCContext& x, uint8_t* bs) {
      sound_id = rex::LoadU32(bs, x.r4.u32);
      sound_at = {rex::LoadF32(bs, x.r5.u32), rex::LoadF32(bs, x.r5.u32 + 4),
                  rex::LoadF32(bs, x.r5.u32 + 8)};
      EXPECT_EQ(rex::LoadU32(bs, x.r3.u32), 0x8200FDD8u);
      EXPECT_EQ(rex::LoadU32(bs, x.r3.u32 + 0x20), 0x8200ED6Cu);
      EXPECT_EQ(rex::LoadU32(bs, x.r3.u32 + 0x30), 0x8200ED6Cu);
      EXPECT_EQ(rex::LoadU8(bs, x.r3.u32 + 0x2C), 0);
      EXPECT_EQ(rex::LoadU8(bs, x.r3.u32 + 0x3C), 0);
    });
    GuestDouble queue(0x822CE270);
    ctx.r3.u64 = state;
    ctx.r4.u64 = a;
    ctx.r5.u64 = b;
    ctx.r6.u64 = contact;
    sub_820B4E78(ctx, base());

    ASSERT_EQ(trail.count(), 1u);
    EXPECT_EQ(trail.calls()[0].u32(3), state);
    EXPECT_EQ(trail.calls()[0].u32(9), 0u);
    EXPECT_EQ(trail.calls()[0].f[1], 3.5);
    EXPECT_EQ(trail.calls()[0].f[2], double{c.height});
    EXPECT_EQ(start.x, c.start.x);
    EXPECT_EQ(start.y, c.start.y);
    EXPECT_EQ(start.z, c.start.z);
    EXPECT_EQ(segment.x, c.segment.x);
    EXPECT_EQ(segment.y, c.segment.y);
    EXPECT_EQ(segment.z, c.segment.z);
    EXPECT_EQ(rate_a.y, 2.0f);  // body A's rate at the point

    ASSERT_EQ(composite.count(), 1u);
    const auto& burst = composite.calls()[0];
    EXPECT_EQ(burst.u32(7), 0x8268E5F0u);
    EXPECT_EQ(burst.f[1], 4.5);
    EXPECT_EQ(burst.f[2], double{c.height});
    EXPECT_EQ(F32(burst.u32(10)), 0.5f);
    EXPECT_EQ(F32(burst.u32(10) + 4), 0.5f);
    EXPECT_EQ(F32(burst.u32(4)), c.p.x + 0.125f);
    ASSERT_EQ(spray.count(), 1u);
    EXPECT_EQ(spray.calls()[0].u32(4), burst.u32(4));
    EXPECT_EQ(spray.calls()[0].u32(5), burst.u32(5));
    EXPECT_EQ(spray.calls()[0].u32(6), burst.u32(6));
    EXPECT_EQ(spray.calls()[0].u32(7), 19u);
    EXPECT_EQ(spray.calls()[0].u32(9), burst.u32(10));
    EXPECT_EQ(spray.calls()[0].f[1], 5.5);
    EXPECT_EQ(spray.calls()[0].f[2], 1.0);
    ASSERT_EQ(mark.count(), 1u);
    EXPECT_EQ(mark.calls()[0].u32(3), state + 0x762E0);
    EXPECT_EQ(mark.calls()[0].u32(4), a);
    EXPECT_EQ(mark.calls()[0].u32(5), b);
    EXPECT_EQ(mark.calls()[0].u32(6), contact);
    EXPECT_EQ(mark.calls()[0].f[1], 6.25);

    ASSERT_EQ(fill.count(), 1u);
    EXPECT_EQ(sound_id, c.sound);
    EXPECT_EQ(sound_at.y, c.p.y + 0.25f);
    EXPECT_EQ(fill.calls()[0].u32(8), 0u);
    EXPECT_EQ(fill.calls()[0].f[1], 9.0);
    EXPECT_EQ(fill.calls()[0].f[2], double{c.level});
    ASSERT_EQ(queue.count(), 1u);
    EXPECT_EQ(queue.calls()[0].u32(3), 0x8267E5F0u);
    EXPECT_EQ(queue.calls()[0].u32(4), fill.calls()[0].u32(3));
  }
}

}  // namespace
