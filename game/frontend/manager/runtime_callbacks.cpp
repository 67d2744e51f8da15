// The movie runtime's way into the game: the front-end data set-up that fills the runtime's
// table of 38 callbacks, and the callbacks of text-field creation, text-field value update and
// definition lookup by number or name.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "game/frontend/front_end_manager_fields.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_manager;
using rex::ppc::Call;

namespace {

using Data = rex::GuestRef<FrontEndData>;

constexpr uint32_t kNoOp = 0x8212BB98, kReturnsZero = 0x82103ED8, kReturnsOne = 0x820FC018;

// The callback table as the front end fills it.
constexpr uint32_t kCallbacks[pim::kMovieHostCallbackWords] = {
    0x821F5FF0,   0x821F6008, 0x821F6008,  kNoOp,        0x821F6020, kNoOp,        kNoOp,
    kNoOp,        0x821FF408, kNoOp,       kNoOp,        0x821FF4C0, 0x821F60B8,   kReturnsZero,
    kReturnsZero, kNoOp,      0x821F6100,  kNoOp,        0x821FCD30, 0x821F6310,   0x821F6388,
    0x821F63B0,   kNoOp,      0x821FCDE0,  0x821FF500,   kNoOp,      0x821F6418,   0x821F6528,
    0x821F65C8,   0x822031F8, kReturnsOne, kReturnsZero, kNoOp,      kReturnsZero, kReturnsZero,
    kNoOp,        0x821F66A0, 0x821F66B0};

// Text-field definition (the runtime's layout request) and record fields.
constexpr uint32_t kDefStyle = 0, kDefLeft = 4, kDefTop = 8, kDefRight = 12, kDefBottom = 16,
                   kDefKind = 20, kDefLines = 28, kDefScale = 32, kDefFlag2 = 36, kDefFlag4 = 40,
                   kDefColour = 44, kDefWidth = 64, kDefHeight = 68, kDefLineHeight = 72,
                   kDefLineLimit = 76, kDefText = 84, kDefState = 88, kDefLayout = 92,
                   kDefFlags = 96;
constexpr uint32_t kFieldArea = 24, kFieldX = 24, kFieldY = 28, kFieldWidth = 32, kFieldHeight = 36,
                   kFieldText = 40, kFieldStyle = 44, kFieldDrawCallback = 52,
                   kFieldLineHeight = 56, kFieldFlags = 60, kFieldMode = 62, kFieldBuffer = 64;
constexpr uint32_t kDefaultColour = 0x8203683C;
constexpr uint32_t kDefaultArea = 0x82A4F060;
constexpr uint32_t kDefaultLineHeight = 0x82000B34;
constexpr uint32_t kMarginX = 0x825F7A30, kMarginY = 0x825F7A34;
constexpr uint32_t kLayoutScale = 0x82036DA8;
constexpr uint32_t kTextTable = 0x82825BD0;
constexpr uint32_t kStyleTitle = 0x82037C8C, kStyleLarge = 0x82037C84, kStyleFlag8 = 0x82037C7C,
                   kStyleFlag1 = 0x82037C74, kStyleDrawn = 0x82037C68;
constexpr uint32_t kDrawnStyleCallback = 0x8218FD58;
constexpr uint32_t kNumberFormat = 0x82013424;
constexpr uint32_t kNumberSize = 13;

bool Contains(PPCContext& ctx, uint8_t* base, uint32_t text, uint32_t part) {
  return text != 0 && Call(ctx, base, sub_8259D9B8, text, part).u32() != 0;
}

bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

uint32_t CLength(const uint8_t* base, uint32_t text) {
  uint32_t n = 0;
  while (rex::LoadU8(base, text + n) != 0) ++n;
  return n;
}

// The text a field shows: a "$" key with a letter is a screen text of the shown screen or, when
// the screen has none of that key, the localised text of that id; anything else is converted.
void SetFieldText(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t text) {
  if (rex::LoadU8(base, text) == '$') {
    bool letter = false;
    for (uint32_t p = text + 1; rex::LoadU8(base, p) != 0 && !letter; ++p)
      letter = IsLetter(rex::LoadU8(base, p));
    if (letter) {
      const uint32_t key = text + 1;
      const rex::GuestRef<FrontEndTextIndex> index(kShownTextIndex.Load(base, kData));
      const uint8_t count = std::min<uint8_t>(kTextIndexCount.Load(base, index), kTextIndexEntries);
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry_key = rex::LoadU32(base, index + 8 * i);
        if (entry_key != 0 && Call(ctx, base, sub_8259CCE0, entry_key, key).s32() == 0) {
          rex::StoreU32(base, record + kFieldText, rex::LoadU32(base, index + 8 * i + 4));
          return;
        }
      }
      rex::StoreU32(base, record + kFieldText,
                    Call(ctx, base, sub_8210FCF8, kTextTable, key).u32());
      return;
    }
  }
  uint32_t source = text;
  if (rex::LoadU8(base, text) == '_' && rex::LoadU8(base, text + 1) != 0) ++source;
  const uint32_t units = CLength(base, source) + 1;
  const uint32_t block =
      Call(ctx, base, sub_823478D8, kData + kFrontEndHeap.offset, 2 * units, 4u).u32();
  if (block == 0) return;
  Call(ctx, base, sub_82361D08, source, block, units);
  rex::StoreU32(base, record + kFieldBuffer, block);
  rex::StoreU32(base, record + kFieldText, block);
}

