// The front-end service classes: their constructors (the base of a kind-37 object with the
// class's member capacity, its class table, its data slot cleared), the static getters of their
// ServiceKindInfo word 0, the setters of their data slots, the deleting destructor they share and
// two calls through a runtime object's class table.
#include "game/frontend/services/service_objects.h"

#include "game/pim/builtins/builtin_records.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_services;
using rex::LoadU32;
using rex::StoreU32;
using rex::ppc::Call;
using rex::ppc::CallVirtualSlot;

namespace {

constexpr uint32_t kSlotSweepEnd = 10;
constexpr uint32_t kSlotPoolEnd = 11;
constexpr uint32_t kSlotDelete = 14;

// r3 = the 16-byte block; answers it.
void Construct(PPCContext& ctx, uint8_t* base, uint32_t index) {
  const ServiceClass& c = kServiceClasses[index];
  const uint32_t service = ctx.r3.u32;
  Call(ctx, base, sub_8242BF18, service, LoadU32(base, CapacityWord(c)));
  StoreU32(base, service, c.class_table);
  StoreU32(base, c.data_slot, 0);
  ctx.r3.u64 = service;
}

void Get(PPCContext& ctx, const uint8_t* base, uint32_t index) {
  ctx.r3.u64 = LoadU32(base, kServiceClasses[index].kind_info);
}

// r3 = the record the class's natives act on.
void Set(const PPCContext& ctx, uint8_t* base, uint32_t index) {
  StoreU32(base, kServiceClasses[index].data_slot, ctx.r3.u32);
}

}  // namespace

// Constructors, by service index.
PPC_FUNC_IMPL(__imp__sub_821A9AB0) { Construct(ctx, base, 0); }
PPC_FUNC_IMPL(__imp__sub_821A9310) { Construct(ctx, base, 1); }
PPC_FUNC_IMPL(__imp__sub_821A9408) { Construct(ctx, base, 2); }
PPC_FUNC_IMPL(__imp__sub_821A9A08) { Construct(ctx, base, 3); }
PPC_FUNC_IMPL(__imp__sub_821AACD8) { Construct(ctx, base, 4); }
PPC_FUNC_IMPL(__imp__sub_821AAA48) { Construct(ctx, base, 5); }
PPC_FUNC_IMPL(__imp__sub_821AA968) { Construct(ctx, base, 6); }
PPC_FUNC_IMPL(__imp__sub_821AA9D8) { Construct(ctx, base, 7); }
PPC_FUNC_IMPL(__imp__sub_821AADB8) { Construct(ctx, base, 8); }
PPC_FUNC_IMPL(__imp__sub_821AAD48) { Construct(ctx, base, 9); }
PPC_FUNC_IMPL(__imp__sub_821AAC68) { Construct(ctx, base, 11); }
PPC_FUNC_IMPL(__imp__sub_821AAAB8) { Construct(ctx, base, 12); }
PPC_FUNC_IMPL(__imp__sub_821AAB28) { Construct(ctx, base, 13); }
PPC_FUNC_IMPL(__imp__sub_821AAB98) { Construct(ctx, base, 14); }
PPC_FUNC_IMPL(__imp__sub_821AAE28) { Construct(ctx, base, 15); }
PPC_FUNC_IMPL(__imp__sub_821AA8F8) { Construct(ctx, base, 16); }
PPC_FUNC_IMPL(__imp__sub_821AAC08) { Construct(ctx, base, 17); }
PPC_FUNC_IMPL(__imp__sub_821A9B20) { Construct(ctx, base, 18); }
PPC_FUNC_IMPL(__imp__sub_821A9B90) { Construct(ctx, base, 19); }
PPC_FUNC_IMPL(__imp__sub_821AA4F8) { Construct(ctx, base, 20); }
PPC_FUNC_IMPL(__imp__sub_821AA708) { Construct(ctx, base, 21); }
PPC_FUNC_IMPL(__imp__sub_821A9C38) { Construct(ctx, base, 22); }
PPC_FUNC_IMPL(__imp__sub_821AA698) { Construct(ctx, base, 23); }
PPC_FUNC_IMPL(__imp__sub_821AA628) { Construct(ctx, base, 24); }
PPC_FUNC_IMPL(__imp__sub_821AA418) { Construct(ctx, base, 25); }
PPC_FUNC_IMPL(__imp__sub_821AA778) { Construct(ctx, base, 26); }
PPC_FUNC_IMPL(__imp__sub_821AAE98) { Construct(ctx, base, 27); }

