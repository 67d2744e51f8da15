// The next graph marker ahead of a handle: the nearest marker of the same piece, its data, three
// look-ahead points before, at and after it spread by the car's speed, and the turn value from
// the directions at the points before and after; without a marker the points lie at the handle
// and 30 nodes on.
#include <cmath>
#include <cstdint>
#include <utility>

#include "game/image_constants.h"
#include "game/world/graph/link_graph.h"
#include "game/world/racers/player_record.h"
#include "game/world/stream/graph_handles.h"
#include "game/world/stream/graph_tracker.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;
using namespace graph_handles;
using namespace race_world;

namespace {

constexpr uint32_t kMarkersWord = 0x82CDFF6C;
constexpr uint32_t kMarkerCount = 0x82CDFF7C;
constexpr uint32_t kMarkerSize = 12;
constexpr uint32_t kFarDistance = 10000;
constexpr uint32_t kBaseFar = 0x8276F98C, kBaseNear = 0x8276F990;
constexpr uint32_t kFactorFar = 0x8276F994, kFactorNear = 0x8276F998;
constexpr uint32_t kSpeedScale = 0x8200D550, kSpeedScale2 = 0x82010E3C;
constexpr uint32_t kSpeedLimit = 0x82000B34;
constexpr uint32_t kTurnScale = 0x8200D55C;
constexpr uint32_t kNoMarkerValue = 0x8200D65C;
constexpr uint32_t kTrackerThreshold = 492;
constexpr uint32_t kTrackerTurn = 720;
constexpr uint32_t kBodySpeed = 188;
constexpr int32_t kNoMarkerReach = 30;

Point3 Unit(const uint8_t* base, Point3 v) {
  float s = v.z * v.z;
  s = std::fmaf(v.y, v.y, s);
  s = std::fmaf(v.x, v.x, s);
  const float k = ppc::ReciprocalSqrt(s, 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
  return {v.x * k, v.y * k, v.z * k};
}

}  // namespace

// r3 = graph tracker, r4 = start handle, r5/r6/r7 = look-ahead points before, at and after the
// marker, r8 = marker value out, r9/r10 = two floats out, stack words 9 to 12 = kind code out,
// plain-kind flag out, below-threshold byte out, flag bit byte out. Answers 1 when a marker was
// found.
PPC_FUNC_IMPL(__imp__sub_820D8E88) {
  const uint32_t tracker = ctx.r3.u32;
  const HandleRef start(ctx.r4.u32);
  const uint32_t before_out = ctx.r5.u32, at_out = ctx.r6.u32, after_out = ctx.r7.u32;
  const uint32_t value_out = ctx.r8.u32, zero_a = ctx.r9.u32, zero_b = ctx.r10.u32;
  const uint32_t kind_out = ppc::StackArgU32(ctx, base, 9);
  const uint32_t plain_out = ppc::StackArgU32(ctx, base, 10);
  const uint32_t below_out = ppc::StackArgU32(ctx, base, 11);
  const uint32_t flag_out = ppc::StackArgU32(ctx, base, 12);
  const float zero = LoadF32(base, image::kZeroFloat);

  ppc::GuestStackFrame frame(ctx, base, 64);
  const HandleRef before(frame.local(0)), after(frame.local(8)), at(frame.local(16));
  const uint32_t dir_a = frame.local(32), dir_b = frame.local(48);

  const uint32_t piece = LoadU32(base, kHandleChainSlot.Load(base, start) + 4);
  const int32_t index = kHandleNode.Load(base, start);
  const uint32_t markers = LoadU32(base, kMarkersWord);
  const uint32_t count = LoadU32(base, kMarkerCount);
  int32_t best = kFarDistance;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t marker = markers + kMarkerSize * i;
    const uint32_t id = LoadU8(base, marker + 8);
    if (id > piece) break;
    if (id < piece) continue;
    const int32_t d = static_cast<int32_t>(LoadU16(base, marker + 2)) - index;
    if (d < 1 || d >= best) continue;
    best = d;
    const std::pair<HandleRef, uint32_t> copies[3] = {{before, 0}, {after, 4}, {at, 2}};
    for (const auto& [copy, field] : copies) {
      CopyHandle(base, start, copy);
      kHandleNode.Store(base, copy, LoadU16(base, marker + field));
    }
    StoreF32(base, value_out, static_cast<float>(LoadU16(base, marker + 6)));
    const uint8_t flags = LoadU8(base, marker + 10);
    StoreU8(base, flag_out, (flags >> 2) & 1);
    StoreF32(base, zero_a, zero);
    StoreF32(base, zero_b, zero);
    switch (flags & 3) {
      case 0:
        StoreU32(base, kind_out, 0);
        StoreU32(base, plain_out, 1);
        StoreU8(base, below_out, 0);
        break;
      case 1:
        StoreU32(base, kind_out, 2);
        StoreU32(base, plain_out, 0);
        break;
      default:
        StoreU32(base, kind_out, 4);
        StoreU32(base, plain_out, 0);
        break;
    }
  }

