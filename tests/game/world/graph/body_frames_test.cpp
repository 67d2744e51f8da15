// Records by name and the transforms between a body's frame and the world.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kStrcmp = 0x8259CCE0;

class NamedRecordTest : public GuestTest {
 protected:
  uint32_t Text(const char* s) {
    const uint32_t at = Alloc(static_cast<uint32_t>(std::strlen(s)) + 1);
    PlaceBytes(at, s, std::strlen(s) + 1);
    return at;
  }
};

TEST_F(NamedRecordTest, FindsTheFirstRecordOfTheName) {
  // strcmp as the C runtime has it: 0 for equal texts.
  GuestDouble strcmp(kStrcmp, [](PPCContext& c, uint8_t* b) {
    const char* x = reinterpret_cast<const char*>(b + c.r3.u32);
    const char* y = reinterpret_cast<const char*>(b + c.r4.u32);
    SetResult(c, static_cast<uint64_t>(static_cast<int64_t>(std::strcmp(x, y))));
  });
  const uint32_t names[4] = {Text("wheel"), Text("body"), Text("body"), Text("wing")};
  const uint32_t entries = Alloc(16 * 4), table = Alloc(16);
  for (uint32_t i = 0; i < 4; ++i) {
    PlaceU32(entries + 16 * i, 0xE0E0E0E0);
    PlaceU32(entries + 16 * i + 8, names[i]);
  }
  PlaceU32(table + 12, entries);
  const uint32_t body = Text("body"), missing = Text("bod");
  struct Case {
    const char* what;
    int32_t count;
    uint32_t name;
    uint32_t result;
    size_t compares;
  } cases[] = {
      {"the first of two equal names", 4, body, names[1], 2},
      {"the last entry", 4, Text("wing"), names[3], 4},
      {"no match", 4, missing, 0, 4},
      {"only within the count", 3, Text("wing"), 0, 3},
      {"an empty table", 0, body, 0, 0},
      {"a negative count", -2, body, 0, 0},
  };
  size_t before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(table + 8, static_cast<uint32_t>(c.count));
    ctx.r3.u64 = table;
    ctx.r4.u64 = c.name;
    sub_820A58C8(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.result);
    ASSERT_EQ(strcmp.count() - before, c.compares);
    for (size_t i = before; i < strcmp.count(); ++i) {
      EXPECT_EQ(strcmp.calls()[i].u32(3), names[i - before]);  // the record's name first
      EXPECT_EQ(strcmp.calls()[i].u32(4), c.name);
    }
    before = strcmp.count();
  }
}

// A body with its world frame behind the word +516.
class BodyFrameTest : public GuestTest {
 protected:
  BodyFrameTest() {
    body = Alloc(560);
    world = Alloc(64);
    PlaceU32(body + 516, world);
    frame = Alloc(64);
    out = Alloc(16);
    point = Alloc(16);
  }
  void SetMatrix(uint32_t m, const float (&rows)[4][4]) {
    for (uint32_t r = 0; r < 4; ++r)
      for (uint32_t c = 0; c < 4; ++c) PlaceF32(m + 16 * r + 4 * c, rows[r][c]);
  }
  void ExpectOut(float x, float y, float z) {
    EXPECT_EQ(F32(out), x);
    EXPECT_EQ(F32(out + 4), y);
    EXPECT_EQ(F32(out + 8), z);
  }
  void Run(void (*routine)(PPCContext&, uint8_t*), uint32_t r3, uint32_t r4, uint32_t r5) {
    ctx.r3.u64 = r3;
    ctx.r4.u64 = r4;
    ctx.r5.u64 = r5;
    routine(ctx, base());
  }

  uint32_t body = 0, world = 0, frame = 0, out = 0, point = 0;
};

TEST_F(BodyFrameTest, FrameSetterKeepsTheInverseAndPointsRoundTrip) {
  // A quarter turn about y with a translation; the fourth words are markers.
  SetMatrix(frame, {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {3, 5, 7, 0}});
  for (uint32_t r = 0; r < 4; ++r) PlaceU32(frame + 16 * r + 12, 0xF0000000 + r);
  Run(sub_820A5940, body, frame, 0);
  for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(U32(world + i), U32(frame + i)) << i;
  const float inverse[4][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {7, -5, -3}};
  for (uint32_t r = 0; r < 4; ++r)
    for (uint32_t c = 0; c < 3; ++c) EXPECT_EQ(F32(body + 112 + 16 * r + 4 * c), inverse[r][c]);
  EXPECT_EQ(U32(body + 124), 0xF0000000u);
  EXPECT_EQ(U32(body + 140), 0xF0000001u);
  EXPECT_EQ(U32(body + 156), 0xF0000002u);
  EXPECT_EQ(U32(body + 172), 0xF0000002u);  // row 3 takes the frame's word +44

  PlaceVec3(point, 1, 2, 3);
  Run(sub_820A5B58, body, point, out);
  ExpectOut(6, 7, 6);
  EXPECT_EQ(U32(out + 12), 0xF0000003u);
  PlaceU32(point + 12, 0x11111111);
  Run(sub_820A5A90, body, out, point);
  EXPECT_EQ(F32(point), 1.0f);
  EXPECT_EQ(F32(point + 4), 2.0f);
  EXPECT_EQ(F32(point + 8), 3.0f);
  EXPECT_EQ(U32(point + 12), 0xF0000002u);

  // Directions leave out the translation and the fourth word.
  PlaceVec3(point, 1, 2, 3);
  PlaceU32(out + 12, 0x22222222);
  Run(sub_820A5C20, body, point, out);
  ExpectOut(-3, 2, 1);
  EXPECT_EQ(U32(out + 12), 0x22222222u);
  PlaceVec3(point, 0, 0, 0);
  Run(sub_820A5C20, body, point, out);
  ExpectOut(0, 0, 0);
}

TEST_F(BodyFrameTest, PointTransformAddsTheTranslationSecond) {
  // x = ((1 * 1 + 2^24) + 1 * 1) + 0: each 1 is lost to rounding; summing the products first
  // would give 2^24 + 2.
  SetMatrix(world, {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {16777216.0f, 0, 0, 0}});
  PlaceVec3(point, 1, 1, 0);
  Run(sub_820A5B58, body, point, out);
  EXPECT_EQ(F32(out), 16777216.0f);
}

TEST_F(BodyFrameTest, PointRateAddsTheTurnAboutThePosition) {
  SetMatrix(world, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 0}});
  PlaceU32(world + 60, 0xABCDEF01);
  PlaceVec3(body + 176, 1, 2, 3);
  struct Case {
    const char* what;
    float w[3], p[3];
    float expected[3];
  } cases[] = {
      {"a turn about z", {0, 0, 2}, {11, 0, 0}, {1, 4, 3}},
      {"every axis",
       {1, 2, 3},
       {12, -1, 4},
       {1 + (2 * 4 - 3 * -1), 2 + (3 * 2 - 1 * 4), 3 + (1 * -1 - 2 * 2)}},
      {"no turn", {0, 0, 0}, {-5, 8, 1}, {1, 2, 3}},
      {"at the position", {4, 5, 6}, {10, 0, 0}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceVec3(body + 208, c.w[0], c.w[1], c.w[2]);
    PlaceVec3(point, c.p[0], c.p[1], c.p[2]);
    Run(sub_820A5CE0, out, body, point);
    ExpectOut(c.expected[0], c.expected[1], c.expected[2]);
    EXPECT_EQ(U32(out + 12), 0xABCDEF01u);
  }
}

}  // namespace
