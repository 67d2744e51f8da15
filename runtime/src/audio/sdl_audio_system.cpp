#include <SDL.h>

#include "rex/audio/audio_system.h"
#include "rex/logging.h"

namespace rex::audio::sdl {

namespace {

void Pull(void* user, Uint8* stream, int length) {
  Mixer& mixer = *static_cast<Mixer*>(user);
  const uint32_t frames = static_cast<uint32_t>(length) / (sizeof(float) * mixer.device_channels());
  // Never held up for long, so that closing the device cannot hang on a lock left held.
  mixer.RenderWithin(reinterpret_cast<float*>(stream), frames, std::chrono::milliseconds(100));
}

}  // namespace

SDLAudioSystem::SDLAudioSystem(runtime::FunctionDispatcher* dispatcher) : AudioSystem(dispatcher) {}

SDLAudioSystem::~SDLAudioSystem() { CloseOutput(); }

std::unique_ptr<AudioSystem> SDLAudioSystem::Create(runtime::FunctionDispatcher* dispatcher) {
  return std::make_unique<SDLAudioSystem>(dispatcher);
}

bool SDLAudioSystem::OpenDevice() {
  if (OpenOn(nullptr)) return true;
  // Without a device the voices would never play out, and the game waits for sounds to end:
  // SDL's silent driver keeps time as a device does.
  GetLogger("audio")->warn("audio output: no sound device; sounds play silently");
  return OpenOn("dummy");
}

bool SDLAudioSystem::OpenOn(const char* driver) {
  auto log = GetLogger("audio");
  if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (!started) {
    log->error("audio output: SDL audio cannot start: {}", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(mixer().device_rate());
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(mixer().device_channels());
  want.samples = 1024;
  want.callback = &Pull;
  want.userdata = &mixer();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts our format to whatever the hardware takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    log->error("audio output: no audio device: {}", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  subsystem_ = true;
  log->info("audio output: {} ({} Hz, {} channels)",
            SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?", want.freq,
            want.channels);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SDLAudioSystem::CloseDevice() {
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
}

}  // namespace rex::audio::sdl
