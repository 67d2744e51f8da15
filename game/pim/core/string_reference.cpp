// MovieStringRef leaf operations: header fields, emptying, sharing and releasing, allocation,
// the name hash and the comparisons with another reference or with plain text.
#include "game/pim/core/string_core.h"
#include "game/pim/movie_string.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using namespace pim::strings;
using rex::ppc::Call;

namespace {

Str Receiver(const PPCContext& ctx, const uint8_t* base) { return StringOf(base, Ref(ctx.r3.u32)); }
Str Other(const PPCContext& ctx, const uint8_t* base) { return StringOf(base, Ref(ctx.r4.u32)); }

// Walks two texts in step until the left one ends or the bytes differ; the byte difference there.
int32_t ByteDifference(const uint8_t* base, uint32_t left, uint32_t right) {
  for (;; ++left, ++right) {
    const uint8_t a = LoadU8(base, left);
    const uint8_t b = LoadU8(base, right);
    if (a == 0 || a != b) return static_cast<int32_t>(a) - static_cast<int32_t>(b);
  }
}

// The difference of two references, 0 without reading the texts when both hold one string.
int32_t RefDifference(const PPCContext& ctx, const uint8_t* base) {
  const Str a = Receiver(ctx, base);
  const Str b = Other(ctx, base);
  return a == b ? 0 : ByteDifference(base, TextOf(a), TextOf(b));
}

int32_t TextDifference(const PPCContext& ctx, const uint8_t* base) {
  return ByteDifference(base, TextOf(Receiver(ctx, base)), ctx.r4.u32);
}

// Equal lengths, then as many bytes as the length.
bool EqualByLength(const uint8_t* base, Str a, Str b) {
  const uint32_t length = LengthOf(base, a);
  if (length != LengthOf(base, b)) return false;
  if (a == b) return true;
  for (uint32_t i = 0; i < length; ++i) {
    if (LoadU8(base, TextOf(a) + i) != LoadU8(base, TextOf(b) + i)) return false;
  }
  return true;
}

int32_t Strcmp(PPCContext& ctx, uint8_t* base, uint32_t left, uint32_t right) {
  return Call(ctx, base, sub_8259CCE0, left, right).s32();
}

void SetBool(PPCContext& ctx, bool value) { ctx.r3.u64 = value ? 1 : 0; }
void SetDifference(PPCContext& ctx, int32_t d) { ctx.r3.u64 = static_cast<uint32_t>(d); }

}  // namespace

// Header fields and characters.
PPC_FUNC_IMPL(__imp__sub_82425C68) { ctx.r3.u64 = kStringRefCount.Load(base, Receiver(ctx, base)); }
PPC_FUNC_IMPL(__imp__sub_82425C78) {
  kStringRefCount.Store(base, Receiver(ctx, base), static_cast<uint16_t>(ctx.r4.u32));
}
PPC_FUNC_IMPL(__imp__sub_824263A0) { ctx.r3.u64 = LengthOf(base, Receiver(ctx, base)); }
PPC_FUNC_IMPL(__imp__sub_82425C38) {
  kStringLength.Store(base, Receiver(ctx, base), static_cast<uint16_t>(ctx.r4.u32));
}
PPC_FUNC_IMPL(__imp__sub_82425C48) { ctx.r3.u64 = kStringCapacity.Load(base, Receiver(ctx, base)); }
PPC_FUNC_IMPL(__imp__sub_82425C58) {
  kStringCapacity.Store(base, Receiver(ctx, base), static_cast<uint16_t>(ctx.r4.u32));
}
PPC_FUNC_IMPL(__imp__sub_82425C88) { ctx.r3.u64 = kStringHash.Load(base, Receiver(ctx, base)); }
PPC_FUNC_IMPL(__imp__sub_824265B0) { kStringHash.Store(base, Receiver(ctx, base), 0); }

// The hash, computed and stored first when the field is 0.
PPC_FUNC_IMPL(__imp__sub_82426568) {
  const Ref ref(ctx.r3.u32);
  if (kStringHash.Load(base, StringOf(base, ref)) == 0) {
    Call(ctx, base, sub_82434830, ref.address());
  }
  ctx.r3.u64 = kStringHash.Load(base, StringOf(base, ref));
}

PPC_FUNC_IMPL(__imp__sub_82425CB0) { ctx.r3.u64 = TextOf(Receiver(ctx, base)); }
PPC_FUNC_IMPL(__imp__sub_82425CC0) {
  const int8_t byte = static_cast<int8_t>(LoadU8(base, TextOf(Receiver(ctx, base)) + ctx.r4.u32));
  ctx.r3.u64 = static_cast<uint32_t>(static_cast<int32_t>(byte));
}
PPC_FUNC_IMPL(__imp__sub_824264E0) { SetBool(ctx, LoadU32(base, ctx.r3.u32) != 0); }

// Lifetime.
PPC_FUNC_IMPL(__imp__sub_824264C0) { StoreEmpty(base, Ref(ctx.r3.u32)); }

