// The keyboard as a pad: bind texts and the --keybind_* flags, the keys that stand in for each
// control (modifier prefixes, several keys per control, releases and focus loss), and a
// keyboard and a pad on one user index acting as one pad.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rex/cvar.h"
#include "rex/input/input_system.h"
#include "rex/input/keyboard_pad.h"

namespace {

using rex::input::KeyboardPadSource;
using rex::input::PadBinds;
using rex::input::PadControl;
using rex::input::PadState;
namespace input = rex::input;

TEST(KeyBindTextTest, KeysAreSplitAtCommasAndTrimmed) {
  struct Case {
    std::string text;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"Space", {"Space"}},
      {" A , ,Ctrl+W ,", {"A", "Ctrl+W"}},
      {"", {}},
      {" , ", {}},
      {"NumpadEnter,Enter", {"NumpadEnter", "Enter"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(input::KeysOfBind(c.text), c.keys);
  }
}

TEST(KeyBindTextTest, FlagsGiveTheBindsWithTheirDefaults) {
  PadBinds binds = input::BindsFromFlags();
  EXPECT_EQ(binds[size_t(PadControl::kA)], std::vector<std::string>{"Space"});
  EXPECT_EQ(binds[size_t(PadControl::kRightTrigger)], std::vector<std::string>{"W"});
  EXPECT_TRUE(binds[size_t(PadControl::kLeftStickUp)].empty());
  EXPECT_EQ(binds[size_t(PadControl::kGuide)], std::vector<std::string>{});

  rex::cvar::InitFromArgs({"--keybind_a=K, L", "--keybind_lstick_up=Up"});
  binds = input::BindsFromFlags();
  rex::cvar::ResetForTesting();
  EXPECT_EQ(binds[size_t(PadControl::kA)], (std::vector<std::string>{"K", "L"}));
  EXPECT_EQ(binds[size_t(PadControl::kLeftStickUp)], std::vector<std::string>{"Up"});
  EXPECT_EQ(input::BindFlagName(PadControl::kLeftStickUp), "keybind_lstick_up");
}

TEST(KeyBindTextTest, KeyNamesAsBindsSpellThem) {
  struct Case {
    int32_t code;
    const char* name;
  };
  const Case cases[] = {
      {SDLK_q, "Q"},
      {SDLK_7, "7"},
      {SDLK_KP_7, "Numpad7"},
      {SDLK_KP_0, "Numpad0"},
      {SDLK_F11, "F11"},
      {SDLK_F20, "F20"},
      {SDLK_RETURN, "Enter"},
      {SDLK_KP_ENTER, "NumpadEnter"},
      {SDLK_EQUALS, "Plus"},
      {SDLK_KP_PLUS, "NumpadPlus"},
      {SDLK_QUOTE, "Quote"},
      {SDLK_LEFTBRACKET, "LBracket"},
      {SDLK_PAGEDOWN, "PageDown"},
      {SDLK_LSHIFT, ""},
      {SDLK_PRINTSCREEN, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(input::BindKeyName(c.code), c.name);
  }
}

class KeyboardPadTest : public ::testing::Test {
 protected:
  KeyboardPadTest() : keyboard_(1, Binds()) {}

  static PadBinds Binds() {
    PadBinds binds;
    binds[size_t(PadControl::kA)] = {"space"};  // names match without regard to case
    binds[size_t(PadControl::kB)] = {"Ctrl+B"};
    binds[size_t(PadControl::kStart)] = {"Enter", "NumpadEnter"};
    binds[size_t(PadControl::kBack)] = {"Shift+Alt+Escape"};
    binds[size_t(PadControl::kLeftTrigger)] = {"S"};
    binds[size_t(PadControl::kRightTrigger)] = {"W"};
    binds[size_t(PadControl::kLeftStickLeft)] = {"A"};
    binds[size_t(PadControl::kLeftStickRight)] = {"D"};
    binds[size_t(PadControl::kLeftStickUp)] = {"Up"};
    binds[size_t(PadControl::kLeftStickDown)] = {"Down"};
    binds[size_t(PadControl::kRightStickRight)] = {"L"};
    binds[size_t(PadControl::kRightStickDown)] = {"K"};
    binds[size_t(PadControl::kRightStickPress)] = {"V"};
    binds[size_t(PadControl::kDpadUp)] = {"Period"};
    binds[size_t(PadControl::kGuide)] = {"G"};
    return binds;
  }

  void Press(int32_t code) {
    rex::ui::KeyEvent event;
    event.key_code = code;
    keyboard_.OnKeyDown(event);
    EXPECT_FALSE(event.handled);
  }
  void Release(int32_t code) {
    rex::ui::KeyEvent event;
    event.key_code = code;
    keyboard_.OnKeyUp(event);
  }
  PadState Pad() {
    PadState pad;
    EXPECT_TRUE(keyboard_.GetPad(1, &pad));
    return pad;
  }

  KeyboardPadSource keyboard_;
};

TEST_F(KeyboardPadTest, HeldKeysStandInForTheirControls) {
  struct Case {
    const char* name;
    std::vector<int32_t> keys;
    PadState pad;
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"button", {SDLK_SPACE}, {input::kButtonA}},
      {"triggers", {SDLK_s, SDLK_w}, {0, 255, 255}},
      {"stick left", {SDLK_a}, {0, 0, 0, -32768}},
      {"stick right and up", {SDLK_d, SDLK_UP}, {0, 0, 0, 32767, 32767}},
      {"opposite directions cancel", {SDLK_a, SDLK_d, SDLK_DOWN}, {0, 0, 0, 0, -32768}},
      {"right stick", {SDLK_l, SDLK_k}, {0, 0, 0, 0, 0, 32767, -32768}},
      {"stick press, d-pad, guide",
       {SDLK_v, SDLK_PERIOD, SDLK_g},
       {input::kButtonRightThumb | input::kButtonDpadUp | input::kButtonGuide}},
      {"either of two keys", {SDLK_KP_ENTER}, {input::kButtonStart}},
      {"without its modifier", {SDLK_b}, {}},
      {"with its modifier", {SDLK_RCTRL, SDLK_b}, {input::kButtonB}},
      {"extra modifiers do not matter", {SDLK_LSHIFT, SDLK_w}, {0, 0, 255}},
      {"only some of its modifiers", {SDLK_LSHIFT, SDLK_ESCAPE}, {}},
      {"all of its modifiers", {SDLK_LALT, SDLK_RSHIFT, SDLK_ESCAPE}, {input::kButtonBack}},
      {"unbound key", {SDLK_z}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t key : c.keys) Press(key);
    EXPECT_EQ(Pad(), c.pad);
    for (int32_t key : c.keys) Release(key);
    EXPECT_EQ(Pad(), PadState{});
  }
}

TEST_F(KeyboardPadTest, ReleasesAndFocusLossLetGo) {
  // Two keys of one name: the control stays down until both are up.
  Press(SDLK_PERIOD);
  Press(SDLK_KP_PERIOD);
  Release(SDLK_PERIOD);
  EXPECT_EQ(Pad().buttons, input::kButtonDpadUp);
  Release(SDLK_KP_PERIOD);
  EXPECT_EQ(Pad().buttons, 0);

  // A key repeat changes nothing; focus loss lets go of every key, modifiers included.
  Press(SDLK_w);
  Press(SDLK_w);
  Press(SDLK_LCTRL);
  rex::ui::UISetupEvent focus;
  keyboard_.OnLostFocus(focus);
  EXPECT_EQ(Pad(), PadState{});
  Press(SDLK_b);
  EXPECT_EQ(Pad().buttons, 0);  // the Ctrl held before is gone too
}

TEST_F(KeyboardPadTest, AnswersOnlyOnItsUserIndexAndTakesVibration) {
  PadState pad;
  EXPECT_FALSE(keyboard_.GetPad(0, &pad));
  EXPECT_FALSE(keyboard_.GetPad(2, &pad));
  EXPECT_TRUE(keyboard_.SetVibration(1, 100, 200));
  EXPECT_FALSE(keyboard_.SetVibration(0, 100, 200));
}

// A pad and the keyboard on one user index: buttons of both, the fuller trigger, the stick
// further from rest; vibration goes to both.
TEST(InputSystemTest, PadAndKeyboardOnOneUserActAsOnePad) {
  input::InputSystem system(true);
  auto pads = std::make_unique<input::ScriptedPadSource>();
  input::ScriptedPadSource* scripted = pads.get();
  system.AddSource(std::move(pads));
  PadBinds binds;
  binds[size_t(PadControl::kA)] = {"Space"};
  binds[size_t(PadControl::kLeftStickLeft)] = {"A"};
  binds[size_t(PadControl::kLeftTrigger)] = {"S"};
  auto keyboard = std::make_unique<KeyboardPadSource>(0, binds);
  KeyboardPadSource* keys = keyboard.get();
  system.AddKeyboardSource(std::move(keyboard));

  scripted->SetPad(0, PadState{input::kButtonB, 40, 200, 1000, -20000, 5, 0});
  for (int32_t code : {SDLK_SPACE, SDLK_a}) {
    rex::ui::KeyEvent down;
    down.key_code = code;
    keys->OnKeyDown(down);
  }
  input::InputState state{};
  ASSERT_EQ(system.GetState(0, &state), input::kErrorSuccess);
  EXPECT_EQ(state.buttons, input::kButtonA | input::kButtonB);
  EXPECT_EQ(state.left_trigger, 40);
  EXPECT_EQ(state.right_trigger, 200);
  EXPECT_EQ(state.thumb_lx, -32768);
  EXPECT_EQ(state.thumb_ly, -20000);
  EXPECT_EQ(state.thumb_rx, 5);

  EXPECT_EQ(system.SetState(0, 7, 8), input::kErrorSuccess);
  ASSERT_EQ(scripted->vibrations().size(), 1u);
  EXPECT_EQ(system.SetState(1, 7, 8), input::kErrorDeviceNotConnected);

  // The pad unplugged: the keyboard still answers.
  scripted->SetPad(0, std::nullopt);
  ASSERT_EQ(system.GetState(0, &state), input::kErrorSuccess);
  EXPECT_EQ(state.buttons, input::kButtonA);
}

}  // namespace
