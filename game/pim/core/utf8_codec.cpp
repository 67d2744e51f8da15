// UTF-8 character operations of runtime strings: lengths, decoding, encoding, the range test and
// the one-character string.
#include "game/pim/core/string_core.h"
#include "game/pim/core/utf8.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using namespace pim::strings;

PPC_FUNC_IMPL(__imp__sub_824265C0) { ctx.r3.u64 = utf8::SequenceLength(LoadU8(base, ctx.r3.u32)); }

PPC_FUNC_IMPL(__imp__sub_82426600) { ctx.r3.u64 = utf8::EncodedLength(ctx.r3.u32); }

PPC_FUNC_IMPL(__imp__sub_82426638) { ctx.r3.u64 = utf8::Decode(base, ctx.r3.u32, nullptr); }

// Decode and advance: r3 = lead byte, r4 = u32 output; returns the address past the sequence.
PPC_FUNC_IMPL(__imp__sub_824268A0) {
  uint32_t length = 0;
  const uint32_t p = ctx.r3.u32;
  StoreU32(base, ctx.r4.u32, utf8::Decode(base, p, &length));
  ctx.r3.u64 = p + length;
}

// Encode: r3 = buffer, r4 = code point.
PPC_FUNC_IMPL(__imp__sub_824266B0) { utf8::Encode(base, ctx.r3.u32, ctx.r4.u32); }

// One-character string: r3 = word, r4 = code point; returns the MovieString. A record too small
// for the character first gets room for it through the reshape core, so the write stays inside.
PPC_FUNC_IMPL(__imp__sub_82426768) {
  const Ref ref(ctx.r3.u32);
  const uint32_t c = ctx.r4.u32;
  const uint32_t n = utf8::EncodedLength(c);
  if (kStringCapacity.Load(base, StringOf(base, ref)) < n) {
    Reshape(ctx, base, ref, n, 0, 0, false, 0);
  }
  const Str s = StringOf(base, ref);
  utf8::Encode(base, TextOf(s), c);
  StoreU8(base, TextOf(s) + n, 0);
  kStringLength.Store(base, s, static_cast<uint16_t>(n));
  kStringHash.Store(base, s, 0);
  ctx.r3.u64 = s.address();
}

PPC_FUNC_IMPL(__imp__sub_82426938) {
  ctx.r3.u64 = static_cast<int32_t>(ctx.r3.u32) < 0x110000 ? 1 : 0;
}
