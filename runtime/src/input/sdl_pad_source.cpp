// SDL game controllers as pads. The UI thread's event pump keeps their state; the queries here
// run on guest threads and rely on SDL's joystick lock.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <set>

#include "rex/input/pad_source.h"
#include "rex/logging.h"

namespace rex::input {

namespace {

constexpr std::pair<SDL_GameControllerButton, uint16_t> kButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, kButtonA},
    {SDL_CONTROLLER_BUTTON_B, kButtonB},
    {SDL_CONTROLLER_BUTTON_X, kButtonX},
    {SDL_CONTROLLER_BUTTON_Y, kButtonY},
    {SDL_CONTROLLER_BUTTON_BACK, kButtonBack},
    {SDL_CONTROLLER_BUTTON_GUIDE, kButtonGuide},
    {SDL_CONTROLLER_BUTTON_START, kButtonStart},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, kButtonLeftThumb},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kButtonRightThumb},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kButtonLeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kButtonRightShoulder},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kButtonDpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kButtonDpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kButtonDpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kButtonDpadRight},
};

// SDL triggers run 0..32767; the console's 0..255.
uint8_t Trigger(int16_t value) {
  if (value <= 0) return 0;
  return static_cast<uint8_t>((int32_t(value) * 255 + 16383) / 32767);
}

// SDL's y axes grow downwards; the console's upwards.
int16_t Upwards(int16_t value) { return static_cast<int16_t>(std::min(-int32_t(value), 32767)); }

class SdlPadSource final : public PadSource {
 public:
  ~SdlPadSource() override {
    for (SDL_GameController*& pad : pads_) {
      if (pad) SDL_GameControllerClose(pad);
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  bool GetPad(uint32_t user_index, PadState* state) override {
    if (user_index >= kMaxUsers) return false;
    std::lock_guard lock(mutex_);
    Refresh();
    SDL_GameController* pad = pads_[user_index];
    if (!pad) return false;
    PadState out{};
    for (auto [button, bit] : kButtons) {
      if (SDL_GameControllerGetButton(pad, button)) out.buttons |= bit;
    }
    out.left_trigger = Trigger(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    out.right_trigger = Trigger(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    out.thumb_lx = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    out.thumb_ly = Upwards(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    out.thumb_rx = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
    out.thumb_ry = Upwards(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
    *state = out;
    return true;
  }

  bool SetVibration(uint32_t user_index, uint16_t left, uint16_t right) override {
    if (user_index >= kMaxUsers) return false;
    std::lock_guard lock(mutex_);
    Refresh();
    SDL_GameController* pad = pads_[user_index];
    if (!pad) return false;
    // The console keeps the motors running until told otherwise; SDL wants a duration and
    // caps it, and the game sends its speeds again whenever it changes them.
    SDL_GameControllerRumble(pad, left, right, 0xFFFFFFFFu);  // a pad without motors ignores it
    return true;
  }

 private:
  // Lets go of controllers that went away and takes new ones into free user indexes, at most a
  // few times a second.
  void Refresh() {
    const auto now = std::chrono::steady_clock::now();
    if (refreshed_ && now - last_refresh_ < std::chrono::milliseconds(250)) return;
    refreshed_ = true;
    last_refresh_ = now;
    for (SDL_GameController*& pad : pads_) {
      if (pad && !SDL_GameControllerGetAttached(pad)) {
        GetLogger("core")->info("Controller \"{}\" went away", Name(pad));
        SDL_GameControllerClose(pad);
        pad = nullptr;
      }
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
      if (!SDL_IsGameController(i)) continue;
      const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
      if (id < 0 || failed_.count(id) || Open(id)) continue;
      auto slot = std::find(pads_.begin(), pads_.end(), nullptr);
      if (slot == pads_.end()) return;
      *slot = SDL_GameControllerOpen(i);
      if (!*slot) {
        GetLogger("core")->warn("Controller {} cannot be opened: {}", i, SDL_GetError());
        failed_.insert(id);
        continue;
      }
      GetLogger("core")->info("Controller \"{}\" is player {}", Name(*slot), slot - pads_.begin());
    }
  }

  bool Open(SDL_JoystickID id) const {
    for (SDL_GameController* pad : pads_) {
      if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return true;
    }
    return false;
  }

  static const char* Name(SDL_GameController* pad) {
    const char* name = SDL_GameControllerName(pad);
    return name ? name : "?";
  }

  std::mutex mutex_;
  std::array<SDL_GameController*, kMaxUsers> pads_{};
  std::set<SDL_JoystickID> failed_;
  bool refreshed_ = false;
  std::chrono::steady_clock::time_point last_refresh_;
};

}  // namespace

std::unique_ptr<PadSource> CreateSdlPadSource() {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    GetLogger("core")->warn("SDL controller support could not start: {}", SDL_GetError());
    return nullptr;
  }
  return std::make_unique<SdlPadSource>();
}

}  // namespace rex::input
