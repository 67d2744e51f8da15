// Where pad states come from: a source answers the state of the pad it has on a user index and
// takes motor speeds for it. SDL game controllers, the keyboard and a scripted source for tests
// are the sources.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace rex::input {

inline constexpr uint32_t kMaxUsers = 4;

// Button bits of the console's pad state word.
enum PadButton : uint16_t {
  kButtonDpadUp = 0x0001,
  kButtonDpadDown = 0x0002,
  kButtonDpadLeft = 0x0004,
  kButtonDpadRight = 0x0008,
  kButtonStart = 0x0010,
  kButtonBack = 0x0020,
  kButtonLeftThumb = 0x0040,
  kButtonRightThumb = 0x0080,
  kButtonLeftShoulder = 0x0100,
  kButtonRightShoulder = 0x0200,
  kButtonGuide = 0x0400,
  kButtonA = 0x1000,
  kButtonB = 0x2000,
  kButtonX = 0x4000,
  kButtonY = 0x8000,
};

// A pad's controls: triggers 0..255, sticks -32768..32767 with positive y up.
struct PadState {
  uint16_t buttons = 0;
  uint8_t left_trigger = 0;
  uint8_t right_trigger = 0;
  int16_t thumb_lx = 0;
  int16_t thumb_ly = 0;
  int16_t thumb_rx = 0;
  int16_t thumb_ry = 0;
  bool operator==(const PadState&) const = default;
};

class PadSource {
 public:
  virtual ~PadSource() = default;
  // The state of the pad on `user_index` (below kMaxUsers); false when this source has none.
  virtual bool GetPad(uint32_t user_index, PadState* state) = 0;
  // Motor speeds (left: the heavy low-frequency motor, right: the light one); false when this
  // source has no pad there to take them.
  virtual bool SetVibration(uint32_t user_index, uint16_t left, uint16_t right) = 0;
};

// SDL game controllers, on user indexes 0..3 in the order they are found. Null when SDL's
// controller support cannot start (the reason is logged).
std::unique_ptr<PadSource> CreateSdlPadSource();

// Pads whose states a test sets; keeps every vibration it is sent.
class ScriptedPadSource : public PadSource {
 public:
  struct VibrationCall {
    uint32_t user_index;
    uint16_t left;
    uint16_t right;
  };

  // Puts a pad with this state on the user index, or takes it away (nullopt).
  void SetPad(uint32_t user_index, std::optional<PadState> state) {
    std::lock_guard lock(mutex_);
    pads_.at(user_index) = state;
  }
  std::vector<VibrationCall> vibrations() const {
    std::lock_guard lock(mutex_);
    return vibrations_;
  }

  bool GetPad(uint32_t user_index, PadState* state) override {
    std::lock_guard lock(mutex_);
    if (user_index >= kMaxUsers || !pads_[user_index]) return false;
    *state = *pads_[user_index];
    return true;
  }
  bool SetVibration(uint32_t user_index, uint16_t left, uint16_t right) override {
    std::lock_guard lock(mutex_);
    if (user_index >= kMaxUsers || !pads_[user_index]) return false;
    vibrations_.push_back({user_index, left, right});
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::array<std::optional<PadState>, kMaxUsers> pads_;
  std::vector<VibrationCall> vibrations_;
};

}  // namespace rex::input
