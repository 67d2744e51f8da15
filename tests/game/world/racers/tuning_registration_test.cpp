// Start-up of the race world's tuning block: initial values and the named-variable
// registrations.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kBlock = 0x8276F8E8;
constexpr uint32_t kRegisterFloat = 0x82351720;
constexpr uint32_t kRegisterInteger = 0x823514F8;
constexpr uint32_t kRegistryWord = 0x82D14EC0;
constexpr uint32_t kGroupWords = 0x825E1EDC;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;

struct Registration {
  bool is_float;
  GuestCall call;
  uint8_t stack_byte;
  uint32_t word_288_at_call;
};

using TuningRegistrationTest = GuestTest;

TEST_F(TuningRegistrationTest, EveryWordIsSetThenSeventyOneAreRegistered) {
  // Each group text and the common text are distinct addresses; the constants are distinct
  // inexact floats.
  for (uint32_t g = 0; g < 9; ++g) PlaceU32(kGroupWords + 4 * g, 0x82100000 + 0x10 * g);
  const uint32_t holder = Alloc(64);
  PlaceU32(kRegistryWord, holder);
  PlaceF32(kZero, 0.0625f);
  PlaceF32(kOne, 1.03125f);
  PlaceF32(0x8200F97C, 224.7f);
  PlaceF32(0x8200F978, 228.3f);
  PlaceF32(0x8200F9BC, 0.1f);
  PlaceF32(0x8200ED84, -3.3f);  // a name string's address: not read as a value
  PlaceF32(0x8200ED80, 7.7f);
  for (uint32_t off = 0; off <= 288; off += 4) PlaceU32(kBlock + off, 0xDEADDEAD);

  // Each registration in order: which routine, its index among that routine's calls, the
  // stack byte and the last word as it was at the call.
  struct Seen {
    bool is_float;
    size_t index;
    uint8_t stack_byte;
    uint32_t word_288;
  };
  std::vector<Seen> order_seen;
  size_t floats = 0, integers = 0;
  auto recorder = [&](bool is_float) {
    return [&, is_float](PPCContext& c, uint8_t* b) {
      order_seen.push_back({is_float, is_float ? floats++ : integers++,
                            rex::LoadU8(b, c.r1.u32 + 0x57), rex::LoadU32(b, kBlock + 288)});
    };
  };
  GuestDouble register_float(kRegisterFloat, recorder(true));
  GuestDouble register_integer(kRegisterInteger, recorder(false));
  ctx.r3.u64 = kBlock;
  sub_820A63B8(ctx, base());
  std::vector<Registration> seen;
  for (const Seen& x : order_seen) {
    const GuestCall& call =
        x.is_float ? register_float.calls()[x.index] : register_integer.calls()[x.index];
    seen.push_back({x.is_float, call, x.stack_byte, x.word_288});
  }

  ASSERT_EQ(seen.size(), 71u);
  EXPECT_EQ(register_float.count(), 67u);
  EXPECT_EQ(register_integer.count(), 4u);

  // Initial values: floats from their constants, the integers 0, 0, 5, 0.
  EXPECT_EQ(F32(kBlock + 0), 0.1f);
  EXPECT_EQ(F32(kBlock + 4), 1.03125f);
  EXPECT_EQ(F32(kBlock + 72), 0.0625f);
  EXPECT_EQ(F32(kBlock + 148), 7.7f);
  EXPECT_EQ(F32(kBlock + 284), 7.7f);
  EXPECT_EQ(F32(kBlock + 288), 1.03125f);
  EXPECT_EQ(U32(kBlock + 164), 0u);
  EXPECT_EQ(U32(kBlock + 168), 5u);
  EXPECT_EQ(U32(kBlock + 172), 0u);
  EXPECT_EQ(U32(kBlock + 176), 0u);
  EXPECT_EQ(F32(kBlock + 224), 224.7f);
  EXPECT_EQ(F32(kBlock + 228), 228.3f);

  std::set<uint32_t> offsets;
  std::vector<uint32_t> order;
  for (const Registration& r : seen) {
    const uint32_t offset = r.call.u32(4) - kBlock;
    offsets.insert(offset);
    order.push_back(offset);
    EXPECT_EQ(r.word_288_at_call, U32(kBlock + 288)) << "stores come first";
    EXPECT_EQ(r.call.u32(3), holder + 4);
    EXPECT_EQ(r.call.u32(7), 0x82100080u) << "the common text";
    EXPECT_EQ(r.stack_byte, 0);
    EXPECT_EQ(r.is_float, offset < 164 || offset > 176) << offset;
    if (r.is_float) {
      const bool ranged = offset == 284;
      EXPECT_EQ(r.call.u32(8) & 0xFF, ranged ? 2u : 0u) << offset;
      EXPECT_EQ(r.call.f[1], 0.0625) << offset;
      EXPECT_EQ(r.call.f[2], ranged ? double{1.03125f} : 0.0625) << offset;
    } else {
      EXPECT_EQ(r.call.u32(8), 0u);
      EXPECT_EQ(r.call.u32(9), 0u);
      EXPECT_EQ(r.call.u32(10), 0u);
    }
  }
  EXPECT_EQ(offsets.size(), 71u);
  EXPECT_EQ(offsets.count(224), 0u);
  EXPECT_EQ(offsets.count(228), 0u);

  // Registration order is not offset order in three places; names and groups go with it.
  struct Row {
    uint32_t order, offset, name, group;
  } rows[] = {
      {1, 0, 0x8200F94C, 3},    {10, 36, 0x8200F868, 0},  {19, 116, 0x8200F758, 1},
      {20, 120, 0x8200F730, 1}, {21, 72, 0x8200F718, 1},  {37, 152, 0x8200F504, 2},
      {38, 144, 0x8200F4E8, 2}, {43, 172, 0x8200F3E0, 2}, {44, 168, 0x8200F398, 2},
      {57, 232, 0x8200F010, 5}, {71, 288, 0x8200ED84, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.order);
    const GuestCall& call = seen[row.order - 1].call;
    EXPECT_EQ(order[row.order - 1], row.offset);
    EXPECT_EQ(call.u32(5), row.name);
    EXPECT_EQ(call.u32(6), 0x82100000 + 0x10 * row.group);
  }
}

}  // namespace
