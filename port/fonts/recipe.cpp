#include "recipe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace morvane::fonts {
namespace {

// Deeper nesting than this is no letter recipe; it ends the expression instead of the stack.
constexpr int kMaxDepth = 200;

}  // namespace

Maker::Maker(const Font& font) : font_(font) {
  for (const Record& r : font.records) byCode_[r.code] = r;
}

Glyph Maker::Get(std::uint32_t code) const {
  if (code > 0xFFFF) return {};
  const auto it = byCode_.find(std::uint16_t(code));
  if (it == byCode_.end()) return {};
  const Record& r = it->second;
  const int aw = int(font_.width);
  const int ah = int(font_.height);
  Glyph g =
      Blank(std::max(Nearest(r.width * float(aw)), 1), std::max(Nearest(r.height * float(ah)), 1));
  const std::int64_t left = Nearest(r.u * float(aw));
  const std::int64_t top = Nearest(r.v * float(ah));
  const bool atlasOk = font_.pixels.size() >= std::size_t(aw) * std::size_t(ah) * 4;
  for (int j = 0; j < g.height && atlasOk; ++j) {
    const std::int64_t sy = top + j;
    if (sy < 0 || sy >= ah) continue;
    for (int i = 0; i < g.width; ++i) {
      const std::int64_t sx = left + i;
      if (sx < 0 || sx >= aw) continue;
      std::memcpy(g.pixels.data() + (std::size_t(j) * g.width + i) * 4,
                  font_.pixels.data() + (std::size_t(sy) * aw + std::size_t(sx)) * 4, 4);
    }
  }
  g.x = r.x * float(aw);
  g.y = r.y * float(ah);
  g.advance = r.advance * float(aw);
  return g;
}

Letters::Letters(const Maker& m) : maker(m) {
  letterH = m.Get(0x48);
  letterE = m.Get(0x45);
  letterI = m.Get(0x49);
  capHeight = letterH.height;

  int stemH = 0;
  bool inRun = false;
  for (int x = 0; x < letterH.width; ++x) {
    int count = 0;
    for (int y = 0; y < letterH.height; ++y) count += AlphaAt(letterH, x, y) > 128;
    const bool solid = count * 10 >= 7 * letterH.height;
    if (solid) {
      inRun = true;
      ++stemH;
    } else if (inRun) {
      break;
    }
  }

  int leftmost = -1, rightmost = -1;
  for (int x = 0; x < letterI.width; ++x) {
    for (int y = 0; y < letterI.height; ++y) {
      if (AlphaAt(letterI, x, y) > 64) {
        if (leftmost < 0) leftmost = x;
        rightmost = x;
        break;
      }
    }
  }
  const int widthI = leftmost < 0 ? 1 : rightmost - leftmost + 1;
  stem = std::max({stemH, widthI, 1});

  int run = 0;
  for (int y = 0; y < letterE.height; ++y) {
    int count = 0;
    for (int x = 0; x < letterE.width; ++x) count += AlphaAt(letterE, x, y) > 128;
    if (count * 10 >= 6 * letterE.width) {
      ++run;
    } else if (run > 0) {
      break;
    }
  }
  bar = std::max(run, 1);
}

Glyph Letters::Bar(int length) const {
  return Resize(Crop(letterE, 0, 0, letterE.width, bar), length, bar);
}

Glyph Letters::Stem(int length) const {
  return Resize(
      Crop(letterI, (letterI.width - stem) / 2, letterI.height / 4, stem, letterI.height / 2), stem,
      length);
}

std::vector<std::string> Recipe::Tokens(std::string_view text) {
  std::vector<std::string> tokens;
  std::string current;
  auto flush = [&] {
    if (!current.empty()) tokens.push_back(std::move(current));
    current.clear();
  };
  for (const char ch : text) {
    switch (ch) {
      case ' ':
      case '\t':
      case '\r':
        flush();
        break;
      case '(':
      case ')':
        flush();
        tokens.emplace_back(1, ch);
        break;
      default:
        current.push_back(ch);
    }
  }
  flush();
  return tokens;
}

std::uint32_t Recipe::CodeOf(std::string_view token) {
  if (token.size() >= 3 && (token[0] == 'u' || token[0] == 'U') && token[1] == '+') {
    const std::string hex(token.substr(2));
    return std::uint32_t(std::strtoul(hex.c_str(), nullptr, 16));
  }
  if (token.empty()) return 0;
  const std::uint8_t b = std::uint8_t(token[0]);
  const std::size_t length = b <= 0xBF ? 1 : b <= 0xDF ? 2 : b <= 0xEF ? 3 : 4;
  if (token.size() != length) return 0;
  if (length == 1) return b;
  std::uint32_t value = b & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (std::uint8_t(token[i]) & 0x3F);
  return value;
}