// Static getters, by service index.
PPC_FUNC_IMPL(__imp__sub_821A9B00) { Get(ctx, base, 0); }
PPC_FUNC_IMPL(__imp__sub_821A93E8) { Get(ctx, base, 1); }
PPC_FUNC_IMPL(__imp__sub_821A9458) { Get(ctx, base, 2); }
PPC_FUNC_IMPL(__imp__sub_821A9A58) { Get(ctx, base, 3); }
PPC_FUNC_IMPL(__imp__sub_821AAD28) { Get(ctx, base, 4); }
PPC_FUNC_IMPL(__imp__sub_821AAA98) { Get(ctx, base, 5); }
PPC_FUNC_IMPL(__imp__sub_821AA9B8) { Get(ctx, base, 6); }
PPC_FUNC_IMPL(__imp__sub_821AAA28) { Get(ctx, base, 7); }
PPC_FUNC_IMPL(__imp__sub_821AAE08) { Get(ctx, base, 8); }
PPC_FUNC_IMPL(__imp__sub_821AAD98) { Get(ctx, base, 9); }
PPC_FUNC_IMPL(__imp__sub_821AACB8) { Get(ctx, base, 11); }
PPC_FUNC_IMPL(__imp__sub_821AAB08) { Get(ctx, base, 12); }
PPC_FUNC_IMPL(__imp__sub_821AAB78) { Get(ctx, base, 13); }
PPC_FUNC_IMPL(__imp__sub_821AABE8) { Get(ctx, base, 14); }
PPC_FUNC_IMPL(__imp__sub_821AAE78) { Get(ctx, base, 15); }
PPC_FUNC_IMPL(__imp__sub_821AA948) { Get(ctx, base, 16); }
PPC_FUNC_IMPL(__imp__sub_821AAC58) { Get(ctx, base, 17); }
PPC_FUNC_IMPL(__imp__sub_821A9B70) { Get(ctx, base, 18); }
PPC_FUNC_IMPL(__imp__sub_821A9BE0) { Get(ctx, base, 19); }
PPC_FUNC_IMPL(__imp__sub_821AA548) { Get(ctx, base, 20); }
PPC_FUNC_IMPL(__imp__sub_821AA758) { Get(ctx, base, 21); }
PPC_FUNC_IMPL(__imp__sub_821A9C88) { Get(ctx, base, 22); }
PPC_FUNC_IMPL(__imp__sub_821AA6E8) { Get(ctx, base, 23); }
PPC_FUNC_IMPL(__imp__sub_821AA678) { Get(ctx, base, 24); }
PPC_FUNC_IMPL(__imp__sub_821AA468) { Get(ctx, base, 25); }
PPC_FUNC_IMPL(__imp__sub_821AA7C8) { Get(ctx, base, 26); }
PPC_FUNC_IMPL(__imp__sub_821AAEE8) { Get(ctx, base, 27); }

