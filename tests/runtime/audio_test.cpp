// The audio mixer driven directly: resampling, volume and routing, packet order and loops,
// stopping and ending input, submixes; the packet decoders; the SDL output on the dummy driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "rex/audio/audio_system.h"
#include "rex/audio/decoder.h"
#include "rex/audio/mixer.h"

namespace {

using rex::audio::Codec;
using rex::audio::Completion;
using rex::audio::Mixer;
using rex::audio::Packet;
using rex::audio::VoiceOutput;

Packet Mono(std::vector<float> samples, uint32_t context = 0) {
  Packet p;
  p.frames = static_cast<uint32_t>(samples.size());
  p.samples = std::move(samples);
  p.context = context;
  return p;
}

// Sample values k / 8: exact in float and below full scale.
std::vector<float> Eighths(std::vector<float> k) {
  for (float& v : k) v /= 8;
  return k;
}

// Renders `frames` frames and answers them (interleaved).
std::vector<float> Render(Mixer& mixer, uint32_t frames) {
  std::vector<float> out(size_t(frames) * mixer.device_channels(), -9.0f);
  mixer.Render(out.data(), frames);
  return out;
}

std::vector<float> Channel(const std::vector<float>& interleaved, uint32_t channels, uint32_t c) {
  std::vector<float> out;
  for (size_t i = c; i < interleaved.size(); i += channels) out.push_back(interleaved[i]);
  return out;
}

TEST(AudioMixer, VoiceIsResampledScaledAndRoutedAndCompletesItsPacketsInOrder) {
  Mixer mixer(48000, 2);
  // A mono voice at half the device rate: every second output frame lies halfway between two
  // source frames.
  const uint32_t voice = mixer.CreateSourceVoice(1, 24000);
  mixer.SetVolume(voice, 0.5f);
  mixer.SetOutputs(voice, {VoiceOutput{0, {{0, 1.0f}, {0, 0.25f}}}});
  mixer.Submit(voice, Mono({0.5f, -0.25f}, 0x1111));
  mixer.Submit(voice, Mono({0.75f, 0.0f}, 0x2222));
  mixer.Start(voice);

  const std::vector<float> out = Render(mixer, 10);
  // Source frames 0.5, -0.25, 0.75, 0 at half speed, times the volume 0.5.
  const std::vector<float> left = {0.25f,   0.0625f, -0.125f, 0.125f, 0.375f,
                                   0.1875f, 0.0f,    0.0f,    0.0f,   0.0f};
  EXPECT_EQ(Channel(out, 2, 0), left);
  std::vector<float> right;
  for (float v : left) right.push_back(v * 0.25f);
  EXPECT_EQ(Channel(out, 2, 1), right);

  const std::vector<Completion> done = mixer.TakeCompletions();
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].voice, voice);
  EXPECT_EQ(done[0].context, 0x1111u);
  EXPECT_EQ(done[1].context, 0x2222u);
  EXPECT_TRUE(mixer.TakeCompletions().empty());
  EXPECT_EQ(mixer.Status(voice).queued, 0u);
}

TEST(AudioMixer, PacketsContinueAcrossRenderCallsAtTheDeviceRate) {
  Mixer mixer(48000, 1);
  const uint32_t voice = mixer.CreateSourceVoice(1, 48000);
  mixer.Submit(voice, Mono({0.1f, 0.2f, 0.3f}));
  mixer.Submit(voice, Mono({0.4f, 0.5f}));
  mixer.Start(voice);
  std::vector<float> all;
  for (uint32_t frames : {2u, 1u, 3u}) {
    const std::vector<float> part = Render(mixer, frames);
    all.insert(all.end(), part.begin(), part.end());
  }
  EXPECT_EQ(all, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.0f}));
}

