// The keyboard as a pad: keys named by the --keybind_* flags stand in for the pad's controls on
// one user index. Key state comes from the window's key events.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rex/input/pad_source.h"
#include "rex/ui/ui_event.h"

namespace rex::input {

// The pad controls a key can stand in for, in the order of their flags.
enum class PadControl {
  kA,
  kB,
  kX,
  kY,
  kLeftShoulder,
  kRightShoulder,
  kLeftTrigger,
  kRightTrigger,
  kLeftStickUp,
  kLeftStickDown,
  kLeftStickLeft,
  kLeftStickRight,
  kLeftStickPress,
  kRightStickUp,
  kRightStickDown,
  kRightStickLeft,
  kRightStickRight,
  kRightStickPress,
  kDpadUp,
  kDpadDown,
  kDpadLeft,
  kDpadRight,
  kStart,
  kBack,
  kGuide,
};
inline constexpr size_t kPadControlCount = 25;

// The flag that names a control's keys ("keybind_a", ...).
std::string_view BindFlagName(PadControl control);

// The keys bound to each control, as written: a key name such as "Space", "W" or "NumpadEnter",
// with "Ctrl+", "Alt+" and "Shift+" prefixes for keys that need those held too.
using PadBinds = std::array<std::vector<std::string>, kPadControlCount>;

// The keys in a bind text: split at commas, each piece trimmed, empty pieces skipped.
std::vector<std::string> KeysOfBind(std::string_view text);
// The binds of the --keybind_* flags.
PadBinds BindsFromFlags();

// The name binds use for an SDL key code; empty for keys binds cannot name (modifier keys among
// them).
std::string BindKeyName(int32_t key_code);

class KeyboardPadSource : public PadSource,
                          public ui::WindowInputListener,
                          public ui::WindowListener {
 public:
  KeyboardPadSource(uint32_t user_index, const PadBinds& binds);

  uint32_t user_index() const { return user_index_; }

  // Always answers on its user index: the keyboard is always there.
  bool GetPad(uint32_t user_index, PadState* state) override;
  // Takes the speeds and does nothing with them: a keyboard has no motors.
  bool SetVibration(uint32_t user_index, uint16_t left, uint16_t right) override;

  // Key events never count as handled here: other listeners see them too.
  void OnKeyDown(ui::KeyEvent& event) override;
  void OnKeyUp(ui::KeyEvent& event) override;
  // Keys held when the window loses the focus never see their release.
  void OnLostFocus(ui::UISetupEvent& event) override;

 private:
  enum Modifier : uint8_t { kCtrl = 1, kAlt = 2, kShift = 4 };
  struct Key {
    uint8_t modifiers;
    std::string name;  // lower case
  };

  bool Held(PadControl control) const;

  const uint32_t user_index_;
  std::array<std::vector<Key>, kPadControlCount> binds_;
  mutable std::mutex mutex_;
  std::unordered_map<int32_t, std::string> held_;  // key code -> lower-case name, held keys
  std::unordered_set<int32_t> held_modifiers_;     // key codes of held modifier keys
};

}  // namespace rex::input
