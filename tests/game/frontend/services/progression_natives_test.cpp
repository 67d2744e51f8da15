// Progression natives: the current level's object with the shown level, the points and the
// progress figure over the level thresholds, and a level's three components.
#include <spdlog/sinks/ostream_sink.h>

#include <array>
#include <sstream>

#include "menu_native_fixture.h"
#include "rex/logging.h"

namespace {

using namespace menu_native_test;

constexpr uint32_t kProgress = 0x8281FA78;
constexpr uint32_t kFlagA = 0x828215C4;
constexpr uint32_t kFrontEndSlot = 0x82A522A0;
constexpr uint32_t kK1 = 0x8200ED80;
constexpr uint32_t kK2 = 0x82000B34;
constexpr uint32_t kNames = 0x825F62B0;
constexpr float kScale = 0.0909f;
constexpr float kTop = 0.987f;

// Counts the cpu category's trap warnings while it lives.
class TrapLog {
 public:
  TrapLog() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(out_)) {
    sink_->set_pattern("%n|%l|%v");
    rex::AddSink(sink_);
    rex::GetLogger("cpu")->set_level(spdlog::level::trace);
  }
  ~TrapLog() { rex::RemoveSink(sink_); }
  size_t Traps() const {
    const std::string text = out_.str();
    size_t n = 0;
    for (size_t p = 0; (p = text.find("cpu|warning|tw/td trap hit", p)) != std::string::npos; ++p)
      ++n;
    return n;
  }

 private:
  std::ostringstream out_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

class ProgressionTest : public MenuNativeTest {
 protected:
  ProgressionTest() {
    PlaceF32(kK1, kScale);
    PlaceF32(kK2, kTop);
    Names(kNames, 5, "p");
    front_end = Alloc(64);
    PlaceU32(kFrontEndSlot, front_end);
    for (uint32_t k = 0; k < 11; ++k) thresholds[k] = 1000 * static_cast<int32_t>(k);
  }
  void Progress(int32_t level, int32_t points, uint8_t a = 0, uint8_t b = 0) {
    PlaceU32(kProgress, static_cast<uint32_t>(points));
    PlaceU32(kProgress + 4, static_cast<uint32_t>(level));
    PlaceU8(kFlagA, a);
    PlaceU8(front_end + 28, b);
  }
  uint32_t Member(const std::string& name) const {
    for (const auto& m : members)
      if (m.name == name) return m.value;
    ADD_FAILURE() << "no member " << name;
    return 0;
  }