TEST(AudioMixer, LoopRegionRepeats) {
  struct Case {
    const char* name;
    uint32_t loop_start, loop_length, loop_count;
    std::vector<float> expected;
  };
  const std::vector<Case> cases = {
      {"twice more", 1, 2, 2, {1, 2, 3, 2, 3, 2, 3, 4, 0, 0, 0, 0}},
      {"no loop count", 1, 2, 0, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"region past the end stops at the end", 2, 100, 1, {1, 2, 3, 4, 3, 4, 0, 0, 0, 0, 0, 0}},
      {"for ever", 0, 4, Packet::kLoopForever, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mixer mixer(48000, 1);
    const uint32_t voice = mixer.CreateSourceVoice(1, 48000);
    Packet p = Mono(Eighths({1, 2, 3, 4}), 7);
    p.loop_start = c.loop_start;
    p.loop_length = c.loop_length;
    p.loop_count = c.loop_count;
    mixer.Submit(voice, p);
    mixer.Start(voice);
    EXPECT_EQ(Render(mixer, 12), Eighths(c.expected));
    EXPECT_EQ(mixer.TakeCompletions().size(), c.loop_count == Packet::kLoopForever ? 0u : 1u);
  }
}

TEST(AudioMixer, StopKeepsThePlaceAndAStopAfterEndOfInputDropsTheQueue) {
  Mixer mixer(48000, 1);
  const uint32_t voice = mixer.CreateSourceVoice(1, 48000);
  mixer.Submit(voice, Mono(Eighths({1, 2, 3, 4, 5, 6, 7, 8})));
  mixer.Start(voice);
  EXPECT_EQ(Render(mixer, 2), Eighths({1, 2}));
  mixer.Stop(voice);
  EXPECT_EQ(Render(mixer, 2), (std::vector<float>{0, 0}));
  EXPECT_EQ(mixer.Status(voice).queued, 1u);
  mixer.Start(voice);
  EXPECT_EQ(Render(mixer, 1), Eighths({3}));

  // End of input alone lets the queue play out; a stop then empties it without completions.
  mixer.EndInput(voice);
  EXPECT_EQ(Render(mixer, 1), Eighths({4}));
  mixer.Stop(voice);
  EXPECT_EQ(mixer.Status(voice).queued, 0u);
  mixer.Start(voice);
  EXPECT_EQ(Render(mixer, 2), (std::vector<float>{0, 0}));
  EXPECT_TRUE(mixer.TakeCompletions().empty());
}

TEST(AudioMixer, SubmixCarriesItsSourcesToTheDeviceWithItsGainAndLevels) {
  Mixer mixer(48000, 2);
  const uint32_t submix = mixer.CreateSubmixVoice(2);
  mixer.SetSubmixGain(submix, 0.5f);
  const uint32_t voice = mixer.CreateSourceVoice(2, 48000);
  // Output 0 to the device (left only), output 1 to the submix (swapped).
  mixer.SetOutputs(
      voice, {VoiceOutput{0, {{0, 1.0f}, {1, 0.0f}}}, VoiceOutput{submix, {{1, 1.0f}, {0, 1.0f}}}});
  mixer.SetOutputLevels(voice, 1, {{0, 0.5f}});
  Packet p;
  p.samples = {0.5f, 0.25f};
  p.frames = 1;
  mixer.Submit(voice, p);
  mixer.Start(voice);
  // Left: 0.5 direct + 0.25 * 0.5 (level) * 0.5 (gain); right: 0.5 * 1 * 0.5.
  EXPECT_EQ(Render(mixer, 1), (std::vector<float>{0.5625f, 0.25f}));
}

TEST(AudioMixer, RealTimeRenderGivesSilenceWhileAnotherThreadHoldsTheLock) {
  Mixer mixer(48000, 1);
  const uint32_t voice = mixer.CreateSourceVoice(1, 48000);
  mixer.Submit(voice, Mono(Eighths({1, 2, 3})));
  mixer.Start(voice);
  std::vector<float> out(2, -9.0f);
  {
    std::lock_guard held(mixer.lock());
    std::thread([&] { mixer.RenderWithin(out.data(), 2, std::chrono::milliseconds(1)); }).join();
  }
  EXPECT_EQ(out, (std::vector<float>{0, 0}));
  // Nothing advanced: the voice starts from its first frame once the lock is free.
  mixer.RenderWithin(out.data(), 2, std::chrono::milliseconds(1000));
  EXPECT_EQ(out, Eighths({1, 2}));
}

TEST(AudioMixer, OutputIsClampedToFullScale) {
  Mixer mixer(48000, 1);
  for (int i = 0; i < 3; ++i) {
    const uint32_t voice = mixer.CreateSourceVoice(1, 48000);
    mixer.Submit(voice, Mono({0.5f, -0.5f}));
    mixer.Start(voice);
  }
  EXPECT_EQ(Render(mixer, 2), (std::vector<float>{1.0f, -1.0f}));
}

TEST(AudioDecoder, Pcm16BigEndianAndUndecodableData) {
  const uint8_t pcm[] = {0x40, 0x00, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0x7F};
  std::vector<float> out = {9.0f};
  ASSERT_TRUE(rex::audio::DecodeAudio(Codec::kPcm16BigEndian, 2, 48000, pcm, 8, out));
  EXPECT_EQ(out, (std::vector<float>{9.0f, 0.5f, -1.0f, -1.0f / 32768, 1.0f / 32768}));
  // The odd byte makes no frame; a single byte is no audio at all.
  std::vector<float> partial;
  EXPECT_TRUE(rex::audio::DecodeAudio(Codec::kPcm16BigEndian, 1, 48000, pcm, 3, partial));
  EXPECT_EQ(partial.size(), 1u);
  std::vector<float> none;
  EXPECT_FALSE(rex::audio::DecodeAudio(Codec::kPcm16BigEndian, 1, 48000, pcm + 8, 1, none));
  // Compressed data that is not compressed audio: nothing decodes.
  std::vector<uint8_t> junk(4096, 0xFF);
  EXPECT_FALSE(rex::audio::DecodeAudio(Codec::kXma, 2, 48000, junk.data(), junk.size(), none));
  EXPECT_FALSE(rex::audio::DecodeAudio(Codec::kXma, 2, 48000, junk.data(), 100, none));
  EXPECT_TRUE(none.empty());
}

TEST(AudioDecoder, CompressedPacketsOfSilenceDecodeToSilence) {
  // Packets whose frames are all empty: the decoder accepts the stream set-up for the channel
  // count and gives silent frames.
  const std::vector<uint8_t> packets(2 * 2048, 0);
  for (uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(channels);
    std::vector<float> out;
    ASSERT_TRUE(
        rex::audio::DecodeAudio(Codec::kXma, channels, 44100, packets.data(), packets.size(), out));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.size() % channels, 0u);
    EXPECT_EQ(out, std::vector<float>(out.size(), 0.0f));
  }
}

TEST(AudioSystem, SdlOutputOpensOnTheDummyDriverAndIsTheActiveSystem) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    rex::audio::sdl::SDLAudioSystem audio(nullptr);
    EXPECT_EQ(rex::audio::AudioSystem::active(), &audio);
    EXPECT_TRUE(audio.real_time());
    EXPECT_FALSE(audio.is_open());
    EXPECT_TRUE(audio.Open(2));
    EXPECT_TRUE(audio.is_open());
    // Six channels asked: played on the mixer's two.
    EXPECT_TRUE(audio.Open(6));
    EXPECT_EQ(audio.mixer().device_channels(), 2u);
  }
  EXPECT_EQ(rex::audio::AudioSystem::active(), nullptr);
}

TEST(AudioSystem, WithoutASoundDeviceTheOutputStillRunsSilently) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  {
    rex::audio::sdl::SDLAudioSystem audio(nullptr);
    EXPECT_TRUE(audio.Open(2));
    EXPECT_TRUE(audio.is_open());
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
