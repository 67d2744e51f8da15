// BMFont text descriptions of any content, imported into a small game font.
#include <cstdint>
#include <string_view>

#include "port/fonts/font_fixtures.h"

using namespace morvane::fonts;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Bytes game = testing::FileOf(testing::BlockFont(28));
  const std::string_view fnt(reinterpret_cast<const char*>(data), size);
  const PageLoader pages = [](const std::string& file, Bytes& pixels, int& w, int& h) {
    if (file.empty() || file.size() > 3) return false;
    w = 8 * int(file.size());
    h = 4 * int(file.size());
    pixels.assign(std::size_t(w) * h * 4, std::uint8_t(file[0]));
    return true;
  };
  Bytes out;
  std::string error;
  FromBmfont(game, fnt, pages, out, &error);
  return 0;
}
