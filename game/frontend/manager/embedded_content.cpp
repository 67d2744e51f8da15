// Content that menu movies embed in their clip areas: the dispatcher by content kind, the
// parameter strings of keys and values, the movie clip with its status machine and clip
// requests, the four drawn kinds' handlers and the frame drawer of the playing clip.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "game/frontend/front_end_manager_fields.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "sdk/graphics/d3d_runtime.h"
#include "skarvel_pch.h"

using namespace front_end_manager;
using rex::ppc::Call;

namespace {

using Data = rex::GuestRef<FrontEndData>;

constexpr uint32_t kDelimiters = 0x82036700;
constexpr uint32_t kTrueWord = 0x8200FCF8, kOffWord = 0x8200FCF0;
constexpr uint32_t kDefaultClip = 0x8201B084;  // four characters and the terminator
constexpr uint32_t kClipTableName = 0x82037CB4;
constexpr uint32_t kResetText = 0x82010E58;
constexpr uint32_t kClipKey = 0x82037CC4, kLoopKey = 0x82037D64, kWidthKey = 0x82037D54,
                   kHeightKey = 0x82037D5C;
constexpr uint32_t kDurationKey = 0x82037D74, kIndexKey = 0x82037D7C, kShowKey = 0x82037C98,
                   kLevelKey = 0x82037D88, kTextKey = 0x82037D94, kPhase1Key = 0x82037DA0,
                   kPhase2Key = 0x82037DB0, kSizeKey = 0x82037DBC, kWordKey = 0x82037DC8,
                   kPeriodKey = 0x82037DD4, kScreenKey = 0x82037CA8, kScreenIndexKey = 0x82037CA4;
constexpr uint32_t kDefaultFloat = 0x8200D098, kMissingLevel = 0x82000B30;
constexpr uint32_t kScale = 0x82000B34;
constexpr uint32_t kPathFormat = 0x820352DC, kMovieFolder = 0x828BA438;
constexpr uint32_t kPathSize = 32;  // `FrontEndMoviePlayer` +164 up to the heap at +196

constexpr uint32_t kKindNames[5] = {0x820366F8, 0x820366E4, 0x820366D0, 0x820366BC, 0x820366B0};

// FrontEndData fields of the clip areas.
constexpr uint32_t kContentParameters = 7632, kClipParameters = 7664;
constexpr uint32_t kClipPair = 7696, kRestorePair = 7704;
constexpr uint32_t kContentHost = 22360;
constexpr uint32_t kClipName = 22364, kClipNameSize = 32;

constexpr uint32_t kClipNames = 0x82A528B0 + front_end_manager::kClipNames;
constexpr uint32_t kClipNameEntries = 4, kClipNameEntrySize = 40;

constexpr uint32_t kShortCopy = 128, kTextCopy = 384;
constexpr uint32_t kFrameDrawer = 0x821F8D80;
constexpr uint32_t kMarkerCallback = 0x821FFE30, kFillCallback = 0x821FFC60,
                   kLabelCallback = 0x82200288, kScreenCallback = 0x821F6750;

constexpr uint32_t kReady = 1, kRequested = 2, kPlaying = 3, kFinished = 4, kEnding = 0;
constexpr uint32_t kPlayerPlaying = 28, kPlayerStopAsked = 29, kPlayerIdle = 55, kPlayerStart = 1;

bool Equal(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t b) {
  return Call(ctx, base, sub_8259CCE0, a, b).s32() == 0;
}

uint32_t CLength(const uint8_t* base, uint32_t text) {
  uint32_t n = 0;
  while (rex::LoadU8(base, text + n) != 0) ++n;
  return n;
}

// Copies at most `size` - 1 bytes of `text` and a terminator.
void CopyText(uint8_t* base, uint32_t to, uint32_t text, uint32_t size) {
  uint32_t n = 0;
  for (; n + 1 < size; ++n) {
    const uint8_t c = rex::LoadU8(base, text + n);
    if (c == 0) break;
    rex::StoreU8(base, to + n, c);
  }
  rex::StoreU8(base, to + n, 0);
}

// A parameter string copied into a guest buffer and cut into tokens at the delimiter set.
class Tokens {
 public:
  Tokens(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t size, uint32_t text)
      : ctx_(ctx), base_(base), buffer_(buffer) {
    CopyText(base, buffer, text, size);
    length_ = CLength(base, buffer);
  }
  uint32_t Next() {
    const uint32_t token =
        Call(ctx_, base_, sub_8259DBE0, first_ ? buffer_ : 0u, kDelimiters).u32();
    first_ = false;
    return token;
  }
  // The byte after a token's terminator, when it still lies inside the copy.
  bool FollowedByEmptyValue(uint32_t token) const {
    const uint32_t after = token + CLength(base_, token) + 1;
    if (after >= buffer_ + length_) return false;
    const uint8_t c = rex::LoadU8(base_, after);
    return c == rex::LoadU8(base_, kDelimiters) || c == rex::LoadU8(base_, kDelimiters + 1);
  }

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t buffer_, length_ = 0;
  bool first_ = true;
};

// One key a handler knows: what its value does, and what a missing value does (nothing, when
// unset).
struct Key {
  uint32_t name;
  std::function<void(uint32_t value)> take;
  std::function<void()> missing = nullptr;
};

// Scans key and value pairs; the first key that matches takes the value. A key without a value
// ends the scan.
void Scan(PPCContext& ctx, uint8_t* base, Tokens& tokens, const std::vector<Key>& keys,
          const std::function<bool(uint32_t key)>& special = nullptr) {
  for (uint32_t key = tokens.Next(); key != 0; key = tokens.Next()) {
    if (special && special(key)) continue;
    const Key* match = nullptr;
    for (const Key& k : keys) {
      if (Equal(ctx, base, key, k.name)) {
        match = &k;
        break;
      }
    }
    const uint32_t value = tokens.Next();
    if (value == 0) {
      if (match && match->missing) match->missing();
      return;
    }
    if (match) match->take(value);
  }
}

int32_t Integer(PPCContext& ctx, uint8_t* base, uint32_t text) {
  return Call(ctx, base, sub_8259DBD0, text).s32();
}
float Float(PPCContext& ctx, uint8_t* base, uint32_t text) {
  return static_cast<float>(Call(ctx, base, sub_8259E150, text, 0u).f64());
}

void DrawContent(PPCContext& ctx, uint8_t* base, uint32_t host, uint32_t callback,
                 uint32_t record) {
  Call(ctx, base, sub_82351AE0, kData + kMoviePlacement, host, kData + kContentParameters, callback,
       record);
}

// Resolves a clip name: "#" names select an entry of the clip name table by their last digit;
// an empty name is the default name.
uint32_t ResolveClip(PPCContext& ctx, uint8_t* base, Data d, uint32_t name, uint32_t out) {
  if (out == 0) out = d + kClipName;
  CopyText(base, out, name, kClipNameSize);
  if (rex::LoadU8(base, out) == '#') {
    const uint32_t n = CLength(base, out);
    const uint8_t c = rex::LoadU8(base, out + n - 1);
    rex::StoreU8(base, out + n - 1, 0);
    if (Equal(ctx, base, out, kClipTableName)) {
      const uint32_t k = static_cast<uint32_t>(c) - '1';
      // A digit that selects no entry leaves the name as written.
      if (k < kClipNameEntries)
        CopyText(base, out, kClipNames + kClipNameEntrySize * k, kClipNameSize);
      else
        CopyText(base, out, name, kClipNameSize);
    }
  }
  if (rex::LoadU8(base, out) == 0) CopyText(base, out, kDefaultClip, kClipNameSize);
  return out;
}

bool ClipChanged(PPCContext& ctx, uint8_t* base, Data d, uint32_t params) {
  rex::ppc::GuestStackFrame frame(ctx, base, kShortCopy + kClipNameSize);
  const uint32_t local = frame.local(kShortCopy);
  rex::StoreU8(base, local, 0);
  Tokens tokens(ctx, base, frame.local(0), kShortCopy, params);
  for (uint32_t key = tokens.Next(); key != 0; key = tokens.Next()) {
    const bool clip = Equal(ctx, base, key, kClipKey);
    const uint32_t value = tokens.Next();
    if (value == 0) break;
    if (clip) {
      ResolveClip(ctx, base, d, value, local);
      break;
    }
  }
  return !Equal(ctx, base, local, d + kClipName);
}

void SetPlacement(PPCContext& ctx, uint8_t* base, Data d, uint32_t pair, float c) {
  rex::ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t xy = frame.local(0), colour = frame.local(16);
  rex::StoreF32(base, xy, rex::LoadF32(base, d + pair) * c);
  rex::StoreF32(base, xy + 4, rex::LoadF32(base, d + pair + 4) * c);
  for (uint32_t i = 0; i < 4; ++i) rex::StoreF32(base, colour + 4 * i, c);
  Call(ctx, base, sub_82351AC0, d + kMoviePlacement, xy, colour);
}

void ClipStatus(PPCContext& ctx, uint8_t* base, uint32_t host, uint32_t params, bool wanted) {
  const Data d = kData;
  kClipUpdated.Store(base, d, 1);
  const uint32_t status = kClipStatus.Load(base, d);
  switch (status) {
    case kEnding:
    case kFinished: {
      if (kClipHost.Load(base, d) != 0 && kPlayState.Load(base, kMoviePlayer) == kPlayerPlaying)
        kPlayState.Store(base, kMoviePlayer, kPlayerStopAsked);
      kClipHost.Store(base, d, 0);
      const uint32_t play = kPlayState.Load(base, kMoviePlayer);
      if (play == kPlayerIdle || play == kPlayerStart) kClipStatus.Store(base, d, kReady);
      break;
    }
    case kReady: {
      if (kClipsAllowed.Load(base, d) == 0 || !wanted) break;
      rex::ppc::GuestStackFrame frame(ctx, base, kShortCopy + 16);
      const uint32_t request = frame.local(kShortCopy);
      rex::StoreU32(base, request, kDefaultClip);
      rex::StoreU32(base, request + 4, 0);
      rex::StoreU32(base, request + 8, 0);
      rex::StoreU8(base, d + kClipName, 0);
      Tokens tokens(ctx, base, frame.local(0), kShortCopy, params);
      Scan(ctx, base, tokens,
           {{kClipKey,
             [&](uint32_t v) { rex::StoreU32(base, request, ResolveClip(ctx, base, d, v, 0)); }},
            {kLoopKey,
             [&](uint32_t v) { rex::StoreU8(base, request + 8, Equal(ctx, base, v, kTrueWord)); }},
            {kWidthKey,
             [&](uint32_t v) {
               rex::StoreU16(base, request + 4, static_cast<uint16_t>(Integer(ctx, base, v)));
             }},
            {kHeightKey, [&](uint32_t v) {
               rex::StoreU16(base, request + 6, static_cast<uint16_t>(Integer(ctx, base, v)));
             }}});
      if (Equal(ctx, base, rex::LoadU32(base, request), kDefaultClip)) break;
      kClipHost.Store(base, d, host);
      rex::StoreU16(base, request + 4, 1280);
      rex::StoreU16(base, request + 6, 720);
      Call(ctx, base, sub_821FEBC0, kMoviePlayer, request);
      kClipDrawn.Store(base, d, 1);
      kClipStatus.Store(base, d, kRequested);
      break;
    }
    case kRequested:
      if (kPlayState.Load(base, kMoviePlayer) == kPlayerPlaying)
        kClipStatus.Store(base, d, kPlaying);
      break;
    case kPlaying: {
      if (!wanted || (kPlayState.Load(base, kMoviePlayer) == kPlayerPlaying &&
                      Call(ctx, base, sub_82357CC0, kMoviePlayer + kPlayerDecoder).u32() != 0)) {
        kClipStatus.Store(base, d, kFinished);
        break;
      }
      if (kClipsAllowed.Load(base, d) != 0 && !ClipChanged(ctx, base, d, params)) {
        kClipDrawn.Store(base, d, 1);
        const float c = rex::LoadF32(base, kScale);
        SetPlacement(ctx, base, d, kClipPair, c);
        Call(ctx, base, sub_82351AE0, d + kMoviePlacement, kClipHost.Load(base, d),
             d + kClipParameters, kFrameDrawer, 0u);
        SetPlacement(ctx, base, d, kRestorePair, c);
      } else {
        kClipStatus.Store(base, d, kEnding);
      }
      break;
    }
    default:
      break;
  }
}

// The handlers of the four drawn kinds share the defaults of their fields.
float DefaultFloat(const uint8_t* base) { return rex::LoadF32(base, kDefaultFloat); }

Key OffWordKey(PPCContext& ctx, uint8_t* base, uint32_t at) {
  return {kShowKey, [&ctx, base, at](uint32_t v) {
            if (Equal(ctx, base, v, kOffWord)) rex::StoreU8(base, at, 0);
          }};
}
Key FloatKey(PPCContext& ctx, uint8_t* base, uint32_t name, uint32_t at) {
  return {name, [&ctx, base, at](uint32_t v) { rex::StoreF32(base, at, Float(ctx, base, v)); }};
}
Key ByteKey(PPCContext& ctx, uint8_t* base, uint32_t name, uint32_t at) {
  return {name, [&ctx, base, at](uint32_t v) {
            rex::StoreU8(base, at, static_cast<uint8_t>(Integer(ctx, base, v)));
          }};
}
Key LevelKey(PPCContext& ctx, uint8_t* base, uint32_t at) {
  Key k = FloatKey(ctx, base, kLevelKey, at);
  k.missing = [base, at] { rex::StoreU32(base, at, rex::LoadU32(base, kMissingLevel)); };
  return k;
}

}  // namespace

