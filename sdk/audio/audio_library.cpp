// The console audio library over the runtime's mixer: the lock, voice and submix creation,
// formats, packets (decoded when they are queued), start, stop and end of input, state and
// play position, volume, pitch, routing and output levels, the neutral 3D calculation, the
// processing set-up that opens the output, the effect level, and the packet callbacks, which
// run on a guest thread of the library's own.
#include "sdk/audio/audio_library.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rex/audio/audio_system.h"
#include "rex/audio/decoder.h"
#include "rex/logging.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "rex/runtime/function_dispatcher.h"
#include "rex/system/kernel_state.h"
#include "rex/system/xthread.h"
#include "skarvel_pch.h"

using rex::audio::AudioSystem;
using rex::audio::Mixer;

extern "C" {
PPCFunc* __override__XAudioGetSpeakerConfig = nullptr;
}
extern "C" __attribute__((weak)) void XAudioGetSpeakerConfig(PPCContext& ctx, uint8_t* base) {
  if (PPCFunc* replacement = __override__XAudioGetSpeakerConfig) [[unlikely]] {
    replacement(ctx, base);
    return;
  }
  __imp__XAudioGetSpeakerConfig(ctx, base);
}

namespace sdk::audio {

namespace {

constexpr uint32_t kOk = 0;
constexpr uint32_t kFail = 0x80004005;
constexpr uint32_t kSixChannels = 0x10000;
// Packets larger than this are refused as undecodable rather than decoded into host memory.
constexpr uint32_t kMaxPacketBytes = 64u << 20;
constexpr uint32_t kCallbackStackSize = 64 * 1024;

struct VoiceInfo {
  bool submix = false;
  uint8_t kind = 0;
  uint32_t channels = 1;
  uint32_t sample_rate = 48000;
  float max_octaves = 0.0f;
  uint32_t callback = 0;
  uint32_t callback_context = 0;
};

// The library's records of the voices of one mixer.
struct Library {
  std::mutex mutex;
  std::weak_ptr<Mixer> owner;
  std::unique_ptr<AudioSystem> own_system;  // when the runtime has no audio system
  std::unordered_map<uint32_t, VoiceInfo> voices;
  std::unordered_set<uint32_t> undecodable;  // data addresses already reported
  bool callback_thread = false;
  float effect_level = 1.0f;  // gain of the submix voices' output
};

Library& library() {
  static Library* l = new Library;  // used by the callback thread up to the process's end
  return *l;
}

// The active audio system's mixer; a silent system of the library's own when there is none.
// The records are emptied whenever the mixer changes. Called with the library's mutex held.
std::shared_ptr<Mixer> MixerLocked(Library& l) {
  AudioSystem* audio = AudioSystem::active();
  if (!audio) {
    l.own_system = std::make_unique<AudioSystem>(nullptr);
    audio = l.own_system.get();
  }
  std::shared_ptr<Mixer> mixer = audio->shared_mixer();
  if (l.owner.lock() != mixer) {
    l.owner = mixer;
    l.voices.clear();
    l.undecodable.clear();
    l.effect_level = 1.0f;
  }
  return mixer;
}

std::shared_ptr<Mixer> CurrentMixer() {
  Library& l = library();
  std::lock_guard lock(l.mutex);
  return MixerLocked(l);
}

// Holds the mixer's lock and then the library's records, in the order of a guest thread that
// entered the library lock before calling an entry.
class LibraryLock {
 public:
  LibraryLock() : mixer_(CurrentMixer()), mixer_lock_(mixer_->lock()), records_(library().mutex) {
    mixer_ = MixerLocked(library());
  }
  Mixer& mixer() { return *mixer_; }
  std::unordered_map<uint32_t, VoiceInfo>& voices() { return library().voices; }

