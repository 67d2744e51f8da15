// Front-end manager initialisation and the four load phases: data slots loaded, waited for and
// relocated, services started, backdrop choices kept in two alternating memory slots, and the
// backdrop switch with its ring of recent choices.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kManager = 0x82A528B0;
constexpr uint32_t kData = 0x82A538C0;
constexpr uint32_t kServiceTable = 0x82A555C8;
constexpr uint32_t kChoiceSlots = 0x825F7878;
constexpr uint32_t kGame = 0x828465E0;
constexpr uint32_t kSeries = 0x8288CAE0;
constexpr uint32_t kManagerSize = 1056;

class LoadPhaseTest : public GuestTest {
 protected:
  LoadPhaseTest() {
    std::vector<uint8_t> junk(kManagerSize, 0xA5);
    PlaceBytes(kManager, junk.data(), junk.size());
    PlaceF32(kGame + 128, 1234.75f);
    Call(ctx, base(), sub_821FD3D0, kManager);
    // Choice c lives in data slot 10 + c.
    for (uint32_t c = 0; c < 24; ++c) PlaceU32(kChoiceSlots + 4 * c, 10 + c);
    for (uint32_t i = 0; i < 28; ++i) PlaceU32(kServiceTable + 4 * i, 0);
    PlaceU32(0x82D39804, 0x83000000);
    PlaceU32(kGame + 0x73F58, kGame + 0x360B8);
    PlaceU32(kSeries + 8, 0);
  }

  std::vector<uint8_t> Manager() const {
    std::vector<uint8_t> bytes(kManagerSize);
    std::memcpy(bytes.data(), rex::GuestToHost(base(), kManager), kManagerSize);
    return bytes;
  }
  uint32_t Step(uint32_t phase_offset) const { return U32(kManager + phase_offset); }

  bool request_starts = true;
  bool online = false;
  uint32_t next_block = 0x84000000;
  GuestDouble load_request{0x821F6768, [this](PPCContext& c, uint8_t* b) {
                             const uint32_t block = request_starts ? next_block : 0;
                             rex::StoreU32(b, c.r3.u32 + 600 + 4 * c.r4.u32, block);
                             next_block += 0x10000;
                             c.r3.u64 = request_starts ? 1 : 0;
                           }};
  GuestDouble release{0x821F6828, [](PPCContext& c, uint8_t* b) {
                        rex::StoreU32(b, c.r3.u32 + 600 + 4 * c.r4.u32, 0);
                        rex::StoreU8(b, c.r3.u32 + 724 + c.r4.u32, 0);
                        rex::StoreU32(b, c.r3.u32 + 592, 56);
                        c.r3.u64 = 1;
                      }};
  GuestDouble relocate{0x822D4F20};
  GuestDouble picker{0x821F7218,
                     [](PPCContext& c, uint8_t* b) { rex::StoreU32(b, c.r3.u32 + 1012, 7); }};
  GuestDouble online_test{0x821F7128,
                          [this](PPCContext& c, uint8_t*) { c.r3.u64 = online ? 1 : 0; }};
  GuestDouble reset_request{0x821E6B68, [](PPCContext& c, uint8_t* b) {
                              rex::StoreU32(b, c.r3.u32 + 8, 0);
                              rex::StoreU32(b, c.r3.u32 + 24, 0);
                              rex::StoreU8(b, c.r3.u32 + 28, 1);
                              c.r3.u64 = 1;
                            }};
  GuestDouble clear_answers{0x821E68C8};
  uint32_t next_object = 0x83100000;
  GuestDouble allocate{0x8242B338, [this](PPCContext& c, uint8_t*) {
                         c.r3.u64 = next_object;
                         next_object += 16;
                       }};
  CallOrder order;
  GuestDouble make0{0x821A9AB0, order.Recorder("make 0")};
  GuestDouble make1{0x821A9310, order.Recorder("make 1")};
  GuestDouble make2{0x821A9408, order.Recorder("make 2")};
  GuestDouble make3{0x821A9A08, order.Recorder("make 3")};
  GuestDouble publish{0x824271A0, order.Recorder("publish")};
  GuestDouble bind3{0x821A9A68, order.Recorder("bind 3")};
  GuestDouble bind2{0x821A9468, order.Recorder("bind 2")};
  GuestDouble bind0{0x821A9B10, order.Recorder("bind 0")};
  GuestDouble bind1{0x821A93F8, order.Recorder("bind 1")};
  GuestDouble queue_entry{0x821F6AF0};
};

