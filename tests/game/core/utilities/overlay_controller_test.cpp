// Overlay controller: update step, draw pass, flag dispatcher and initialiser, the request byte
// and the reset of the sub-record at +0x1BB0.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t C = 0x825E80D0;
constexpr uint32_t kFlags = C + 0x1D40;

class OverlayControllerTest : public GuestTest {
 protected:
  CallOrder order_;
};

TEST_F(OverlayControllerTest, UpdateNormalisesTheModeAndClampsColours) {
  GuestDouble empty(0x8212BB98, order_.Recorder("empty"));
  GuestDouble object(0x8225DD08, order_.Recorder("object"));
  GuestDouble flags(0x820F7EE8, order_.Recorder("flags"));
  GuestDouble frame(0x82143748, order_.Recorder("frame"));
  const struct {
    int32_t mode, after;
  } modes[] = {{-1, -1}, {0, 0}, {3, 3}, {4, -1}, {-2, 3}, {-3, 2}, {7, 2}, {-7, 3}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    PlaceU32(0x825E7E3C, uint32_t(m.mode));
    PlaceU32(0x826B404C, 0x1234);
    ctx.r3.u64 = C;
    sub_82101E18(ctx, base());
    EXPECT_EQ(int32_t(U32(0x825E7E3C)), m.after);
    EXPECT_EQ(int32_t(U32(0x826B404C)), m.after);
  }
  EXPECT_EQ(order_.names[0], "empty");
  EXPECT_EQ((std::vector<std::string>(order_.names.begin(), order_.names.begin() + 6)),
            (std::vector<std::string>{"empty", "object", "empty", "flags", "empty", "frame"}));
  EXPECT_EQ(empty.calls()[0].u32(3), C + 0x20);
  EXPECT_EQ(object.calls()[0].u32(3), C + 0xA20);
  EXPECT_EQ(empty.calls()[1].u32(3), C + 0x1BB0);
  EXPECT_EQ(flags.calls()[0].u32(3), kFlags);
  EXPECT_EQ(empty.calls()[2].u32(3), C + 0x1D47);

  const uint32_t components[16] = {0xFFFFFFFF, 300, 255, 0, 256, 1, 2,  3,
                                   4,          5,   6,   7, 8,   9, 10, 0x80000000};
  for (uint32_t i = 0; i < 16; ++i) PlaceU32(C + 0x1D54 + 4 * i, components[i]);
  PlaceU32(C + 0x1D94, 0xC0FFEE);
  PlaceU32(0x82825BC8, 7);
  PlaceU8(C + 0x1D4C, 0);
  ctx.r3.u64 = C;
  sub_82101E18(ctx, base());
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(U32(C + 0x1D54 + 4 * i), components[i]);
  EXPECT_EQ(U32(0x82825BC8), 7u);
  PlaceU8(C + 0x1D4C, 1);
  ctx.r3.u64 = C;
  sub_82101E18(ctx, base());
  const uint32_t clamped[16] = {255, 255, 255, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 255};
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(U32(C + 0x1D54 + 4 * i), clamped[i]) << i;
  EXPECT_EQ(U32(0x82825BC8), 0xC0FFEEu);
}

TEST_F(OverlayControllerTest, FlagInitialiserAndStageByte) {
  std::memset(rex::GuestToHost(base(), kFlags), 0x5A, 8);
  ctx.r3.u64 = kFlags;
  sub_820F7EC0(ctx, base());
  const uint8_t expected[8] = {0, 0, 0, 0, 1, 0, 0, 0x5A};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(U8(kFlags + i), expected[i]) << i;
  for (uint8_t keep : {1, 0}) {
    PlaceU8(kFlags + 4, keep);
    PlaceU8(0x82AFAC04, 9);
    ctx.r3.u64 = kFlags;
    sub_820F7EE8(ctx, base());
    EXPECT_EQ(U8(0x82AFAC04), keep ? 9 : 0);
  }
}

TEST_F(OverlayControllerTest, DispatcherRunsTheSelectedDrawingsInOrder) {
  GuestDouble strips(0x820FC230, order_.Recorder("strips"));
  GuestDouble markers(0x820F8FD8, order_.Recorder("markers"));
  GuestDouble footprints(0x820F7F10, order_.Recorder("footprints"));
  GuestDouble walls(0x820F86E8, order_.Recorder("walls"));
  const struct {
    uint32_t gate;
    uint8_t bytes[7];
    std::vector<std::string> drawn;
  } cases[] = {
      {1, {1, 1, 1, 1, 1, 1, 1}, {"strips", "markers", "footprints", "walls"}},
      {1, {0, 1, 0, 0, 0, 0, 1}, {"markers", "walls"}},
      {1, {1, 0, 0, 0, 0, 1, 0}, {"strips", "footprints"}},
      {1, {0, 0, 1, 1, 1, 0, 0}, {}},
      {0, {1, 1, 1, 1, 1, 1, 1}, {}},
  };
  for (const auto& c : cases) {
    order_.names.clear();
    PlaceU32(0x82ABBF70, c.gate);
    for (uint32_t i = 0; i < 7; ++i) PlaceU8(kFlags + i, c.bytes[i]);
    ctx.r3.u64 = kFlags;
    sub_820FE7E0(ctx, base());
    EXPECT_EQ(order_.names, c.drawn);
  }
  EXPECT_EQ(strips.calls()[0].u32(3), kFlags);
  EXPECT_EQ(footprints.calls()[0].u32(3), kFlags);
}

