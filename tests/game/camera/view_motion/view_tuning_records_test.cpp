// The five view tuning records published as named variables and withdrawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kFlag = 0x82AB1F94;
constexpr uint32_t kRegistryWord = 0x82D14EC0;

class ViewTuningRecordsTest : public GuestTest {
 protected:
  ViewTuningRecordsTest() {
    holder = Alloc(16);
    PlaceU32(kRegistryWord, holder);
    PlaceF32(0x82000B30, 0.0625f);
    PlaceText(0x82044604, "cam/");
    for (uint32_t k = 0; k < 4; ++k) PlaceText(0x8204461C + 13 * k, "s" + std::to_string(k));
    PlaceText(0x82044BE8, "short");
  }
  void PlaceText(uint32_t a, const std::string& s) { PlaceBytes(a, s.c_str(), s.size() + 1); }
  std::string Text(uint32_t a) const {
    std::string s;
    for (uint8_t c = U8(a); c != 0; c = U8(++a)) s.push_back(static_cast<char>(c));
    return s;
  }
  void Call(PPCFunc* f) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = 0x40000000;  // the caller's behaviour, not read
    f(ctx, base());
  }
  uint32_t holder = 0;
  GuestDouble registrations{0x82351720, [](PPCContext& c, uint8_t* b) {
                              // The count travels on the stack.
                              rex::StoreU32(b, 0x40100000, rex::LoadU32(b, c.r1.u32 + 0x54));
                            }};
  GuestDouble withdrawals{0x82350C88};
};

TEST_F(ViewTuningRecordsTest, RegistersThirtyThreeFloatsOnceAndWithdrawsThem) {
  PlaceU32(0x40100000, 0xFFFF);
  Call(sub_822DC240);
  ASSERT_EQ(registrations.count(), 33u);
  EXPECT_EQ(U8(kFlag), 1);
  EXPECT_EQ(U32(0x40100000), 0u);
  const uint32_t first_order[] = {8, 12, 4, 0, 16, 20, 24};
  const uint32_t names[] = {0x82044C20, 0x82044C30, 0x82044C34, 0x82044C48,
                            0x82044C58, 0x82044C68, 0x82044C88};
  for (uint32_t k = 0; k < 4; ++k) {
    for (uint32_t i = 0; i < 7; ++i) {
      const GuestCall& c = registrations.calls()[7 * k + i];
      EXPECT_EQ(c.u32(3), holder + 4);
      EXPECT_EQ(c.u32(4), 0x82AB1E78 + 28 * k + first_order[i]) << k << " " << i;
      EXPECT_EQ(c.u32(5), names[i]);
      EXPECT_EQ(c.u32(6), 0x82AB1EE8 + 34 * k);
      EXPECT_EQ(c.u32(7), 0x82044BF4u);
      EXPECT_EQ(c.u32(8) & 0xFF, 0u);
      EXPECT_EQ(c.f[1], 0.0625);
      EXPECT_EQ(c.f[2], 0.0625);
    }
    EXPECT_EQ(Text(0x82AB1EE8 + 34 * k), "cam/s" + std::to_string(k));
  }
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(registrations.calls()[28 + i].u32(4), 0x82694B78 + first_order[i]);
    EXPECT_EQ(registrations.calls()[28 + i].u32(6), 0x82AB1F70u);
  }
  EXPECT_EQ(Text(0x82AB1F70), "cam/short");

  Call(sub_822DC240);
  EXPECT_EQ(registrations.count(), 33u);

  Call(sub_822DC5E0);
  ASSERT_EQ(withdrawals.count(), 33u);
  std::multiset<uint32_t> registered, withdrawn;
  for (const GuestCall& c : registrations.calls()) registered.insert(c.u32(4));
  for (const GuestCall& c : withdrawals.calls()) withdrawn.insert(c.u32(4));
  EXPECT_EQ(withdrawn, registered);
  EXPECT_EQ(withdrawals.calls()[5].u32(4), 0x82AB1E78u + 24);  // +24 before +20
  EXPECT_EQ(U8(kFlag), 0);
  EXPECT_EQ(Text(0x82AB1F70), "cam/short");

  Call(sub_822DC5E0);
  EXPECT_EQ(withdrawals.count(), 33u);
}

TEST_F(ViewTuningRecordsTest, WithdrawingWithoutRegistrationCallsNothing) {
  Call(sub_822DC5E0);
  EXPECT_EQ(withdrawals.count(), 0u);
}

TEST_F(ViewTuningRecordsTest, LongGroupNameIsCutToItsBuffer) {
  // The byte after the last buffer belongs to the view tuning block's claim.
  PlaceText(0x82044604, std::string(40, 'p'));
  PlaceU8(0x82AB1F70 + 34, 0x5A);
  Call(sub_822DC240);
  for (uint32_t group : {0x82AB1EE8u, 0x82AB1EE8u + 34 * 3, 0x82AB1F70u})
    EXPECT_EQ(Text(group), std::string(33, 'p')) << std::hex << group;
  EXPECT_EQ(U8(0x82AB1F70 + 34), 0x5A);
  EXPECT_EQ(U8(kFlag), 1);
}

}  // namespace
