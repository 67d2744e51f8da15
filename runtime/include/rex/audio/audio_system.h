// The audio system behind the guest's voices. Nothing is played until the guest opens a voice.
#pragma once

#include <memory>

namespace rex::runtime {
class FunctionDispatcher;
}

namespace rex::audio {

class AudioSystem {
 public:
  explicit AudioSystem(runtime::FunctionDispatcher* dispatcher) : dispatcher_(dispatcher) {}
  virtual ~AudioSystem() = default;
  runtime::FunctionDispatcher* function_dispatcher() const { return dispatcher_; }

 private:
  runtime::FunctionDispatcher* dispatcher_;
};

namespace sdl {
class SDLAudioSystem final : public AudioSystem {
 public:
  using AudioSystem::AudioSystem;
  static std::unique_ptr<AudioSystem> Create(runtime::FunctionDispatcher* dispatcher);
};
}  // namespace sdl

}  // namespace rex::audio
