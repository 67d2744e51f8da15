// A graph tracker following its racer's car along the link graph: recovery of an invalid handle
// from the racer's own handle (the racer's side choosing between two linked pieces at a terminal
// node) or from the nearest segment, a move across slot links to a piece with open road ahead,
// and the node steps that keep the handle on the car's segment. Also the side vector of a
// segment and a point's fraction along it.
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/graph/link_graph.h"
#include "game/world/racers/player_record.h"
#include "game/world/racers/route_cursor.h"
#include "game/world/stream/graph_handles.h"
#include "game/world/stream/graph_tracker.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;
using namespace graph_handles;

namespace {

constexpr uint32_t kCentreFactor = 0x8200F970;
constexpr uint32_t kFractionLimit = 0x82000B34;
constexpr uint32_t kBodyFrame = 516;     // the body's frame record
constexpr uint32_t kFramePosition = 48;  // 16 bytes in the frame record
constexpr uint32_t kOpenRunNodes = 8;
constexpr uint32_t kOpenRunMode = 2;

// The car's 16-byte position into `out`.
void CopyCarPosition(uint8_t* base, uint32_t player, uint32_t out) {
  const uint32_t body =
      race_world::kSimulationObject.Load(base, race_world::PlayerRef(player)).address();
  const uint32_t frame = LoadU32(base, body + kBodyFrame);
  for (uint32_t k = 0; k < 16; k += 4)
    StoreU32(base, out + k, LoadU32(base, frame + kFramePosition + k));
}

bool OpenRun(PPCContext& ctx, uint8_t* base, HandleRef handle) {
  return ppc::Call(ctx, base, sub_820C3980, handle, kOpenRunNodes, kOpenRunMode).u32() == 0;
}

// Steps from `from` through a slot link into `out` (refusing terminal nodes); true when it moved.
bool SlotStep(PPCContext& ctx, uint8_t* base, HandleRef from, uint32_t slot, HandleRef out) {
  ppc::Call(ctx, base, sub_820A8720, from, slot, out, 1u);
  return Moved(base, out);
}

void Nearest(PPCContext& ctx, uint8_t* base, HandleRef handle, uint32_t point) {
  ppc::Call(ctx, base, sub_820AAD38, 0u, handle, point);
}

}  // namespace

// Side vector of a handle's segment: the up vector crossed with the segment's direction, not
// normalised. r3 = handle, r4 = 16-byte output.
PPC_FUNC_IMPL(__imp__sub_820D66D0) {
  const uint32_t out = ctx.r4.u32;
  ppc::Call(ctx, base, sub_820C3418, ctx.r3.u32, out);
  const Point3 v = LoadPoint3(base, out);
  StorePoint3(base, out, Cross(LoadPoint3(base, kEdgeAxis), v));
}

