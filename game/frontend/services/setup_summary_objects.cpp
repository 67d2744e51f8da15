// The objects of the online set-up screens: the summary of the set-up record (five numbers and
// a flag), one row of the game list (five texts of a GameListEntry) and row 0 of five fixed
// texts.
#include <cstdint>

#include "game/frontend/native_values.h"
#include "game/pim/builtins/builtin_records.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_values;
using rex::LoadU32;
using rex::LoadU8;
using rex::ppc::Call;

namespace {

constexpr uint32_t kSetupSummaryNames = 0x825F6378;  // six name addresses
constexpr uint32_t kSummaryCapacity = 6;
constexpr uint32_t kGameRowNames = 0x825F63BC;  // five name addresses
constexpr uint32_t kRowCapacity = 5;

// `GameListEntry` (56 bytes, ten from +24 of the online game-flow object).
constexpr uint32_t kEntryName = 0;
constexpr uint32_t kEntryKindText = 36;  // index into the text-pointer table
constexpr uint32_t kEntryNumber = 40;
constexpr uint32_t kEntryRegionRow = 48;  // row of the 25-byte text table
constexpr uint32_t kEntryFirst = 49;
constexpr uint32_t kEntrySecond = 50;

constexpr uint32_t kKindTexts = 0x82046938;
constexpr uint32_t kRegionTexts = 0x82036CF8;
constexpr uint32_t kRegionTextSize = 25;
constexpr uint32_t kPairFormat = 0x8202E2A4;
constexpr uint32_t kNumberFormat = 0x82013424;
constexpr uint32_t kNoNumberFormat = 0x8201363C;
constexpr uint32_t kTextFormat = 0x82013410;

// The formatted texts of a row, each cut to its buffer.
constexpr uint32_t kPairSize = 12;
constexpr uint32_t kShortSize = 8;

// Formats into a buffer of `size` bytes, cutting the text to fit.
template <typename... Args>
void FormatInto(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t size, uint32_t format,
                Args... args) {
  Call(ctx, base, sub_8259DA78, buffer, size - 1, format, args...);
  rex::StoreU8(base, buffer + size - 1, 0);
}

// A StringValue given a copy of a text, or 0.
uint32_t TextValue(PPCContext& ctx, uint8_t* base, uint32_t text) {
  const uint32_t value = pim::builtins::TakeStringValue(ctx, base);
  if (value != 0) Call(ctx, base, sub_821AB240, value, text);
  return value;
}

}  // namespace

// r3 = the OnlineSetupRecord; r3 = the summary object, or 0. Members are set in the order 0, 1,
// 2, 4, 3, 5.
PPC_FUNC_IMPL(__imp__sub_821B4778) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t object = NewScriptObject(ctx, base, kSummaryCapacity);
  struct Number {
    uint32_t name;
    uint32_t offset;
  };
  for (const Number& n : {Number{0, 0}, {1, 8}, {2, 12}, {4, 16}, {3, 4}}) {
    const uint32_t value =
        NewInteger(ctx, base, static_cast<int32_t>(LoadU32(base, record + n.offset)));
    SetMemberByTable(ctx, base, object, kSetupSummaryNames, n.name, value);
  }
  SetMemberByTable(ctx, base, object, kSetupSummaryNames, 5,
                   NewBoolean(ctx, base, LoadU8(base, record + 21)));
  ctx.r3.u64 = object;
}

// r3 = a GameListEntry; r3 = its row object, or 0.
PPC_FUNC_IMPL(__imp__sub_821B5D78) {
  const uint32_t entry = ctx.r3.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, kPairSize + 2 * kShortSize);
  const uint32_t pair = frame.local();
  const uint32_t number = pair + kPairSize;
  const uint32_t kind = number + kShortSize;
  const uint32_t object = NewScriptObject(ctx, base, kRowCapacity);
  FormatInto(ctx, base, pair, kPairSize, kPairFormat,
             static_cast<uint32_t>(LoadU8(base, entry + kEntryFirst)),
             static_cast<uint32_t>(LoadU8(base, entry + kEntrySecond)));
  const uint32_t n = LoadU8(base, entry + kEntryNumber);
  FormatInto(ctx, base, number, kShortSize, n != 0 ? kNumberFormat : kNoNumberFormat, n);
  FormatInto(ctx, base, kind, kShortSize, kTextFormat,
             LoadU32(base, kKindTexts + 4 * LoadU32(base, entry + kEntryKindText)));
  Call(ctx, base, sub_825A1358, kind);
  const uint32_t texts[kRowCapacity] = {
      entry + kEntryName,
      kRegionTexts + kRegionTextSize * LoadU8(base, entry + kEntryRegionRow),
      kind,
      number,
      pair,
  };
  for (uint32_t k = 0; k < kRowCapacity; ++k)
    SetMemberByTable(ctx, base, object, kGameRowNames, k, TextValue(ctx, base, texts[k]));
  ctx.r3.u64 = object;
}

// r3 = five addresses of texts; r3 = row 0's object, or 0.
PPC_FUNC_IMPL(__imp__sub_821B6090) {
  const uint32_t texts = ctx.r3.u32;
  const uint32_t object = NewScriptObject(ctx, base, kRowCapacity);
  for (uint32_t k = 0; k < kRowCapacity; ++k) {
    SetMemberByTable(ctx, base, object, kGameRowNames, k,
                     NewStringValue(ctx, base, LoadU32(base, texts + 4 * k)));
  }
  ctx.r3.u64 = object;
}
