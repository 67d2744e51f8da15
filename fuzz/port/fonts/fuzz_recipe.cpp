// Letter recipe texts of any content, run over a small font of block letters.
#include <cstdint>
#include <string_view>

#include "port/fonts/font_fixtures.h"

using namespace morvane::fonts;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Bytes game = testing::FileOf(testing::BlockFont(28));
  const std::string_view recipe(reinterpret_cast<const char*>(data), size);
  Bytes out;
  std::string error;
  AddLetters(game, recipe, out, &error);
  return 0;
}
