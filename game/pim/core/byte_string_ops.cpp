// Byte-wise operations on movie strings: joining and appending, slicing, removing, replacing,
// trimming, case mapping, reversing and searching. Every change goes through the reshape core,
// so a shared record is never written; empty results are the shared empty string.
#include <string>

#include "game/pim/core/string_core.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using namespace pim::strings;
using rex::ppc::Call;

namespace {

constexpr uint32_t kByteNeedleTemplate = 0x82054810;  // two bytes: the byte, then its end
constexpr uint32_t kByteReplacement = 0x82054812;     // C text

std::string ReadBytes(const uint8_t* base, uint32_t p, uint32_t n) {
  std::string s(n, '\0');
  for (uint32_t i = 0; i < n; ++i) s[i] = static_cast<char>(LoadU8(base, p + i));
  return s;
}
std::string ReadText(const uint8_t* base, uint32_t text) {
  return ReadBytes(base, text, TextLength(base, text));
}
void WriteBytes(uint8_t* base, uint32_t p, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) StoreU8(base, p + static_cast<uint32_t>(i), s[i]);
}

// Shares a record into a word treated as raw storage.
void ShareInto(uint8_t* base, Ref result, Str s) {
  kStringOf.Store(base, result, s);
  Raise(base, s);
}

// Replaces the string a word holds with the one held by `fresh` (which carries its own count).
void UpdateFrom(PPCContext& ctx, uint8_t* base, Ref ref, Ref fresh) {
  const Str old = StringOf(base, ref);
  kStringOf.Store(base, ref, StringOf(base, fresh));
  Release(ctx, base, old);
}

// A new record holding `text`, constructed into `result` (the empty string for no bytes).
void ConstructBytes(PPCContext& ctx, uint8_t* base, Ref result, const std::string& text) {
  if (text.empty()) return StoreEmpty(base, result);
  const Str s = Allocate(ctx, base, result, static_cast<uint32_t>(text.size()));
  WriteBytes(base, TextOf(s), text);
  StoreU8(base, TextOf(s) + static_cast<uint32_t>(text.size()), 0);
  kStringLength.Store(base, s, static_cast<uint16_t>(text.size()));
  kStringHash.Store(base, s, 0);
}

// A slice through a second reference to the source: always a new record.
void SliceInto(PPCContext& ctx, uint8_t* base, Ref result, Str source, uint32_t offset,
               uint32_t keep) {
  ShareInto(base, result, source);
  Reshape(ctx, base, result, keep, offset, keep, true, keep);
}

void FirstN(PPCContext& ctx, uint8_t* base, Ref result, Str source, int32_t n) {
  const int32_t len = static_cast<int32_t>(LengthOf(base, source));
  if (n < 1) return StoreEmpty(base, result);
  if (n >= len) return ShareInto(base, result, source);
  SliceInto(ctx, base, result, source, 0, static_cast<uint32_t>(n));
}

void LastN(PPCContext& ctx, uint8_t* base, Ref result, Str source, int32_t n) {
  const int32_t len = static_cast<int32_t>(LengthOf(base, source));
  if (n < 1) return StoreEmpty(base, result);
  if (len - n < 1) return ShareInto(base, result, source);
  SliceInto(ctx, base, result, source, static_cast<uint32_t>(len - n), static_cast<uint32_t>(n));
}

void FromPosition(PPCContext& ctx, uint8_t* base, Ref result, Str source, int32_t p) {
  const int32_t len = static_cast<int32_t>(LengthOf(base, source));
  if (len - p < 1) return StoreEmpty(base, result);
  if (p < 1) return ShareInto(base, result, source);
  SliceInto(ctx, base, result, source, static_cast<uint32_t>(p), static_cast<uint32_t>(len - p));
}

// Runs a slice of the word's own string through a local word and updates the word with it.
template <typename Slice>
void UpdateWithSlice(PPCContext& ctx, uint8_t* base, Ref ref, Slice slice) {
  ppc::GuestStackFrame frame(ctx, base, 8);
  const Ref temp(frame.local());
  slice(temp, StringOf(base, ref));
  UpdateFrom(ctx, base, ref, temp);
}

// Non-overlapping occurrences of `needle` in `text`, in order.
std::vector<size_t> Occurrences(const std::string& text, const std::string& needle) {
  std::vector<size_t> at;
  for (size_t p = text.find(needle); p != std::string::npos;
       p = text.find(needle, p + needle.size())) {
    at.push_back(p);
  }
  return at;
}

