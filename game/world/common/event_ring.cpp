// The entity event tracker's ring: the push, the reader of the latest announced kind, the
// contact list and the group tallies.
#include "game/world/common/event_tracker.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace event_tracker;

namespace {

constexpr uint32_t kGroupByte = 627;         // of an entity
constexpr uint32_t kGroupState = 19632;      // of a member of the first tally list
constexpr uint32_t kTallyList = 0x82CC7FB8;  // words
constexpr uint32_t kTallyListCount = 0x82CC80CC;
constexpr uint32_t kEntityCount = 0x82CDFFE8;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;

int32_t NextIndex(int32_t index) { return (index + 1) % static_cast<int32_t>(kRingSlots); }

}  // namespace

namespace event_tracker {

uint32_t PushSlot(uint8_t* base, TrackerRef tracker) {
  kPushCount.Store(base, tracker, kPushCount.Load(base, tracker) + 1);
  const int32_t head = kHead.Load(base, tracker);
  const uint32_t slot = tracker.address() + kEventSize * static_cast<uint32_t>(head);
  const int32_t next = NextIndex(head);
  kHead.Store(base, tracker, next);
  if (kTail.Load(base, tracker) == next) kTail.Store(base, tracker, NextIndex(next));
  if (kOpenRunEvent.Load(base, tracker) == slot) kOpenRunEvent.Store(base, tracker, 0);
  if (kOpenUnsupportedEvent.Load(base, tracker) == slot) {
    kOpenUnsupportedEvent.Store(base, tracker, 0);
  }
  kLastPushed.Store(base, tracker, slot);
  kPushed.Store(base, tracker, 1);
  return slot;
}

uint32_t PostEvent(PPCContext& ctx, uint8_t* base, TrackerRef tracker, uint32_t kind,
                   uint32_t count, float value, bool announce) {
  const GuestRef<TrackerEvent> slot(ppc::Call(ctx, base, sub_820ADEA0, tracker).u32());
  kEventSubject.Store(base, slot, 0);
  kEventKind.Store(base, slot, kind);
  kEventCount.Store(base, slot, count);
  kEventValue.Store(base, slot, value);
  if (announce) {
    kAnnouncedKind.Store(base, tracker, kind);
    kAnnouncement.Store(base, tracker, 1);
  }
  return slot.address();
}

}  // namespace event_tracker

// r3 = tracker: takes the next ring slot and answers its address; the caller fills it.
PPC_FUNC_IMPL(__imp__sub_820ADEA0) { ctx.r3.u64 = PushSlot(base, TrackerRef(ctx.r3.u32)); }

// r3 = tracker: answers the kind of the latest announced event and clears the announcement.
PPC_FUNC_IMPL(__imp__sub_820ADF30) {
  const TrackerRef tracker(ctx.r3.u32);
  kAnnouncement.Store(base, tracker, 0);
  ctx.r3.u64 = kAnnouncedKind.Load(base, tracker);
}

// r3 = tracker, r4 = contacted entity: adds the entity to the contact list once, while the
// tracker is active and the list has room, and counts it as waiting to be posted.
PPC_FUNC_IMPL(__imp__sub_820ADCA8) {
  const TrackerRef tracker(ctx.r3.u32);
  const uint32_t entity = ctx.r4.u32;
  if (kActive.Load(base, tracker) == 0) return;
  const uint32_t count = kContactCount.Load(base, tracker);
  if (count >= kContactCapacity) return;
  for (uint32_t i = 0; i < kContactCount.Load(base, tracker); ++i) {
    if (LoadU32(base, tracker + kContacts + 4 * i) == entity) return;
  }
  StoreU32(base, tracker + kContacts + 4 * count, entity);
  kContactCount.Store(base, tracker, count + 1);
  kPendingContacts.Store(base, tracker, kPendingContacts.Load(base, tracker) + 1);
}

// r3 = tracker: recounts the members of the tracked entity's group in the first list (by their
// state) and in the entity table (the tracked entity itself excluded).
PPC_FUNC_IMPL(__imp__sub_820ADD18) {
  const TrackerRef tracker(ctx.r3.u32);
  const uint32_t entity = kEntity.Load(base, tracker);
  if (entity == 0 || kActive.Load(base, tracker) == 0) return;
  for (const auto& tally : {kTallyTotal, kTallyState5, kTallyState1, kTallyState4, kTallyTable}) {
    tally.Store(base, tracker, 0);
  }
  auto bump = [&](const TrackerField<uint32_t>& tally) {
    tally.Store(base, tracker, tally.Load(base, tracker) + 1);
  };
  const uint8_t group = LoadU8(base, entity + kGroupByte);
  for (int32_t k = 0; k < static_cast<int32_t>(LoadU32(base, kTallyListCount)); ++k) {
    const uint32_t member = LoadU32(base, kTallyList + 4 * k);
    if (member == 0 || LoadU8(base, member + kGroupByte) != group) continue;
    bump(kTallyTotal);
    switch (LoadU32(base, member + kGroupState)) {
      case 1:
        bump(kTallyState1);
        break;
      case 4:
        bump(kTallyState4);
        break;
      case 5:
        bump(kTallyState5);
        break;
      default:
        break;
    }
  }
  for (int32_t i = 0; i < static_cast<int32_t>(LoadU32(base, kEntityCount)); ++i) {
    const uint32_t other = ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, i).u32();
    if (other == 0 || other == entity || LoadU8(base, other + kGroupByte) != group) continue;
    bump(kTallyTotal);
    bump(kTallyState1);
    bump(kTallyTable);
  }
}
