// Start values of the globals from the initialisers at 0x825C39E8 to 0x825C4500: every row's
// global after its initialiser ran, the two static arrays of sound objects element by element,
// and the construction of the audio system object in its order.
#include <gtest/gtest.h>

#include <string>

#include "game/core/globals/start_values_fixture.h"

namespace {

using namespace globals_test;
using morvane::test::CallOrder;
using morvane::test::SetResult;

constexpr uint32_t kSoundObjectTable = 0x8200ED6C;

TEST_F(StartValueTest, GlobalsFrom825C39E8) {
  const std::vector<Row> rows = {
      {sub_825C39E8, 0x82A5C88C, Op::kProduct, 0x825F8318, 0x82039BA8},
      {sub_825C3A28, 0x82A5C880, Op::kQuotient, 0x82000B34, 0x825F8320},
      {sub_825C3A68, 0x82AA33D4, Op::kProduct, 0x825F8808, 0x82039EC8},
      {sub_825C3AC8, 0x82AA33D8, Op::kDifference, 0x825F8860, 0x82039F98},
      {sub_825C3B60, 0x82A66810, Op::kDifference, 0x825F8864, 0x82A66824},
      {sub_825C3BE8, 0x82AA8BF8, Op::kProduct, 0x825F9128, 0x8203BEE4},
      {sub_825C3C08, 0x82AA8C14, Op::kSum, 0x825F916C, 0x82000B38},
      {sub_825C3C28, 0x82AA8C1C, Op::kDifference, 0x825F9180, 0x8203C7F8},
      {sub_825C3C80, 0x82AA8BF4, Op::kProduct, 0x825F9184, 0x820063D8},
      {sub_825C3CC0, 0x82AA54C0, Op::kDifference, 0x825F9184, 0x82AA8BF0},
      {sub_825C3CE0, 0x82AA54D4, Op::kQuotient, 0x82000B34, 0x825F9194},
      {sub_825C3D50, 0x82AA54D0, Op::kDifference, 0x825F900C, 0x825F9010},
      {sub_825C3DF0, 0x82AB1A60, Op::kProduct, 0x825FB708, 0x8202C504},
      {sub_825C3EE8, 0x82AB11D0, Op::kQuotient, 0x82000B34, 0x825FB774},
      {sub_825C4078, 0x82AB136C, Op::kByte, 0, 0},
      {sub_825C4078, 0x82AB14CC, Op::kByte, 0, 0},
      {sub_825C4078, 0x82AB162C, Op::kByte, 0, 0},
      {sub_825C4078, 0x82AB178C, Op::kByte, 0, 0},
      {sub_825C4078, 0x82AB18EC, Op::kByte, 0, 0},
      {sub_825C4078, 0x82AB1A4C, Op::kByte, 0, 0},
      {sub_825C4408, 0x82AB1E20, Op::kSum, 0x8268E53C, 0x82000B38},
      {sub_825C4448, 0x82AB1E0C, Op::kDifference, 0x8268E554, 0x820439F8},
      {sub_825C4468, 0x82AB1E04, Op::kCopy, 0x8268E55C, 0},
      {sub_825C44C0, 0x82AB1E00, Op::kDifference, 0x8268E554, 0x82AB1E14},
      {sub_825C4500, 0x82AB1E10, Op::kWord, 0x00000004, 0},
  };
  PlaceU32(0x8268E568, 0x40000001);  // times 4, modulo 2^32
  RunAndCheck(rows);
}

// Array A: 100 elements of 28 bytes get their class table and a cleared flag, nothing else; the
// byte one past the end is untouched.
TEST_F(StartValueTest, SoundObjectArrayAGetsTableAndFlagOnly) {
  constexpr uint32_t kArray = 0x82AAF9A0, kEnd = kArray + 100 * 28;
  for (uint32_t a = kArray - 4; a < kEnd + 4; ++a) PlaceU8(a, 0x5A);
  FillVolatileRegisters(ctx);
  sub_825C41B8(ctx, base());
  for (uint32_t e = kArray; e < kEnd; e += 28) {
    EXPECT_EQ(U32(e), kSoundObjectTable) << std::hex << "element 0x" << e;
    EXPECT_EQ(U8(e + 12), 0) << std::hex << "element 0x" << e;
    for (uint32_t o : {4u, 11u, 13u, 27u}) EXPECT_EQ(U8(e + o), 0x5A) << std::hex << e + o;
  }
  EXPECT_EQ(U32(kArray - 4), 0x5A5A5A5Au);
  EXPECT_EQ(U8(0x82AB0490), 0x5A);
}

// Array B: per element the flag, the class table, both triples through the element function
// (as the iterator applies it) and four floats of the image's one.
TEST_F(StartValueTest, SoundObjectArrayBBuildsItsTriples) {
  constexpr uint32_t kArray = 0x82AB1A64;
  const float one = 0.987654f, zero = 0.0123f;
  PlaceF32(0x82000B34, one);
  PlaceF32(0x82000B30, zero);
  for (uint32_t a = kArray; a < kArray + 5 * 68 + 4; ++a) PlaceU8(a, 0x5A);
  GuestDouble triple(0x822A0000, [](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r3.u32, rex::LoadU32(b, 0x82000B34));
    rex::StoreU32(b, c.r3.u32 + 4, rex::LoadU32(b, 0x82000B30));
    rex::StoreU32(b, c.r3.u32 + 8, rex::LoadU32(b, 0x82000B30));
  });
  FillVolatileRegisters(ctx);
  sub_825C4348(ctx, base());

