// The built-in name slots (178 runtime strings made from the image's texts at set-up) and the
// registry of shared string values: one StringValue per distinct text, counted by uses in header
// bits 8-13 (63 = permanent), chained by name hash.
#include <cstring>

#include "game/pim/builtins/builtin_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;
using strings::Ref;
using strings::Str;

namespace {

constexpr uint32_t kPermanentUses = 63;

uint32_t SlotAddress(uint32_t i) { return kBuiltinNameSlots + 4 * i; }

uint32_t UsesOf(uint32_t header) { return (header & kRootCountMask) >> kRootCountShift; }

uint32_t BucketOf(const uint8_t* base, uint16_t hash) {
  const uint32_t count = LoadU32(base, kNameRegistryBucketCount);
  return LoadU32(base, kNameRegistryBuckets) + 4 * (hash % count);
}

bool RegistryReady(const uint8_t* base) { return LoadU32(base, kNameRegistryBucketCount) != 0; }

}  // namespace

// Find or add: r3 = C text; the shared StringValue, its use count raised (not its reference
// count). 0 when the registry is not set up or no object can be made.
PPC_FUNC_IMPL(__imp__sub_8245D590) {
  const uint32_t text = ctx.r3.u32;
  ctx.r3.u64 = 0;
  if (!RegistryReady(base)) return;
  const uint16_t hash = strings::NameHash(base, text);
  const uint32_t bucket = BucketOf(base, hash);
  auto use = [&](uint32_t object) {
    const uint32_t header = Header(base, object);
    if (UsesOf(header) != kPermanentUses)
      StoreU32(base, object + 4, header + (1u << kRootCountShift));
    ctx.r3.u64 = object;
  };
  for (uint32_t object = LoadU32(base, bucket); object != 0;
       object = LoadU32(base, object + kStringValuePoolLink)) {
    const Str s(LoadU32(base, object + kStringValueString));
    if (kStringHash.Load(base, s) == hash && CompareTexts(base, strings::TextOf(s), text) == 0) {
      use(object);
      return;
    }
  }
  const uint32_t object = TakeStringValue(ctx, base);
  if (object == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  {
    ppc::GuestStackFrame frame(ctx, base, 8);
    const Ref temp(frame.local());
    Call(ctx, base, sub_82434768, temp.address(), text);
    const Str made = strings::StringOf(base, temp);
    const Ref slot(object + kStringValueString);
    strings::Raise(base, made);
    strings::Release(ctx, base, strings::StringOf(base, slot));
    kStringOf.Store(base, slot, made);
    strings::Release(ctx, base, made);
  }
  Call(ctx, base, sub_82434830, object + kStringValueString);
  StoreU32(base, object + kStringValuePoolLink, LoadU32(base, bucket));
  StoreU32(base, bucket, object);
  AddRef(ctx, base, object);
  use(object);
}

// Drop one use: r3 = StringValue. The last use unchains it and drops the registry's reference.
PPC_FUNC_IMPL(__imp__sub_8245D3A8) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t header = Header(base, object);
  const uint32_t uses = UsesOf(header);
  if (uses == kPermanentUses || uses == 0) return;
  StoreU32(base, object + 4, header - (1u << kRootCountShift));
  if (uses != 1 || !RegistryReady(base)) return;
  const Str s(LoadU32(base, object + kStringValueString));
  const uint32_t next = LoadU32(base, object + kStringValuePoolLink);
  uint32_t link = BucketOf(base, kStringHash.Load(base, s));
  while (LoadU32(base, link) != 0 && LoadU32(base, link) != object) {
    link = LoadU32(base, link) + kStringValuePoolLink;
  }
  if (LoadU32(base, link) == object) StoreU32(base, link, next);
  DropRef(ctx, base, object);
}