TEST_F(LoadPhaseTest, InitialisationArmsEveryPhaseAndSeedsThePicker) {
  EXPECT_EQ(U32(kManager + 580), 1u);
  EXPECT_EQ(U32(kManager + 584), 1u);
  EXPECT_EQ(U32(kManager + 588), 1u);
  EXPECT_EQ(U32(kManager + 592), 1u);
  EXPECT_EQ(U8(kManager + 755), 0);
  for (uint32_t off : {760u, 764u, 768u, 772u}) EXPECT_EQ(U32(kManager + off), 91u);
  for (uint32_t i = 0; i < 31; ++i) {
    EXPECT_EQ(U32(kManager + 600 + 4 * i), 0u);
    EXPECT_EQ(U8(kManager + 724 + i), 0);
  }
  EXPECT_EQ(U32(kManager + 1004), 1234u);
  EXPECT_EQ(U32(kManager + 1000), ~1234u);
  EXPECT_EQ(U32(kManager + 1008), 21u);
  EXPECT_EQ(U32(0x82A53078), 0xFD462907u);
  EXPECT_EQ(U32(0x82A5307C), 0x02B9D6F8u);

  // The clock converts with saturation.
  for (const auto& [clock, seed] :
       {std::pair{-2.5f, 0xFFFFFFFEu}, std::pair{3.0e9f, 0x7FFFFFFFu},
        std::pair{std::numeric_limits<float>::quiet_NaN(), 0x80000000u}}) {
    PlaceF32(kGame + 128, clock);
    Call(ctx, base(), sub_821FD3D0, kManager);
    EXPECT_EQ(U32(kManager + 1004), seed);
  }
}

TEST_F(LoadPhaseTest, StartupLoadsTheFirstChoiceWaitsAndFinishes) {
  request_starts = false;
  EXPECT_EQ(Call(ctx, base(), sub_822006B0, kManager).u32(), 0u);
  EXPECT_EQ(Step(580), 2u);
  EXPECT_EQ(U32(kManager + 1008), 0u);
  EXPECT_EQ(U32(kManager + 1012), 1u);
  EXPECT_EQ(U32(kManager + 1044), 18u);
  EXPECT_EQ(U32(kManager + 1048), 21u);
  request_starts = true;
  EXPECT_EQ(Call(ctx, base(), sub_822006B0, kManager).u32(), 0u);  // read started, waiting
  EXPECT_EQ(Step(580), 3u);
  EXPECT_EQ(load_request.calls().back().u32(4), 10u);  // the slot of choice 0
  EXPECT_EQ(load_request.calls().back().u32(5), 18u);
  EXPECT_EQ(relocate.count(), 0u);
  PlaceU8(kManager + 755, 1);
  PlaceU8(kManager + 756, 1);
  PlaceU32(kManager + 584, 28);
  PlaceU32(kManager + 592, 28);
  EXPECT_EQ(Call(ctx, base(), sub_822006B0, kManager).u32(), 1u);
  EXPECT_EQ(Step(580), 28u);
  ASSERT_EQ(relocate.count(), 1u);
  EXPECT_EQ(relocate.calls()[0].u32(3), U32(kManager + 600 + 40));
  EXPECT_EQ(U8(kManager + 734), 1);
  EXPECT_EQ(Step(584), 1u);
  EXPECT_EQ(Step(592), 1u);
  EXPECT_EQ(U8(kManager + 756), 0);
}

struct IdleCase {
  const char* what;
  PPCFunc* phase;
  uint32_t step_offset, step;
  // Fields the call may write, with the value they must have afterwards.
  std::vector<std::pair<uint32_t, uint32_t>> words;
  std::vector<std::pair<uint32_t, uint8_t>> bytes;
};

