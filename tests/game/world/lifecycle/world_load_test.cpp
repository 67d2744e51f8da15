// The race world's load sequence: phases run as far as their dependencies are ready, waits that
// resume where they stopped, the no-track ending, path numbering, racer names and the finish.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kWorld = 0x82AB6F80;
constexpr uint32_t kGame = 0x828465E0;
constexpr uint32_t kPhase = kWorld + 0x25C064;
constexpr uint32_t kRacers = kWorld + 0x229074, kRacerCount = kWorld + 0x229068;
constexpr uint32_t kLocalCount = kWorld + 0x22908C, kNextRacer = kWorld + 0x22906C;
constexpr uint32_t kTrackKey = kWorld + 0x229058;
constexpr uint32_t kKeyedCount = kWorld + 0x25BF60;
constexpr uint32_t kMachine0 = kGame + 0x2D360, kMachine1 = kGame + 0x301F0;
constexpr uint32_t kCurrentMode = kGame + 0x73F58;

// Methods reached through class tables, at code addresses of their own.
constexpr uint32_t kViewSetState = 0x82400000, kObjectStep = 0x82400004;
constexpr uint32_t kModeRecord = 0x82400008, kRacerReady = 0x8240000C, kRacerSource = 0x82400010;
constexpr uint32_t kObjectEnd = 0x82400014, kRacerEnd = 0x82400018;

// Every callee of the load sequence, answering "ready" (1) unless a test says otherwise.
constexpr uint32_t kCallees[] = {
    0x82363C80,    0x822D9BE0,  0x8214EFA0,  0x820CF050,  0x820FA420,  0x822CB488, 0x8232DAA8,
    0x8232CEE0,    0x82365758,  0x820D3020,  0x820BBEB8,  0x820BDA98,  0x820D41B0, 0x820CD4B8,
    0x8232FDC0,    0x820FC018,  0x82257960,  0x82343238,  0x820E9BC8,  0x8232CF58, 0x82331C00,
    0x82336E28,    0x820BE7F0,  0x820C8758,  0x820B78F0,  0x820B7630,  0x820FA4B0, 0x820B76C0,
    0x8232E248,    0x82347480,  0x820CD1F8,  0x821439E8,  0x8210FCF8,  0x82361F88, 0x82361D08,
    0x821041D8,    0x8229B8B8,  0x820D31E0,  0x821A8EB0,  0x8232B108,  0x820B7590, 0x82344000,
    0x821FD810,    0x820DDFC8,  0x820B6778,  0x8217CEB0,  0x82305378,  0x8232D5A8, 0x821F6A20,
    kViewSetState, kObjectStep, kModeRecord, kRacerReady, kRacerSource};
// Every callee of the reset.
constexpr uint32_t kResetCallees[] = {
    0x82370CC0, 0x820DDAE0, 0x820B72E0, 0x82173A10, 0x820DE490, 0x823056D8, 0x822D9CF0, 0x820BC608,
    0x820BC9D8, 0x8210D230, 0x823259C8, 0x82330710, 0x82331E30, 0x8225ABD8, 0x82338598, 0x820B5FB0,
    0x8219C5D8, 0x822ACFF8, 0x820B5ED8, 0x821019E8, kObjectEnd, kRacerEnd};

class WorldLoadTest : public GuestTest {
 protected:
  explicit WorldLoadTest(bool reset = false) {
    auto install = [this](uint32_t a) {
      answer[a] = 1;
      doubles[a] = std::make_unique<GuestDouble>(
          a, [this, a](PPCContext& c, uint8_t*) { SetResult(c, answer[a]); });
    };
    if (reset) {
      for (uint32_t a : kResetCallees) install(a);
    } else {
      for (uint32_t a : kCallees) install(a);
    }
    answer[0x82365758] = 0;  // no online players
    answer[0x821FD810] = 0;  // the front end is not busy
    const uint32_t view_table = Alloc(16), object_table = Alloc(16);
    PlaceU32(view_table + 12, kViewSetState);
    PlaceU32(object_table + 4, kObjectStep);
    PlaceU32(object_table + 8, kObjectEnd);
    PlaceU32(kMachine0, view_table);
    PlaceU32(kMachine1, view_table);
    for (uint32_t o : {0x25C068u, 0x228428u, 0x228BB0u}) PlaceU32(kWorld + o, object_table);
    PlaceU32(kCurrentMode, 0);
    PlaceU8(0x825EAA9C, 0);
    PlaceU8(0x82A66880 + 0x3CB01, 0);
    PlaceU32(0x82A668B8, 0);
    PlaceU64(kTrackKey, 0x1234);
    PlaceU32(kLocalCount, 1);
    PlaceU32(kRacerCount, 0);
    PlaceU32(kWorld + 0x228FE0, 0);
    PlaceU8(kWorld + 0x25BFFA, 0);
    PlaceU8(kWorld + 0x25BFFB, 0);
    PlaceU8(kWorld + 0x25C060, 0);
    PlaceU32(kPhase, 1);
  }
  void PlaceU64(uint32_t a, uint64_t v) { rex::StoreU64(base(), a, v); }
  uint64_t U64(uint32_t a) const { return rex::LoadU64(base(), a); }