  const auto place = [&](uint32_t out, HandleRef handle) {
    ppc::Call(ctx, base, sub_820AAB50, handle, out);
    CopyHandle(base, handle, HandleRef(out + 16));
  };
  if (best >= static_cast<int32_t>(kFarDistance)) {
    place(before_out, start);
    ppc::Call(ctx, base, sub_820D8568, start, static_cast<int16_t>(kNoMarkerReach), after, 0u);
    CopyHandle(base, after, at);
    place(after_out, after);
    place(at_out, at);
    StoreU32(base, kind_out, 0);
    StoreU32(base, plain_out, 1);
    StoreU8(base, below_out, 0);
    StoreU8(base, flag_out, 0);
    StoreF32(base, value_out, LoadF32(base, kNoMarkerValue));
    StoreF32(base, zero_a, zero);
    StoreF32(base, zero_b, zero);
    ctx.r3.u64 = 0;
    return;
  }

  const uint32_t body =
      kSimulationObject
          .Load(base, PlayerRef(LoadU32(base, tracker + graph_tracker::kTrackerPlayer.offset)))
          .address();
  const float s =
      (LoadF32(base, body + kBodySpeed) * LoadF32(base, kSpeedScale)) * LoadF32(base, kSpeedScale2);
  const double speed = s - LoadF32(base, kSpeedLimit) >= 0.0f ? LoadF64(base, kRsqrtOne) : s;
  const float m = LoadF32(base, value_out);
  const bool below = m < LoadF32(base, tracker + kTrackerThreshold);
  StoreU8(base, below_out, below ? 1 : 0);
  const int32_t n = static_cast<int32_t>(LoadU32(base, below ? kFactorNear : kFactorFar));
  const uint32_t k = LoadU32(base, below ? kBaseNear : kBaseFar);
  const int32_t c = ppc::TruncToS32(static_cast<float>(speed * static_cast<float>(n)));
  const uint32_t spread = k + static_cast<uint32_t>(c);
  ppc::Call(ctx, base, sub_820D8568, before, static_cast<int16_t>(-static_cast<int32_t>(spread)),
            before, 0u);
  ppc::Call(ctx, base, sub_820D8568, after, static_cast<int8_t>(spread & 0xFF), after, 0u);
  ppc::Call(ctx, base, sub_820C3418, before, dir_a);
  ppc::Call(ctx, base, sub_820C3418, after, dir_b);
  const Point3 a = Unit(base, LoadPoint3(base, dir_a)), b = Unit(base, LoadPoint3(base, dir_b));
  const float dot = (b.z * a.z + b.y * a.y) + b.x * a.x;
  StoreF32(base, tracker + kTrackerTurn, dot);
  const float turn =
      static_cast<float>(ppc::Call(ctx, base, sub_8259C108, static_cast<double>(dot)).f64());
  StoreF32(base, tracker + kTrackerTurn, turn * LoadF32(base, kTurnScale));
  place(before_out, before);
  place(after_out, after);
  place(at_out, at);
  ctx.r3.u64 = 1;
}