 private:
  std::shared_ptr<Mixer> mixer_;
  std::lock_guard<std::recursive_mutex> mixer_lock_;
  std::lock_guard<std::mutex> records_;
};

// The voice's record, or false for a handle the library did not give out.
bool FindVoice(uint32_t voice, VoiceInfo& info) {
  Library& l = library();
  std::lock_guard lock(l.mutex);
  MixerLocked(l);
  auto it = l.voices.find(voice);
  if (it == l.voices.end()) return false;
  info = it->second;
  return true;
}

uint32_t ChannelsOf(const VoiceFormat& f) {
  const uint32_t n = f.kind == kFormatXma ? f.channels : f.pcm_channels;
  return std::clamp<uint32_t>(n, 1, 8);
}

// Locks taken through the lock entry, per thread, so a leave unlocks what this thread entered.
thread_local std::vector<std::shared_ptr<Mixer>> t_held;

void LogOnce(std::once_flag& flag, const char* text) {
  std::call_once(flag, [text] { rex::GetLogger("audio")->warn("audio library: {}", text); });
}

void CallbackThreadMain(PPCContext& ctx, uint8_t* base);

// Starts the thread that runs packet callbacks, once, when a real-time device drives the mixer
// (otherwise whoever renders delivers them) and guest threads can be made.
void EnsureCallbackThread() {
  AudioSystem* audio = AudioSystem::active();
  rex::system::KernelState* kernel = rex::system::kernel_state();
  if (!audio || !audio->real_time() || !kernel || !kernel->function_dispatcher()) return;
  Library& l = library();
  {
    std::lock_guard lock(l.mutex);
    if (l.callback_thread) return;
    l.callback_thread = true;
  }
  const uint32_t entry = kernel->function_dispatcher()->ThunkFor(&CallbackThreadMain);
  rex::system::XThread* thread =
      entry ? rex::system::XThread::Create(kernel, kCallbackStackSize, entry, 0) : nullptr;
  if (!thread) {
    rex::GetLogger("audio")->error("audio library: the callback thread cannot be made");
    return;
  }
  thread->Resume();
  thread->Release();
}

void CallbackThreadMain(PPCContext& ctx, uint8_t* base) {
  AudioSystem* audio = AudioSystem::active();
  if (!audio) return;
  const std::shared_ptr<Mixer> mixer = audio->shared_mixer();
  while (mixer->WaitForCompletions()) DeliverCallbacks(ctx, base);
  std::lock_guard lock(library().mutex);
  library().callback_thread = false;
}

// Decodes the packet by the voice's format and queues it. Data that cannot be decoded is
// reported once per address and queued as an empty packet, which completes at once in silence.
void QueuePacket(Mixer& mixer, uint32_t voice, const VoiceInfo& info, const PacketRecord& record,
                 uint8_t* base) {
  rex::audio::Packet packet;
  packet.context = record.context;
  packet.loop_start = record.loop_start;
  packet.loop_length = record.loop_length;
  packet.loop_count = record.loop_count;
  const uint32_t data = record.data;
  const uint32_t length = record.length;
  if (length > 0) {
    bool ok = false;
    if (data != 0 && length <= kMaxPacketBytes && uint64_t(data) + length <= 0x100000000ull &&
        (info.kind == kFormatPcm || info.kind == kFormatXma)) {
      const auto codec =
          info.kind == kFormatPcm ? rex::audio::Codec::kPcm16BigEndian : rex::audio::Codec::kXma;
      ok = rex::audio::DecodeAudio(codec, info.channels, info.sample_rate,
                                   rex::GuestToHost(base, data), length, packet.samples);
    }
    if (!ok) {
      packet.samples.clear();
      Library& l = library();
      std::lock_guard lock(l.mutex);
      if (l.undecodable.insert(data).second) {
        rex::GetLogger("audio")->warn(
            "audio library: the sound at 0x{:08X} ({} bytes, format {}) cannot be decoded; it "
            "stays silent",
            data, length, info.kind);
      }
    }
  }
  packet.frames = static_cast<uint32_t>(packet.samples.size() / info.channels);
  mixer.Submit(voice, std::move(packet));
}

// An output list (count byte, address of 8-byte entries: destination voice, channel map) as
// mixer routes. A channel map is a count byte and the address of 8-byte entries (source
// channel, a byte, two spare bytes, level); entry j feeds channel j of the destination.
std::vector<rex::audio::VoiceOutput> ReadOutputs(uint8_t* base, uint32_t list) {
  std::vector<rex::audio::VoiceOutput> outputs;
  const uint32_t count = rex::LoadU8(base, list);
  const uint32_t entries = rex::LoadU32(base, list + 4);
  for (uint32_t k = 0; k < count && entries; ++k) {
    rex::audio::VoiceOutput out;
    out.destination = rex::LoadU32(base, entries + 8 * k);
    const uint32_t map = rex::LoadU32(base, entries + 8 * k + 4);
    if (map) {
      const uint32_t n = std::min<uint32_t>(rex::LoadU8(base, map), 8);
      const uint32_t levels = rex::LoadU32(base, map + 4);
      for (uint32_t j = 0; j < n && levels; ++j) {
        out.channels.push_back(
            {rex::LoadU8(base, levels + 8 * j), rex::LoadF32(base, levels + 8 * j + 4)});
      }
    }
    outputs.push_back(std::move(out));
  }
  return outputs;
}

}  // namespace

void DeliverCallbacks(PPCContext& ctx, uint8_t* base) {
  const std::shared_ptr<Mixer> mixer = CurrentMixer();
  for (const rex::audio::Completion& done : mixer->TakeCompletions()) {
    VoiceInfo info;
    if (!FindVoice(done.voice, info) || !info.callback) continue;
    rex::ppc::GuestStackFrame frame(ctx, base, sizeof(CallbackRecord));
    const rex::GuestRef<CallbackRecord> record(frame.local());
    CallbackRecord& r = *record.get(base);
    r.context = info.callback_context;
    r.packet_context = done.context;
    r.event = 0;
    rex::ppc::CallAddress(ctx, base, info.callback, record);
  }
}

}  // namespace sdk::audio

