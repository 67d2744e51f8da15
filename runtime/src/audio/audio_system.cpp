#include "rex/audio/audio_system.h"

#include "rex/logging.h"

namespace rex::audio {

namespace {
std::atomic<AudioSystem*> g_active{nullptr};
}

AudioSystem::AudioSystem(runtime::FunctionDispatcher* dispatcher) : dispatcher_(dispatcher) {
  g_active.store(this);
}

AudioSystem::~AudioSystem() {
  mixer_->Close();
  AudioSystem* self = this;
  g_active.compare_exchange_strong(self, nullptr);
}

AudioSystem* AudioSystem::active() { return g_active.load(); }

bool AudioSystem::Open(uint32_t channels) {
  if (channels != mixer_->device_channels()) {
    GetLogger("audio")->warn("audio output: {} channels asked, playing on {}", channels,
                             mixer_->device_channels());
  }
  if (open_.load()) return true;
  if (!OpenDevice()) return false;
  open_.store(true);
  return true;
}

void AudioSystem::CloseOutput() {
  mixer_->Close();
  if (open_.exchange(false)) CloseDevice();
}

}  // namespace rex::audio
