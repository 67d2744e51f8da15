// Game font files of any content: reading, writing back and every tool that starts by reading.
#include <cstdint>
#include <cstring>

#include "port/fonts/font_fixtures.h"

using namespace morvane::fonts;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Short inputs become the start of a well-formed file so that the later checks are reached.
  static const Bytes base = testing::FileOf(testing::BlockFont(28));
  Bytes file = base;
  std::memcpy(file.data() + 4, data, std::min(size, file.size() - 4));
  if (size > file.size()) file.assign(data, data + size);

  Font font;
  std::string error;
  if (Read(file, font, &error)) {
    Bytes again;
    Write(font, again);
    Font back;
    if (!Read(again, back)) __builtin_trap();
  }
  Bytes out, pixels;
  int w, h;
  AddCyrillic(file, out, &error);
  DrawText(file, u"HEIx?", pixels, w, h);
  return 0;
}