// A finished phase, or a step word it does not know, answers 1 and changes nothing but its
// documented re-arming.
TEST_F(LoadPhaseTest, FinishedAndUnknownStepsAnswerOneWithoutWork) {
  const IdleCase cases[] = {
      {"start-up at 28", sub_822006B0, 580, 28, {{584, 1}, {592, 1}}, {{756, 0}}},
      {"start-up at 0", sub_822006B0, 580, 0, {}, {}},
      {"start-up above 56", sub_822006B0, 580, 57, {}, {}},
      {"return at 28", sub_82200878, 584, 28, {{592, 1}}, {}},
      {"return above 56", sub_82200878, 584, 0xFFFFFFFF, {}, {}},
      {"menu at 28", sub_82200BE0, 588, 28, {}, {}},
      {"menu above 56", sub_82200BE0, 588, 100, {}, {}},
      {"flow at 28", sub_82200F80, 592, 28, {}, {}},
      {"flow at 0", sub_82200F80, 592, 0, {}, {}},
      {"flow above 56", sub_82200F80, 592, 57, {}, {}},
      {"flow between its steps", sub_82200F80, 592, 17, {}, {}},
  };
  for (const IdleCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t off : {580u, 584u, 588u, 592u}) PlaceU32(kManager + off, 5000);
    PlaceU8(kManager + 756, 0x5A);
    PlaceU32(kManager + c.step_offset, c.step);
    std::vector<uint8_t> expected = Manager();
    for (const auto& [off, v] : c.words) {
      const uint32_t be = __builtin_bswap32(v);
      std::memcpy(&expected[off], &be, 4);
    }
    for (const auto& [off, v] : c.bytes) expected[off] = v;
    const size_t requests = load_request.count() + release.count() + allocate.count();
    EXPECT_EQ(Call(ctx, base(), c.phase, kManager, 27u, 27u).u32(), 1u);
    EXPECT_EQ(Manager(), expected);
    EXPECT_EQ(load_request.count() + release.count() + allocate.count(), requests);
  }
}

TEST_F(LoadPhaseTest, ReturnPhaseReloadsTheNextChoiceAndSlotZeroThenStartsServices) {
  PlaceU32(kManager + 584, 0);  // 0 counts as the start here
  PlaceU32(kManager + 1012, 3);
  PlaceU32(kManager + 1048, 21);
  EXPECT_EQ(Call(ctx, base(), sub_82200878, kManager).u32(), 0u);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.calls()[0].u32(4), 13u);  // the old next choice's slot
  EXPECT_EQ(release.calls()[0].u32(5), 21u);
  EXPECT_EQ(load_request.calls().back().u32(4), 17u);  // the picker's choice 7
  EXPECT_EQ(Step(584), 4u);
  PlaceU8(kManager + 755, 1);
  request_starts = false;
  EXPECT_EQ(Call(ctx, base(), sub_82200878, kManager).u32(), 0u);
  EXPECT_EQ(Step(584), 5u);
  EXPECT_EQ(U8(kManager + 724 + 17), 1);
  request_starts = true;
  EXPECT_EQ(Call(ctx, base(), sub_82200878, kManager).u32(), 1u);  // +755 is still set
  EXPECT_EQ(load_request.calls().back().u32(4), 0u);
  EXPECT_EQ(load_request.calls().back().u32(5), 19u);
  EXPECT_EQ(U8(kManager + 724), 1);
  EXPECT_EQ(Step(584), 28u);
  EXPECT_EQ(Step(592), 1u);
  EXPECT_EQ(U8(kManager + 544 + 28), 1);
  EXPECT_EQ(order.names, (std::vector<std::string>{"make 3", "publish", "bind 3", "make 2",
                                                   "publish", "bind 2", "make 1", "publish",
                                                   "bind 1", "make 0", "publish", "bind 0"}));
  EXPECT_EQ(bind3.calls()[0].u32(3), kManager + 544);
  EXPECT_EQ(bind2.calls()[0].u32(3), kManager);
  EXPECT_EQ(bind0.calls()[0].u32(3), kManager + 577);
  EXPECT_EQ(bind1.calls()[0].u32(3), kManager + 576);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_NE(U32(kServiceTable + 4 * i), 0u);
  EXPECT_EQ(U32(0x82D398E4), 16u);
  EXPECT_EQ(allocate.calls()[0].u32(3), 0x83000000u);
  EXPECT_EQ(allocate.calls()[0].u32(4), 16u);
}

