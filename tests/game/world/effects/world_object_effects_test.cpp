// Speed-driven particles of a moving object and range-based effect instances of a world entry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr float kScale = 2.3283064e-10f;

uint32_t Step(uint32_t& s0, uint32_t& s1) {
  const uint32_t rotated = (s0 << 16) | (s0 >> 16);
  s0 = rotated - ((s0 >> 31) ? 0x10000u : 0u) + s1;
  s1 += s0;
  return s0;
}

using WorldObjectTest = GuestTest;

TEST_F(WorldObjectTest, MovingObjectShedsParticlesBySpeed) {
  PlaceF32(0x8200D594, kScale);
  PlaceF32(0x82000B34, 1.0f);
  PlaceF32(0x8200FD50, 2.0f);   // lo
  PlaceF32(0x8200FD4C, 10.0f);  // hi
  PlaceF32(0x8200FD48, 0.5f);   // slope
  PlaceF32(0x8200FD44, 1.0f);   // base
  PlaceF32(0x8200FD40, 6.0f);   // full
  PlaceF32(0x8200F980, 0.25f);
  PlaceF32(0x8200FD3C, 0.75f);
  PlaceF32(0x82002C04, 0.6f);
  PlaceF32(0x820063D4, 0.5f);
  PlaceF32(0x8200FD38, 0.1f);
  PlaceF32(0x8200F9B0, 0.3f);
  PlaceF32(0x8200DA98, 0.2f);
  const uint32_t state = Alloc(0x76430);
  PlaceF32(state + 0x76420, 3.25f);
  const uint32_t object = Alloc(0x1B10), player = Alloc(0x3B80), frame = Alloc(0x90);
  const uint32_t body = Alloc(0x1D50), height_record = Alloc(0xA70);
  PlaceU32(object + 0x1B00, player);
  PlaceU32(object + 0xA64, frame);
  PlaceU32(frame + 0x80, body);
  PlaceU32(object + 0xA68, height_record);
  PlaceF32(height_record + 0xA6C, 1.5f);
  const float rows[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 5, 6, 7, 1};
  for (int i = 0; i < 16; ++i) PlaceF32(frame + 4 * i, rows[i]);
  PlaceF32(body + 0x1D30, 3.0f);  // e
  PlaceVec3(body + 0x1D40, 1.0f, 2.0f, 4.0f);
  PlaceF32(body + 0x10, 0.8f);
  PlaceVec3(object + 0xB0, 2, -1, 0.5f);
  struct Case {
    const char* what;
    uint8_t kind, no_shedding;
    float speed, rate_scale;
    int n;
  } cases[] = {
      {"between the thresholds", 1, 0, 6.0f, 1.0f, 3},
      {"at the upper threshold: full", 1, 0, 10.0f, 0.5f, 3},
      {"just below the lower threshold", 1, 0, 1.99f, 1.0f, 0},
      {"a count below 1: no draw at all", 1, 0, 2.0f, 0.5f, 0},
      {"another kind", 2, 0, 6.0f, 1.0f, 0},
      {"the player record forbids it", 1, 1, 6.0f, 1.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(object + 0x270, c.kind);
    PlaceU8(player + 0x3B73, c.no_shedding);
    PlaceF32(object + 0xBC, c.speed);
    PlaceF32(state + 0x76424, c.rate_scale);
    PlaceU32(state + 0x763E8, 0x76543210);
    PlaceU32(state + 0x763EC, 0x01234567);
    struct P {
      float p[3], v[3];
      double h;
    };
    std::vector<P> seen;
    GuestDouble add(0x8214DF38, [&](PPCContext& x, uint8_t* b) {
      P p{};
      for (int k = 0; k < 3; ++k) {
        p.p[k] = rex::LoadF32(b, x.r4.u32 + 4 * k);
        p.v[k] = rex::LoadF32(b, x.r5.u32 + 4 * k);
      }
      p.h = x.f2.f64;
      EXPECT_EQ(x.r3.u32, state + 0x48E90);
      EXPECT_EQ(x.r8.u32, 0u);
      EXPECT_EQ(x.f1.f64, 3.25);
      seen.push_back(p);
    });
    ctx.r3.u64 = state;
    ctx.r4.u64 = object;
    sub_820B1488(ctx, base());
    ASSERT_EQ(seen.size(), static_cast<size_t>(c.n));
    uint32_t s0 = 0x76543210, s1 = 0x01234567;
    if (c.n > 0) {
      // Expected from the description: P = L3 + 1 L0 + 2 L1 + (4 * 0.25) L2 = (4, 8, 8);
      // D = (3 - 1) L0 = (0, 0, 2); Q = (4, 8 - 0.4, 9.5); h = (6 + 1.5) - 7.6.
      const float factor = c.speed < 10.0f ? std::fmaf(c.speed - 2.0f, 0.5f, 1.0f) : 6.0f;
      const float nf = factor * c.rate_scale;
      const float r = 1.0f / nf;
      const float step[3] = {r * (0.6f * 0.0f), r * (0.6f * 0.0f), r * (0.6f * 2.0f)};
      const float q[3] = {4.0f, 8.0f - 0.5f * 0.8f, 8.0f + 0.75f * 2.0f};
      const float u0 = static_cast<float>(Step(s0, s1)) * kScale;
      float at[3] = {q[0] + u0 * step[0], q[1] + u0 * step[1], q[2] + u0 * step[2]};
      float h = (6.0f + 1.5f) - q[1];
      for (int i = 0; i < c.n; ++i) {
        SCOPED_TRACE(i);
        const uint32_t d1 = Step(s0, s1), d2 = Step(s0, s1), d3 = Step(s0, s1), d4 = Step(s0, s1);
        const float m = std::fmaf(0.2f, static_cast<float>(d4) * kScale, 0.6f);
        const float v[3] = {std::fmaf(static_cast<float>(d3), kScale, -0.5f) + m * 2.0f,
                            m * -1.0f + ((0.3f + static_cast<float>(d2) * kScale) + 0.1f * c.speed),
                            m * 0.5f + (static_cast<float>(d1) * kScale - 0.5f)};
        for (int k = 0; k < 3; ++k) {
          EXPECT_EQ(seen[i].p[k], at[k]) << k;
          EXPECT_EQ(seen[i].v[k], v[k]) << k;
          at[k] = at[k] + step[k];
        }
        EXPECT_EQ(seen[i].h, double{h});
        h = h + step[1];
      }
    }
    EXPECT_EQ(U32(state + 0x763E8), s0);
    EXPECT_EQ(U32(state + 0x763EC), s1);
  }
}

TEST_F(WorldObjectTest, EntryKeepsItsInstancesWhileNear) {
  PlaceF32(0x8200F984, 5.0f);
  const uint32_t state = Alloc(0x76430);
  const uint32_t entry = Alloc(16), object = Alloc(0x40), owner = Alloc(0x260);
  const uint32_t model = Alloc(0xC4), points = Alloc(0x21E0), elements = Alloc(48 * 2);
  const uint32_t holder = Alloc(0x70), scene = Alloc(0x40);
  PlaceU32(entry, object);
  PlaceU32(entry + 8, owner);
  PlaceVec3(object + 0x30, 1, 2, 3);
  PlaceU32(object + 0x3C, 0x3F800000);
  PlaceU32(model + 0x80, points);
  PlaceU32(points + 0x2198, elements);
  PlaceVec3(elements, 7, 8, 9);
  PlaceVec3(elements + 48, -7, -8, -9);
  PlaceU32(0x82923DF4, holder);
  PlaceU32(holder + 0x68, scene);
  struct Case {
    const char* what;
    int8_t type;
    uint8_t release, attached, count;
    float view_x;  // the viewpoint is (view_x, 2, 3): its distance is |view_x - 1|
    size_t releases, starts;
  } cases[] = {
      {"near, detached: one start per point", 2, 0, 0, 2, 6.0f, 0, 2},
      {"exactly at the threshold counts as near", 1, 0, 0, 1, 6.0f, 0, 1},
      {"near and attached: left alone", 1, 0, 1, 2, 3.0f, 0, 0},
      {"near, no points", 1, 0, 0, 0, 3.0f, 0, 0},
      {"far and attached: released", 4, 0, 1, 2, 7.0f, 1, 0},
      {"far and detached: nothing", 4, 0, 0, 2, 7.0f, 0, 0},
      {"the owner's release request", 5, 1, 1, 2, 3.0f, 1, 0},
      {"type 3 ignores the request", 3, 1, 1, 2, 3.0f, 0, 0},
      {"a request while detached: near, so started", 0, 1, 0, 1, 3.0f, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(entry + 0xC, static_cast<uint8_t>(c.type));
    PlaceU8(owner + 0x257, c.release);
    PlaceU8(model + 0xC0, c.attached);
    PlaceU8(points + 0x21DD, c.count);
    PlaceVec3(scene + 0x30, c.view_x, 2, 3);
    GuestDouble find(0x82231D28, [model](PPCContext& x, uint8_t*) { SetResult(x, model); });
    GuestDouble release(0x82173F38);
    struct Start {
      float p[3];
      uint32_t w;
    };
    std::vector<Start> started;
    GuestDouble start(0x82182350, [&](PPCContext& x, uint8_t* b) {
      started.push_back({{rex::LoadF32(b, x.r6.u32), rex::LoadF32(b, x.r6.u32 + 4),
                          rex::LoadF32(b, x.r6.u32 + 8)},
                         rex::LoadU32(b, x.r6.u32 + 12)});
    });
    ctx.r3.u64 = state;
    ctx.r4.u64 = entry;
    ctx.r5.u64 = 0x55;
    sub_820B1950(ctx, base());
    EXPECT_EQ(find.calls()[0].u32(3), entry);
    ASSERT_EQ(release.count(), c.releases);
    if (c.releases) {
      EXPECT_EQ(release.calls()[0].u32(3), state + 0x6AA70);
      EXPECT_EQ(release.calls()[0].u32(4), entry);
    }
    ASSERT_EQ(start.count(), c.starts);
    for (size_t i = 0; i < c.starts; ++i) {
      SCOPED_TRACE(i);
      const auto& call = start.calls()[i];
      EXPECT_EQ(call.u32(3), state + 0x6AA70);
      EXPECT_EQ(call.u32(4), entry);
      EXPECT_EQ(call.u32(5), object);
      EXPECT_EQ(call.u32(7), 0u);
      EXPECT_EQ(call.u32(8), c.type == 2 ? 1u : 0u);
      EXPECT_EQ(call.u32(9), 0x55u);
      EXPECT_EQ(started[i].p[0], i == 0 ? 7.0f : -7.0f);
      EXPECT_EQ(started[i].p[2], i == 0 ? 9.0f : -9.0f);
      EXPECT_EQ(started[i].w, 0x3F800000u);
    }
  }
}

}  // namespace
