// Sounds played, checked, updated, paused and stopped through their handles over a pool set up
// as the game sets it up, with a stand-in audio library that records the commands it receives.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "audio_test_support.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using audio_test::PlaceClassTable;
using audio_test::StandInLibrary;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

// Layout as the game has it.
constexpr uint32_t kPoolSize = 181004 + 4 * 92;
constexpr uint32_t kArrayM = 404, kArrayC = 157332, kArrayS = 135060, kArrayD = 179604;
constexpr uint32_t kSlotSize = 696;
constexpr uint32_t kCountM = 135008, kCountC = 135020;
constexpr uint32_t kSlotDefinition = 4, kSlotId = 8, kVolume = 16, kSecondLevel = 20, kDelay = 40,
                   kCategory = 44, kFlags = 46, kGainA = 680, kGainB = 684, kCategoryLevel = 688,
                   kVoice = 656, kPaused = 666, kLoopCount = 276;
constexpr uint32_t kReqMask = 140;
constexpr uint32_t kSlotFunctions = 0x82500200;  // slot k of every sound slot's table: +4k
constexpr uint32_t kDefinitionFunctions = 0x82500300;
constexpr uint32_t kHandOverPacket = 0x822D68F8;
constexpr uint32_t kIdCounter = 0x826970F0, kDefaultCategory = 0x82D13440;
constexpr uint32_t kCategoryDefaults = 0x82D13140;

class SoundPlayTest : public GuestTest {
 protected:
  SoundPlayTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200F9C0, 0.0);
    PlaceF32(0x8200ED28, -0.001f);  // neutral band of the playback parameters and delays
    PlaceF32(0x82045978, 0.001f);
    PlaceF32(0x8200D098, -1.0f);  // pan bounds
    PlaceF64(0x8200ED30, -1.0);
    PlaceF32(0x820459D4, 0.5f);    // constant-power pan factor
    PlaceF32(0x82045A50, 0.125f);  // loudness a looping sound needs
    PlaceF32(0x820459E0, 48000.0f);
    PlaceU8(0x82D13328, 2);
    PlaceU32(kIdCounter, 0x40);
    PlaceU8(kDefaultCategory, 3);

    pool = Alloc(kPoolSize);
    slot_table = Alloc(32);
    PlaceClassTable(base(), slot_table, kSlotFunctions, 8);
    PlaceU32(pool + 4, slot_table);  // the 400-byte record answers the free test too
    ctx.r3.u64 = pool;
    sub_8234FED0(ctx, base());
    for (uint32_t array : {kArrayM, kArrayS, kArrayC, kArrayD}) {
      const uint32_t n = array == kArrayD ? 2 : array == kArrayM ? 192 : 32;
      for (uint32_t i = 0; i < n; ++i) PlaceU32(pool + array + kSlotSize * i, slot_table);
    }
    definition_table = Alloc(32);
    PlaceClassTable(base(), definition_table, kDefinitionFunctions, 8);
    PlaceF32(kCategoryDefaults + 20 * 3 + 8, 0.625f);
    library.commands.clear();
  }

  // A sound definition of the given source channel count (format bit 0: loops).
  uint32_t Definition(uint32_t channels, bool loops = false) {
    const uint32_t d = Alloc(168), format = Alloc(32);
    PlaceU32(d, definition_table);
    PlaceU32(d + 24, format);
    PlaceU32(d + 28, 0x83000000);
    PlaceU32(format + 4, (44100u << 4) | (channels << 1) | (loops ? 1u : 0u));
    PlaceU32(format + 12, 0x8000);
    return d;
  }

  uint32_t Request(uint32_t definition, uint32_t mask) {
    const uint32_t r = Alloc(168);
    PlaceU32(r + 80, definition);
    PlaceU32(r + kReqMask, mask | 0x4);
    return r;
  }

  uint32_t Play(uint32_t request) {
    const uint32_t handle = Alloc(16);
    ctx.r3.u64 = handle;
    ctx.r4.u64 = pool;
    ctx.r5.u64 = request;
    sub_82350920(ctx, base());
    EXPECT_EQ(ctx.r3.u32, handle);
    return handle;
  }

  uint32_t Check(uint32_t handle) {
    ctx.r3.u64 = handle;
    sub_8234DF60(ctx, base());
    return ctx.r3.u32;
  }

  void Pass() {
    ctx.r3.u64 = pool;
    ctx.f1.f64 = 1.0;
    ctx.f2.f64 = 1.0;
    ctx.f3.f64 = 0.5;
    ctx.f4.f64 = 1.0 / 60;
    ctx.f5.f64 = 1.0;
    sub_82350788(ctx, base());
  }

  uint32_t SlotM(uint32_t i) const { return pool + kArrayM + kSlotSize * i; }

  StandInLibrary library;
  uint32_t pool = 0, slot_table = 0, definition_table = 0;
  // A slot is free while it has no sound.
  GuestDouble free_test{kSlotFunctions + 24, [this](PPCContext& c, uint8_t*) {
                          SetResult(c, U32(c.r3.u32 + kSlotDefinition) == 0 ? 1 : 0);
                        }};
  GuestDouble set_position{kSlotFunctions + 20};
  double level = 0.75;
  GuestDouble definition_level{kDefinitionFunctions + 16,
                               [this](PPCContext& c, uint8_t*) { SetFloatResult(c, level); }};
  GuestDouble hand_over{kHandOverPacket};
  GuestDouble listener_step{0x8234C3F0};
};

