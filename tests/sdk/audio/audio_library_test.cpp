// The audio library's entries as the game's output layer calls them, over a mixer rendered by
// the test: voice creation, format, routing and levels, packets with their loops, start, state,
// stop and release, the packet callbacks, the lock, submixes and the effect level, and data
// that cannot be decoded.
#include "sdk/audio/audio_library.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "rex/audio/audio_system.h"
#include "rex/logging.h"
#include "rex/ppc/call.h"
#include "rex/system/xthread.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"
#include "support/kernel_fixture.h"

namespace {

using morvane::test::GuestDouble;
using rex::ppc::Call;
using sdk::audio::kFormatPcm;
using sdk::audio::kFormatXma;

constexpr uint32_t kCallback = 0x8234D118;
constexpr uint32_t kVoiceRecord = 0x8264D55C;
constexpr uint32_t kFail = 0x80004005;

struct Seen {
  uint32_t context, packet_context, event;
};

class AudioLibraryTest : public morvane::test::GuestTest {
 protected:
  // A descriptor for `kind` data of `channels` channels at `rate`, with the packet callback.
  uint32_t Descriptor(uint8_t kind, uint8_t channels, uint32_t rate, float max_octaves = 2.0f) {
    const uint32_t d = Alloc(92);
    PlaceU8(d, kind);
    PlaceU8(d + (kind == kFormatXma ? 12 : 4), channels);
    if (kind == kFormatXma) PlaceU8(d + 4, 1);
    PlaceU32(d + 8, rate);
    PlaceF32(d + 60, max_octaves);
    PlaceU32(d + 80, kCallback);
    PlaceU32(d + 88, kVoiceRecord);
    return d;
  }
  uint32_t CreateVoice(uint32_t descriptor) {
    const uint32_t word = Alloc(4);
    EXPECT_EQ(Call(ctx, base(), sub_82565228, descriptor, word).u32(), 0u);
    return U32(word);
  }
  // Big-endian 16-bit samples in guest memory.
  uint32_t Samples(const std::vector<int16_t>& values) {
    const uint32_t a = Alloc(uint32_t(values.size()) * 2 + 2);
    for (size_t i = 0; i < values.size(); ++i) PlaceU16(a + 2 * uint32_t(i), uint16_t(values[i]));
    return a;
  }
  // Fills the packet record and queues it.
  void Queue(uint32_t voice, uint32_t packet, uint32_t data, uint32_t length, uint32_t context,
             uint32_t loop_count = 0, uint32_t loop_start = 0, uint32_t loop_length = 0) {
    PlaceU32(packet, data);
    PlaceU32(packet + 4, length);
    PlaceU32(packet + 8, loop_count);
    PlaceU32(packet + 12, loop_start);
    PlaceU32(packet + 16, loop_length);
    PlaceU32(packet + 84, context);
    EXPECT_EQ(Call(ctx, base(), sub_82564CE8, voice, packet, 0u).u32(), 0u);
  }
  uint8_t State(uint32_t voice, uint16_t* queued = nullptr) {
    const uint32_t buffer = Alloc(4);
    Call(ctx, base(), sub_82564C38, voice, buffer);
    if (queued) *queued = U16(buffer + 2);
    return U8(buffer);
  }
  std::vector<float> Render(uint32_t frames) {
    std::vector<float> out(size_t(frames) * audio_.mixer().device_channels(), -9.0f);
    audio_.mixer().Render(out.data(), frames);
    return out;
  }
  // Delivers the packet callbacks to a double of the voice end callback and answers what each
  // call's record held.
  std::vector<Seen> Deliver() {
    std::vector<Seen> seen;
    GuestDouble callback(kCallback, [&](PPCContext& c, uint8_t*) {
      const uint32_t r = c.r3.u32;
      seen.push_back({U32(r), U32(r + 4), U32(r + 8)});
    });
    sdk::audio::DeliverCallbacks(ctx, base());
    return seen;
  }

