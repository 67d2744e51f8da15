// The tracker line through a six-node window around the racer's line handle: a curve through
// points at one lateral fraction, and during a transition a second curve whose fractions blend
// node by node from the fraction at a reference handle to the target fraction.
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/graph/link_graph.h"
#include "game/world/racers/player_record.h"
#include "game/world/stream/graph_handles.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;
using namespace graph_handles;
using namespace race_world;

namespace {

// Line block fields.
constexpr uint32_t kDirU = 192, kSideU = 208, kDirV = 224, kSideV = 240, kPointU = 256;
constexpr uint32_t kCopyDir = 272, kCopyPoint = 288, kDirSecond = 304, kPointSecond = 320;
constexpr uint32_t kPointSet = 336, kSecondRan = 337, kLineRacer = 340;
constexpr uint32_t kNarrowHigh = 0x8200D574, kNarrowLow = 0x8200ED28;
constexpr uint32_t kNodeLength = 0x8200F9B4;

void Normalise(uint8_t* base, uint32_t at) {
  const Point3 v = LoadPoint3(base, at);
  float s = v.y * v.y;
  s = v.x * v.x + s;
  s = v.z * v.z + s;
  const float r = ppc::ReciprocalSqrt(s, 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
  StorePoint3(base, at, {v.x * r, v.y * r, v.z * r});
}

// up x v, normalised, into `out`.
void Side(uint8_t* base, uint32_t v_at, uint32_t out) {
  StorePoint3(base, out, Cross(LoadPoint3(base, kEdgeAxis), LoadPoint3(base, v_at)));
  Normalise(base, out);
}

}  // namespace

// Six handles on consecutive nodes around a centre handle (the centre second), kept inside an
// open piece. r4 = centre handle, r5 = 48-byte window. Answers 0 for pieces of five nodes or
// fewer.
PPC_FUNC_IMPL(__imp__sub_820C5180) {
  const HandleRef centre(ctx.r4.u32);
  const uint32_t window = ctx.r5.u32;
  const ChainRef chain = ChainOf(base, centre);
  const uint32_t n = kChainNodeCount.Load(base, chain);
  if (n <= 5) {
    ctx.r3.u64 = 0;
    return;
  }
  const HandleRef middle(window + 8);
  CopyHandle(base, centre, middle);
  if (kChainClosed.Load(base, chain) == 0) {
    const uint32_t i = kHandleNode.Load(base, centre);
    const uint32_t shifted = i < 2 ? 1 : i >= n - 5 ? n - 5 : i;
    kHandleNode.Store(base, middle, static_cast<uint16_t>(shifted));
  }
  const int32_t steps[6] = {-1, 0, 1, 2, 3, 4};
  for (uint32_t k = 0; k < 6; ++k) {
    if (k == 1) continue;
    ppc::Call(ctx, base, sub_820C3210, middle, steps[k], window + 8 * k, 0u);
  }
  ctx.r3.u64 = 1;
}

// Line update. r3 = the line block.
PPC_FUNC_IMPL(__imp__sub_820E7970) {
  const uint32_t line = ctx.r3.u32;
  const uint32_t racer = LoadU32(base, line + kLineRacer);
  ppc::GuestStackFrame frame(ctx, base, 96);
  const uint32_t window = frame.local(0);
  const uint32_t fractions = frame.local(48);
  const HandleRef moved(frame.local(72));
  if (ppc::Call(ctx, base, sub_820C5180, 0u, racer + kLineHandle, window).u32() == 0) return;

  const float target = LoadF32(base, racer + kTargetFraction);
  for (uint32_t k = 0; k < 6; ++k) StoreF32(base, fractions + 4 * k, target);
  StoreU8(base, line + kPointSet, 0);
  ppc::Call(ctx, base, sub_820DA1F0, line, window, fractions, line + kDirV, 0u, line + kDirU,
            line + kPointU);
  Normalise(base, line + kDirV);
  Normalise(base, line + kDirU);
  Side(base, line + kDirV, line + kSideV);
  Side(base, line + kDirU, line + kSideU);

  const uint32_t state = LoadU32(base, racer + kTransitionState);
  const bool transition = LoadU32(base, racer + kTransitionHold) == 0 &&
                          LoadU8(base, racer + kTransitionOn) != 0 &&
                          (state == kStateA || state == kStateB);
  if (!transition) {
    StoreU8(base, line + kSecondRan, 0);
    for (uint32_t k = 0; k < 16; k += 4) {
      StoreU32(base, line + kCopyDir + k, LoadU32(base, line + kDirU + k));
      StoreU32(base, line + kCopyPoint + k, LoadU32(base, line + kPointU + k));
    }
    return;
  }

  const bool a = state == kStateA;
  const uint32_t piece = kHandleChainSlot.Load(base, HandleRef(racer + kLineHandle));
  const auto distance = [&](uint32_t from, uint32_t to) {
    return ppc::Call(ctx, base, sub_820C2DF8, piece, static_cast<float>(to),
                     static_cast<float>(from))
        .f32();
  };
  const HandleRef reference(racer + (a ? kRefHandleA : kSecondHandle));
  float length = 0;
  if (a) {
    CopyHandle(base, HandleRef(racer + kSecondHandle), moved);
    ppc::Call(ctx, base, sub_820A8968, 0u, reference, moved, 0u);
    length = distance(kHandleNode.Load(base, reference), kHandleNode.Load(base, moved));
  } else {
    length = distance(kHandleNode.Load(base, reference),
                      kHandleNode.Load(base, HandleRef(racer + kEndHandleB)));
  }
  const float low = LoadF32(base, kNarrowLow), high = LoadF32(base, kNarrowHigh);
  const auto degenerate = [&](float x) { return low <= x && x <= high; };
  if (degenerate(length)) {
    const int32_t nodes =
        a ? ppc::Call(ctx, base, sub_820AB0D0, moved, reference).s32()
          : ppc::Call(ctx, base, sub_820AB0D0, racer + kEndHandleB, racer + kSecondHandle).s32();
    length = static_cast<float>(nodes) * LoadF32(base, kNodeLength);
  }
  const bool flat = degenerate(length);
  const float from =
      ppc::Call(ctx, base, sub_820C2E90, reference, racer + (a ? kRefPositionA : kRefPositionB),
                LoadF32(base, image::kZeroFloat))
          .f32();
  const uint32_t b = kHandleNode.Load(base, reference);
  const float c = LoadF32(base, image::kOneFloat);
  for (uint32_t k = 0; k < 6; ++k) {
    const float t =
        flat ? c : distance(b, kHandleNode.Load(base, HandleRef(window + 8 * k))) / length;
    StoreF32(base, fractions + 4 * k, (c - t) * from + t * target);
  }
  StoreU8(base, line + kPointSet, 1);
  ppc::Call(ctx, base, sub_820DA1F0, line, window, fractions, 0u, 0u, line + kDirSecond,
            line + kPointSecond);
  Normalise(base, line + kDirSecond);
  StoreU8(base, line + kSecondRan, 1);
}
