// A racer's route block: up to four graph positions with their route zones, the marking of the
// zones whose middle third holds the reference position, and the choice of the selected entry
// for a point by zone marks, node kinds and height above each entry's node.
#include "game/world/stream/route_block.h"

#include "game/world/graph/link_graph.h"
#include "game/world/racers/player_record.h"
#include "game/world/stream/graph_handles.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;
using namespace graph_handles;

namespace {

using namespace route_block;

// Route zones: 16-byte records at word +44 of the record whose address is held here.
constexpr uint32_t kZoneRecordWord = 0x82CDFF64;
constexpr uint32_t kZoneArray = 44;
constexpr uint32_t kZoneSize = 16;
constexpr uint32_t kZoneStart = 4, kZoneMarks = 6, kZoneEnd = 12;
constexpr uint16_t kSelectedZoneMark = 0x8000, kOtherZoneMark = 0x4000;

constexpr uint32_t kLowestRise = 0x8200D840;
constexpr uint32_t kBandTop = 0x8200F9B8;
constexpr uint32_t kSearchStart = 0x8200F9F4;
constexpr uint32_t kLeastDepth = 0x8200F978;
constexpr uint8_t kNodeFlags = 0xC0;
constexpr int32_t kNearOffset = 10;

struct Block {
  uint32_t address;
  uint32_t count;  // at most the four entries the block holds
  HandleRef Handle(uint32_t j) const {
    return HandleRef(address + kEntryHandles + kEntryHandleStride * j);
  }
  uint32_t Selected(const uint8_t* base) const {
    return kSelectedEntry.Load(base, GuestRef<RouteBlock>(address));
  }
  void Select(uint8_t* base, uint32_t j) const {
    kSelectedEntry.Store(base, GuestRef<RouteBlock>(address), static_cast<uint8_t>(j));
  }
};
Block BlockAt(const uint8_t* base, uint32_t address) {
  const uint32_t count = kEntryCount.Load(base, GuestRef<RouteBlock>(address));
  return {address, count < kMaxEntries ? count : kMaxEntries};
}
uint32_t ZoneOf(const uint8_t* base, const Block& b, uint32_t j) {
  const uint32_t zones = LoadU32(base, LoadU32(base, kZoneRecordWord) + kZoneArray);
  return zones + kZoneSize * LoadU16(base, b.address + kZoneIds + 2 * j);
}
uint8_t NodeByte(const uint8_t* base, HandleRef h) {
  return kNodeKind.Load(base, NodeAt(base, ChainOf(base, h), kHandleNode.Load(base, h)));
}
int32_t PositionNumber(const uint8_t* base, HandleRef h) {
  return kNodeCoursePosition.Load(base, NodeAt(base, ChainOf(base, h), kHandleNode.Load(base, h)));
}

}  // namespace

// Zone marking: zones of entries 1 and up whose middle third holds entry 0's position number
// get bit 15 (the selected entry's) or bit 14. r3 = route block.
PPC_FUNC_IMPL(__imp__sub_820C4598) {
  const Block b = BlockAt(base, ctx.r3.u32);
  if (b.count < 2) return;
  const int32_t ref = PositionNumber(base, b.Handle(0));
  const uint32_t selected = b.Selected(base);
  for (uint32_t i = 1; i < b.count; ++i) {
    const uint32_t zone = ZoneOf(base, b, i);
    const int32_t start = LoadU16(base, zone + kZoneStart);
    const int32_t third = (static_cast<int32_t>(LoadU16(base, zone + kZoneEnd)) - start) / 3;
    const int32_t d = ref - start;
    if (third < d && d < 2 * third) {
      const uint16_t marks = LoadU16(base, zone + kZoneMarks) & 0x3FFF;
      StoreU16(base, zone + kZoneMarks,
               marks | (i == selected ? kSelectedZoneMark : kOtherZoneMark));
    }
  }
}