uint32_t DefinitionByName(PPCContext& ctx, uint8_t* base, uint32_t dictionary, uint32_t name) {
  const uint64_t key = Call(ctx, base, sub_823471D8, name).u64();
  const uint32_t count = rex::LoadU32(base, dictionary + 8);
  const uint32_t entries = rex::LoadU32(base, dictionary + 12);
  for (uint32_t i = 0; i < count; ++i)
    if (rex::LoadU64(base, entries + 16 * i) == key)
      return rex::LoadU32(base, entries + 16 * i + 8);
  return 0;
}

}  // namespace

// Front-end data set-up: r3 = `FrontEndData`.
PPC_FUNC_IMPL(__imp__sub_82203630) {
  const Data d(ctx.r3.u32);
  Call(ctx, base, sub_821F5498, d);
  Call(ctx, base, sub_82203338);
  std::memset(rex::GuestToHost(base, d + kTextFieldInUse), 0, kTextFieldCount);
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t list = d + kTextIndexes + kTextIndexSize * i;
    std::memset(rex::GuestToHost(base, list), 0, 8 * kTextIndexEntries);
    kTextIndexCount.Store(base, rex::GuestRef<FrontEndTextIndex>(list), 0);
  }
  kCurrentTextIndex.Store(base, d, d + kTextIndexes);
  kShownTextIndex.Store(base, d, d + kTextIndexes);
  kClipHost.Store(base, d, 0);
  kClipDrawn.Store(base, d, 0);
  kFrontEndActive.Store(base, d, 0);
  kClipStatus.Store(base, d, 1);
  kDrawMovies.Store(base, d, 1);
  kClipsAllowed.Store(base, d, 1);
  kClipUpdated.Store(base, d, 0);
  kDrawFillInactive.Store(base, d, 0);
}

// Fills the movie runtime's callback table.
PPC_FUNC_IMPL(__imp__sub_82203338) {
  for (uint32_t k = 0; k < pim::kMovieHostCallbackWords; ++k)
    rex::StoreU32(base, pim::kMovieHostCallbacks + 4 * k, kCallbacks[k]);
}

