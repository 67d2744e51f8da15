// The NAT data manager: opening slots, client reports of the connection manager, the reset on
// a watched change behind its gate, and the slot pass with acknowledgement, resend, time-out
// and players who left.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kSlotOf = 0x82500800;
constexpr uint32_t kWatch = 0x82500804;
constexpr uint32_t kSlotResult = 0x82500808;
constexpr uint32_t kConnectionResult = 0x8250080C;
constexpr uint32_t kGate = 0x82500810;
constexpr float kTimeOut = 4.75f;

class NatUpdateTest : public GuestTest {
 protected:
  NatUpdateTest()
      : slot_of_(kSlotOf,
                 [this](PPCContext& c, uint8_t*) {
                   uint32_t found = 0;
                   for (uint32_t j = 0; j < 6; ++j) {
                     if (U32(Slot(j) + 12) == c.r4.u32) found = Slot(j);
                   }
                   SetResult(c, found);
                 }),
        watch_(kWatch, [this](PPCContext& c, uint8_t*) { SetResult(c, watched_); }),
        present_(0x823656F8,
                 [this](PPCContext& c, uint8_t*) {
                   SetResult(c, c.r4.u32 == 0x300 ? 0 : 0x40000000 + c.r4.u32);
                 }),
        stamp_(0x822199A8),
        reset_(0x8236B190),
        complete_(0x82370EA0, [](PPCContext& c, uint8_t*) { SetResult(c, 0x77); }),
        slot_result_(kSlotResult),
        connection_result_(kConnectionResult) {
    nat_ = Alloc(460);
    for (uint32_t i = 0; i < 460; ++i) PlaceU8(nat_ + i, 0xDB);
    const uint32_t table = Alloc(16);
    PlaceU32(table, kSlotOf);
    PlaceU32(nat_, table);
    manager_ = Alloc(16);
    PlaceU32(nat_ + 4, manager_);
    watched_object_ = Alloc(16);
    const uint32_t watch_table = Alloc(160);
    PlaceU32(watched_object_, watch_table);
    PlaceU32(watch_table + 4 * 39, kWatch);
    PlaceU32(nat_ + 8, watched_object_);
    PlaceU32(nat_ + 12, kSlotResult);
    PlaceU32(nat_ + 16, kConnectionResult);
    PlaceU32(nat_ + 20, 0);
    PlaceU8(nat_ + 437, 0);
    PlaceU32(nat_ + 448, 0x82B00000);
    PlaceU32(nat_ + 452, 5);
    PlaceF32(0x8204670C, kTimeOut);
    for (uint32_t j = 0; j < 6; ++j) PlaceU32(Slot(j) + 12, 0xFFFFFFFF);
  }
  uint32_t Slot(uint32_t j) const { return nat_ + 44 + 56 * j; }
  void Update(float time, uint32_t tick) {
    Call(ctx, base(), sub_82372638, nat_, time, 0xDB, tick);
  }
  uint32_t nat_ = 0, manager_ = 0, watched_object_ = 0;
  uint32_t watched_ = 5;
  uint32_t list_ = 0, player_a_ = 0, player_b_ = 0;
  GuestDouble slot_of_, watch_, present_, stamp_, reset_, complete_, slot_result_,
      connection_result_;
};

TEST_F(NatUpdateTest, OpeningTakesTheFirstFreeSlotUntilAllSixAreTaken) {
  PlaceU32(Slot(0) + 12, 0x100);
  EXPECT_EQ(Call(ctx, base(), sub_823725A0, nat_, 0x200).u32(), 0x77u);
  EXPECT_EQ(U32(Slot(1)), 4u);
  EXPECT_EQ(U32(Slot(1) + 4), 0xFFFFFFFFu);
  EXPECT_EQ(U32(Slot(1) + 8), 1u);
  EXPECT_EQ(U32(Slot(1) + 12), 0x200u);
  EXPECT_EQ(U32(Slot(1) + 16), 0x00FF00FFu);
  EXPECT_EQ(U16(Slot(1) + 20), 0xFFFF);
  EXPECT_EQ(U32(Slot(1) + 24), 0xFFFFFFFFu);
  EXPECT_EQ(U32(Slot(1) + 28), 0xFFFFFFFFu);
  for (uint32_t b : {32u, 33u, 34u}) EXPECT_EQ(U8(Slot(1) + b), 0);
  EXPECT_EQ(U32(Slot(1) + 40), 0u);
  ASSERT_EQ(complete_.count(), 1u);
  EXPECT_EQ(complete_.calls()[0].u32(3), nat_);
  EXPECT_EQ(complete_.calls()[0].u32(4), 0x200u);
  Call(ctx, base(), sub_823725A0, nat_, 0xFFFFFFFF);
  EXPECT_EQ(U32(Slot(2) + 8), 0u) << "opened without a player";
  // A slot opened without a player stays free: the next player takes it.
  for (uint32_t id = 0x400; id < 0x404; ++id) Call(ctx, base(), sub_823725A0, nat_, id);
  EXPECT_EQ(U32(Slot(2) + 12), 0x400u);
  EXPECT_EQ(complete_.count(), 6u);
  Call(ctx, base(), sub_823725A0, nat_, 0x500);
  EXPECT_EQ(complete_.count(), 6u) << "a seventh player finds no slot";
}

