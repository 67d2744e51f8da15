// Start-up, shut-down and reset with the neighbours' set-up and tear-down routines as recording
// doubles: the settings copied, the tables and lists built, the fixed order of the steps and
// the globals left behind.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../core/string_fixture.h"
#include "game/pim/builtins/movie_records.h"

namespace {

using morvane::test::CallOrder;
using pim_test::GuestDouble;
using pim_test::kEmpty;
using pim_test::MovieStringTest;
using pim_test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kSettingsCopy = 0x826A1E88;
constexpr uint32_t kNameWord = 0x826A1E84;
constexpr uint32_t kTearDownFlag = pim::kInterpreterContext + 92;

class RuntimeStartupTest : public MovieStringTest {
 protected:
  void SetUp() override {
    MovieStringTest::SetUp();
    // Every neighbour records its call; those with effects do what their own description says.
    const std::map<uint32_t, std::string> plain = {
        {0x82462248, "empty"},
        {0x82457530, "names"},
        {0x8242F6F0, "global objects"},
        {0x824383F0, "interpreter"},
        {0x82461750, "stage"},
        {0x8245E0B8, "scope temporaries"},
        {0x8245E140, "transform stack"},
        {0x8245FE38, "stage first step"},
        {0x82428458, "sweep"},
        {0x824535C0, "movie records"},
        {0x8242AC58, "queue vector"},
        {0x8242B060, "queue requests"},
        {0x8242AD28, "load states"},
        {0x8242D788, "conversion globals"},
        {0x82450330, "r1"},
        {0x82475FC8, "r2"},
        {0x82462C98, "r3"},
        {0x82462F90, "r4"},
        {0x824630F8, "r5"},
        {0x824749D8, "r6"},
        {0x824749D0, "r7"},
        {0x82474970, "r8"},
        {0x8246BE20, "r9"},
        {0x824313C8, "r10"},
        {0x824633C0, "r11"},
        {0x82462420, "r12"},
        {0x8242DAD0, "r13"},
        {0x824621C0, "flush"},
        {0x82461978, "stage teardown"},
        {0x8245D1E8, "d1"},
        {0x82438488, "interpreter teardown"},
        {0x8245D868, "d2"},
        {0x8245D918, "d3"},
        {0x8245D9C8, "d4"},
        {0x8245D470, "d5"},
        {0x8245E250, "reset first step"},
        {0x8245E1A8, "sized tables"},
        {0x8245F4C0, "stage reset end"},
        {0x82478538, "root holder"},
    };
    for (const auto& [address, name] : plain) {
      doubles[address] = std::make_unique<GuestDouble>(address, order.Recorder(name));
    }
    // A word table: capacity, count 0 and an array of that many words from the general heap.
    doubles[0x82462148] = std::make_unique<GuestDouble>(
        0x82462148, order.Recorder("word table", [this](PPCContext& c, uint8_t*) {
          const uint32_t table = c.r3.u32, capacity = c.r4.u32;
          PlaceU32(table, capacity);
          PlaceU32(table + 4, 0);
          PlaceU32(table + 8, JunkBlock(4 * capacity));
        }));
    doubles[0x824621A0] =
        std::make_unique<GuestDouble>(0x824621A0, order.Recorder("word table free"));
    PlaceU32(kNameWord, 0);
  }
  const std::vector<morvane::test::GuestCall>& Calls(uint32_t address) const {
    return doubles.at(address)->calls();
  }
  // Front end's settings: the built-in defaults with +36 = 64.
  uint32_t FrontEndSettings(uint32_t loaded_clip_capacity = 8) {
    const uint32_t words[15] = {512,       512, 64, 256, 64,   256, 384,
                                64,        384, 64, 256, 1024, 128, loaded_clip_capacity,
                                0x00070000};
    const uint32_t s = JunkBlock(60);
    for (uint32_t i = 0; i < 15; ++i) PlaceU32(s + 4 * i, words[i]);
    return s;
  }
  std::vector<std::string> Since(size_t start) const {
    return {order.names.begin() + static_cast<std::ptrdiff_t>(start), order.names.end()};
  }