uint32_t ReplaceAll(PPCContext& ctx, uint8_t* base, Ref ref, const std::string& needle,
                    const std::string& replacement) {
  if (needle.empty()) return 0;
  const Str s = StringOf(base, ref);
  const std::string text = ReadBytes(base, TextOf(s), LengthOf(base, s));
  const std::vector<size_t> at = Occurrences(text, needle);
  if (at.empty()) return 0;
  std::string out;
  size_t from = 0;
  for (size_t p : at) {
    out += text.substr(from, p - from);
    out += replacement;
    from = p + needle.size();
  }
  out += text.substr(from);
  ppc::GuestStackFrame frame(ctx, base, 8);
  const Ref temp(frame.local());
  Call(ctx, base, sub_82433E90, temp.address(), static_cast<uint32_t>(out.size()));
  const Str fresh = StringOf(base, temp);
  WriteBytes(base, TextOf(fresh), out);
  StoreU8(base, TextOf(fresh) + static_cast<uint32_t>(out.size()), 0);
  kStringLength.Store(base, fresh, static_cast<uint16_t>(out.size()));
  kStringHash.Store(base, fresh, 0);
  UpdateFrom(ctx, base, ref, temp);
  return static_cast<uint32_t>(at.size());
}

// Appends bytes (read beforehand, so they may come from the string itself).
void AppendBytes(PPCContext& ctx, uint8_t* base, Ref ref, const std::string& tail, bool nul) {
  const uint32_t ls = LengthOf(base, StringOf(base, ref));
  const uint32_t lt = static_cast<uint32_t>(tail.size());
  Reshape(ctx, base, ref, ls + lt, 0, ls, nul, ls + lt);
  const Str s = StringOf(base, ref);
  WriteBytes(base, TextOf(s) + ls, tail);
  StoreU8(base, TextOf(s) + ls + lt, 0);
}

bool InSet(PPCContext& ctx, uint8_t* base, uint32_t set, uint8_t byte) {
  return Call(ctx, base, sub_8259E910, set, uint32_t{byte}).u32() != 0;
}

bool StartsWith(const uint8_t* base, Str s, uint32_t text) {
  const uint32_t k = TextLength(base, text);
  if (k > LengthOf(base, s)) return false;
  return ReadBytes(base, TextOf(s), k) == ReadBytes(base, text, k);
}

bool EndsWith(const uint8_t* base, Str s, uint32_t text) {
  const uint32_t k = TextLength(base, text);
  const uint32_t len = LengthOf(base, s);
  if (k > len) return false;
  return ReadBytes(base, TextOf(s) + len - k, k) == ReadBytes(base, text, k);
}

// Makes the string unshared with its hash cleared, ready for an edit in place.
Str Unshare(PPCContext& ctx, uint8_t* base, Ref ref) {
  const uint32_t len = LengthOf(base, StringOf(base, ref));
  Reshape(ctx, base, ref, len, 0, len, true, len);
  return StringOf(base, ref);
}

void MapBytes(PPCContext& ctx, uint8_t* base, Ref ref, uint8_t from, uint8_t to, int delta) {
  const Str s = Unshare(ctx, base, ref);
  const uint32_t len = LengthOf(base, s);
  for (uint32_t i = 0; i < len; ++i) {
    const uint8_t b = LoadU8(base, TextOf(s) + i);
    if (b >= from && b <= to) StoreU8(base, TextOf(s) + i, static_cast<uint8_t>(b + delta));
  }
}

int32_t SearchStart(const uint8_t* base, Str s, int32_t start) {
  if (start >= static_cast<int32_t>(LengthOf(base, s))) return -1;
  return start < 0 ? 0 : start;
}

}  // namespace

// Concatenate two strings: r3 = result (raw), r4, r5 = the two words.
PPC_FUNC_IMPL(__imp__sub_82434008) {
  const Ref result(ctx.r3.u32);
  const Str a = StringOf(base, Ref(ctx.r4.u32));
  const Str b = StringOf(base, Ref(ctx.r5.u32));
  if (LengthOf(base, a) == 0) return ShareInto(base, result, b);
  if (LengthOf(base, b) == 0) return ShareInto(base, result, a);
  ConstructBytes(ctx, base, result,
                 ReadBytes(base, TextOf(a), LengthOf(base, a)) +
                     ReadBytes(base, TextOf(b), LengthOf(base, b)));
}