TEST_F(LoadPhaseTest, MenuPhaseCreatesServicesOnceAndLoadsTheNextChoice) {
  PlaceU32(kManager + 1012, 2);
  PlaceU32(kManager + 1048, 18);
  PlaceU32(kServiceTable + 8, 0x83200000);  // service 2 exists already
  EXPECT_EQ(Call(ctx, base(), sub_82200BE0, kManager).u32(), 0u);
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"make 3", "publish", "bind 3", "bind 2", "make 0", "publish",
                                      "bind 0", "make 1", "publish", "bind 1"}));
  EXPECT_EQ(U32(kServiceTable + 8), 0x83200000u);
  EXPECT_EQ(release.calls()[0].u32(4), 12u);
  EXPECT_EQ(load_request.calls()[0].u32(4), 17u);
  EXPECT_EQ(load_request.calls()[0].u32(5), 18u);
  EXPECT_EQ(Step(588), 4u);
  PlaceU8(kManager + 755, 1);
  EXPECT_EQ(Call(ctx, base(), sub_82200BE0, kManager).u32(), 1u);
  EXPECT_EQ(Step(588), 28u);
  EXPECT_EQ(U8(kManager + 724 + 17), 1);
  EXPECT_EQ(allocate.count(), 3u);
}

TEST_F(LoadPhaseTest, MenuPhaseInAnOnlineSessionForcesOrKeepsTheLobbyBackdrop) {
  online = true;
  PlaceU32(kManager + 588, 3);
  PlaceU32(kManager + 1008, 4);
  PlaceU32(kManager + 1012, 5);
  EXPECT_EQ(Call(ctx, base(), sub_82200BE0, kManager).u32(), 0u);
  EXPECT_EQ(U32(kManager + 1016), 5u);
  EXPECT_EQ(U32(kManager + 1012), 20u);
  EXPECT_EQ(load_request.calls().back().u32(4), 30u);

  // With the lobby's slot ready nothing is loaded, and a read that ended earlier finishes the
  // phase in the same call without relocating.
  PlaceU32(kManager + 588, 2);
  PlaceU8(kManager + 745, 1);
  PlaceU8(kManager + 755, 1);
  const size_t requests = load_request.count();
  EXPECT_EQ(Call(ctx, base(), sub_82200BE0, kManager).u32(), 1u);
  EXPECT_EQ(load_request.count(), requests);
  EXPECT_EQ(release.count(), 0u);
  EXPECT_EQ(relocate.count(), 0u);
  EXPECT_EQ(Step(588), 28u);
}

TEST_F(LoadPhaseTest, FlowPhaseLoadsItsSlotAndRelocatingSlot22ResetsTheMarkers) {
  PlaceU32(0x8200D098, 0x3F9E0419);
  PlaceU32(0x82000B30, 0x3DCCCCCD);
  for (uint32_t i = 0; i < 8; ++i) PlaceU32(0x82A59058 + 64 * i + 60, 1);
  PlaceBytes(kManager + 956, "menu", 5);
  PlaceBytes(0x82010E58, "none", 5);
  PlaceU32(kManager + 596, 9);
  EXPECT_EQ(Call(ctx, base(), sub_82200F80, kManager, 22u, 27u).u32(), 0u);
  EXPECT_EQ(load_request.calls()[0].u32(5), 27u);
  PlaceU8(kManager + 755, 1);
  EXPECT_EQ(Call(ctx, base(), sub_82200F80, kManager, 22u, 27u).u32(), 1u);
  EXPECT_EQ(Step(592), 28u);
  EXPECT_EQ(U8(kManager + 724 + 22), 1);
  EXPECT_EQ(U32(kManager + 596), 0u);
  EXPECT_EQ(U8(kManager + 1052), 1);
  EXPECT_EQ(queue_entry.count(), 0u);  // the mode text differs
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t m = 0x82A59058 + 64 * i;
    EXPECT_EQ(U32(m + 24), 0x3F9E0419u);
    EXPECT_EQ(U32(m + 28), 0x3F9E0419u);
    for (uint32_t off : {32u, 36u, 40u, 44u}) EXPECT_EQ(U32(m + off), 0x3DCCCCCDu);
    for (uint32_t off : {48u, 52u, 56u}) EXPECT_EQ(U32(m + off), 0u);
    EXPECT_EQ(U32(m + 60), 4u);
  }
  // A data slot number past the 31 slots is not relocated.
  Call(ctx, base(), sub_82200640, kManager, 31u);
  EXPECT_EQ(relocate.count(), 1u);
}

