// The playback control record over the state-image store, with the music, the HUD and the store's
// pause flag doubled: starts, pause and resume, keeping a clip, restart, applying a clip, end of a
// run, rewind, the time and progress queries, snapshot steps, the stop or hand-over under each
// game state, and the queries of menus and game states.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kControl = 0x8281FA54;
constexpr uint32_t kStore = 0x82AFE440;
constexpr uint32_t kAudio = 0x825FB780;
constexpr uint32_t kClock = 0x82AB6FA4;
constexpr uint32_t kNeutral = 0x82000B30, kFull = 0x8200F9A0, kStep = 0x8200F9B8;
constexpr uint32_t kHudByte = 0x828BA56F, kGameModeWord = 0x828BA538;
constexpr uint32_t kFlowState = 0x82A59E9C, kRaceHandOver = 0x82A5AC54;
constexpr uint32_t kStorageHandOver = 0x82A5BF04;
constexpr uint32_t kViewMachine = 0x82873940;

class PlaybackControlTest : public GuestTest {
 protected:
  PlaybackControlTest() {
    for (uint32_t i = 0; i < 36; i += 4) PlaceU32(kControl + i, 0xA5A5A5A5);
    for (uint32_t i = 512; i < 600; i += 4) PlaceU32(kStore + i, 0xC3C3C3C3);
    PlaceU32(kStore + 540, 2);
    const uint32_t mode = Alloc(16);
    PlaceU32(kGameModeWord, mode);
    PlaceU32(mode + 4, 0x4D0DE);
    PlaceU8(kHudByte, 1);
    PlaceF32(kNeutral, -0.75f);
    PlaceF32(kFull, 1.0f);
    PlaceF32(kStep, 2.5f);
  }
  void SetControl(uint32_t kind, uint8_t paused, uint8_t run, uint8_t finished, int32_t slot) {
    PlaceU32(kControl, kind);
    PlaceU8(kControl + 8, paused);
    PlaceU8(kControl + 9, run);
    PlaceU8(kControl + 10, 1);
    PlaceU8(kControl + 11, finished);
    PlaceU32(kControl + 20, uint32_t(slot));
  }
  void Run(PPCFunc* f, uint32_t r4 = 0) { Call(ctx, base(), f, kControl, r4); }
  std::vector<uint8_t> Bytes(uint32_t at, uint32_t n) {
    return std::vector<uint8_t>(base() + at, base() + at + n);
  }

  CallOrder order;
  // The store's pause flag sets its two bytes.
  GuestDouble store_flag{0x823241B8, order.Recorder("store", [](PPCContext& c, uint8_t* b) {
                           rex::StoreU8(b, c.r3.u32 + 112, c.r4.u8);
                           rex::StoreU8(b, c.r3.u32 + 550, c.r4.u8);
                         })};
  GuestDouble music_pause{0x822AE9B8, order.Recorder("music pause")};
  GuestDouble music_resume{0x822AE9F0, order.Recorder("music resume")};
  GuestDouble hud{0x82127B48, order.Recorder("hud")};
  GuestDouble run_on{0x8232E390, order.Recorder("run on")};
  GuestDouble drop{0x82324378, order.Recorder("drop")};
  GuestDouble thumbnail{0x82324A00, order.Recorder("thumbnail")};
};

