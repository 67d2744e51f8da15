#include "rex/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace rex::audio {

struct Mixer::Voice {
  uint32_t id = 0;
  bool submix = false;
  uint32_t channels = 1;
  uint32_t sample_rate = 48000;
  bool running = false;
  bool input_ended = false;
  float volume = 1.0f;
  float ratio = 1.0f;
  float submix_gain = 1.0f;
  std::vector<VoiceOutput> outputs;
  std::deque<Packet> queue;
  uint32_t read = 0;        // next frame of the head packet
  uint32_t loops_done = 0;  // passes over the head packet's loop region so far
  // Resampler: output lies between frame a and frame b at `phase`; each holds real audio or the
  // silence read from an empty queue.
  std::vector<float> a, b;
  bool a_real = false, b_real = false;
  bool primed = false;
  double phase = 0.0;
  std::vector<float> input;  // what a submix voice receives during one render
};

namespace {

std::vector<VoiceOutput> IdentityOutputs(uint32_t source_channels, uint32_t device_channels) {
  VoiceOutput out;
  for (uint32_t j = 0; j < device_channels; ++j) {
    out.channels.push_back({static_cast<uint8_t>(j % source_channels), 1.0f});
  }
  return {out};
}

}  // namespace

Mixer::Mixer(uint32_t device_rate, uint32_t device_channels)
    : device_rate_(device_rate), device_channels_(std::max(1u, device_channels)) {}

Mixer::~Mixer() { Close(); }

Mixer::Voice* Mixer::Find(uint32_t voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? nullptr : it->second.get();
}

uint32_t Mixer::CreateSourceVoice(uint32_t channels, uint32_t sample_rate) {
  std::lock_guard lock(mutex_);
  auto v = std::make_unique<Voice>();
  v->channels = std::max(1u, channels);
  v->sample_rate = sample_rate ? sample_rate : device_rate_;
  v->outputs = IdentityOutputs(v->channels, device_channels_);
  const uint32_t id = next_id_++;
  v->id = id;
  voices_[id] = std::move(v);
  return id;
}

uint32_t Mixer::CreateSubmixVoice(uint32_t channels) {
  std::lock_guard lock(mutex_);
  auto v = std::make_unique<Voice>();
  v->submix = true;
  v->running = true;
  v->channels = std::max(1u, channels);
  v->sample_rate = device_rate_;
  v->outputs = IdentityOutputs(v->channels, device_channels_);
  const uint32_t id = next_id_++;
  v->id = id;
  voices_[id] = std::move(v);
  return id;
}

void Mixer::DestroyVoice(uint32_t voice) {
  std::lock_guard lock(mutex_);
  voices_.erase(voice);
}

bool Mixer::Exists(uint32_t voice) const {
  std::lock_guard lock(mutex_);
  return Find(voice) != nullptr;
}

void Mixer::SetFormat(uint32_t voice, uint32_t channels, uint32_t sample_rate) {
  std::lock_guard lock(mutex_);
  Voice* v = Find(voice);
  if (!v || v->submix) return;
  channels = std::max(1u, channels);
  if (channels != v->channels) {
    v->queue.clear();
    v->read = v->loops_done = 0;
    v->primed = false;
    // Routes keep their levels; source channels past the new count fold back onto it.
    for (VoiceOutput& out : v->outputs) {
      for (ChannelLevel& c : out.channels) c.source = static_cast<uint8_t>(c.source % channels);
    }
  }
  v->channels = channels;
  if (sample_rate) v->sample_rate = sample_rate;
}

void Mixer::Submit(uint32_t voice, Packet packet) {
  std::lock_guard lock(mutex_);
  Voice* v = Find(voice);
  if (!v || v->submix) return;
  packet.frames = std::min<uint32_t>(packet.frames, packet.samples.size() / v->channels);
  v->input_ended = false;
  v->queue.push_back(std::move(packet));
}

void Mixer::Start(uint32_t voice) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(voice)) v->running = true;
}