// Concatenate a string and a C text.
PPC_FUNC_IMPL(__imp__sub_82434970) {
  const Ref result(ctx.r3.u32);
  const Str a = StringOf(base, Ref(ctx.r4.u32));
  const std::string t = ReadText(base, ctx.r5.u32);
  if (LengthOf(base, a) == 0) return ConstructBytes(ctx, base, result, t);
  if (t.empty()) return ShareInto(base, result, a);
  ConstructBytes(ctx, base, result, ReadBytes(base, TextOf(a), LengthOf(base, a)) + t);
}

// Concatenate a C text and a string.
PPC_FUNC_IMPL(__imp__sub_82434BC8) {
  const Ref result(ctx.r3.u32);
  const std::string t = ReadText(base, ctx.r4.u32);
  const Str b = StringOf(base, Ref(ctx.r5.u32));
  if (LengthOf(base, b) == 0) return ConstructBytes(ctx, base, result, t);
  if (t.empty()) return ShareInto(base, result, b);
  ConstructBytes(ctx, base, result, t + ReadBytes(base, TextOf(b), LengthOf(base, b)));
}

// Append a string: r3 = word (updated), r4 = the other word.
PPC_FUNC_IMPL(__imp__sub_824348A0) {
  const Ref ref(ctx.r3.u32);
  const Str s = StringOf(base, ref);
  const Str t = StringOf(base, Ref(ctx.r4.u32));
  if (LengthOf(base, s) == 0) {
    Raise(base, t);
    Release(ctx, base, s);
    kStringOf.Store(base, ref, t);
    return;
  }
  if (LengthOf(base, t) == 0) return;
  AppendBytes(ctx, base, ref, ReadBytes(base, TextOf(t), LengthOf(base, t)), false);
}

// Append a C text.
PPC_FUNC_IMPL(__imp__sub_82434AA8) {
  const Ref ref(ctx.r3.u32);
  const std::string t = ReadText(base, ctx.r4.u32);
  if (LengthOf(base, StringOf(base, ref)) == 0) {
    ppc::GuestStackFrame frame(ctx, base, 8);
    const Ref temp(frame.local());
    ConstructBytes(ctx, base, temp, t);
    UpdateFrom(ctx, base, ref, temp);
    return;
  }
  if (t.empty()) return;
  AppendBytes(ctx, base, ref, t, false);
}

// Append at most r5 bytes of a C text; returns the word.
PPC_FUNC_IMPL(__imp__sub_82434D20) {
  const Ref ref(ctx.r3.u32);
  const uint32_t text = ctx.r4.u32;
  const uint32_t n = ctx.r5.u32;
  uint32_t k = 0;
  while (k < n && LoadU8(base, text + k) != 0) ++k;
  if (k != 0) AppendBytes(ctx, base, ref, ReadBytes(base, text, k), true);
  ctx.r3.u64 = ref.address();
}

PPC_FUNC_IMPL(__imp__sub_82435188) {
  FirstN(ctx, base, Ref(ctx.r3.u32), StringOf(base, Ref(ctx.r4.u32)), ctx.r5.s32);
}
PPC_FUNC_IMPL(__imp__sub_82435270) {
  LastN(ctx, base, Ref(ctx.r3.u32), StringOf(base, Ref(ctx.r4.u32)), ctx.r5.s32);
}
PPC_FUNC_IMPL(__imp__sub_82435358) {
  FromPosition(ctx, base, Ref(ctx.r3.u32), StringOf(base, Ref(ctx.r4.u32)), ctx.r5.s32);
}

// A range: r3 = result, r4 = source, r5 = position, r6 = count. Always a new record.
PPC_FUNC_IMPL(__imp__sub_82435438) {
  const Ref result(ctx.r3.u32);
  const Str source = StringOf(base, Ref(ctx.r4.u32));
  int32_t p = ctx.r5.s32;
  int32_t c = ctx.r6.s32;
  if (p < 0) {
    c += p;
    p = 0;
  }
  const int32_t rest = static_cast<int32_t>(LengthOf(base, source)) - p;
  if (c < 1 || rest < 1) return StoreEmpty(base, result);
  SliceInto(ctx, base, result, source, static_cast<uint32_t>(p),
            static_cast<uint32_t>(c < rest ? c : rest));
}

