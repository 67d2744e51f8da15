#include "rex/audio/audio_system.h"

namespace rex::audio::sdl {

std::unique_ptr<AudioSystem> SDLAudioSystem::Create(runtime::FunctionDispatcher* dispatcher) {
  return std::make_unique<SDLAudioSystem>(dispatcher);
}

}  // namespace rex::audio::sdl
