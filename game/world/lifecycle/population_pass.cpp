// The world population pass: before racing (and again after a race-event reset) the placement
// areas are filled, as fixed placements, over their whole paths, or, in normal play, by the zones
// each local player stands in and the two zones before them; then the fixed layout objects.
#include "game/world/data/world_module.h"
#include "game/world/data/world_records.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using ppc::Call;

namespace {

constexpr uint32_t kAreas = 4, kAreaSize = 288, kAreaLayout = 64;
constexpr uint32_t kLayoutPaths = 0, kLayoutStarts = 4, kLayoutItems = 8;
constexpr uint32_t kPlayerZone = 0x3EC83, kZoneCountdown = 0x3EC85, kAreaCount = 0x3EC89;
constexpr uint32_t kFixedMode = 0x3EC91, kEnabled = 0x3EC94, kDone = 0x4209C;
constexpr uint32_t kLayoutZones = 172, kLayoutZoneCount = 176;
constexpr uint32_t kZoneSize = 24, kZoneItems = 0, kZoneLow = 4, kZoneHigh = 8;
constexpr uint32_t kZoneAreas = 16, kZoneItemCount = 20, kZoneAreaCount = 21;
constexpr uint32_t kZoneItemSize = 6;
constexpr uint32_t kPlayerCount = 0x82CE000C, kPlayerRecords = 0x82CE0030, kPlayerSize = 19200;
constexpr uint32_t kPlayerPosition = 24;  // class-table byte offset
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kNoPath = 0xFFFFFFFF;

uint32_t ItemCount(const uint8_t* base, uint32_t area) {
  return LoadU32(base, LoadU32(base, area + kAreaLayout) + kLayoutItems);
}

}  // namespace

// r3 = area. Creates each item's fixed placements.
PPC_FUNC_IMPL(__imp__sub_8233FB68) {
  const uint32_t area = ctx.r3.u32;
  for (uint32_t j = 0; int32_t(j) < int32_t(ItemCount(base, area)); ++j) {
    Call(ctx, base, sub_8233BE38, area, j);
  }
}

// r3 = area, r4 = exclusion points, r5 = their count. Populates each item's path from its start
// node up to the next member's start node, or to the path's last node.
PPC_FUNC_IMPL(__imp__sub_823423D0) {
  const uint32_t area = ctx.r3.u32, points = ctx.r4.u32, count = ctx.r5.u32;
  for (uint32_t j = 0; int32_t(j) < int32_t(ItemCount(base, area)); ++j) {
    const uint32_t layout = LoadU32(base, area + kAreaLayout);
    const uint32_t number = LoadU32(base, LoadU32(base, layout + kLayoutPaths) + 4 * j);
    const uint32_t start = LoadU32(base, LoadU32(base, layout + kLayoutStarts) + 4 * j);
    // An item without a path has no nodes to measure its span by: nothing to populate.
    if (number == kNoPath) continue;
    const uint32_t path = world_records::kPathTable + world_records::kPathTableEntrySize * number;
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t out_index = frame.local(), out_node = frame.local() + 4;
    uint32_t end;
    if (Call(ctx, base, sub_82328458, path, start, out_index, out_node).u32() != 0) {
      end = LoadU32(base, out_node);
    } else {
      end = LoadU32(base, LoadU32(base, path) + 16) - 1;
    }
    Call(ctx, base, sub_82340618, area, j, start, end, 0u, points, count, 0u);
  }
}

// r3 = world module, r4 = exclusion points, r5 = their count.
PPC_FUNC_IMPL(__imp__sub_82344000) {
  const uint32_t world = ctx.r3.u32, points = ctx.r4.u32, count = ctx.r5.u32;
  if (LoadU8(base, world + kEnabled) == 0) return;
  const auto area_at = [&](uint32_t i) { return world + kAreas + kAreaSize * i; };
  if (LoadU8(base, world + kFixedMode) != 0) {
    for (uint32_t i = 0; i < LoadU8(base, world + kAreaCount); ++i) {
      Call(ctx, base, sub_8233FB68, area_at(i));
    }
  } else if (LoadU8(base, world + world_module::kWholeRouteMode.offset) != 0) {
    for (uint32_t i = 0; i < LoadU8(base, world + kAreaCount); ++i) {
      Call(ctx, base, sub_823423D0, area_at(i), points, count);
    }
  } else {
    for (int32_t p = 0; p < int32_t(LoadU32(base, kPlayerCount)); ++p) {
      const uint32_t player = kPlayerRecords + kPlayerSize * uint32_t(p);
      const int32_t v = int32_t(ppc::CallVirtualOffset(ctx, base, player, kPlayerPosition).u32());
      const uint32_t layout = LoadU32(base, world);
      const auto zone_count = [&] { return int32_t(LoadU32(base, layout + kLayoutZoneCount)); };
      const auto zone_at = [&](uint32_t z) {
        return LoadU32(base, layout + kLayoutZones) + kZoneSize * z;
      };
      // An empty zone array leaves no current zone: nothing to populate for this player.
      if (zone_count() <= 0) continue;
      uint32_t current = 0;
      for (int32_t z = 0; z < zone_count(); ++z) {
        current = zone_at(uint32_t(z));
        const int32_t low = int32_t(LoadU32(base, current + kZoneLow));
        const int32_t high = int32_t(LoadU32(base, current + kZoneHigh));
        if (low <= v && v <= high) {
          StoreU8(base, world + kPlayerZone + uint32_t(p), uint8_t(z));
          break;
        }
      }
      const uint32_t areas = LoadU32(base, current + kZoneAreas);
      for (uint32_t k = 0; k < LoadU8(base, current + kZoneAreaCount); ++k) {
        Call(ctx, base, sub_82333450, area_at(LoadU8(base, areas + k)), 0u,
             double(LoadF32(base, kZero)));
      }
      const uint8_t c = LoadU8(base, world + kPlayerZone + uint32_t(p));
      const uint8_t n = uint8_t(zone_count());
      const uint8_t prev1 = c == 0 ? uint8_t(n - 1) : c == 1 ? 0 : uint8_t(c - 1);
      const uint8_t prev2 = c == 0 ? uint8_t(n - 2) : c == 1 ? uint8_t(n - 1) : uint8_t(c - 2);
      for (uint32_t zone : {current, zone_at(prev1), zone_at(prev2)}) {
        // With fewer than three zones the earlier numbers wrap past the array: skipped.
        if ((zone - zone_at(0)) / kZoneSize >= uint32_t(zone_count())) continue;
        const uint32_t countdown = world + kZoneCountdown + uint32_t(p);
        const uint32_t items = LoadU32(base, zone + kZoneItems);
        StoreU8(base, countdown, LoadU8(base, zone + kZoneItemCount));
        while (LoadU8(base, countdown) != 0) {
          const uint32_t item = items + kZoneItemSize * (LoadU8(base, countdown) - 1u);
          Call(ctx, base, sub_82341A80, world, item, points, count, uint32_t(p));
          StoreU8(base, countdown, uint8_t(LoadU8(base, countdown) - 1));
        }
      }
    }
  }
  Call(ctx, base, sub_82338800, world);
  StoreU8(base, world + kDone, 1);
}
