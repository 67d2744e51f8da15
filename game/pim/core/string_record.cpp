// MovieString construction, the reshape core, truncation, copy by value, the cached hash, the
// room test and the string of a StringValue.
#include "game/pim/core/string_core.h"
#include "game/pim/movie_string.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using namespace pim::strings;
using rex::ppc::Call;

// Construct from C text: r3 = word (raw storage), r4 = NUL-terminated text.
PPC_FUNC_IMPL(__imp__sub_82434768) {
  const Ref ref(ctx.r3.u32);
  const uint32_t text = ctx.r4.u32;
  if (LoadU8(base, text) == 0) {
    StoreEmpty(base, ref);
    return;
  }
  const uint32_t n = TextLength(base, text);
  const Str s = Allocate(ctx, base, ref, n);
  kStringLength.Store(base, s, static_cast<uint16_t>(n));
  kStringHash.Store(base, s, 0);
  MoveBytes(base, TextOf(s), text, n + 1);
}

// Construct empty with room for r4 bytes; returns the word.
PPC_FUNC_IMPL(__imp__sub_82433E90) {
  const Ref ref(ctx.r3.u32);
  const uint32_t room = ctx.r4.u32;
  if (room == 0) {
    StoreEmpty(base, ref);
  } else {
    const Str s = Allocate(ctx, base, ref, room);
    kStringLength.Store(base, s, 0);
    kStringHash.Store(base, s, 0);
    StoreU8(base, TextOf(s), 0);
  }
  ctx.r3.u64 = ref.address();
}

// Construct r5 copies of the byte r4.
PPC_FUNC_IMPL(__imp__sub_82433F40) {
  const Ref ref(ctx.r3.u32);
  const uint8_t byte = static_cast<uint8_t>(ctx.r4.u32);
  const uint32_t n = ctx.r5.u32;
  if (n == 0) {
    StoreEmpty(base, ref);
    return;
  }
  const Str s = Allocate(ctx, base, ref, n);
  for (uint32_t i = 0; i < n; ++i) StoreU8(base, TextOf(s) + i, byte);
  StoreU8(base, TextOf(s) + n, 0);
  kStringLength.Store(base, s, static_cast<uint16_t>(n));
  kStringHash.Store(base, s, 0);
}

// Reshape core: word, room, source offset, bytes to keep, terminate flag, new length.
PPC_FUNC_IMPL(__imp__sub_82434608) {
  Reshape(ctx, base, Ref(ctx.r3.u32), ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u8 != 0,
          ctx.r8.u32);
}

// Truncate to r4 bytes and reserve room for r4.
PPC_FUNC_IMPL(__imp__sub_82434CF8) {
  const Ref ref(ctx.r3.u32);
  const uint32_t n = ctx.r4.u32;
  const uint32_t length = LengthOf(base, StringOf(base, ref));
  const uint32_t keep = n < length ? n : length;
  Reshape(ctx, base, ref, n, 0, keep, true, keep);
}

// Copy by value: r3 = destination word, r4 = source word; the destination gets its own record.
PPC_FUNC_IMPL(__imp__sub_82436908) {
  const Ref dest(ctx.r3.u32);
  const Ref source(ctx.r4.u32);
  const uint32_t source_length = LengthOf(base, StringOf(base, source));
  const uint32_t dest_length = LengthOf(base, StringOf(base, dest));
  const uint32_t keep = dest_length < source_length ? dest_length : source_length;
  Reshape(ctx, base, dest, source_length, 0, keep, true, keep);
  const Str d = StringOf(base, dest);
  const Str t = StringOf(base, source);
  MoveBytes(base, TextOf(d), TextOf(t), source_length);
  StoreU8(base, TextOf(d) + source_length, 0);
  kStringLength.Store(base, d, static_cast<uint16_t>(source_length));
  kStringHash.Store(base, d, kStringHash.Load(base, t));
}

// Compute and store the case-folded hash of the text.
PPC_FUNC_IMPL(__imp__sub_82434830) {
  const Str s = StringOf(base, Ref(ctx.r3.u32));
  kStringHash.Store(base, s, NameHash(base, TextOf(s)));
}

// Room test: 1 when r4 is below the capacity.
PPC_FUNC_IMPL(__imp__sub_82434130) {
  ctx.r3.u64 = ctx.r4.u32 < kStringCapacity.Load(base, StringOf(base, Ref(ctx.r3.u32))) ? 1 : 0;
}

// Set the string of a StringValue: r3 = object, r4 = source word. Raises before releasing, so
// setting the string it already holds changes nothing.
PPC_FUNC_IMPL(__imp__sub_82433DA0) {
  const Ref held(ctx.r3.u32 + kStringValueString);
  const Str source = StringOf(base, Ref(ctx.r4.u32));
  Raise(base, source);
  Release(ctx, base, StringOf(base, held));
  kStringOf.Store(base, held, source);
}

// StringValue deleting destructor: r3 = object, r4 = flags (bit 0: return its block).
PPC_FUNC_IMPL(__imp__sub_82433E30) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  Call(ctx, base, sub_824316C0, object);
  if (flags & 1) {
    Call(ctx, base, sub_8242BCD0, LoadU32(base, kGeneralHeapWord), object, kStringValueSize);
  }
  ctx.r3.u64 = object;
}

PPC_FUNC_IMPL(__imp__sub_82434258) { ctx.r3.u64 = 0; }
PPC_FUNC_IMPL(__imp__sub_82434260) { ctx.r3.u64 = 0; }
PPC_FUNC_IMPL(__imp__sub_82434268) { ctx.r3.u64 = 0; }
PPC_FUNC_IMPL(__imp__sub_82434270) { ctx.r3.u64 = 0; }
