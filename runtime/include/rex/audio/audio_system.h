// The audio system behind the guest's voices: a mixer at the device rate and, in the SDL
// system, the real-time device that pulls frames from it. Nothing sounds until the guest opens
// the output and starts a voice.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "rex/audio/mixer.h"

namespace rex::runtime {
class FunctionDispatcher;
}

namespace rex::audio {

class AudioSystem {
 public:
  static constexpr uint32_t kDeviceRate = 48000;
  static constexpr uint32_t kDeviceChannels = 2;

  // The newest audio system made becomes the active one until it is destroyed.
  explicit AudioSystem(runtime::FunctionDispatcher* dispatcher);
  virtual ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  runtime::FunctionDispatcher* function_dispatcher() const { return dispatcher_; }
  Mixer& mixer() { return *mixer_; }
  // For a user that may outlive this system (a thread woken by Mixer::Close).
  std::shared_ptr<Mixer> shared_mixer() const { return mixer_; }

  // Starts the output for `channels` speaker channels. The mixer keeps its own channel count;
  // a request for another count is logged and played on the mixer's channels. True when the
  // output runs.
  bool Open(uint32_t channels);
  bool is_open() const { return open_.load(); }
  // Whether a real-time device pulls frames (otherwise the owner calls Render itself).
  virtual bool real_time() const { return false; }

  static AudioSystem* active();

 protected:
  virtual bool OpenDevice() { return true; }
  // Called by a subclass's destructor while its device can still be closed.
  void CloseOutput();
  virtual void CloseDevice() {}

 private:
  runtime::FunctionDispatcher* dispatcher_;
  std::shared_ptr<Mixer> mixer_ = std::make_shared<Mixer>(kDeviceRate, kDeviceChannels);
  std::atomic<bool> open_{false};
};

namespace sdl {
// Plays the mixer through SDL's audio device (the dummy driver under tests).
class SDLAudioSystem final : public AudioSystem {
 public:
  explicit SDLAudioSystem(runtime::FunctionDispatcher* dispatcher);
  ~SDLAudioSystem() override;
  static std::unique_ptr<AudioSystem> Create(runtime::FunctionDispatcher* dispatcher);
  bool real_time() const override { return true; }

 protected:
  bool OpenDevice() override;
  void CloseDevice() override;

 private:
  // Opens the device on `driver` (null: SDL's choice).
  bool OpenOn(const char* driver);

  uint32_t device_ = 0;
  bool subsystem_ = false;
};
}  // namespace sdl

}  // namespace rex::audio