void Mixer::Stop(uint32_t voice) {
  std::lock_guard lock(mutex_);
  Voice* v = Find(voice);
  if (!v || v->submix) return;
  v->running = false;
  if (v->input_ended) {
    v->queue.clear();
    v->read = v->loops_done = 0;
    v->primed = false;
  }
}

void Mixer::EndInput(uint32_t voice) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(voice)) v->input_ended = true;
}

void Mixer::SetVolume(uint32_t voice, float volume) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(voice)) v->volume = volume;
}

void Mixer::SetFrequencyRatio(uint32_t voice, float ratio) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(voice); v && std::isfinite(ratio) && ratio > 0.0f) v->ratio = ratio;
}

void Mixer::SetOutputs(uint32_t voice, std::vector<VoiceOutput> outputs) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(voice)) v->outputs = std::move(outputs);
}

void Mixer::SetOutputLevels(uint32_t voice, size_t output,
                            const std::vector<std::pair<uint8_t, float>>& levels) {
  std::lock_guard lock(mutex_);
  Voice* v = Find(voice);
  if (!v || output >= v->outputs.size()) return;
  std::vector<ChannelLevel>& channels = v->outputs[output].channels;
  for (const auto& [channel, level] : levels) {
    while (channels.size() <= channel) {
      channels.push_back({static_cast<uint8_t>(channels.size() % v->channels), 0.0f});
    }
    channels[channel].level = level;
  }
}

void Mixer::SetSubmixGain(uint32_t voice, float gain) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(voice); v && v->submix) v->submix_gain = gain;
}

VoiceStatus Mixer::Status(uint32_t voice) const {
  std::lock_guard lock(mutex_);
  VoiceStatus s;
  const Voice* v = Find(voice);
  if (!v) return s;
  s.exists = true;
  s.running = v->running;
  s.queued = static_cast<uint32_t>(v->queue.size());
  s.position = v->queue.empty() ? 0 : v->read;
  return s;
}

void Mixer::SetPosition(uint32_t voice, uint32_t position) {
  std::lock_guard lock(mutex_);
  Voice* v = Find(voice);
  if (!v || v->queue.empty()) return;
  v->read = std::min(position, v->queue.front().frames);
  v->primed = false;
}

// Reads the voice's next source frame into `frame`, following the head packet's loop region and
// completing a packet as its last frame is read. False (and silence) when nothing is queued.
bool Mixer::NextFrame(Voice& v, float* frame) {
  while (!v.queue.empty()) {
    Packet& p = v.queue.front();
    if (v.read >= p.frames) {
      Complete(v);
      continue;
    }
    std::copy_n(p.samples.data() + size_t(v.read) * v.channels, v.channels, frame);
    ++v.read;
    const uint64_t loop_end = std::min<uint64_t>(uint64_t(p.loop_start) + p.loop_length, p.frames);
    const bool looping = p.loop_length > 0 && p.loop_start < p.frames &&
                         (p.loop_count == Packet::kLoopForever || v.loops_done < p.loop_count);
    if (looping && v.read == loop_end) {
      v.read = p.loop_start;
      if (p.loop_count != Packet::kLoopForever) ++v.loops_done;
    } else if (v.read >= p.frames) {
      Complete(v);
    }
    return true;
  }
  std::fill_n(frame, v.channels, 0.0f);
  return false;
}

void Mixer::Complete(Voice& v) {
  completions_.push_back({v.id, v.queue.front().context});
  v.queue.pop_front();
  v.read = v.loops_done = 0;
}

