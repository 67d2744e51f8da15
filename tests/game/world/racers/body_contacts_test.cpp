// Effects of a contact between two racer bodies: bursts by magnitude and mode, vibration of the
// local players and the sound by the sides' kinds.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kSet = 0x827A7DD0;

class BodyContactsTest : public GuestTest {
 protected:
  BodyContactsTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200DBEC, 10.0f);  // no bursts at or below
    PlaceF32(0x8200DBF0, 30.0f);  // the full 24 from here
    PlaceF32(0x8200FD2C, 1.0f);
    PlaceF32(0x8200FA80, 20.0f);
    PlaceF32(0x8200FD30, 0.5f);
    PlaceF32(0x8200D6F0, 9.0f);
    PlaceF32(0x8200FA40, 100.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200D594, 0.01f);
    PlaceF32(0x8200D6EC, 0.5f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF64(0x8200ED30, -1.0);
    PlaceF64(0x8200F9C0, 0.0);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF32(0x82009594, 5.0f);
    contact = Alloc(48);
    for (uint32_t i = 0; i < 2; ++i) {
      bodies[i] = Alloc(6920);
      racers[i] = Alloc(19200);
      sides[i] = Alloc(16);
      PlaceU32(bodies[i] + 6912, racers[i]);
      PlaceU32(bodies[i] + 516, Alloc(64));
      PlaceU32(bodies[i] + 2660, Alloc(256));
      PlaceU32(bodies[i] + 2664, Alloc(2700));
      PlaceU32(sides[i] + 8, bodies[i]);
      PlaceU32(racers[i] + 15328, 1);
    }
    PlaceU32(contact + 0x24, sides[0]);
    PlaceU32(contact + 0x28, sides[1]);
    PlaceVec3(U32(bodies[0] + 516), 1.0f, 0.0f, 0.0f);
    for (uint32_t address : {0x820BF410u, 0x820CCD28u, 0x8215FAC8u, 0x822CE270u}) {
      quiet.push_back(std::make_unique<GuestDouble>(address));
    }
  }
  void Run(float magnitude, uint8_t mode) {
    PlaceF32(contact + 0x20, magnitude);
    PlaceU8(contact + 0x2D, mode);
    bursts.clear();
    styles.clear();
    shakes.clear();
    sounds.clear();
    GuestDouble point(0x820A5CE0, [this](PPCContext& c, uint8_t* b) {
      rex::StoreVec3(b, c.r3.u32,
                     c.r4.u32 == bodies[0] ? rex::Vec3f{2, 0, 0} : rex::Vec3f{0, 0, 0});
    });
    GuestDouble burst(0x820B3600, [&](PPCContext& c, uint8_t*) { bursts.push_back(c.r8.u32); });
    GuestDouble single(0x820B1C70, [&](PPCContext& c, uint8_t*) { styles.push_back(c.r7.u32); });
    GuestDouble shake(0x8210F560, [&](PPCContext& c, uint8_t*) {
      shakes.push_back(static_cast<float>(c.f2.f64));
    });
    GuestDouble sound(0x822BB310, [&](PPCContext& c, uint8_t* b) {
      sounds.push_back(rex::LoadU32(b, c.r4.u32));
    });
    Call(ctx, base(), sub_820E0288, kSet, bodies[0], bodies[1], contact);
  }
  uint32_t contact = 0, bodies[2] = {}, racers[2] = {}, sides[2] = {};
  std::vector<std::unique_ptr<GuestDouble>> quiet;
  std::vector<uint32_t> bursts, styles, sounds;
  std::vector<float> shakes;
};