// Content dispatcher: r3 = content kind name, r5 = host object, r6 = parameter string.
PPC_FUNC_IMPL(__imp__sub_822031F8) {
  const uint32_t kind = ctx.r3.u32, host = ctx.r5.u32, params = ctx.r6.u32;
  if (Equal(ctx, base, kind, kKindNames[0])) {
    Call(ctx, base, sub_821FF558, host, params, 1u);
  } else if (Equal(ctx, base, kind, kKindNames[1])) {
    Call(ctx, base, sub_82202AF0, host, params);
  } else if (Equal(ctx, base, kind, kKindNames[2])) {
    Call(ctx, base, sub_82202C78, host, params);
  } else if (Equal(ctx, base, kind, kKindNames[3])) {
    Call(ctx, base, sub_82202E58, host, params);
  } else if (Equal(ctx, base, kind, kKindNames[4])) {
    Call(ctx, base, sub_821FCE70, host, params);
  }
}

// Movie clip status update: r3 = host object, r4 = parameter string, r5 = wanted flag.
PPC_FUNC_IMPL(__imp__sub_821FF558) {
  ClipStatus(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32 != 0);
}

// Clip request: r3 = `FrontEndMoviePlayer`, r4 = clip request record. The path is cut to the
// player's 32 bytes for it.
PPC_FUNC_IMPL(__imp__sub_821FEBC0) {
  const uint32_t player = ctx.r3.u32, request = ctx.r4.u32;
  const uint32_t name = rex::LoadU32(base, request);
  rex::StoreU32(base, player + 136, name);
  rex::StoreU32(base, player + 140, rex::LoadU32(base, request + 4));
  rex::StoreU32(base, player + 144, rex::LoadU32(base, request + 8));
  kPlayState.Store(base, rex::GuestRef<FrontEndMoviePlayer>(player), 2);
  Call(ctx, base, sub_8259DA78, player + 164, kPathSize - 1, kPathFormat, kMovieFolder, name);
  rex::StoreU8(base, player + 164 + kPathSize - 1, 0);
}

