// The mixer behind the guest's audio voices: source voices play queues of decoded packets
// (looping where a packet says so), resampled to the device rate, scaled by their volume and
// routed through per-output channel maps to the device or to submix voices. Render() produces
// any number of device frames; the real-time device calls it, and tests call it directly.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace rex::audio {

// One packet's audio, decoded: interleaved float frames of the voice's channel count.
struct Packet {
  static constexpr uint32_t kLoopForever = 0xFFFFFFFF;

  std::vector<float> samples;
  uint32_t frames = 0;
  // The loop region in frames; a region running past the end stops at the end, and a length of
  // 0 loops nothing.
  uint32_t loop_start = 0;
  uint32_t loop_length = 0;
  // Further passes over the loop region after the first: 0 plays the packet once.
  uint32_t loop_count = 0;
  // Handed back with the packet's completion.
  uint32_t context = 0;
};

// Output channel j of a route takes source channel `source` at `level`.
struct ChannelLevel {
  uint8_t source = 0;
  float level = 0.0f;
};

// Where a voice sends its audio: the device (destination 0) or a submix voice, with one entry per
// channel of the destination (missing entries are silent).
struct VoiceOutput {
  uint32_t destination = 0;
  std::vector<ChannelLevel> channels;
};

// A packet that has played to its end.
struct Completion {
  uint32_t voice = 0;
  uint32_t context = 0;
};

struct VoiceStatus {
  bool exists = false;
  bool running = false;   // started and not stopped
  uint32_t queued = 0;    // packets not yet completed, the one playing included
  uint32_t position = 0;  // frames read from the packet at the head of the queue
};

class Mixer {
 public:
  Mixer(uint32_t device_rate, uint32_t device_channels);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  uint32_t device_rate() const { return device_rate_; }
  uint32_t device_channels() const { return device_channels_; }

  // The one lock of the mixer, recursive. Every call below takes it; Render holds it for its
  // whole pass, so a caller that holds it keeps the mixer still.
  std::recursive_mutex& lock() { return mutex_; }

  // A new voice (ids start at 1; 0 is none), stopped, sending to the device through an
  // identity map (output channel j takes source channel j mod channels at level 1).
  uint32_t CreateSourceVoice(uint32_t channels, uint32_t sample_rate);
  uint32_t CreateSubmixVoice(uint32_t channels);
  void DestroyVoice(uint32_t voice);
  bool Exists(uint32_t voice) const;

  // A new format drops the queued packets (they were decoded for the old one).
  void SetFormat(uint32_t voice, uint32_t channels, uint32_t sample_rate);
  void Submit(uint32_t voice, Packet packet);
  void Start(uint32_t voice);
  // Stops the voice where it is; a voice whose input has ended also drops its queued packets.
  void Stop(uint32_t voice);
  // No more packets follow: the voice plays out its queue.
  void EndInput(uint32_t voice);
  void SetVolume(uint32_t voice, float volume);
  // Playback rate relative to the voice's sample rate (1 plays at the sample rate).
  void SetFrequencyRatio(uint32_t voice, float ratio);
  void SetOutputs(uint32_t voice, std::vector<VoiceOutput> outputs);
  // Changes the levels of output `output`: each pair is (destination channel, level).
  void SetOutputLevels(uint32_t voice, size_t output,
                       const std::vector<std::pair<uint8_t, float>>& levels);
  // Extra gain applied to everything a submix voice sends on.
  void SetSubmixGain(uint32_t voice, float gain);
  VoiceStatus Status(uint32_t voice) const;
  // Moves the read position inside the packet at the head of the queue.
  void SetPosition(uint32_t voice, uint32_t position);

  // Mixes `frames` device frames (interleaved, device_channels per frame) into `out`.
  void Render(float* out, uint32_t frames);
  // The same for a real-time device: when the lock stays held longer than `wait` (a guest
  // thread inside the library lock), the frames are silence and nothing advances.
  void RenderWithin(float* out, uint32_t frames, std::chrono::milliseconds wait);

  // Completions since the last call, in the order the packets ended.
  std::vector<Completion> TakeCompletions();
  // Waits until a completion is pending or Close() was called; false once closed.
  bool WaitForCompletions();
  // Wakes every waiter for good.
  void Close();

 private:
  struct Voice;
  Voice* Find(uint32_t voice) const;
  bool NextFrame(Voice& v, float* frame);
  void Complete(Voice& v);
  void RenderSource(Voice& v, uint32_t frames);
  void Send(const Voice& v, const float* block, uint32_t frames);

  const uint32_t device_rate_;
  const uint32_t device_channels_;
  mutable std::recursive_mutex mutex_;
  std::map<uint32_t, std::unique_ptr<Voice>> voices_;
  uint32_t next_id_ = 1;
  std::vector<float> master_;
  std::vector<float> block_;
  std::vector<Completion> completions_;
  std::mutex completion_mutex_;
  std::condition_variable completion_ready_;
  std::vector<Completion> pending_;
  bool closed_ = false;
};

}  // namespace rex::audio