// Share: the receiver (raw storage) takes the other word's string.
PPC_FUNC_IMPL(__imp__sub_82425C98) {
  const Str other = Other(ctx, base);
  kStringOf.Store(base, Ref(ctx.r3.u32), other);
  Raise(base, other);
}

PPC_FUNC_IMPL(__imp__sub_82426100) {
  const Ref ref(ctx.r3.u32);
  Release(ctx, base, StringOf(base, ref));
  StoreEmpty(base, ref);
}

PPC_FUNC_IMPL(__imp__sub_82426440) {
  const Ref ref(ctx.r3.u32);
  Release(ctx, base, StringOf(base, ref));
  kStringOf.Store(base, ref, Str());
}

// Allocate a block for r4 bytes: refCount 1 and capacity only.
PPC_FUNC_IMPL(__imp__sub_824263B8) { Allocate(ctx, base, Ref(ctx.r3.u32), ctx.r4.u32); }

PPC_FUNC_IMPL(__imp__sub_824263B0) { Call(ctx, base, sub_82434CF8, ctx.r3.u32, ctx.r4.u32); }

// Name hash of a NUL-terminated text.
PPC_FUNC_IMPL(__imp__sub_82426500) { ctx.r3.u64 = NameHash(base, ctx.r3.u32); }

// Comparisons with another reference.
PPC_FUNC_IMPL(__imp__sub_82425CD8) {
  SetBool(ctx, EqualByLength(base, Receiver(ctx, base), Other(ctx, base)));
}
PPC_FUNC_IMPL(__imp__sub_82425D50) {
  SetBool(ctx, !EqualByLength(base, Receiver(ctx, base), Other(ctx, base)));
}
PPC_FUNC_IMPL(__imp__sub_824261F0) {
  const Str a = Receiver(ctx, base);
  const Str b = Other(ctx, base);
  if (LengthOf(base, a) != LengthOf(base, b)) return SetBool(ctx, false);
  if (a == b) return SetBool(ctx, true);
  SetBool(ctx, Strcmp(ctx, base, TextOf(a), TextOf(b)) == 0);
}
PPC_FUNC_IMPL(__imp__sub_82426320) {
  const Str a = Receiver(ctx, base);
  const Str b = Other(ctx, base);
  if (a == b) return SetBool(ctx, true);
  if (kStringHash.Load(base, a) != kStringHash.Load(base, b)) return SetBool(ctx, false);
  SetBool(ctx, Strcmp(ctx, base, TextOf(a), TextOf(b)) == 0);
}
PPC_FUNC_IMPL(__imp__sub_82425DF8) { SetBool(ctx, RefDifference(ctx, base) < 0); }
PPC_FUNC_IMPL(__imp__sub_82425E48) { SetBool(ctx, RefDifference(ctx, base) <= 0); }
PPC_FUNC_IMPL(__imp__sub_82425EA0) { SetBool(ctx, RefDifference(ctx, base) > 0); }
PPC_FUNC_IMPL(__imp__sub_82425F18) { SetBool(ctx, RefDifference(ctx, base) >= 0); }
PPC_FUNC_IMPL(__imp__sub_824262A0) { SetDifference(ctx, RefDifference(ctx, base)); }
PPC_FUNC_IMPL(__imp__sub_824262F8) {
  const Str a = Receiver(ctx, base);
  const Str b = Other(ctx, base);
  SetDifference(ctx, a == b ? 0 : Strcmp(ctx, base, TextOf(a), TextOf(b)));
}

// Comparisons with plain text.
PPC_FUNC_IMPL(__imp__sub_82426178) { SetBool(ctx, TextDifference(ctx, base) == 0); }
PPC_FUNC_IMPL(__imp__sub_82425F78) { SetBool(ctx, TextDifference(ctx, base) != 0); }
PPC_FUNC_IMPL(__imp__sub_82425FC0) { SetBool(ctx, TextDifference(ctx, base) < 0); }
PPC_FUNC_IMPL(__imp__sub_82426008) { SetBool(ctx, TextDifference(ctx, base) <= 0); }
PPC_FUNC_IMPL(__imp__sub_82426050) { SetBool(ctx, TextDifference(ctx, base) > 0); }
PPC_FUNC_IMPL(__imp__sub_824260A8) { SetBool(ctx, TextDifference(ctx, base) >= 0); }
PPC_FUNC_IMPL(__imp__sub_82426268) { SetDifference(ctx, TextDifference(ctx, base)); }
PPC_FUNC_IMPL(__imp__sub_824261B8) {
  SetBool(ctx, Strcmp(ctx, base, TextOf(Receiver(ctx, base)), ctx.r4.u32) == 0);
}
PPC_FUNC_IMPL(__imp__sub_824262E8) {
  SetDifference(ctx, Strcmp(ctx, base, TextOf(Receiver(ctx, base)), ctx.r4.u32));
}
