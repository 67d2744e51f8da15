#include <SDL.h>

#include "rex/audio/audio_system.h"
#include "rex/logging.h"

namespace rex::audio::sdl {

namespace {

void Pull(void* user, Uint8* stream, int length) {
  Mixer& mixer = *static_cast<Mixer*>(user);
  const uint32_t frames = static_cast<uint32_t>(length) / (sizeof(float) * mixer.device_channels());
  mixer.Render(reinterpret_cast<float*>(stream), frames);
}

}  // namespace

SDLAudioSystem::SDLAudioSystem(runtime::FunctionDispatcher* dispatcher) : AudioSystem(dispatcher) {}

SDLAudioSystem::~SDLAudioSystem() { CloseOutput(); }

std::unique_ptr<AudioSystem> SDLAudioSystem::Create(runtime::FunctionDispatcher* dispatcher) {
  return std::make_unique<SDLAudioSystem>(dispatcher);
}

bool SDLAudioSystem::OpenDevice() {
  auto log = GetLogger("audio");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log->error("audio output: SDL audio cannot start: {}", SDL_GetError());
    return false;
  }
  subsystem_ = true;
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
    subsystem_ = false;
    return false;
  }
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