using namespace sdk::audio;

// XAudioGetSpeakerConfig: r3 = address of the configuration word. Six channels only when the
// output mixes six.
PPC_FUNC_IMPL(__imp__XAudioGetSpeakerConfig) {
  const uint32_t word = ctx.r3.u32;
  if (word) rex::StoreU32(base, word, CurrentMixer()->device_channels() >= 6 ? kSixChannels : 0);
  ctx.r3.u64 = kOk;
}

// The library lock: r3 = command. 0x20001 enters (recursive), 0x20003 leaves what this thread
// entered, 0x20002 tries to enter (r3 = 1 when entered, else 0). Other commands do nothing.
PPC_FUNC_IMPL(__imp__sub_82565408) {
  const uint32_t command = ctx.r3.u32;
  uint64_t result = kOk;
  if (command == kLockEnter || command == kLockTry) {
    std::shared_ptr<Mixer> mixer = CurrentMixer();
    if (command == kLockEnter) {
      mixer->lock().lock();
    } else if (!mixer->lock().try_lock()) {
      ctx.r3.u64 = 0;
      return;
    }
    t_held.push_back(std::move(mixer));
    result = command == kLockTry ? 1 : kOk;
  } else if (command == kLockLeave) {
    if (t_held.empty()) {
      static std::once_flag once;
      LogOnce(once, "the lock was left by a thread that does not hold it");
    } else {
      t_held.back()->lock().unlock();
      t_held.pop_back();
    }
  }
  ctx.r3.u64 = result;
}

// Creates a source voice: r3 = voice descriptor, r4 = address of the word that receives the
// voice. r3 = 0, or a failure code with the word untouched.
PPC_FUNC_IMPL(__imp__sub_82565228) {
  const rex::GuestRef<VoiceDescriptor> descriptor(ctx.r3.u32);
  const uint32_t out = ctx.r4.u32;
  if (!descriptor.address() || !out) {
    ctx.r3.u64 = kFail;
    return;
  }
  const VoiceDescriptor& d = *descriptor.get(base);
  VoiceInfo info;
  info.kind = d.format.kind;
  info.channels = ChannelsOf(d.format);
  info.sample_rate = d.format.sample_rate ? uint32_t(d.format.sample_rate) : 48000;
  info.max_octaves = d.max_octaves;
  info.callback = d.callback;
  info.callback_context = d.callback_context;
  {
    LibraryLock lock;
    const uint32_t voice = lock.mixer().CreateSourceVoice(info.channels, info.sample_rate);
    lock.voices()[voice] = info;
    rex::StoreU32(base, out, voice);
  }
  if (info.callback) EnsureCallbackThread();
  ctx.r3.u64 = kOk;
}