// Clip name resolution: r3 = `FrontEndData`, r4 = name, r5 = output or 0 (the current clip
// name); r3 = the output.
PPC_FUNC_IMPL(__imp__sub_821FD148) {
  ctx.r3.u64 = ResolveClip(ctx, base, Data(ctx.r3.u32), ctx.r4.u32, ctx.r5.u32);
}

// Clip-change test: r3 = `FrontEndData`, r4 = parameter string; r3 = 1 when the string names
// another clip than the current one.
PPC_FUNC_IMPL(__imp__sub_821FD290) {
  ctx.r3.u64 = ClipChanged(ctx, base, Data(ctx.r3.u32), ctx.r4.u32) ? 1 : 0;
}

// Outline markers: r3 = host object, r4 = parameter string.
PPC_FUNC_IMPL(__imp__sub_82202AF0) {
  const uint32_t host = ctx.r3.u32, params = ctx.r4.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, kShortCopy + 16);
  const uint32_t r = frame.local(kShortCopy);
  rex::StoreF32(base, r, DefaultFloat(base));
  rex::StoreU8(base, r + 4, 255);
  rex::StoreU8(base, r + 5, 1);
  rex::StoreU32(base, kData + kContentHost, host);
  Tokens tokens(ctx, base, frame.local(0), kShortCopy, params);
  Scan(ctx, base, tokens,
       {FloatKey(ctx, base, kDurationKey, r), OffWordKey(ctx, base, r + 5),
        ByteKey(ctx, base, kIndexKey, r + 4)});
  DrawContent(ctx, base, host, kMarkerCallback, r);
}