TEST_F(PlaybackControlTest, StartsSetTheirKindAndCopyTheRecording) {
  struct Case {
    PPCFunc* start;
    uint32_t kind;
  } cases[] = {{sub_820F9618, 1}, {sub_820F9708, 2}, {sub_820F9690, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    SetControl(0, 1, 1, 1, 4);
    PlaceU32(kStore + 584, 0x7FA00001);  // a NaN pattern: copied bit for bit
    PlaceU32(kStore + 532, 37);
    EXPECT_EQ(Call(ctx, base(), c.start, kControl).u32(), 1u);
    EXPECT_EQ(U32(kControl), c.kind);
    EXPECT_EQ(U8(kControl + 8), 0);
    EXPECT_EQ(U8(kControl + 9), 1) << "the run byte is not the starts' concern";
    EXPECT_EQ(U8(kControl + 11), 0);
    EXPECT_EQ(U32(kControl + 16), 0u);
    EXPECT_EQ(U32(kControl + 20), 4u);
    EXPECT_EQ(U32(kControl + 24), 0x7FA00001u);
    EXPECT_EQ(U32(kControl + 28), 37u);
  }
}

TEST_F(PlaybackControlTest, ResumeLiftsThePauseOfAnActiveStore) {
  struct Case {
    const char* what;
    uint32_t kind;
    uint8_t store_paused, music, hud_on;
    std::vector<std::string> calls;
  } cases[] = {
      {"kind 0: nothing", 0, 1, 1, 1, {}},
      {"store not paused", 1, 0, 1, 1, {}},
      {"with music", 2, 1, 1, 1, {"store", "music resume", "hud"}},
      {"without music", 3, 1, 0, 1, {"store", "hud"}},
      {"without a HUD", 1, 1, 1, 0, {"store", "music resume"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    order.names.clear();
    SetControl(c.kind, 1, 0, 0, 0);
    PlaceU8(kStore + 550, c.store_paused);
    PlaceU8(kStore + 112, c.store_paused);
    PlaceU8(kHudByte, c.hud_on);
    Run(sub_820F9780, c.music | 0x100);
    EXPECT_EQ(order.names, c.calls);
    EXPECT_EQ(U8(kControl + 8), c.kind == 0 ? 1 : 0);
    EXPECT_EQ(U8(kControl + 10), c.kind == 0 ? 1 : 0);
    if (!c.calls.empty()) {
      EXPECT_EQ(U8(kStore + 550), 0);
    }
  }
  ASSERT_GE(store_flag.count(), 1u);
  EXPECT_EQ(store_flag.calls()[0].u32(3), kStore);
  EXPECT_EQ(store_flag.calls()[0].u32(4), 0u);
  ASSERT_GE(music_resume.count(), 1u);
  EXPECT_EQ(music_resume.calls()[0].u32(3), kAudio);
  ASSERT_GE(hud.count(), 1u);
  EXPECT_EQ(hud.calls()[0].u32(3), 0x4D0DEu);
  EXPECT_EQ(hud.calls()[0].u32(4), 1u);
}

TEST_F(PlaybackControlTest, PauseHoldsStoreMusicAndHud) {
  SetControl(0, 0, 0, 0, 0);
  const auto before = Bytes(kControl, 36);
  Run(sub_820F98B8);
  EXPECT_TRUE(order.names.empty()) << "no playback: nothing touched";
  EXPECT_EQ(Bytes(kControl, 36), before);

  SetControl(1, 0, 0, 0, 0);
  Run(sub_820F98B8);
  EXPECT_EQ(order.names, (std::vector<std::string>{"store", "music pause", "hud"}));
  EXPECT_EQ(U8(kControl + 8), 1);
  EXPECT_EQ(U8(kStore + 550), 1);
  EXPECT_EQ(store_flag.calls()[0].u32(4), 1u);
  EXPECT_EQ(music_pause.calls()[0].u32(3), kAudio);
  EXPECT_EQ(music_pause.calls()[0].u32(4), 1u);
  EXPECT_EQ(hud.calls()[0].u32(3), 0x4D0DEu);
}

TEST_F(PlaybackControlTest, PauseAvailability) {
  struct Case {
    uint8_t store_paused, world_a, world_b;
    uint32_t result;
  } cases[] = {{0, 1, 1, 1}, {1, 1, 1, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.store_paused) << int(c.world_a) << int(c.world_b));
    SetControl(0, 0x77, 0, 0, 0);
    PlaceU8(kStore + 550, c.store_paused);
    PlaceU8(kStore + 548, c.world_a);
    PlaceU8(kStore + 549, c.world_b);
    EXPECT_EQ(Call(ctx, base(), sub_820F9848, kControl).u8(), c.result);
    EXPECT_EQ(U8(kControl + 8), c.store_paused);
  }
}

TEST_F(PlaybackControlTest, KeepingTheClip) {
  // A paused kind-1 playback with a slot: resumed with its music, that slot dropped, a new one.
  SetControl(1, 1, 0, 1, 1);
  PlaceU8(kStore + 550, 1);
  PlaceU8(kStore + 549, 1);
  PlaceU32(kStore + 528, 12);
  PlaceU32(kStore + 532, 30);
  PlaceU8(kStore + 551, 0);
  Run(sub_820F9948);
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"store", "music resume", "hud", "drop", "thumbnail"}));
  EXPECT_EQ(drop.calls()[0].u32(3), kStore);
  EXPECT_EQ(drop.calls()[0].u32(4), 1u);
  EXPECT_EQ(thumbnail.calls()[0].u32(3), kStore);
  EXPECT_EQ(U8(kControl + 8), 0);
  EXPECT_EQ(U8(kControl + 9), 1);
  EXPECT_EQ(U8(kControl + 11), 0);
  EXPECT_EQ(U32(kControl + 16), 12u) << "the playback frame while the store plays back";
  EXPECT_EQ(U32(kControl + 20), 2u) << "the store's slot count";
  EXPECT_EQ(U8(kStore + 551), 1);

  order.names.clear();
  Run(sub_820F9948);
  EXPECT_TRUE(order.names.empty()) << "a clip is kept once";

  // Without a slot nothing is dropped; other kinds keep nothing.
  SetControl(1, 0, 0, 0, -1);
  PlaceU8(kStore + 549, 0);
  Run(sub_820F9948);
  EXPECT_EQ(order.names, (std::vector<std::string>{"thumbnail"}));
  EXPECT_EQ(U32(kControl + 16), 30u);
  SetControl(2, 0, 0, 0, 0);
  order.names.clear();
  Run(sub_820F9948);
  EXPECT_TRUE(order.names.empty());
  EXPECT_EQ(U8(kControl + 9), 0);
}