// Text-field creation: r3 = the layout request; r3 = a text-field record, 0 when all 200 are
// in use.
PPC_FUNC_IMPL(__imp__sub_821FCD30) {
  const uint32_t def = ctx.r3.u32;
  if ((rex::LoadU32(base, def + kDefState) & 0x406) == 0)
    Call(ctx, base, sub_821F6310, rex::LoadU32(base, def + kDefLayout), 0u);
  for (uint32_t i = 0; i < kTextFieldCount; ++i) {
    if (rex::LoadU8(base, kData + kTextFieldInUse + i) != 0) continue;
    rex::StoreU8(base, kData + kTextFieldInUse + i, 1);
    const uint32_t record = kData + kTextFields + kTextFieldSize * i;
    Call(ctx, base, sub_821FC6A8, record, def);
    ctx.r3.u64 = record;
    return;
  }
  ctx.r3.u64 = 0;
}

// Text-field set-up: r3 = record, r4 = the layout request.
PPC_FUNC_IMPL(__imp__sub_821FC6A8) {
  const uint32_t record = ctx.r3.u32, def = ctx.r4.u32;
  const uint32_t colour = rex::LoadU32(base, kDefaultColour);
  rex::StoreU32(base, record + 0, record + 8);
  rex::StoreU16(base, record + 4, 1);
  rex::StoreU32(base, record + 8, colour);
  rex::StoreU32(base, record + 48, colour);
  rex::StoreU32(base, record + 12, 2);
  rex::StoreU32(base, record + 16, record + kFieldArea);
  for (uint32_t off : {kFieldX, kFieldWidth}) {
    rex::StoreU32(base, record + off, rex::LoadU32(base, kDefaultArea));
    rex::StoreU32(base, record + off + 4, rex::LoadU32(base, kDefaultArea + 4));
  }
  for (uint32_t off : {kFieldText, kFieldStyle, kFieldDrawCallback, kFieldBuffer})
    rex::StoreU32(base, record + off, 0);
  rex::StoreU32(base, record + kFieldLineHeight, rex::LoadU32(base, kDefaultLineHeight));
  rex::StoreU16(base, record + kFieldFlags, 0);
  rex::StoreU8(base, record + kFieldMode, 0);

  SetFieldText(ctx, base, record, rex::LoadU32(base, def + kDefText));

  rex::StoreU32(base, record + 8,
                Call(ctx, base, sub_821F5168, rex::LoadU32(base, def + kDefColour)).u32());
  const float line_height = rex::LoadF32(base, def + kDefLineHeight);
  rex::StoreF32(base, record + kFieldLineHeight, line_height);

  const float mx = rex::LoadF32(base, kMarginX), my = rex::LoadF32(base, kMarginY);
  const float right = rex::LoadF32(base, def + kDefRight);
  const float x = rex::LoadF32(base, def + kDefLeft) + mx;
  const float y = rex::LoadF32(base, def + kDefTop) + my;
  rex::StoreF32(base, record + kFieldX, x);
  rex::StoreF32(base, record + kFieldY, y);
  rex::StoreF32(base, record + kFieldWidth, right - x - mx);
  rex::StoreF32(base, record + kFieldHeight, rex::LoadF32(base, def + kDefBottom) - y - my);

  const uint32_t style = rex::LoadU32(base, def + kDefStyle);
  uint16_t flags = 0;
  uint32_t style_word;
  if (Contains(ctx, base, style, kStyleTitle)) {
    style_word = rex::LoadU32(base, kTextTable + 36);
  } else if (Contains(ctx, base, style, kStyleLarge)) {
    style_word = rex::LoadU32(base, kTextTable + 32);
    flags |= 0x8;
  } else {
    style_word = rex::LoadU32(base, kTextTable + 24);
  }
  rex::StoreU32(base, record + kFieldStyle, style_word);
  if (rex::LoadU32(base, def + kDefFlags) & 0x10) flags |= 0x1;
  if (Contains(ctx, base, style, kStyleFlag8)) flags |= 0x8;
  if (Contains(ctx, base, style, kStyleFlag1)) flags |= 0x1;
  if (Contains(ctx, base, style, kStyleDrawn)) {
    flags |= 0x10;
    rex::StoreU32(base, record + kFieldDrawCallback, kDrawnStyleCallback);
  }
  const bool fixed_width = rex::LoadU32(base, def + kDefFlag2) != 0;
  const bool fixed_height = rex::LoadU32(base, def + kDefFlag4) != 0;
  if (fixed_width) flags |= 0x2;
  if (fixed_height) flags |= 0x4;
  rex::StoreU16(base, record + kFieldFlags, flags);

  const uint32_t kind = rex::LoadU32(base, def + kDefKind);
  rex::StoreU8(base, record + kFieldMode, kind == 1 ? 2 : kind == 2 ? 1 : 0);
  const bool grows = kind == 0 && !fixed_width && !fixed_height;

  rex::ppc::GuestStackFrame frame(ctx, base, 64);
  const int32_t limit = static_cast<int32_t>(rex::LoadU32(base, def + kDefLineLimit));
  int32_t lines =
      Call(ctx, base, sub_82359570, record + kFieldArea, limit - 1, frame.local(0)).s32();
  if (limit > lines)
    lines = Call(ctx, base, sub_82359570, record + kFieldArea, lines - 1, frame.local(0)).s32();
  Call(ctx, base, sub_823594D8, record + kFieldArea);
  rex::StoreU32(base, def + kDefLines, static_cast<uint32_t>(lines));
  if (grows) {
    rex::StoreF32(base, def + kDefRight, right - mx);
    rex::StoreF32(base, def + kDefBottom,
                  rex::LoadF32(base, record + kFieldY) + line_height * static_cast<float>(lines));
  }
  rex::StoreU32(base, def + kDefScale, rex::LoadU32(base, kLayoutScale));
  rex::StoreU32(base, def + kDefWidth, rex::LoadU32(base, record + kFieldWidth));
  rex::StoreU32(base, def + kDefHeight, rex::LoadU32(base, record + kFieldHeight));
}

