// The input system: controllers and the keyboard for the guest, with a switch that keeps input
// from the guest while an overlay takes it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "rex/input/pad_source.h"
#include "rex/memory/be.h"

namespace rex::ui {
class Window;
}

namespace rex::input {

class KeyboardPadSource;

// The console's answers to a pad query.
inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorBadArguments = 160;
inline constexpr uint32_t kErrorDeviceNotConnected = 1167;

// A pad's state as the console hands it to the guest (big-endian, 16 bytes). The packet number
// changes whenever the rest changes.
struct InputState {
  be<uint32_t> packet_number;
  be<uint16_t> buttons;
  uint8_t left_trigger;
  uint8_t right_trigger;
  be<int16_t> thumb_lx;
  be<int16_t> thumb_ly;
  be<int16_t> thumb_rx;
  be<int16_t> thumb_ry;
};
static_assert(sizeof(InputState) == 16);
static_assert(offsetof(InputState, buttons) == 4 && offsetof(InputState, left_trigger) == 6 &&
              offsetof(InputState, right_trigger) == 7 && offsetof(InputState, thumb_lx) == 8 &&
              offsetof(InputState, thumb_ry) == 14);

class InputSystem {
 public:
  using ActiveCallback = std::function<bool()>;
  // The input system made last is the active one until it goes.
  explicit InputSystem(bool keyboard_and_mouse);
  virtual ~InputSystem();
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  // The input system the console services answer from (null when none exists).
  static InputSystem* active();

  // Key events of the window reach the keyboard pad (null: none). Attach null before the window
  // goes.
  void AttachWindow(ui::Window* window);
  ui::Window* window() const { return window_; }
  void SetActiveCallback(ActiveCallback callback);
  // Whether the guest receives input now.
  bool is_active() const;
  bool keyboard_and_mouse() const { return keyboard_and_mouse_; }

  // Sources are asked in the order added; the pads they have on one user index act as one pad.
  void AddSource(std::unique_ptr<PadSource> source);
  // Also listens to the attached window's keys.
  void AddKeyboardSource(std::unique_ptr<KeyboardPadSource> source);

  // The pad state on the user index: kErrorSuccess, or kErrorDeviceNotConnected when no source
  // has a pad there. While the guest receives no input a connected pad reads as at rest.
  uint32_t GetState(uint32_t user_index, InputState* state);
  // Sends motor speeds to every pad on the user index: kErrorSuccess when one took them, else
  // kErrorDeviceNotConnected.
  uint32_t SetState(uint32_t user_index, uint16_t left_motor, uint16_t right_motor);

 private:
  struct UserPacket {
    PadState last{};
    uint32_t packet_number = 0;
  };

  bool keyboard_and_mouse_;
  ui::Window* window_ = nullptr;
  mutable std::mutex mutex_;
  ActiveCallback active_callback_;
  std::vector<std::unique_ptr<PadSource>> sources_;
  KeyboardPadSource* keyboard_ = nullptr;
  std::array<UserPacket, kMaxUsers> packets_{};
};

// The input system of a run: SDL game controllers, and the keyboard as the pad of
// --keyboard_player when `keyboard_and_mouse`, --mnk_mode or a given --keyboard_player ask for it.
std::unique_ptr<InputSystem> CreateDefaultInputSystem(bool keyboard_and_mouse);

}  // namespace rex::input

namespace rex::kernel::xam {

// Sees and may change every pad state before the guest does: the user index, then the button
// word, left and right trigger.
using PadFilter =
    std::function<void(uint32_t user_index, uint16_t& buttons, uint8_t& left, uint8_t& right)>;
// Installs the filter for the rest of the run (null: none).
void SetPadFilter(PadFilter filter);

}  // namespace rex::kernel::xam
