#include "rex/input/keyboard_pad.h"

#include <SDL.h>

#include <cctype>

#include "rex/cvar.h"

namespace rex::input {

namespace {

constexpr std::string_view kFlagNames[kPadControlCount] = {
    "keybind_a",
    "keybind_b",
    "keybind_x",
    "keybind_y",
    "keybind_left_shoulder",
    "keybind_right_shoulder",
    "keybind_left_trigger",
    "keybind_right_trigger",
    "keybind_lstick_up",
    "keybind_lstick_down",
    "keybind_lstick_left",
    "keybind_lstick_right",
    "keybind_lstick_press",
    "keybind_rstick_up",
    "keybind_rstick_down",
    "keybind_rstick_left",
    "keybind_rstick_right",
    "keybind_rstick_press",
    "keybind_dpad_up",
    "keybind_dpad_down",
    "keybind_dpad_left",
    "keybind_dpad_right",
    "keybind_start",
    "keybind_back",
    "keybind_guide",
};

// The button each digital control sets (0 for the triggers and stick directions).
constexpr uint16_t kControlButtons[kPadControlCount] = {
    kButtonA,
    kButtonB,
    kButtonX,
    kButtonY,
    kButtonLeftShoulder,
    kButtonRightShoulder,
    0,
    0,
    0,
    0,
    0,
    0,
    kButtonLeftThumb,
    0,
    0,
    0,
    0,
    kButtonRightThumb,
    kButtonDpadUp,
    kButtonDpadDown,
    kButtonDpadLeft,
    kButtonDpadRight,
    kButtonStart,
    kButtonBack,
    kButtonGuide,
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

// A stick axis from its two direction keys: full deflection, none when both or neither are held.
int16_t Axis(bool negative, bool positive) {
  if (negative == positive) return 0;
  return positive ? int16_t(32767) : int16_t(-32768);
}

}  // namespace

std::string_view BindFlagName(PadControl control) { return kFlagNames[size_t(control)]; }

std::vector<std::string> KeysOfBind(std::string_view text) {
  std::vector<std::string> keys;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    std::string_view piece = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.front()))) {
      piece.remove_prefix(1);
    }
    while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.back()))) {
      piece.remove_suffix(1);
    }
    if (!piece.empty()) keys.emplace_back(piece);
  }
  return keys;
}

PadBinds BindsFromFlags() {
  PadBinds binds;
  for (size_t i = 0; i < kPadControlCount; ++i) {
    if (auto text = cvar::GetFlagText(kFlagNames[i])) binds[i] = KeysOfBind(*text);
  }
  return binds;
}

std::string BindKeyName(int32_t key_code) {
  if (key_code >= SDLK_a && key_code <= SDLK_z)
    return std::string(1, char('A' + key_code - SDLK_a));
  if (key_code >= SDLK_0 && key_code <= SDLK_9)
    return std::string(1, char('0' + key_code - SDLK_0));
  if (key_code >= SDLK_KP_1 && key_code <= SDLK_KP_9) {
    return "Numpad" + std::to_string(key_code - SDLK_KP_1 + 1);
  }
  if (key_code >= SDLK_F1 && key_code <= SDLK_F12)
    return "F" + std::to_string(key_code - SDLK_F1 + 1);
  if (key_code >= SDLK_F13 && key_code <= SDLK_F24) {
    return "F" + std::to_string(key_code - SDLK_F13 + 13);
  }
  switch (key_code) {
    case SDLK_KP_0:
      return "Numpad0";
    case SDLK_SPACE:
      return "Space";
    case SDLK_QUOTE:
      return "Quote";
    case SDLK_ASTERISK:
    case SDLK_KP_MULTIPLY:
      return "NumpadStar";
    case SDLK_KP_PLUS:
      return "NumpadPlus";
    case SDLK_PLUS:
    case SDLK_EQUALS:
      return "Plus";
    case SDLK_COMMA:
      return "Comma";
    case SDLK_KP_MINUS:
      return "NumpadMinus";
    case SDLK_MINUS:
      return "Minus";
    case SDLK_PERIOD:
    case SDLK_KP_PERIOD:
      return "Period";
    case SDLK_KP_DIVIDE:
      return "NumpadSlash";
    case SDLK_SLASH:
      return "Slash";
    case SDLK_SEMICOLON:
      return "Semicolon";
    case SDLK_LEFTBRACKET:
      return "LBracket";
    case SDLK_BACKSLASH:
      return "Backslash";
    case SDLK_RIGHTBRACKET:
      return "RBracket";
    case SDLK_BACKQUOTE:
      return "Backtick";
    case SDLK_ESCAPE:
      return "Escape";
    case SDLK_TAB:
      return "Tab";
    case SDLK_BACKSPACE:
      return "Backspace";
    case SDLK_RETURN:
      return "Enter";
    case SDLK_KP_ENTER:
      return "NumpadEnter";
    case SDLK_INSERT:
      return "Insert";
    case SDLK_DELETE:
      return "Delete";
    case SDLK_HOME:
      return "Home";
    case SDLK_END:
      return "End";
    case SDLK_LEFT:
      return "Left";
    case SDLK_UP:
      return "Up";
    case SDLK_RIGHT:
      return "Right";
    case SDLK_DOWN:
      return "Down";
    case SDLK_PAGEUP:
      return "PageUp";
    case SDLK_PAGEDOWN:
      return "PageDown";
    case SDLK_CAPSLOCK:
      return "CapsLock";
    default:
      return {};
  }
}

