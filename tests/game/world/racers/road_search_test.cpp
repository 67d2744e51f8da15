// Searches across and along the road: the lateral bin of a position and the stepped search for
// a chosen node along a piece.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "tests/game/world/stream/link_graph_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::LinkGraphFixture;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr float kZ = 0.0f;

// Graph 0: 10 open nodes, 8 wide across z (section i from (4i, 0, 0) to (4i, 0, 8)); graph 1 the
// same nodes 16 wide; graph 2 a loop of 6 nodes.
class RoadSearchTest : public LinkGraphFixture {
 protected:
  RoadSearchTest() {
    std::vector<std::vector<float>> points;
    std::vector<std::pair<uint16_t, uint16_t>> narrow, wide;
    for (uint16_t i = 0; i <= 10; ++i) {
      points.push_back({4.0f * i, 0.0f, 0.0f});
      points.push_back({4.0f * i, 0.0f, 8.0f});
      points.push_back({4.0f * i, 0.0f, 16.0f});
      narrow.push_back({uint16_t(3 * i), uint16_t(3 * i + 1)});
      wide.push_back({uint16_t(3 * i), uint16_t(3 * i + 2)});
    }
    SetPoints(points);
    AddGraph(0, false, std::vector<Node>(10), narrow);
    AddGraph(1, false, std::vector<Node>(10), wide);
    AddGraph(2, true, std::vector<Node>(6), narrow);
    PlaceF32(0x82000B30, kZ);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceVec3(0x8268E5F0, 0.0f, 1.0f, 0.0f);
    PlaceF32(0x8200ED28, -0.001f);
    PlaceF32(0x8200D574, 0.001f);
    PlaceF32(0x825E24D0, 8.0f);
    PlaceF32(0x82010E28, 0.5f);
  }
};

class LateralBinTest : public RoadSearchTest {
 protected:
  LateralBinTest() {
    table = Alloc(0x254 + 512);
    racer = Alloc(19200);
    PlaceF32(table + 64, 1.0f);
    PlaceF32(table + 68, 0.0f);
    PlaceU32(table + 80, racer);
    for (uint32_t i = 0; i < 256; ++i) PlaceU8(table + 84 + i, static_cast<uint8_t>(i - 128));
    SetHandle(racer + 15124, 0, 1, 0x01);
    handle = Alloc(8);
    SetHandle(handle, 0, 1, 0x01);
    point = Alloc(16);
    outs = Alloc(16);
  }
  // The bin of a position at lateral z; -1 when the window routine was not called.
  int Bin(float z, int32_t* code) {
    int bin = -1;
    GuestDouble forward(0x820C3418, [](PPCContext& c, uint8_t* b) {
      rex::StoreVec3(b, c.r4.u32, {1.0f, 0.0f, 0.0f});
    });
    GuestDouble window(0x820A76B8, [&](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r3.u32, table);
      EXPECT_EQ(c.r5.u32, outs);
      EXPECT_EQ(c.r6.u32, outs + 4);
      EXPECT_EQ(c.r7.u32, outs + 8);
      bin = static_cast<int>(c.r4.u32);
      rex::StoreF32(b, outs, 3.0f);
    });
    for (uint32_t k = 0; k < 12; k += 4) PlaceF32(outs + k, 99.0f);
    PlaceVec3(point, 9.0f, 2.0f, z);
    ctx.r3.u64 = table;
    ctx.r4.u64 = handle;
    ctx.r5.u64 = point;
    ctx.r6.u64 = outs;
    ctx.r7.u64 = outs + 4;
    ctx.r8.u64 = outs + 8;
    sub_820D74F8(ctx, base());
    *code = static_cast<int32_t>(ctx.r3.u64);
    EXPECT_EQ(static_cast<int64_t>(ctx.r3.u64), *code);  // sign-extended
    return bin;
  }
  uint32_t table = 0, racer = 0, handle = 0, point = 0, outs = 0;
};

