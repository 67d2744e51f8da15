// Sentences that carry numbers: two numbers (as text in the game's number format, cut to 30
// characters) and up to two texts put into a UTF-16 pattern's %1 to %4, in three orders.
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using rex::LoadU32;
using rex::ppc::Call;

namespace {

constexpr uint32_t kNumberFormat = 0x82046710;
// A number's byte text (formatting stops at the buffer), and a text of at most 30 UTF-16
// characters with its terminator.
constexpr uint32_t kNumberBytes = 64;
constexpr uint32_t kWideCharacters = 30;
constexpr uint32_t kWideSize = 2 * (kWideCharacters + 1) + 2;
constexpr uint32_t kNoLimit = 0xFFFFFFFF;

class Sentence {
 public:
  Sentence(PPCContext& ctx, uint8_t* base)
      : ctx_(ctx), base_(base), frame_(ctx, base, kNumberBytes + 3 * kWideSize + 16) {
    rex::StoreU16(base, Empty(), 0);
  }
  uint32_t Empty() const { return frame_.local(kNumberBytes + 3 * kWideSize); }
  // The UTF-16 text at the word `a` holds, or the empty text for 0.
  uint32_t TextAt(uint32_t a) const {
    const uint32_t text = LoadU32(base_, a);
    return text != 0 ? text : Empty();
  }
  // The number the word `a` holds, as text in holder `k`.
  uint32_t Number(uint32_t k, uint32_t a) {
    const uint32_t bytes = frame_.local();
    Call(ctx_, base_, sub_8259DA78, bytes, kNumberBytes - 1, kNumberFormat, LoadU32(base_, a));
    rex::StoreU8(base_, bytes + kNumberBytes - 1, 0);
    return Wide(k, bytes);
  }
  // A UTF-8 text as UTF-16 in holder `k`.
  uint32_t Wide(uint32_t k, uint32_t bytes) {
    const uint32_t holder = frame_.local(kNumberBytes + kWideSize * k);
    rex::StoreU16(base_, holder, 0);
    if (bytes != 0) Call(ctx_, base_, sub_82361D08, bytes, holder, kWideCharacters + 1);
    return holder;
  }
  void Expand(uint32_t output, uint32_t pattern, uint32_t t1, uint32_t t2, uint32_t t3,
              uint32_t t4) {
    Call(ctx_, base_, sub_8236B2F8, output, pattern, t1, t2, t3, t4, kNoLimit);
  }

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  rex::ppc::GuestStackFrame frame_;
};

}  // namespace

// r3 = output, r4 = pattern, r5/r6 = addresses of numbers (%1, %2), r7 = address of a text (%3).
PPC_FUNC_IMPL(__imp__sub_821AAF18) {
  const uint32_t output = ctx.r3.u32, pattern = ctx.r4.u32;
  const uint32_t a3 = ctx.r5.u32, a4 = ctx.r6.u32, a5 = ctx.r7.u32;
  Sentence s(ctx, base);
  const uint32_t first = s.Number(0, a3);
  const uint32_t second = s.Number(1, a4);
  s.Expand(output, pattern, first, second, s.TextAt(a5), 0);
}

// r3 = output, r4 = pattern, r5 = a text (%1), r6/r7 = addresses of numbers (%2, %3), r8 =
// address of a text (%4).
PPC_FUNC_IMPL(__imp__sub_821AAFE0) {
  const uint32_t output = ctx.r3.u32, pattern = ctx.r4.u32;
  const uint32_t t = ctx.r5.u32, a4 = ctx.r6.u32, a5 = ctx.r7.u32, a6 = ctx.r8.u32;
  Sentence s(ctx, base);
  const uint32_t second = s.Number(0, a4);
  const uint32_t third = s.Number(1, a5);
  s.Expand(output, pattern, t != 0 ? t : s.Empty(), second, third, s.TextAt(a6));
}

// r3 = output, r4 = pattern, r5 = address of a UTF-8 text (%1), r6/r7 = addresses of numbers
// (%2, %3), r8 = address of a text (%4).
PPC_FUNC_IMPL(__imp__sub_821AB0C8) {
  const uint32_t output = ctx.r3.u32, pattern = ctx.r4.u32;
  const uint32_t a3 = ctx.r5.u32, a4 = ctx.r6.u32, a5 = ctx.r7.u32, a6 = ctx.r8.u32;
  Sentence s(ctx, base);
  const uint32_t first = s.Wide(2, LoadU32(base, a3));
  const uint32_t second = s.Number(0, a4);
  const uint32_t third = s.Number(1, a5);
  s.Expand(output, pattern, first, second, third, s.TextAt(a6));
}