// Remove a range: r3 = word, r4 = position, r5 = count; returns the new length.
PPC_FUNC_IMPL(__imp__sub_82434FB0) {
  const Ref ref(ctx.r3.u32);
  int32_t p = ctx.r4.s32;
  const int32_t c = ctx.r5.s32;
  int32_t e = p + c;
  if (c <= 0 || e <= 0) {
    const Str old = StringOf(base, ref);
    StoreEmpty(base, ref);
    Release(ctx, base, old);
    ctx.r3.u64 = 0;
    return;
  }
  const Str s = StringOf(base, ref);
  const int32_t len = static_cast<int32_t>(LengthOf(base, s));
  if (p < 0) p = 0;
  if (e >= len) e = len;
  const int32_t t = len - e;
  uint32_t result;
  if (p >= len) {
    result = static_cast<uint32_t>(len);
  } else if (p == 0) {
    Reshape(ctx, base, ref, t, e, t, true, t);
    result = static_cast<uint32_t>(t);
  } else if (e == len) {
    Reshape(ctx, base, ref, p, 0, p, true, p);
    result = static_cast<uint32_t>(p);
  } else {
    const std::string tail = ReadBytes(base, TextOf(s) + e, static_cast<uint32_t>(t) + 1);
    Reshape(ctx, base, ref, p + t, 0, p, false, p + t);
    WriteBytes(base, TextOf(StringOf(base, ref)) + p, tail);
    result = static_cast<uint32_t>(p + t);
  }
  ctx.r3.u64 = result;
}

// Replace every occurrence of a C text: r3 = word, r4 = needle, r5 = replacement.
PPC_FUNC_IMPL(__imp__sub_82434278) {
  const std::string needle = ReadText(base, ctx.r4.u32);
  const std::string replacement = ReadText(base, ctx.r5.u32);
  ctx.r3.u64 = ReplaceAll(ctx, base, Ref(ctx.r3.u32), needle, replacement);
}

// Replace every occurrence of a byte by the image's fixed text.
PPC_FUNC_IMPL(__imp__sub_82435148) {
  std::string needle(1, static_cast<char>(ctx.r4.u8));
  if (LoadU8(base, kByteNeedleTemplate + 1) != 0 && needle[0] != 0) {
    needle += ReadText(base, kByteNeedleTemplate + 1);
  }
  if (needle[0] == 0) needle.clear();
  const std::string replacement = ReadText(base, kByteReplacement);
  ctx.r3.u64 = ReplaceAll(ctx, base, Ref(ctx.r3.u32), needle, replacement);
}

// Replace a byte by a byte, in place in an unshared record; returns 0.
PPC_FUNC_IMPL(__imp__sub_82434490) {
  const Str s = StringOf(base, Ref(ctx.r3.u32));
  const uint8_t from = ctx.r4.u8;
  const uint8_t to = ctx.r5.u8;
  if (from != 0) {
    for (uint32_t p = TextOf(s); LoadU8(base, p) != 0; ++p) {
      if (LoadU8(base, p) == from) StoreU8(base, p, to);
    }
  }
  kStringHash.Store(base, s, 0);
  ctx.r3.u64 = 0;
}

namespace {

void TrimLeading(PPCContext& ctx, uint8_t* base, Ref ref, uint32_t set) {
  const Str s = StringOf(base, ref);
  const uint32_t len = LengthOf(base, s);
  uint32_t count = 0;
  while (count < len && InSet(ctx, base, set, LoadU8(base, TextOf(s) + count))) ++count;
  UpdateWithSlice(ctx, base, ref, [&](Ref temp, Str self) {
    FromPosition(ctx, base, temp, self, static_cast<int32_t>(count));
  });
}

void TrimTrailing(PPCContext& ctx, uint8_t* base, Ref ref, uint32_t set) {
  const Str s = StringOf(base, ref);
  const uint32_t len = LengthOf(base, s);
  uint32_t count = 0;
  while (count < len && InSet(ctx, base, set, LoadU8(base, TextOf(s) + len - 1 - count))) ++count;
  UpdateWithSlice(ctx, base, ref, [&](Ref temp, Str self) {
    FirstN(ctx, base, temp, self, static_cast<int32_t>(len - count));
  });
}

}  // namespace