TEST_F(SoundPlayTest, ASoundPlaysIsCheckedAndStopsThroughItsHandle) {
  Pass();
  ASSERT_EQ(U32(pool + kCountM), 192u);
  const uint32_t definition = Definition(1);
  const uint32_t request = Request(definition, 0x8);
  PlaceF32(request + 84, 0.5f);
  const uint32_t handle = Play(request);

  // The slot on top of array M's free stack, its id from the counter.
  const uint32_t slot = SlotM(191);
  EXPECT_EQ(U32(pool + kCountM), 191u);
  EXPECT_EQ(U32(handle), 0x8200ED6Cu);
  EXPECT_EQ(U32(handle + 4), slot);
  EXPECT_EQ(U32(handle + 8), 0x40u);
  EXPECT_EQ(U8(handle + 12), 1);
  EXPECT_EQ(U32(kIdCounter), 0x41u);
  EXPECT_EQ(U32(slot + kSlotDefinition), definition);
  EXPECT_EQ(F32(slot + kVolume), 0.5f);
  EXPECT_EQ(F32(slot + kSecondLevel), 0.75f);  // from the definition
  EXPECT_EQ(U8(slot + kCategory), 3);
  EXPECT_EQ(F32(slot + kCategoryLevel), 0.625f);
  EXPECT_EQ(U16(slot + kFlags), 0x8100);  // started, its voice starts with the next pass
  ASSERT_EQ(hand_over.count(), 1u);
  EXPECT_EQ(hand_over.calls()[0].u32(3), slot);
  // The library voice was created for the sound and routed to the submix voice.
  const uint32_t voice = U32(slot + kVoice);
  ASSERT_NE(voice, 0u);
  EXPECT_EQ(library.Names(), (std::vector<std::string>{"create", "format", "route"}));
  EXPECT_EQ(library.depth, 0);

  // Pending before its voice runs; the next pass starts the voice.
  EXPECT_EQ(Check(handle), 1u);
  library.commands.clear();
  Pass();
  ASSERT_EQ(library.Named("start").size(), 1u) << ::testing::PrintToString(library.Names());
  EXPECT_EQ(library.Named("start")[0].voice, voice);
  EXPECT_GT(library.Named("start")[0].lock_depth, 0);
  EXPECT_EQ(U16(slot + kFlags), 0x0100);
  EXPECT_EQ(U32(pool + kCountM), 191u);  // a playing slot is not free
  EXPECT_EQ(Check(handle), 1u);

  // Stop through the handle: the voice stops, the slot loses its sound but keeps its id.
  library.commands.clear();
  ctx.r3.u64 = handle;
  sub_8234E010(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 1u);
  EXPECT_EQ(library.Names(), (std::vector<std::string>{"state", "stop"}));
  EXPECT_EQ(U32(slot + kSlotDefinition), 0u);
  EXPECT_EQ(U32(slot + kSlotId), 0x40u);
  EXPECT_EQ(Check(handle), 0u);
  EXPECT_EQ(U8(handle + 12), 0);
  EXPECT_EQ(library.depth, 0);

  // The released slot comes back with the next pass; another sound there invalidates the old
  // handle even while it plays.
  Pass();
  EXPECT_EQ(U32(pool + kCountM), 192u);
  PlaceU8(handle + 12, 1);
  const uint32_t second = Play(Request(Definition(1), 0));
  EXPECT_EQ(U32(second + 4), slot);
  EXPECT_EQ(Check(second), 1u);
  EXPECT_EQ(Check(handle), 0u);
}

