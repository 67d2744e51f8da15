// Racer record set-up and restart, the one-time generator seeding, and the race flow resets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kGenerator = 0x8276F8D8;
constexpr uint32_t kSeeded = 0x827A7D54;

class RacerSetupTest : public GuestTest {
 protected:
  RacerSetupTest() { record = Alloc(19200); }
  uint32_t record = 0;
};

TEST_F(RacerSetupTest, TheGeneratorIsSeededOnceAndOnlyUnsetWordsAreCleared) {
  PlaceU32(0x825E1ED8, 0xFFFFFFFF);
  PlaceU32(0x825E1F18, 0xFFFFFFFE);
  PlaceU32(0x825E1F00, 0xFFFFFFFF);
  Call(ctx, base(), sub_820D7008, 0u);
  EXPECT_EQ(U32(0x825E1ED8), 0u);
  EXPECT_EQ(U32(0x825E1F18), 0xFFFFFFFEu);
  EXPECT_EQ(U32(0x825E1F00), 0u);
  EXPECT_EQ(U32(kGenerator), 0x072946FDu);
  EXPECT_EQ(U32(kGenerator + 4), 0xF8D6B902u);
  EXPECT_EQ(U8(kSeeded), 1);

  // The generator runs on; a later set-up keeps its state.
  PlaceU32(kGenerator, 0x12345678);
  PlaceU32(kGenerator + 4, 0x9ABCDEF0);
  PlaceU32(0x825E1ED8, 0xFFFFFFFF);
  Call(ctx, base(), sub_820D7008, 0u);
  EXPECT_EQ(U32(kGenerator), 0x12345678u);
  EXPECT_EQ(U32(kGenerator + 4), 0x9ABCDEF0u);
  EXPECT_EQ(U32(0x825E1ED8), 0u);
}

TEST_F(RacerSetupTest, SetUpLinksTheRaceBlockAndEndsInSubStateOne) {
  const uint32_t words[] = {0x825E1F04, 0x825E1F08, 0x825E1F0C, 0x825E1F10, 0x825E1F14};
  for (uint32_t w : words) PlaceU32(w, 0xFFFFFFFF);
  PlaceU32(0x825E1F08, 7);
  PlaceU32(record + 18276, 0x77);
  std::vector<uint32_t> seen_sub_state;
  GuestDouble normalise(0x820D7008, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(c.r3.u32, record + 15552);
    seen_sub_state.push_back(rex::LoadU32(b, record + 18276));
    EXPECT_EQ(rex::LoadU32(b, 0x825E1F14), 0u);
  });
  GuestDouble prepare(0x820D36A0, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(c.r3.u32, record);
    seen_sub_state.push_back(rex::LoadU32(b, record + 18276));
    EXPECT_EQ(rex::LoadU32(b, record + 0x4454), record);  // the links are in place
  });
  Call(ctx, base(), sub_820E6928, record);
  for (uint32_t w : words) EXPECT_EQ(U32(w), w == 0x825E1F08 ? 7u : 0u);
  EXPECT_EQ(seen_sub_state, (std::vector<uint32_t>{0, 0}));
  const uint32_t block = record + 0x3CC0;
  for (uint32_t at : {0x3CC0u, 0x3CC8u, 0x4450u, 0x4458u, 0x4464u})
    EXPECT_EQ(U32(record + at), block);
  for (uint32_t at : {0x3CC4u, 0x4454u, 0x4460u, 0x44A0u}) EXPECT_EQ(U32(record + at), record);
  EXPECT_EQ(U32(record + 15328), 1u);
  EXPECT_EQ(U32(record + 18276), 1u);
}

TEST_F(RacerSetupTest, RestartClearsTheHandlesValidBitAndEndsInSubState56) {
  PlaceU8(record + 0x3E9A, 0x83);
  GuestDouble reset(0x820D3760, [&](PPCContext& c, uint8_t*) { EXPECT_EQ(c.r3.u32, record); });
  Call(ctx, base(), sub_820E6A08, record);
  EXPECT_EQ(reset.count(), 1u);
  EXPECT_EQ(U8(record + 0x3E9A), 0x82);
  EXPECT_EQ(U8(record + 0x470C), 0xFF);
  EXPECT_EQ(U32(record + 18276), 56u);
}

TEST_F(RacerSetupTest, BothFlowResetsClearTheTablesAndDifferInTheirExtras) {
  const uint32_t flow = 0x825E5600;
  struct Case {
    void (*reset)(PPCContext&, uint8_t*);
    uint32_t camera_routine;
    uint32_t word4720;
    bool clears_extras, initialises_block;
  };
  const Case cases[] = {{sub_820DAE98, 0x820C5D80, 0xFFFFFFFF, false, true},
                        {sub_820DAF58, 0x820C5E78, 0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.camera_routine);
    for (uint32_t at = 0; at < 4800; at += 4) PlaceU32(flow + at, 0x5A5A5A5A);
    GuestDouble camera(c.camera_routine,
                       [&](PPCContext& x, uint8_t*) { EXPECT_EQ(x.r3.u32, flow + 160); });
    GuestDouble block(0x820BB4E0,
                      [&](PPCContext& x, uint8_t*) { EXPECT_EQ(x.r3.u32, flow + 1048); });
    ctx.r3.u64 = flow;
    c.reset(ctx, base());
    EXPECT_EQ(camera.count(), 1u);
    EXPECT_EQ(block.count(), c.initialises_block ? 1u : 0u);
    EXPECT_EQ(U32(flow), 1u);
    for (uint32_t at = 8; at < 88; at += 4) EXPECT_EQ(U32(flow + at), 0u) << at;
    for (uint32_t at = 104; at < 152; at += 4) EXPECT_EQ(U32(flow + at), 0u) << at;
    for (uint32_t at = 152; at < 155; ++at) EXPECT_EQ(U8(flow + at), 0) << at;
    EXPECT_EQ(U8(flow + 155), 0x5A);
    EXPECT_EQ(U32(flow + 4720), c.word4720);
    EXPECT_EQ(U8(flow + 4724), 0);
    for (uint32_t at : {1041u, 4725u, 4796u}) EXPECT_EQ(U8(flow + at), c.clears_extras ? 0 : 0x5A);
  }
  EXPECT_EQ(ctx.r3.u32, 1u);
}

}  // namespace