// Text-field value update: r3 = runtime object (+20 its definition dictionary), r4 = id,
// r5 = value. Every placed object of that id in every definition takes the value.
PPC_FUNC_IMPL(__imp__sub_821FCDE0) {
  const uint32_t dictionary = rex::LoadU32(base, ctx.r3.u32 + 20);
  const uint32_t id = ctx.r4.u32, value = ctx.r5.u32;
  const uint32_t count = rex::LoadU32(base, dictionary + 8);
  const uint32_t entries = rex::LoadU32(base, dictionary + 12);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t def = rex::LoadU32(base, entries + 16 * i + 8);
    if (def == 0) continue;
    const uint32_t items = rex::LoadU32(base, def);
    const int16_t n = static_cast<int16_t>(rex::LoadU16(base, def + 4));
    for (int16_t k = 0; k < n; ++k) {
      const uint32_t item = items + 12 * static_cast<uint32_t>(k);
      if (rex::LoadU32(base, item + 4) != 1) continue;
      const uint32_t placed = rex::LoadU32(base, item + 8);
      if (rex::LoadU32(base, placed + 36) == id) rex::StoreU32(base, placed + 32, value);
    }
  }
}

// Definition by number: r3 = runtime object, r4 = number; r3 = the definition or 0.
PPC_FUNC_IMPL(__imp__sub_821FF500) {
  const uint32_t object = ctx.r3.u32;
  const int32_t number = ctx.r4.s32;
  rex::ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t name = frame.local(0);
  Call(ctx, base, sub_8259DA78, name, kNumberSize - 1, kNumberFormat, number);
  rex::StoreU8(base, name + kNumberSize - 1, 0);
  ctx.r3.u64 = DefinitionByName(ctx, base, rex::LoadU32(base, object + 20), name);
}

// Definition by name: r3 = dictionary, r4 = name; r3 = the definition or 0.
PPC_FUNC_IMPL(__imp__sub_821FF248) {
  ctx.r3.u64 = DefinitionByName(ctx, base, ctx.r3.u32, ctx.r4.u32);
}
