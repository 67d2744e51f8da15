// Wildcard matcher of save and file names: '*' any run, '?' one character, '#' one digit, '~'
// negates the rest, letters without regard to case; operands joined by the operators of the
// game's operator string, split at the rightmost operator. The pattern is cut in place while an
// operator is evaluated and put back before the answer.
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kOperators = 0x8207BEC8;

uint32_t Lower(PPCContext& ctx, uint8_t* base, uint8_t c) {
  return ppc::Call(ctx, base, sub_825A1070, static_cast<uint32_t>(c)).u32();
}

bool IsOperator(uint8_t c) { return c == '&' || c == '|' || c == '!' || c == '~' || c == '^'; }

bool Match(PPCContext& ctx, uint8_t* base, uint32_t text, uint32_t pattern);

bool MatchSimple(PPCContext& ctx, uint8_t* base, uint32_t text, uint32_t pattern) {
  for (;;) {
    const uint8_t p = LoadU8(base, pattern);
    const uint8_t t = LoadU8(base, text);
    switch (p) {
      case '*':
        for (uint32_t at = text;; ++at) {
          if (Match(ctx, base, at, pattern + 1)) return true;
          if (LoadU8(base, at) == 0) return false;
        }
      case '?':
        if (t == 0) return false;
        break;
      case '#':
        if (ppc::Call(ctx, base, sub_8259F430, static_cast<uint32_t>(t)).u32() == 0) return false;
        break;
      case '~':
        return !Match(ctx, base, text, pattern + 1);
      default:
        if (Lower(ctx, base, p) != Lower(ctx, base, t)) return false;
        if (p == 0) return true;
    }
    ++text;
    ++pattern;
  }
}

bool Match(PPCContext& ctx, uint8_t* base, uint32_t text, uint32_t pattern) {
  uint32_t split = 0;
  for (uint32_t i = 0;; ++i) {
    const uint8_t op = LoadU8(base, kOperators + i);
    if (op == 0) break;
    const uint32_t at =
        ppc::Call(ctx, base, sub_8259E9D0, pattern, static_cast<uint32_t>(op)).u32();
    if (at > split) split = at;
  }
  if (split == 0 || !IsOperator(LoadU8(base, split))) return MatchSimple(ctx, base, text, pattern);

  const uint8_t op = LoadU8(base, split);
  StoreU8(base, split, 0);
  const bool left = Match(ctx, base, text, pattern);
  bool result;
  switch (op) {
    case '&':
      result = left && Match(ctx, base, text, split + 1);
      break;
    case '^':
      result = left != Match(ctx, base, text, split + 1);
      break;
    default:  // '|', '!', '~'
      result = left || Match(ctx, base, text, split + 1);
  }
  StoreU8(base, split, op);
  return result;
}

}  // namespace

// (text, pattern) -> 1 when the text matches.
PPC_FUNC_IMPL(__imp__sub_820909E0) {
  ctx.r3.u64 = Match(ctx, base, ctx.r3.u32, ctx.r4.u32) ? 1 : 0;
}
