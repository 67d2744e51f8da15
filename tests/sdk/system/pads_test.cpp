// The system library's pad calls: a pad's state lands in the guest's 16-byte record big-endian
// with a packet number that moves when the state does; a missing pad answers "not connected"
// and writes nothing; input is withheld while an overlay has it; the pad filter sees the state
// first; keys bound to pad controls read as that pad; vibration reaches the pad.
#include <SDL.h>
#include <gtest/gtest.h>

#include "rex/input/input_system.h"
#include "rex/input/keyboard_pad.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;
using rex::input::PadState;
using rex::ppc::Call;
namespace input = rex::input;

constexpr uint8_t kJunk = 0xDB;

class PadCallsTest : public GuestTest {
 protected:
  PadCallsTest() {
    auto pads = std::make_unique<input::ScriptedPadSource>();
    pads_ = pads.get();
    system_.AddSource(std::move(pads));
  }

  uint32_t Record() {
    const uint32_t a = Alloc(32);
    for (uint32_t i = 0; i < 32; ++i) PlaceU8(a + i, kJunk);
    return a;
  }
  uint32_t GetState(uint32_t user, uint32_t record) {
    return Call(ctx, base(), sub_825AFE90, user, record).u32();
  }
  void ExpectState(uint32_t record, const PadState& pad) {
    EXPECT_EQ(U16(record + 4), pad.buttons);
    EXPECT_EQ(U8(record + 6), pad.left_trigger);
    EXPECT_EQ(U8(record + 7), pad.right_trigger);
    EXPECT_EQ(int16_t(U16(record + 8)), pad.thumb_lx);
    EXPECT_EQ(int16_t(U16(record + 10)), pad.thumb_ly);
    EXPECT_EQ(int16_t(U16(record + 12)), pad.thumb_rx);
    EXPECT_EQ(int16_t(U16(record + 14)), pad.thumb_ry);
    EXPECT_EQ(U8(record + 16), kJunk);
  }

  input::InputSystem system_{false};
  input::ScriptedPadSource* pads_;
};

TEST_F(PadCallsTest, StateLandsBigEndianAndThePacketNumberFollowsChanges) {
  // Every field distinct and byte-asymmetric, so a swapped or shifted field shows.
  const PadState pad{input::kButtonA | input::kButtonDpadLeft | input::kButtonRightShoulder,
                     0x12,
                     0xFE,
                     -32768,
                     0x1234,
                     32767,
                     -0x0102};
  pads_->SetPad(2, pad);
  const uint32_t record = Record();
  ASSERT_EQ(GetState(2, record), 0u);
  ExpectState(record, pad);
  const uint32_t first = U32(record);

  ASSERT_EQ(GetState(2, record), 0u);
  EXPECT_EQ(U32(record), first);  // nothing changed

  PadState moved = pad;
  moved.thumb_ly = 0x1235;
  pads_->SetPad(2, moved);
  ASSERT_EQ(GetState(2, record), 0u);
  ExpectState(record, moved);
  const uint32_t second = U32(record);
  EXPECT_NE(second, first);

  pads_->SetPad(2, pad);
  ASSERT_EQ(GetState(2, record), 0u);
  EXPECT_NE(U32(record), second);  // back as it was is a change too
}

TEST_F(PadCallsTest, MissingPadAnswersNotConnectedAndWritesNothing) {
  pads_->SetPad(1, PadState{input::kButtonB});
  for (uint32_t user : {0u, 3u, 4u, 0xFFu}) {
    SCOPED_TRACE(user);
    const uint32_t record = Record();
    EXPECT_EQ(GetState(user, record), 1167u);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(U8(record + i), kJunk);
  }
  pads_->SetPad(1, std::nullopt);  // unplugged
  const uint32_t record = Record();
  EXPECT_EQ(GetState(1, record), 1167u);
  EXPECT_EQ(U8(record), kJunk);
}

