// The start-up step: phases that load the start-up files and bring up the services, waiting
// without blocking, then the final stage that selects the first frame state.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/main_game_object.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using Names = std::vector<std::string>;

constexpr uint32_t G = main_game::kMainGameObject;

class StartupTest : public GuestTest {
 protected:
  StartupTest() {
    const std::pair<uint32_t, const char*> routines[] = {
        {0x8210DE48, "file pump"},
        {0x8211A158, "controller setup"},
        {0x8218D128, "hud layout"},
        {0x8210CF48, "region"},
        {0x8210D3F0, "region size"},
        {0x8210E1F0, "load"},
        {0x8210DC18, "relocate"},
        {0x82115D10, "texts"},
        {0x8210B358, "language test"},
        {0x82187688, "cache a"},
        {0x82189630, "cache b"},
        {0x821F8400, "cache c"},
        {0x822D4488, "relocate names"},
        {0x82184970, "renderer ready"},
        {0x821016C8, "record setup"},
        {0x82181AB8, "loading screen"},
        {0x822CBEB8, "audio start"},
        {0x822CC288, "audio ready"},
        {0x8222E590, "session ready"},
        {0x821FF2D0, "front-end data"},
        {0x821FFAD0, "front-end"},
        {0x822006B0, "front-end ready"},
        {0x82116440, "storage start"},
        {0x82361078, "display"},
        {0x82363C80, "frame time reset"},
        {0x82370C88, "frame time restart"},
        {0x82101C38, "mode flags"},
        {0x821737A8, "hud pass"},
        {0x82114780, "listener"},
        {0x82112580, "replay reset"},
        {0x82222858, "session reset"},
        {0x82115650, "controller reset"},
        {0x82350FD0, "registry owner"},
        {0x82351220, "registry buffer"},
        {0x820A63B8, "vars world"},
        {0x820AC4F0, "vars world 2"},
        {0x82109AF0, "vars framework"},
        {0x82123618, "vars hud"},
        {0x82113A78, "game setup"},
        {0x822C1388, "audio setup"},
        {0x820FC018, "stub"},
        {0x82114318, "launch data"},
    };
    for (const auto& [address, name] : routines) {
      std::string n = name;
      uint32_t a = address;
      doubles_[n] = std::make_unique<GuestDouble>(a, [this, n, a](PPCContext& c, uint8_t* b) {
        order.push_back(n);
        auto act = actions.find(a);
        if (act != actions.end()) {
          act->second(c, b);
        } else {
          c.r3.u64 = ready.count(a) ? ready[a] : 1;
        }
      });
    }
    actions[0x8210CF48] = [this](PPCContext& c, uint8_t*) { c.r3.u64 = regions[c.r4.u32]; };
    actions[0x8210D3F0] = [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x1000 + c.r4.u32; };
    regions = {{39, 0x40000000}, {14, 0x40100000}, {12, 0x40200000}};
    ready[0x8210B358] = 0;  // the language test answers 0 unless a test says otherwise
    PlaceU32(G + 0x73F70, 1);
  }
  uint64_t Step() {
    order.clear();
    ctx.r3.u64 = G;
    sub_8211B168(ctx, base());
    return ctx.r3.u64;
  }
  const GuestDouble& D(const std::string& n) const { return *doubles_.at(n); }
  size_t Count(const std::string& n) const {
    return static_cast<size_t>(std::count(order.begin(), order.end(), n));
  }

  Names order;
  std::map<uint32_t, uint64_t> ready;
  std::map<uint32_t, uint32_t> regions;
  std::map<uint32_t, GuestDouble::Action> actions;

 private:
  std::map<std::string, std::unique_ptr<GuestDouble>> doubles_;
};