// Creates a submix voice: r3 = descriptor (u8 channel count at 9, u32 effect chain at 12,
// address of its output list at 16), r4 = address of the word that receives the voice. r3 = 0.
PPC_FUNC_IMPL(__imp__sub_82565288) {
  const uint32_t descriptor = ctx.r3.u32;
  const uint32_t out = ctx.r4.u32;
  if (!descriptor || !out) {
    ctx.r3.u64 = kFail;
    return;
  }
  const uint32_t channels = std::clamp<uint32_t>(rex::LoadU8(base, descriptor + 9), 1, 8);
  const uint32_t list = rex::LoadU32(base, descriptor + 16);
  LibraryLock lock;
  const uint32_t voice = lock.mixer().CreateSubmixVoice(channels);
  lock.mixer().SetSubmixGain(voice, library().effect_level);
  if (list) lock.mixer().SetOutputs(voice, ReadOutputs(base, list));
  VoiceInfo info;
  info.submix = true;
  info.channels = channels;
  lock.voices()[voice] = info;
  rex::StoreU32(base, out, voice);
  ctx.r3.u64 = kOk;
}

// Releases a voice: r3 = voice. Its queued packets go with it, uncompleted.
PPC_FUNC_IMPL(__imp__sub_82564AB0) {
  const uint32_t voice = ctx.r3.u32;
  LibraryLock lock;
  ctx.r3.u64 = lock.voices().erase(voice) ? kOk : kFail;
  lock.mixer().DestroyVoice(voice);
}

// Sets a voice's format: r3 = voice, r4 = format record, r5 and r6 = 0. Packets queued for the
// old format are dropped when the channel count changes.
PPC_FUNC_IMPL(__imp__sub_82564C90) {
  const uint32_t voice = ctx.r3.u32;
  const rex::GuestRef<VoiceFormat> format(ctx.r4.u32);
  LibraryLock lock;
  auto it = lock.voices().find(voice);
  if (it == lock.voices().end() || it->second.submix || !format.address()) {
    ctx.r3.u64 = kFail;
    return;
  }
  const VoiceFormat& f = *format.get(base);
  it->second.kind = f.kind;
  it->second.channels = ChannelsOf(f);
  if (f.sample_rate) it->second.sample_rate = f.sample_rate;
  lock.mixer().SetFormat(voice, it->second.channels, it->second.sample_rate);
  ctx.r3.u64 = kOk;
}

// Queues a packet: r3 = voice, r4 = packet record, r5 = flags (recorded, no effect).
PPC_FUNC_IMPL(__imp__sub_82564CE8) {
  const uint32_t voice = ctx.r3.u32;
  const rex::GuestRef<PacketRecord> packet(ctx.r4.u32);
  VoiceInfo info;
  if (!FindVoice(voice, info) || info.submix || !packet.address()) {
    ctx.r3.u64 = kFail;
    return;
  }
  const std::shared_ptr<Mixer> mixer = CurrentMixer();
  QueuePacket(*mixer, voice, info, *packet.get(base), base);
  ctx.r3.u64 = kOk;
}

// Starts a voice: r3 = voice, r4 = 1.
PPC_FUNC_IMPL(__imp__sub_82564DA0) {
  VoiceInfo info;
  const bool found = FindVoice(ctx.r3.u32, info);
  if (found) CurrentMixer()->Start(ctx.r3.u32);
  ctx.r3.u64 = found ? kOk : kFail;
}

// Stops a voice where it is: r3 = voice, r4 = 0. After an end of input the queue is dropped.
PPC_FUNC_IMPL(__imp__sub_82564DF0) {
  VoiceInfo info;
  const bool found = FindVoice(ctx.r3.u32, info);
  if (found) CurrentMixer()->Stop(ctx.r3.u32);
  ctx.r3.u64 = found ? kOk : kFail;
}

// Ends a voice's input: r3 = voice. It plays out what is queued; a stop after this drops the
// rest, so a voice ended and stopped holds no packets.
PPC_FUNC_IMPL(__imp__sub_82564E48) {
  VoiceInfo info;
  const bool found = FindVoice(ctx.r3.u32, info);
  if (found) CurrentMixer()->EndInput(ctx.r3.u32);
  ctx.r3.u64 = found ? kOk : kFail;
}

