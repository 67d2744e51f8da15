// The camera director's messages: initialise, leave, enter, the four view modes and its events.
#include <gtest/gtest.h>

#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kRecord = 0x82873940 + 11920;  // viewport 1
constexpr uint32_t kDirector = kRecord + 1672;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kDwell = 0x82009594;
constexpr uint32_t kAlternateFlow = 0x828BA56F;
constexpr uint32_t kPlayerRecord1 = 0x82CE0030 + 19200;

constexpr uint32_t kZoneTest = 0x82300E20;
constexpr uint32_t kSequencer = 0x82321F18;
constexpr uint32_t kExclusive = 0x822EFBC0;
constexpr uint32_t kLeaveAll = 0x822EFB38;
constexpr uint32_t kSwitchController = 0x820A38E8;

class CameraDirectorTest : public GuestTest {
 protected:
  CameraDirectorTest() {
    PlaceF32(kZero, 0.125f);
    PlaceF32(kDwell, 2.0f);
    PlaceF32(kRaceClock, 10.0f);
    PlaceU32(kRecord + 11892, 1);
    PlaceU8(kPlayerRecord1 + 15480, 0xFE);  // slot -2
    std::vector<uint8_t> junk(96, 0xDB);
    PlaceBytes(kDirector, junk.data(), junk.size());
    SetMask(0);
  }
  void SetMask(uint64_t m) { rex::StoreU64(base(), kRecord + 11856, m); }
  void Send(uint32_t code, uint32_t event = 0, uint32_t arg = 0) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kDirector;
    ctx.r4.u64 = code;
    ctx.r5.u64 = kRecord;
    ctx.r6.u64 = event;
    ctx.r7.u64 = arg;
    sub_823227C8(ctx, base());
  }
  uint32_t Mode() const { return U32(kDirector + 64); }

  GuestDouble zone{kZoneTest};
  GuestDouble sequencer{kSequencer};
  GuestDouble exclusive{kExclusive};
  GuestDouble leave_all{kLeaveAll};
  GuestDouble switch_controller{kSwitchController};
};

TEST_F(CameraDirectorTest, InitialiseSetsAutomaticShotsAndReseedsTheGenerator) {
  for (int round = 0; round < 2; ++round) {
    PlaceU32(kDirector + 32, 0x12345678);
    PlaceU32(kDirector + 36, 0x9ABCDEF0);
    Send(0);
    EXPECT_EQ(U32(kDirector + 32), 0xFD462907u);
    EXPECT_EQ(U32(kDirector + 36), 0x02B9D6F8u);
    EXPECT_EQ(Mode(), 3u);
    EXPECT_EQ(U8(kDirector + 72), 1);
    EXPECT_EQ(U32(kDirector + 76), 0u);
    EXPECT_EQ(F32(kDirector + 40), 0.125f);
    EXPECT_EQ(static_cast<int32_t>(U32(kDirector + 24)), -1);
    EXPECT_EQ(U8(kDirector + 85), 0);
    EXPECT_EQ(U32(kDirector + 44), 0u);
    EXPECT_EQ(U8(kDirector + 52), 1);
    EXPECT_EQ(U32(kDirector + 56), 0u);
    EXPECT_EQ(U8(kDirector + 84), 0);
  }
  EXPECT_EQ(exclusive.count() + leave_all.count() + switch_controller.count(), 0u);
}

TEST_F(CameraDirectorTest, UnknownMessagesAndEventsChangeNothing) {
  Send(0);
  std::vector<uint8_t> before(96);
  for (uint32_t i = 0; i < 96; ++i) before[i] = U8(kDirector + i);
  for (uint32_t code : {1u, 6u, 0x40u}) Send(code, 50, 0);
  for (uint32_t event : {0u, 8u, 10u, 11u, 15u, 18u, 20u, 49u, 53u, 0x100u}) Send(5, event, 0);
  for (uint32_t i = 0; i < 96; ++i) EXPECT_EQ(U8(kDirector + i), before[i]) << i;
  EXPECT_EQ(zone.count() + sequencer.count() + exclusive.count() + leave_all.count() +
                switch_controller.count(),
            0u);
}

