// Character-wise operations on movie strings: positions and counts in UTF-8 characters, handed
// on as byte positions to the byte-wise operations. A walk ends at a character that decodes to 0;
// it also ends where a sequence announced by its lead byte would run past the text, so a
// malformed text is never read or written beyond its record.
#include "game/pim/core/string_core.h"
#include "game/pim/core/utf8.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using namespace pim::strings;
using rex::ppc::Call;

namespace {

// A walk over the characters of a string's text, by byte position.
class CharWalk {
 public:
  CharWalk(const uint8_t* base, Str s) : base_(base), text_(TextOf(s)), end_(LengthOf(base, s)) {}

  // The character at byte position p: false at the end of the text.
  bool At(uint32_t p, uint32_t* code, uint32_t* length) const {
    if (p >= end_) return false;
    const uint32_t n = utf8::SequenceLength(LoadU8(base_, text_ + p));
    if (p + n > end_) return false;
    *code = utf8::Decode(base_, text_ + p, length);
    return *code != 0;
  }
  // Walks up to `n` characters from byte position `p`; answers how many were walked.
  int32_t Walk(uint32_t* p, int32_t n) const {
    int32_t walked = 0;
    uint32_t code, length;
    while (walked < n && At(*p, &code, &length)) {
      *p += length;
      ++walked;
    }
    return walked;
  }
  uint32_t text() const { return text_; }

 private:
  const uint8_t* base_;
  uint32_t text_;
  uint32_t end_;
};

Str Receiver(const PPCContext& ctx, const uint8_t* base) { return StringOf(base, Ref(ctx.r3.u32)); }

void MapCase(PPCContext& ctx, uint8_t* base, Ref ref, uint32_t from, uint32_t to, int32_t delta) {
  const uint32_t len = LengthOf(base, StringOf(base, ref));
  Reshape(ctx, base, ref, len, 0, len, true, len);
  const CharWalk walk(base, StringOf(base, ref));
  uint32_t code, length;
  for (uint32_t p = 0; walk.At(p, &code, &length); p += length) {
    const uint32_t mapped = code >= from && code <= to ? code + delta : code;
    utf8::Encode(base, walk.text() + p, mapped);
  }
}

}  // namespace

// Address of character n, or 0 when the text ends before it.
PPC_FUNC_IMPL(__imp__sub_82435C18) {
  const CharWalk walk(base, Receiver(ctx, base));
  const int32_t n = ctx.r4.s32;
  uint32_t p = 0;
  ctx.r3.u64 = walk.Walk(&p, n) < n ? 0 : walk.text() + p;
}

// Code point of character n, or -1.
PPC_FUNC_IMPL(__imp__sub_82435CD0) {
  const CharWalk walk(base, Receiver(ctx, base));
  const int32_t n = ctx.r4.s32;
  uint32_t p = 0;
  if (n < 0 || walk.Walk(&p, n) < n) {
    ctx.r3.u64 = 0xFFFFFFFFu;
    return;
  }
  uint32_t code, length;
  ctx.r3.u64 = walk.At(p, &code, &length) ? code : 0;
}

// Character count.
PPC_FUNC_IMPL(__imp__sub_82435E08) {
  const CharWalk walk(base, Receiver(ctx, base));
  uint32_t p = 0;
  ctx.r3.u64 = static_cast<uint32_t>(walk.Walk(&p, INT32_MAX));
}

// Characters from n to the end: r3 = result (raw), r4 = source word, r5 = n.
PPC_FUNC_IMPL(__imp__sub_82435EB0) {
  const uint32_t result = ctx.r3.u32;
  const uint32_t source = ctx.r4.u32;
  const int32_t n = ctx.r5.s32 < 0 ? 0 : ctx.r5.s32;
  const CharWalk walk(base, StringOf(base, Ref(source)));
  uint32_t p = 0;
  if (walk.Walk(&p, n) < n) return StoreEmpty(base, Ref(result));
  Call(ctx, base, sub_82435358, result, source, p);
}