TEST_F(StartupTest, PhasesWaitForEachLoadAndFinishWithTheFirstFrameState) {
  PlaceF32(0x82000B30, 0.0f);
  EXPECT_EQ(Step(), 0u) << "the first file is loading";
  EXPECT_EQ(U32(G + 0x73F70), 3u);
  EXPECT_EQ(U8(G + 0x360B2), 1);
  EXPECT_EQ(U32(G + 0x33098), 0x40000000u);
  ASSERT_EQ(D("load").count(), 1u);
  const auto& first = D("load").calls()[0];
  EXPECT_EQ(first.u32(3), G + 0xAB0);
  EXPECT_EQ(first.u32(4), 0x820171ECu);
  EXPECT_EQ(first.u32(5), G + 0x3309C);
  EXPECT_EQ(first.u32(6), 0x40000000u);
  EXPECT_EQ(first.u32(7), 0x1000u + 39);
  EXPECT_EQ(first.u32(8), 0u);
  EXPECT_EQ(Step(), 0u) << "still loading: the phase stays";
  EXPECT_EQ(U32(G + 0x73F70), 3u);

  // Each call completes the load started last; count the calls until the step reports done.
  const uint32_t done_bytes[] = {G + 0x3309C, G + 0x33094, G + 0x360B0, G + 0x360B1, G + 0x330A4};
  int calls = 0;
  uint64_t result = 0;
  while (result == 0 && calls < 20) {
    PlaceU8(done_bytes[D("load").count() - 1], 1);
    result = Step();
    ++calls;
  }
  ASSERT_EQ(result, 1u);
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(D("load").count(), 5u);
  const uint32_t names[] = {0x820171EC, 0x820171DC, 0x820171CC, 0x820171B8, 0x820171A4};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(D("load").calls()[i].u32(4), names[i]) << i;
  EXPECT_EQ(D("load").calls()[2].u32(6), G + 0x330B0);
  EXPECT_EQ(D("load").calls()[2].u32(7), 8192u);
  EXPECT_EQ(D("load").calls()[3].u32(6), G + 0x350B0);
  EXPECT_EQ(D("load").calls()[3].u32(7), 4096u);
  EXPECT_EQ(U32(G + 0x330A0), 0x40200000u);
  EXPECT_EQ(D("relocate names").calls()[0].u32(3), 0x40200000u);
  EXPECT_EQ(U32(G + 0x73F70), 28u);
  EXPECT_EQ(U32(G + 0x73FA0), 1u);
  EXPECT_EQ(U32(G + 0x73F9C), 1u);
  EXPECT_EQ(U32(G + 0x73F5C), G + 0x360B8);
  EXPECT_EQ(U32(G + 0x73F94), 1u);
  EXPECT_EQ(U32(G + 0x73F7C), 1u);
  EXPECT_EQ(U32(G + 0x73F80), 3u);
  for (uint32_t off : {0x73F64u, 0x73F68u, 0x73F6Cu}) EXPECT_EQ(U32(G + off), 0xFFFFFFFFu);
  EXPECT_EQ(order.back(), "launch data");
}

TEST_F(StartupTest, PhaseWordsOutsideThePhasesRunOnlyTheFinalStage) {
  for (uint32_t phase : {0u, 16u, 28u, 55u, 57u}) {
    SCOPED_TRACE(phase);
    PlaceU32(G + 0x73F70, phase);
    EXPECT_EQ(Step(), 1u);
    EXPECT_EQ(order.front(), "file pump");
    EXPECT_EQ(order[1], "display");
    EXPECT_EQ(U32(G + 0x73F70), 28u);
  }
}

TEST_F(StartupTest, PhaseFiftySixBehavesAsOne) {
  PlaceU32(G + 0x73F70, 56);
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(Count("controller setup"), 1u);
  EXPECT_EQ(U32(G + 0x73F70), 3u);
}

TEST_F(StartupTest, AMissingRegionKeepsThePhaseAndRecordsTheZero) {
  PlaceU32(G + 0x73F70, 2);
  PlaceU32(G + 0x33098, 0xDEAD);
  regions[39] = 0;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(U32(G + 0x73F70), 2u);
  EXPECT_EQ(U32(G + 0x33098), 0u);
  EXPECT_EQ(Count("load"), 0u);
  regions[39] = 0x40000000;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(U32(G + 0x73F70), 3u);
}

TEST_F(StartupTest, LoadingScreenFramesOfPhasesTenAndTwelve) {
  PlaceF32(0x82000B30, 0.25f);
  PlaceF32(0x8200ED80, 0.5f);
  PlaceF32(0x8201309C, 0.75f);
  PlaceU32(G + 0x73F70, 10);
  ready[0x8222E590] = 0;  // the session is not ready: phase 12 waits
  EXPECT_EQ(Step(), 0u);
  ASSERT_EQ(D("loading screen").count(), 2u) << "phase 10 on completion, phase 12 while waiting";
  EXPECT_EQ(D("loading screen").calls()[0].f[1], 0.25);
  EXPECT_EQ(D("loading screen").calls()[1].f[1], 0.5);
  EXPECT_EQ(U32(0x82824E40), 0x82823328u) << "record set-up when the language test answers 0";
  ready[0x8210B358] = 1;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(D("loading screen").count(), 3u) << "phase 12 draws on every call";
  ready[0x8222E590] = 1;
  EXPECT_EQ(Step(), 1u) << "phases 13 to 15 and the final stage in one call";
  EXPECT_EQ(Count("storage start"), 0u) << "the language test answered non-zero";
  EXPECT_EQ(D("loading screen").calls()[3].f[1], 0.5);
  EXPECT_EQ(D("loading screen").calls()[4].f[1], 0.75);
}

TEST_F(StartupTest, AudioStartsInPhaseElevenOnlyWhenNotRunning) {
  for (int32_t word : {0, -1, 1}) {
    PlaceU32(G + 0x73F70, 11);
    PlaceU32(0x826798DC, static_cast<uint32_t>(word));
    ready[0x822CC288] = 0;
    Step();
    EXPECT_EQ(Count("audio start"), word <= 0 ? 1u : 0u) << word;
  }
}

