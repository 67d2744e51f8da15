// A slot's library voice rebuilt for a sound's format, the voice end callback, the pool's
// templates, and the per-slot update: delay, fade-out and the levels of a slot that is not
// positioned.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio_test_support.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using audio_test::PlaceClassTable;
using audio_test::StandInLibrary;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kDefinitionWord = 4, kVolume = 16, kFrequency = 20, kMultiplier = 24,
                   kFadeLeft = 28, kFadeTotal = 32, kDelay = 40, kCategory = 44, kFlags = 46,
                   kChannels = 100, kKind = 212, kOutputs = 216, kRate = 220, kMixed = 224,
                   kVoice = 656, kOwner = 660, kOutputLevel = 676, kGainA = 680, kGainB = 684,
                   kTemplate = 692;

class VoiceTest : public GuestTest {
 protected:
  VoiceTest() {
    slot = Alloc(696);
    templ = Alloc(92);
    for (uint32_t i = 0; i < 92; i += 4) PlaceU32(templ + i, 0x11000000 + i);
    PlaceU32(slot + kTemplate, templ);
    definition = Alloc(64);
    format = Alloc(32);
    PlaceU32(definition + 24, format);
    PlaceU32(definition + 28, 0x83100000);
    PlaceU32(format + 12, 0x2400);
  }
  void Attach() {
    ctx.r3.u64 = slot;
    ctx.r4.u64 = definition;
    sub_8234CCE0(ctx, base());
  }
  StandInLibrary library;
  uint32_t slot = 0, templ = 0, definition = 0, format = 0;
  GuestDouble packet{0x8234CC30};
  GuestDouble routing{0x82349AA8};
};