// Entry selection for a point; r3 = 1 when an entry was kept or selected, 0 when none was
// found. r3 = route block, r4 = point (its y), r5 = flag-check switch.
PPC_FUNC_IMPL(__imp__sub_820C3C68) {
  const Block b = BlockAt(base, ctx.r3.u32);
  const float py = LoadF32(base, ctx.r4.u32 + 4);
  const bool check_flags = ctx.r5.u8 != 0;
  const float lowest = LoadF32(base, kLowestRise), top = LoadF32(base, kBandTop);
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t centre = frame.local(0), offset = frame.local(16), length = frame.local(20);

  auto usable = [&](uint32_t j) {
    return Moved(base, b.Handle(j)) && (!check_flags || (NodeByte(base, b.Handle(j)) & kNodeFlags));
  };
  auto rise = [&](uint32_t j, float y) {
    ppc::Call(ctx, base, sub_820AAB50, b.Handle(j), centre);
    return y - LoadF32(base, centre + 4);
  };
  auto in_band = [&](uint32_t j, float y) {
    const float r = rise(j, y);
    return lowest < r && r < top;
  };
  auto kind = [&](uint32_t j) { return NodeByte(base, b.Handle(j)) & kNodeKindMask; };
  auto end_kind = [&](uint32_t j) { return IsEndKind(kind(j)); };
  auto done = [&](uint64_t result) { ctx.r3.u64 = result; };
  // The first usable low-kind entry in the band is selected; the answer is 1 either way.
  auto select_in_band = [&](float y) {
    for (uint32_t j = 0; j < b.count; ++j) {
      if (usable(j) && in_band(j, y) && kind(j) <= 3) {
        b.Select(base, j);
        break;
      }
    }
    done(1);
  };

  // A selection outside the block's entries counts as unusable.
  const uint32_t s = b.Selected(base);
  const bool s_in_block = s < b.count;

  if (b.count >= 2) {
    bool marked = false, near = false;
    uint32_t count14 = 0;
    const int32_t ref = PositionNumber(base, b.Handle(0));
    for (uint32_t i = 1; i < b.count; ++i) {
      ppc::Call(ctx, base, sub_820AB130, b.address, i, ref, offset, length);
      const int32_t off = static_cast<int32_t>(LoadU32(base, offset));
      const uint16_t marks = LoadU16(base, ZoneOf(base, b, i) + kZoneMarks);
      if (marks & kSelectedZoneMark) {
        marked = true;
        const bool selected_flags =
            !check_flags || (s_in_block && (NodeByte(base, b.Handle(s)) & kNodeFlags));
        if (Moved(base, b.Handle(i)) && selected_flags && rise(i, py) > lowest &&
            (off < kNearOffset || !end_kind(i))) {
          b.Select(base, i);
          return done(1);
        }
      } else if (marks & kOtherZoneMark) {
        marked = true;
        ++count14;
        if (off <= kNearOffset - 1) near = true;
      }
    }
    if (marked && count14 == b.count - 1 && usable(0) && rise(0, py) > lowest &&
        (near || ppc::Call(ctx, base, sub_820A5DF0, b.Handle(0)).u32() != 0)) {
      b.Select(base, 0);
      return done(1);
    }
  }

  if (s_in_block && usable(s) && in_band(s, py)) {
    if (kind(s) <= 3) return done(1);
    return select_in_band(py);
  }

  const float start = LoadF32(base, kSearchStart);
  int32_t above = -1, below = -1, below_open = -1;
  float above_rise = start, below_depth = start, below_open_depth = start;
  for (uint32_t j = 0; j < b.count; ++j) {
    if (!usable(j)) continue;
    const float r = rise(j, py);
    if (r > lowest) {
      if (r < above_rise) {
        above = static_cast<int32_t>(j);
        above_rise = r;
      }
      continue;
    }
    const float depth = -r;
    if (depth < below_depth) {
      below = static_cast<int32_t>(j);
      below_depth = depth;
    }
    if (!end_kind(j) && depth < below_open_depth) {
      below_open = static_cast<int32_t>(j);
      below_open_depth = depth;
    }
  }
  if (above >= 0) {
    b.Select(base, static_cast<uint32_t>(above));
    const uint8_t k = kind(static_cast<uint32_t>(above));
    if (k == 4 || k == 6) return select_in_band(start);
    return done(1);
  }
  if (below < 0) {
    if (s_in_block) SetMoved(base, b.Handle(s));
    return done(0);
  }
  if (below_depth < LoadF32(base, kLeastDepth)) return done(0);
  b.Select(base, static_cast<uint32_t>(below_open >= 0 ? below_open : below));
  done(1);
}
