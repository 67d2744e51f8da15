// Per-frame control sampling (short form): control bits and analog values from the pad, the
// packed view orientation, the hand-over to the state-image store and the compact controls.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kStore = 0x82AFE440;
constexpr uint32_t kModeHolder = 0x828BA538;
constexpr uint32_t kModeFrame = 0x82400200;  // slot 108 of the race mode object's class table
constexpr uint32_t kViewVector = 0x82874410 + 11920;  // view 1
constexpr uint32_t kOrientationHeld = 0x82D12F7B;
constexpr uint32_t kPlayers = 0x82CE000C;
constexpr uint32_t kPlayersWord = 0x82CE0014;

// Channel readers by address.
constexpr uint32_t kTrigger = 0x8210B728, kTriggerB = 0x8210B768, kAxisA = 0x8210B7A8,
                   kAxisB = 0x8210B840, kCh16 = 0x8210BB30, kCh17 = 0x8210BB70,
                   kCh16Raw = 0x8210BBF8;

class ControlSamplingTest : public GuestTest {
 protected:
  ControlSamplingTest() {
    PlaceF32(0x82000B30, 0.0f);     // K0
    PlaceF32(0x82000B34, 1.0f);     // K1
    PlaceF32(0x8200D098, -1.0f);    // Km
    PlaceF32(0x8200ED80, 0.5f);     // Kp
    PlaceF32(0x8203CF34, 1000.0f);  // Kw
    PlaceF32(0x8200FDBC, 0.01f);    // Kmin
    PlaceF32(0x8203BE34, 1.0f);     // Kpole
    PlaceF64(0x8200ED18, 0.5);      // Dhi
    PlaceF64(0x8200ED30, -1.0);     // Dlo
    PlaceF32(0x8203CF30, 1.0f);     // Ka
    PlaceF32(0x82029A60, 8.0f);     // Kn
    PlaceF32(0x8203F03C, 31.0f);    // K23
    PlaceF32(0x8200F974, 7.0f);     // K22
    PlaceF32(0x8200ED68, 127.0f);   // Kax
    PlaceU32(kPlayers, 1);
    PlaceU32(kPlayersWord, 0);

    object_ = Alloc(37344);
    player_ = Alloc(19200);
    PlaceU32(object_ + 14720, player_);
    const uint32_t link = Alloc(16);
    pad_ = Alloc(64);
    PlaceU32(link, pad_);
    PlaceU32(player_ + 18288, link);
    PlaceU32(player_ + 19168, 1);
    PlaceU32(object_ + 6732, 2);
    PlaceU32(object_ + 6568, 0x5EED);

    const uint32_t holder = Alloc(16), mode = Alloc(16), table = Alloc(512);
    mode_record_ = Alloc(64);
    PlaceU32(kModeHolder, holder);
    PlaceU32(holder + 4, mode);
    PlaceU32(mode, table);
    PlaceU32(table + 432, kModeFrame);

    for (uint32_t reader : {kTrigger, kTriggerB, kAxisA, kAxisB, kCh16, kCh17, kCh16Raw}) {
      channel_[reader] = 0.0f;
      readers_[reader] =
          std::make_unique<GuestDouble>(reader, [this, reader](PPCContext& c, uint8_t*) {
            EXPECT_EQ(c.r3.u32, pad_);
            SetFloatResult(c, channel_[reader]);
          });
    }
    View(0.0f, 0.0f, 1.0f, 0.5f);
  }
  void View(float x, float y, float z, float w) {
    PlaceVec3(kViewVector, x, y, z);
    PlaceF32(kViewVector + 12, w);
  }
  void Sample() {
    ctx.r3.u64 = object_;
    sub_82277A90(ctx, base());
  }