  // A racer record of a kind with a class table whose method +0 is the readiness test.
  uint32_t Racer(uint32_t k, uint32_t kind, uint32_t viewport = 0) {
    const uint32_t racer = Alloc(0x4B00), table = Alloc(16);
    PlaceU32(racer, table);
    PlaceU32(table, kRacerReady);
    PlaceU32(table + 8, kRacerEnd);
    PlaceU32(racer + 0x3BE0, kind);
    PlaceU32(racer + 0x4AE0, viewport);
    PlaceU32(kRacers + 4 * k, racer);
    return racer;
  }

  uint32_t Load(uint8_t mode = 0) {
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = 0xFFFFFF00u | mode;  // only the low byte counts
    sub_82344708(ctx, base());
    return ctx.r3.u32;
  }
  const GuestDouble& Double(uint32_t a) { return *doubles.at(a); }
  size_t Count(uint32_t a) { return Double(a).count(); }

  std::map<uint32_t, uint64_t> answer;
  std::map<uint32_t, std::unique_ptr<GuestDouble>> doubles;
};

TEST_F(WorldLoadTest, RestartPhasesRunTheWholeSequenceInOneCall) {
  for (int32_t start : {1, 28, 56}) {
    SCOPED_TRACE(start);
    PlaceU32(kPhase, uint32_t(start));
    const size_t timer_resets = Count(0x82363C80), finishes = Count(0x8232D5A8);
    EXPECT_EQ(Load(), 1u);
    EXPECT_EQ(U32(kPhase), 28u);
    EXPECT_EQ(Count(0x82363C80), timer_resets + 1) << "phase 1 ran";
    EXPECT_EQ(Count(0x8232D5A8), finishes + 1) << "bounds computed once";
  }
  // Phase 1 puts both cameras in state 16; the finish gives the one local player state 17.
  const auto& calls = Double(kViewSetState).calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0].u32(3), kMachine0);
  EXPECT_EQ(calls[0].u32(4), 16u);
  EXPECT_EQ(calls[1].u32(3), kMachine1);
  EXPECT_EQ(calls[2].u32(3), kMachine0);
  EXPECT_EQ(calls[2].u32(4), 17u);
  EXPECT_EQ(Count(0x82305378), 3u);
}

TEST_F(WorldLoadTest, OutOfRangePhasesOnlyFinish) {
  for (int32_t phase : {0, 25, 27, 29, 55, 57, -3}) {
    SCOPED_TRACE(phase);
    PlaceU32(kPhase, uint32_t(phase));
    EXPECT_EQ(Load(), 1u);
    EXPECT_EQ(U32(kPhase), 28u);
  }
  EXPECT_EQ(Count(0x82363C80), 0u) << "no phase ran";
  EXPECT_EQ(Count(0x8232D5A8), 7u);
}

TEST_F(WorldLoadTest, KeyedFileSlotsFollowTheLocalPlayers) {
  struct Case {
    uint32_t locals;
    uint8_t third_slot;
    int32_t slots;
  };
  for (const Case& c : {Case{1, 1, 6}, Case{2, 0, 2}, Case{2, 1, 3}}) {
    PlaceU32(kLocalCount, c.locals);
    PlaceU8(kGame + 0x73F8F, c.third_slot);
    PlaceU32(kPhase, 1);
    Load();
    EXPECT_EQ(int32_t(U32(kKeyedCount)), c.slots) << c.locals << " players";
  }
}