TEST_F(StartupTest, StorageStartupGatesPhaseFifteen) {
  PlaceU32(G + 0x73F70, 15);
  ready[0x82116440] = 0;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(D("storage start").calls()[0].u32(3), 0x828CC5A0u);
  EXPECT_EQ(U32(G + 0x73F70), 15u);
  ready[0x82116440] = 1;
  EXPECT_EQ(Step(), 1u);
}

TEST_F(StartupTest, InputRecordsTakeTheirControllerBySignedIndices) {
  PlaceU32(G + 0x73F70, 16);
  PlaceU32(G + 0x2D310 + 24, 0x100);  // low byte 0: player 0
  PlaceU32(G + 0x2D334 + 24, 0xFF);   // low byte 0xFF: player -1
  PlaceU8(G + 2585, 2);               // player 0 uses controller record 2
  PlaceU8(G + 2584, 0xFF);            // "player -1" reads the byte before: record -1
  PlaceF32(G + 128, 3.5f);
  Step();
  EXPECT_EQ(U32(G + 0x2D310), G + 1144 + 720);
  EXPECT_EQ(U32(G + 0x2D334), G + 1144 - 360);
  EXPECT_EQ(F32(G + 0x2D310 + 28), 3.5f);
  EXPECT_EQ(F32(G + 0x2D334 + 28), 3.5f);
}

TEST_F(StartupTest, FinalStageHandsTheRegistryItsOwnerAndBuffer) {
  PlaceU32(G + 0x73F70, 16);
  PlaceU32(G + 2672, 0x825EAAA8);
  PlaceU8(main_game::kFiftyHertz, 1);
  PlaceU32(0x82923E70, 77);
  Step();
  EXPECT_EQ(D("display").calls()[0].u32(3), 0u);
  EXPECT_EQ(D("display").calls()[0].u32(4), 77u);
  EXPECT_EQ(D("registry owner").calls()[0].u32(3), G + 0x54F0);
  EXPECT_EQ(D("registry owner").calls()[0].u32(4), 0x825EAAA8u);
  const auto& buffer = D("registry buffer").calls()[0];
  EXPECT_EQ(buffer.u32(4), 0x82017194u);
  EXPECT_EQ(buffer.u32(5), 0u);
  EXPECT_EQ(buffer.u32(6), G + 0x73FB0);
  EXPECT_EQ(buffer.u32(7), 0x12000u);
  EXPECT_EQ(D("audio setup").calls()[0].u32(4), G);
}

class TextLoaderTest : public GuestTest {
 protected:
  static constexpr uint32_t T = main_game::kTextTable;
  uint64_t Run() {
    ctx.r3.u64 = T;
    sub_82115D10(ctx, base());
    return ctx.r3.u64;
  }
  GuestDouble region{0x8210CF48,
                     [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x41000000 + 0x10000 * c.r4.u32; }};
  GuestDouble size{0x8210D3F0, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x800; }};
  GuestDouble load{0x8210E1F0};
  GuestDouble prepare_a{0x82359C90};
  GuestDouble prepare_b{0x823522C0};
  uint64_t texts_ready = 0;
  GuestDouble texts{0x8210FD88, [this](PPCContext& c, uint8_t*) { c.r3.u64 = texts_ready; }};
};

TEST_F(TextLoaderTest, LoadsFourFontsThenTheTexts) {
  PlaceU32(T, 55);  // behaves as 1
  int calls = 0;
  while (Run() == 0 && calls < 20) {
    PlaceU8(T + 53, 1);  // the font started last has loaded
    ++calls;
    if (load.count() == 4 && U32(T) == 11) texts_ready = 1;
  }
  EXPECT_EQ(U32(T), 28u);
  ASSERT_EQ(load.count(), 4u);
  const uint32_t names[] = {0x82011A64, 0x82011A80, 0x82011A40, 0x82011A24};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(load.calls()[i].u32(4), names[i]);
    EXPECT_EQ(load.calls()[i].u32(5), T + 53);
  }
  EXPECT_EQ(U32(T + 28), 0x41000000u + 0x10000 * 33);
  EXPECT_EQ(U32(T + 24), 0x41000000u + 0x10000 * 31);
  EXPECT_EQ(U32(T + 36), 0x41000000u + 0x10000 * 32);
  EXPECT_EQ(U32(T + 32), 0x41000000u + 0x10000 * 34);
  EXPECT_EQ(U32(T + 8), 0x41000000u + 0x10000 * 11);
  EXPECT_EQ(prepare_a.count(), 4u);
  EXPECT_EQ(U8(T + 54), 1);
  EXPECT_EQ(U8(T + 55), 1);
  EXPECT_EQ(U8(T + 56), 1);
  EXPECT_EQ(Run(), 1u) << "a finished loader reports done at once";
  EXPECT_EQ(load.count(), 4u);
}

TEST_F(TextLoaderTest, AFontIsNotPreparedOnTheFlagOfThePreviousOne) {
  PlaceU32(T, 4);
  PlaceU8(T + 53, 1);  // left from the first font
  EXPECT_EQ(Run(), 0u);
  EXPECT_EQ(U32(T), 5u);
  EXPECT_EQ(prepare_a.count(), 0u);
}

}  // namespace
