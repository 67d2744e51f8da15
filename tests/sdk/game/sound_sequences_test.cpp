// The sound sequence steps of states 6 to 10 and 17 to 21: every state, its condition, the
// sounds it starts (source, levels, flags and the ninth argument), the level fade and its end,
// the fallback source, the held third step, and the states outside each routine's range.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using Names = std::vector<std::string>;

constexpr uint32_t kLevel = 0x825F95A4, kOutputLevel = 0x826970F8, kHold = 0x828BA572;
constexpr uint32_t kBank68 = 0x40610000, kBank78 = 0x40620000;
constexpr float kUnchanged = 0.3f, kReference = 10.0f;

// Constants by address and the name a start's description gives each value.
struct Constant {
  uint32_t address;
  float value;
  const char* name;
};
const Constant kConstants[] = {
    {0x825F99D8, 0.8125f, "L0"}, {0x825F99DC, 0.6875f, "L1"},  {0x82000B30, 0.0f, "C0"},
    {0x82000B34, 1.0f, "C1"},    {0x8200F980, 0.71875f, "P2"}, {0x82040C84, 2.5f, "W1"},
    {0x82040C88, 3.5f, "W2"},    {0x8200F9B0, 1.5f, "W3"},     {0x82040794, 2.25f, "F1"},
    {0x8200F9D8, 0.0625f, "F2"},
};
// Sound sources: packed-name address -> the entry the lookups answer.
const std::map<uint32_t, std::string> kSources = {
    {0x82040C30, "A30"}, {0x82040C38, "A38"}, {0x82040C40, "A40"}, {0x82040C48, "A48"},
    {0x82040C60, "A60"}, {0x82040C68, "N68"}, {0x82040C78, "N78"}};

class SoundSequenceTest : public GuestTest {
 protected:
  SoundSequenceTest() {
    for (const Constant& c : kConstants) PlaceF32(c.address, c.value);
    PlaceU32(0x826825E0, kBank68);
    PlaceU32(0x826825E4, kBank78);
    record = Alloc(96);
    PlaceF32(record + 20, kReference);
  }
  static uint32_t EntryOf(const std::string& name) {
    return 0x40600000 + static_cast<uint32_t>(std::stoul(name.substr(1), nullptr, 16));
  }
  std::string NameOf(float v) const {
    for (const Constant& c : kConstants) {
      if (c.value == v) return c.name;
    }
    return std::to_string(v);
  }
  std::string SourceOf(uint32_t entry) const {
    for (const auto& [address, name] : kSources) {
      if (EntryOf(name) == entry) return name;
    }
    return std::to_string(entry);
  }

  uint32_t record = 0;
  uint32_t missing = 0;  // a name the bank set does not hold
  uint32_t players = 1;
  float fade = 0.5f;
  Names starts;
  GuestDouble bank_set{0x8234C370, [this](PPCContext& c, uint8_t*) {
                         EXPECT_EQ(c.r3.u32, 0x825FB788u);
                         EXPECT_EQ(c.r5.u64, 0u);
                         const uint32_t name = c.r4.u32;
                         SetResult(c, name == missing ? 0 : EntryOf(kSources.at(name)));
                       }};
  GuestDouble bank{0x8234BEB0, [this](PPCContext& c, uint8_t*) {
                     const std::string& name = kSources.at(c.r4.u32);
                     EXPECT_EQ(c.r3.u32, name == "N78" ? kBank78 : kBank68) << name;
                     EXPECT_EQ(c.r5.u64, 1u);
                     SetResult(c, EntryOf(name));
                   }};
  GuestDouble start{0x822BCB48, [this](PPCContext& c, uint8_t*) {
                      EXPECT_EQ(c.r4.u32, record);
                      EXPECT_GE(c.r3.u32, c.r1.u32) << "the handle lies in the caller's frame";
                      EXPECT_LT(c.r3.u32, stack_top());
                      starts.push_back(SourceOf(c.r5.u32) + " " + NameOf(float(c.f1.f64)) + " " +
                                       NameOf(float(c.f2.f64)) + " " + NameOf(float(c.f3.f64)) +
                                       " " + std::to_string(c.r9.u64) + " " +
                                       std::to_string(c.r10.u64) + " " +
                                       std::to_string(U32(c.r1.u32 + 0x54)));
                    }};
  GuestDouble fader{0x82231860, [this](PPCContext& c, uint8_t*) { SetFloatResult(c, fade); }};
  GuestDouble two_players{0x821041A8,
                          [this](PPCContext& c, uint8_t*) { SetResult(c, players == 2 ? 1 : 0); }};
};

struct Case {
  PPCFunc* step;
  uint32_t state;
  float countdown;
  uint32_t players;
  float fade;        // what the fade answers
  uint8_t hold;      // the held third step
  uint32_t missing;  // a source the bank set lacks
  uint32_t next;
  Names starts;
  float level;  // kUnchanged when the step leaves it
};

const std::string kPairFirst = " L0 C1 C1 1 1 18", kPairSecond = " L0 P2 C1 1 1 18";