TEST_F(NatUpdateTest, ClientReportsMoveOpenedSlots) {
  GuestDouble clients(0x82587570, [this](PPCContext& c, uint8_t*) { SetResult(c, list_); });
  GuestDouble by_name(0x82365C40, [this](PPCContext& c, uint8_t* b) {
    const std::string name(reinterpret_cast<const char*>(b + c.r4.u32));
    SetResult(c, name == "ana" ? player_a_ : name == "bo" ? player_b_ : 0);
  });
  player_a_ = Alloc(16);
  PlaceU32(player_a_ + 8, 0x200);
  player_b_ = Alloc(16);
  PlaceU32(player_b_ + 8, 0x201);
  list_ = Alloc(8 + 3 * 176);
  PlaceU32(list_, 3);
  auto client = [&](uint32_t i, const char* name, uint32_t status, uint32_t address) {
    const uint32_t c = list_ + 8 + 176 * i;
    PlaceU32(c, address);
    PlaceBytes(c + 72, name, std::string(name).size() + 1);
    PlaceU32(c + 136, status);
  };
  client(0, "ana", 3, 0x0A000005);
  client(1, "bo", 5, 0x0A000006);
  client(2, "cy", 3, 0x0A000007);
  for (uint32_t j = 0; j < 2; ++j) {
    PlaceU32(Slot(j) + 12, 0x200 + j);
    PlaceU32(Slot(j) + 40, 0);
    PlaceU32(Slot(j) + 8, 1);
    PlaceU32(Slot(j) + 44, 0xDB);
    PlaceU32(Slot(j) + 48, 0xDB);
    PlaceU8(Slot(j) + 33, 0);
    PlaceU8(Slot(j) + 34, 0);
  }
  Update(10.5f, 321);
  EXPECT_EQ(U32(Slot(0) + 40), 2u);
  EXPECT_EQ(U32(Slot(0) + 44), 1000u);
  EXPECT_EQ(U32(Slot(0) + 48), 0x0A000005u);
  EXPECT_EQ(F32(Slot(0) + 52), 10.5f);
  ASSERT_EQ(stamp_.count(), 1u);
  EXPECT_EQ(stamp_.calls()[0].u32(3), Slot(0) + 16);
  EXPECT_EQ(stamp_.calls()[0].u32(4), 5u);
  EXPECT_EQ(stamp_.calls()[0].u32(5), 321u);
  EXPECT_EQ(stamp_.calls()[0].u32(6), 1u);
  EXPECT_EQ(U32(Slot(1) + 40), 4u);
  EXPECT_EQ(U32(Slot(1) + 8), 3u);
  ASSERT_EQ(connection_result_.count(), 2u);
  const auto& ok = connection_result_.calls()[0];
  EXPECT_EQ(ok.u32(3), 1u);
  EXPECT_EQ(ok.u32(4), 0x200u);
  EXPECT_EQ(ok.u32(5), 0x0A000005u);
  EXPECT_EQ(ok.u32(6), 1000u);
  EXPECT_EQ(connection_result_.calls()[1].u32(3), 0u);
  EXPECT_EQ(connection_result_.calls()[1].u32(4), 0x201u);

  // Reported again: slots not in state 0 do not move.
  client(0, "ana", 5, 0x0A000005);
  Update(11.0f, 322);
  EXPECT_EQ(U32(Slot(0) + 40), 2u);
  EXPECT_EQ(connection_result_.count(), 2u);

  // Stopped, or no connection manager: nothing, not even for a player who left.
  PlaceU32(Slot(2) + 12, 0x300);
  PlaceU32(Slot(2) + 40, 0);
  for (int variant = 0; variant < 2; ++variant) {
    PlaceU8(nat_ + 437, variant == 0 ? 1 : 0);
    PlaceU32(nat_ + 448, variant == 0 ? 0x82B00000 : 0);
    Update(12.0f, 323);
    EXPECT_EQ(U32(Slot(2) + 12), 0x300u);
  }
  PlaceU32(nat_ + 448, 0x82B00000);
  list_ = 0;
  Update(12.0f, 323);
  EXPECT_EQ(U32(Slot(2) + 12), 0x300u) << "no client list";
}