  rex::audio::AudioSystem audio_{nullptr};
};

std::vector<float> Channel(const std::vector<float>& interleaved, uint32_t c) {
  std::vector<float> out;
  for (size_t i = c; i < interleaved.size(); i += 2) out.push_back(interleaved[i]);
  return out;
}

TEST_F(AudioLibraryTest, VoicePlaysItsPacketsResampledScaledAndRoutedAndReportsEachOneInOrder) {
  const uint32_t voice = CreateVoice(Descriptor(kFormatPcm, 1, 24000));
  ASSERT_NE(voice, 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82564F60, voice, 0.5f).u32(), 0u);
  // One output to the speakers: both channels from source channel 0, the right at 0.25...
  const uint32_t levels = Alloc(16);
  PlaceU8(levels, 0);
  PlaceF32(levels + 4, 1.0f);
  PlaceU8(levels + 8, 0);
  PlaceF32(levels + 12, 0.25f);
  const uint32_t map = Alloc(8);
  PlaceU8(map, 2);
  PlaceU32(map + 4, levels);
  const uint32_t entries = Alloc(8);
  PlaceU32(entries, 0);
  PlaceU32(entries + 4, map);
  const uint32_t routing = Alloc(8);
  PlaceU8(routing, 1);
  PlaceU32(routing + 4, entries);
  EXPECT_EQ(Call(ctx, base(), sub_82564B88, voice, routing, 0x20000u).u32(), 0u);
  // ...then set to 0.5 by a level description for output 0.
  const uint32_t level_entry = Alloc(8);
  PlaceU8(level_entry, 1);
  PlaceF32(level_entry + 4, 0.5f);
  const uint32_t level_map = Alloc(8);
  PlaceU8(level_map, 1);
  PlaceU32(level_map + 4, level_entry);
  const uint32_t reference = Alloc(8);
  PlaceU8(reference, 0);
  PlaceU32(reference + 4, level_map);
  const uint32_t description = Alloc(8);
  PlaceU8(description, 1);
  PlaceU32(description + 4, reference);
  EXPECT_EQ(Call(ctx, base(), sub_82564BE0, voice, description).u32(), 0u);

  // The layer reuses one packet record: each packet is taken when it is queued.
  const uint32_t data = Samples({0x4000, -0x2000, 0x6000, 0x0000});
  const uint32_t packet = Alloc(88);
  Queue(voice, packet, data, 4, 0x111);
  Queue(voice, packet, data + 4, 4, 0x222);
  uint16_t queued = 0;
  EXPECT_EQ(State(voice, &queued), 0x00);  // queued, not started
  EXPECT_EQ(queued, 2);
  EXPECT_EQ(Call(ctx, base(), sub_82564DA0, voice, 1u).u32(), 0u);
  EXPECT_EQ(State(voice) & 0x43, 0x01);

  const std::vector<float> out = Render(10);
  // 0.5, -0.25, 0.75, 0 at half the device rate, times the volume 0.5.
  const std::vector<float> left = {0.25f, 0.0625f, -0.125f, 0.125f, 0.375f, 0.1875f, 0, 0, 0, 0};
  EXPECT_EQ(Channel(out, 0), left);
  std::vector<float> right;
  for (float v : left) right.push_back(v * 0.5f);
  EXPECT_EQ(Channel(out, 1), right);

  const std::vector<Seen> seen = Deliver();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].context, kVoiceRecord);
  EXPECT_EQ(seen[0].packet_context, 0x111u);
  EXPECT_EQ(seen[0].event, 0u);
  EXPECT_EQ(seen[1].context, kVoiceRecord);
  EXPECT_EQ(seen[1].packet_context, 0x222u);
  EXPECT_TRUE(Deliver().empty());
  EXPECT_EQ(State(voice) & 0x43, 0x00);  // played out
}

TEST_F(AudioLibraryTest, LoopedPacketRepeatsItsLoopRegion) {
  const uint32_t voice = CreateVoice(Descriptor(kFormatPcm, 1, 48000));
  const uint32_t packet = Alloc(88);
  Queue(voice, packet, Samples({0x1000, 0x2000, 0x3000, 0x4000}), 8, 0x5, 2, 1, 2);
  Call(ctx, base(), sub_82564DA0, voice, 1u);
  const std::vector<float> out = Channel(Render(10), 0);
  const float q = 0x1000 / 32768.0f;
  EXPECT_EQ(out, (std::vector<float>{q, 2 * q, 3 * q, 2 * q, 3 * q, 2 * q, 3 * q, 4 * q, 0, 0}));
  EXPECT_EQ(Deliver().size(), 1u);
}

