// What a camera mode looks at and from where: the most interesting eligible target slot of a
// group's tree (or the default target's slot), and the vantage point whose distance to a target
// comes closest to a wanted one with a free line to it.
#include <cmath>

#include "game/camera/camera_vectors.h"
#include "game/camera/per_view_record.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kFarError = 0x8200F9F4;
constexpr uint32_t kUp = 0x8268E620;
constexpr uint32_t kFirstWorldQuery = 0x82CDED20;
constexpr uint32_t kWorldQuerySize = 704;
constexpr uint32_t kVantageEntrySize = 32;
constexpr uint32_t kVantagePosition = 4;
constexpr uint32_t kNodeChildren = 40;  // the first child's link
constexpr uint32_t kNodeLink = 20;      // a child's link
constexpr uint32_t kLeafSlot = 52;      // the slot a leaf stands for
constexpr uint32_t kLastSlot = kTargetSlots + kTargetSlotSize * (kTargetSlotCount - 1);

bool Eligible(const uint8_t* base, GuestRef<TargetSlot> slot) {
  const GuestRef<TargetEntity> entity = kSlotEntity.Load(base, slot);
  return kSlotDisabled.Load(base, slot) == 0 && entity && kEntityInactive.Load(base, entity) == 0;
}
}  // namespace

// Slot of a target, refreshing the record's slots once when it has none. r3 = record,
// r4 = target; returns the slot or 0.
PPC_FUNC_IMPL(__imp__sub_82314628) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t target = ctx.r4.u32;
  const uint32_t slot = ppc::Call(ctx, base, sub_82301A48, record, target).u32();
  if (slot != 0) {
    ctx.r3.u64 = slot;
    return;
  }
  ppc::Call(ctx, base, sub_82301748, record, target);
  ctx.r3.u64 = ppc::Call(ctx, base, sub_82301A48, record, target).u32();
}

// Most interesting eligible slot of a group's tree. r3 = record, r4 = node; returns a slot, or
// the default target's slot.
PPC_FUNC_IMPL(__imp__sub_82314680) {
  const PerViewRef record(ctx.r3.u32);
  const uint32_t node = ctx.r4.u32;
  if (node >= record + kTargetSlots && node <= record + kLastSlot) {
    ctx.r3.u64 = LoadU32(base, node + kLeafSlot);
    return;
  }
  uint32_t best = 0;
  // No group: only the default target's slot remains.
  if (node != 0) {
    float best_interest = LoadF32(base, image::kZeroFloat);
    const uint32_t ring = node + kNodeChildren;
    for (uint32_t link = LoadU32(base, ring); link != ring;) {
      const uint32_t child = link - kNodeLink;
      link = LoadU32(base, link);
      const uint32_t slot = ppc::Call(ctx, base, sub_82314680, record, child).u32();
      if (slot == 0) continue;
      const float interest = kSlotInterest.Load(base, GuestRef<TargetSlot>(slot));
      if (interest > best_interest && Eligible(base, GuestRef<TargetSlot>(slot))) {
        best = slot;
        best_interest = interest;
      }
    }
  }
  if (best != 0) {
    ctx.r3.u64 = best;
    return;
  }
  ctx.r3.u64 = ppc::Call(ctx, base, sub_82314628, record, kDefaultTarget.Load(base, record)).u32();
}

// Vantage point choice. r3 = address of the list's address, r4 = query record for the line
// test, r5 = target point, r8 = index not to choose (-1 none), r9 = point output, r10 = index
// output, f2 = wanted distance, first stack argument = query record for the point test. Returns
// 1 when a point passed every test, 0 when the fallback was taken.
PPC_FUNC_IMPL(__imp__sub_82314900) {
  const uint32_t list = LoadU32(base, ctx.r3.u32);
  const uint32_t line_query = ctx.r4.u32;
  const uint32_t target = ctx.r5.u32;
  const int32_t skipped = ctx.r8.s32;
  const uint32_t point_out = ctx.r9.u32;
  const uint32_t index_out = ctx.r10.u32;
  const float wanted = static_cast<float>(ctx.f2.f64);
  const uint32_t point_query = ppc::StackArgU32(ctx, base, 9);
  const int32_t count = list ? static_cast<int32_t>(LoadU32(base, list + 4)) : 0;
  const uint32_t entries = list ? LoadU32(base, list + 8) : 0;
  const Vec3f t = LoadVec3(base, target);

  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t copy = frame.local(0), raised = frame.local(16);
  int32_t best = -1;
  float best_error = LoadF32(base, kFarError);
  for (int32_t k = 0; k < count; ++k) {
    if (k == skipped) continue;
    const uint32_t entry = entries + kVantageEntrySize * static_cast<uint32_t>(k);
    if (ppc::Call(ctx, base, sub_822D4678, entry).u8() != 0) continue;
    ppc::Call(ctx, base, sub_822D4948, copy, entry);
    if (ppc::Call(ctx, base, sub_820C0170, kFirstWorldQuery + kWorldQuerySize * point_query, copy)
            .s32() == -1) {
      continue;
    }
    ppc::Call(ctx, base, sub_822D4948, copy, entry);
    const Vec3f p = LoadVec3(base, copy);
    const Vec3f d = Sub(p, t);
    const float error = std::fabs(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) - wanted);
    if (!(error < best_error)) continue;
    StoreVec3(base, raised, Add(p, LoadVec3(base, kUp)));
    if (ppc::Call(ctx, base, sub_82303500, raised, target, line_query).u8() != 0) continue;
    best = k;
    best_error = error;
  }
  const bool fallback = best == -1;
  if (fallback) best = skipped == -1 ? 0 : skipped;
  StoreU32(base, index_out, static_cast<uint32_t>(best));
  // A fallback outside the list has no point to give: the image's zero stands for it.
  if (best >= 0 && best < count) {
    const uint32_t entry = entries + kVantageEntrySize * static_cast<uint32_t>(best);
    for (uint32_t i = 0; i < 12; i += 4) {
      StoreU32(base, point_out + i, LoadU32(base, entry + kVantagePosition + i));
    }
  } else {
    const float zero = LoadF32(base, image::kZeroFloat);
    StoreVec3(base, point_out, {zero, zero, zero});
  }
  ctx.r3.u64 = fallback ? 0 : 1;
}