TEST_F(PadCallsTest, RecordsOutsideGuestMemoryAreBadArguments) {
  pads_->SetPad(0, PadState{});
  for (uint32_t record : {0u, 0xFFFFFFFEu}) {
    SCOPED_TRACE(record);
    EXPECT_EQ(GetState(0, record), 160u);
    EXPECT_EQ(Call(ctx, base(), sub_825AFEA0, 0, record).u32(), 160u);
  }
  EXPECT_TRUE(pads_->vibrations().empty());
}

// The pads come from the input system made last, while it lives; without one none answers.
TEST_F(PadCallsTest, PadsComeFromTheActiveInputSystem) {
  pads_->SetPad(0, PadState{});
  ASSERT_EQ(input::InputSystem::active(), &system_);
  EXPECT_EQ(GetState(0, Record()), 0u);
  {
    input::InputSystem newer(false);
    EXPECT_EQ(GetState(0, Record()), 1167u);
  }
  ASSERT_EQ(input::InputSystem::active(), nullptr);
  EXPECT_EQ(GetState(0, Record()), 1167u);
  EXPECT_EQ(Call(ctx, base(), sub_825AFEA0, 0, Record()).u32(), 1167u);
}

TEST_F(PadCallsTest, InputIsWithheldWhileTheOverlayHasIt) {
  const PadState pad{input::kButtonStart, 255, 0, 100, -100, 0, 0};
  pads_->SetPad(0, pad);
  bool active = false;
  system_.SetActiveCallback([&] { return active; });
  const uint32_t record = Record();
  ASSERT_EQ(GetState(0, record), 0u);  // still connected, at rest
  ExpectState(record, PadState{});
  active = true;
  ASSERT_EQ(GetState(0, record), 0u);
  ExpectState(record, pad);
}

TEST_F(PadCallsTest, PadFilterSeesAndChangesTheStateFirst) {
  pads_->SetPad(1, PadState{input::kButtonLeftShoulder | input::kButtonA, 7, 9});
  uint32_t seen_user = 99;
  rex::kernel::xam::SetPadFilter(
      [&](uint32_t user, uint16_t& buttons, uint8_t& left, uint8_t& right) {
        seen_user = user;
        buttons &= uint16_t(~input::kButtonLeftShoulder);
        left = 255;
        right = uint8_t(right + 1);
      });
  const uint32_t record = Record();
  const uint32_t result = GetState(1, record);
  rex::kernel::xam::SetPadFilter(nullptr);
  ASSERT_EQ(result, 0u);
  EXPECT_EQ(seen_user, 1u);
  ExpectState(record, PadState{input::kButtonA, 255, 10});
}

TEST_F(PadCallsTest, BoundKeysReadAsTheKeyboardPlayersPad) {
  input::PadBinds binds;
  binds[size_t(input::PadControl::kRightTrigger)] = {"W"};
  binds[size_t(input::PadControl::kLeftStickLeft)] = {"A"};
  binds[size_t(input::PadControl::kA)] = {"Space"};
  auto keyboard = std::make_unique<input::KeyboardPadSource>(3, binds);
  input::KeyboardPadSource* keys = keyboard.get();
  system_.AddKeyboardSource(std::move(keyboard));
  for (int32_t code : {SDLK_w, SDLK_a, SDLK_SPACE}) {
    rex::ui::KeyEvent down;
    down.key_code = code;
    keys->OnKeyDown(down);
  }
  const uint32_t record = Record();
  ASSERT_EQ(GetState(3, record), 0u);
  ExpectState(record, PadState{input::kButtonA, 0, 255, -32768, 0, 0, 0});
}

TEST_F(PadCallsTest, VibrationReachesThePad) {
  pads_->SetPad(2, PadState{});
  const uint32_t speeds = Record();
  PlaceU16(speeds, 0xABCD);
  PlaceU16(speeds + 2, 0x0102);
  EXPECT_EQ(Call(ctx, base(), sub_825AFEA0, 2, speeds).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_825AFEA0, 1, speeds).u32(), 1167u);  // no pad there
  const auto sent = pads_->vibrations();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].user_index, 2u);
  EXPECT_EQ(sent[0].left, 0xABCD);
  EXPECT_EQ(sent[0].right, 0x0102);
}

}  // namespace