TEST_F(SoundPlayTest, EachChannelCountPlaysFromItsOwnArrayAndAFullArrayFails) {
  Pass();
  PlaceU32(pool + kCountM, 0);  // every slot of array M taken
  const uint32_t mono = Play(Request(Definition(1), 0));
  EXPECT_EQ(U32(mono + 4), 0u);
  EXPECT_EQ(U32(mono + 8), 0u);
  EXPECT_EQ(U8(mono + 12), 1);
  EXPECT_EQ(Check(mono), 0u);
  EXPECT_EQ(U8(mono + 12), 0);
  const uint32_t stereo = Play(Request(Definition(2), 0));
  EXPECT_EQ(U32(stereo + 4), pool + kArrayC + kSlotSize * 31);
  EXPECT_EQ(U32(pool + kCountC), 31u);
  const uint32_t quad = Play(Request(Definition(4), 0));
  EXPECT_EQ(U32(quad + 4), pool + kArrayD + kSlotSize * 1);
  EXPECT_EQ(Check(stereo), 1u);
  EXPECT_EQ(Check(quad), 1u);
}

TEST_F(SoundPlayTest, AQuietLoopingSoundIsRefusedAndItsSlotGoesBack) {
  Pass();
  level = 0.0625;
  const uint32_t handle = Play(Request(Definition(1, true), 0));
  EXPECT_EQ(U32(handle + 4), 0u);
  EXPECT_EQ(U32(pool + kCountM), 192u);
  EXPECT_EQ(U32(SlotM(191) + kSlotDefinition), 0u);  // nothing changed
  EXPECT_EQ(U32(kIdCounter), 0x40u);
  // A one-shot sound of the same level plays.
  EXPECT_NE(U32(Play(Request(Definition(1), 0)) + 4), 0u);
}

