// Gates and timed elements of the world module: the approach slots of a gate (release, waiting
// test, clearance test, the record held before the stop line), the distance along a path at a
// node position, and the timed elements that cycle through three phases holding route records.
#include "game/image_constants.h"
#include "game/world/data/world_module.h"
#include "game/world/data/world_records.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_records;

namespace {

constexpr uint32_t kNone = 0x8200D098;  // distance to the stop line when none applies
constexpr uint32_t kGateLayout = 0, kGateHeld = 16, kGatePassedOver = 23, kGateTracked = 24;
constexpr uint32_t kGateHasSlot1 = 28;
constexpr uint32_t kLayoutPaths = 0, kLayoutDetection = 24, kLayoutStop = 40, kLayoutBounds = 56;
constexpr uint32_t kLayoutJunctions = 84;
constexpr uint32_t kSlots = 4;
constexpr uint8_t kHeld = 2, kReleased = 1;
constexpr uint32_t kNodeEntrySize = 8;
constexpr uint32_t kTimedLayout = 0, kTimedTiming = 4, kTimedChanged = 8, kTimedDuration = 12;
constexpr uint32_t kTimedHeld = 16, kTimedPhase = 20, kTimedListBytes = 21, kTimedListRoom = 4;

float Zero(const uint8_t* base) { return LoadF32(base, image::kZeroFloat); }

// The route record at a global point number, or kNoIndex (also for points outside the map).
uint8_t RecordAtPoint(const uint8_t* base, uint32_t point) {
  if (point >= world_module::kPathOccupancySize) return kNoIndex;
  return LoadU8(base, world_module::kOccupancy.Load(base, world_module::kWorldModule) + point);
}

uint8_t RecordAtNode(const uint8_t* base, uint32_t path, int32_t node) {
  const uint32_t first = kPathCells.Load(base, PathAt(path));
  return RecordAtPoint(base, first + static_cast<uint32_t>(node));
}

int32_t NodeOf(const uint8_t* base, RouteRef record) {
  return ppc::TruncToS32(kRouteParameter.Load(base, record));
}

uint32_t LayoutWord(const uint8_t* base, uint32_t gate, uint32_t field, uint32_t k) {
  return LoadU32(base, LoadU32(base, gate + kGateLayout) + field + 4 * k);
}

bool SlotMissing(const uint8_t* base, uint32_t gate, uint32_t k) {
  return k == 1 && LoadU8(base, gate + kGateHasSlot1) == 0;
}

// A held record lets go: its stop distance cleared and its hold state released.
void LetGo(uint8_t* base, uint8_t number) {
  const RouteRef record = RouteAt(number);
  if (kRouteMode.Load(base, record) != kHeld) return;
  StoreU32(base, record + 16, LoadU32(base, kNone));
  kRouteMode.Store(base, record, kReleased);
}

// The distance along a path at a node position: node n's distance is entry n - 1, position 0 has
// the zero constant, and positions between nodes are interpolated.
float Distance(const uint8_t* base, uint32_t header_word, float x) {
  const uint32_t header = LoadU32(base, header_word);
  const int32_t m = static_cast<int32_t>(LoadU32(base, header + 16));
  const uint32_t entries = LoadU32(base, header + 4);
  int32_t i = ppc::TruncToS32(x);
  if (i > m) i = m;
  const float below =
      i < 1 ? Zero(base) : LoadF32(base, entries + kNodeEntrySize * uint32_t(i - 1));
  // A position before node 0 has no entry to interpolate towards.
  if (i < 0 || i >= m) return below;
  const float at = LoadF32(base, entries + kNodeEntrySize * uint32_t(i));
  const float fraction = x - static_cast<float>(i);
  return below + (at - below) * fraction;
}

bool WaitingFree(const uint8_t* base, uint32_t gate, uint32_t k) {
  const uint32_t path = LayoutWord(base, gate, kLayoutPaths, k);
  const uint8_t number =
      RecordAtNode(base, path, static_cast<int32_t>(LayoutWord(base, gate, kLayoutDetection, k)));
  if (number == kNoIndex) return true;
  return NodeOf(base, RouteAt(number)) >
         static_cast<int32_t>(LayoutWord(base, gate, kLayoutStop, k));
}

}  // namespace