// Data-slot setters, by service index (service 17 has none: the online flow stores its slot).
PPC_FUNC_IMPL(__imp__sub_821A9B10) { Set(ctx, base, 0); }
PPC_FUNC_IMPL(__imp__sub_821A93F8) { Set(ctx, base, 1); }
PPC_FUNC_IMPL(__imp__sub_821A9468) { Set(ctx, base, 2); }
PPC_FUNC_IMPL(__imp__sub_821A9A68) { Set(ctx, base, 3); }
PPC_FUNC_IMPL(__imp__sub_821AAD38) { Set(ctx, base, 4); }
PPC_FUNC_IMPL(__imp__sub_821AAAA8) { Set(ctx, base, 5); }
PPC_FUNC_IMPL(__imp__sub_821AA9C8) { Set(ctx, base, 6); }
PPC_FUNC_IMPL(__imp__sub_821AAA38) { Set(ctx, base, 7); }
PPC_FUNC_IMPL(__imp__sub_821AAE18) { Set(ctx, base, 8); }
PPC_FUNC_IMPL(__imp__sub_821AADA8) { Set(ctx, base, 9); }
PPC_FUNC_IMPL(__imp__sub_821AACC8) { Set(ctx, base, 11); }
PPC_FUNC_IMPL(__imp__sub_821AAB18) { Set(ctx, base, 12); }
PPC_FUNC_IMPL(__imp__sub_821AAB88) { Set(ctx, base, 13); }
PPC_FUNC_IMPL(__imp__sub_821AABF8) { Set(ctx, base, 14); }
PPC_FUNC_IMPL(__imp__sub_821AAE88) { Set(ctx, base, 15); }
PPC_FUNC_IMPL(__imp__sub_821AA958) { Set(ctx, base, 16); }
PPC_FUNC_IMPL(__imp__sub_821A9B80) { Set(ctx, base, 18); }
PPC_FUNC_IMPL(__imp__sub_821A9BF0) { Set(ctx, base, 19); }
PPC_FUNC_IMPL(__imp__sub_821AA558) { Set(ctx, base, 20); }
PPC_FUNC_IMPL(__imp__sub_821AA768) { Set(ctx, base, 21); }
PPC_FUNC_IMPL(__imp__sub_821A9C98) { Set(ctx, base, 22); }
PPC_FUNC_IMPL(__imp__sub_821AA6F8) { Set(ctx, base, 23); }
PPC_FUNC_IMPL(__imp__sub_821AA688) { Set(ctx, base, 24); }
PPC_FUNC_IMPL(__imp__sub_821AA478) { Set(ctx, base, 25); }
PPC_FUNC_IMPL(__imp__sub_821AA7D8) { Set(ctx, base, 26); }
PPC_FUNC_IMPL(__imp__sub_821AAEF8) { Set(ctx, base, 27); }

// Deleting destructor of every service: r3 = service, r4 = flags. The base teardown leaves the
// root class table; bit 0 of the flags returns the 16 bytes to the object heap.
PPC_FUNC_IMPL(__imp__sub_821AC130) {
  const uint32_t service = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  Call(ctx, base, sub_8242BEA8, service);
  if (flags & 1) {
    Call(ctx, base, sub_8242B398, LoadU32(base, pim::kObjectHeapWord), service,
         kFrontEndServiceSize);
  }
  ctx.r3.u64 = service;
}

// Deletes a runtime object through its class table (slot 14, argument 1): r3 = object or 0.
PPC_FUNC_IMPL(__imp__sub_821A93C8) {
  const uint32_t object = ctx.r3.u32;
  if (object == 0) return;
  ctx.r3.u64 = CallVirtualSlot(ctx, base, object, kSlotDelete, 1u).r3;
}

// Ends a runtime object through slots 10 and 11 of its class table, then deletes it (slot 14,
// argument 1): r3 = object; answers slot 14's result.
PPC_FUNC_IMPL(__imp__sub_821A9360) {
  const uint32_t object = ctx.r3.u32;
  CallVirtualSlot(ctx, base, object, kSlotSweepEnd);
  CallVirtualSlot(ctx, base, object, kSlotPoolEnd);
  ctx.r3.u64 = CallVirtualSlot(ctx, base, object, kSlotDelete, 1u).r3;
}