TEST_F(AudioLibraryTest, ReleaseSequenceSilencesTheVoiceAndItsHandleIsGone) {
  const uint32_t voice = CreateVoice(Descriptor(kFormatPcm, 1, 48000));
  const uint32_t packet = Alloc(88);
  Queue(voice, packet, Samples({0x1000, 0x1000, 0x1000, 0x1000, 0x1000, 0x1000}), 12, 0x7);
  Call(ctx, base(), sub_82564DA0, voice, 1u);
  Render(2);

  // Pause: stop and start keep the place.
  const uint32_t position = Alloc(144);
  EXPECT_EQ(Call(ctx, base(), sub_82564EB0, voice, position).u32(), 0u);
  Call(ctx, base(), sub_82564DF0, voice, 0u);
  EXPECT_EQ(State(voice) & 0x43, 0x00);
  EXPECT_EQ(Channel(Render(1), 0), (std::vector<float>{0}));
  EXPECT_EQ(Call(ctx, base(), sub_82564F08, voice, position).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82564D48, voice).u32(), 0u);
  Call(ctx, base(), sub_82564DA0, voice, 1u);
  EXPECT_EQ(State(voice) & 0x43, 0x01);

  // Release as the layer makes it: end of input, stop, then the voice is released.
  Call(ctx, base(), sub_82564E48, voice);
  Call(ctx, base(), sub_82564DF0, voice, 0u);
  uint16_t queued = 9;
  EXPECT_EQ(State(voice, &queued) & 0x43, 0x00);
  EXPECT_EQ(queued, 0);
  Call(ctx, base(), sub_82564DA0, voice, 1u);
  EXPECT_EQ(Channel(Render(2), 0), (std::vector<float>{0, 0}));
  EXPECT_TRUE(Deliver().empty());
  EXPECT_EQ(Call(ctx, base(), sub_82564AB0, voice).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82564AB0, voice).u32(), kFail);
  EXPECT_EQ(Call(ctx, base(), sub_82564DA0, voice, 1u).u32(), kFail);
}

TEST_F(AudioLibraryTest, PitchIsARatioInOctavesLimitedByTheDescriptor) {
  struct Case {
    float octaves;
    std::vector<float> expected;  // in eighths of full scale
  };
  // The voice's data is at half the device rate; 2.5 octaves is above the limit of 2.
  const std::vector<Case> cases = {
      {0.0f, {1, 1.5f, 2, 2.5f}}, {1.0f, {1, 2, 3, 4}}, {2.5f, {1, 3, 5, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.octaves);
    const uint32_t voice = CreateVoice(Descriptor(kFormatPcm, 1, 24000, 2.0f));
    const uint32_t packet = Alloc(88);
    std::vector<int16_t> ramp;
    for (int k = 1; k <= 8; ++k) ramp.push_back(int16_t(k * 0x1000));
    Queue(voice, packet, Samples(ramp), 16, 1);
    EXPECT_EQ(Call(ctx, base(), sub_82564FD8, voice, double(c.octaves)).u32(), 0u);
    Call(ctx, base(), sub_82564DA0, voice, 1u);
    std::vector<float> expected;
    for (float e : c.expected) expected.push_back(e / 8);
    EXPECT_EQ(Channel(Render(4), 0), expected);
    Call(ctx, base(), sub_82564AB0, voice);
  }
}

TEST_F(AudioLibraryTest, UndecodableDataIsLoggedOnceAndStaysSilentWhileItsPacketsComplete) {
  std::ostringstream log;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
  sink->set_pattern("%n|%l|%v");
  rex::AddSink(sink);
  const uint32_t voice = CreateVoice(Descriptor(kFormatXma, 2, 48000));
  const uint32_t junk = Alloc(4096);
  for (uint32_t i = 0; i < 4096; i += 4) PlaceU32(junk + i, 0xFFFFFFFF);
  const uint32_t packet = Alloc(88);
  Queue(voice, packet, junk, 4096, 0x31);
  Queue(voice, packet, junk, 4096, 0x32);
  // A format the library does not know is no better.
  const uint32_t odd = CreateVoice(Descriptor(9, 1, 48000));
  Queue(odd, packet, junk + 2048, 64, 0x33);
  Call(ctx, base(), sub_82564DA0, voice, 1u);
  Call(ctx, base(), sub_82564DA0, odd, 1u);
  const std::vector<float> out = Render(8);
  EXPECT_EQ(out, std::vector<float>(16, 0.0f));
  rex::RemoveSink(sink);
  const std::vector<Seen> seen = Deliver();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].packet_context, 0x31u);
  EXPECT_EQ(seen[1].packet_context, 0x32u);
  EXPECT_EQ(seen[2].packet_context, 0x33u);
  const std::string text = log.str();
  size_t lines = 0;
  for (size_t p = 0; (p = text.find("cannot be decoded", p)) != std::string::npos; ++p) ++lines;
  EXPECT_EQ(lines, 2u) << text;
  EXPECT_NE(text.find(fmt::format("0x{:08X} (4096 bytes", junk)), std::string::npos) << text;
}

