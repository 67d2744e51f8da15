// Group links on a path: the next and previous link around a position, the round-robin choices
// that a group's slots hand out, and what an attachment takes when it arrives at a link.
#include "game/world/data/world_records.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_records;

namespace {

constexpr int32_t kNoNextPosition = 16000;

struct Link {
  uint8_t group, slot;
  int32_t position;
};

Link LinkAt(const uint8_t* base, PathRef path, uint32_t j) {
  const uint8_t group = LoadU8(base, path + kPathLinkGroups + j);
  const uint8_t slot = LoadU8(base, path + kPathLinkSlots + j);
  const uint32_t table = LoadU32(base, GroupAt(group) + kGroupSlotTable);
  return {group, slot, int32_t(LoadU32(base, LoadU32(base, table + 4) + 4u * slot))};
}

// The link chosen by `better` among the path's links; writes the slot and position words.
template <typename Better>
void FindLink(PPCContext& ctx, uint8_t* base, int32_t start, Better better) {
  const PathRef path(ctx.r3.u32);
  const uint32_t slot_word = ctx.r5.u32, position_word = ctx.r6.u32;
  StoreU32(base, slot_word, 0xFFFFFFFF);
  int32_t best = -1, best_position = start;
  for (uint32_t j = 0; j < kPathLinkCount.Load(base, path); ++j) {
    const Link link = LinkAt(base, path, j);
    if (!better(link.position, best_position)) continue;
    best = link.group;
    StoreU32(base, slot_word, link.slot);
    best_position = link.position;
  }
  StoreU32(base, position_word, uint32_t(best_position));
  ctx.r3.u64 = best < 0 ? 0 : GroupAt(uint32_t(best));
}

}  // namespace

// r3 = path, r4 = position, r5 = slot word, r6 = position word: the group of the first link
// strictly after the position, or 0.
PPC_FUNC_IMPL(__imp__sub_82328458) {
  const int32_t q = ctx.r4.s32;
  FindLink(ctx, base, kNoNextPosition, [q](int32_t o, int32_t best) { return o > q && o < best; });
}

// The same for the last link at or before the position.
PPC_FUNC_IMPL(__imp__sub_823283A0) {
  const int32_t q = ctx.r4.s32;
  FindLink(ctx, base, -1, [q](int32_t o, int32_t best) { return o <= q && o > best; });
}

// r3 = group, r4 = downward flag, r5 = slot offset, r6 = base slot, r7 = byte for the choice
// index: the slot's choice list (its counter moved on), or 0 with index 255.
PPC_FUNC_IMPL(__imp__sub_8232C450) {
  const uint32_t group = ctx.r3.u32;
  const uint8_t offset = ctx.r5.u8;
  const int32_t s = ctx.r4.u8 != 0 ? ctx.r6.s32 - offset : ctx.r6.s32 + offset;
  const uint32_t choices = LoadU32(base, group + kGroupChoiceLists + 4 * uint32_t(s));
  const int32_t m = choices == 0 ? 0 : int32_t(LoadU32(base, choices + kChoiceCount));
  if (choices == 0 || m < 1) {
    StoreU8(base, ctx.r7.u32, kNoIndex);
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t counter = group + kGroupCounters + uint32_t(s);
  const uint8_t c = LoadU8(base, counter);
  StoreU8(base, ctx.r7.u32, c);
  StoreU8(base, counter, uint8_t(int32_t(uint8_t(c + 1)) % m));
  ctx.r3.u64 = choices;
}

// r3 = group, r4 = slot: its counter restarts and the records on its path up to the next link
// get fresh choices.
PPC_FUNC_IMPL(__imp__sub_8232C500) {
  const uint32_t group = ctx.r3.u32;
  const uint32_t s = ctx.r4.u32;
  const uint32_t table = LoadU32(base, group + kGroupSlotTable);
  const uint32_t path_index = LoadU32(base, LoadU32(base, table) + 4 * s);
  const int32_t q = int32_t(LoadU32(base, LoadU32(base, table + 4) + 4 * s));
  StoreU8(base, group + kGroupCounters + s, 0);
  if ((path_index & 0xFF) == kNoIndex) return;  // a slot on no path has nothing to restart
  const PathRef path = PathAt(path_index);
  int32_t limit;
  {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t next =
        ppc::Call(ctx, base, sub_82328458, path, q, frame.local(0), frame.local(4)).u32();
    limit = next != 0 ? int32_t(LoadU32(base, frame.local(4)))
                      : kPathEntryCount.Load(base, kPathHeader.Load(base, path)) - 1;
  }
  const uint32_t cells = LoadU32(base, kPathOccupancy) + kPathCells.Load(base, path);
  uint8_t a = LoadU8(base, cells + uint32_t(q));
  if (a == kNoIndex) return;
  for (;;) {
    const RouteRef record = RouteAt(a);
    if (kRouteParameter.Load(base, record) >= static_cast<float>(limit)) return;
    if (kRouteTurn.Load(base, record) == 0) {
      const uint32_t list =
          ppc::Call(ctx, base, sub_8232C450, group, 0u, 0u, s, kRouteChoice.at(record)).u32();
      kRouteChoiceList.Store(base, record, list);
    } else {
      kRouteChoice.Store(base, record, kNoIndex);
      kRouteChoiceList.Store(base, record, 0);
    }
    const uint16_t k = uint16_t(ppc::TruncToS64(kRouteParameter.Load(base, record)));
    const uint8_t b = LoadU8(base, cells + k + 1u);
    if (b == kNoIndex || b == a) return;
    a = b;
  }
}

// r3 = route record, r4 = its path, r5..r7 = flags: at a group link the record takes its turn,
// its next choice and the slot's base speed, spread.
PPC_FUNC_IMPL(__imp__sub_82332810) {
  const RouteRef record(ctx.r3.u32);
  const PathRef path(ctx.r4.u32);
  const uint32_t fa = ctx.r5.u32, fb = ctx.r6.u32, fc = ctx.r7.u32;
  const uint8_t n = kPathLinkCount.Load(base, path);
  if ((kRouteFlags.Load(base, record) & kRouteNoCrossing) != 0 || n == 0) return;
  const int32_t k = ppc::TruncToS32(kRouteParameter.Load(base, record));
  for (uint32_t j = 0; j < n; ++j) {
    const Link link = LinkAt(base, path, j);
    if (link.position != k) continue;
    const uint32_t group = GroupAt(link.group);
    if (fa == 0 && fb == 0) {
      const uint32_t t =
          ppc::Call(ctx, base, sub_8232C180, group, kRouteDownward.at(record),
                    kRouteTurnKind.Load(base, record), link.slot, record + kRouteTurnBlock)
              .u32();
      kRouteTurn.Store(base, record, uint8_t(t));
      if (fc == 0) {
        const uint32_t list =
            ppc::Call(ctx, base, sub_8232C450, group, kRouteDownward.Load(base, record), uint8_t(t),
                      link.slot, kRouteChoice.at(record))
                .u32();
        kRouteChoiceList.Store(base, record, list);
      }
    }
    const uint8_t turn = kRouteTurn.Load(base, record);
    const int32_t s = kRouteDownward.Load(base, record) != 0 ? int32_t(link.slot) - turn
                                                             : int32_t(link.slot) + turn;
    const uint32_t value = LoadU32(base, group + kGroupValues + 4 * uint32_t(s));
    StoreU32(base, kRouteBaseSpeed.at(record), LoadU32(base, value));
    ppc::Call(ctx, base, sub_8232A278, record, value);
    return;
  }
}