TEST_F(WorldLoadTest, WaitsStayInTheirPhaseAndResume) {
  struct Case {
    uint32_t callee;
    uint32_t phase;
  };
  const Case cases[] = {{0x822D9BE0, 4},   {0x820CF050, 5},  {0x822CB488, 6},  {0x820CD4B8, 9},
                        {kObjectStep, 10}, {0x8232FDC0, 11}, {0x82257960, 14}, {0x82343238, 15},
                        {0x820E9BC8, 16},  {0x8232CF58, 18}, {0x82331C00, 19}, {0x82336E28, 20},
                        {0x8232B108, 23}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    PlaceU32(kPhase, 1);
    answer[c.callee] = 0;
    EXPECT_EQ(Load(), 0u);
    EXPECT_EQ(U32(kPhase), c.phase);
    const size_t timer_resets = Count(0x82363C80);
    EXPECT_EQ(Load(), 0u) << "still waiting";
    answer[c.callee] = 1;
    EXPECT_EQ(Load(), 1u);
    EXPECT_EQ(Count(0x82363C80), timer_resets) << "resumed, not restarted";
  }
}

TEST_F(WorldLoadTest, FrontEndWaitEndsWhenItIsIdleOrTimeHasPassed) {
  PlaceF32(0x82044E50, 2.5f);
  PlaceF32(kGame + 128, 10.0f);
  answer[0x821FD810] = 1;
  EXPECT_EQ(Load(), 0u);
  EXPECT_EQ(U32(kPhase), 24u);
  PlaceF32(kGame + 128, 12.25f);
  EXPECT_EQ(Load(), 0u) << "2.25 since phase 1 is below the limit";
  PlaceF32(kGame + 128, 12.5f);
  EXPECT_EQ(Load(), 1u);
  PlaceU32(kPhase, 1);
  PlaceF32(kGame + 128, 10.0f);
  answer[0x821FD810] = 0;
  EXPECT_EQ(Load(), 1u);
}

TEST_F(WorldLoadTest, RacerNotReadyIsTriedAgainAlone) {
  Racer(0, 0);
  Racer(1, 0);
  PlaceU32(kRacerCount, 2);
  int calls = 0;
  doubles[kRacerReady] = nullptr;
  doubles[kRacerReady] = std::make_unique<GuestDouble>(
      kRacerReady, [&](PPCContext& c, uint8_t*) { SetResult(c, ++calls == 2 ? 0 : 1); });
  EXPECT_EQ(Load(), 0u);
  EXPECT_EQ(U32(kPhase), 7u);
  EXPECT_EQ(U32(kNextRacer), 1u);
  EXPECT_EQ(Load(), 1u);
  const auto& c = Double(kRacerReady).calls();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[1].u32(3), c[2].u32(3)) << "the racer that was not ready, not racer 0";
}

TEST_F(WorldLoadTest, MissingKeyedFileWaitsInPhase7) {
  const uint32_t mode = Alloc(16), list = Alloc(16 + 2 * 584);
  PlaceU32(kCurrentMode, mode);
  PlaceU32(mode + 4, 0);
  PlaceU32(mode + 8, list);
  PlaceU32(list + 8, 1);
  const uint32_t entry = list + 16 + 584;
  PlaceU32(entry + 296, 1);
  PlaceU64(entry + 136, 0xABCDEF01ull);
  PlaceU32(kLocalCount, 1);
  for (uint32_t s = 0; s < 6; ++s) PlaceU64(kWorld + 0x25BF68 + 24 * s, 0);
  EXPECT_EQ(Load(), 0u);
  EXPECT_EQ(U32(kPhase), 7u);
  ASSERT_EQ(Count(0x8232DAA8), 1u) << "acquired in phase 6";
  EXPECT_EQ(Double(0x8232DAA8).calls()[0].arg(4), 0xABCDEF01ull);
  EXPECT_EQ(int32_t(Double(0x8232DAA8).calls()[0].arg(5)), -1);
  PlaceU64(kWorld + 0x25BF68 + 24 * 5, 0xABCDEF01ull);
  EXPECT_EQ(Load(), 1u);
  ASSERT_EQ(Count(0x8232CEE0), 1u);
  EXPECT_EQ(Double(0x8232CEE0).calls()[0].u32(3), kWorld + 0x25BF68 + 24 * 5);
}