TEST_F(AudioLibraryTest, LockIsRecursiveAndHeldAgainstOtherThreads) {
  auto other_thread_gets_it = [&] {
    bool got = false;
    std::thread([&] {
      got = audio_.mixer().lock().try_lock();
      if (got) audio_.mixer().lock().unlock();
    }).join();
    return got;
  };
  using sdk::audio::kLockEnter;
  using sdk::audio::kLockLeave;
  using sdk::audio::kLockTry;
  Call(ctx, base(), sub_82565408, kLockEnter);
  EXPECT_EQ(Call(ctx, base(), sub_82565408, kLockTry).u32(), 1u);
  Call(ctx, base(), sub_82565408, kLockLeave);
  EXPECT_FALSE(other_thread_gets_it());
  Call(ctx, base(), sub_82565408, kLockLeave);
  EXPECT_TRUE(other_thread_gets_it());
  // A leave without an enter changes nothing.
  Call(ctx, base(), sub_82565408, kLockLeave);
  EXPECT_TRUE(other_thread_gets_it());
}

TEST_F(AudioLibraryTest, SubmixCarriesRoutedVoicesAtTheEffectLevel) {
  // The set-up's submix: two channels, one output to the speakers with an identity map.
  const uint32_t map_entries = Alloc(16);
  for (uint32_t k = 0; k < 2; ++k) {
    PlaceU8(map_entries + 8 * k, uint8_t(k));
    PlaceU8(map_entries + 8 * k + 1, uint8_t(k));
    PlaceF32(map_entries + 8 * k + 4, 1.0f);
  }
  const uint32_t map = Alloc(8);
  PlaceU8(map, 2);
  PlaceU32(map + 4, map_entries);
  const uint32_t entry = Alloc(8);
  PlaceU32(entry + 4, map);
  const uint32_t list = Alloc(8);
  PlaceU8(list, 1);
  PlaceU32(list + 4, entry);
  const uint32_t d = Alloc(28);
  PlaceU8(d + 1, 1);
  PlaceU32(d + 4, 48000);
  PlaceU8(d + 9, 2);
  PlaceU32(d + 16, list);
  const uint32_t submix_word = Alloc(4);
  EXPECT_EQ(Call(ctx, base(), sub_82565288, d, submix_word).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82585070, 0x3u, 0.5f).u32(), 0u);

  // A mono voice sent to the submix's left channel only.
  const uint32_t voice = CreateVoice(Descriptor(kFormatPcm, 1, 48000));
  const uint32_t levels = Alloc(8);
  PlaceF32(levels + 4, 1.0f);
  const uint32_t voice_map = Alloc(8);
  PlaceU8(voice_map, 1);
  PlaceU32(voice_map + 4, levels);
  const uint32_t outputs = Alloc(8);
  PlaceU32(outputs, U32(submix_word));
  PlaceU32(outputs + 4, voice_map);
  const uint32_t routing = Alloc(8);
  PlaceU8(routing, 1);
  PlaceU32(routing + 4, outputs);
  Call(ctx, base(), sub_82564B88, voice, routing, 0x20000u);
  const uint32_t packet = Alloc(88);
  Queue(voice, packet, Samples({0x4000}), 2, 1);
  Call(ctx, base(), sub_82564DA0, voice, 1u);
  EXPECT_EQ(Render(1), (std::vector<float>{0.25f, 0.0f}));
}