void Recipe::Start(std::string_view expression) {
  tokens_ = Tokens(expression);
  pos_ = 0;
  depth_ = 0;
  tooDeep_ = false;
}

const std::string& Recipe::Peek() const {
  static const std::string kNone;
  return pos_ < tokens_.size() ? tokens_[pos_] : kNone;
}

bool Recipe::Word(std::string_view word) {
  if (pos_ >= tokens_.size() || tokens_[pos_] != word) return false;
  ++pos_;
  return true;
}

float Recipe::Number(float fallback) {
  const std::string& t = Peek();
  if (t.empty() || !((t[0] >= '0' && t[0] <= '9') || t[0] == '.')) return fallback;
  ++pos_;
  return std::strtof(t.c_str(), nullptr);
}

Glyph Recipe::Operand() {
  bool own = false;
  return Expr(own);
}

Glyph Recipe::Expr(bool& shaped) {
  if (pos_ >= tokens_.size() || tooDeep_) return {};
  if (depth_ >= kMaxDepth) {
    tooDeep_ = true;
    return {};
  }
  struct Nest {
    int& depth;
    explicit Nest(int& d) : depth(d) { ++depth; }
    ~Nest() { --depth; }
  } nest(depth_);

  const std::string token = tokens_[pos_];
  if (token == "(") {
    ++pos_;
    Glyph inner = Expr(shaped);
    if (!Word(")")) return {};
    return inner;
  }
  if (const std::uint32_t code = CodeOf(token); code != 0) {
    ++pos_;
    const auto made = madeLetters.find(std::uint16_t(code & 0xFFFF));
    if (made != madeLetters.end()) return made->second;
    return maker_.Get(code & 0xFFFF);
  }
  ++pos_;
  shaped = true;
  return Operation(token, shaped);
}

