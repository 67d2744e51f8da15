// Building game fonts from DejaVu Sans at the sizes of the game's four fonts: the Latin and
// Cyrillic glyphs straight from the outline font, then the Cyrillic letters made by the
// built-in recipe over the Latin ones; and packing alone at growing glyph counts.
#include <benchmark/benchmark.h>

#include "atlas.h"
#include "port/fonts/font_fixtures.h"

using namespace morvane::fonts;

namespace {

// Atlas width, height and cap height of stand-ins for the big, small, distressed and digital
// fonts.
struct Size {
  std::uint32_t w, h;
  int cap;
} const kSizes[] = {{512, 512, 36}, {256, 256, 14}, {512, 512, 36}, {256, 256, 16}};

void BM_FromTtf(benchmark::State& state) {
  const Size s = kSizes[state.range(0)];
  const Bytes seed = testing::SeedFont(s.w, s.h, s.cap);
  const Bytes outline = testing::LoadFile(testing::kDejaVuSans);
  for (auto _ : state) {
    Bytes out;
    if (!FromTtf(seed, outline, u"", out)) state.SkipWithError("FromTtf failed");
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FromTtf)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_AddCyrillic(benchmark::State& state) {
  const Size s = kSizes[state.range(0)];
  const Bytes latin = testing::LatinFont(s.w, s.h, s.cap);
  for (auto _ : state) {
    Bytes out;
    std::string error;
    if (!AddCyrillic(latin, out, &error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_AddCyrillic)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A full rebuild whose glyphs overflow the atlas, so that many are dropped one by one.
void BM_RebuildWithDrops(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<NewGlyph> glyphs;
  for (int i = 0; i < n; ++i) {
    NewGlyph g;
    g.code = 256 + std::uint32_t(i % 7000);
    g.width = 6 + i % 9;
    g.height = 8 + i % 7;
    glyphs.push_back(g);
  }
  Font font = testing::EmptyFont(256, 256);
  for (auto _ : state) {
    Bytes out;
    Rebuild(font, {}, 0, 0, glyphs, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_RebuildWithDrops)
    ->RangeMultiplier(4)
    ->Range(256, 16384)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