TEST_F(AudioLibraryTest, StartUpEntries) {
  // Speaker configuration: the output mixes two channels.
  const uint32_t config = Alloc(4);
  PlaceU32(config, 0xFFFFFFFF);
  EXPECT_EQ(Call(ctx, base(), XAudioGetSpeakerConfig, config).u32(), 0u);
  EXPECT_EQ(U32(config) & 0x10000, 0u);
  // Processing set-up opens the output.
  const uint32_t processing = Alloc(12);
  PlaceU8(processing, 2);
  EXPECT_FALSE(audio_.is_open());
  EXPECT_EQ(Call(ctx, base(), sub_82565220, processing).u32(), 0u);
  EXPECT_TRUE(audio_.is_open());
  // The neutral 3D calculation: identity coefficients and a frequency factor of 1.
  const uint32_t coefficients = Alloc(16);
  for (uint32_t i = 0; i < 16; i += 4) PlaceF32(coefficients + i, 7.0f);
  const uint32_t settings = Alloc(44);
  PlaceU32(settings, coefficients);
  PlaceU32(settings + 8, 2);
  PlaceU32(settings + 12, 2);
  Call(ctx, base(), sub_825861E8, Alloc(64), Alloc(64), 0x21u, settings);
  EXPECT_EQ(F32(coefficients), 1.0f);
  EXPECT_EQ(F32(coefficients + 4), 0.0f);
  EXPECT_EQ(F32(coefficients + 8), 0.0f);
  EXPECT_EQ(F32(coefficients + 12), 1.0f);
  EXPECT_EQ(F32(settings + 28), 1.0f);
  // There is no voice chat engine.
  EXPECT_NE(Call(ctx, base(), sub_8258B610, 0u, 0u).u32(), 0u);
}

// Waits for a condition another thread brings about; the deadline only guards against a hang.
bool Eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

class AudioLibraryDeviceTest : public morvane::test::KernelTest {};

// With the SDL device (dummy driver) pulling frames in real time, the packet callbacks come on
// the library's own guest thread, which ends with the audio system.
TEST_F(AudioLibraryDeviceTest, PacketCallbacksRunOnTheLibrarysGuestThread) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto audio = std::make_unique<rex::audio::sdl::SDLAudioSystem>(&dispatcher());
  std::atomic<int> calls{0};
  std::atomic<uint32_t> packet_context{0};
  std::atomic<bool> on_guest_thread{false};
  GuestDouble callback(kCallback, [&](PPCContext& c, uint8_t*) {
    packet_context.store(U32(c.r3.u32 + 4));
    on_guest_thread.store(rex::system::XThread::current() != nullptr);
    calls.fetch_add(1, std::memory_order_release);
  });

  const uint32_t processing = Alloc(12);
  PlaceU8(processing, 2);
  ASSERT_EQ(Call(ctx, base(), sub_82565220, processing).u32(), 0u);
  const uint32_t d = Alloc(92);
  PlaceU8(d, kFormatPcm);
  PlaceU8(d + 4, 1);
  PlaceU32(d + 8, 48000);
  PlaceU32(d + 80, kCallback);
  PlaceU32(d + 88, kVoiceRecord);
  const uint32_t word = Alloc(4);
  ASSERT_EQ(Call(ctx, base(), sub_82565228, d, word).u32(), 0u);
  const uint32_t data = Alloc(960);
  for (uint32_t i = 0; i < 960; i += 2) PlaceU16(data + i, 0x0800);
  const uint32_t packet = Alloc(88);
  PlaceU32(packet, data);
  PlaceU32(packet + 4, 960);
  PlaceU32(packet + 84, 0xC0DE);
  ASSERT_EQ(Call(ctx, base(), sub_82564CE8, U32(word), packet, 1u).u32(), 0u);
  Call(ctx, base(), sub_82564DA0, U32(word), 1u);

  EXPECT_TRUE(Eventually([&] { return calls.load(std::memory_order_acquire) > 0; }));
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(packet_context.load(), 0xC0DEu);
  EXPECT_TRUE(on_guest_thread.load());
  audio.reset();
  EXPECT_TRUE(Eventually([&] { return kernel().running_thread_count() == 0; }));
}

}  // namespace