TEST_F(VoiceTest, AttachRebuildsTheLibraryVoiceForTheSoundsFormat) {
  const struct Case {
    uint32_t word;
    uint8_t category;
    bool had_voice;
    uint8_t outputs, mixed;
    uint32_t channels, rate;
    uint8_t flag56;
  } cases[] = {
      {(22050u << 4) | (2 << 1) | 1, 20, false, 1, 2, 2, 22050, 1},
      {(48000u << 4) | (6 << 1), 4, true, 6, 0xAB, 6, 48000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    library.commands.clear();
    PlaceU32(format + 4, c.word);
    PlaceU8(slot + kCategory, c.category);
    PlaceU8(slot + kMixed, 0xAB);
    PlaceU32(slot + kVoice, c.had_voice ? 0x7E00AA00 : 0);
    const size_t packets = packet.count();
    Attach();
    EXPECT_EQ(U32(slot + kDefinitionWord), definition);
    EXPECT_EQ(U8(slot + kOutputs), c.outputs);
    EXPECT_EQ(U8(slot + kMixed), c.mixed);
    EXPECT_EQ(U32(slot + kChannels), c.channels);
    EXPECT_EQ(U32(slot + kRate), c.rate);
    ASSERT_EQ(packet.count(), packets + 1);
    const auto& p = packet.calls().back();
    EXPECT_EQ(p.u32(3), slot);
    EXPECT_EQ(p.u32(4), 0x83100000u);
    EXPECT_EQ(p.u32(5), 0x2400u);
    EXPECT_EQ(p.u32(6), 0u);
    EXPECT_EQ(p.u32(7), c.word & 1);
    std::vector<std::string> expected = {"create", "format"};
    if (c.had_voice) expected.insert(expected.begin(), "release");
    EXPECT_EQ(library.Names(), expected);
    const auto create = library.Named("create")[0];
    EXPECT_EQ(create.arg2, slot + kVoice);
    // The descriptor is the template with the slot as context and the category flag.
    EXPECT_EQ(library.DescriptorWord(0), 0x11000000u);
    EXPECT_EQ(library.DescriptorWord(84), 0x11000054u);
    EXPECT_EQ(library.DescriptorWord(88), slot);
    EXPECT_EQ(library.descriptor[56], c.flag56);
    EXPECT_EQ(library.descriptor[57], 0x00);
    const uint32_t voice = U32(slot + kVoice);
    EXPECT_EQ(library.Named("format")[0].voice, voice);
    EXPECT_EQ(library.Named("format")[0].arg2, slot + kKind);
    EXPECT_EQ(routing.calls().back().u32(3), slot);
    EXPECT_EQ(library.depth, 0);
    for (const auto& cmd : library.commands) {
      if (cmd.name != "lock") {
        EXPECT_EQ(cmd.lock_depth, 1) << cmd.name;
      }
    }
  }
}

TEST_F(VoiceTest, TheEndCallbackTellsTheSlotsListenerOfEventZero) {
  GuestDouble heard(0x82500700);
  const uint32_t listener = Alloc(8), table = Alloc(8);
  PlaceU32(table, 0x82500700);
  PlaceU32(listener, table);
  const uint32_t record = Alloc(16);
  PlaceU32(record, slot);
  const struct {
    uint32_t event, owner;
    size_t calls;
  } cases[] = {{0, listener, 1}, {1, listener, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    const size_t before = heard.count();
    PlaceU32(record + 8, c.event);
    PlaceU32(slot + kOwner, c.owner);
    ctx.r3.u64 = record;
    sub_8234D118(ctx, base());
    ASSERT_EQ(heard.count() - before, c.calls);
    if (c.calls) {
      EXPECT_EQ(heard.calls().back().u32(3), listener);
      EXPECT_EQ(heard.calls().back().u32(4), record);
    }
  }
  EXPECT_EQ(library.depth, 0);
}

class SlotUpdateTest : public VoiceTest {
 protected:
  SlotUpdateTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200F9C0, 0.0);
    PlaceF32(0x82045998, 1.0e6f);
    PlaceF32(0x8202C4D4, 2.0f);
    PlaceF64(0x8200FA00, 2.0);
    PlaceF32(0x82045A30, -6.0f);
    PlaceF64(0x82045A38, -6.0);
    PlaceU8(0x82D13328, 2);
    pool = Alloc(181100);
    PlaceU32(0x82D13358, pool);
    PlaceF32(pool + 181000, 0.5f);             // engine level
    PlaceF32(0x82D13140 + 20 * 2 + 0, 1.25f);  // category 2: frequency factor
    PlaceF32(0x82D13140 + 20 * 2 + 4, 0.75f);  // volume factor
    PlaceU32(slot + kDefinitionWord, definition);
    PlaceU32(slot + kVoice, 0x7E00BB00);
    PlaceU8(slot + kCategory, 2);
    PlaceF32(slot + kVolume, 0.8f);
    PlaceF32(slot + kFrequency, 22050.0f);
    PlaceF32(slot + kMultiplier, 1.5f);
    PlaceU32(slot + kRate, 44100);
    PlaceF32(slot + kOutputLevel, 0.9f);
    PlaceF32(slot + kGainA, 0.3f);
    PlaceF32(slot + kGainB, 0.6f);
  }
  void Update(float volume = 0.5f, float frequency = 1.0f, float step = 0.25f,
              float master = 0.875f) {
    ctx.r3.u64 = slot;
    ctx.f1.f64 = volume;
    ctx.f2.f64 = frequency;
    ctx.f4.f64 = step;
    ctx.f5.f64 = master;
    ctx.r8.u64 = 0;
    sub_8234E778(ctx, base());
  }
  uint32_t pool = 0;
  GuestDouble attached{0x82348BB8};
};