TEST_F(SoundPlayTest, StartDelayPanAndLoopFollowTheRequest) {
  Pass();
  const struct Case {
    const char* what;
    uint32_t mask;
    float delay, pan;
    uint8_t loop;
    uint16_t flags;
    float gain_a, gain_b;
    uint32_t loop_count;
  } cases[] = {
      // Mono: constant power, sqrt((1 - p) * 0.5) and sqrt((1 + p) * 0.5).
      {"no delay, centred", 0x40, 0, 0.0f, 0, 0x8100, 0.70710677f, 0.70710677f, 0},
      {"delay inside the band", 0x80 | 0x40, 0.0005f, 0.5f, 0, 0x8101, 0.5f, 0.8660254f, 0},
      {"delay", 0x80 | 0x40, 2.0f, -0.5f, 0, 0x0103, 0.8660254f, 0.5f, 0},
      {"pan clamped, looping", 0x40 | 0x1000, 0, 3.0f, 1, 0x8100, 0.0f, 1.0f, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t request = Request(Definition(1), c.mask);
    PlaceF32(request + 104, c.delay);
    PlaceF32(request + 96, c.pan);
    PlaceU8(request + 145, c.loop);
    const uint32_t slot = U32(Play(request) + 4);
    ASSERT_NE(slot, 0u);
    EXPECT_EQ(U16(slot + kFlags), c.flags);
    if (c.flags & 0x2) {
      EXPECT_EQ(F32(slot + kDelay), c.delay);
    }
    EXPECT_FLOAT_EQ(F32(slot + kGainA), c.gain_a);
    EXPECT_FLOAT_EQ(F32(slot + kGainB), c.gain_b);
    EXPECT_EQ(U32(slot + kLoopCount), c.loop_count);
  }
}

TEST_F(SoundPlayTest, PauseAndResumeOfOneSlot) {
  Pass();
  const uint32_t handle = Play(Request(Definition(1), 0));
  Pass();  // the voice starts
  const uint32_t slot = U32(handle + 4), voice = U32(slot + kVoice);
  auto pause = [&](uint8_t flag) {
    ctx.r3.u64 = slot;
    ctx.r4.u64 = flag;
    sub_8234E660(ctx, base());
  };
  PlaceU8(slot + 212, 1);  // a voice kind whose play position is kept across the pause
  library.commands.clear();
  pause(1);
  EXPECT_EQ(library.Names(), (std::vector<std::string>{"state", "save", "stop"}));
  EXPECT_EQ(library.Named("save")[0].arg2, slot + 492);
  EXPECT_EQ(U8(slot + kPaused), 1);
  EXPECT_EQ(U16(slot + kFlags) & 0x8, 0x8);
  EXPECT_EQ(Check(handle), 1u);  // it was playing when paused
  library.commands.clear();
  pause(1);  // already paused
  EXPECT_TRUE(library.Names().empty());
  pause(0);
  EXPECT_EQ(library.Names(), (std::vector<std::string>{"restore", "start"}));
  EXPECT_EQ(library.Named("start")[0].voice, voice);
  EXPECT_EQ(U8(slot + kPaused), 0);
  EXPECT_EQ(U16(slot + kFlags) & 0x8, 0);
  // A slot silent when paused only stores the byte on resume.
  library.playing[voice] = false;
  pause(1);
  library.commands.clear();
  pause(0);
  EXPECT_TRUE(library.Names().empty());
  EXPECT_EQ(library.depth, 0);
}

TEST_F(SoundPlayTest, StopEverySoundKeepsTheTwoNamedSounds) {
  Pass();
  const uint32_t kept = Definition(1), other = Definition(1);
  rex::StoreU64(base(), kept + 8, 0xB70152D45F1FC224ull);
  rex::StoreU64(base(), other + 8, 0xB70152D45F1FC225ull);
  const uint32_t a = U32(Play(Request(kept, 0)) + 4);
  const uint32_t b = U32(Play(Request(other, 0)) + 4);
  const uint32_t c = U32(Play(Request(Definition(2), 0)) + 4);
  ctx.r3.u64 = pool;
  sub_82350190(ctx, base());
  EXPECT_EQ(U32(a + kSlotDefinition), kept);
  EXPECT_EQ(U32(b + kSlotDefinition), 0u);
  EXPECT_EQ(U32(c + kSlotDefinition), 0u);
}

TEST_F(SoundPlayTest, AnUpdateChangesOnlyThePlayingSlotsMaskedFields) {
  Pass();
  const uint32_t handle = Play(Request(Definition(1), 0));
  const uint32_t slot = U32(handle + 4);
  const uint32_t update = Alloc(168);
  PlaceU32(update + kReqMask, 0x8 | 0x2000);
  PlaceF32(update + 84, 0.25f);
  PlaceF32(update + 108, 3.0f);
  PlaceF32(update + 92, 9.0f);  // not in the mask
  ctx.r3.u64 = handle;
  ctx.r4.u64 = update;
  sub_82350470(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 1u);
  EXPECT_EQ(F32(slot + kVolume), 0.25f);
  EXPECT_EQ(F32(slot + 28), 3.0f);
  EXPECT_EQ(F32(slot + 32), 3.0f);
  EXPECT_EQ(U16(slot + kFlags) & 0x4, 0x4);
  EXPECT_EQ(F32(slot + kSecondLevel), 0.75f);
}

TEST_F(SoundPlayTest, SlotSetUpLeavesASilentSlotReadyForTheLibrary) {
  const uint32_t slot = pool + kArrayS;  // array S: template T2
  const uint32_t t2 = pool + 181188;
  for (uint32_t i = 0; i < 56; ++i) EXPECT_EQ(U8(slot + 212 + i), U8(t2 + i)) << i;
  EXPECT_EQ(U32(slot + 692), t2);
  EXPECT_EQ(U32(slot + 100), 4u);
  EXPECT_EQ(U32(slot + 108), slot + 636);
  EXPECT_EQ(U32(slot + 172), slot + 180);
  EXPECT_EQ(U32(slot + 176), 4u);
  EXPECT_EQ(F32(slot + 132), 48000.0f);
  for (uint32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(U8(slot + 356 + 8 * k), 6);
    EXPECT_EQ(U32(slot + 360 + 8 * k), slot + 372 + 48 * k);
    EXPECT_EQ(U32(slot + 480 + 8 * k), slot + 356 + 8 * k);
  }
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(U32(slot + 640 + 4 * i), 0x3F800000u);
  EXPECT_EQ(F32(slot + kGainA), 1.0f);  // four source channels: both gains full
  EXPECT_EQ(F32(slot + kGainB), 1.0f);
  EXPECT_EQ(U32(slot + 48), 0u);  // neutral playback parameters
  EXPECT_EQ(U16(slot + kFlags), 0);
  EXPECT_EQ(U32(slot + kVoice), 0u);
}

TEST_F(SoundPlayTest, RatesAreKeptWithinTheirBand) {
  PlaceF32(0x820459E8, 4.0f);
  PlaceF64(0x82045A28, 4.0);
  PlaceF32(0x820459E4, 0.25f);
  PlaceF64(0x82045A20, 0.25);
  PlaceF32(0x820295E4, 0.5f);
  const uint32_t slot = SlotM(0);
  const struct {
    float value, ratio, scaled;
  } cases[] = {{96000.0f, 2.0f, 4.0f},
               {480000.0f, 4.0f, 4.0f},
               {4800.0f, 0.25f, 4.0f},
               {1.0f, 0.25f, 0.5f},
               {0.25f, 0.25f, 0.25f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ctx.r3.u64 = slot;
    ctx.f1.f64 = c.value;
    sub_8234CF30(ctx, base());
    EXPECT_EQ(F32(slot + 188), c.ratio);
    ctx.r3.u64 = slot;
    ctx.f1.f64 = c.value;
    sub_8234CFB8(ctx, base());
    EXPECT_EQ(F32(slot + 196), c.scaled);
  }
  EXPECT_EQ(library.depth, 0);
}

TEST_F(SoundPlayTest, AStreamStartsOnItsVoiceWithTheDefinitionsLoop) {
  GuestDouble start(0x8234F138, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  const uint32_t player = Alloc(496);
  PlaceU32(player + 440, SlotM(4));
  const struct {
    uint32_t mask;
    uint8_t loop, expected;
  } cases[] = {{0x1000, 3, 3}, {0x0FFF, 3, 0}};
  for (const auto& c : cases) {
    const uint32_t d = Definition(1);
    PlaceU32(d + 140, c.mask);
    PlaceU8(d + 145, c.loop);
    ctx.r3.u64 = player;
    ctx.r4.u64 = d;
    ctx.f1.f64 = 0.75;
    sub_8234FDD0(ctx, base());
    EXPECT_EQ(start.calls().back().u32(3), SlotM(4));
    EXPECT_EQ(start.calls().back().u32(4), d);
    EXPECT_EQ(start.calls().back().u32(5), 0u);
    EXPECT_EQ(start.calls().back().f[1], 0.75);
    EXPECT_EQ(U32(player + 4), 11u);
    EXPECT_EQ(U8(player + 306), c.expected);
  }
}

TEST_F(SoundPlayTest, PanGainsOfARecord) {
  PlaceF32(0x820459F0, 0.5f);
  PlaceF32(0x82045A00, 0.25f);
  const uint32_t record = Alloc(400);
  PlaceU8(record + 397, 9);
  ctx.r3.u64 = record;
  ctx.f1.f64 = 2.0;
  sub_82349FA8(ctx, base());
  EXPECT_EQ(F32(record + 340), static_cast<float>(std::sin(1.25)));
  EXPECT_EQ(F32(record + 352), static_cast<float>(std::sin(1.5)));
  EXPECT_EQ(static_cast<float>(ctx.f1.f64), static_cast<float>(std::sin(1.5)));
  EXPECT_EQ(U8(record + 397), 0);
}

TEST_F(SoundPlayTest, PoolWidePauseAndTheReleasePassesCoverTheirArrays) {
  std::vector<uint32_t> paused;
  GuestDouble pause_one(0x8234E660, [&](PPCContext& c, uint8_t*) {
    paused.push_back(c.r3.u32);
    EXPECT_EQ(c.r4.u8, 1);
  });
  ctx.r3.u64 = pool;
  ctx.r4.u64 = 1;
  sub_82350B08(ctx, base());
  ASSERT_EQ(paused.size(), 258u);
  EXPECT_EQ(paused[0], pool + kArrayM);
  EXPECT_EQ(paused[192], pool + kArrayS);
  EXPECT_EQ(paused[224], pool + kArrayC);
  EXPECT_EQ(paused[256], pool + kArrayD);
  EXPECT_EQ(paused[257], pool + kArrayD + kSlotSize);
  paused.clear();
  ctx.r3.u64 = pool;
  ctx.r4.u64 = 1;
  sub_82350AC8(ctx, base());  // array M only
  EXPECT_EQ(paused.size(), 192u);

  std::vector<uint32_t> released;
  GuestDouble release(0x8234CA90, [&](PPCContext& c, uint8_t*) { released.push_back(c.r3.u32); });
  const struct {
    void (*pass)(PPCContext&, uint8_t*);
    uint32_t array, count;
  } passes[] = {
      {sub_8234D610, kArrayS, 32}, {sub_8234D5C0, kArrayC, 32}, {sub_8234D660, kArrayD, 2}};
  for (const auto& p : passes) {
    released.clear();
    ctx.r3.u64 = pool;
    p.pass(ctx, base());
    ASSERT_EQ(released.size(), p.count);
    for (uint32_t i = 0; i < p.count; ++i) EXPECT_EQ(released[i], pool + p.array + kSlotSize * i);
  }
  // Release with the taken flag cleared after it.
  released.clear();
  const uint32_t slot = pool + kArrayS;
  PlaceU16(slot + kFlags, 0x0101);
  ctx.r3.u64 = 0x1234;
  ctx.r4.u64 = slot;
  sub_8234E170(ctx, base());
  EXPECT_EQ(released, std::vector<uint32_t>{slot});
  EXPECT_EQ(U16(slot + kFlags), 0x0100);
}

TEST_F(SoundPlayTest, APlayingStateThroughAHandle) {
  Pass();
  const uint32_t handle = Play(Request(Definition(1), 0));
  Pass();
  ctx.r3.u64 = handle;
  sub_8234E060(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 1u);
  library.playing[U32(U32(handle + 4) + kVoice)] = false;
  ctx.r3.u64 = handle;
  sub_8234E060(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u);
  EXPECT_EQ(U8(handle + 12), 0);  // the check found it over
}

}  // namespace