TEST_F(BodyContactsTest, BurstsFollowTheMagnitudeAndMode) {
  struct Case {
    float magnitude;
    uint8_t mode;
    std::vector<uint32_t> counts, styles;
  };
  const Case cases[] = {{10.0f, 0, {}, {}},   {15.5f, 0, {5}, {}},  {40.0f, 0, {24}, {}},
                        {10.0f, 2, {10}, {}}, {40.0f, 2, {34}, {}}, {40.0f, 1, {}, {5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.magnitude << " mode " << int(c.mode));
    Run(c.magnitude, c.mode);
    EXPECT_EQ(bursts, c.counts);
    EXPECT_EQ(styles, c.styles);
  }
  // A marked body adds the style-2 burst above its threshold.
  PlaceU8(bodies[1] + 599, 1);
  Run(25.0f, 0);
  EXPECT_EQ(styles, std::vector<uint32_t>{2});
}

TEST_F(BodyContactsTest, OnlyLocalPlayersShakeAndTheSoundFollowsTheKinds) {
  PlaceF32(bodies[0] + 188, 6.0f);
  PlaceU32(racers[0] + 15328, 0);
  Run(15.0f, 0);
  // The normal from body 2's point to body 1's is +x; body 1's first axis is +x: a = -1.
  EXPECT_EQ(shakes, std::vector<float>{-1.0f});
  EXPECT_EQ(sounds, std::vector<uint32_t>{7});
  struct Case {
    uint8_t kind1, kind2, marked;
    uint32_t sound;
  };
  for (const Case& c : {Case{2, 2, 0, 3}, Case{2, 2, 1, 15}, Case{0, 2, 0, 4}, Case{1, 0, 1, 18}}) {
    PlaceU8(sides[0] + 0xC, c.kind1);
    PlaceU8(sides[1] + 0xC, c.kind2);
    PlaceU8(bodies[0] + 599, c.marked);
    Run(5.0f, 0);
    EXPECT_EQ(sounds, std::vector<uint32_t>{c.sound});
  }
  PlaceF32(bodies[0] + 188, 1.0f);
  Run(5.0f, 0);
  EXPECT_TRUE(sounds.empty());
}

}  // namespace

namespace {

// A body against a placed object of kind 7 (object number 5) at clock 50.
class PlacedObjectContactTest : public BodyContactsTest {
 protected:
  PlacedObjectContactTest() {
    PlaceF32(0x8200D550, 1.0f);
    PlaceF32(0x8200F984, 3.0f);
    PlaceF32(0x82846660, 50.0f);
    object = Alloc(660);
    def = Alloc(80);
    entry = Alloc(192);
    PlaceU32(object + 640, def);
    PlaceU16(def + 0x40, 5);
    PlaceF32(0x82CD31A0 + 20, 10.0f);
  }
  std::vector<uint32_t> Hit(float speed) {
    PlaceF32(bodies[0] + 188, speed);
    std::vector<uint32_t> seen;
    GuestDouble point(0x820A5CE0, [](PPCContext&, uint8_t*) {});
    GuestDouble sound_entry(0x822D4E40, [&](PPCContext& c, uint8_t*) {
      seen.push_back(c.r4.u32);
      SetResult(c, 0x4000);
    });
    GuestDouble fill(0x822BC0B0, [&](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(rex::LoadU32(b, c.r4.u32), 33u);
      seen.push_back(100 + (c.r8.u32 & 0xFF));  // the hit byte
    });
    GuestDouble queue(0x822C8768, [](PPCContext&, uint8_t*) {});
    GuestDouble none(0x822D4DE8, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
    Call(ctx, base(), sub_820E0FB0, kSet, bodies[0], object, contact, entry);
    return seen;
  }
  uint32_t object = 0, def = 0, entry = 0;
};

TEST_F(PlacedObjectContactTest, AHitCountsOnceThenTwiceAndWaitsForTheNextHit) {
  // Each call: the sound entry of the old state, the request with the hit byte, and when hit
  // the entry of the new state.
  EXPECT_EQ(Hit(2.0f), (std::vector<uint32_t>{0, 100}));  // too slow: only the sound
  EXPECT_EQ(Hit(4.0f), (std::vector<uint32_t>{0, 101, 1}));
  EXPECT_EQ(U8(def + 0x43), 1);
  EXPECT_EQ(F32(0x82CD31A0 + 20), 50.0f);
  EXPECT_EQ(Hit(4.0f), (std::vector<uint32_t>{1, 100}));  // within one of the last hit
  PlaceF32(0x82846660, 51.0f);
  EXPECT_EQ(Hit(4.0f), (std::vector<uint32_t>{1, 101, 2}));
  PlaceF32(0x82846660, 52.0f);
  Hit(4.0f);
  EXPECT_EQ(U8(def + 0x43), 2);
}

}  // namespace