TEST_F(SlotUpdateTest, APlayingSlotGetsItsVolumeLevelsAndPitch) {
  library.playing[0x7E00BB00] = true;
  Update();
  // volume = 0.8 * 0.75 * 0.875 * 0.5; pitch = log2(22050 * 1.5 * 1.25 * 1 / 44100).
  ASSERT_EQ(library.Named("volume").size(), 1u);
  EXPECT_EQ(static_cast<float>(library.Named("volume")[0].f1), 0.8f * 0.75f * 0.875f * 0.5f);
  const float frequency = 22050.0f * 1.5f * 1.25f * 1.0f;
  EXPECT_FLOAT_EQ(static_cast<float>(library.Named("pitch")[0].f1),
                  std::log2(frequency / 44100.0f));
  // Levels: map 0 holds the slot's gains, map 1 those times the output and engine levels.
  const uint32_t description = library.Named("levels")[0].arg2;
  EXPECT_EQ(U8(description), 2);
  const uint32_t list = U32(description + 4);
  const uint32_t map0 = U32(list + 4), map1 = U32(list + 12);
  EXPECT_EQ(U8(list + 8), 1);
  EXPECT_EQ(U8(map0), 2);
  const uint32_t e0 = U32(map0 + 4), e1 = U32(map1 + 4);
  EXPECT_EQ(F32(e0 + 4), 0.3f);
  EXPECT_EQ(F32(e0 + 12), 0.6f);
  EXPECT_EQ(U8(e1 + 8), 1);
  EXPECT_EQ(F32(e1 + 4), 0.3f * 0.9f * 0.5f);
  EXPECT_EQ(F32(e1 + 12), 0.6f * 0.9f * 0.5f);
  EXPECT_EQ(U16(0x82D13140 + 20 * 2 + 16), 1);  // the category counted the use
  EXPECT_EQ(attached.count(), 1u);
  EXPECT_EQ(library.depth, 0);
}