TEST_F(CameraDirectorTest, Event50CyclesTheViewModeAndReportsIt) {
  const uint32_t word = Alloc(16);
  struct Case {
    uint32_t mode;
    bool with_word;
    uint32_t next;
  } cases[] = {{0, true, 1}, {2, true, 3}, {3, true, 0}, {1, false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    PlaceU32(kDirector + 64, c.mode);
    PlaceU8(kDirector + 72, 0);
    PlaceU32(kDirector + 76, 9);
    PlaceU32(word, 0xDBDBDBDB);
    Send(5, 50, c.with_word ? word : 0);
    EXPECT_EQ(Mode(), c.next);
    EXPECT_EQ(U8(kDirector + 72), 1);
    EXPECT_EQ(U32(kDirector + 76), 0u);
    EXPECT_EQ(U32(word), c.with_word ? c.next : 0xDBDBDBDBu);
  }
  // Event 52 reports the mode without changing it; without a word it reports nowhere.
  PlaceU32(word, 0xDBDBDBDB);
  Send(5, 52, word);
  EXPECT_EQ(U32(word), 2u);
  Send(5, 52, 0);
  EXPECT_EQ(Mode(), 2u);
}

TEST_F(CameraDirectorTest, EventsSwitchControllers) {
  struct Case {
    uint32_t event;
    uint8_t alternate;
    uint64_t key;
    uint32_t arg;
  } cases[] = {{9, 0, 0xBA38E873F7DDDE52, 0x4444},  {12, 0, 0xBA38E8555C509F10, 0x4444},
               {13, 0, 0xBA38E82BC05AEFD0, 0x4444}, {14, 0, 0xBA38E82BC05AEFD0, 0x4444},
               {19, 0, 0xBA38E687F15C922C, 0x4444}, {19, 1, 0xBA38E5FB73BF9888, 0x4444},
               {51, 0, 0xAC61A9EFC4C57F1E, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    PlaceU8(kAlternateFlow, c.alternate);
    Send(5, c.event, 0x4444);
    const auto& call = switch_controller.calls().back();
    EXPECT_EQ(call.u32(3), kRecord);
    EXPECT_EQ(call.arg(4), c.key);
    EXPECT_EQ(call.u32(5), c.arg);
    EXPECT_EQ(call.u32(6), 0u);
  }
  EXPECT_EQ(switch_controller.count(), 7u);
}

TEST_F(CameraDirectorTest, FixedViewModesSwitchOnceOnEntry) {
  for (uint32_t mode : {0u, 1u}) {
    SCOPED_TRACE(mode);
    Send(0);
    PlaceU32(kDirector + 64, mode);
    PlaceU32(kDirector + 44, 4);
    const size_t before = exclusive.count();
    Send(4);
    Send(4);
    const uint32_t state = mode == 0 ? 12 : 9;
    ASSERT_EQ(exclusive.count() - before, 1u);
    EXPECT_EQ(exclusive.calls().back().u32(4), state);
    EXPECT_EQ(U32(kRecord + 11900), state);
    EXPECT_EQ(U32(kDirector + 44), 0u);
    EXPECT_EQ(U8(kDirector + 72), 0);
  }
  EXPECT_EQ(zone.calls()[0].u32(3), kDirector);
  EXPECT_EQ(sequencer.calls()[0].u32(4), kRecord);
}

TEST_F(CameraDirectorTest, AutomaticModeHandsOverToTheShotSequencer) {
  for (uint8_t alternate : {0, 1}) {
    Send(0);
    PlaceU8(kAlternateFlow, alternate);
    Send(4);
    EXPECT_EQ(U32(kDirector + 44), alternate ? 1u : 3u);
    EXPECT_EQ(U8(kDirector + 52), 1);
    PlaceU32(kDirector + 44, 7);
    Send(4);
    EXPECT_EQ(U32(kDirector + 44), 7u) << "only on entry";
  }
  EXPECT_EQ(exclusive.count(), 0u);
}

TEST_F(CameraDirectorTest, RepeatedViewReturnsTo35AfterTheDwellInState12) {
  Send(0);
  PlaceU32(kDirector + 64, 2);
  PlaceU8(kRecord + 10057, 0);
  for (uint32_t a : {10332u, 10333u, 10335u}) PlaceU8(kRecord + a, 0xDB);
  Send(4);  // entry: state 35 with the viewport player's slot
  ASSERT_EQ(exclusive.count(), 1u);
  EXPECT_EQ(exclusive.calls()[0].u32(4), 35u);
  EXPECT_EQ(static_cast<int32_t>(U32(kRecord + 10164)), -2);
  for (uint32_t a : {10332u, 10333u, 10335u}) EXPECT_EQ(U8(kRecord + a), 0) << a;
  EXPECT_EQ(F32(kDirector + 40), 0.125f);

  // State 35 done: back to 12, and the dwell starts now; every update repeats that while done.
  PlaceU8(kRecord + 10057, 1);
  SetMask(uint64_t{1} << 12);
  Send(4);
  EXPECT_EQ(exclusive.calls().back().u32(4), 12u);
  EXPECT_EQ(F32(kDirector + 40), 10.0f);
  PlaceU8(kRecord + 10057, 0);
  PlaceF32(kRaceClock, 12.0f);  // exactly the dwell: not yet
  Send(4);
  EXPECT_EQ(U8(kDirector + 72), 0);
  PlaceF32(kRaceClock, 12.5f);
  Send(4);
  EXPECT_EQ(U8(kDirector + 72), 1) << "mode 2 armed again";
  EXPECT_EQ(Mode(), 2u);
  Send(4);
  EXPECT_EQ(exclusive.calls().back().u32(4), 35u);
  EXPECT_EQ(exclusive.count(), 3u);
}

TEST_F(CameraDirectorTest, LeaveLeavesEveryStateAndEnterReArmsTheMode) {
  Send(0);
  PlaceU32(kDirector + 64, 1);
  PlaceU8(kDirector + 72, 0);
  PlaceU32(kDirector + 44, 2);
  PlaceU8(kDirector + 84, 1);
  PlaceU32(kDirector + 24, 5);
  Send(2);
  ASSERT_EQ(leave_all.count(), 1u);
  EXPECT_EQ(leave_all.calls()[0].u32(3), kRecord);
  EXPECT_EQ(U32(kDirector + 44), 0u);
  EXPECT_EQ(static_cast<int32_t>(U32(kDirector + 24)), -1);
  EXPECT_EQ(U8(kDirector + 84), 1) << "leave keeps the broken-shot flag";
  EXPECT_EQ(Mode(), 1u);
  EXPECT_EQ(U8(kDirector + 72), 0);
  Send(3);
  EXPECT_EQ(U8(kDirector + 72), 1);
  EXPECT_EQ(U8(kDirector + 84), 0);
  EXPECT_EQ(Mode(), 1u);
  EXPECT_EQ(leave_all.count(), 1u);
}

}  // namespace