  uint32_t front_end = 0;
  std::array<int32_t, 11> thresholds{};
  // Fills the eleven 68-byte entries: the threshold and the level's name.
  GuestDouble level_entries{0x821FD0C0, [this](PPCContext& c, uint8_t*) {
                              for (uint32_t k = 0; k < 11; ++k) {
                                const uint32_t e = c.r4.u32 + 68 * k;
                                PlaceU32(e, static_cast<uint32_t>(thresholds[k]));
                                const std::string name = "Level " + std::to_string(k + 1);
                                PlaceBytes(e + 4, name.c_str(), name.size() + 1);
                              }
                            }};
};

TEST_F(ProgressionTest, TheProgressFigureCountsLevelsAndWholeStepsTowardsTheNextThreshold) {
  struct Case {
    const char* name;
    int32_t level, points;
    int32_t from, to;  // the thresholds of the level's entry and of the next one
    float figure;
    size_t traps;
  };
  for (const Case& c : {
           Case{"first level, no points", 1, 0, 0, 100, 0.0f * kScale, 0},
           {"below the next threshold", 3, 150, 100, 200, 2.0f * kScale, 0},
           {"beyond the next threshold", 3, 250, 100, 200, 3.0f * kScale, 0},
           {"two steps beyond", 3, 300, 100, 200, 4.0f * kScale, 0},
           {"equal thresholds", 4, 500, 300, 300, 3.0f * kScale, 1},
           {"points below the threshold truncate to zero", 2, 50, 100, 200, 1.0f * kScale, 0},
           {"overflowing division", 2, INT32_MIN, 0, -1, 1.0f * kScale, 1},
           {"top level ignores the next entry", 11, 99999, 100, 100, kTop, 0},
           {"level past the top", 12, 5, 100, 100, kTop, 0},
       }) {
    members.clear();
    if (c.level <= 11) thresholds[c.level - 1] = c.from;
    if (c.level <= 10) thresholds[c.level] = c.to;
    Progress(c.level, c.points);
    TrapLog log;
    const uint32_t object = Call(ctx, base(), sub_821AE438).u32();
    EXPECT_EQ(log.Traps(), c.traps) << c.name;
    ASSERT_NE(object, 0u) << c.name;
    EXPECT_EQ(MemberNames(), (std::vector<std::string>{"p0", "p1", "p2", "p3", "p4"})) << c.name;
    for (const auto& m : members) EXPECT_EQ(m.object, object) << c.name;
    EXPECT_EQ(FloatOf(Member("p4")), c.figure) << c.name;
    EXPECT_EQ(IntegerOf(Member("p2")), c.points) << c.name;
    EXPECT_EQ(IntegerOf(Member("p3")), 0) << c.name;
    for (uint32_t k = 0; k < 11; ++k) thresholds[k] = 1000 * static_cast<int32_t>(k);
  }
}

TEST_F(ProgressionTest, ThePreviousLevelIsShownOnlyWhenFlagAIsSetAndFlagBIsNot) {
  struct Case {
    uint8_t a, b;
    int32_t shown;
  };
  thresholds[4] = 100;
  thresholds[5] = 200;
  for (const Case& c : {Case{1, 0, 4}, {2, 0, 4}, {1, 1, 5}, {0, 0, 5}, {0, 3, 5}}) {
    members.clear();
    Progress(5, 150, c.a, c.b);
    ASSERT_NE(Call(ctx, base(), sub_821AE438).u32(), 0u);
    ASSERT_EQ(members.size(), 5u);
    EXPECT_EQ(TextOf(members[0].value), "Level " + std::to_string(c.shown)) << int(c.a);
    EXPECT_EQ(IntegerOf(members[1].value), c.shown) << int(c.a);
    // The figure stays that of the current level 5.
    EXPECT_EQ(FloatOf(members[4].value), 4.0f * kScale) << int(c.a);
  }
}

TEST_F(ProgressionTest, LevelNumbersOutsideTheTableShowAnEmptyNameAndReadNoThreshold) {
  for (const int32_t level : {0, -3, 13}) {
    members.clear();
    Progress(level, 10);
    TrapLog log;
    ASSERT_NE(Call(ctx, base(), sub_821AE438).u32(), 0u);
    ASSERT_EQ(members.size(), 5u);
    EXPECT_EQ(TextOf(members[0].value), "") << level;
    EXPECT_EQ(IntegerOf(members[1].value), level) << level;
    EXPECT_EQ(log.Traps(), 0u) << level;
  }
}

TEST_F(ProgressionTest, WithoutMemoryTheAnswerIsZeroAndMembersAreStillAttempted) {
  Progress(2, 10);
  object_exhausted = true;
  EXPECT_EQ(Call(ctx, base(), sub_821AE438).u32(), 0u);
  ASSERT_EQ(members.size(), 5u);
  EXPECT_EQ(members[0].object, 0u);

  // Values that cannot be made are stored as undefined.
  object_exhausted = false;
  general_exhausted = true;
  members.clear();
  EXPECT_NE(Call(ctx, base(), sub_821AE438).u32(), 0u);
  for (const auto& m : members) EXPECT_EQ(m.value, 0u) << m.name;
}

TEST_F(ProgressionTest, LevelComponentsAreTheEntrysThreeBytesInTheirMemberOrder) {
  constexpr uint32_t kTable = 0x825F628C;
  for (uint32_t i = 0; i < 36; ++i) PlaceU8(kTable + i, static_cast<uint8_t>(200 + i));
  PlaceU8(kTable + 36, 7);  // the next table
  PlaceBytes(0x8202E29C, "first", 6);
  PlaceBytes(0x8202E294, "second", 7);
  PlaceBytes(0x8202E28C, "third", 6);
  struct Case {
    uint32_t argument;
    std::array<int32_t, 3> bytes;
  };
  for (const Case& c : {Case{Value(7, 0), {200, 201, 202}},
                        {Value(7, 10), {230, 231, 232}},
                        {Value(7, 11), {233, 234, 235}},
                        {Value(7, 12), {0, 0, 0}},
                        {Value(7, static_cast<uint32_t>(-1)), {0, 0, 0}},
                        {TextValue("1"), {203, 204, 205}}}) {
    members.clear();
    Stack({c.argument});
    const uint32_t object = Call(ctx, base(), sub_821AF020).u32();
    ASSERT_NE(object, 0u);
    EXPECT_EQ(MemberNames(), (std::vector<std::string>{"first", "second", "third"}));
    for (size_t i = 0; i < 3 && i < members.size(); ++i) {
      EXPECT_EQ(members[i].object, object);
      EXPECT_EQ(IntegerOf(members[i].value), c.bytes[i]) << c.bytes[0];
    }
  }
}

TEST_F(ProgressionTest, TheCurrentLevelsComponentsAreItsEntry) {
  constexpr uint32_t kTable = 0x825F628C;
  for (uint32_t i = 0; i < 36; ++i) PlaceU8(kTable + i, static_cast<uint8_t>(i));
  PlaceBytes(0x8202E29C, "first", 6);
  PlaceBytes(0x8202E294, "second", 7);
  PlaceBytes(0x8202E28C, "third", 6);
  struct Case {
    int32_t level;
    std::array<int32_t, 3> bytes;
  };
  for (const Case& c : {Case{1, {0, 1, 2}},
                        {3, {6, 7, 8}},
                        {11, {30, 31, 32}},
                        {0, {0, 0, 0}},
                        {INT32_MIN, {0, 0, 0}}}) {
    members.clear();
    Progress(c.level, 0);
    const uint32_t object = Call(ctx, base(), sub_821AEB68).u32();
    ASSERT_NE(object, 0u);
    ASSERT_EQ(MemberNames(), (std::vector<std::string>{"first", "second", "third"}));
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(IntegerOf(members[i].value), c.bytes[i]) << c.level;
  }
}

}  // namespace
