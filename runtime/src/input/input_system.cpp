#include "rex/input/input_system.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "rex/cvar.h"
#include "rex/input/keyboard_pad.h"
#include "rex/logging.h"
#include "rex/ui/window.h"

REXCVAR_DECLARE(bool, mnk_mode);
REXCVAR_DECLARE(int32_t, keyboard_player);

namespace rex::kernel::xam {

namespace {
std::mutex g_filter_mutex;
std::shared_ptr<const PadFilter> g_filter;

std::shared_ptr<const PadFilter> CurrentFilter() {
  std::lock_guard lock(g_filter_mutex);
  return g_filter;
}
}  // namespace

void SetPadFilter(PadFilter filter) {
  std::lock_guard lock(g_filter_mutex);
  g_filter = filter ? std::make_shared<const PadFilter>(std::move(filter)) : nullptr;
}

}  // namespace rex::kernel::xam

namespace rex::input {

namespace {

std::atomic<InputSystem*> g_active{nullptr};

// The axis value of larger magnitude, so that a pad and the keyboard on one user index both
// steer.
int16_t Stronger(int16_t a, int16_t b) {
  return std::abs(int32_t(b)) > std::abs(int32_t(a)) ? b : a;
}

void Merge(PadState& into, const PadState& other) {
  into.buttons |= other.buttons;
  into.left_trigger = std::max(into.left_trigger, other.left_trigger);
  into.right_trigger = std::max(into.right_trigger, other.right_trigger);
  into.thumb_lx = Stronger(into.thumb_lx, other.thumb_lx);
  into.thumb_ly = Stronger(into.thumb_ly, other.thumb_ly);
  into.thumb_rx = Stronger(into.thumb_rx, other.thumb_rx);
  into.thumb_ry = Stronger(into.thumb_ry, other.thumb_ry);
}

}  // namespace

InputSystem::InputSystem(bool keyboard_and_mouse) : keyboard_and_mouse_(keyboard_and_mouse) {
  g_active.store(this);
}

InputSystem::~InputSystem() {
  AttachWindow(nullptr);
  InputSystem* self = this;
  g_active.compare_exchange_strong(self, nullptr);
}

InputSystem* InputSystem::active() { return g_active.load(); }

void InputSystem::AttachWindow(ui::Window* window) {
  if (window_ == window) return;
  if (window_ && keyboard_) {
    window_->RemoveInputListener(keyboard_);
    window_->RemoveListener(keyboard_);
  }
  window_ = window;
  if (window_ && keyboard_) {
    // First of all input listeners, so that the pad sees every key release.
    window_->AddInputListener(keyboard_, -1000);
    window_->AddListener(keyboard_);
  }
}

void InputSystem::SetActiveCallback(ActiveCallback callback) {
  std::lock_guard lock(mutex_);
  active_callback_ = std::move(callback);
}

bool InputSystem::is_active() const {
  ActiveCallback callback;
  {
    std::lock_guard lock(mutex_);
    callback = active_callback_;
  }
  return !callback || callback();
}

void InputSystem::AddSource(std::unique_ptr<PadSource> source) {
  if (!source) return;
  std::lock_guard lock(mutex_);
  sources_.push_back(std::move(source));
}

void InputSystem::AddKeyboardSource(std::unique_ptr<KeyboardPadSource> source) {
  if (!source) return;
  KeyboardPadSource* keyboard = source.get();
  ui::Window* window = window_;
  AttachWindow(nullptr);
  {
    std::lock_guard lock(mutex_);
    sources_.push_back(std::move(source));
    keyboard_ = keyboard;
  }
  AttachWindow(window);
}

uint32_t InputSystem::GetState(uint32_t user_index, InputState* state) {
  if (user_index >= kMaxUsers) return kErrorDeviceNotConnected;
  const bool active = is_active();
  PadState pad{};
  bool connected = false;
  {
    std::lock_guard lock(mutex_);
    for (auto& source : sources_) {
      PadState one{};
      if (!source->GetPad(user_index, &one)) continue;
      if (connected) {
        Merge(pad, one);
      } else {
        pad = one;
        connected = true;
      }
    }
  }
  if (!connected) return kErrorDeviceNotConnected;
  if (!active) pad = PadState{};
  if (auto filter = kernel::xam::CurrentFilter()) {
    (*filter)(user_index, pad.buttons, pad.left_trigger, pad.right_trigger);
  }
  uint32_t packet_number;
  {
    std::lock_guard lock(mutex_);
    UserPacket& packet = packets_[user_index];
    if (pad != packet.last) {
      packet.last = pad;
      ++packet.packet_number;
    }
    packet_number = packet.packet_number;
  }
  state->packet_number = packet_number;
  state->buttons = pad.buttons;
  state->left_trigger = pad.left_trigger;
  state->right_trigger = pad.right_trigger;
  state->thumb_lx = pad.thumb_lx;
  state->thumb_ly = pad.thumb_ly;
  state->thumb_rx = pad.thumb_rx;
  state->thumb_ry = pad.thumb_ry;
  return kErrorSuccess;
}

uint32_t InputSystem::SetState(uint32_t user_index, uint16_t left_motor, uint16_t right_motor) {
  if (user_index >= kMaxUsers) return kErrorDeviceNotConnected;
  bool taken = false;
  std::lock_guard lock(mutex_);
  for (auto& source : sources_) taken |= source->SetVibration(user_index, left_motor, right_motor);
  return taken ? kErrorSuccess : kErrorDeviceNotConnected;
}

std::unique_ptr<InputSystem> CreateDefaultInputSystem(bool keyboard_and_mouse) {
  const auto player_flag = cvar::FindFlag("keyboard_player");
  const bool player_given = player_flag && player_flag->set_explicitly;
  const bool keyboard = keyboard_and_mouse || REXCVAR_GET(mnk_mode) || player_given;
  auto input = std::make_unique<InputSystem>(keyboard);
  input->AddSource(CreateSdlPadSource());
  if (keyboard) {
    int32_t player = REXCVAR_GET(keyboard_player);
    if (player < 0 || player >= int32_t(kMaxUsers)) {
      GetLogger("core")->warn("--keyboard_player={} is not a player slot 0 to 3; slot 0 is used",
                              player);
      player = 0;
    }
    input->AddKeyboardSource(
        std::make_unique<KeyboardPadSource>(uint32_t(player), BindsFromFlags()));
  }
  return input;
}

}  // namespace rex::input