PPC_FUNC_IMPL(__imp__sub_82435698) { TrimLeading(ctx, base, Ref(ctx.r3.u32), ctx.r4.u32); }
PPC_FUNC_IMPL(__imp__sub_82435800) { TrimTrailing(ctx, base, Ref(ctx.r3.u32), ctx.r4.u32); }
PPC_FUNC_IMPL(__imp__sub_82435970) {
  const Ref ref(ctx.r3.u32);
  const uint32_t set = ctx.r4.u32;
  TrimLeading(ctx, base, ref, set);
  TrimTrailing(ctx, base, ref, set);
}

// Drop a prefix: 1 when the text started with it.
PPC_FUNC_IMPL(__imp__sub_824359B8) {
  const Ref ref(ctx.r3.u32);
  const uint32_t prefix = ctx.r4.u32;
  if (!StartsWith(base, StringOf(base, ref), prefix)) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t k = static_cast<int32_t>(TextLength(base, prefix));
  UpdateWithSlice(ctx, base, ref,
                  [&](Ref temp, Str self) { FromPosition(ctx, base, temp, self, k); });
  ctx.r3.u64 = 1;
}

// Drop a suffix: 1 when the text ended with it.
PPC_FUNC_IMPL(__imp__sub_82435AE0) {
  const Ref ref(ctx.r3.u32);
  const uint32_t suffix = ctx.r4.u32;
  if (!EndsWith(base, StringOf(base, ref), suffix)) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t keep =
      static_cast<int32_t>(LengthOf(base, StringOf(base, ref)) - TextLength(base, suffix));
  UpdateWithSlice(ctx, base, ref, [&](Ref temp, Str self) { FirstN(ctx, base, temp, self, keep); });
  ctx.r3.u64 = 1;
}

PPC_FUNC_IMPL(__imp__sub_82435548) { MapBytes(ctx, base, Ref(ctx.r3.u32), 0x41, 0x5A, 32); }
PPC_FUNC_IMPL(__imp__sub_824355A0) { MapBytes(ctx, base, Ref(ctx.r3.u32), 0x61, 0x7A, -32); }

// Reverse the bytes.
PPC_FUNC_IMPL(__imp__sub_824355F8) {
  const Str s = Unshare(ctx, base, Ref(ctx.r3.u32));
  const uint32_t len = LengthOf(base, s);
  if (len >= 2) {
    for (uint32_t i = 0, j = len - 1; i < j; ++i, --j) {
      const uint8_t a = LoadU8(base, TextOf(s) + i);
      StoreU8(base, TextOf(s) + i, LoadU8(base, TextOf(s) + j));
      StoreU8(base, TextOf(s) + j, a);
    }
    kStringHash.Store(base, s, 0);
  }
}

// Find a C text from a start: the byte position or -1.
PPC_FUNC_IMPL(__imp__sub_82434150) {
  const Str s = StringOf(base, Ref(ctx.r3.u32));
  const uint32_t needle = ctx.r4.u32;
  const int32_t start = SearchStart(base, s, ctx.r5.s32);
  if (start < 0) {
    ctx.r3.u64 = 0xFFFFFFFFu;
    return;
  }
  const uint32_t found = Call(ctx, base, sub_8259D9B8, TextOf(s) + start, needle).u32();
  ctx.r3.u64 = found == 0 ? 0xFFFFFFFFu : found - TextOf(s);
}

// Find a byte from a start.
PPC_FUNC_IMPL(__imp__sub_824341D0) {
  const Str s = StringOf(base, Ref(ctx.r3.u32));
  const uint32_t byte = ctx.r4.u8;
  const int32_t start = SearchStart(base, s, ctx.r5.s32);
  if (start < 0) {
    ctx.r3.u64 = 0xFFFFFFFFu;
    return;
  }
  const uint32_t found = Call(ctx, base, sub_8259E910, TextOf(s) + start, byte).u32();
  ctx.r3.u64 = found == 0 ? 0xFFFFFFFFu : found - TextOf(s);
}

PPC_FUNC_IMPL(__imp__sub_82434500) {
  ctx.r3.u64 = StartsWith(base, StringOf(base, Ref(ctx.r3.u32)), ctx.r4.u32) ? 1 : 0;
}
PPC_FUNC_IMPL(__imp__sub_82434580) {
  ctx.r3.u64 = EndsWith(base, StringOf(base, Ref(ctx.r3.u32)), ctx.r4.u32) ? 1 : 0;
}
