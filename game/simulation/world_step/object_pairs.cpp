// The pair handler of two dynamic objects: the contact query, the interaction words of both
// orders, the responses of each object to the other in a fixed order, the group notices of
// kind-7 objects and the contact value of the pair.
#include "game/simulation/contact_query.h"
#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/step_globals.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;
using namespace simulation::step_globals;

namespace {

// The interaction word of two entries that do not interact.
constexpr uint32_t kNoInteraction = 2;
// Class-table slot of a kind-7 object told of the group of a held object it met.
constexpr uint32_t kGroupNoticeSlot = 2;

// Tells an unheld kind-7 object about the group of the held object it met.
void GroupNotice(PPCContext& ctx, uint8_t* base, IdEntryRef entry, EntityRef object,
                 EntityRef other) {
  if (kEntryKind.Load(base, entry) != 7 || kHeld.Load(base, object) != 0 ||
      kHeld.Load(base, other) == 0) {
    return;
  }
  ppc::CallVirtualSlot(ctx, base, object.address(), kGroupNoticeSlot,
                       uint32_t{kGroupId.Load(base, other)}, 0u);
}

// The response of one object to the other; its event when the response asks for one.
void Response(PPCContext& ctx, uint8_t* base, WorldRef world, PairRef pair, IdEntryRef x,
              IdEntryRef y, uint32_t result) {
  ctx.r3.u64 = world.address();
  ctx.r4.u64 = x.address();
  ctx.r5.u64 = y.address();
  ctx.r6.u64 = kEntryObject.Load(base, x).address();
  ctx.r7.u64 = kEntryObject.Load(base, y).address();
  ctx.r9.u64 = pair + kPairResultB;
  ctx.r10.u64 = result;
  ctx.f1.f64 = kPairValue.Load(base, pair);
  sub_8225B4F8(ctx, base);
  if (ctx.r3.u8 != 0) ppc::Call(ctx, base, sub_82280C98, world, x, y, pair, result);
}

}  // namespace

// r3 = RaceWorldState, r4 = the pair (r5 is not read).
PPC_FUNC_IMPL(__imp__sub_8229C3D8) {
  const WorldRef world(ctx.r3.u32);
  const PairRef pair(ctx.r4.u32);
  const IdEntryRef a = kPairEntryA.Load(base, pair);
  const IdEntryRef b = kPairEntryB.Load(base, pair);
  const EntityRef object_a = kEntryObject.Load(base, a);
  const EntityRef object_b = kEntryObject.Load(base, b);

  ppc::GuestStackFrame frame(ctx, base, kContactQuerySize + 32);
  const uint32_t query = frame.local();
  const uint32_t vector = frame.local(kContactQuerySize);
  const uint32_t word_ab = frame.local(kContactQuerySize + 16);
  const uint32_t word_ba = frame.local(kContactQuerySize + 20);

  StoreU32(base, word_ab, ppc::Call(ctx, base, sub_82231C10, a, b).u32());
  StoreU32(base, word_ba, ppc::Call(ctx, base, sub_82231C10, b, a).u32());
  kPairHit.Store(base, pair, 0);

  // Coupled kind-4 bodies do not collide.
  if (kEntryKind.Load(base, a) == 4 && kEntryKind.Load(base, b) == 4 &&
      kCoupledBody.Load(base, object_a) == object_b.address()) {
    return;
  }
  if (!ppc::Call(ctx, base, sub_8228E0A8, world, pair, query).boolean()) return;

  ppc::Call(ctx, base, sub_8225AF20, world, a, b, object_a, object_b);
  ppc::Call(ctx, base, sub_8225AF20, world, b, a, object_b, object_a);
  ppc::Call(ctx, base, sub_8225B048, world, a, b);
  ppc::Call(ctx, base, sub_8225B048, world, b, a);
  const uint32_t result_ab =
      ppc::Call(ctx, base, sub_8225B0A8, world, a, b, word_ab, word_ba).u32();
  const uint32_t result_ba =
      ppc::Call(ctx, base, sub_8225B0A8, world, b, a, word_ba, word_ab).u32();

  if (LoadU32(base, word_ab) == kNoInteraction && LoadU32(base, word_ba) == kNoInteraction) {
    kPairHit.Store(base, pair, 0);
    return;
  }
  kTouched.Store(base, object_a, 1);
  kTouched.Store(base, object_b, 1);
  if (ppc::Call(ctx, base, sub_8223C130, world, a, b).boolean()) {
    kPairHit.Store(base, pair, 0);
    return;
  }

  ppc::Call(ctx, base, sub_822765D0, world, pair, query, a, b, object_a, object_b,
            LoadU32(base, word_ab), LoadU32(base, word_ba));
  ppc::Call(ctx, base, sub_8225B288, world, vector, pair, query, a, b, object_a, object_b);
  Response(ctx, base, world, pair, a, b, result_ab);
  Response(ctx, base, world, pair, b, a, result_ba);
  GroupNotice(ctx, base, a, object_a, object_b);
  GroupNotice(ctx, base, b, object_b, object_a);

  if (!(kPairValue.Load(base, pair) > LoadF32(base, kZero))) {
    StoreU32(base, kPairValue.at(pair), LoadU32(base, kZero));
    return;
  }
  ppc::Call(ctx, base, sub_8229C1C0, world, pair, query, a, b, vector);
  ppc::Call(ctx, base, sub_822770E0, world, query, a, b, object_a, object_b, query + kQueryPosition,
            query + kQueryNormal, vector, LoadU32(base, word_ab), LoadU32(base, word_ba));
}