class BackdropSwitchTest : public LoadPhaseTest {
 protected:
  BackdropSwitchTest() {
    for (uint32_t c = 0; c < 24; ++c) PlaceU32(0x82036AB8 + 4 * c, 0x82110000 + c);
    PlaceU32(kManager + 1008, 3);
    PlaceU32(kManager + 1012, 4);
    PlaceU32(kManager + 1044, 18);
    PlaceU32(kManager + 1048, 21);
  }
  GuestDouble texts{0x821FCC48};
  GuestDouble leave{0x82427C40};
  GuestDouble load{0x82426D00};
};

TEST_F(BackdropSwitchTest, SwapsChoicesAndRecordsTheRingWhichWrapsAfterFive) {
  for (uint32_t n = 0; n < 6; ++n) Call(ctx, base(), sub_82201110, kManager);
  // Choices alternate 4, 3, 4, 3, 4, 3; the sixth switch writes entry 0 again.
  EXPECT_EQ(U32(kManager + 1020), 3u);
  EXPECT_EQ(U32(kManager + 1024), 3u);
  EXPECT_EQ(U32(kManager + 1028), 4u);
  EXPECT_EQ(U32(kManager + 1032), 3u);
  EXPECT_EQ(U32(kManager + 1036), 4u);
  EXPECT_EQ(U32(kManager + 1040), 1u);
  EXPECT_EQ(U32(kManager + 1008), 3u);
  EXPECT_EQ(U32(kManager + 1044), 18u);
  EXPECT_EQ(load.calls()[0].u32(3), 0x82110004u);
  EXPECT_EQ(load.calls()[0].u32(4), 0x82037B08u);
  EXPECT_EQ(leave.calls()[0].u32(3), 0x82037CD0u);
  EXPECT_EQ(texts.calls()[0].u32(3), kData);
  EXPECT_EQ(U32(kManager + 760), 89u);
  EXPECT_EQ(U8(kData + 22397), 1);
  EXPECT_EQ(U8(kData + 22401), 1);
}

TEST_F(BackdropSwitchTest, KeepsTheLobbyBackdropInAnOnlineSession) {
  online = true;
  PlaceU8(kManager + 745, 1);
  PlaceU32(kManager + 1008, 20);
  PlaceU32(kGame + 0x73F58, kGame + 0x360B8);  // not the first race case
  Call(ctx, base(), sub_82201110, kManager);
  EXPECT_EQ(U32(kManager + 1008), 20u);
  EXPECT_EQ(U32(kManager + 1044), 18u);
  EXPECT_EQ(load.calls()[0].u32(3), 0x82110000u + 20);
  EXPECT_EQ(U32(kManager + 760), 89u);

  // First race of a lobby race kind: kept only while the player's race word is 1 or more.
  PlaceU32(kGame + 0x73F58, 0x82000010);
  PlaceU32(kSeries + 16 + 300, 19);
  PlaceU32(0x82A66898 + 32, 2);
  PlaceU32(0x82A66898 + 8, 0x82000100);
  PlaceU32(0x82A66898 + 12, 0);  // the local player at position 1
  PlaceU32(kGame + 0x48EAC + 5956, 1);
  EXPECT_EQ(Call(ctx, base(), sub_821FD810, kManager).u32(), 1u);
  PlaceU32(kGame + 0x48EAC + 5956, 0);
  EXPECT_EQ(Call(ctx, base(), sub_821FD810, kManager).u32(), 0u);
  PlaceU32(kSeries + 16 + 300, 3);
  PlaceU32(kGame + 0x48EAC + 5956, 1);
  EXPECT_EQ(Call(ctx, base(), sub_821FD810, kManager).u32(), 0u);
}

}  // namespace
