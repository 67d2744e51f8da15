// State-image control: reset and set-up.
#include <gtest/gtest.h>

#include <cstring>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t C = 0x8281FA54;

class StateImageControlTest : public GuestTest {
 protected:
  void Fill(uint8_t v) { std::memset(rex::GuestToHost(base(), C), v, 36); }
};

TEST_F(StateImageControlTest, ResetClearsOnlyTheEnableWordAndActiveByte) {
  Fill(0x7C);
  ctx.r3.u64 = C;
  sub_820F9520(ctx, base());
  for (uint32_t o = 0; o < 36; ++o) {
    EXPECT_EQ(U8(C + o), (o < 4 || o == 8) ? 0 : 0x7C) << o;
  }
}

TEST_F(StateImageControlTest, SetUp) {
  GuestDouble store(0x823241B8);
  PlaceF32(0x82000B30, 0.625f);
  const uint32_t host = Alloc(16), object = Alloc(0x100);
  PlaceU32(0x828BA538, host);
  PlaceU32(host + 4, object);
  const struct {
    const char* what;
    uint8_t front_end;
    uint32_t chained;
    uint8_t fifty;
    bool disabled;
    uint32_t rate;
  } cases[] = {{"front end byte set", 1, 0, 1, false, 50},
               {"chained word set", 0, 5, 0, false, 60},
               {"both clear", 0, 0, 0, true, 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(0x7C);
    PlaceU8(C + 8, 1);
    PlaceU8(0x82A52FD4, c.front_end);
    PlaceU32(object + 0xC4, c.chained);
    PlaceU8(0x82821794, c.fifty);
    ctx.r3.u64 = C;
    sub_820F9530(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 1u);
    EXPECT_EQ(U32(C), c.disabled ? 0u : 0x7C7C7C7Cu);
    EXPECT_EQ(U8(C + 8), c.disabled ? 0 : 1);
    EXPECT_EQ(U32(C + 4), c.rate);
    for (uint32_t o : {9u, 10u, 11u}) EXPECT_EQ(U8(C + o), 0) << o;
    for (uint32_t o : {16u, 20u, 28u}) EXPECT_EQ(U32(C + o), 0xFFFFFFFFu) << o;
    EXPECT_EQ(F32(C + 24), 0.625f);
    EXPECT_EQ(U32(C + 12), 0x7C7C7C7Cu);
    EXPECT_EQ(U32(C + 32), 0x7C7C7C7Cu) << "the next record is not touched";
    EXPECT_EQ(store.calls().back().u32(3), 0x82AFE440u);
    EXPECT_EQ(store.calls().back().u32(4), c.disabled ? 0u : 1u);
  }
}

}  // namespace
