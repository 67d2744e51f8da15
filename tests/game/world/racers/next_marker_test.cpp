// The next graph marker ahead of a handle: the choice of marker, the spread of the look-ahead
// points by speed and value, the turn value, and the case without a marker.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "tests/game/world/stream/link_graph_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::LinkGraphFixture;
using rex::ppc::Call;

struct Marker {
  uint16_t before, node, after, value;
  uint8_t piece, flags;
};

// Graph 0 (piece 3): 40 open nodes along x. The tracker's car moves at speed 2.
class NextMarkerTest : public LinkGraphFixture {
 protected:
  NextMarkerTest() {
    std::vector<std::vector<float>> points;
    std::vector<std::pair<uint16_t, uint16_t>> sections;
    for (uint16_t i = 0; i <= 40; ++i) {
      points.push_back({4.0f * i, 0.0f, 0.0f});
      points.push_back({4.0f * i, 2.0f, 0.0f});
      sections.push_back({uint16_t(2 * i), uint16_t(2 * i + 1)});
    }
    SetPoints(points);
    AddGraph(0, false, std::vector<Node>(40), sections);
    PlaceU32(Slot(0) + 4, 3);
    PlaceF32(0x82000B30, 0.125f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200F970, 0.25f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x8200D550, 1.0f);
    PlaceF32(0x82010E3C, 0.25f);
    PlaceF32(0x8200D55C, 2.0f);
    PlaceF32(0x8200D65C, 77.0f);
    PlaceU32(0x8276F98C, 3);  // base and factor when the value is not below the threshold
    PlaceU32(0x8276F994, 2);
    PlaceU32(0x8276F990, 2);  // when it is below
    PlaceU32(0x8276F998, 8);
    tracker = Alloc(768);
    const uint32_t player = Alloc(19200), body = Alloc(256);
    PlaceU32(tracker + 4, player);
    PlaceU32(player + 18240, body);
    PlaceF32(body + 188, 2.0f);
    PlaceF32(tracker + 492, 10.0f);
    start = Alloc(8);
    SetHandle(start, 0, 5, 0x01);
    outs = Alloc(128);
    for (uint32_t k = 0; k < 3; ++k) points_out[k] = Alloc(32);
  }
  void SetMarkers(const std::vector<Marker>& markers) {
    const uint32_t at = Alloc(12 * static_cast<uint32_t>(markers.size()) + 12);
    PlaceU32(0x82CDFF6C, at);
    PlaceU32(0x82CDFF7C, static_cast<uint32_t>(markers.size()));
    for (uint32_t i = 0; i < markers.size(); ++i) {
      PlaceU16(at + 12 * i, markers[i].before);
      PlaceU16(at + 12 * i + 2, markers[i].node);
      PlaceU16(at + 12 * i + 4, markers[i].after);
      PlaceU16(at + 12 * i + 6, markers[i].value);
      PlaceU8(at + 12 * i + 8, markers[i].piece);
      PlaceU8(at + 12 * i + 10, markers[i].flags);
    }
  }
  uint32_t Run() {
    GuestDouble direction(0x820C3418, [](PPCContext& c, uint8_t* b) {
      // Along x before node 10, along z from it.
      const bool turned = Where(b, c.r3.u32).second >= 10;
      rex::StoreVec3(b, c.r4.u32, turned ? rex::Vec3f{0, 0, 3} : rex::Vec3f{2, 0, 0});
    });
    return Call(ctx, base(), sub_820D8E88, tracker, start, points_out[0], points_out[1],
                points_out[2], outs, outs + 4, outs + 8, outs + 16, outs + 20, outs + 24, outs + 28)
        .u32();
  }
  uint16_t NodeOf(uint32_t k) const { return Where(base(), points_out[k] + 16).second; }
  uint32_t tracker = 0, start = 0, outs = 0, points_out[3] = {};
};

TEST_F(NextMarkerTest, TheNearestMarkerAheadInThePieceIsChosen) {
  SetMarkers({{0, 9, 0, 1, 2, 0},
              {4, 5, 6, 2, 3, 0},        // at the handle's own node: never
              {10, 12, 14, 5, 3, 0x05},  // the nearest ahead: kind 1 with the flag bit
              {11, 12, 13, 6, 3, 0},     // as near, but later
              {15, 20, 25, 7, 3, 2},
              {1, 2, 3, 8, 4, 0}});
  EXPECT_EQ(Run(), 1u);
  EXPECT_EQ(F32(outs), 5.0f);
  EXPECT_EQ(U32(outs + 16), 2u);
  EXPECT_EQ(U32(outs + 20), 0u);
  EXPECT_EQ(U8(outs + 28), 1);
  EXPECT_EQ(F32(outs + 4), 0.125f);
  // Value 5 is below the threshold 10: spread 2 + trunc(0.5 * 8) = 6.
  EXPECT_EQ(U8(outs + 24), 1);
  EXPECT_EQ(NodeOf(0), 4);               // before: 10 - 6
  EXPECT_EQ(NodeOf(1), 12);              // at
  EXPECT_EQ(NodeOf(2), 20);              // after: 14 + 6
  EXPECT_EQ(F32(points_out[1]), 50.0f);  // centre of node 12
  // Directions along x before and along z after: the turn is a right angle, scaled by 2.
  EXPECT_NEAR(F32(tracker + 720), std::acos(0.0) * 2.0, 1e-5);
}

TEST_F(NextMarkerTest, ALargeSpreadStepsTheAfterPointByItsLowByteOnly) {
  // Not below the threshold: spread 3 + trunc(0.5 * 2) = 4; with factor 394, 3 + 197 = 200.
  SetMarkers({{30, 32, 34, 50, 3, 0}});
  EXPECT_EQ(Run(), 1u);
  EXPECT_EQ(U8(outs + 24), 0);
  EXPECT_EQ(NodeOf(0), 26);
  EXPECT_EQ(NodeOf(2), 38);
  PlaceU32(0x8276F994, 394);
  EXPECT_EQ(Run(), 1u);
  EXPECT_EQ(NodeOf(0), 0);  // 30 - 200, pinned to the first node
  EXPECT_EQ(NodeOf(2), 0);  // 34 + (200 as a signed byte: -56), pinned to the first node
}

TEST_F(NextMarkerTest, WithoutAMarkerThePointsLieAtTheHandleAndThirtyNodesOn) {
  SetMarkers({{0, 9, 0, 1, 2, 0}, {1, 2, 3, 8, 4, 0}});
  for (auto [from, to] : {std::pair<uint16_t, uint16_t>{5, 35}, {20, 39}}) {
    SetHandle(start, 0, from, 0x01);
    EXPECT_EQ(Run(), 0u);
    EXPECT_EQ(NodeOf(0), from);
    EXPECT_EQ(NodeOf(1), to);
    EXPECT_EQ(NodeOf(2), to);
    EXPECT_EQ(F32(outs), 77.0f);
    EXPECT_EQ(U32(outs + 16), 0u);
    EXPECT_EQ(U32(outs + 20), 1u);
  }
}

}  // namespace