// r3 = gate, r4 = slot: the slot's held record released.
PPC_FUNC_IMPL(__imp__sub_82326600) {
  const uint32_t gate = ctx.r3.u32, k = ctx.r4.u32;
  if (SlotMissing(base, gate, k) || k >= kSlots) return;
  const uint8_t held = LoadU8(base, gate + kGateHeld + k);
  if (held == kNoIndex) return;
  LetGo(base, held);
  StoreU8(base, gate + kGateHeld + k, kNoIndex);
}

// r3 = gate, r4 = slot: r3 = 1 when no record waits at the slot's detection node.
PPC_FUNC_IMPL(__imp__sub_82326670) {
  const uint32_t gate = ctx.r3.u32, k = ctx.r4.u32;
  ctx.r3.u64 = SlotMissing(base, gate, k) || WaitingFree(base, gate, k) ? 1 : 0;
}

// r3 = gate, r4 = mode: r3 = 1 when the mode's slots are free and no junction is occupied.
PPC_FUNC_IMPL(__imp__sub_82326848) {
  const uint32_t gate = ctx.r3.u32;
  const int32_t mode = ctx.r4.s32;
  const bool has_slot1 = LoadU8(base, gate + kGateHasSlot1) != 0;
  bool clear = true;
  if (mode == 0) {
    clear = WaitingFree(base, gate, 0) && (!has_slot1 || WaitingFree(base, gate, 1));
  } else if (mode == 2 || mode == 3) {
    clear = WaitingFree(base, gate, uint32_t(mode));
  }
  if (!clear) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t n = static_cast<int32_t>(LoadU32(base, LoadU32(base, gate) + kLayoutJunctions)) +
                    (has_slot1 ? 0 : 1);
  for (int32_t i = 0; i < n; ++i) {
    if (i == 1 && !has_slot1) continue;
    const uint32_t u = uint32_t(i);
    const int32_t node =
        i < 4 ? static_cast<int32_t>(LayoutWord(base, gate, kLayoutStop, u)) + 1 : 0;
    const uint8_t number = RecordAtNode(base, LayoutWord(base, gate, kLayoutPaths, u), node);
    if (number == kNoIndex) continue;
    if (NodeOf(base, RouteAt(number)) <=
        static_cast<int32_t>(LayoutWord(base, gate, kLayoutBounds, u))) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  ctx.r3.u64 = 1;
}

// r3 = gate, r4 = slot: the held record's distance to the stop line kept up to date, or the first
// record between the detection node and the stop line held.
PPC_FUNC_IMPL(__imp__sub_82330238) {
  const uint32_t gate = ctx.r3.u32, k = ctx.r4.u32;
  if (SlotMissing(base, gate, k) || k >= kSlots) return;
  const uint32_t path = LayoutWord(base, gate, kLayoutPaths, k);
  const uint32_t header_word = PathAt(path).address();
  const int32_t stop = static_cast<int32_t>(LayoutWord(base, gate, kLayoutStop, k));
  const float stop_distance = Distance(base, header_word, static_cast<float>(stop));
  const uint8_t held = LoadU8(base, gate + kGateHeld + k);
  if (held != kNoIndex) {
    const RouteRef record = RouteAt(held);
    if (kRoutePath.Load(base, record) != path) {
      LetGo(base, held);
      StoreU8(base, gate + kGateHeld + k, kNoIndex);
      return;
    }
    const float at = static_cast<float>(
        ppc::Call(ctx, base, sub_82327F80, header_word, double(kRouteParameter.Load(base, record)))
            .f64());
    float d = stop_distance - at;
    if (d < Zero(base)) d = Zero(base);
    if (kRouteMode.Load(base, record) == kHeld) StoreF32(base, record + 16, d);
    return;
  }
  const uint8_t at_stop = RecordAtNode(base, path, stop);
  uint8_t candidate = at_stop != kNoIndex ? kRouteBehind.Load(base, RouteAt(at_stop))
                                          : kPathHead.Load(base, PathAt(path));
  if (candidate == kNoIndex) return;
  const uint8_t own = kRouteIndex.Load(base, RouteAt(candidate));
  if (own == LoadU8(base, gate + kGatePassedOver) || own == LoadU8(base, gate + kGateTracked)) {
    candidate = kRouteBehind.Load(base, RouteAt(candidate));
    if (candidate == kNoIndex) return;
  }
  const float detection_distance = Distance(
      base, header_word,
      static_cast<float>(static_cast<int32_t>(LayoutWord(base, gate, kLayoutDetection, k))));
  // The links form a list through the pool; a damaged list never runs longer than the pool.
  for (uint32_t steps = 0; candidate != kNoIndex && steps < kRouteRecordCount; ++steps) {
    const RouteRef record = RouteAt(candidate);
    const float at = Distance(base, header_word, kRouteParameter.Load(base, record));
    const float d = stop_distance - at;
    const float e = at - detection_distance;
    if (d > Zero(base) && e > Zero(base)) {
      StoreF32(base, record + 16, d);
      kRouteMode.Store(base, record, kHeld);
      StoreU8(base, gate + kGateHeld + k, kRouteIndex.Load(base, record));
      return;
    }
    candidate = kRouteBehind.Load(base, record);
  }
}

// r3 = address of a path's geometry word, f1 = node position: f1 = the distance there.
PPC_FUNC_IMPL(__imp__sub_82327F80) {
  ctx.f1.f64 = Distance(base, ctx.r3.u32, static_cast<float>(ctx.f1.f64));
}

// r3 = timed element: every record it holds let go.
PPC_FUNC_IMPL(__imp__sub_82328510) {
  const uint32_t element = ctx.r3.u32;
  uint32_t n = LoadU8(base, LoadU32(base, element + kTimedLayout) + kTimedListBytes);
  // The list has four bytes before the phase byte.
  if (n > kTimedListRoom) n = kTimedListRoom;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t held = LoadU8(base, element + kTimedHeld + i);
    if (held == kNoIndex) continue;
    LetGo(base, held);
    StoreU8(base, element + kTimedHeld + i, kNoIndex);
  }
}