TEST_F(WorldLoadTest, NoTrackEndsAfterPhase8) {
  PlaceU64(kTrackKey, 0);
  PlaceU32(kRacers, 0x11111111);
  PlaceU32(kCurrentMode, kGame + 0x360B8);
  EXPECT_EQ(Load(), 1u);
  EXPECT_EQ(U32(kRacers), 0x11111111u) << "racer pointers untouched";
  EXPECT_EQ(Count(0x820CD4B8), 0u) << "no path phase";
  EXPECT_EQ(Count(kViewSetState), 2u) << "no start state without a track";

  PlaceU32(kCurrentMode, 0);
  PlaceU32(kPhase, 1);
  PlaceU8(kWorld + 0x2326B0 + 0x3C78, 7);
  EXPECT_EQ(Load(), 1u);
  EXPECT_EQ(U32(kRacers), kWorld + 0x2326B0);
  EXPECT_EQ(U32(kRacers + 4), kWorld + 0x236E20);
  EXPECT_EQ(U8(kWorld + 0x2326B0 + 0x3C78), 0u);
  EXPECT_EQ(U8(kWorld + 0x236E20 + 0x3C78), 1u);
}

TEST_F(WorldLoadTest, PathsAreNumberedWithTheirFirstPoints) {
  const uint32_t counts[] = {3, 70000, 5};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t header = Alloc(32), entry = kWorld + 1076 + 76 * i;
    PlaceU32(header + 16, counts[i]);
    PlaceU32(entry, header);
    PlaceU8(entry + 70, 4);
    PlaceU8(entry + 71, 9);
    PlaceU8(entry + 72, 9);
    PlaceU8(entry + 73, 9);
  }
  PlaceU32(kWorld + 0x228FE0, 3);
  EXPECT_EQ(Load(), 1u);
  const uint16_t first[] = {0, 3, uint16_t(70003)};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t entry = kWorld + 1076 + 76 * i;
    EXPECT_EQ(U16(entry + 4), first[i]) << i;
    EXPECT_EQ(U8(entry + 70), 0xFFu);
    EXPECT_EQ(U8(entry + 71), i);
    EXPECT_EQ(U8(entry + 72), 0u);
    EXPECT_EQ(U8(entry + 73), 0u);
  }
}

TEST_F(WorldLoadTest, RaceSetUpSeedsConsumesPlaybackAndFinishes) {
  PlaceU8(kWorld + 0x25BFFA, 1);
  PlaceF32(0x82000B30, 0.3f);
  PlaceF32(0x82000B34, 0.7f);
  const int32_t unset[5] = {-1, 5, -1, -2, 0};
  for (uint32_t i = 0; i < 5; ++i) PlaceU32(kWorld + 0x25C004 + 4 * i, uint32_t(unset[i]));
  PlaceU32(kWorld + 0x229098, 4);
  EXPECT_EQ(Load(), 1u);
  EXPECT_EQ(U32(kWorld + 0x229054), 0x02B9D6F8u);
  EXPECT_EQ(U32(kWorld + 0x229050), 0xFD462907u);
  EXPECT_EQ(F32(kWorld + 0x25C01C), 0.3f);
  EXPECT_EQ(F32(kWorld + 0x25C020), 0.7f);
  EXPECT_EQ(U8(kWorld + 0x25BFFA), 0u);
  EXPECT_EQ(U8(kWorld + 49), 1u);
  EXPECT_EQ(U8(kWorld + 0x25BFFB), 1u);
  EXPECT_EQ(Double(0x8232E248).calls()[0].u32(4), 1u) << "the request before it was cleared";
  EXPECT_EQ(Count(0x820B78F0), 0u) << "no mode and a playback request";
  EXPECT_EQ(Count(0x821F6A20), 0u) << "no front-end call while playing back";
  const int32_t expected[5] = {0, 5, 0, -2, 0};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(int32_t(U32(kWorld + 0x25C004 + 4 * i)), expected[i]);
  EXPECT_EQ(U32(kWorld + 0x22909C), 4u);

  // Without a playback request, the music call gets the constant twice, and the front end runs.
  PlaceU32(kPhase, 1);
  EXPECT_EQ(Load(), 1u);
  ASSERT_EQ(Count(0x820B78F0), 1u);
  EXPECT_EQ(Double(0x820B78F0).calls()[0].u32(5), 0u);
  EXPECT_EQ(float(Double(0x820B78F0).calls()[0].f[1]), 0.7f);
  EXPECT_EQ(float(Double(0x820B78F0).calls()[0].f[2]), 0.7f);
  EXPECT_EQ(Count(0x821F6A20), 1u);
}