  uint32_t object_, player_, pad_, mode_record_;
  bool forced_ = false;
  std::map<uint32_t, float> channel_;
  std::map<uint32_t, std::unique_ptr<GuestDouble>> readers_;
  GuestDouble store_{0x82324458};
  GuestDouble net_{0x820A5F88};
  GuestDouble forced_action_{0x82239C08,
                             [this](PPCContext& c, uint8_t*) { SetResult(c, forced_ ? 1 : 0); }};
  GuestDouble hand_over_{0x822417E8};
  GuestDouble mode_frame_{kModeFrame,
                          [this](PPCContext& c, uint8_t*) { SetResult(c, mode_record_); }};
  GuestDouble action_step_{0x82277A18};
  GuestDouble frame_step_{0x8225E930};
  GuestDouble arc_sine_{0x8259C100,
                        [](PPCContext& c, uint8_t*) { SetFloatResult(c, std::asin(c.f1.f64)); }};
  GuestDouble arc_cosine_{0x8259C108,
                          [](PPCContext& c, uint8_t*) { SetFloatResult(c, std::acos(c.f1.f64)); }};
};

TEST_F(ControlSamplingTest, ViewOrientationPacksTheQuantisedWAndTheDirectionIndex) {
  struct Case {
    const char* what;
    float x, y, z, w;
    uint32_t expected;
  } cases[] = {
      // acos(0) = pi/2: n = int(8 pi/2) = 12, m = 0.
      {"|w| Kw at or above 1024 gives 1023", 0.0f, 0.0f, 1.0f, 2.0f, (144u << 14) | 1023},
      {"a part shorter than Kmin takes the pole", 0.001f, 0.0f, 0.0f, -0.5f,
       (64u << 14) | 0x2000 | 500},
      // acos(0.8) = asin(0.6) = 0.6435: n = 5, m = int(10 x 0.6435) = 6.
      {"negative parts set their sign bits", -0.6f, -0.8f, 0.0f, 0.25f, (31u << 14) | 0xC00 | 250},
      // v = 1 is not below K1 and becomes Dhi = 0.5: acos(0.5) = 1.0472, n = 8.
      {"an argument at K1 takes the high value", 0.0f, 1.0f, 0.0f, 0.0f, (64u << 14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View(c.x, c.y, c.z, c.w);
    Sample();
    EXPECT_EQ(U32(object_ + 6568), c.expected);
  }
  PlaceU8(kOrientationHeld, 1);
  View(0.0f, 0.0f, 1.0f, 2.0f);
  PlaceU32(object_ + 6568, 0x5EED);
  Sample();
  EXPECT_EQ(U32(object_ + 6568), 0x5EEDu);
}

TEST_F(ControlSamplingTest, ControlBitsAndAnalogValuesFollowThePad) {
  struct Case {
    const char* what;
    float ch17, ch16, ch16_raw;
    uint8_t bits;
  } cases[] = {
      {"nothing pressed", 0.5f, 0.0f, 0.0f, 0x00},
      {"channel 17 past the press threshold", 0.75f, 0.0f, 0.0f, 0x01},
      {"channel 16 away from neutral, either way", 0.0f, -0.25f, 0.0f, 0x02},
      {"raw channel 16 above neutral", 0.0f, 0.0f, 0.125f, 0x20},
      {"all", 1.0f, 0.25f, 0.25f, 0x23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    channel_[kCh17] = c.ch17;
    channel_[kCh16] = c.ch16;
    channel_[kCh16Raw] = c.ch16_raw;
    PlaceU8(object_ + 6536, 0xFF);
    Sample();
    EXPECT_EQ(U8(object_ + 6536), c.bits);
    EXPECT_EQ(action_step_.calls().back().u32(5), c.bits & 1u);
  }
  channel_[kTrigger] = 0.75f;
  channel_[kTriggerB] = 0.25f;
  channel_[kAxisA] = -0.5f;
  channel_[kAxisB] = 0.125f;
  PlaceF32(object_ + 6544, 9.0f);
  Sample();
  EXPECT_EQ(F32(object_ + 6564), 0.75f);
  EXPECT_EQ(F32(object_ + 6548), 0.25f);
  EXPECT_EQ(F32(object_ + 6552), -0.5f);
  EXPECT_EQ(F32(object_ + 6556), -0.5f);
  EXPECT_EQ(F32(object_ + 6560), 0.125f);
  EXPECT_EQ(F32(object_ + 6544), 9.0f);  // the short form leaves the effective trigger
  EXPECT_EQ(action_step_.calls().back().u32(3), object_);
  EXPECT_EQ(action_step_.calls().back().u32(4), mode_record_);
  EXPECT_EQ(frame_step_.calls().back().u32(4), mode_record_);
}

TEST_F(ControlSamplingTest, FrameGoesToTheStoreOnlyWithOneLocalPlayer) {
  struct Case {
    int32_t players, word;
    bool stored;
  } cases[] = {{1, 0, true}, {0, -3, true}, {2, 0, false}, {1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.players << " players, word " << c.word);
    PlaceU32(kPlayers, static_cast<uint32_t>(c.players));
    PlaceU32(kPlayersWord, static_cast<uint32_t>(c.word));
    const size_t before = store_.count();
    Sample();
    ASSERT_EQ(store_.count(), before + (c.stored ? 1 : 0));
    if (c.stored) {
      EXPECT_EQ(store_.calls().back().u32(3), kStore);
      EXPECT_EQ(store_.calls().back().u32(4), 0u);
      EXPECT_EQ(store_.calls().back().u32(5), object_ + 6536);
    }
    EXPECT_EQ(net_.calls().back().u32(3), 0x82A66880u);
    EXPECT_EQ(net_.calls().back().u32(4), 6u);
    EXPECT_EQ(net_.calls().back().u32(5), 0xFFFFFFFFu);
    EXPECT_EQ(net_.calls().back().f[1], -1.0);
  }
}

TEST_F(ControlSamplingTest, PlaybackFrameFeedsTheCompactControls) {
  // A playback replaces the frame: the compact controls and the action step see its values.
  GuestDouble playback(0x82324458, [](PPCContext& c, uint8_t* b) {
    rex::StoreU8(b, c.r5.u32, 0x01);
    rex::StoreF32(b, c.r5.u32 + 28, 0.5f);   // trigger: int(0.5 x 31) = 15
    rex::StoreF32(b, c.r5.u32 + 12, 0.5f);   // second trigger: int(0.5 x 7) = 3
    rex::StoreF32(b, c.r5.u32 + 16, -0.5f);  // steering: int(-63.5) = -63
  });
  PlaceU8(player_ + 18292, 0xFF);
  PlaceU8(player_ + 18294, 0xF0);
  forced_ = true;
  Sample();
  EXPECT_EQ(U8(player_ + 18292), 0x6Fu);
  EXPECT_EQ(U8(player_ + 18293), 0xC1u);
  EXPECT_EQ(U8(player_ + 18294), 0xE8u | 2);
  EXPECT_EQ(action_step_.calls().back().u32(5), 1u);

  struct Case {
    int32_t index;
    bool forced;
    uint8_t expected;
  } cases[] = {{-1, true, 0xEF}, {-5, false, 0xE7}, {5, false, 0xE5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    PlaceU8(player_ + 18294, 0xF0);
    PlaceU32(object_ + 6732, static_cast<uint32_t>(c.index));
    forced_ = c.forced;
    Sample();
    EXPECT_EQ(U8(player_ + 18294), c.expected);
  }
}

TEST_F(ControlSamplingTest, PlayerWithoutPadControlsIsNotSampled) {
  PlaceU8(player_ + 19176, 1);
  PlaceU32(object_ + 6536, 0x12000000);
  Sample();
  EXPECT_EQ(hand_over_.count(), 0u);
  PlaceU32(player_ + 13496, 1);
  Sample();
  ASSERT_EQ(hand_over_.count(), 1u);
  EXPECT_EQ(hand_over_.calls()[0].u32(3), object_);
  EXPECT_EQ(readers_[kTrigger]->count(), 0u);
  EXPECT_EQ(store_.count(), 0u);
  EXPECT_EQ(U32(object_ + 6536), 0x12000000u);
}

// The full form, with the race mode's controls, the action record and the incident request.
class FullSamplingTest : public ControlSamplingTest {
 protected:
  FullSamplingTest() {
    PlaceF32(0x8202C4F0, 0.125f);  // Kdead
    PlaceF32(0x8200F970, 0.375f);  // Kassist
    owner_ = Alloc(19200);
    PlaceU32(object_ + 6912, owner_);
    PlaceU8(player_ + 15481, 1);
    PlaceU8(object_ + 37328, 1);
    PlaceF32(object_ + 6460, 4.0f);
    PlaceF32(mode_record_ + 8, 2.5f);
    const uint32_t table = U32(U32(U32(kModeHolder) + 4));
    PlaceU32(table + 356, kModeTrigger);
    PlaceU32(table + 360, kModeSteering);
    for (uint32_t reader : {kCh18, kCh14}) {
      channel_[reader] = 0.0f;
      readers_[reader] = std::make_unique<GuestDouble>(
          reader, [this, reader](PPCContext& c, uint8_t*) { SetFloatResult(c, channel_[reader]); });
    }
  }
  void SampleFull() {
    ctx.r3.u64 = object_;
    sub_822817C0(ctx, base());
  }

  static constexpr uint32_t kCh18 = 0x8210BAF0, kCh14 = 0x8210B8D8;
  static constexpr uint32_t kModeTrigger = 0x82400210, kModeSteering = 0x82400220;
  uint32_t owner_;
  bool owner_action_ = false, player_action_ = false, item7_ = false;
  GuestDouble action_running_{0x820ACC20, [this](PPCContext& c, uint8_t*) {
                                const bool own = c.r3.u32 == owner_ + 13280;
                                SetResult(c, (own ? owner_action_ : player_action_) ? 1 : 0);
                              }};
  GuestDouble item_{0x821118D0, [this](PPCContext& c, uint8_t*) { SetResult(c, item7_ ? 1 : 0); }};
  GuestDouble action_start_{0x820AC7C0};
  GuestDouble action_stop_{0x820AC8C8};
  GuestDouble settle_{0x8225F458};
  GuestDouble replaced_{0x8226B7C8};
  GuestDouble override_query_{
      0x820BB4C8, [](PPCContext& c, uint8_t* b) { SetResult(c, rex::LoadU8(b, 0x828BA56F)); }};
  GuestDouble mode_trigger_{kModeTrigger,
                            [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.625); }};
  GuestDouble mode_steering_{kModeSteering,
                             [](PPCContext& c, uint8_t*) { SetFloatResult(c, -0.75); }};
  GuestDouble incident_{0x8227FB28};
  GuestDouble effect_{0x82261D70};
  GuestDouble timer_started_{0x820BA8F8, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble timer_done_{0x820BA978, [](PPCContext& c, uint8_t*) { SetResult(c, 0); }};
};

TEST_F(FullSamplingTest, IdleOrUnsampledPlayersGetNeutralTriggers) {
  struct Case {
    const char* what;
    uint8_t live, special, override_flag;
    bool neutral, replaced, orientation;
  } cases[] = {
      {"idle", 0, 0, 0, true, false, false},
      {"not sampled, own controls replaced", 1, 1, 0, false, true, true},
      {"not sampled under the race mode", 1, 1, 1, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(player_ + 15481, c.live);
    PlaceU8(player_ + 19176, c.special);
    PlaceU8(0x828BA56F, c.override_flag);
    for (uint32_t at : {6544u, 6548u, 6564u}) PlaceF32(object_ + at, 7.0f);
    PlaceU32(object_ + 6568, 0x5EED);
    const size_t settled = settle_.count(), replaced = replaced_.count();
    SampleFull();
    for (uint32_t at : {6544u, 6548u, 6564u}) EXPECT_EQ(F32(object_ + at), c.neutral ? 0.0f : 7.0f);
    EXPECT_EQ(settle_.count(), settled + (c.neutral ? 1 : 0));
    EXPECT_EQ(replaced_.count(), replaced + (c.replaced ? 1 : 0));
    EXPECT_EQ(U32(object_ + 6568) != 0x5EED, c.orientation);
  }
  EXPECT_EQ(readers_[kTrigger]->count(), 0u);
}

TEST_F(FullSamplingTest, SteeringIsGatedInvertedOrTakenFromTheRaceMode) {
  struct Case {
    const char* what;
    uint8_t live, inverted, override_flag;
    float axis, steering;
  } cases[] = {
      {"gate closed", 0, 0, 0, 0.5f, 0.0f},
      {"as read", 1, 0, 0, 0.5f, 0.5f},
      {"inverted", 1, 1, 0, 0.5f, -0.5f},
      {"race mode, outside the dead zone", 1, 0, 1, 0.25f, 0.25f},
      {"race mode, inside the dead zone", 1, 0, 1, -0.0625f, -0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(object_ + 37328, c.live);
    PlaceU8(0x82923184, c.inverted);
    PlaceU8(0x828BA56F, c.override_flag);
    channel_[kAxisA] = c.axis;
    SampleFull();
    EXPECT_EQ(F32(object_ + 6552), c.steering);
    EXPECT_EQ(F32(object_ + 6556), c.axis);
  }
  EXPECT_EQ(mode_steering_.calls().back().u32(4), 1u);  // the view index
}

TEST_F(FullSamplingTest, EffectiveTriggerIsCappedWithoutTheRaceMode) {
  struct Case {
    float trigger;
    uint8_t override_flag;
    float effective;
  } cases[] = {{0.125f, 0, 0.5f}, {0.5f, 0, 1.0f}, {0.5f, 1, 0.625f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trigger);
    channel_[kTrigger] = c.trigger;
    PlaceU8(0x828BA56F, c.override_flag);
    SampleFull();
    EXPECT_EQ(F32(object_ + 6544), c.effective);
  }
  owner_action_ = true;  // a running action of the owner's record reads the trigger as K1
  PlaceU8(0x828BA56F, 0);
  SampleFull();
  EXPECT_EQ(F32(object_ + 6564), 1.0f);
}

TEST_F(FullSamplingTest, BoostBitNeedsItsConditionAndARunningActionOrTheRaceMode) {
  struct Case {
    const char* what;
    float ch16;
    int32_t index;
    uint8_t force, owner_forces;
    bool owner_action, player_action;
    uint8_t override_flag;
    bool boost;
  } cases[] = {
      {"pressed with an index, action running", 0.75f, 1, 0, 0, false, true, 0, true},
      {"pressed with an index, no action", 0.75f, 1, 0, 0, false, false, 0, false},
      {"pressed with an index, race mode", 0.75f, 1, 0, 0, false, false, 1, true},
      {"pressed without an index", 0.75f, 0, 0, 0, false, true, 0, false},
      {"forced by the object", 0.0f, 0, 1, 0, false, true, 0, true},
      {"forced by the owner's running action", 0.0f, -1, 0, 1, true, true, 0, true},
      {"owner's action without its byte", 0.0f, -1, 0, 0, true, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    channel_[kCh16] = c.ch16;
    PlaceU32(object_ + 6732, static_cast<uint32_t>(c.index));
    PlaceU8(object_ + 37284, c.force);
    PlaceU8(owner_ + 13470, c.owner_forces);
    owner_action_ = c.owner_action;
    player_action_ = c.player_action;
    PlaceU8(0x828BA56F, c.override_flag);
    SampleFull();
    EXPECT_EQ((U8(object_ + 6536) & 0x02) != 0, c.boost);
  }
}

TEST_F(FullSamplingTest, ActionFollowsTheForcedRequest) {
  struct Case {
    bool wanted, running;
    size_t starts, stops;
  } cases[] = {{true, false, 1, 0}, {false, true, 0, 1}, {true, true, 0, 0}, {false, false, 0, 0}};
  for (const Case& c : cases) {
    forced_ = c.wanted;
    player_action_ = c.running;
    const size_t starts = action_start_.count(), stops = action_stop_.count();
    SampleFull();
    EXPECT_EQ(action_start_.count(), starts + c.starts);
    EXPECT_EQ(action_stop_.count(), stops + c.stops);
  }
  EXPECT_EQ(action_start_.calls().back().u32(3), player_ + 13280);
  EXPECT_EQ(action_start_.calls().back().u32(4), object_);
}

TEST_F(FullSamplingTest, IncidentRequestTakesTheMaskOfTheBitsHeld) {
  const uint32_t matrix = Alloc(64);
  PlaceU32(object_ + 516, matrix);
  PlaceU8(object_ + 37282, 1);
  player_action_ = true;
  struct Case {
    const char* what;
    float ch16, ch18;
    uint32_t mask;
  } cases[] = {{"boost", 0.75f, 0.0f, 9},
               {"boost and bit 0x08", 0.75f, 0.75f, 9},
               {"bit 0x08", 0.0f, 0.75f, 5},
               {"neither", 0.0f, 0.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    channel_[kCh16] = c.ch16;
    channel_[kCh18] = c.ch18;
    const size_t before = effect_.count();
    SampleFull();
    ASSERT_EQ(effect_.count(), before + (c.mask ? 1 : 0));
    if (c.mask == 0) continue;
    const auto& call = effect_.calls().back();
    EXPECT_EQ(call.u32(3), object_);
    EXPECT_EQ(call.u32(4), c.mask);
    EXPECT_EQ(call.u32(6), matrix + 16);
    EXPECT_EQ(call.u32(7), 1u);
    EXPECT_EQ(call.f[1], 1.0);
    const auto& incident = incident_.calls().back();
    EXPECT_EQ(incident.u32(3), 0x82AFE018u);
    EXPECT_EQ(incident.u32(4), object_);
    EXPECT_EQ(incident.u32(5), 15u);
    for (int r = 6; r <= 10; ++r) EXPECT_EQ(incident.u32(r), 0u) << r;
  }
}

TEST_F(FullSamplingTest, PerFrameValueComesFromTimersActionOrTheRaceMode) {
  struct Case {
    const char* what;
    uint8_t timers_byte, owner_forces;
    bool owner_action;
    float value;
  } cases[] = {{"timers running", 1, 1, true, 0.5f},
               {"assisted action", 0, 1, true, 0.375f},
               {"the race mode's value", 0, 0, true, 2.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(mode_record_ + 51, c.timers_byte);
    PlaceU8(owner_ + 13470, c.owner_forces);
    owner_action_ = c.owner_action;
    SampleFull();
    EXPECT_EQ(F32(object_ + 6888), c.value);
  }
  EXPECT_EQ(timer_started_.calls().back().u32(3), owner_ + 13696);
  EXPECT_EQ(frame_step_.calls().back().u32(4), mode_record_);
}

TEST_F(FullSamplingTest, BitFourSetsThePulseAndClearsTheLatchWhenOff) {
  for (bool on : {true, false}) {
    channel_[kCh14] = on ? 0.75f : 0.0f;
    PlaceU8(object_ + 37280, 1);
    SampleFull();
    EXPECT_EQ(U8(object_ + 37280), on ? 1u : 0u);
    EXPECT_EQ(U8(player_ + 15222), on ? 1u : 0u);
    EXPECT_EQ((U8(player_ + 18294) & 0x10) != 0, on);
  }
}

}  // namespace
