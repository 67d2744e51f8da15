// Taking and dropping references to movie runtime objects: a 12-bit count that saturates into
// permanence, and at zero a deferred release through the ZeroCountTable.
#include "game/pim/movie_object.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::CallVirtualSlot;

// TakeReference: r3 = object.
PPC_FUNC_IMPL(__imp__sub_8242E2C8) {
  const GuestRef<MovieObjectHeader> object(ctx.r3.u32);
  const uint32_t header = kHeaderWord.Load(base, object);
  const uint32_t count = RefCountOf(header);
  kHeaderWord.Store(
      base, object,
      count == kMaxRefCount ? header | kPermanentBit : WithRefCount(header, count + 1));
}

// DropReference: r3 = object.
PPC_FUNC_IMPL(__imp__sub_8242E2F8) {
  const GuestRef<MovieObjectHeader> object(ctx.r3.u32);
  uint32_t header = kHeaderWord.Load(base, object);
  const uint32_t count = RefCountOf(header);
  if (count == 0) {  // unbalanced: the object becomes permanent
    kHeaderWord.Store(base, object, WithRefCount(header | kPermanentBit, kMaxRefCount));
    return;
  }
  header = WithRefCount(header, count - 1);
  kHeaderWord.Store(base, object, header);
  if (count - 1 != 0) return;
  if (LoadU8(base, kCollectorSweepFlag) != 0 &&
      CallVirtualSlot(ctx, base, object.address(), kSlotKeepAtZero).boolean()) {
    return;
  }
  header = kHeaderWord.Load(base, object);
  if (header & kPermanentBit) {
    kHeaderWord.Store(base, object, WithRefCount(header, kMaxRefCount));
    return;
  }
  if (!(header & kDeferredReleaseBit)) {
    CallVirtualSlot(ctx, base, object.address(), kSlotDestroyAtZero);
    return;
  }
  if (header & kQueuedBit) return;
  kHeaderWord.Store(base, object, header | kQueuedBit);
  if (!QueueAtZero(base, object.address())) {
    kHeaderWord.Store(base, object, header);
    CallVirtualSlot(ctx, base, object.address(), kSlotDestroyAtZero);
  }
}