TEST_F(LateralBinTest, APositionFallsIntoItsBinAcrossTheRoad) {
  struct Case {
    const char* name;
    float z;
    int bin;
  };
  // f = 8 z + 0.5 with the road 8 wide and the racer on the same handle.
  const Case cases[] = {{"below one: bin 0", 0.0f, 0},
                        {"exactly one: bin 1", 0.0625f, 1},
                        {"inside", 4.0f, 32},
                        {"left of the edge", -1.0f, 0},
                        {"beyond the far side", 40.0f, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t code = 0;
    EXPECT_EQ(Bin(c.z, &code), c.bin);
    EXPECT_EQ(code, c.bin - 128);
    EXPECT_EQ(F32(outs), 3.0f);
  }
  // The racer on the 16-wide graph: its width scales the fraction.
  SetHandle(racer + 15124, 1, 1, 0x01);
  int32_t code = 0;
  EXPECT_EQ(Bin(4.0f, &code), 64);
}

TEST_F(LateralBinTest, DisabledBinsOrANarrowRoadAnswerZero) {
  for (bool disabled : {true, false}) {
    SCOPED_TRACE(disabled);
    if (disabled) {
      PlaceF32(table + 64, kZ);
    } else {
      PlaceF32(table + 64, 1.0f);
      PlaceF32(0x8200D574, 100.0f);  // every width is degenerate
    }
    int32_t code = 7;
    EXPECT_EQ(Bin(4.0f, &code), -1);
    EXPECT_EQ(code, 0);
    for (uint32_t k = 0; k < 12; k += 4) EXPECT_EQ(F32(outs + k), kZ);
  }
}

TEST_F(RoadSearchTest, TheSteppedSearchOffersCandidatesUntilOneIsChosen) {
  struct Case {
    const char* name;
    uint32_t graph;
    int16_t offset, stride;
    int choose_at;  // call index, -1 for none
    std::vector<uint16_t> candidates;
    uint32_t answer, result;
  };
  const Case cases[] = {
      {"first candidate", 0, 3, 2, 0, {5}, 1, 0},
      {"first stride candidate", 0, 3, 2, 1, {5, 7}, 1, 0},
      {"second stride candidate", 0, 3, 2, 2, {5, 7, 9}, 1, 1},
      {"none up to the last node", 0, 3, 2, -1, {5, 7, 9}, 0, 0xAAAA},
      {"stride past the end lands on it", 0, 3, 3, -1, {5, 8, 9}, 0, 0xAAAA},
      {"backwards to node 0", 0, 3, -4, -1, {5, 1, 0}, 0, 0xAAAA},
      {"zero stride", 0, 3, 0, -1, {5}, 0, 0xAAAA},
      {"one pass over a loop", 2, 1, 2, -1, {3, 5, 1, 3, 5, 1, 3}, 0, 0xAAAA},
  };
  const uint32_t start = Alloc(8), out = Alloc(8), result = Alloc(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetHandle(start, c.graph, 2, 0x01);
    PlaceU32(result, 0xAAAA);
    std::vector<uint16_t> candidates;
    GuestDouble choice(0x820BD210, [&](PPCContext& x, uint8_t* b) {
      const int call = static_cast<int>(candidates.size());
      candidates.push_back(Where(b, x.r5.u32).second);
      EXPECT_EQ(x.r3.u32, 0x40000000u);
      EXPECT_EQ(x.r4.u32, call == 0 ? start : x.r5.u32);
      EXPECT_EQ(x.r6.u32, out);
      EXPECT_EQ(x.r7.u32, 0x82AB6FC4u);
      rex::StoreU64(b, out, rex::LoadU64(b, x.r5.u32));
      SetResult(x, call == c.choose_at ? 1 : 0);
    });
    const uint32_t answer = Call(ctx, base(), sub_820E6A58, 0x40000000u, start, out, result, 0u,
                                 c.offset, c.stride, 0x82AB6FC4u)
                                .u32();
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(candidates, c.candidates);
    EXPECT_EQ(U32(result), c.result);
    EXPECT_EQ(Where(base(), out).second, candidates.back());
  }
}

}  // namespace