// Shutdown of the registry and the built-in name slots.
PPC_FUNC_IMPL(__imp__sub_8245D1E8) {
  const uint32_t buckets = LoadU32(base, kNameRegistryBuckets);
  for (uint32_t b = 0; b < LoadU32(base, kNameRegistryBucketCount); ++b) {
    uint32_t object = LoadU32(base, buckets + 4 * b);
    if (object == 0) continue;
    while (object != 0) {
      const uint32_t next = LoadU32(base, object + kStringValuePoolLink);
      DropRef(ctx, base, object);
      object = next;
    }
    Call(ctx, base, sub_824621C0, LoadU32(base, kZeroCountTableWord));
  }
  if (buckets != 0) {
    Call(ctx, base, sub_8242BCD0, GeneralHeap(base), buckets,
         LoadU32(base, kNameRegistryBucketCount) * 4);
  }
  StoreU32(base, kNameRegistryBucketCount, 0);
  for (uint32_t i = 0; i < kBuiltinNameSlotCount; ++i) {
    const Ref slot(SlotAddress(i));
    const Str s = strings::StringOf(base, slot);
    if (s) strings::Release(ctx, base, s);
    strings::StoreEmpty(base, slot);
  }
}

// The built-in name slot whose name is a C text: r3 = text; the slot's address or 0.
PPC_FUNC_IMPL(__imp__sub_8245D308) {
  const uint32_t text = ctx.r3.u32;
  const uint32_t length = strings::TextLength(base, text);
  ctx.r3.u64 = 0;
  for (uint32_t i = 0; i < kBuiltinNameSlotCount; ++i) {
    const Str s(LoadU32(base, SlotAddress(i)));
    if (s && kStringLength.Load(base, s) == length &&
        CompareTexts(base, strings::TextOf(s), text) == 0) {
      ctx.r3.u64 = SlotAddress(i);
      return;
    }
  }
}

// 1 when every built-in name slot holds a name and the names stand in strictly ascending order.
PPC_FUNC_IMPL(__imp__sub_8245D4F0) {
  ctx.r3.u64 = 0;
  for (uint32_t i = 0; i < kBuiltinNameSlotCount; ++i) {
    const Str s(LoadU32(base, SlotAddress(i)));
    if (!s || s == kEmptyMovieString) return;
    if (i + 1 == kBuiltinNameSlotCount) break;
    const Str next(LoadU32(base, SlotAddress(i + 1)));
    if (!next || s == next || CompareTexts(base, strings::TextOf(s), strings::TextOf(next)) >= 0) {
      return;
    }
  }
  ctx.r3.u64 = 1;
}

// Set-up of the built-in names and the registry's bucket array: r3 = bucket count. A bucket array
// the heap cannot supply leaves the registry with no buckets.
PPC_FUNC_IMPL(__imp__sub_82457530) {
  const uint32_t bucket_count = ctx.r3.u32;
  for (uint32_t i = 0; i < kBuiltinNameSlotCount; ++i) {
    if (LoadU32(base, SlotAddress(i)) == 0) strings::StoreEmpty(base, Ref(SlotAddress(i)));
  }
  {
    ppc::GuestStackFrame frame(ctx, base, 8);
    const Ref temp(frame.local());
    for (uint32_t i = 0; i < kBuiltinNameSlotCount; ++i) {
      Call(ctx, base, sub_82434768, temp.address(), kBuiltinNameTexts + kBuiltinNameOffsets[i]);
      const Str made = strings::StringOf(base, temp);
      if (!made) continue;  // the heap had no block for it: the slot keeps its string
      const Ref slot(SlotAddress(i));
      strings::Raise(base, made);
      strings::Release(ctx, base, strings::StringOf(base, slot));
      kStringOf.Store(base, slot, made);
      strings::Release(ctx, base, made);
    }
  }
  const uint32_t size = bucket_count * 4;
  const uint32_t buckets = Call(ctx, base, sub_8242BB48, GeneralHeap(base), size).u32();
  StoreU32(base, kNameRegistryBuckets, buckets);
  if (buckets != 0 && size != 0) std::memset(GuestToHost(base, buckets), 0, size);
  StoreU32(base, kNameRegistryBucketCount, buckets != 0 ? bucket_count : 0);
}