TEST_F(OverlayControllerTest, DrawPassEndsWithTheLineBatchFlush) {
  GuestDouble empty(0x8212BB98, order_.Recorder("empty"));
  GuestDouble object(0x82277930, order_.Recorder("object"));
  GuestDouble dispatch(0x820FE7E0, order_.Recorder("dispatch"));
  GuestDouble boxes(0x820FC218, order_.Recorder("boxes"));
  GuestDouble bind(0x82169BE8, order_.Recorder("bind"));
  GuestDouble untextured(0x82169D20, order_.Recorder("untextured"));
  GuestDouble lines(0x8214F4A0, order_.Recorder("lines"));
  GuestDouble clear(0x8214F2E0, order_.Recorder("clear"));
  const struct {
    int32_t count, after;
    bool drawn;
  } cases[] = {{3, 0, true}, {1, 0, false}, {0, 0, false}, {-3, -3, false}, {8, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    order_.names.clear();
    PlaceU32(0x82825B84, uint32_t(c.count));
    ctx.r3.u64 = C;
    sub_82101FE0(ctx, base());
    std::vector<std::string> expected = {"empty", "object", "empty", "dispatch", "boxes"};
    if (c.drawn) {
      for (const char* n : {"bind", "untextured", "lines", "clear"}) expected.push_back(n);
      EXPECT_EQ(lines.calls().back().u32(3), 0x828265E0u);
      EXPECT_EQ(int32_t(lines.calls().back().u32(4)), c.count & ~1);
    }
    EXPECT_EQ(order_.names, expected);
    EXPECT_EQ(int32_t(U32(0x82825B84)), c.after);
  }
  EXPECT_EQ(object.calls()[0].u32(3), C + 0xA20);
  EXPECT_EQ(dispatch.calls()[0].u32(3), kFlags);
  EXPECT_EQ(boxes.calls()[0].u32(3), C + 0x1D47);
}

TEST_F(OverlayControllerTest, RequestByteAndSubRecordReset) {
  PlaceU8(0x82825C48, 0);
  sub_821020B8(ctx, base());
  EXPECT_EQ(U8(0x82825C48), 1);
  sub_821020B8(ctx, base());
  EXPECT_EQ(U8(0x82825C48), 1);

  const uint32_t r = C + 0x1BB0, table = Alloc(16);
  std::memset(rex::GuestToHost(base(), r), 0x6B, 0x190);
  PlaceU32(r, table);
  PlaceU32(table + 8, 0x82500500);
  PlaceF32(0x82000B30, -0.125f);
  PlaceF32(0x8200F984, 2.75f);
  PlaceF32(0x82011728, 0.375f);
  std::vector<uint8_t> seen;
  GuestDouble method(0x82500500, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, r);
    EXPECT_EQ(c.r4.u32, 0u);
    seen = {U8(r + 0x17D), U8(r + 0x9E), U8(r + 0x101)};
    // What the routine stores in the fields written after it is overridden.
    for (uint32_t o = 0x100; o < 0x150; ++o) PlaceU8(r + o, 0x99);
    PlaceU8(r + 0x17E, 0x44);
  });
  ctx.r3.u64 = r;
  sub_820FC100(ctx, base());
  EXPECT_EQ(seen, (std::vector<uint8_t>{15, 0, 0x6B})) << "step 1 before the routine";
  for (uint32_t o : {0x94u, 0xB0u, 0xB4u, 0xB8u, 0xC0u, 0xC4u, 0xC8u})
    EXPECT_EQ(F32(r + o), -0.125f);
  EXPECT_EQ(U32(r + 0x98), 0u);
  for (uint32_t o : {0x9Eu, 0xA0u, 0x16Fu, 0x17Au}) EXPECT_EQ(U8(r + o), 0) << o;
  for (uint32_t o = 0x171; o <= 0x178; ++o) EXPECT_EQ(U8(r + o), 0) << o;
  EXPECT_EQ(U8(r + 0x17D), 15);
  EXPECT_EQ(U8(r + 0x17E), 0x44) << "a step-1 field the routine changed keeps its change";
  EXPECT_EQ(F32(r + 0x180), 2.75f);
  EXPECT_EQ(U8(r + 0x100), 0);
  for (uint32_t o : {0x101u, 0x102u, 0x103u}) EXPECT_EQ(U8(r + o), 1);
  for (uint32_t o : {0x104u, 0x108u, 0x10Cu}) EXPECT_EQ(F32(r + o), 0.375f);
  EXPECT_EQ(U8(r + 0x110), 0);
  EXPECT_EQ(U8(r + 0x111), 0);
  for (uint32_t row = 0; row < 3; ++row) {
    for (uint32_t col = 0; col < 3; ++col) EXPECT_EQ(F32(r + 0x120 + 16 * row + 4 * col), -0.125f);
    EXPECT_EQ(U32(r + 0x12C + 16 * row), 0x99999999u) << "the fourth word of a row is not written";
  }
  EXPECT_EQ(U8(r + 0x9F), 0x6B);
}

}  // namespace
