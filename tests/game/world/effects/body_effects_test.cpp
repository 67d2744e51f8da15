// A body's impact sound and its attached effect instance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

using BodyEffectsTest = GuestTest;

TEST_F(BodyEffectsTest, ImpactSoundAboveTheThreshold) {
  PlaceF32(0x8200D6A4, 1.5f);
  const uint32_t body = Alloc(0x300), frame = Alloc(64), voice = Alloc(0x50);
  const uint32_t source = Alloc(0xC0);
  PlaceU32(body + 0x204, frame);
  PlaceVec3(frame + 0x30, 7, 8, 9);
  PlaceU32(frame + 0x3C, 0xFACEFEED);
  PlaceU32(body + 0x280, voice);
  PlaceU8(voice + 0x43, 2);
  struct Case {
    const char* what;
    bool with_source;
    uint32_t source_state;
    float level;
    bool queued;
  } cases[] = {
      {"above the threshold", true, 0, 2.0f, true}, {"no source record", false, 0, 2.0f, true},
      {"at the threshold", true, 0, 1.5f, false},   {"suppressed", true, 2, 9.0f, false},
      {"not a number", true, 0, NAN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(source + 0xB8, c.source_state);
    PlaceF32(body + 0x194, c.level);
    GuestDouble slot(0x822D4E40, [](PPCContext& x, uint8_t*) {
      SetResult(x, x.r4.u32 <= 2 ? x.r3.u32 + 56 * x.r4.u32 : 0);
    });
    uint32_t id = 0;
    float at[3] = {};
    uint32_t fourth = 0, kind = 0;
    GuestDouble fill(0x822BC0B0, [&](PPCContext& x, uint8_t* b) {
      id = rex::LoadU32(b, x.r4.u32);
      for (int k = 0; k < 3; ++k) at[k] = rex::LoadF32(b, x.r5.u32 + 4 * k);
      fourth = rex::LoadU32(b, x.r5.u32 + 12);
      kind = rex::LoadU32(b, x.r3.u32);
      EXPECT_EQ(rex::LoadU32(b, x.r3.u32 + 0x20), 0x8200ED6Cu);
      EXPECT_EQ(rex::LoadU32(b, x.r3.u32 + 0x30), 0x8200ED6Cu);
      EXPECT_EQ(rex::LoadU8(b, x.r3.u32 + 0x2C), 0);
      EXPECT_EQ(rex::LoadU8(b, x.r3.u32 + 0x3C), 0);
    });
    GuestDouble queue(0x822C8768);
    ctx.r3.u64 = 0xDEAD;
    ctx.r4.u64 = body;
    ctx.r5.u64 = c.with_source ? source : 0;
    sub_820B3BB8(ctx, base());
    ASSERT_EQ(queue.count(), c.queued ? 1u : 0u);
    ASSERT_EQ(fill.count(), c.queued ? 1u : 0u);
    if (!c.queued) continue;
    const uint32_t base_slot = c.with_source ? source : 0;
    EXPECT_EQ(slot.calls()[0].u32(3), base_slot);
    EXPECT_EQ(slot.calls()[0].u32(4), 2u);
    EXPECT_EQ(fill.calls()[0].u32(7), base_slot + 112);
    EXPECT_EQ(fill.calls()[0].u32(8), 0u);
    EXPECT_EQ(fill.calls()[0].f[1], double{c.level});
    EXPECT_EQ(id, 33u);
    EXPECT_EQ(kind, 0x8200FDC4u);
    EXPECT_EQ(at[0], 7.0f);
    EXPECT_EQ(at[2], 9.0f);
    EXPECT_EQ(fourth, 0xFACEFEEDu);
    EXPECT_EQ(queue.calls()[0].u32(3), 0x8267E5F0u);
    EXPECT_EQ(queue.calls()[0].u32(4), fill.calls()[0].u32(3));
  }
}

TEST_F(BodyEffectsTest, AttachedInstanceFollowsUntilItExpires) {
  const uint32_t body = Alloc(0xA70), follow = Alloc(0x40), record = Alloc(0x32D0);
  PlaceU32(body + 0xA64, follow);
  PlaceU32(body + 0xA68, record);
  struct Case {
    const char* what;
    uint32_t instance;
    uint32_t expired;
    size_t moves, releases;
    uint32_t after;
  } cases[] = {
      {"no instance", 0, 1, 0, 0, 0},
      {"still running", 0x82610000, 0, 1, 0, 0x82610000},
      {"expired: moved once more, then released", 0x82610000, 1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(record + 0x32CC, c.instance);
    GuestDouble move(0x8216E410);
    const uint32_t expired = c.expired;
    GuestDouble check(0x8216E4B0, [expired](PPCContext& x, uint8_t*) { SetResult(x, expired); });
    GuestDouble release(0x82184AF0);
    ctx.r4.u64 = body;
    sub_820B3C98(ctx, base());
    ASSERT_EQ(move.count(), c.moves);
    EXPECT_EQ(release.count(), c.releases);
    if (c.moves) {
      EXPECT_EQ(move.calls()[0].u32(3), c.instance);
      EXPECT_EQ(move.calls()[0].u32(4), follow + 0x30);
      EXPECT_EQ(check.calls()[0].u32(3), c.instance);
    }
    if (c.releases) {
      EXPECT_EQ(release.calls()[0].u32(3), c.instance);
    }
    EXPECT_EQ(U32(record + 0x32CC), c.after);
  }
}

}  // namespace