// A voice's state: r3 = voice, r4 = 4-byte buffer: u8 flags (0x01 playing: started with a
// packet to play), u8 0, u16 packets queued.
PPC_FUNC_IMPL(__imp__sub_82564C38) {
  const uint32_t buffer = ctx.r4.u32;
  VoiceInfo info;
  const bool found = FindVoice(ctx.r3.u32, info);
  const rex::audio::VoiceStatus s =
      found ? CurrentMixer()->Status(ctx.r3.u32) : rex::audio::VoiceStatus{};
  if (buffer) {
    rex::StoreU8(base, buffer, s.running && s.queued > 0 ? 0x01 : 0x00);
    rex::StoreU8(base, buffer + 1, 0);
    rex::StoreU16(base, buffer + 2, static_cast<uint16_t>(std::min<uint32_t>(s.queued, 0xFFFF)));
  }
  ctx.r3.u64 = found ? kOk : kFail;
}

// Saves the play position: r3 = voice, r4 = buffer; its first word receives the frame reached
// in the packet that is playing.
PPC_FUNC_IMPL(__imp__sub_82564EB0) {
  VoiceInfo info;
  const bool found = FindVoice(ctx.r3.u32, info);
  if (found && ctx.r4.u32)
    rex::StoreU32(base, ctx.r4.u32, CurrentMixer()->Status(ctx.r3.u32).position);
  ctx.r3.u64 = found ? kOk : kFail;
}

// Restores the play position saved by the entry above: r3 = voice, r4 = the same buffer.
PPC_FUNC_IMPL(__imp__sub_82564F08) {
  VoiceInfo info;
  const bool found = FindVoice(ctx.r3.u32, info);
  if (found && ctx.r4.u32) CurrentMixer()->SetPosition(ctx.r3.u32, rex::LoadU32(base, ctx.r4.u32));
  ctx.r3.u64 = found ? kOk : kFail;
}

// Prepares a voice again before it resumes: r3 = voice. A stopped voice keeps its queue and
// place, so there is nothing to do.
PPC_FUNC_IMPL(__imp__sub_82564D48) { ctx.r3.u64 = kOk; }

// Sets a voice's volume: r3 = voice, f1 = linear volume.
PPC_FUNC_IMPL(__imp__sub_82564F60) {
  rex::ppc::ArgReader args(ctx, base);
  const uint32_t voice = args.u32();
  const float volume = args.f32();
  VoiceInfo info;
  const bool found = FindVoice(voice, info);
  if (found) CurrentMixer()->SetVolume(voice, volume);
  ctx.r3.u64 = found ? kOk : kFail;
}

// Sets a voice's pitch: r3 = voice, f1 = octaves from the sample rate, limited to the
// descriptor's highest shift upward.
PPC_FUNC_IMPL(__imp__sub_82564FD8) {
  rex::ppc::ArgReader args(ctx, base);
  const uint32_t voice = args.u32();
  double octaves = args.f64();
  VoiceInfo info;
  const bool found = FindVoice(voice, info);
  if (found && std::isfinite(octaves)) {
    if (info.max_octaves > 0.0f && octaves > info.max_octaves) octaves = info.max_octaves;
    CurrentMixer()->SetFrequencyRatio(voice, static_cast<float>(std::exp2(octaves)));
  }
  ctx.r3.u64 = found ? kOk : kFail;
}

// Routes a voice: r3 = voice, r4 = output list (count byte, address of entries: destination
// voice or 0 for the speakers, channel map), r5 = flags.
PPC_FUNC_IMPL(__imp__sub_82564B88) {
  const uint32_t voice = ctx.r3.u32;
  const uint32_t list = ctx.r4.u32;
  VoiceInfo info;
  const bool found = FindVoice(voice, info) && list;
  if (found) CurrentMixer()->SetOutputs(voice, ReadOutputs(base, list));
  ctx.r3.u64 = found ? kOk : kFail;
}