// r3 = timed element, f1 = clock: the phase's work, then the next phase with a duration once the
// current one has run.
PPC_FUNC_IMPL(__imp__sub_82337AB0) {
  const uint32_t element = ctx.r3.u32;
  const float clock = static_cast<float>(ctx.f1.f64);
  const uint8_t phase = LoadU8(base, element + kTimedPhase);
  if (phase > 2) return;
  ppc::Call(ctx, base, phase == 0 ? sub_82328510 : sub_82328598, element);
  const float elapsed = clock - LoadF32(base, element + kTimedChanged);
  if (elapsed < LoadF32(base, element + kTimedDuration)) return;
  const uint32_t timing = LoadU32(base, element + kTimedTiming);
  // Durations of phases 0, 1 and 2 in the timing entry.
  const float durations[3] = {LoadF32(base, timing + 8), LoadF32(base, timing + 12),
                              LoadF32(base, timing + 4)};
  const auto present = [&](int p) { return durations[p] > Zero(base); };
  const int first = (phase + 1) % 3, second = (phase + 2) % 3;
  int next;
  if (present(first)) {
    next = first;
  } else if (present(second)) {
    next = second;
  } else {
    return;
  }
  StoreU8(base, element + kTimedPhase, uint8_t(next));
  StoreF32(base, element + kTimedDuration, durations[next]);
  StoreF32(base, element + kTimedChanged, clock);
  ppc::Call(ctx, base, sub_82332250, element, next == 0 ? 0u : 1u);
}
