// The player route object's route progress, first of its per-frame update: its graph position
// kept in step with its owner's, the owner's body measured against its position and heading, its
// three-step progress advanced, its offset and measure refreshed, then its block and its target
// tracker updated.
#include <cmath>

#include "game/world/graph/link_graph.h"
#include "game/world/racers/player_record.h"
#include "game/world/stream/route_block.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;

namespace {

constexpr uint32_t kZ = 0x82000B30, kNearDistance = 0x8276F978, kSideLimit = 0x8276F97C;

constexpr uint32_t kOwner = 4, kBlock = 16, kTracker = 368, kHandle = 468, kMeasure = 480;
constexpr uint32_t kProgress = 504, kProgressMark = 508, kPosition = 656, kOffset = 688;
constexpr uint32_t kResetRequest = 710;
constexpr uint32_t kTargets[3] = {576, 608, 640};
constexpr uint32_t kDone = 4;

constexpr uint32_t kRememberedNode = 18266;

bool Valid(const uint8_t* base, uint32_t handle) {
  return (link_graph::kHandleFlags.Load(base, link_graph::HandleRef(handle)) &
          link_graph::kHandleValid) != 0;
}
void CopyHandle(uint8_t* base, uint32_t to, uint32_t from) {
  StoreU32(base, to, LoadU32(base, from));
  StoreU32(base, to + 4, LoadU32(base, from + 4));
}
uint32_t CurrentHandle(const uint8_t* base, uint32_t owner) {
  const auto block = race_world::kRouteBlock.In(race_world::PlayerRef(owner));
  return block.address() +
         route_block::kEntryHandleStride * route_block::kSelectedEntry.Load(base, block);
}
uint32_t BodyPosition(const uint8_t* base, uint32_t owner) {
  const uint32_t body =
      race_world::kSimulationObject.Load(base, race_world::PlayerRef(owner)).address();
  return LoadU32(base, body + 516) + 48;
}

// Brings the object's graph position to its owner's; true when it moved (or was refreshed).
bool FollowOwner(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t owner) {
  const uint32_t own = object + kHandle;
  const uint32_t h = CurrentHandle(base, owner);
  if (LoadU32(base, own) == LoadU32(base, h)) return false;
  if (Call(ctx, base, sub_820C3980, h, 8u, 2u).u32() == 0) {
    CopyHandle(base, own, h);
  } else {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t t = frame.local();
    CopyHandle(base, t, own);
    const bool on_node = Call(ctx, base, sub_820A5DF0, h).u32() == 1;
    Call(ctx, base, sub_820A8968, t, h, t, on_node ? 1u : 0u);
    if (Valid(base, t)) return false;
    if (Call(ctx, base, sub_820A5DF0, h).u32() == 1) {
      CopyHandle(base, own, h);
    } else {
      bool walked = false;
      for (uint32_t direction : {0u, 1u}) {
        Call(ctx, base, sub_820A8720, h, direction, t, 1u);
        if (Valid(base, t)) {
          CopyHandle(base, own, t);
          walked = true;
          break;
        }
      }
      if (!walked) {
        if (race_world::kParticipantKind.Load(base, race_world::PlayerRef(owner)) != 0) {
          Call(ctx, base, sub_820F0AE8, owner, uint32_t(LoadU16(base, owner + kRememberedNode)),
               owner + race_world::kRouteBlock.offset, 0u);
          CopyHandle(base, own, CurrentHandle(base, owner));
        } else {
          Call(ctx, base, sub_820C4680, object);
        }
      }
    }
  }
  Call(ctx, base, sub_820C4680, object);
  return true;
}

Vec3f Offset(const uint8_t* base, uint32_t object, uint32_t owner) {
  const Vec3f a = LoadVec3(base, object + kPosition), b = LoadVec3(base, BodyPosition(base, owner));
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

}  // namespace

// r3 = the player route object.
PPC_FUNC_IMPL(__imp__sub_820F3CE0) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t owner = LoadU32(base, object + kOwner);
  bool changed = false;
  if (LoadU8(base, object + kResetRequest) != 0) {
    changed = true;
    StoreU8(base, object + kResetRequest, 0);
  }
  if (!Call(ctx, base, sub_820D8808, object).boolean()) return;
  if (FollowOwner(ctx, base, object, owner)) changed = true;

  const Vec3f d = Offset(base, object, owner);
  const float xx = d.x * d.x, yy = d.y * d.y, zz = d.z * d.z;
  if (std::sqrt(xx + yy + zz) < LoadF32(base, kNearDistance)) changed = true;
  {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t v = frame.local();
    Call(ctx, base, sub_820C3418, object + kHandle, v);
    const Vec3f dir = LoadVec3(base, v);
    const float vx = dir.x * dir.x, vz = dir.z * dir.z;
    const float length = std::sqrt(vx + vz);
    const float nx = dir.x / length, ny = LoadF32(base, kZ) / length, nz = dir.z / length;
    const float px = nx * d.x, py = ny * d.y, pz = nz * d.z;
    const float dot = px + py + pz;
    const float limit = LoadF32(base, kSideLimit);
    if (dot > -limit && dot < limit) changed = true;
  }

  const uint32_t state = LoadU32(base, object + kProgress);
  if (state <= 2) {
    const uint32_t target = object + kTargets[state];
    bool step = changed;
    if (!step) {
      ppc::GuestStackFrame frame(ctx, base, 16);
      const uint32_t t = frame.local();
      CopyHandle(base, t, object + kHandle);
      Call(ctx, base, sub_820A8968, object + kHandle, target, t, 0u);
      step = !Valid(base, t) || Call(ctx, base, sub_820AAF40, target, t).u32() != 0;
    }
    if (step) {
      if (state == 2) {
        StoreU32(base, object + kProgress, kDone);
        StoreU32(base, object + kProgressMark, 2);
      } else {
        StoreU32(base, object + kProgress, state + 1);
      }
      Call(ctx, base, sub_820F14E8, object);
      Call(ctx, base, sub_820AB4A0, object);
    }
  }

  StoreVec3(base, object + kOffset, Offset(base, object, owner));
  float measure;
  {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t position = frame.local();
    const uint32_t from = BodyPosition(base, owner);
    for (uint32_t i = 0; i < 16; i += 4) StoreU32(base, position + i, LoadU32(base, from + i));
    const uint32_t body =
        race_world::kSimulationObject.Load(base, race_world::PlayerRef(owner)).address();
    measure =
        Call(ctx, base, sub_820D8358, object + kHandle, position, body, object + kOffset).f32();
  }
  StoreF32(base, object + kMeasure, measure);
  Call(ctx, base, sub_820C47E0, object, measure);
  Call(ctx, base, sub_820E7970, object + kBlock);
  Call(ctx, base, sub_820F2E48, object + kTracker);
}
