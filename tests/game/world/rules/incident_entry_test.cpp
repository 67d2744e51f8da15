// A player's incident entry and the re-arming of its linked record.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

class PlayerIncidentTest : public GuestTest {
 protected:
  PlayerIncidentTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82AB6FA4, 12.5f);
    PlaceF32(0x8200ED80, 3.0f);
    pr = Alloc(19200);
    w = pr + 13696;
    PlaceU32(w, pr);
    PlaceU32(pr + 13280 + 180, pr);
    PlaceF32(pr + 13500, 44.0f);
    linked = Alloc(600);
    PlaceU32(linked + 560, pr);
    PlaceU8(pr + 15480, 2);
    racer = Alloc(7000);
    const uint32_t frame = Alloc(64);
    PlaceU32(racer + 516, frame);
    for (uint32_t i = 0; i < 4; ++i) PlaceF32(frame + 48 + 4 * i, 1.0f + i);
    entry_block = Alloc(16);
    for (uint32_t a = w + 976; a < w + 1024; a += 4) PlaceU32(a, 0x6B6B6B6B);
  }
  void Enter(uint32_t description) { Call(ctx, base(), sub_820D2028, w, description); }

  uint32_t pr = 0, w = 0, linked = 0, racer = 0, entry_block = 0;
  GuestDouble ended{0x820ABA98};
  GuestDouble incident_step{0x820D1B78};
  GuestDouble follow_start{0x820ADAF8};
  GuestDouble racer_of{0x8223D0B0, [this](PPCContext& c, uint8_t*) { SetResult(c, racer); }};
  GuestDouble new_entry{0x820ADEA0, [this](PPCContext& c, uint8_t*) { SetResult(c, entry_block); }};
};

TEST_F(PlayerIncidentTest, WithoutDescriptionAndWithoutLink) {
  PlaceU8(pr + 13280 + 186, 1);
  Enter(0);
  EXPECT_EQ(U8(pr + 13280 + 188), 1u) << "the pending mark";
  EXPECT_EQ(ended.calls()[0].u32(3), pr + 13280);
  EXPECT_EQ(F32(w + 976), 0.0f);
  EXPECT_EQ(U32(w + 988), 0x6B6B6B6Bu) << "left as it was";
  EXPECT_EQ(U32(w + 992), 0u);
  EXPECT_EQ(U32(w + 996), 0x6B6B6B6Bu);
  EXPECT_EQ(U8(w + 1014), 0u);
  EXPECT_EQ(incident_step.calls()[0].u32(4), w + 976);
  EXPECT_EQ(U32(w + 1056), 1u);
  EXPECT_EQ(U32(w + 1068), 1u);
  EXPECT_EQ(F32(w + 1060), 44.0f);
  EXPECT_EQ(follow_start.count(), 0u);

  // Excluded: the mark, but no entry.
  PlaceU32(pr + 13520, 3);
  PlaceU8(pr + 13280 + 188, 0);
  Enter(0);
  EXPECT_EQ(U8(pr + 13280 + 188), 1u);
  EXPECT_EQ(U32(w + 1056), 1u);
}

TEST_F(PlayerIncidentTest, DescriptionCopiedAndLinkReArmed) {
  PlaceU32(w + 1072, linked);
  const uint32_t d = Alloc(48), value_record = Alloc(496);
  for (uint32_t i = 0; i < 48; ++i) PlaceU8(d + i, static_cast<uint8_t>(i + 1));
  PlaceU8(d + 37, 1);
  PlaceU32(d + 28, value_record);
  PlaceU8(value_record + 487, 0xFD);
  Enter(d);
  for (uint32_t i = 0; i < 48; ++i) EXPECT_EQ(U8(w + 976 + i), U8(d + i)) << i;
  EXPECT_EQ(follow_start.calls()[0].u32(3), linked);
  EXPECT_EQ(follow_start.calls()[0].u32(4), d);
  EXPECT_EQ(racer_of.calls()[0].u32(4), 2u);
  EXPECT_EQ(U32(linked + 564), racer);
  EXPECT_EQ(U8(linked + 282), 1u);
  EXPECT_EQ(F32(linked + 284), 12.5f);
  for (uint32_t copy : {304u, 320u, 480u}) EXPECT_EQ(F32(linked + copy + 12), 4.0f);
  EXPECT_EQ(U32(linked + 544), 1u);
  EXPECT_EQ(U8(linked + 283), 1u);
  EXPECT_EQ(U32(linked + 552), 0u);
  EXPECT_EQ(U8(linked + 556), 1u);
  EXPECT_EQ(U32(entry_block + 4), 0u);
  EXPECT_EQ(U32(linked + 296), 0xFFFFFFFDu);
}

TEST_F(PlayerIncidentTest, NetworkRacerTakesTheDeadlineBranch) {
  PlaceU32(w + 1072, linked);
  PlaceU8(racer + 6904, 1);
  const uint32_t d = Alloc(48), value_record = Alloc(496);
  PlaceU32(d + 28, value_record);
  PlaceU8(value_record + 487, 7);
  Enter(d);
  EXPECT_EQ(U32(entry_block + 4), 2u);
  EXPECT_EQ(U32(linked + 552), 2u);
  EXPECT_EQ(F32(linked + 292), 15.5f);
  EXPECT_EQ(U32(linked + 296), 0u) << "the description's fields are ignored";
}

}  // namespace
