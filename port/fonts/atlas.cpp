#include "atlas.h"

#include <algorithm>
#include <cstring>

namespace morvane::fonts {
namespace {

// How readily a glyph is given up when the atlas is full: 2 first, then 1; 0 never.
int DropClass(std::uint32_t code) {
  if ((code >= 192 && code <= 255 && code != 215 && code != 247) || (code >= 256 && code <= 1023) ||
      (code >= 1120 && code <= 8191))
    return 2;
  if ((code >= 160 && code <= 191 && code != 169 && code != 174) || code == 215 || code == 247)
    return 1;
  return 0;
}

// Shelf packer over the glyphs sorted once, tallest first. It remembers the shelf state before
// each glyph, so that after a glyph is taken out packing resumes at that glyph instead of
// starting again; a glyph taken out after the point of failure cannot change the outcome.
class ShelfPacker {
 public:
  ShelfPacker(const std::vector<NewGlyph>& glyphs, int w, int h)
      : glyphs_(glyphs),
        w_(w),
        h_(h),
        alive_(glyphs.size(), true),
        sortedAt_(glyphs.size(), -1),
        placements_(glyphs.size(), Placement{-1, -1}) {
    for (std::size_t i = 0; i < glyphs.size(); ++i)
      if (glyphs[i].width >= 1 && glyphs[i].height >= 1) order_.push_back(int(i));
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
      if (glyphs[a].height != glyphs[b].height) return glyphs[a].height > glyphs[b].height;
      return glyphs[a].width > glyphs[b].width;
    });
    for (std::size_t k = 0; k < order_.size(); ++k) sortedAt_[order_[k]] = int(k);
    before_.resize(order_.size());
    Run(0, State{1, 1, 0});
  }

  bool ok() const { return failAt_ < 0; }

  // Takes glyph i out of the list and packs again as far as needed.
  void Remove(int i) {
    alive_[i] = false;
    placements_[i] = {-1, -1};
    const int k = sortedAt_[i];
    if (k < 0 || failAt_ < 0 || k > failAt_) return;
    Run(k + 1, before_[k]);
  }

  const std::vector<Placement>& placements() const { return placements_; }
  bool alive(int i) const { return alive_[i]; }

 private:
  struct State {
    std::int64_t c, r, s;
  };

  void Run(std::size_t from, State st) {
    failAt_ = -1;
    for (std::size_t k = from; k < order_.size(); ++k) {
      const int i = order_[k];
      if (!alive_[i]) continue;
      before_[k] = st;
      const NewGlyph& g = glyphs_[i];
      if (!(st.c + g.width < w_)) {
        st.r += st.s + 1;
        st.c = 1;
        st.s = 0;
      }
      if (st.r + g.height >= h_ || std::int64_t(g.width) + 2 > w_) {
        failAt_ = int(k);
        placements_[i] = {-1, -1};
        return;
      }
      placements_[i] = {int(st.c), int(st.r)};
      st.c += std::int64_t(g.width) + 1;
      st.s = std::max<std::int64_t>(st.s, g.height);
    }
  }

  const std::vector<NewGlyph>& glyphs_;
  std::int64_t w_, h_;
  std::vector<bool> alive_;
  std::vector<int> order_;
  std::vector<int> sortedAt_;
  std::vector<State> before_;
  std::vector<Placement> placements_;
  int failAt_ = -1;
};

}  // namespace

bool Pack(const std::vector<NewGlyph>& glyphs, int atlasWidth, int atlasHeight,
          std::vector<Placement>& placements) {
  ShelfPacker packer(glyphs, atlasWidth, atlasHeight);
  placements = packer.placements();
  return packer.ok();
}

bool Rebuild(Font& font, const std::vector<std::uint8_t>& source, int sourceWidth, int sourceHeight,
             std::vector<NewGlyph> glyphs, std::vector<std::uint8_t>& out, std::string* error) {
  const int w = int(font.width);
  const int h = int(font.height);
  ShelfPacker packer(glyphs, w, h);

  // The drop order is fixed by the glyphs alone: higher class first, then larger area, then
  // earlier in the list.
  std::vector<int> drops;
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    if (glyphs[i].width >= 1 && DropClass(glyphs[i].code) > 0) drops.push_back(int(i));
  auto area = [&](int i) { return std::int64_t(glyphs[i].width) * glyphs[i].height; };
  std::stable_sort(drops.begin(), drops.end(), [&](int a, int b) {
    const int ca = DropClass(glyphs[a].code), cb = DropClass(glyphs[b].code);
    if (ca != cb) return ca > cb;
    return area(a) > area(b);
  });
  std::size_t nextDrop = 0;
  while (!packer.ok()) {
    if (nextDrop == drops.size()) {
      if (error)
        *error = "the glyphs do not fit the font's atlas (" + std::to_string(w) + "x" +
                 std::to_string(h) + ")";
      return false;
    }
    packer.Remove(drops[nextDrop++]);
  }

  std::vector<NewGlyph> kept;
  std::vector<Placement> places;
  kept.reserve(glyphs.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (!packer.alive(int(i))) continue;
    kept.push_back(glyphs[i]);
    places.push_back(packer.placements()[i]);
  }

  font.pixels.assign(std::size_t(w) * h * 4, 0);
  const std::int64_t usableRows =
      sourceWidth > 0 ? std::min<std::int64_t>(sourceHeight, std::int64_t(source.size()) /
                                                                 (std::int64_t(sourceWidth) * 4))
                      : 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const NewGlyph& g = kept[i];
    const auto [col, row] = places[i];
    if (col < 0) continue;
    if (g.left < 0 || std::int64_t(g.left) + g.width > sourceWidth) continue;
    for (int j = 0; j < g.height; ++j) {
      const std::int64_t sr = std::int64_t(g.top) + j;
      if (sr < 0 || sr >= usableRows) continue;
      std::memcpy(font.pixels.data() + (std::size_t(row + j) * w + col) * 4,
                  source.data() + (std::size_t(sr) * sourceWidth + g.left) * 4,
                  std::size_t(g.width) * 4);
    }
  }

  font.records.clear();
  float spaceAdvance = 0.0f;
  bool haveSpace = false;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const NewGlyph& g = kept[i];
    if (g.code == 32) {
      spaceAdvance = g.advance;
      haveSpace = true;
    }
    if (g.code >= 65536) continue;
    Record r;
    r.code = std::uint16_t(g.code);
    if (g.width >= 1 && g.height >= 1) {
      r.u = float(places[i].first) / float(w);
      r.v = float(places[i].second) / float(h);
      r.width = float(g.width) / float(w);
      r.height = float(g.height) / float(h);
    }
    r.x = g.x / float(w);
    r.y = g.y / float(h);
    r.advance = g.advance / float(w);
    font.records.push_back(r);
  }
  font.fallback = Record{};
  font.fallback.advance = haveSpace ? spaceAdvance / float(w) : 0.0f;

  Write(font, out);
  return true;
}

}  // namespace morvane::fonts