// Characters n to n + c: r3 = result (raw), r4 = source word, r5 = n, r6 = c.
PPC_FUNC_IMPL(__imp__sub_82435FD0) {
  const uint32_t result = ctx.r3.u32;
  const uint32_t source = ctx.r4.u32;
  int32_t n = ctx.r5.s32;
  int32_t c = ctx.r6.s32;
  if (n < 0) {
    c -= n;
    n = 0;
  }
  if (c < 1) return StoreEmpty(base, Ref(result));
  const CharWalk walk(base, StringOf(base, Ref(source)));
  uint32_t b = 0;
  if (walk.Walk(&b, n) < n) return StoreEmpty(base, Ref(result));
  uint32_t e = b;
  if (walk.Walk(&e, c) < c) {
    Call(ctx, base, sub_82435358, result, source, b);
  } else {
    Call(ctx, base, sub_82435438, result, source, b, e - b);
  }
}

// Append the first n characters of a C text.
PPC_FUNC_IMPL(__imp__sub_824361E8) {
  const uint32_t ref = ctx.r3.u32;
  const uint32_t text = ctx.r4.u32;
  const int32_t n = ctx.r5.s32;
  uint32_t p = 0;
  for (int32_t walked = 0; walked < n; ++walked) {
    const uint32_t length = utf8::SequenceLength(LoadU8(base, text + p));
    bool cut = false;  // a sequence that runs into the text's end ends the walk
    for (uint32_t i = 0; i < length; ++i) cut = cut || LoadU8(base, text + p + i) == 0;
    if (cut || utf8::Decode(base, text + p, nullptr) == 0) break;
    p += length;
  }
  Call(ctx, base, sub_82434D20, ref, text, p);
}

// Find a C text from start character s: the character position or -1.
PPC_FUNC_IMPL(__imp__sub_824362C0) {
  const uint32_t ref = ctx.r3.u32;
  const uint32_t needle = ctx.r4.u32;
  const int32_t s = ctx.r5.s32;
  const CharWalk walk(base, StringOf(base, Ref(ref)));
  uint32_t b = 0;
  if (walk.Walk(&b, s) < s) {
    ctx.r3.u64 = 0xFFFFFFFFu;
    return;
  }
  const int32_t m = Call(ctx, base, sub_82434150, ref, needle, b).s32();
  if (m < 0) {
    ctx.r3.u64 = 0xFFFFFFFFu;
    return;
  }
  const uint32_t text = TextOf(StringOf(base, Ref(ref)));
  int32_t count = 0;
  for (uint32_t p = b; p < static_cast<uint32_t>(m); ++count) {
    p += utf8::SequenceLength(LoadU8(base, text + p));
  }
  ctx.r3.u64 = static_cast<uint32_t>(s + count);
}

PPC_FUNC_IMPL(__imp__sub_82436418) { MapCase(ctx, base, Ref(ctx.r3.u32), 0x41, 0x5A, 32); }
PPC_FUNC_IMPL(__imp__sub_82436598) { MapCase(ctx, base, Ref(ctx.r3.u32), 0x61, 0x7A, -32); }

// Set to one character: r3 = word, r4 = code point.
PPC_FUNC_IMPL(__imp__sub_82436718) {
  const Ref ref(ctx.r3.u32);
  const uint32_t c = ctx.r4.u32;
  Release(ctx, base, StringOf(base, ref));
  StoreEmpty(base, ref);
  const uint32_t l = utf8::EncodedLength(c);
  Reshape(ctx, base, ref, l, 0, 0, true, 0);
  const Str s = StringOf(base, ref);
  utf8::Encode(base, TextOf(s), c);
  StoreU8(base, TextOf(s) + l, 0);
  kStringLength.Store(base, s, static_cast<uint16_t>(l));
  kStringHash.Store(base, s, 0);
}
