// The UTF-16 placeholder formatter: "%1" to "%4" take four UTF-16 texts, "%%" is a "%". There
// are no conversions, widths or precisions. The output has no size: each caller's buffer holds
// its template with the longest texts it puts in.
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {
constexpr uint16_t kPercent = 0x0025;
constexpr uint16_t kDigitOne = 0x0031;
constexpr uint16_t kDigitFour = 0x0034;
constexpr uint16_t kDigitFive = 0x0035;
constexpr uint16_t kDigitNine = 0x0039;
}  // namespace

// r3 = output, r4 = template, r5..r8 = texts for "%1".."%4" (0 for none). A marker whose text is
// 0, and "%5" to "%9", end the output there. Answers the address of the output's terminator.
PPC_FUNC_IMPL(__imp__sub_8236B2F8) {
  rex::ppc::ArgReader args(ctx, base);
  uint32_t write = args.u32();
  uint32_t read = args.u32();
  uint32_t texts[4];
  for (uint32_t& text : texts) text = args.u32();

  for (;;) {
    const uint16_t unit = rex::LoadU16(base, read);
    if (unit == 0) break;
    if (unit != kPercent) {
      rex::StoreU16(base, write, unit);
      write += 2;
      read += 2;
      continue;
    }
    read += 2;
    const uint16_t c = rex::LoadU16(base, read);
    if (c == kPercent) {
      rex::StoreU16(base, write, kPercent);
      write += 2;
      read += 2;
    } else if (c >= kDigitOne && c <= kDigitFour) {
      read += 2;
      uint32_t text = texts[c - kDigitOne];
      if (text == 0) break;
      for (;;) {
        const uint16_t t = rex::LoadU16(base, text);
        rex::StoreU16(base, write, t);
        if (t == 0) break;
        write += 2;
        text += 2;
      }
    } else if (c >= kDigitFive && c <= kDigitNine) {
      break;
    }
    // Any other unit after "%" is read again as plain template text.
  }
  rex::StoreU16(base, write, 0);
  ctx.r3.u64 = write;
}
