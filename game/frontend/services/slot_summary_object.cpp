// The slot summary object of the standings screens: one player slot described by its record's
// name and figures, the slot's own tables and the player queries of the online session, with
// two inner objects of five and six members that share their names.
#include <cstdint>

#include "game/frontend/game_setup.h"
#include "game/frontend/native_values.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_values;
using rex::LoadF32;
using rex::LoadU32;
using rex::LoadU8;
using rex::ppc::Call;

namespace {

// The word handed to every query as its first argument.
constexpr uint32_t kQueryContext = 0x82A523A4;
// The entry index W inside a slot record is the online race series' current race; the
// 5956-byte slot records hold 328-byte entries.
constexpr uint32_t kSlotRecords = 0x8288F400;
constexpr uint32_t kSlotRecordSize = 5956;
constexpr uint32_t kSlotEntrySize = 328;
constexpr uint32_t kSlotTotal = 0x28;    // X in the slot record
constexpr uint32_t kEntryAmount = 0x84;  // Y in the entry
constexpr uint32_t kEntryFigure = 0x40;  // x in the entry

constexpr uint32_t kFigureLimit = 0x8200F9F4;     // K1
constexpr uint32_t kFigureFallback = 0x8200D098;  // K2

// The record's name text, three figures and the byte that reads as false when set.
constexpr uint32_t kRecordName = 4;
constexpr uint32_t kRecordFigures = 0x20;
constexpr uint32_t kRecordClearedFlag = 0x38;

constexpr uint32_t kSlotSummaryNames = 0x825F63F4;  // 19 name addresses
constexpr uint32_t kInnerNames = 13;                // words 13-18 name the inner members
constexpr uint32_t kOuterCapacity = 13;
constexpr uint32_t kInnerCapacity = 6;

class Builder {
 public:
  Builder(PPCContext& ctx, uint8_t* base, int32_t slot)
      : ctx_(ctx), base_(base), slot_(slot), context_(LoadU32(base, kQueryContext)) {}

  // Member `word` of SlotSummaryNames on `target`.
  void Set(uint32_t target, uint32_t word, uint32_t value) {
    SetMemberByTable(ctx_, base_, target, kSlotSummaryNames, word, value);
  }
  uint32_t Integer(int32_t v) { return NewInteger(ctx_, base_, v); }
  uint32_t Float(float v) { return NewFloat(ctx_, base_, v); }
  uint32_t Boolean(uint8_t v) { return NewBoolean(ctx_, base_, v); }
  PPCContext& Query(PPCFunc* query) {
    Call(ctx_, base_, query, context_, static_cast<uint32_t>(slot_));
    return ctx_;
  }
  int32_t IntegerQuery(PPCFunc* query) { return Query(query).r3.s32; }
  float FloatQuery(PPCFunc* query) { return static_cast<float>(Query(query).f1.f64); }
  uint8_t ByteQuery(PPCFunc* query) { return Query(query).r3.u8; }

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  int32_t slot_;
  uint32_t context_;
};

}  // namespace

// r3 = the slot index s, r4 = the record R; r3 = the SlotSummaryObject, or 0.
PPC_FUNC_IMPL(__imp__sub_821B72F8) {
  const int32_t slot = ctx.r3.s32;
  const uint32_t record = ctx.r4.u32;
  Builder b(ctx, base, slot);
  const uint32_t entry_index = game_setup::kCurrentRace.Load(
      base, rex::GuestRef<game_setup::RaceSeries>(game_setup::kOnlineSeries));
  const uint32_t slot_record = kSlotRecords + kSlotRecordSize * static_cast<uint32_t>(slot);
  const uint32_t entry = slot_record + kSlotEntrySize * entry_index;
  const int32_t total = static_cast<int32_t>(LoadU32(base, slot_record + kSlotTotal));

  const uint32_t outer = NewScriptObject(ctx, base, kOuterCapacity);
  b.Set(outer, 0, NewStringValue(ctx, base, record + kRecordName));
  b.Set(outer, 1, b.Integer(slot));
  b.Set(outer, 2, b.Integer(0));
  b.Set(outer, 3, b.Boolean(LoadU8(base, record + kRecordClearedFlag) == 0 ? 1 : 0));
  b.Set(outer, 4, b.Integer(b.IntegerQuery(sub_821E8A48)));
  for (uint32_t i = 0; i < 3; ++i)
    b.Set(outer, 5 + i, b.Float(LoadF32(base, record + kRecordFigures + 4 * i)));

  const uint32_t first = NewScriptObject(ctx, base, kInnerCapacity);
  b.Set(first, kInnerNames + 0, b.Integer(b.IntegerQuery(sub_821EFE20)));
  b.Set(first, kInnerNames + 1, b.Float(b.FloatQuery(sub_821E80B8)));
  b.Set(first, kInnerNames + 2, b.Float(b.FloatQuery(sub_821E8210)));
  int32_t standing = 0;
  if (entry_index != 0) {
    const int32_t amount = static_cast<int32_t>(LoadU32(base, entry + kEntryAmount));
    standing =
        b.ByteQuery(sub_821E8A40) != 0
            ? static_cast<int32_t>(static_cast<uint32_t>(total) - static_cast<uint32_t>(amount))
            : total;
  }
  b.Set(first, kInnerNames + 3, b.Integer(standing));
  b.Set(first, kInnerNames + 4, b.Integer(b.IntegerQuery(sub_821E8FB0)));
  b.Set(outer, 8, first);

  const uint32_t second = NewScriptObject(ctx, base, kInnerCapacity);
  b.Set(second, kInnerNames + 0, b.Integer(b.IntegerQuery(sub_821F0050)));
  b.Set(second, kInnerNames + 1, b.Float(b.FloatQuery(sub_821E83B8)));
  b.Set(second, kInnerNames + 2, b.Float(b.FloatQuery(sub_821E8508)));
  b.Set(second, kInnerNames + 3, b.Integer(total));
  b.Set(second, kInnerNames + 4, b.Integer(b.IntegerQuery(sub_821E8F68)));
  const float figure = LoadF32(base, entry + kEntryFigure);
  // Only a figure below the limit is shown; the limit itself, above it or NaN take K2.
  b.Set(second, kInnerNames + 5,
        b.Float(figure < LoadF32(base, kFigureLimit) ? figure : LoadF32(base, kFigureFallback)));
  b.Set(outer, 9, second);

  b.Set(outer, 10, b.Boolean(b.ByteQuery(sub_821E8A40)));
  b.Set(outer, 11, b.Integer(b.IntegerQuery(sub_821E8FF8)));
  b.Set(outer, 12, b.Boolean(b.ByteQuery(sub_821E9040)));
  ctx.r3.u64 = outer;
}