TEST_F(NatUpdateTest, SlotPassAcknowledgementResendTimeOutAndLeaving) {
  GuestDouble clients(0x82587570, [this](PPCContext& c, uint8_t*) { SetResult(c, list_); });
  list_ = Alloc(8);
  PlaceU32(list_, 0);
  struct SlotCase {
    uint32_t id, state;
    uint8_t acknowledged, resend;
    float sent;
    uint32_t state_after, result_after;
    std::vector<uint32_t> reports;  // ok values passed to the slot result function
  };
  const SlotCase cases[] = {
      {0x200, 2, 1, 0, 19.0f, 3, 2, {1}},
      {0x201, 2, 0, 1, 10.0f, 2, 1, {}},           // resent at 20, not timed out
      {0x202, 2, 0, 0, 15.25f, 4, 3, {0}},         // exactly the time-out
      {0x203, 2, 1, 0, 10.0f, 4, 3, {1, 0}},       // reached and timed out in one pass
      {0x300, 2, 0, 0, 19.0f, 0xFFFFFFFF, 4, {}},  // left the session
      {0x204, 3, 0, 0, 0.0f, 3, 1, {}},
  };
  for (uint32_t j = 0; j < 6; ++j) {
    const SlotCase& c = cases[j];
    PlaceU32(Slot(j) + 12, c.id);
    PlaceU32(Slot(j) + 40, c.state);
    PlaceU32(Slot(j) + 8, 1);
    PlaceU8(Slot(j) + 33, c.acknowledged);
    PlaceU8(Slot(j) + 34, c.resend);
    PlaceF32(Slot(j) + 52, c.sent);
    PlaceU32(Slot(j) + 44, 1000);
    PlaceU32(Slot(j) + 48, 0x0A000000 + j);
  }
  Update(20.0f, 77);
  std::vector<std::vector<uint32_t>> reports(6);
  for (const auto& call : slot_result_.calls()) {
    const uint32_t j = call.u32(5) - 0x0A000000;
    ASSERT_LT(j, 6u);
    EXPECT_EQ(call.u32(4), cases[j].id);
    EXPECT_EQ(call.u32(6), 1000u);
    reports[j].push_back(call.u32(3));
  }
  for (uint32_t j = 0; j < 6; ++j) {
    const SlotCase& c = cases[j];
    EXPECT_EQ(U32(Slot(j) + 40), c.state_after) << j;
    EXPECT_EQ(U32(Slot(j) + 8), c.result_after) << j;
    EXPECT_EQ(reports[j], c.reports) << j;
  }
  EXPECT_EQ(U32(Slot(4) + 12), 0xFFFFFFFFu);
  ASSERT_EQ(stamp_.count(), 1u);
  EXPECT_EQ(stamp_.calls()[0].u32(3), Slot(1) + 16);
  EXPECT_EQ(stamp_.calls()[0].u32(5), 77u);
  EXPECT_EQ(U8(Slot(1) + 34), 0);
  EXPECT_EQ(F32(Slot(1) + 52), 20.0f);
}

TEST_F(NatUpdateTest, WatchedChangeResetsBehindTheGate) {
  GuestDouble clients(0x82587570, [this](PPCContext& c, uint8_t*) { SetResult(c, list_); });
  list_ = Alloc(8);
  PlaceU32(list_, 0);
  uint32_t open = 0;
  GuestDouble gate(kGate, [&](PPCContext& c, uint8_t*) { SetResult(c, open); });
  Update(1.0f, 1);
  EXPECT_EQ(reset_.count(), 0u);
  watched_ = 6;
  PlaceU32(nat_ + 20, kGate);
  PlaceU32(nat_ + 24, 0xAB);
  Update(1.0f, 1);
  EXPECT_EQ(reset_.count(), 0u);
  EXPECT_EQ(U32(nat_ + 452), 5u) << "a closed gate keeps the old value to try again";
  EXPECT_EQ(gate.calls()[0].u32(3), 0xABu);
  open = 1;
  Update(1.0f, 1);
  ASSERT_EQ(reset_.count(), 1u);
  EXPECT_EQ(reset_.calls()[0].u32(3), nat_);
  EXPECT_EQ(U32(nat_ + 452), 6u);
  PlaceU32(nat_ + 20, 0);
  watched_ = 7;
  Update(1.0f, 1);
  EXPECT_EQ(reset_.count(), 2u) << "without a gate the reset is immediate";
}

}  // namespace