// Interface fill: r3 = host object, r4 = parameter string.
PPC_FUNC_IMPL(__imp__sub_82202C78) {
  const uint32_t host = ctx.r3.u32, params = ctx.r4.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, kShortCopy + 16);
  const uint32_t r = frame.local(kShortCopy);
  rex::StoreF32(base, r, DefaultFloat(base));
  rex::StoreF32(base, r + 4, DefaultFloat(base));
  rex::StoreU8(base, r + 8, 255);
  rex::StoreU8(base, r + 9, 1);
  rex::StoreU32(base, kData + kContentHost, host);
  Tokens tokens(ctx, base, frame.local(0), kShortCopy, params);
  Scan(ctx, base, tokens,
       {LevelKey(ctx, base, r), OffWordKey(ctx, base, r + 9),
        FloatKey(ctx, base, kDurationKey, r + 4), ByteKey(ctx, base, kIndexKey, r + 8)});
  DrawContent(ctx, base, host, kFillCallback, r);
}

// Text label: r3 = host object, r4 = parameter string. An empty text draws nothing.
PPC_FUNC_IMPL(__imp__sub_82202E58) {
  const uint32_t host = ctx.r3.u32, params = ctx.r4.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, kTextCopy + 288);
  const uint32_t r = frame.local(kTextCopy);
  rex::StoreU16(base, r, 0);
  for (uint32_t off : {256u, 260u, 264u, 268u, 272u})
    rex::StoreF32(base, r + off, DefaultFloat(base));
  rex::StoreU8(base, r + 276, 255);
  rex::StoreU32(base, r + 280, 0);
  rex::StoreU8(base, r + 284, 1);
  rex::StoreU32(base, kData + kContentHost, host);
  auto set_text = [&](uint32_t text) {
    if (text == 0 || rex::LoadU8(base, text) == 0) return;
    Call(ctx, base, sub_82361D08, text, r, 128u);
  };
  Tokens tokens(ctx, base, frame.local(0), kTextCopy, params);
  Scan(ctx, base, tokens,
       {{kTextKey, set_text},
        LevelKey(ctx, base, r + 256),
        OffWordKey(ctx, base, r + 284),
        FloatKey(ctx, base, kPhase1Key, r + 260),
        FloatKey(ctx, base, kPhase2Key, r + 264),
        ByteKey(ctx, base, kIndexKey, r + 276),
        FloatKey(ctx, base, kSizeKey, r + 272),
        {kWordKey,
         [&](uint32_t v) {
           rex::StoreU32(base, r + 280, static_cast<uint32_t>(Integer(ctx, base, v)));
         }},
        FloatKey(ctx, base, kPeriodKey, r + 268)},
       [&](uint32_t key) {
         // A text key followed at once by an empty value takes the reset text.
         if (!Equal(ctx, base, key, kTextKey) || !tokens.FollowedByEmptyValue(key)) return false;
         set_text(kResetText);
         return true;
       });
  if (rex::LoadU16(base, r) != 0) DrawContent(ctx, base, host, kLabelCallback, r);
}