const Case kCases[] = {
    // States 6 to 10.
    {sub_822CA010, 5, 9.0f, 1, 0.5f, 0, 0, 5, {}, kUnchanged},
    {sub_822CA010, 11, 9.0f, 1, 0.5f, 0, 0, 11, {}, kUnchanged},
    {sub_822CA010, 17, 9.0f, 1, 0.5f, 0, 0, 17, {}, kUnchanged},
    {sub_822CA010,
     6,
     9.0f,
     1,
     0.5f,
     0,
     0,
     7,
     {"A40" + kPairFirst, "A40" + kPairSecond, "N78 L1 C1 C1 0 0 3"},
     0.5f},
    {sub_822CA010, 7, 8.0f, 1, 0.0625f, 0, 0, 8, {}, 0.0f},
    {sub_822CA010, 7, 8.0f, 1, 0.0626f, 0, 0, 7, {}, 0.0626f},
    {sub_822CA010, 7, 8.0f, 2, 0.5f, 0, 0, 8, {}, kUnchanged},
    {sub_822CA010, 8, 2.6f, 1, 0.5f, 0, 0, 8, {}, kUnchanged},
    {sub_822CA010,
     8,
     2.5f,
     1,
     0.5f,
     0,
     0,
     10,
     {"A48" + kPairFirst, "A48" + kPairSecond},
     kUnchanged},
    {sub_822CA010,
     9,
     1.0f,
     1,
     0.5f,
     0,
     0,
     10,
     {"A48" + kPairFirst, "A48" + kPairSecond},
     kUnchanged},
    {sub_822CA010, 10, 0.01f, 1, 0.5f, 0, 0, 10, {}, kUnchanged},
    {sub_822CA010, 10, 0.0f, 1, 0.5f, 0, 0, 0, {}, 1.0f},
    // States 17 to 21.
    {sub_822CA600, 16, 9.0f, 1, 0.5f, 0, 0, 16, {}, kUnchanged},
    {sub_822CA600, 22, 9.0f, 1, 0.5f, 0, 0, 22, {}, kUnchanged},
    {sub_822CA600, 6, 9.0f, 1, 0.5f, 0, 0, 6, {}, kUnchanged},
    {sub_822CA600, 17, 9.0f, 1, 0.5f, 0, 0, 18, {"A40" + kPairFirst}, 0.5f},
    {sub_822CA600, 17, 9.0f, 1, 0.01f, 0, 0x82040C40, 19, {"A30" + kPairFirst}, 0.0f},
    {sub_822CA600, 18, 9.0f, 2, 0.5f, 0, 0, 19, {}, kUnchanged},
    {sub_822CA600, 19, 3.6f, 1, 0.5f, 0, 0, 19, {}, kUnchanged},
    {sub_822CA600, 19, 3.5f, 1, 0.5f, 0, 0, 20, {"A48" + kPairFirst}, kUnchanged},
    {sub_822CA600, 19, 3.0f, 1, 0.5f, 0, 0x82040C48, 20, {"A38" + kPairFirst}, kUnchanged},
    {sub_822CA600, 20, 8.6f, 1, 0.5f, 0, 0, 20, {}, kUnchanged},  // elapsed 1.4
    {sub_822CA600,
     20,
     8.5f,
     1,
     0.5f,
     0,
     0,
     21,
     {"N68" + kPairFirst, "N68" + kPairSecond},
     kUnchanged},
    {sub_822CA600, 20, 8.0f, 1, 0.5f, 1, 0, 20, {}, kUnchanged},
    {sub_822CA600, 21, 0.5f, 1, 0.5f, 0, 0, 21, {}, kUnchanged},
    {sub_822CA600, 21, -1.0f, 1, 0.5f, 0, 0, 0, {"A60" + kPairFirst}, 1.0f},
};

TEST_F(SoundSequenceTest, EveryStateOfBothSequences) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.step == sub_822CA010 ? "6-10" : "17-21") + " state " +
                 std::to_string(c.state) + " countdown " + std::to_string(c.countdown));
    starts.clear();
    const size_t fades = fader.count();
    PlaceU32(record + 16, c.state);
    PlaceF32(record + 24, c.countdown);
    PlaceF32(kLevel, kUnchanged);
    PlaceF32(kOutputLevel, kUnchanged);
    PlaceU8(kHold, c.hold);
    players = c.players;
    fade = c.fade;
    missing = c.missing;
    rex::ppc::Call(ctx, base(), c.step, record);
    EXPECT_EQ(U32(record + 16), c.next);
    EXPECT_EQ(starts, c.starts);
    EXPECT_EQ(F32(kLevel), c.level);
    EXPECT_EQ(F32(kOutputLevel), c.level);
    if (fader.count() > fades) {
      const auto& f = fader.calls().back();
      EXPECT_EQ(f.f[1], 7.75);
      EXPECT_EQ(f.f[2], kReference);
      EXPECT_EQ(f.f[3], c.countdown);
    }
    EXPECT_EQ(F32(record + 24), c.countdown);
  }
}

}  // namespace