KeyboardPadSource::KeyboardPadSource(uint32_t user_index, const PadBinds& binds)
    : user_index_(user_index) {
  for (size_t i = 0; i < kPadControlCount; ++i) {
    for (const std::string& text : binds[i]) {
      std::string_view rest = text;
      uint8_t modifiers = 0;
      for (bool more = true; more;) {
        more = false;
        for (auto [prefix, bit] : {std::pair<std::string_view, uint8_t>{"Ctrl+", kCtrl},
                                   {"Alt+", kAlt},
                                   {"Shift+", kShift}}) {
          if (rest.size() > prefix.size() && StartsWithNoCase(rest, prefix)) {
            modifiers |= bit;
            rest.remove_prefix(prefix.size());
            more = true;
          }
        }
      }
      binds_[i].push_back(Key{modifiers, Lower(rest)});
    }
  }
}

bool KeyboardPadSource::Held(PadControl control) const {
  uint8_t modifiers = 0;
  for (int32_t code : held_modifiers_) {
    if (code == SDLK_LCTRL || code == SDLK_RCTRL) modifiers |= kCtrl;
    if (code == SDLK_LALT || code == SDLK_RALT) modifiers |= kAlt;
    if (code == SDLK_LSHIFT || code == SDLK_RSHIFT) modifiers |= kShift;
  }
  for (const Key& key : binds_[size_t(control)]) {
    if ((key.modifiers & modifiers) != key.modifiers) continue;
    for (const auto& [code, name] : held_) {
      if (name == key.name) return true;
    }
  }
  return false;
}

bool KeyboardPadSource::GetPad(uint32_t user_index, PadState* state) {
  if (user_index != user_index_) return false;
  std::lock_guard lock(mutex_);
  PadState pad{};
  for (size_t i = 0; i < kPadControlCount; ++i) {
    if (kControlButtons[i] && Held(PadControl(i))) pad.buttons |= kControlButtons[i];
  }
  pad.left_trigger = Held(PadControl::kLeftTrigger) ? 255 : 0;
  pad.right_trigger = Held(PadControl::kRightTrigger) ? 255 : 0;
  pad.thumb_lx = Axis(Held(PadControl::kLeftStickLeft), Held(PadControl::kLeftStickRight));
  pad.thumb_ly = Axis(Held(PadControl::kLeftStickDown), Held(PadControl::kLeftStickUp));
  pad.thumb_rx = Axis(Held(PadControl::kRightStickLeft), Held(PadControl::kRightStickRight));
  pad.thumb_ry = Axis(Held(PadControl::kRightStickDown), Held(PadControl::kRightStickUp));
  *state = pad;
  return true;
}

bool KeyboardPadSource::SetVibration(uint32_t user_index, uint16_t, uint16_t) {
  return user_index == user_index_;
}

void KeyboardPadSource::OnKeyDown(ui::KeyEvent& event) {
  const int32_t code = event.key_code;
  std::lock_guard lock(mutex_);
  if (code == SDLK_LCTRL || code == SDLK_RCTRL || code == SDLK_LALT || code == SDLK_RALT ||
      code == SDLK_LSHIFT || code == SDLK_RSHIFT) {
    held_modifiers_.insert(code);
    return;
  }
  const std::string name = BindKeyName(code);
  if (!name.empty()) held_[code] = Lower(name);
}

void KeyboardPadSource::OnKeyUp(ui::KeyEvent& event) {
  const int32_t code = event.key_code;
  std::lock_guard lock(mutex_);
  held_modifiers_.erase(code);
  held_.erase(code);
}

void KeyboardPadSource::OnLostFocus(ui::UISetupEvent&) {
  std::lock_guard lock(mutex_);
  held_.clear();
  held_modifiers_.clear();
}

}  // namespace rex::input
