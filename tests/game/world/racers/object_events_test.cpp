// Event bits of a simulation object: the hit event with its colour blend, sound and vibration,
// the burst, the pending sub-events and the routines that always run.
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
using rex::ppc::Call;
using Names = std::vector<std::string>;

constexpr uint32_t kSet = 0x827A7DD0;

class ObjectEventsTest : public GuestTest {
 protected:
  ObjectEventsTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x82AB6FA4, 100.0f);
    PlaceF32(0x8200ED80, 2.0f);
    object = Alloc(24240);
    events = Alloc(12970);
    player = Alloc(19200);
    weights = Alloc(16);
    PlaceU32(object + 2664, events);
    PlaceU32(object + 2660, Alloc(160));
    PlaceU32(object + 14720, player);
    PlaceF32(object + 4516, 0.5f);
    PlaceU32(object + 6916, 1);
    PlaceU32(player + 19168, 1);
    for (uint32_t k = 0; k < 4; ++k) {
      PlaceF32(0x825E6A10 + 4 * k, 1.0f);
      PlaceF32(0x825E6A20 + 16 + 4 * k, 3.0f);
    }
  }
  void Run() {
    order.names.clear();
    sounds.clear();
    const auto named = [&](const char* name) { return order.Recorder(name); };
    GuestDouble hit(0x820CDD50, named("hit"));
    GuestDouble flagged(0x820CB148, named("flagged"));
    GuestDouble burst(0x820DF810, named("burst"));
    GuestDouble pending(0x820C9710, order.Recorder("pending", [&](PPCContext& c, uint8_t*) {
      sounds.push_back(100 + c.r5.u32);
    }));
    GuestDouble fill(0x822BC1D0, order.Recorder("sound", [&](PPCContext& c, uint8_t* b) {
      sounds.push_back(rex::LoadU32(b, c.r4.u32));
    }));
    GuestDouble queue(0x822C8720, named("queue"));
    GuestDouble shake(0x8210F560, named("shake"));
    GuestDouble follow(0x820B3C98, named("follow"));
    GuestDouble final_routine(0x820C9CC0, named("final"));
    Call(ctx, base(), sub_820DFDA8, kSet, object, weights);
  }
  uint32_t object = 0, events = 0, player = 0, weights = 0;
  CallOrder order;
  std::vector<uint32_t> sounds;
};

TEST_F(ObjectEventsTest, WithoutEventsOnlyTheLastRoutinesRun) {
  Run();
  EXPECT_EQ(order.names, (Names{"follow", "final"}));
}

TEST_F(ObjectEventsTest, AHitEventPlaysOnceWithItsSoundOrBlend) {
  struct Case {
    const char* name;
    int8_t mode;
    uint32_t kind;
    float last_event;
    Names calls;
    std::vector<uint32_t> sounds;
    bool blended;
  };
  const Case cases[] = {
      {"mode 1, long ago",
       1,
       0,
       0.0f,
       {"hit", "sound", "queue", "shake", "shake", "follow", "final"},
       {27},
       false},
      {"mode 1, recent: blend, no sound",
       1,
       0,
       99.0f,
       {"hit", "shake", "shake", "follow", "final"},
       {},
       true},
      {"mode 5, kind 4", 5, 4, 0.0f, {"hit", "sound", "queue", "follow", "final"}, {29}, false},
      {"mode 5, kind 2", 5, 2, 0.0f, {"hit", "sound", "queue", "follow", "final"}, {28}, false},
      {"mode 9: queued without an id", 9, 0, 0.0f, {"hit", "queue", "follow", "final"}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU8(object + 624, static_cast<uint8_t>(c.mode));
    PlaceU32(object + 19632, c.kind);
    PlaceF32(object + 24228, c.last_event);
    PlaceF32(kSet + 0x763C0, -1.0f);
    PlaceU8(events + 12893, 0x08);
    Run();
    EXPECT_EQ(order.names, c.calls);
    EXPECT_EQ(sounds, c.sounds);
    EXPECT_EQ(F32(kSet + 0x763C0), c.blended ? 2.0f : -1.0f);  // 1 + (3 - 1) / 2
    EXPECT_EQ(U8(events + 12893), 0);
  }
}

TEST_F(ObjectEventsTest, TheBurstAndPendingSubEventsAreConsumedInOrder) {
  PlaceU8(events + 12893, 0x07);
  PlaceU8(events + 12895 + 2, 1);
  PlaceU8(events + 12895 + 6, 3);
  Run();
  EXPECT_EQ(order.names, (Names{"flagged", "burst", "pending", "pending", "follow", "final"}));
  EXPECT_EQ(sounds, (std::vector<uint32_t>{102, 106}));
  EXPECT_EQ(U8(events + 12893), 0x06);  // the flagged bits stay
  EXPECT_EQ(U8(events + 12895 + 6), 2);
}

}  // namespace
