// A guest fixture of small link graphs: graphs placed in link table slots with their nodes,
// sections and running values, a shared point array, and handles into them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "support/guest_fixture.h"

namespace morvane::test {

class LinkGraphFixture : public GuestTest {
 protected:
  static constexpr uint32_t kLinkEntries = 0x82AB6FB4;
  static constexpr uint32_t kPointsWord = 0x82CDFF74;
  static constexpr uint8_t kNone = 0xFF;

  struct Node {
    uint8_t kind = 0;
    uint8_t link0 = kNone, link1 = kNone;
    uint16_t target0 = 0, target1 = 0;
  };

  static uint32_t Slot(uint32_t entry) { return kLinkEntries + 8 * entry; }

  // Places a graph in slot `entry`. Section i names points `first + i` and `second + i` unless
  // `sections` gives them; the running value at the end of node i is `running[i]` (or 10 (i + 1)).
  uint32_t AddGraph(uint32_t entry, bool closed, const std::vector<Node>& nodes,
                    const std::vector<std::pair<uint16_t, uint16_t>>& sections = {},
                    const std::vector<float>& running = {}) {
    const uint32_t n = static_cast<uint32_t>(nodes.size());
    const uint32_t graph = Alloc(16), section_at = Alloc(4 * n + 16), at = Alloc(10 * n + 16),
                   values = Alloc(8 * n + 16);
    PlaceU32(graph, section_at);
    PlaceU32(graph + 4, values);
    PlaceU32(graph + 8, at);
    PlaceU16(graph + 12, static_cast<uint16_t>(n));
    PlaceU8(graph + 14, closed ? 1 : 0);
    for (uint32_t i = 0; i < n; ++i) {
      PlaceU16(at + 10 * i, static_cast<uint16_t>(i));
      PlaceU8(at + 10 * i + 3, nodes[i].kind);
      PlaceU8(at + 10 * i + 4, nodes[i].link0);
      PlaceU8(at + 10 * i + 5, nodes[i].link1);
      PlaceU16(at + 10 * i + 6, nodes[i].target0);
      PlaceU16(at + 10 * i + 8, nodes[i].target1);
      PlaceF32(values + 8 * i, i < running.size() ? running[i] : 10.0f * (i + 1));
    }
    for (uint32_t i = 0; i < sections.size(); ++i) {
      PlaceU16(section_at + 4 * i, sections[i].first);
      PlaceU16(section_at + 4 * i + 2, sections[i].second);
    }
    PlaceU32(Slot(entry), graph);
    return graph;
  }
  // The shared point array.
  void SetPoints(const std::vector<std::vector<float>>& points) {
    const uint32_t at = Alloc(16 * static_cast<uint32_t>(points.size()) + 16);
    PlaceU32(kPointsWord, at);
    for (uint32_t i = 0; i < points.size(); ++i) {
      PlaceVec3(at + 16 * i, points[i][0], points[i][1], points[i][2]);
    }
  }
  void SetHandle(uint32_t at, uint32_t entry, uint16_t node, uint8_t flags, uint8_t tail = 0x3C) {
    PlaceU32(at, Slot(entry));
    PlaceU16(at + 4, node);
    PlaceU8(at + 6, flags);
    PlaceU8(at + 7, tail);
  }
  void ExpectHandle(uint32_t at, uint32_t entry, uint16_t node, uint8_t flags, uint8_t tail) {
    EXPECT_EQ(U32(at), Slot(entry));
    EXPECT_EQ(U16(at + 4), node);
    EXPECT_EQ(U8(at + 6), flags);
    EXPECT_EQ(U8(at + 7), tail);
  }
  // The graph and node a handle names.
  static std::pair<uint32_t, uint16_t> Where(uint8_t* b, uint32_t at) {
    return {(rex::LoadU32(b, at) - kLinkEntries) / 8, rex::LoadU16(b, at + 4)};
  }
};

}  // namespace morvane::test
