// Start values of the globals from the initialisers at 0x825C5E38 to 0x825C6630: every row's
// global after its initialiser ran, the exit functions registered, the audio library's lock, and
// the byte converted from a float product.
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/globals/start_values_fixture.h"

namespace {

using namespace globals_test;

TEST_F(StartValueTest, GlobalsFrom825C5E38) {
  const std::vector<Row> rows = {
      {sub_825C5E38, 0x82AB2050, Op::kProduct, 0x826950E8, 0x8200ED80},
      {sub_825C5E58, 0x82AB203C, Op::kProduct, 0x826950E8, 0x82044498},
      {sub_825C5F10, 0x82AB2034, Op::kProduct, 0x82695144, 0x820444B4},
      {sub_825C5FE0, 0x82AB2014, Op::kCopy, 0x82AB2020, 0},
      {sub_825C6010, 0x82AB204C, Op::kDifference, 0x82695828, 0x82695824},
      {sub_825C6030, 0x82AB201C, Op::kDifference, 0x82695838, 0x82695834},
      {sub_825C6070, 0x82D13068, Op::kProduct, 0x82695AD8, 0x8202C504},
      {sub_825C60B0, 0x82D13074, Op::kDifference, 0x82695B30, 0x8200F9A0},
      {sub_825C60D0, 0x82AB6F7C, Op::kDifference, 0x82695B34, 0x82044EF0},
      {sub_825C6148, 0x82AB6F70, Op::kDifference, 0x82695B34, 0x82D13060},
      {sub_825C6238, 0x82D14A84, Op::kByte, 0, 0},
      {sub_825C6238, 0x82D14ABC, Op::kByte, 0, 0},
      {sub_825C6238, 0x82D14AF4, Op::kByte, 0, 0},
      {sub_825C6238, 0x82D14B2C, Op::kByte, 0, 0},
      {sub_825C6238, 0x82D14B64, Op::kByte, 0, 0},
      {sub_825C6238, 0x82D14B9C, Op::kByte, 0, 0},
      {sub_825C6238, 0x82D14BD4, Op::kByte, 0, 0},
      {sub_825C6238, 0x82D14C0C, Op::kByte, 0, 0},
      {sub_825C6238, 0x82D14C44, Op::kByte, 0, 0},
      {sub_825C6238, 0x82D14C7C, Op::kByte, 0, 0},
      {sub_825C62A0, 0x82D38574, Op::kProduct, 0x82697AB8, 0x820466B4},
      {sub_825C6320, 0x82D2AE84, Op::kCopy, 0x82697B8C, 0},
      {sub_825C6358, 0x82D3856C, Op::kProduct, 0x82697B84, 0x8204692C},
      {sub_825C6378, 0x82D2AE80, Op::kDifference, 0x82697B84, 0x82D3856C},
      {sub_825C6480, 0x826980EC, Op::kWord, 0, 0},
      {sub_825C6480, 0x826980F0, Op::kWord, 0, 0},
      {sub_825C6480, 0x826980F4, Op::kWord, 0, 0},
      {sub_825C6480, 0x826980F8, Op::kWord, 0, 0},
      {sub_825C6480, 0x826980FC, Op::kByte, 0, 0},
      {sub_825C6480, 0, Op::kExit, 0x825C6990, 0},
      {sub_825C6570, 0, Op::kExit, 0x825C6A38, 0},
      {sub_825C6630, 0x826AE2C4, Op::kWord, 0xFFFFFFFF, 0},  // lock count: free
      {sub_825C6630, 0x826AE2CC, Op::kWord, 0, 0},           // owning thread: none
      {sub_825C6630, 0, Op::kExit, 0x825C6B10, 0},
  };
  PlaceU32(0x826AE2B0, 0x13579BDF);
  PlaceU8(0x826980FD, 0x5A);
  RunAndCheck(rows);
  EXPECT_EQ(U32(0x826AE2B0), 0x13579BDFu) << "the lock object's own word is left";
  EXPECT_EQ(U8(0x826980FD), 0x5A);
}

// The product converts toward zero to 64 bits, saturating, and its lowest byte is stored.
TEST_F(StartValueTest, ByteFromAProductKeepsTheLowBitsOfTheTruncatedInteger) {
  struct Case {
    float a;
    uint8_t byte;
  };
  const Case cases[] = {
      {120.28f, 0x2C},   // 300.7 -> 300
      {-0.6f, 0xFF},     // -1.5 -> -1
      {NAN, 0x00},       // -> 0x8000000000000000
      {4.0e19f, 0xFF},   // 1e20 -> 0x7FFFFFFFFFFFFFFF
      {-4.0e19f, 0x00},  // -1e20 -> 0x8000000000000000
      {102.4f, 0x00},    // 256
  };
  PlaceF32(0x82044FD4, 2.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    PlaceF32(0x82695ADC, c.a);
    PlaceU8(0x82D13078, 0xA5);
    FillVolatileRegisters(ctx);
    sub_825C6188(ctx, base());
    EXPECT_EQ(U8(0x82D13078), c.byte);
  }
  PlaceF32(0x82695ADC, 120.28f);
  sub_825C6188(ctx, base());
  EXPECT_EQ(U32(ctx.r1.u32 - 16), 0u);
  EXPECT_EQ(U32(ctx.r1.u32 - 12), 300u) << "the integer below the stack pointer";
}

}  // namespace