TEST_F(SlotUpdateTest, DelayAndFadeOutCountDown) {
  const struct Case {
    const char* what;
    bool playing;
    uint16_t flags;
    float delay, fade_left;
    uint16_t flags_after;
    float delay_after, fade_after;
    size_t starts, stops;
    float volume_scale;
  } cases[] = {
      {"delay runs on", false, 0x0003, 0.5f, 0, 0x0003, 0.25f, 0, 0, 0, 0},
      {"delay runs out", false, 0x0003, 0.125f, 0, 0x0000, -0.125f, 0, 1, 0, 0},
      {"delay runs out while playing", true, 0x0003, 0.125f, 0, 0x0000, -0.125f, 0, 0, 0, 1},
      {"fade runs", true, 0x0004, 0, 1.0f, 0x0004, 0, 0.75f, 0, 0, 0.5f},
      {"fade ends", true, 0x0004, 0, 0.0f, 0x0000, 0, 0.0f, 0, 1, 1},
      {"fade of a silent slot", false, 0x0004, 0, 1.0f, 0x0000, 0, 1.0f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    library.commands.clear();
    library.playing[0x7E00BB00] = c.playing;
    PlaceU32(slot + kDefinitionWord, definition);
    PlaceU16(slot + kFlags, c.flags);
    PlaceF32(slot + kDelay, c.delay);
    PlaceF32(slot + kFadeLeft, c.fade_left);
    PlaceF32(slot + kFadeTotal, 2.0f);
    Update();
    EXPECT_EQ(U16(slot + kFlags), c.flags_after);
    if (c.flags & 0x2) {
      EXPECT_EQ(F32(slot + kDelay), c.delay_after);
    }
    if (c.stops == 0 && (c.flags & 0x4)) {
      EXPECT_EQ(F32(slot + kFadeLeft), c.fade_after);
    }
    EXPECT_EQ(library.Named("start").size(), c.starts);
    EXPECT_EQ(library.Named("stop").size(), c.stops);
    if (c.volume_scale != 0 && c.playing) {
      EXPECT_EQ(static_cast<float>(library.Named("volume")[0].f1),
                0.8f * 0.75f * 0.875f * 0.5f * c.volume_scale);
    }
  }
}

TEST_F(SlotUpdateTest, ASlotWithoutASoundOrPausedIsLeftAlone) {
  PlaceU32(slot + kDefinitionWord, 0);
  Update();
  EXPECT_TRUE(library.commands.empty());
  PlaceU32(slot + kDefinitionWord, definition);
  PlaceU8(slot + 666, 1);
  PlaceU16(slot + kFlags, 0x0002);
  PlaceF32(slot + kDelay, 0.5f);
  Update();
  EXPECT_TRUE(library.Names().empty() || library.Names() == std::vector<std::string>{"state"});
  EXPECT_EQ(F32(slot + kDelay), 0.5f);
  EXPECT_EQ(library.depth, 0);
}

TEST_F(VoiceTest, PoolSetUpFillsTheFourTemplatesAndSetsUpEverySlot) {
  std::vector<uint32_t> templates_seen;
  GuestDouble slot_setup(0x8234E450, [&](PPCContext& c, uint8_t* b) {
    templates_seen.push_back(rex::LoadU32(b, c.r4.u32));
  });
  GuestDouble submix(0x8234A050);
  GuestDouble ramps(0x82348D78);
  PlaceF32(0x8202C4D4, 2.5f);
  PlaceF32(0x82000B34, 1.0f);
  const uint32_t pool = Alloc(181004 + 4 * 92);
  ctx.r3.u64 = pool;
  sub_8234FED0(ctx, base());
  EXPECT_EQ(U32(0x82D13358), pool);
  EXPECT_EQ(submix.calls()[0].u32(3), pool);
  ASSERT_EQ(slot_setup.count(), 258u);
  // Array M with T0, array C with T1, array S (end callback) with T2, array D with T3.
  const struct {
    uint32_t first_call, count, slot, templ;
  } arrays[] = {{0, 192, 404, 181004},
                {192, 32, 157332, 181096},
                {224, 32, 135060, 181188},
                {256, 2, 179604, 181280}};
  for (const auto& a : arrays) {
    SCOPED_TRACE(a.slot);
    for (uint32_t i = 0; i < a.count; ++i) {
      EXPECT_EQ(slot_setup.calls()[a.first_call + i].u32(3), pool + a.slot + 696 * i);
      EXPECT_EQ(templates_seen[a.first_call + i], pool + a.templ);
    }
  }
  const struct {
    uint32_t at;
    uint8_t kind, byte12;
    uint32_t callback;
  } templates[] = {
      {181004, 3, 1, 0}, {181096, 3, 2, 0}, {181188, 1, 0, 0x8234D118}, {181280, 3, 4, 0}};
  for (const auto& t : templates) {
    SCOPED_TRACE(t.at);
    const uint32_t a = pool + t.at;
    EXPECT_EQ(U8(a), t.kind);
    EXPECT_EQ(U8(a + 4), 1);
    EXPECT_EQ(U32(a + 8), 48000u);
    EXPECT_EQ(U8(a + 12), t.byte12);
    EXPECT_EQ(U8(a + 57), 2);
    EXPECT_EQ(U8(a + 58), 6);
    EXPECT_EQ(F32(a + 60), 2.5f);
    EXPECT_EQ(U32(a + 80), t.callback);
  }
  EXPECT_EQ(F32(pool + 181000), 1.0f);
  EXPECT_EQ(ramps.calls()[0].u32(3), pool);
}

TEST_F(SlotUpdateTest, APositionedSlotTakesItsLevelsFromThe3dCalculation) {
  library.playing[0x7E00BB00] = true;
  PlaceU8(0x82D13328, 6);
  PlaceU8(slot + 665, 1);
  PlaceU16(slot + kFlags, 0x0C00);  // attached to listener 0
  PlaceU8(slot + kKind, 1);
  PlaceU8(slot + kOutputs, 2);  // two source channels: coefficients every second float
  PlaceF32(slot + 688, 0.5f);   // spread of speaker channel 2
  PlaceF32(0x8200ED28, -0.01f);
  PlaceF32(0x82045978, 0.01f);
  PlaceF32(0x82045974, 2.0f);
  PlaceF32(0x82045A40, 0.25f);
  PlaceF32(0x82D13140 + 20 * 2 + 12, 1.5f);  // third factor: clamped to one
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x8200ED28, -0.01f);
  const uint32_t list = Alloc(16), listener = Alloc(192);
  PlaceU32(list + 4, listener);
  PlaceVec3(listener + 32, 0.0f, 1.0f, 0.0f);
  PlaceVec3(listener + 48, 0.0f, 0.0f, 1.0f);
  PlaceF32(slot + 668, 1.0f);
  PlaceF32(slot + 672, 1.0f);
  uint32_t settings_seen = 0;
  GuestDouble calculation(0x825861E8, [&](PPCContext& c, uint8_t* b) {
    const uint32_t settings = c.r6.u32;
    settings_seen = rex::LoadU32(b, settings + 8) << 8 | rex::LoadU32(b, settings + 12);
    const uint32_t coefficients = rex::LoadU32(b, settings);
    for (uint32_t i = 0; i < 12; ++i) rex::StoreF32(b, coefficients + 4 * i, 0.1f * i);
    rex::StoreF32(b, settings + 28, 2.0f);
  });
  ctx.r3.u64 = slot;
  ctx.f1.f64 = 0.5;
  ctx.f2.f64 = 1.0;
  ctx.f4.f64 = 0.25;
  ctx.f5.f64 = 0.875;
  ctx.r8.u64 = list;
  sub_8234E778(ctx, base());
  ASSERT_EQ(calculation.count(), 1u);
  EXPECT_EQ(calculation.calls()[0].u32(3), listener + 112);
  EXPECT_EQ(calculation.calls()[0].u32(4), slot + 48);
  EXPECT_EQ(calculation.calls()[0].u32(5), 0x21u);
  EXPECT_EQ(settings_seen, (2u << 8) | 6u);
  const uint32_t description = library.Named("levels")[0].arg2;
  const uint32_t e0 = U32(U32(U32(description + 4) + 4) + 4);
  // Entry i from coefficient 2i; the spread moves sin(1.0) * L2 * 0.25 of channel 2 to
  // channels 0 and 1 and keeps cos(1.0) * L2; channel 3 is the third factor, clamped.
  const float l2 = 0.1f * 4;
  const float share = static_cast<float>(std::sin(1.0)) * l2 * 0.25f;
  EXPECT_EQ(F32(e0 + 4), 0.0f + share);
  EXPECT_EQ(F32(e0 + 12), 0.1f * 2 + share);
  EXPECT_EQ(F32(e0 + 20), static_cast<float>(std::cos(1.0)) * l2);
  EXPECT_EQ(F32(e0 + 28), 1.0f);
  EXPECT_EQ(F32(e0 + 36), 0.1f * 8);
  EXPECT_EQ(F32(e0 + 44), 0.1f * 10);
  // The calculation's frequency factor enters the pitch.
  const float frequency = 22050.0f * 1.5f * 1.25f * 1.0f;
  EXPECT_FLOAT_EQ(static_cast<float>(library.Named("pitch")[0].f1),
                  std::log2(frequency * 2.0f / 44100.0f));
}

TEST_F(SlotUpdateTest, APositionedSlotWithoutAListenerKeepsItsOwnGains) {
  library.playing[0x7E00BB00] = true;
  GuestDouble calculation(0x825861E8);
  PlaceU8(slot + 665, 1);
  for (uint16_t flags : {uint16_t{0x0000}, uint16_t{0x0400}}) {  // no list; attached to none
    SCOPED_TRACE(flags);
    library.commands.clear();
    PlaceU16(slot + kFlags, flags);
    Update();
    const uint32_t description = library.Named("levels")[0].arg2;
    const uint32_t e0 = U32(U32(U32(description + 4) + 4) + 4);
    EXPECT_EQ(F32(e0 + 4), 0.3f);
    EXPECT_EQ(F32(e0 + 12), 0.6f);
  }
  EXPECT_EQ(calculation.count(), 0u);
}

}  // namespace