  CallOrder order;
  std::map<uint32_t, std::unique_ptr<GuestDouble>> doubles;
};

TEST_F(RuntimeStartupTest, StartUpCopiesTheChosenSettingsAndBuildsEveryTable) {
  struct Case {
    const char* what;
    bool defaults;
    uint32_t loaded_clip_capacity, stack_capacity;
  };
  const Case cases[] = {{"built-in defaults", true, 8, 32},
                        {"front end's record", false, 8, 64},
                        {"no loaded clip list", false, 0, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(kNameWord, 0);
    PlaceU32(pim::kHostReleaseSized, 0);
    const uint16_t empty_before = U16(kEmpty);
    const size_t start = order.names.size();
    const uint32_t settings = c.defaults ? 0 : FrontEndSettings(c.loaded_clip_capacity);
    Call(ctx, base(), sub_82428A40, settings);

    EXPECT_EQ(U32(kSettingsCopy + 36), c.stack_capacity);
    EXPECT_EQ(U32(kSettingsCopy + 40), 256u);
    EXPECT_EQ(U32(kSettingsCopy + 16), 64u);
    EXPECT_EQ(U8(pim::kStartupSettingsBytes), 0u);
    EXPECT_EQ(U8(pim::kStartupSettingsBytes + 1), c.defaults ? 0u : 7u);
    EXPECT_EQ(U32(pim::kHostReleaseSized), 0x824269D0u);
    EXPECT_EQ(U32(pim::kHostCallbacksInUse), pim::kMovieHostCallbacks);
    EXPECT_EQ(U32(pim::kInputEnableWord), 1u);

    const std::vector<std::string> expected_order = [&] {
      std::vector<std::string> o = {"empty", "names", "word table"};
      if (c.loaded_clip_capacity != 0) o.push_back("word table");
      o.insert(o.end(), {"global objects", "interpreter", "stage", "scope temporaries"});
      return o;
    }();
    EXPECT_EQ(Since(start), expected_order);

    const uint32_t zero = U32(pim::kZeroCountTableWord);
    EXPECT_EQ(U32(zero), 256u);
    const uint32_t clips = U32(pim::kLoadedClipList);
    if (c.loaded_clip_capacity == 0) {
      EXPECT_EQ(clips, 0u);
    } else {
      EXPECT_EQ(U32(clips), c.loaded_clip_capacity);
    }
    EXPECT_EQ(U32(U32(pim::kLoadedMovieRegistry)), 0u);
    const uint32_t queue = U32(pim::kMoviePlacementList);
    EXPECT_EQ(U32(queue), 0u);
    EXPECT_EQ(U32(queue + 4), 0u);
    EXPECT_EQ(U32(queue + 8), 0u);
    EXPECT_EQ(U32(queue + 12), queue + 16);
    EXPECT_EQ(U32(queue + 16), 0u);
    EXPECT_EQ(U32(queue + 20), 0u);
    const uint32_t states = U32(pim::kLoadStateTable);
    EXPECT_EQ(U32(states), 0u);
    EXPECT_EQ(U32(states + 8), states + 12);
    EXPECT_EQ(U32(states + 12), kEmpty);
    EXPECT_EQ(U32(states + 16), 0u);
    EXPECT_EQ(U32(states + 20), kEmpty);
    EXPECT_EQ(U32(states + 24), 0u);
    EXPECT_EQ(U32(kNameWord), kEmpty);
    EXPECT_EQ(U16(kEmpty), empty_before + 3);
    EXPECT_EQ(sizes.at(U32(pim::kMovieStage)), 144u);
  }
}

TEST_F(RuntimeStartupTest, StartUpPassesItsSettingsToTheNeighbours) {
  const uint32_t settings = FrontEndSettings();
  PlaceU32(pim::kHostReleaseSized, 0x821F6010);  // a host entry is kept
  Call(ctx, base(), sub_82428A40, settings);
  EXPECT_EQ(Calls(0x824383F0)[0].u32(3), pim::kInterpreterContext);
  EXPECT_EQ(Calls(0x824383F0)[0].u32(4), settings);
  EXPECT_EQ(Calls(0x82461750)[0].u32(3), U32(pim::kMovieStage));
  EXPECT_EQ(Calls(0x82461750)[0].u32(4), settings);
  EXPECT_EQ(Calls(0x82457530)[0].u32(3), 1024u);
  EXPECT_EQ(Calls(0x8245E0B8)[0].u32(3), 128u);
  EXPECT_EQ(U32(pim::kHostReleaseSized), 0x821F6010u);
}

TEST_F(RuntimeStartupTest, ShutDownRunsItsStepsInOrderAndClearsTheGlobals) {
  Call(ctx, base(), sub_82428A40, FrontEndSettings());
  const uint32_t stage = U32(pim::kMovieStage);
  const uint32_t name = FromText("kept name");
  PlaceU32(kNameWord, U32(name));
  const uint32_t held = U32(name);
  const uint16_t held_count = U16(held);
  const size_t start = order.names.size();
  Call(ctx, base(), sub_82428D28, 0);
  const std::vector<std::string> expected = {"transform stack",
                                             "stage first step",
                                             "sweep",
                                             "movie records",
                                             "queue vector",
                                             "queue requests",
                                             "load states",
                                             "conversion globals",
                                             "r1",
                                             "r2",
                                             "r3",
                                             "r4",
                                             "r5",
                                             "r6",
                                             "r7",
                                             "r8",
                                             "r9",
                                             "r10",
                                             "r11",
                                             "r12",
                                             "r13",
                                             "flush",
                                             "stage teardown",
                                             "word table free",
                                             "d1",
                                             "flush",
                                             "word table free",
                                             "interpreter teardown",
                                             "d2",
                                             "d3",
                                             "d4",
                                             "d5"};
  EXPECT_EQ(Since(start), expected);
  for (uint32_t global : {pim::kMovieStage, pim::kZeroCountTableWord, pim::kLoadedClipList,
                          pim::kHostCallbacksInUse, pim::kInputEnableWord}) {
    EXPECT_EQ(U32(global), 0u) << std::hex << global;
  }
  EXPECT_EQ(U8(kTearDownFlag), 1u);
  EXPECT_EQ(U32(kNameWord), kEmpty);
  EXPECT_EQ(U16(held), held_count - 1);
  // The stage's 144 bytes went back to the general heap.
  bool stage_freed = false;
  for (const auto& call : heap_release.calls()) {
    stage_freed = stage_freed || (call.u32(4) == stage && call.u32(5) == 144);
  }
  EXPECT_TRUE(stage_freed);
}

TEST_F(RuntimeStartupTest, ResetRebuildsTheMovieTablesAndKeepsTheStage) {
  Call(ctx, base(), sub_82428A40, FrontEndSettings());
  const uint32_t stage = U32(pim::kMovieStage);
  const uint32_t zero = U32(pim::kZeroCountTableWord);
  const uint32_t clips = U32(pim::kLoadedClipList);
  const uint32_t states = U32(pim::kLoadStateTable);
  PlaceU32(stage + 24, 0xDDDDDDDDu);
  const size_t start = order.names.size();
  Call(ctx, base(), sub_82428F40);
  const std::vector<std::string> expected = {"reset first step",
                                             "stage first step",
                                             "sweep",
                                             "movie records",
                                             "queue vector",
                                             "queue requests",
                                             "load states",
                                             "conversion globals",
                                             "r1",
                                             "r2",
                                             "r3",
                                             "r4",
                                             "r5",
                                             "r6",
                                             "r7",
                                             "r8",
                                             "r9",
                                             "r10",
                                             "r11",
                                             "r12",
                                             "r13",
                                             "flush",
                                             "root holder",
                                             "global objects",
                                             "sized tables",
                                             "stage reset end"};
  EXPECT_EQ(Since(start), expected);
  EXPECT_EQ(U32(pim::kMovieStage), stage);
  EXPECT_EQ(U32(pim::kZeroCountTableWord), zero);
  EXPECT_EQ(U32(pim::kLoadedClipList), clips);
  const uint32_t holder = U32(stage + 24);
  EXPECT_EQ(sizes.at(holder), 4u);
  EXPECT_NE(U32(pim::kLoadStateTable), states);
  EXPECT_EQ(Calls(0x82428458).back().u32(3), 1u);
  EXPECT_EQ(Calls(0x8245E1A8).back().u32(3), kSettingsCopy);
  EXPECT_EQ(Calls(0x82478538).back().u32(3), holder);
  EXPECT_EQ(U8(kTearDownFlag), 0u);
}

}  // namespace
