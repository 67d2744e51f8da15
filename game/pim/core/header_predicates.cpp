// Questions asked of a runtime object's header word: its flags and counts, the root count's
// saturating updates, and the kind tests (most of them requiring the constructed bit as well).
#include "game/pim/movie_object.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;

namespace {

uint32_t Header(const PPCContext& ctx, const uint8_t* base) {
  return kHeaderWord.Load(base, GuestRef<MovieObjectHeader>(ctx.r3.u32));
}

void Answer(PPCContext& ctx, bool value) { ctx.r3.u64 = value ? 1 : 0; }

void KindIs(PPCContext& ctx, const uint8_t* base, uint32_t kind) {
  Answer(ctx, (Header(ctx, base) & kKindMask) == kind);
}

// The kind first; the constructed bit only for a matching kind.
void ConstructedKindIn(PPCContext& ctx, const uint8_t* base, uint32_t low, uint32_t span) {
  const uint32_t header = Header(ctx, base);
  Answer(ctx, ((header & kKindMask) - low) <= span && (header & kConstructedBit) != 0);
}

}  // namespace

PPC_FUNC_IMPL(__imp__sub_82425578) { Answer(ctx, Header(ctx, base) & kPermanentBit); }
PPC_FUNC_IMPL(__imp__sub_82425588) { ctx.r3.u64 = RefCountOf(Header(ctx, base)); }
PPC_FUNC_IMPL(__imp__sub_82425598) { Answer(ctx, Header(ctx, base) & kReachedBit); }
PPC_FUNC_IMPL(__imp__sub_824255B8) {
  ctx.r3.u64 = (Header(ctx, base) & kRootCountMask) >> kRootCountShift;
}

// Raise the root count, saturating at 63.
PPC_FUNC_IMPL(__imp__sub_824255C8) {
  const GuestRef<MovieObjectHeader> object(ctx.r3.u32);
  const uint32_t header = kHeaderWord.Load(base, object);
  if ((header & kRootCountMask) != kRootCountMask) {
    kHeaderWord.Store(base, object, header + (1u << kRootCountShift));
  }
}

// Lower the root count unless it is 0.
PPC_FUNC_IMPL(__imp__sub_824255F0) {
  const GuestRef<MovieObjectHeader> object(ctx.r3.u32);
  const uint32_t header = kHeaderWord.Load(base, object);
  if ((header & kRootCountMask) != 0) {
    kHeaderWord.Store(base, object, header - (1u << kRootCountShift));
  }
}

PPC_FUNC_IMPL(__imp__sub_82425618) { Answer(ctx, Header(ctx, base) & kQueuedBit); }

// The string value of a value: itself for kind 1, else the word at +32.
PPC_FUNC_IMPL(__imp__sub_82425638) {
  const uint32_t object = ctx.r3.u32;
  ctx.r3.u64 = (Header(ctx, base) & kKindMask) == 1 ? object : LoadU32(base, object + 32);
}

PPC_FUNC_IMPL(__imp__sub_824256D0) { KindIs(ctx, base, 3); }
PPC_FUNC_IMPL(__imp__sub_82425650) { KindIs(ctx, base, 32); }
PPC_FUNC_IMPL(__imp__sub_82425670) { KindIs(ctx, base, 33); }
PPC_FUNC_IMPL(__imp__sub_82425690) { KindIs(ctx, base, 34); }
PPC_FUNC_IMPL(__imp__sub_824256B0) { KindIs(ctx, base, 35); }

PPC_FUNC_IMPL(__imp__sub_82425738) { ConstructedKindIn(ctx, base, 4, 0); }
PPC_FUNC_IMPL(__imp__sub_824256F0) { ConstructedKindIn(ctx, base, 8, 0); }
PPC_FUNC_IMPL(__imp__sub_82425780) { ConstructedKindIn(ctx, base, 9, 0); }
PPC_FUNC_IMPL(__imp__sub_82425818) { ConstructedKindIn(ctx, base, 11, 0); }
PPC_FUNC_IMPL(__imp__sub_82425860) { ConstructedKindIn(ctx, base, 20, 0); }
PPC_FUNC_IMPL(__imp__sub_824258A8) { ConstructedKindIn(ctx, base, 22, 0); }
PPC_FUNC_IMPL(__imp__sub_82425938) { ConstructedKindIn(ctx, base, 23, 0); }
PPC_FUNC_IMPL(__imp__sub_824258F0) { ConstructedKindIn(ctx, base, 24, 0); }
PPC_FUNC_IMPL(__imp__sub_82425980) { ConstructedKindIn(ctx, base, 26, 0); }
PPC_FUNC_IMPL(__imp__sub_82425A30) { ConstructedKindIn(ctx, base, 28, 0); }
PPC_FUNC_IMPL(__imp__sub_82425A78) { ConstructedKindIn(ctx, base, 29, 0); }
PPC_FUNC_IMPL(__imp__sub_82425B08) { ConstructedKindIn(ctx, base, 30, 0); }
PPC_FUNC_IMPL(__imp__sub_82425AC0) { ConstructedKindIn(ctx, base, 36, 0); }
PPC_FUNC_IMPL(__imp__sub_82425B50) { ConstructedKindIn(ctx, base, 39, 0); }
PPC_FUNC_IMPL(__imp__sub_824257C8) { ConstructedKindIn(ctx, base, 43, 2); }

// Display objects (kinds 12 to 19): with the flag r4 set, the constructed bit is not asked.
PPC_FUNC_IMPL(__imp__sub_824259C8) {
  const uint32_t header = Header(ctx, base);
  const bool display = ((header & kKindMask) - 12) <= 7;
  Answer(ctx, display && (ctx.r4.u8 != 0 || (header & kConstructedBit) != 0));
}