void Mixer::RenderSource(Voice& v, uint32_t frames) {
  const uint32_t ch = v.channels;
  std::fill_n(block_.begin(), size_t(frames) * ch, 0.0f);
  if (!v.primed) {
    if (v.queue.empty()) return;
    v.a.assign(ch, 0.0f);
    v.b.assign(ch, 0.0f);
    v.a_real = NextFrame(v, v.a.data());
    v.b_real = NextFrame(v, v.b.data());
    v.phase = 0.0;
    v.primed = true;
  }
  const double step = double(v.sample_rate) * v.ratio / device_rate_;
  for (uint32_t i = 0; i < frames; ++i) {
    if (!v.a_real && !v.b_real && v.queue.empty()) {
      v.primed = false;
      break;
    }
    const float t = static_cast<float>(v.phase);
    float* out = block_.data() + size_t(i) * ch;
    for (uint32_t c = 0; c < ch; ++c) out[c] = (v.a[c] + (v.b[c] - v.a[c]) * t) * v.volume;
    v.phase += step;
    while (v.phase >= 1.0) {
      v.a.swap(v.b);
      v.a_real = v.b_real;
      v.b_real = NextFrame(v, v.b.data());
      v.phase -= 1.0;
    }
  }
  Send(v, block_.data(), frames);
}

void Mixer::Send(const Voice& v, const float* block, uint32_t frames) {
  for (const VoiceOutput& out : v.outputs) {
    float* dest;
    uint32_t dest_channels;
    if (out.destination == 0) {
      dest = master_.data();
      dest_channels = device_channels_;
    } else {
      Voice* d = Find(out.destination);
      if (!d || !d->submix || d == &v) continue;
      dest = d->input.data();
      dest_channels = d->channels;
    }
    const size_t n = std::min<size_t>(out.channels.size(), dest_channels);
    for (size_t j = 0; j < n; ++j) {
      const ChannelLevel& route = out.channels[j];
      if (route.source >= v.channels || route.level == 0.0f) continue;
      for (uint32_t i = 0; i < frames; ++i) {
        dest[size_t(i) * dest_channels + j] +=
            block[size_t(i) * v.channels + route.source] * route.level;
      }
    }
  }
}

void Mixer::Render(float* out, uint32_t frames) {
  {
    std::lock_guard lock(mutex_);
    master_.assign(size_t(frames) * device_channels_, 0.0f);
    size_t widest = device_channels_;
    for (auto& [id, v] : voices_) {
      widest = std::max<size_t>(widest, v->channels);
      if (v->submix) v->input.assign(size_t(frames) * v->channels, 0.0f);
    }
    if (block_.size() < size_t(frames) * widest) block_.resize(size_t(frames) * widest);
    for (auto& [id, v] : voices_) {
      if (!v->submix && v->running) RenderSource(*v, frames);
    }
    for (auto& [id, v] : voices_) {
      if (!v->submix) continue;
      const float gain = v->submix_gain * v->volume;
      for (float& s : v->input) s *= gain;
      Send(*v, v->input.data(), frames);
    }
    for (size_t i = 0; i < master_.size(); ++i) out[i] = std::clamp(master_[i], -1.0f, 1.0f);
    if (completions_.empty()) return;
    std::lock_guard pending(completion_mutex_);
    pending_.insert(pending_.end(), completions_.begin(), completions_.end());
    completions_.clear();
  }
  completion_ready_.notify_all();
}

void Mixer::RenderWithin(float* out, uint32_t frames, std::chrono::milliseconds wait) {
  // A guest thread holds the lock for a few voice operations at a time: try again until then.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!mutex_.try_lock()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      std::fill_n(out, size_t(frames) * device_channels_, 0.0f);
      return;
    }
    std::this_thread::yield();
  }
  std::lock_guard lock(mutex_, std::adopt_lock);
  Render(out, frames);
}

std::vector<Completion> Mixer::TakeCompletions() {
  std::lock_guard lock(completion_mutex_);
  std::vector<Completion> taken;
  taken.swap(pending_);
  return taken;
}

bool Mixer::WaitForCompletions() {
  std::unique_lock lock(completion_mutex_);
  completion_ready_.wait(lock, [&] { return closed_ || !pending_.empty(); });
  return !closed_;
}

void Mixer::Close() {
  {
    std::lock_guard lock(completion_mutex_);
    closed_ = true;
  }
  completion_ready_.notify_all();
}

}  // namespace rex::audio