TEST_F(WorldLoadTest, DisplayNamesByRacerKind) {
  PlaceU32(0x82045854, 111);
  PlaceU32(0x82045864, 222);
  PlaceU32(0x826959F0 + 4 * 1, 333);  // racer 2 with one local player
  PlaceU32(0x82824E40, 0x82500000);
  const uint32_t r0 = Racer(0, 0, 1), r1 = Racer(1, 0), r2 = Racer(2, 1), r3 = Racer(3, 2);
  const uint32_t r4 = Racer(4, 3), r5 = Racer(5, 4);
  const uint32_t source = Alloc(16), source_table = Alloc(16);
  PlaceU32(source, source_table);
  PlaceU32(source_table + 8, kRacerSource);
  PlaceU32(r3 + 0x3D6C, source);
  answer[kRacerSource] = 0x82510000;
  PlaceU32(kRacerCount, 6);
  PlaceU16(r5 + 0x3C40, 'Z');
  // The first local racer has no profile name; the second has one.
  int profile_checks = 0;
  doubles[0x821041D8] = nullptr;
  doubles[0x821041D8] = std::make_unique<GuestDouble>(
      0x821041D8, [&](PPCContext& c, uint8_t*) { SetResult(c, ++profile_checks == 1 ? 1 : 0); });
  EXPECT_EQ(Load(), 1u);

  const auto& text_ids = Double(0x8210FCF8).calls();
  ASSERT_EQ(text_ids.size(), 2u);
  EXPECT_EQ(text_ids[0].u32(4), 222u) << "viewport 1";
  EXPECT_EQ(text_ids[1].u32(4), 333u);
  const auto& copies = Double(0x82361F88).calls();
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(copies[0].u32(3), r0 + 0x3C40);
  EXPECT_EQ(copies[0].u32(4), 16u);
  EXPECT_EQ(copies[1].u32(3), r1 + 0x3C40);
  EXPECT_EQ(copies[1].u32(5), 0x82500008u) << "profile name";
  EXPECT_EQ(copies[2].u32(3), r2 + 0x3C40);
  const auto& converted = Double(0x82361D08).calls();
  ASSERT_EQ(converted.size(), 2u);
  EXPECT_EQ(converted[0].u32(3), 0x82510000u);
  EXPECT_EQ(converted[0].u32(4), r3 + 0x3C40);
  EXPECT_EQ(converted[0].u32(5), 16u);
  EXPECT_EQ(converted[1].u32(3), 0x82045874u);
  EXPECT_EQ(converted[1].u32(4), r4 + 0x3C40);
  EXPECT_EQ(U16(r5 + 0x3C40), 'Z') << "kind 4 keeps its name";
}

class WorldResetTest : public WorldLoadTest {
 protected:
  WorldResetTest() : WorldLoadTest(true) {}
};

void Reset(PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = kWorld;
  sub_8233CB58(ctx, base);
}

TEST_F(WorldResetTest, WithoutATrackOnlyRewindsAndSetsTheStepLength) {
  PlaceF32(0x82000B34, 0.7f);
  PlaceU64(kTrackKey, 0);
  const uint32_t racer = Racer(0, 0);
  PlaceU32(kRacerCount, 1);
  struct Case {
    uint8_t fifty;
    float length;
  };
  for (const Case& c : {Case{1, 0.7f / 50.0f}, Case{0, 0.7f / 60.0f}}) {
    PlaceU8(0x82821794, c.fifty);
    PlaceU32(kPhase, 28);
    Reset(ctx, base());
    EXPECT_EQ(U32(kPhase), 56u);
    EXPECT_EQ(F32(kWorld), c.length);
  }
  EXPECT_EQ(U32(kRacers), racer);
  EXPECT_EQ(U32(kRacerCount), 1u);
  EXPECT_EQ(Count(0x823056D8), 0u);
  EXPECT_EQ(Count(kRacerEnd), 0u);
  EXPECT_EQ(Count(0x820DE490), 2u);
}