TEST_F(PlaybackControlTest, RestartSeeksAndResumes) {
  struct Case {
    const char* what;
    uint8_t paused, finished;
    uint32_t slot;
    std::vector<std::string> calls;
  } cases[] = {
      {"paused: no music", 1, 1, 3, {"store", "hud"}},
      {"running: music", 0, 1, 3, {"store", "music resume", "hud"}},
      {"no finished run: slot 0", 0, 0, 0, {"store", "music resume", "hud"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    order.names.clear();
    SetControl(3, c.paused, 0, c.finished, 3);
    PlaceU8(kStore + 550, 1);
    PlaceU8(kStore + 552, 0);
    PlaceU32(kStore + 564, 9);
    Run(sub_820F9AA0);
    EXPECT_EQ(order.names, c.calls);
    EXPECT_EQ(U32(kStore + 556), c.slot);
    EXPECT_EQ(U8(kStore + 552), 1);
    EXPECT_EQ(U32(kStore + 564), 0u);
    EXPECT_EQ(U32(kStore + 536), 0xFFFFFFFFu);
    EXPECT_EQ(U16(0x82CE4B1C), 3);
    EXPECT_EQ(U8(kControl + 8), 0);
  }
  SetControl(0, 1, 0, 1, 3);
  PlaceU8(kStore + 552, 0);
  Run(sub_820F9AA0);
  EXPECT_EQ(U8(kStore + 552), 0) << "no playback: no seek";
}

TEST_F(PlaybackControlTest, ApplyingTheClip) {
  struct Case {
    const char* what;
    int32_t end, frames;
    float length, recorded, time;
    int32_t frame;
  } cases[] = {
      {"end 0", 0, 10, 4.0f, 6.0f, 4.0f, 0},
      {"end past the frames", 15, 10, 6.0f, 4.0f, 4.0f, 9},
      {"end at the frames", 10, 10, 5.0f, 5.0f, 5.0f, 9},
      {"end inside", 3, 10, 8.0f, 9.0f, 8.0f, 3},
      {"no frames", 5, 0, 1.0f, 2.0f, 1.0f, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetControl(1, 0, 0, 1, 2);
    PlaceU32(kControl + 28, uint32_t(c.end));
    PlaceF32(kControl + 24, c.length);
    PlaceF32(kStore + 584, c.recorded);
    PlaceU32(kStore + 532, uint32_t(c.frames));
    PlaceU8(kStore + 552, 0);
    Run(sub_820F9B10);
    EXPECT_EQ(U8(kStore + 552), 1);
    EXPECT_EQ(U32(kStore + 556), 2u);
    EXPECT_EQ(F32(kStore + 588), c.time);
    EXPECT_EQ(int32_t(U32(kStore + 592)), c.frame);
  }
  struct Refused {
    uint32_t kind;
    uint8_t finished;
    int32_t slot;
  } refused[] = {{2, 1, 2}, {1, 0, 2}, {1, 1, -1}};
  for (const Refused& r : refused) {
    SetControl(r.kind, 0, 0, r.finished, r.slot);
    PlaceU8(kStore + 552, 0);
    PlaceU32(kStore + 592, 0x1234);
    Run(sub_820F9B10);
    EXPECT_EQ(U8(kStore + 552), 0);
    EXPECT_EQ(U32(kStore + 592), 0x1234u);
  }
}

TEST_F(PlaybackControlTest, EndOfARun) {
  PlaceF32(kClock, 10.0f);
  PlaceF32(kStore + 580, 2.75f);
  PlaceU8(kStore + 549, 0);
  PlaceU32(kStore + 532, 88);

  SetControl(1, 0, 1, 0, 0);
  Run(sub_820F9A10);
  EXPECT_EQ(U8(kControl + 9), 0);
  EXPECT_EQ(F32(kControl + 24), 7.25f);
  EXPECT_EQ(U32(kControl + 28), 88u);
  EXPECT_EQ(U8(kControl + 11), 1);
  EXPECT_EQ(Call(ctx, base(), sub_820F9A08, kControl).u32(), 0u);

  // No run on: unchanged; another kind: only the run byte goes.
  SetControl(1, 0, 0, 0, 0);
  PlaceU32(kControl + 28, 5);
  Run(sub_820F9A10);
  EXPECT_EQ(U8(kControl + 11), 0);
  EXPECT_EQ(U32(kControl + 28), 5u);
  SetControl(2, 0, 1, 0, 0);
  Run(sub_820F9A10);
  EXPECT_EQ(U8(kControl + 9), 0);
  EXPECT_EQ(U8(kControl + 11), 0);
  EXPECT_EQ(U32(kControl + 28), 5u);
}

TEST_F(PlaybackControlTest, RewindGoesToTheLastFrame) {
  struct Case {
    int32_t frames, position;
  } cases[] = {{0, 0}, {1, 0}, {5, 4}, {-3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    SetControl(1, 0, 0, 1, 0);
    PlaceU32(kStore + 532, uint32_t(c.frames));
    PlaceU32(kStore + 584, 0x7FA00002);
    Run(sub_820F9BE0);
    EXPECT_EQ(U8(kControl + 11), 0);
    EXPECT_EQ(U32(kStore + 588), 0x7FA00002u);
    EXPECT_EQ(int32_t(U32(kStore + 592)), c.position);
  }
  SetControl(0, 0, 0, 1, 0);
  PlaceU32(kStore + 592, 0x55);
  Run(sub_820F9BE0);
  EXPECT_EQ(U8(kControl + 11), 1);
  EXPECT_EQ(U32(kStore + 592), 0x55u);
}

TEST_F(PlaybackControlTest, MarkByte) {
  SetControl(0, 0, 0, 0, 0);
  PlaceU8(kControl + 10, 0);
  Run(sub_820F9C80);
  EXPECT_EQ(Call(ctx, base(), sub_820F9CB0, kControl).u32(), 0u);
  PlaceU8(kControl + 10, 1);
  Run(sub_820F9C98);
  EXPECT_EQ(Call(ctx, base(), sub_820F9CB0, kControl).u32(), 1u) << "read whatever the kind";
  SetControl(3, 0, 0, 0, 0);
  Run(sub_820F9C98);
  EXPECT_EQ(U8(kControl + 10), 0);
  Run(sub_820F9C80);
  EXPECT_EQ(U8(kControl + 10), 1);
}

TEST_F(PlaybackControlTest, TimeAndProgress) {
  PlaceF32(kClock, 3.0f);
  PlaceF32(kStore + 580, 0.5f);
  PlaceF32(kStore + 584, 42.5f);
  PlaceU8(kStore + 549, 0);
  SetControl(0, 0, 0, 0, 0);
  EXPECT_EQ(Call(ctx, base(), sub_820F9E10, kControl).f32(), -0.75f);
  EXPECT_EQ(Call(ctx, base(), sub_820F9E40, kControl).f32(), -0.75f);
  EXPECT_EQ(Call(ctx, base(), sub_820F9ED0, kControl).f32(), -0.75f);
  SetControl(2, 0, 0, 0, 0);
  EXPECT_EQ(Call(ctx, base(), sub_820F9E10, kControl).f32(), 2.5f);
  EXPECT_EQ(Call(ctx, base(), sub_820F9E40, kControl).f32(), 42.5f);
  EXPECT_EQ(Call(ctx, base(), sub_820F9ED0, kControl).f32(), -0.75f) << "progress is kind 1's";

  // Kind 1: full less the frames since the start over the rate, in single precision.
  SetControl(1, 0, 0, 0, 0);
  PlaceF32(kFull, 1.1f);
  PlaceU32(kControl + 4, 60);
  PlaceU32(kControl + 16, 100);
  PlaceU32(kStore + 532, 100);
  EXPECT_EQ(Call(ctx, base(), sub_820F9ED0, kControl).f32(), 1.1f) << "no frames since the start";
  PlaceU32(kStore + 532, 107);
  const float share = 7.0f / 60.0f;
  EXPECT_EQ(Call(ctx, base(), sub_820F9ED0, kControl).f32(), 1.1f - share);
  PlaceU32(kControl + 4, 0);
  EXPECT_EQ(Call(ctx, base(), sub_820F9ED0, kControl).f32(),
            -std::numeric_limits<float>::infinity())
      << "a divisor of 0 is an IEEE division";
}

TEST_F(PlaybackControlTest, SnapshotSteps) {
  GuestDouble back{0x82324530, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble forward{0x82324660, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  struct Case {
    PPCFunc* step;
    const GuestDouble& store_step;
  } cases[] = {{sub_820F9DA0, back}, {sub_820F9DD8, forward}};
  for (const Case& c : cases) {
    for (uint32_t kind : {0u, 2u, 3u}) {
      SetControl(kind, 0, 0, 0, 6);
      EXPECT_EQ(Call(ctx, base(), c.step, kControl).u32(), 0u);
    }
    EXPECT_EQ(c.store_step.count(), 0u);
    SetControl(1, 0, 0, 0, 6);
    EXPECT_EQ(Call(ctx, base(), c.step, kControl).u32(), 1u);
    ASSERT_EQ(c.store_step.count(), 1u);
    EXPECT_EQ(c.store_step.calls()[0].u32(3), kStore);
    EXPECT_EQ(c.store_step.calls()[0].u32(5), 6u);
    EXPECT_EQ(c.store_step.calls()[0].f[1], 2.5);
  }
}

TEST_F(PlaybackControlTest, StopOrHandOver) {
  const uint32_t state = Alloc(16);
  struct Case {
    const char* what;
    uint32_t kind;
    uint64_t key;  // 0: no current game state
    uint8_t run;
    std::vector<std::string> calls;
    uint32_t kind_after, race_hand_over, storage_hand_over;
    uint8_t result;
    bool seek;
  } cases[] = {
      {"idle", 0, 0, 1, {}, 0, 0, 0, 0xA5, false},
      {"kind 3 closes", 3, 0, 0, {"store", "music resume", "hud"}, 3, 0, 0, 0xA5, true},
      {"kind 2 pauses", 2, 0, 1, {"store", "music pause", "hud"}, 2, 0, 3, 0xA5, false},
      {"no game state: kind 3", 1, 0, 0, {"run on"}, 3, 0, 0, 0xA5, true},
      {"other state, run on", 1, 0x1234, 1, {"run on"}, 3, 0, 0, 1, true},
      {"race results, run on",
       1,
       0x5BBD7BA16FCF67C7ull,
       1,
       {"store", "music pause", "hud", "run on"},
       1,
       4,
       0,
       0,
       true},
      {"race results, no run",
       1,
       0x5BBD7BA16FCF67C7ull,
       0,
       {"store", "music pause", "hud", "run on"},
       1,
       5,
       0,
       0xA5,
       true},
      {"storage task",
       1,
       0x961F6FC6E7B8F9FFull,
       0,
       {"store", "music pause", "hud", "run on"},
       1,
       0,
       0,
       0xA5,
       true},
      {"storage hand-over",
       1,
       0xC906EA5E72808651ull,
       1,
       {"store", "music pause", "hud", "run on"},
       1,
       0,
       3,
       1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    order.names.clear();
    SetControl(c.kind, 0, c.run, 0, 4);
    PlaceU8(kControl + 32, 0xA5);
    PlaceU32(kFlowState, c.key == 0 ? 0 : state);
    rex::StoreU64(base(), state + 8, c.key);
    PlaceU32(kRaceHandOver, 0);
    PlaceU32(kStorageHandOver, 0);
    PlaceU8(kStore + 550, c.kind == 3 ? 1 : 0);
    PlaceU8(kStore + 552, 0);
    PlaceU32(kStore + 556, 0x99);
    PlaceF32(kClock, 9.0f);
    PlaceF32(kStore + 580, 1.0f);
    PlaceU8(kStore + 549, 0);
    PlaceU32(kStore + 532, 61);
    Run(sub_820F9FA8);
    EXPECT_EQ(order.names, c.calls);
    EXPECT_EQ(U32(kControl), c.kind_after);
    EXPECT_EQ(U32(kRaceHandOver), c.race_hand_over);
    EXPECT_EQ(U32(kStorageHandOver), c.storage_hand_over);
    EXPECT_EQ(U8(kControl + 32), c.result);
    EXPECT_EQ(U8(kStore + 552), c.seek ? 1 : 0);
    // A run ended here names its slot, unless the start of kind 3 took the finished byte back.
    const bool finished = c.kind == 1 && c.run == 1 && c.kind_after == 1;
    if (c.seek) {
      EXPECT_EQ(U32(kStore + 556), finished ? 4u : 0u);
    }
    if (finished) {
      EXPECT_EQ(U8(kControl + 9), 0);
      EXPECT_EQ(U8(kControl + 11), 1);
      EXPECT_EQ(F32(kControl + 24), 8.0f);
      EXPECT_EQ(U32(kControl + 28), 61u);
    }
  }
  ASSERT_GE(run_on.count(), 1u);
  EXPECT_EQ(run_on.calls()[0].u32(3), kStore);
  EXPECT_EQ(run_on.calls()[0].u32(4), 0u);
}

TEST_F(PlaybackControlTest, MenuQueries) {
  PlaceU32(0x82CE34F4, 0xFFFFFFFF);
  PlaceU32(0x82CE3574, 0x6A6A);
  SetControl(0, 0, 0, 0, 0);
  EXPECT_EQ(Call(ctx, base(), sub_820F9E70, kControl).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_820F9EA0, kControl).u32(), 0u);
  SetControl(3, 0, 0, 0, 0);
  EXPECT_EQ(Call(ctx, base(), sub_820F9E70, kControl).u32(), 0u) << "-1 plus 1";
  EXPECT_EQ(Call(ctx, base(), sub_820F9EA0, kControl).u32(), 0x6A6Au);
  EXPECT_EQ(Call(ctx, base(), sub_820F9F90, 0u).u32(), kStore + 596);
}

TEST_F(PlaybackControlTest, RequestsToTheFirstViewStateMachine) {
  const uint32_t table = Alloc(32), state = Alloc(16);
  std::vector<uint32_t> words_seen;
  GuestDouble method{0x82401000, [&](PPCContext& c, uint8_t* b) {
                       words_seen.push_back(rex::LoadU32(b, c.r5.u32));
                       rex::StoreU32(b, c.r5.u32, 9);
                     }};
  PlaceU32(kViewMachine, table);
  PlaceU32(table + 12, 0x82401000);

  Call(ctx, base(), sub_820F9CB8, 0u);
  ASSERT_EQ(method.count(), 1u);
  EXPECT_EQ(method.calls()[0].u32(3), kViewMachine);
  EXPECT_EQ(method.calls()[0].u32(4), 50u);
  EXPECT_EQ(method.calls()[0].u32(7), 0u);
  EXPECT_EQ(words_seen[0], 0u);
  EXPECT_EQ(ctx.r1.u32, stack_top());

  struct Case {
    uint32_t state;
    uint64_t key;
    uint32_t result;
    size_t calls;
  } cases[] = {{0, 0, 5, 1}, {state, 0x1111, 5, 1}, {state, 0xBA38E82B9CC11F7Full, 9, 2}};
  for (const Case& c : cases) {
    PlaceU32(kViewMachine + 4, c.state);
    rex::StoreU64(base(), state + 8, c.key);
    EXPECT_EQ(Call(ctx, base(), sub_820F9D10, 0u).u32(), c.result);
    EXPECT_EQ(method.count(), c.calls);
  }
  EXPECT_EQ(method.calls()[1].u32(4), 52u);
  EXPECT_EQ(words_seen[1], 5u);
}

}  // namespace
