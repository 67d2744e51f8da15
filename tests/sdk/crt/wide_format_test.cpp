// The C runtime's UTF-16 swprintf over the shared formatter: literal units outside ASCII pass
// through, numbers format as in the byte forms, %s and %c take UTF-16 text with width and
// precision, and the text is written big-endian with its terminator.
#include <gtest/gtest.h>

#include <string>

#include "rex/ppc/call.h"
#include "rex/runtime/function_dispatcher.h"
#include "sdk/crt/crt_test.h"
#include "skarvel_pch.h"

namespace {

using morvane::test::CrtTest;
using rex::ppc::Call;

class WideFormatTest : public CrtTest {
 protected:
  std::u16string ReadWide(uint32_t a, uint32_t units) {
    std::u16string out;
    for (uint32_t i = 0; i < units; ++i) out += static_cast<char16_t>(U16(a + 2 * i));
    return out;
  }
};

TEST_F(WideFormatTest, FormatsIntoUtf16) {
  const uint32_t name = Wide(u"Kälbrun");
  struct Case {
    std::u16string format;
    uint32_t a, b;
    std::u16string want;
  };
  const Case cases[] = {
      // The song path of the music player: one number.
      {u"game:\\media\\track%d.wma", 7, 0, u"game:\\media\\track7.wma"},
      {u"é%04X|%-3u|", 0xBEEF, 5, u"éBEEF|5  |"},
      {u"[%8s][%.3s]", name, name, u"[ Kälbrun][Käl]"},
      {u"[%-3c][%ls]", u'ß', name, u"[ß  ][Kälbrun]"},
      {u"%s%%", 0, 0, u"(null)%"},
  };
  for (const Case& c : cases) {
    const uint32_t buffer = Buffer(128);
    const uint32_t length = Call(ctx, base(), sub_825AF6C8, buffer, Wide(c.format), c.a, c.b).u32();
    EXPECT_EQ(length, c.want.size());
    EXPECT_EQ(ReadWide(buffer, length), c.want);
    EXPECT_EQ(U16(buffer + 2 * length), 0u);
    EXPECT_EQ(U8(buffer + 2 * length + 2), kJunk);
  }
}

TEST_F(WideFormatTest, UnsupportedConversionsFault) {
  const uint32_t buffer = Buffer(64);
  EXPECT_THROW(Call(ctx, base(), sub_825AF6C8, buffer, Wide(u"%f"), 1u), rex::runtime::GuestFault);
  EXPECT_THROW(Call(ctx, base(), sub_825AF6C8, buffer, Wide(u"%"), 1u), rex::runtime::GuestFault);
}

}  // namespace