  ASSERT_EQ(triple.count(), 10u);
  for (uint32_t k = 0; k < 5; ++k) {
    const uint32_t e = kArray + 68 * k;
    SCOPED_TRACE(::testing::Message() << "element " << k);
    EXPECT_EQ(triple.calls()[2 * k].u32(3), e + 20);
    EXPECT_EQ(triple.calls()[2 * k + 1].u32(3), e + 32);
    EXPECT_EQ(U32(e), kSoundObjectTable);
    EXPECT_EQ(U8(e + 12), 0);
    for (uint32_t o : {20u, 32u}) {
      EXPECT_EQ(F32(e + o), one);
      EXPECT_EQ(F32(e + o + 4), zero);
      EXPECT_EQ(F32(e + o + 8), zero);
    }
    for (uint32_t o : {52u, 56u, 60u, 64u}) EXPECT_EQ(F32(e + o), one) << "float +" << o;
    for (uint32_t o : {4u, 11u, 13u, 19u, 44u, 51u}) EXPECT_EQ(U8(e + o), 0x5A) << "byte +" << o;
  }
  EXPECT_EQ(U32(kArray + 5 * 68), 0x5A5A5A5Au);
}

// The two members built first, then the class tables, then the last member; the initialiser
// answers what the last constructor answered.
TEST_F(StartValueTest, AudioSystemObjectIsBuiltInOrder) {
  PlaceU32(0x825FB780, kUnset);
  PlaceU32(0x82679844, kUnset);
  CallOrder order;
  auto tables = [this](const std::string& name) {
    return [this, name](PPCContext&, uint8_t*) {
      const bool set = U32(0x825FB780) == 0x82043868u && U32(0x82679844) == 0x82042344u;
      EXPECT_EQ(set, name == "last") << name;
    };
  };
  GuestDouble voices(0x822CBE40, order.Recorder("voices", tables("voices")));
  GuestDouble first(0x822D08B0, order.Recorder("first", tables("first")));
  GuestDouble last(0x822D0960, order.Recorder("last", [&](PPCContext& c, uint8_t* b) {
    tables("last")(c, b);
    SetResult(c, 0x1234);
  }));
  FillVolatileRegisters(ctx);
  sub_825C3F68(ctx, base());
  EXPECT_EQ(order.names, (std::vector<std::string>{"voices", "first", "last"}));
  EXPECT_EQ(voices.calls().at(0).u32(3), 0x825FB788u);
  EXPECT_EQ(first.calls().at(0).u32(3), 0x8264D3C8u);
  EXPECT_EQ(last.calls().at(0).u32(3), 0x826798F0u);
  EXPECT_EQ(ctx.r3.u64, 0x1234u);
  EXPECT_EQ(U32(0x825FB780), 0x82043868u);
  EXPECT_EQ(U32(0x82679844), 0x82042344u);
}

}  // namespace