// Output levels of a voice: r3 = voice, r4 = description (count byte, address of 8-byte
// references: output index byte, address of a level map); a level map is a count byte and the
// address of 8-byte entries (channel byte, three bytes, level).
PPC_FUNC_IMPL(__imp__sub_82564BE0) {
  const uint32_t voice = ctx.r3.u32;
  const uint32_t description = ctx.r4.u32;
  VoiceInfo info;
  if (!FindVoice(voice, info) || !description) {
    ctx.r3.u64 = kFail;
    return;
  }
  const std::shared_ptr<Mixer> mixer = CurrentMixer();
  const uint32_t count = rex::LoadU8(base, description);
  const uint32_t refs = rex::LoadU32(base, description + 4);
  for (uint32_t k = 0; k < count && refs; ++k) {
    const uint32_t output = rex::LoadU8(base, refs + 8 * k);
    const uint32_t map = rex::LoadU32(base, refs + 8 * k + 4);
    if (!map) continue;
    const uint32_t n = std::min<uint32_t>(rex::LoadU8(base, map), 8);
    const uint32_t entries = rex::LoadU32(base, map + 4);
    std::vector<std::pair<uint8_t, float>> levels;
    for (uint32_t i = 0; i < n && entries; ++i) {
      levels.emplace_back(rex::LoadU8(base, entries + 8 * i),
                          rex::LoadF32(base, entries + 8 * i + 4));
    }
    mixer->SetOutputLevels(voice, output, levels);
  }
  ctx.r3.u64 = kOk;
}

// The 3D calculation: r3 = listener, r4 = emitter, r5 = flags, r6 = settings (+0 address of the
// level coefficients, +8 source channels N, +12 speaker channels S, +28 frequency factor). It
// is neutral: speaker i takes source channel i mod N at full level, the others at 0, and the
// frequency factor is 1.
PPC_FUNC_IMPL(__imp__sub_825861E8) {
  const uint32_t settings = ctx.r6.u32;
  if (settings) {
    const uint32_t coefficients = rex::LoadU32(base, settings);
    const uint32_t n = std::clamp<uint32_t>(rex::LoadU32(base, settings + 8), 1, 8);
    const uint32_t s = std::min<uint32_t>(rex::LoadU32(base, settings + 12), 8);
    for (uint32_t i = 0; i < s && coefficients; ++i) {
      for (uint32_t c = 0; c < n; ++c) {
        rex::StoreF32(base, coefficients + 4 * (i * n + c), c == i % n ? 1.0f : 0.0f);
      }
    }
    rex::StoreF32(base, settings + 28, 1.0f);
  }
  ctx.r3.u64 = kOk;
}

// The processing set-up: r3 = record (u8 number of speaker channels). Opens the output.
PPC_FUNC_IMPL(__imp__sub_82565220) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t channels = record ? rex::LoadU8(base, record) : 2;
  CurrentMixer();
  AudioSystem* audio = AudioSystem::active();
  ctx.r3.u64 = audio && audio->Open(channels) ? kOk : kFail;
}

// The effect level: r3 = channel mask, f1 = level. It is the gain of the submix voices' output.
PPC_FUNC_IMPL(__imp__sub_82585070) {
  rex::ppc::ArgReader args(ctx, base);
  args.u32();
  const float level = args.f32();
  LibraryLock lock;
  library().effect_level = level;
  for (const auto& [voice, info] : lock.voices()) {
    if (info.submix) lock.mixer().SetSubmixGain(voice, level);
  }
  ctx.r3.u64 = kOk;
}

// Further library entries the game calls whose work the output does not need: a voice method
// on the submix (r3 = voice, r4..r7 its parameters), one reached through a forward with its
// registers as received, and one called with the game's audio record at shutdown. r3 = 0.
PPC_FUNC_IMPL(__imp__sub_82564B18) { ctx.r3.u64 = kOk; }
PPC_FUNC_IMPL(__imp__sub_825651A8) { ctx.r3.u64 = kOk; }
PPC_FUNC_IMPL(__imp__sub_82565128) { ctx.r3.u64 = kOk; }

// The voice chat engine's creation: there is no voice chat, so it fails and the game goes on
// without it.
PPC_FUNC_IMPL(__imp__sub_8258B610) { ctx.r3.u64 = kFail; }