// Screen content of the popups: r3 = host object, r4 = parameter string.
PPC_FUNC_IMPL(__imp__sub_821FCE70) {
  const uint32_t host = ctx.r3.u32, params = ctx.r4.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, kShortCopy + 16);
  const uint32_t r = frame.local(kShortCopy);
  rex::StoreU8(base, r, 0);
  rex::StoreU8(base, r + 1, 255);
  rex::StoreU8(base, r + 2, 1);
  rex::StoreU32(base, kData + kContentHost, host);
  Tokens tokens(ctx, base, frame.local(0), kShortCopy, params);
  Scan(ctx, base, tokens,
       {OffWordKey(ctx, base, r + 2), ByteKey(ctx, base, kScreenIndexKey, r + 1),
        ByteKey(ctx, base, kScreenKey, r)});
  DrawContent(ctx, base, host, kScreenCallback, r);
}

// Movie frame drawer: r3 = outline, r4 = transform, r5 = colour, r6 = extra. Draws the player's
// current picture over the screen bounds of the outline.
PPC_FUNC_IMPL(__imp__sub_821F8D80) {
  const uint32_t outline = ctx.r3.u32, transform = ctx.r4.u32, colour = ctx.r5.u32;
  const uint32_t points = rex::LoadU32(base, outline);
  const int16_t count = static_cast<int16_t>(rex::LoadU16(base, outline + 4));
  if (count < 1) return;
  float m[6];
  for (uint32_t i = 0; i < 6; ++i) m[i] = rex::LoadF32(base, transform + 4 * i);
  auto map = [&](uint32_t k, float& x, float& y) {
    const float px = rex::LoadF32(base, points + 8 * k),
                py = rex::LoadF32(base, points + 8 * k + 4);
    x = m[0] * px + m[2] * py + m[4];
    y = m[1] * px + m[3] * py + m[5];
  };
  float min_x, min_y;
  map(0, min_x, min_y);
  float max_x = min_x, max_y = min_y;
  for (int16_t k = 1; k < count; ++k) {
    float x, y;
    map(static_cast<uint32_t>(k), x, y);
    if (x - min_x < 0) min_x = x;
    if (x - max_x > 0) max_x = x;
    if (y - min_y < 0) min_y = y;
    if (y - max_y > 0) max_y = y;
  }
  const float width = max_x - min_x, height = max_y - min_y;
  if (kPlayState.Load(base, kMoviePlayer) != kPlayerPlaying) return;
  const uint32_t picture = Call(ctx, base, sub_82357C90, kMoviePlayer + kPlayerDecoder).u32();
  if (picture == 0) return;
  Call(ctx, base, sub_82356540, 0u);
  const float su = std::min(rex::LoadF32(base, 0x825F4E60), 1.0f);
  const float sv = std::min(rex::LoadF32(base, 0x825F4E64), 1.0f);
  const float zero = rex::LoadF32(base, kMissingLevel);
  rex::ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t bounds = frame.local(0), inner = frame.local(16), uv = frame.local(32);
  const float rect[4] = {min_x, min_y, max_x, max_y};
  // The picture's part of its texture (its extent capped at the whole texture) fills the
  // bounds.
  const float inner_rect[4] = {zero, zero, width, height};
  const float uv_rect[4] = {rex::LoadF32(base, 0x82A4F060), rex::LoadF32(base, 0x82A4F064), su, sv};
  for (uint32_t i = 0; i < 4; ++i) {
    rex::StoreF32(base, bounds + 4 * i, rect[i]);
    rex::StoreF32(base, inner + 4 * i, inner_rect[i]);
    rex::StoreF32(base, uv + 4 * i, uv_rect[i]);
  }
  Call(ctx, base, sub_82356408);
  Call(ctx, base, sub_8235B768, picture);
  Call(ctx, base, sub_82356418);
  Call(ctx, base, sub_8235AAA8, bounds, colour, 1u, inner, uv);
  Call(ctx, base, D3DDevice_SetTexture, rex::LoadU32(base, 0x826971C4), 0u, 0u);
}
