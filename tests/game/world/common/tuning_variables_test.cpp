// Registration and release of the race world's further tuning variables, global and per player.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kRegistryWord = 0x82D14EC0;

struct Registration {
  uint32_t variable, name1, name2, name3, flag;
  double low, high;
  uint32_t elements;
  std::string text;  // the third name as text
};

class TuningVariablesTest : public GuestTest {
 protected:
  TuningVariablesTest()
      : register_(0x82351720,
                  [this](PPCContext& c, uint8_t*) {
                    std::string text;
                    for (uint32_t a = c.r7.u32; U8(a) != 0 && text.size() < 64; ++a)
                      text += char(U8(a));
                    registered.push_back({c.r4.u32, c.r5.u32, c.r6.u32, c.r7.u32, c.r8.u32,
                                          c.f1.f64, c.f2.f64, U32(c.r1.u32 + 0x54), text});
                    EXPECT_EQ(c.r3.u32, registry + 4);
                  }),
        unregister_(0x82350C88, [this](PPCContext& c, uint8_t*) {
          EXPECT_EQ(c.r3.u32, registry + 4);
          released.push_back(c.r4.u32);
        }) {
    PlaceF32(kZero, 0.0f);
    registry = Alloc(16);
    PlaceU32(kRegistryWord, registry);
  }
  uint32_t registry = 0;
  std::vector<Registration> registered;
  std::vector<uint32_t> released;

 private:
  GuestDouble register_, unregister_;
};

TEST_F(TuningVariablesTest, GlobalSetIsRegisteredAndReleasedInTableOrder) {
  PlaceF32(0x8200FA80, 1.25f);
  PlaceF32(0x8200F990, 2.5f);
  PlaceF32(0x8200FA40, 3.75f);
  sub_820AC4F0(ctx, base());
  const uint32_t variables[] = {0x825E1F30, 0x825E1F34, 0x825E1F38,
                                0x825E1F3C, 0x825E1F4C, 0x825E1F5C};
  const uint32_t names[] = {0x8200FAD4, 0x8200FAAC, 0x8200FA84, 0x8200FA60, 0x8200FA44, 0x8200FA1C};
  const double highs[] = {0, 0, 0, 1.25, 2.5, 3.75};
  ASSERT_EQ(registered.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const Registration& r = registered[i];
    EXPECT_EQ(r.variable, variables[i]);
    EXPECT_EQ(r.name1, names[i]);
    EXPECT_EQ(r.name2, 0x8200FAF4u);
    EXPECT_EQ(r.name3, 0x8200D8E0u);
    EXPECT_EQ(r.flag & 0xFF, 0u);
    EXPECT_EQ(r.low, 0.0);
    EXPECT_EQ(r.high, highs[i]);
    EXPECT_EQ(r.elements & 0xFF, i < 3 ? 0u : 4u);
  }
  sub_820AC678(ctx, base());
  EXPECT_EQ(released, std::vector<uint32_t>(std::begin(variables), std::end(variables)));
}

class PlayerVariablesTest : public TuningVariablesTest {
 protected:
  PlayerVariablesTest()
      : players_(0x8232DA90,
                 [this](PPCContext& c, uint8_t*) { SetResult(c, c.r4.u32 == 0 ? first : second); }),
        decode_(0x82347540, [this](PPCContext& c, uint8_t*) {
          // The name's low byte as a one-letter name.
          PlaceU8(c.r4.u32, static_cast<uint8_t>('A' + (c.r3.u64 & 0xF)));
          PlaceU8(c.r4.u32 + 1, 0);
        }) {
    const char format[] = "car-%s";
    PlaceBytes(0x8200FB88, format, sizeof format);
    PlaceU8(0x828BA56F, 1);
    first = Alloc(19200);
    second = Alloc(19200);
    object = Alloc(0xC4);
    rex::StoreU64(base(), first + 0x3C30, 1);
    rex::StoreU64(base(), second + 0x3C30, 2);
    PlaceU8(second + 0x3C78, 1);
    PlaceU32(0x82CDFFE8, 2);
    for (uint32_t k = 0; k < 9; ++k) PlaceU32(first + 0x3470 + 4 * k, 0x100 + k);
  }
  void Register(uint32_t player) {
    ctx.r3.u64 = object;
    ctx.r4.u64 = player;
    sub_820AC9F0(ctx, base());
  }
  void Release() {
    ctx.r3.u64 = object;
    sub_820ACB98(ctx, base());
  }
  uint32_t first = 0, second = 0, object = 0;

 private:
  GuestDouble players_, decode_;
};

TEST_F(PlayerVariablesTest, RegisteredUnderThePlayersNameAndReleasedOnce) {
  Register(second);
  ASSERT_EQ(registered.size(), 3u);
  const uint32_t offsets[] = {0x94, 0x98, 0xA0};
  const uint32_t names[] = {0x8200FB48, 0x8200FB24, 0x8200FB00};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(registered[i].variable, object + offsets[i]);
    EXPECT_EQ(registered[i].name1, names[i]);
    EXPECT_EQ(registered[i].name2, 0x8200FB6Cu);
    EXPECT_EQ(registered[i].text, "car-C");
    EXPECT_EQ(registered[i].elements & 0xFF, 0u);
  }
  EXPECT_EQ(U8(object + 0xC1), 1);
  Release();
  Release();
  EXPECT_EQ(released, (std::vector<uint32_t>{object + 0x94, object + 0x98, object + 0xA0}));
  EXPECT_EQ(U8(object + 0xC1), 0);
}

TEST_F(PlayerVariablesTest, SecondPlayerWithTheFirstOnesNameSharesItsValues) {
  rex::StoreU64(base(), second + 0x3C30, 1);
  PlaceU8(object + 0xC1, 0x55);
  Register(second);
  EXPECT_TRUE(registered.empty());
  for (uint32_t k = 0; k < 9; ++k) EXPECT_EQ(U32(object + 0x90 + 4 * k), 0x100 + k);
  EXPECT_EQ(U8(object + 0xC1), 0x55);
  // The first player itself registers under the name.
  PlaceU8(object + 0xC1, 0);
  Register(first);
  EXPECT_EQ(registered.size(), 3u);
  // With a single local player the names are not compared.
  registered.clear();
  PlaceU32(0x82CDFFE8, 1);
  Register(second);
  EXPECT_EQ(registered.size(), 3u);
}

TEST_F(PlayerVariablesTest, NothingHappensWhileRegistrationsAreOff) {
  PlaceU8(0x828BA56F, 0);
  Register(second);
  Release();
  EXPECT_TRUE(registered.empty());
  EXPECT_TRUE(released.empty());
  EXPECT_EQ(U8(object + 0xC1), 0);
}

}  // namespace
