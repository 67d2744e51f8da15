// A racer's set of route handles: every handle moved towards a new position, a handle added for
// each course range the racer has entered and the handles of each range it has left dropped, and
// the placing of a new range's handle from the range's start.
#include <algorithm>
#include <cstdint>

#include "game/world/graph/link_graph.h"
#include "game/world/racers/route_cursor.h"
#include "game/world/racers/route_sections.h"
#include "game/world/stream/graph_handles.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;
using namespace graph_handles;
using namespace race_world;

namespace {

constexpr int32_t kNoRouteIndex = -1;

// The route index of the node under a handle (-1: none).
int32_t RouteIndex(const uint8_t* base, HandleRef handle) {
  return kNodeCoursePosition.Load(
      base, NodeAt(base, ChainOf(base, handle), kHandleNode.Load(base, handle)));
}

HandleRef SlotHandle(uint32_t set, uint32_t k) { return HandleRef(set + kRouteHandleStride * k); }

uint32_t Count(const uint8_t* base, uint32_t set) {
  return std::min<uint32_t>(LoadU8(base, set + kRouteHandleCount), kRouteHandleSlots);
}

void SetHandle(uint8_t* base, HandleRef handle, uint32_t slot, uint16_t node) {
  kHandleChainSlot.Store(base, handle, slot);
  kHandleNode.Store(base, handle, node);
  kHandleFlags.Store(base, handle, kHandleValid);
}

}  // namespace

// Moves the set towards a position and books the ranges entered and left. r3 = set, r4 =
// position, r5 = flag (non-zero: the current handle is moved first).
PPC_FUNC_IMPL(__imp__sub_820E7360) {
  const uint32_t set = ctx.r3.u32;
  const uint32_t position = ctx.r4.u32;
  const bool move_current = ctx.r5.u8 != 0;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t report = frame.local(0);
  const int32_t old_index = RouteIndex(base, SlotHandle(set, 0));
  const uint32_t current = LoadU8(base, set + kRouteCurrentHandle);
  if (move_current) {
    const HandleRef handle = SlotHandle(set, current);
    ppc::Call(ctx, base, sub_820C35E0, handle, position, handle, 0u, 0u, report);
  }
  const uint32_t count = Count(base, set);
  for (uint32_t k = 0; k < count; ++k) {
    if (k == current) continue;
    const HandleRef handle = SlotHandle(set, k);
    SetMoved(base, handle);
    ppc::Call(ctx, base, sub_820D85F0, handle, position, handle, 0u, 0u, report);
  }
  const int32_t new_index = RouteIndex(base, SlotHandle(set, 0));
  ppc::Call(ctx, base, sub_820E70A0, set, old_index, new_index, position);
}

// Range bookkeeping between two route indexes. r3 = set, r4 = old index, r5 = new index,
// r6 = position.
PPC_FUNC_IMPL(__imp__sub_820E70A0) {
  const uint32_t set = ctx.r3.u32;
  const int32_t old_index = ctx.r4.s32;
  const int32_t new_index = ctx.r5.s32;
  const uint32_t position = ctx.r6.u32;
  if (old_index == new_index) return;
  const SectionTableRef table(LoadU32(base, kRouteSectionTableWord));
  const uint32_t ends = kRangeEndCount.Load(base, table);
  const int32_t ranges = static_cast<int32_t>(ends) / 2;
  const uint32_t first_range = kCourseRanges.Load(base, table).address();
  for (int32_t i = 0; i < ranges; ++i) {
    const GuestRef<CourseRange> range(first_range + kCourseRangeStride * static_cast<uint32_t>(i));
    const int32_t start = kRangeStart.Load(base, range);
    const uint32_t finish = kRangeEnd.Load(base, range);
    const auto inside = [&](int32_t x) {
      if (x < start) return false;
      if (static_cast<uint32_t>(x) <= finish) return true;
      return finish < static_cast<uint32_t>(start) && x <= static_cast<int32_t>(finish + ends);
    };
    const bool new_in = inside(new_index);
    const bool old_in = old_index != kNoRouteIndex && inside(old_index);
    if (old_in && !new_in) {
      uint32_t count = Count(base, set);
      for (uint32_t k = 1; count >= 2 && k < count;) {
        if (LoadU16(base, set + kRouteRangeIds + 2 * k) != static_cast<uint16_t>(i)) {
          ++k;
          continue;
        }
        --count;
        StoreU8(base, set + kRouteHandleCount, static_cast<uint8_t>(count));
        if (count != k) {
          StoreU16(base, set + kRouteRangeIds + 2 * k,
                   LoadU16(base, set + kRouteRangeIds + 2 * count));
          CopyHandle(base, SlotHandle(set, count), SlotHandle(set, k));
        }
        const uint8_t current = LoadU8(base, set + kRouteCurrentHandle);
        if (current == count) StoreU8(base, set + kRouteCurrentHandle, current - 1);
      }
    } else if (new_in && !old_in) {
      const uint32_t count = Count(base, set);
      // The set holds four handles: a range entered while all are in use gets none.
      if (count >= kRouteHandleSlots) continue;
      StoreU16(base, set + kRouteRangeIds + 2 * count, static_cast<uint16_t>(i));
      ppc::Call(ctx, base, sub_820E6F08, position, range.address(),
                range.address() + kRangeEndLocation.offset, new_index, SlotHandle(set, count));
      StoreU8(base, set + kRouteHandleCount, static_cast<uint8_t>(count + 1));
    }
  }
}

// Places a new range's handle near a position: from the range start stepped to the new route
// index, then from the first and last nodes of the start's slot-0 chain end, then from three
// quarter points between them. r3 = position, r4 = start end, r5 = finish end (not read),
// r6 = new route index, r7 = destination handle.
PPC_FUNC_IMPL(__imp__sub_820E6F08) {
  const uint32_t position = ctx.r3.u32;
  const GuestRef<CourseRange> start_end(ctx.r4.u32);
  const int16_t new_index = static_cast<int16_t>(ctx.r6.u32);
  const HandleRef out(ctx.r7.u32);
  ppc::GuestStackFrame frame(ctx, base, 32);
  const HandleRef local(frame.local(0));
  const HandleRef from(frame.local(8));
  const uint32_t report = frame.local(16);

  const uint32_t location = kRangeStartLocation.Load(base, start_end);
  SetHandle(base, local,
            kLinkEntries + kLinkEntryStride * LoadU8(base, location + kLocationLinkEntry),
            LoadU16(base, location + kLocationNode));
  ppc::Call(ctx, base, sub_820A8850, local, 0u, local, 0u);
  const uint32_t entry = kHandleChainSlot.Load(base, local);
  const int32_t first = kHandleNode.Load(base, local);
  const int32_t last =
      static_cast<int32_t>(kChainNodeCount.Load(base, ChainAtSlot(base, entry))) - 1;
  const int16_t steps = static_cast<int16_t>(new_index - kRangeStart.Load(base, start_end));
  ppc::Call(ctx, base, sub_820D8568, local, steps, local, 0u);

  const auto placed_from = [&](HandleRef source) {
    ppc::Call(ctx, base, sub_820C35E0, source, position, out, 0u, 0u, report);
    return Moved(base, out);
  };
  const auto placed_at = [&](int32_t node) {
    SetHandle(base, from, entry, static_cast<uint16_t>(node));
    return placed_from(from);
  };
  if (placed_from(local) || placed_at(first) || placed_at(last)) return;
  const int32_t span = last - first;
  if (span == 0) return;
  const int32_t quarter = span / 4;
  for (int32_t q = 1; q <= 3; ++q) {
    if (placed_at(first + q * quarter)) return;
  }
}