TEST_F(WorldResetTest, TearsDownALoadedTrack) {
  // Two paths as a load numbered them.
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t entry = kWorld + 1076 + 76 * i;
    PlaceU16(entry + 4, uint16_t(4 * i));
    PlaceU8(entry + 70, 0xFF);
    PlaceU8(entry + 71, uint8_t(i));
    PlaceU8(entry + 72, 3);
  }
  PlaceU32(kWorld + 0x228FE0, 2);
  const uint32_t r0 = Racer(0, 0), r1 = Racer(1, 1);
  PlaceU32(kRacerCount, 2);
  PlaceU32(kLocalCount, 2);

  // The session's two ids: one acquired twice, one once; a third id has no slot.
  const uint32_t mode = Alloc(16), list = Alloc(16 + 584);
  PlaceU32(kCurrentMode, mode);
  PlaceU32(mode + 8, list);
  PlaceU32(list + 8, 0);
  PlaceU32(list + 16 + 296, 3);
  const uint64_t ids[3] = {0xA1, 0xB2, 0xC3};
  for (uint32_t i = 0; i < 3; ++i) PlaceU64(list + 16 + 136 + 8 * i, ids[i]);
  const uint32_t slots = kWorld + 0x25BF68;
  PlaceU32(kKeyedCount, 3);
  for (uint32_t s = 0; s < 6; ++s) PlaceU64(slots + 24 * s, 0);
  PlaceU64(slots, 0xA1);
  PlaceU8(slots + 15, 2);
  PlaceU64(slots + 48, 0xB2);
  PlaceU8(slots + 15 + 48, 1);
  PlaceU32(slots + 48 + 8, 0x5150);  // a read still running
  PlaceU8(slots + 48 + 12, 4);
  PlaceU8(slots + 48 + 13, 0);
  PlaceU32(slots + 48 + 16, 0x9000);
  PlaceU8(kWorld + 0x25BFFB, 1);
  PlaceU8(kWorld + 0x229060, 1);

  Reset(ctx, base());
  EXPECT_EQ(U32(kPhase), 56u);
  EXPECT_EQ(U64(kTrackKey), 0u);
  EXPECT_EQ(U8(kWorld + 0x229060), 0u);
  EXPECT_EQ(U8(kWorld + 0x25BFFB), 0u);
  ASSERT_EQ(Count(kRacerEnd), 2u);
  EXPECT_EQ(Double(kRacerEnd).calls()[0].u32(3), r0);
  EXPECT_EQ(Double(kRacerEnd).calls()[1].u32(3), r1);
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(U32(kRacers + 4 * k), 0u);
  EXPECT_EQ(U32(kRacerCount), 0u);
  EXPECT_EQ(Count(0x823056D8), 2u) << "both local players' cameras";

  EXPECT_EQ(U64(slots), 0xA1u) << "acquired twice: one reference left";
  EXPECT_EQ(U8(slots + 15), 1u);
  EXPECT_EQ(U64(slots + 48), 0u) << "last reference: released";
  EXPECT_EQ(U32(slots + 48 + 16), 0u);
  ASSERT_EQ(Count(0x821019E8), 1u);
  EXPECT_EQ(Double(0x821019E8).calls()[0].u32(4), 0x5150u);
  const auto& blocks = Double(0x8210D230).calls();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].u32(4), 9u) << "the state code block";
  EXPECT_EQ(blocks[1].u32(4), 1u);
  EXPECT_EQ(blocks[1].u32(5), 4u) << "the slot's own block";

  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t entry = kWorld + 1076 + 76 * i;
    EXPECT_EQ(U8(entry + 70), 0xFFu);
    EXPECT_EQ(U8(entry + 71), 0xFFu);
    EXPECT_EQ(U16(entry + 4), 0u);
    EXPECT_EQ(U8(entry + 72), 0u);
  }
  EXPECT_EQ(Count(kObjectEnd), 1u);
}

}  // namespace