Glyph Recipe::Operation(const std::string& word, bool& shaped) {
  const Letters& L = letters_;
  const int S = L.stem;
  const int T = L.bar;
  const int C = L.capHeight;

  if (word == "flipH") return FlipH(Operand());
  if (word == "flipV") return FlipV(Operand());
  if (word == "rot180") return Rot180(Operand());
  if (word == "cap") {
    Glyph x = Operand();
    if (!x.present || x.height == C) return x;
    return Resize(x, std::max(Nearest(float(C) * float(x.width) / float(x.height)), 1), C);
  }
  if (word == "closer") {
    Glyph x = Operand();
    shaped = false;
    return CloserMark(x, std::max(S / 2, 1));
  }
  if (word == "small") {
    shaped = false;
    Glyph x = Operand();
    const Glyph little = maker_.Get(0x78);
    if (!x.present || !little.present) return x;
    const float u = float(little.height) / float(C);
    Glyph r = Scale(x, u, u);
    r.y = little.y - u * (L.letterH.y - x.y);
    return r;
  }
  if (word == "wide") {
    const float n = Number(1.0f);
    Glyph x = Operand();
    if (!x.present) return x;
    return Scale(x, n, 1.0f);
  }
  if (word == "hollow") {
    Glyph x = Operand();
    Erase(x, S, T, x.width - 2 * S, x.height - T);
    return x;
  }
  if (word == "bar") {
    enum { kTop, kMiddle, kBottom } at = kMiddle;
    if (Word("top"))
      at = kTop;
    else if (Word("middle"))
      at = kMiddle;
    else if (Word("bottom"))
      at = kBottom;
    const float n = Number(1.0f);
    enum { kNone, kLeft, kRight } side = kNone;
    if (Word("left"))
      side = kLeft;
    else if (Word("right"))
      side = kRight;
    Glyph x = Operand();
    if (!x.present) return x;
    const int len = std::max(Nearest(n * float(x.width)), 1);
    const int dx = side == kLeft    ? 0
                   : side == kRight ? x.width - len - (n < 1.0f ? S / 2 : 0)
                                    : (x.width - len) / 2;
    const int dy = at == kTop ? 0 : at == kBottom ? x.height - T : (x.height - T) / 2;
    return Over(x, L.Bar(len), dx, dy);
  }
  if (word == "stem") {
    enum { kNone, kLeft, kRight } side = kNone;
    if (Word("left"))
      side = kLeft;
    else if (Word("right"))
      side = kRight;
    Word("center");
    const float n = Number(0.0f);
    Glyph x = Operand();
    if (!x.present) return x;
    const int ext = n > 0.0f ? std::max(Nearest(n * float(C)), 2) : 0;
    const int dx = side == kLeft ? 0 : side == kRight ? x.width - S : (x.width - S) / 2;
    return Over(x, L.Stem(ClampToInt(double(x.height) + 2.0 * ext)), dx, -ext);
  }
  if (word == "stemSpan") {
    Glyph a = Operand();
    Glyph b = Operand();
    Glyph x = Operand();
    if (!a.present || !b.present || !x.present) return x;
    const int up = Nearest(x.y - a.y);
    const int down = Nearest((b.y + float(b.height)) - (x.y + float(x.height)));
    return Over(x, L.Stem(ClampToInt(double(x.height) + up + down)), (x.width - S) / 2, -up);
  }
  if (word == "tail") {
    Glyph x = Operand();
    if (!x.present) return x;
    return Over(x, L.Stem(std::max(C / 6, 2)), x.width - S, x.height);
  }
  if (word == "legs") {
    Glyph x = Operand();
    if (!x.present) return x;
    Glyph p = Over(Blank(x.width + 2 * S, x.height), x, S, 0);
    p.x = L.letterH.x;
    p.y = L.letterH.y;
    p.advance = L.letterH.advance + float(2 * S);
    Erase(p, S, p.height - T, x.width, T);
    p = Over(p, L.Bar(p.width), 0, p.height - T);
    const int len = std::max(C / 6, 2);
    p = Over(p, L.Stem(len), 0, p.height);
    return Over(p, L.Stem(len), p.width - S, p.height - len);
  }
  if (word == "belowMiddle") {
    Glyph x = Operand();
    if (!x.present) return x;
    const int w = x.width, h = x.height;
    const int lo = 3 * h / 10, hi = 7 * h / 10;
    int start = h / 2;
    if (lo < hi) {
      if (S >= 6 * w / 10) {
        start = lo;
      } else {
        for (int r = lo; r < hi; ++r) {
          bool full = true;
          for (int c = S; c < 6 * w / 10 && full; ++c) full = AlphaAt(x, c, r) > 96;
          if (full) {
            start = r;
            break;
          }
        }
      }
    }
    Glyph r = Crop(x, 0, start, w, h - start);
    int bestCol = r.width, bestRow = 0;
    bool found = false;
    for (int row = 0; row < std::min(3 * T, r.height); ++row) {
      int right = -1;
      for (int c = r.width - 1; c >= 0; --c) {
        if (AlphaAt(r, c, row) > 96) {
          right = c;
          break;
        }
      }
      if (right < 0) continue;
      if (!found || right < bestCol) {
        bestCol = right;
        bestRow = row;
        found = true;
      }
    }
    Erase(r, bestCol + 1, 0, r.width, bestRow);
    return r;
  }
  if (word == "over") {
    Glyph a = Operand();
    Glyph b = Operand();
    if (!a.present) return b;
    if (!b.present) return a;
    return Over(a, b, 0, Nearest(b.y - a.y));
  }
  if (word == "mark") {
    Glyph a = Operand();
    Glyph b = Operand();
    if (!a.present || !b.present || b.height <= C) return a;
    const Glyph m = Crop(b, 0, 0, b.width, b.height - C);
    const Glyph d = Over(a, m, (a.width - m.width) / 2, C - b.height);
    return CloserMark(d, std::max(S / 2, 1));
  }
  if (word == "arm") {
    Glyph x = Operand();
    if (!x.present) return x;
    return Over(x, L.Bar(3 * S), -2 * S, 0);
  }
  if (word == "beside") {
    const float n = Number(0.5f);
    Glyph a = Operand();
    Glyph b = Operand();
    if (!a.present || !b.present) return a;
    return Over(a, b, a.width + std::max(Nearest(n * float(S)), 1), Nearest(b.y - a.y));
  }
  if (word == "join") {
    const float n = Number(0.67f);
    Glyph a = Operand();
    Glyph b = Operand();
    if (!a.present || !b.present) return a;
    const int j = std::max(Nearest(n * float(S)), 2);
    const Glyph d = Over(a, L.Bar(j + S), a.width - S / 2, (a.height - T) / 2);
    return Over(d, b, a.width + j, Nearest(b.y - a.y));
  }
  return {};
}

}  // namespace morvane::fonts