namespace {

constexpr uint32_t kFlow = 0x825E5600;
constexpr uint32_t kPath = kFlow + 160;
constexpr uint32_t kOptions = 0x82A52D50;

class RaceFlowEventsTest : public GuestTest {
 protected:
  RaceFlowEventsTest() {
    PlaceU8(kFlow + 4715, 1);
    const uint32_t ready = Alloc(32);
    PlaceU8(ready + 28, 1);
    PlaceU32(kFlow + 4696, ready);
    PlaceU64(kFlow + 544, 0x1122334455667788ull);
    PlaceU64(kFlow + 88, 0xAAAABBBBCCCCDDDDull);
  }
  void PlaceU64(uint32_t a, uint64_t v) { rex::StoreU64(base(), a, v); }
  std::vector<std::string> Event(bool forward, uint32_t back_step = 1, uint32_t forward_step = 1) {
    names.clear();
    const auto named = [&](const char* name) { return order.Recorder(name); };
    order.names.clear();
    GuestDouble refresh(0x820C6DE8, named("refresh"));
    GuestDouble ready(0x820C6CF0, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
    GuestDouble back(0x820ACDC8, order.Recorder("back", [=](PPCContext& c, uint8_t*) {
      SetResult(c, back_step);
    }));
    GuestDouble on(0x820C5C88, order.Recorder("on", [=](PPCContext& c, uint8_t*) {
      SetResult(c, forward_step);
    }));
    GuestDouble component(0x820A38E8, order.Recorder("switch", [&](PPCContext& c, uint8_t*) {
      keys.push_back(c.r4.u64);
    }));
    GuestDouble shake(0x82114500, named("shake"));
    GuestDouble popup(0x821E6928, order.Recorder("popup", [](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r6.u32, 4u);
      EXPECT_EQ(c.r7.u32, 0x820C6E58u);
      EXPECT_EQ(c.r8.u32, kPath);
    }));
    GuestDouble options(0x82203578, named("options"));
    GuestDouble block(0x820BBEC0, named("block"));
    Call(ctx, base(), forward ? sub_820DC888 : sub_820DCCF8, kPath);
    return order.names;
  }
  CallOrder order;
  std::vector<std::string> names;
  std::vector<uint64_t> keys;
};

TEST_F(RaceFlowEventsTest, BackStepsGoHomeWhenThePathIsExhausted) {
  using Names = std::vector<std::string>;
  PlaceU32(kFlow, 1);
  PlaceU32(kFlow + 4720, 1);
  EXPECT_EQ(Event(false, 0), (Names{"back", "switch", "shake", "refresh"}));
  EXPECT_EQ(keys, std::vector<uint64_t>{0xAAAABBBBCCCCDDDDull});
  // The suppressing option words skip only the vibration.
  PlaceU32(kOptions + 316, 2);
  PlaceU32(kOptions + 324, 4);
  EXPECT_EQ(Event(false, 1), (Names{"back", "refresh"}));
  PlaceU32(kFlow, 3);
  EXPECT_EQ(Event(false), (Names{"refresh"}));
  EXPECT_EQ(U32(kFlow), 1u);
  PlaceU8(kFlow + 4715, 0);
  EXPECT_TRUE(Event(false).empty());
}

TEST_F(RaceFlowEventsTest, ForwardStepsCopyTheSetUpOrAskInANetworkedSession) {
  using Names = std::vector<std::string>;
  PlaceU32(kFlow, 1);
  PlaceU8(kFlow + 624, 6);
  PlaceU8(kFlow + 4724, 1);
  EXPECT_EQ(Event(true, 1, 0), (Names{"on", "options", "switch", "refresh"}));
  const uint32_t expected[6] = {6, 7, 0, 1, 2, 3};
  for (uint32_t j = 0; j < 6; ++j) {
    EXPECT_EQ(U32(kOptions + 472 + 4 * j), expected[j]);
    EXPECT_EQ(rex::LoadU64(base(), kOptions + 424 + 8 * j), 0x1122334455667788ull);
  }
  // A single-slot copy past the six slots writes nothing.
  PlaceU8(kFlow + 4724, 0);
  PlaceU32(kFlow + 4720, 6);
  PlaceU32(kOptions + 472 + 24, 0x77);
  Event(true);
  EXPECT_EQ(U32(kOptions + 472 + 24), 0x77u);
  // Networked: only the popup, until it is answered.
  PlaceU8(0x82AA3382, 1);
  EXPECT_EQ(Event(true), (Names{"popup", "refresh"}));
  PlaceU32(kPath + 484, 1);
  EXPECT_EQ(Event(true), (Names{"refresh"}));
  // A blocked path marks the event handled; both handlers then ignore events.
  PlaceU8(0x82AA3382, 0);
  PlaceU32(kFlow + 4464, 1);
  Event(true);
  EXPECT_EQ(U8(kPath + 481), 1);
  EXPECT_TRUE(Event(true).empty());
}

}  // namespace
