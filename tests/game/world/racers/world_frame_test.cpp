// A whole world frame for one view: the order of its steps, the clear's flags and the mirrored
// drawing of the player's model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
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

class WorldFrameTest : public GuestTest {
 protected:
  WorldFrameTest() {
    PlaceF32(0x82000B30, 0.25f);
    racer = Alloc(19200);
    PlaceF32(racer + 36, 2.0f);
    for (uint32_t k = 0; k < 9; ++k) {
      PlaceF32(0x82010FFC + 4 * k, 100.0f + k);  // the normal set and most of the mirrored one
    }
    PlaceF32(0x8200FD90, 7.0f);
    PlaceF32(0x8201103C, 50.0f);  // the mirrored set's first value
    for (uint32_t address :
         {0x821480B0u, 0x8215E7D8u, 0x8216A7B8u, 0x82150920u, 0x8217EA50u, 0x82381838u,
          0x820BFF80u, 0x820B60C0u, 0x820B0BD8u, 0x82150F90u, 0x8212BB98u, 0x821475B0u,
          0x82160440u, 0x8216B048u, 0x820B0CF0u, 0x8232F1B8u, 0x820C8E48u, 0x82150950u,
          0x82150858u, 0x820E35C8u, 0x8232DA90u}) {
      doubles.push_back(
          std::make_unique<GuestDouble>(address, [this, address](PPCContext& c, uint8_t* b) {
            char name[16];
            snprintf(name, sizeof name, "%08X", address);
            calls.push_back(name);
            if (address == 0x82381838) flags.push_back(c.r6.u32);
            if (address == 0x8232DA90) SetResult(c, racer);
            if (address == 0x820E35C8) {
              drawn.push_back({rex::LoadF32(b, racer + 36), float(rex::LoadU8(b, 0x82A492F5)),
                               rex::LoadF32(b, racer + 172)});
            }
          }));
    }
  }
  std::vector<std::string> Run(int32_t slot) {
    calls.clear();
    Call(ctx, base(), sub_820E3C28, 0x82AB6F80u, slot);
    EXPECT_EQ(U32(0x8281E3F0), 0xFFFFFFFFu);
    return calls;
  }
  uint32_t racer = 0;
  std::vector<std::unique_ptr<GuestDouble>> doubles;
  std::vector<std::string> calls;
  std::vector<uint32_t> flags;
  std::vector<std::vector<float>> drawn;
};

TEST_F(WorldFrameTest, TheStepsRunInTheirOrderAndAFullClearIsConsumed) {
  PlaceU32(0x82923E0C, 1);
  const std::vector<std::string> expected = {
      "821480B0", "8215E7D8", "8232DA90", "8216A7B8", "82150920", "8217EA50",
      "82381838", "820BFF80", "820B60C0", "820B0BD8", "82150F90", "8212BB98",
      "821475B0", "82160440", "8216B048", "820B0CF0", "820BFF80", "820BFF80",
      "820C8E48", "8212BB98", "82150950", "82150858"};
  EXPECT_EQ(Run(0), expected);
  Run(0);
  EXPECT_EQ(flags, (std::vector<uint32_t>{0x3F, 0x30}));
  EXPECT_EQ(U32(0x82923E0C), 0u);
  // Without a player the racer list is not asked.
  auto none = Run(-1);
  EXPECT_EQ(std::count(none.begin(), none.end(), "8232DA90"), 0);
}

TEST_F(WorldFrameTest, WithTheSwitchOnTheModelIsDrawnMirroredThenNormally) {
  const uint32_t record = Alloc(32);
  PlaceU32(0x825E6858, record);
  PlaceU8(record + 28, 1);
  const auto calls_made = Run(0);
  EXPECT_EQ(drawn, (std::vector<std::vector<float>>{{-2.0f, 1.0f, 50.0f}, {2.0f, 0.0f, 108.0f}}));
  EXPECT_EQ(F32(racer + 36), 2.0f);
  EXPECT_EQ(U8(racer + 171), 1);
  EXPECT_EQ(U8(0x82A492F5), 0);
  EXPECT_EQ(std::count(calls_made.begin(), calls_made.end(), "8232F1B8"), 1);
  // The switch's off byte stops both.
  drawn.clear();
  PlaceU8(0x825E5880, 1);
  const auto off = Run(0);
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(std::count(off.begin(), off.end(), "8232F1B8"), 0);
}

}  // namespace