// Fraction of a point along a handle's segment from its first cross-section's first point,
// capped at the image's limit (no lower bound). r3 = handle, r4 = point; f1 = the fraction.
PPC_FUNC_IMPL(__imp__sub_820D8358) {
  const HandleRef handle(ctx.r3.u32);
  const Point3 p = LoadPoint3(base, ctx.r4.u32);
  const ChainRef chain = ChainOf(base, handle);
  const uint32_t node = kHandleNode.Load(base, handle);
  const uint32_t distances = kChainDistances.Load(base, chain);
  float length = LoadF32(base, distances + kChainDistanceStride * node);
  if (node > 0) length = length - LoadF32(base, distances + kChainDistanceStride * (node - 1));

  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t local = frame.local(0);
  ppc::Call(ctx, base, sub_820C3418, handle, local);
  const Point3 d = LoadPoint3(base, local);
  float s = d.z * d.z;
  s = d.y * d.y + s;
  s = d.x * d.x + s;
  const float k = ppc::ReciprocalSqrt(s, 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
  const Point3 unit{d.x * k, d.y * k, d.z * k};
  const Point3 first =
      LoadPoint3(base, PointAddress(base, kPairFirst.Load(base, PairAt(base, chain, node))));
  const float along_x = (p.x - first.x) * unit.x;
  const float along_y = (p.y - first.y) * unit.y;
  const float xy = along_x + along_y;
  const float along = xy + (p.z - first.z) * unit.z;
  const float t = along / length;
  if (!(t - LoadF32(base, kFractionLimit) >= 0.0f)) {
    ctx.f1.f64 = t;
  } else {
    ctx.f1.f64 = LoadF64(base, kRsqrtOne);
  }
}

// Per-frame update of a graph tracker's handle. r3 = the tracker; answers 1.
PPC_FUNC_IMPL(__imp__sub_820D8808) {
  const uint32_t tracker = ctx.r3.u32;
  const uint32_t player = LoadU32(base, tracker + graph_tracker::kTrackerPlayer.offset);
  const HandleRef h(tracker + graph_tracker::kOwnHandle);
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t car = frame.local(0);
  const HandleRef w0(frame.local(16));
  const HandleRef w1(frame.local(24));
  const uint32_t scratch = frame.local(32);
  CopyCarPosition(base, player, car);

  // Recovery.
  if (!Moved(base, h)) {
    const HandleRef own(race_world::CurrentRouteHandle(base, player));
    if (!Moved(base, own)) {
      Nearest(ctx, base, h, car);
    } else if (!IsEndKind(NodeKind(base, own))) {
      CopyHandle(base, own, h);
    } else {
      const bool moved0 = SlotStep(ctx, base, own, 0, w0);
      const bool moved1 = SlotStep(ctx, base, own, 1, w1);
      if (moved0 && moved1) {
        const SegmentQuad q = LoadSegmentQuad(base, own);
        const float f = LoadF32(base, kCentreFactor);
        const Point3 centre{(((q.a0.x + q.b0.x) + q.a1.x) + q.b1.x) * f,
                            (((q.a0.y + q.b0.y) + q.a1.y) + q.b1.y) * f,
                            (((q.a0.z + q.b0.z) + q.a1.z) + q.b1.z) * f};
        const Point3 d = Sub(LoadPoint3(base, player + race_world::kPosition.offset), centre);
        ppc::Call(ctx, base, sub_820D66D0, own, scratch);
        const Point3 side = LoadPoint3(base, scratch);
        const float xy = side.x * d.x + side.y * d.y;
        const float dot = xy + side.z * d.z;
        CopyHandle(base, dot > LoadF32(base, image::kZeroFloat) ? w0 : w1, h);
      } else if (moved0) {
        CopyHandle(base, w0, h);
      } else if (moved1) {
        CopyHandle(base, w1, h);
      } else {
        Nearest(ctx, base, h, car);
      }
    }
    // A search that found nothing may leave a handle that names no graph at all.
    if (kHandleChainSlot.Load(base, h) == 0) {
      ctx.r3.u64 = 1;
      return;
    }
  }

  // Open road ahead: across slot links, slot 0 first.
  if (!OpenRun(ctx, base, h)) {
    for (uint32_t slot = 0; slot < 2; ++slot) {
      bool found = false;
      bool moved = SlotStep(ctx, base, h, slot, w0);
      for (uint32_t round = 0; moved && round < kMaxGraphRounds; ++round) {
        if (OpenRun(ctx, base, w0)) {
          found = true;
          break;
        }
        moved = SlotStep(ctx, base, w0, slot, w0);
      }
      if (found) {
        CopyHandle(base, w0, h);
        ppc::Call(ctx, base, sub_820C4680, tracker);
        break;
      }
    }
  }

  // Follow the car.
  const uint32_t edges = ppc::Call(ctx, base, sub_820A9700, h, car).u32();
  int32_t step = 0;
  if (edges & 4) {
    step = 1;
  } else if (edges & 8) {
    step = -1;
  }
  if (step == 0 || Step(ctx, base, h, step, 0)) {
    ctx.r3.u64 = 1;
    return;
  }
  SetMoved(base, h);
  for (uint32_t slot = 0; slot < 2; ++slot) {
    if (SlotStep(ctx, base, h, slot, w0)) {
      CopyHandle(base, w0, h);
      ctx.r3.u64 = 1;
      return;
    }
  }
  CopyCarPosition(base, player, car);
  Nearest(ctx, base, h, car);
  ppc::Call(ctx, base, sub_820C4680, tracker);
  ctx.r3.u64 = 1;
}
