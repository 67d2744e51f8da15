// Settings that follow the language (number separators, the texts around amounts, the storage
// controller's language text) and small text routines: lookups in one slot of the text tables,
// the slot accessors, the fallback text and packed names formatted as 8-bit texts.
#include "game/core/storage_system.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
constexpr uint32_t kFallbackText = 0x82012FD8;
constexpr uint32_t kTailSizes = 0x82012F70;
constexpr uint32_t kSixCharacterFormat = 0x82013488;
constexpr uint32_t kNameFormat = 0x82013410;
constexpr uint32_t kLanguageWord = 0x82825C00;  // `StartupLoader` +48
constexpr uint32_t kControllerTextSize = 32;
// Amount texts.
constexpr uint32_t kAmountA = 0x82012F88, kAmountB = 0x82012F8C, kAmountC = 0x82012F94;
constexpr uint32_t kAmountD = 0x82012F9C;

// `StartupLoader` fields (offsets from the loader).
constexpr uint32_t kTables = 8;
constexpr uint32_t kTails = 16;
constexpr uint32_t kPrefix = 40;
constexpr uint32_t kSuffix = 44;
constexpr uint32_t kLanguage = 48;
constexpr uint32_t kAmountStyle = 52;

constexpr uint16_t kFullStop = 46, kComma = 44, kNoBreakSpace = 160;

// The UTF-16 text of an id in slot i, 0 when the slot's table has no entry for it.
uint32_t FindInSlot(PPCContext& ctx, uint8_t* base, uint32_t loader, uint32_t slot, uint32_t id) {
  const uint32_t key = ppc::Call(ctx, base, sub_82351298, id).u32();
  const uint32_t table = LoadU32(base, loader + kTables + 4 * slot);
  return ppc::Call(ctx, base, sub_82361B70, table, key).u32();
}

// Decodes a packed name into a 13-byte buffer without trailing blanks.
void DecodeName(PPCContext& ctx, uint8_t* base, uint64_t name, uint32_t buffer) {
  ppc::Call(ctx, base, sub_82347540, name, buffer);
}
}  // namespace

// The digit-group and decimal separators of the language.
PPC_FUNC_IMPL(__imp__sub_82104868) {
  const int32_t code = static_cast<int32_t>(LoadU32(base, ctx.r3.u32 + kLanguage));
  uint16_t group = kComma, decimal = kFullStop;
  switch (code) {
    case 3:
    case 5:
    case 6:
    case 10:
    case 13:
      group = kFullStop, decimal = kComma;
      break;
    case 4:
    case 11:
    case 12:
      group = kNoBreakSpace, decimal = kComma;
      break;
    case 2:
      group = 0, decimal = kFullStop;
      break;
    default:
      break;
  }
  ppc::Call(ctx, base, sub_823622F0, group, decimal);
}

// The texts put before and after amounts, and the amount style.
PPC_FUNC_IMPL(__imp__sub_821048F0) {
  const uint32_t loader = ctx.r3.u32;
  const int32_t code = static_cast<int32_t>(LoadU32(base, loader + kLanguage));
  uint32_t prefix = kAmountA, suffix = kAmountD;
  uint8_t style = 1;
  switch (code) {
    case 3:
    case 4:
    case 5:
    case 11:
    case 12:
    case 13:
      prefix = kAmountD, suffix = kAmountC, style = 0;
      break;
    case 6:
    case 10:
      prefix = kAmountB, suffix = kAmountD;
      break;
    default:
      break;
  }
  StoreU32(base, loader + kPrefix, prefix);
  StoreU32(base, loader + kSuffix, suffix);
  StoreU8(base, loader + kAmountStyle, style);
}

// The storage controller's language text (r3 = the storage record).
PPC_FUNC_IMPL(__imp__sub_82105F28) {
  const storage::SystemRef s(ctx.r3.u32);
  static constexpr uint32_t kTexts[14] = {
      0x820135F8, 0x820135F8, 0x820135E0, 0x820135CC, 0x820135B8, 0x820135A0, 0x82013588,
      0x82013574, 0,          0x8201355C, 0x82013548, 0x82013530, 0x82013518, 0x82013504};
  const int32_t code = static_cast<int32_t>(LoadU32(base, kLanguageWord));
  if (code < 0 || code > 13 || kTexts[code] == 0) return;
  const uint32_t dest = ppc::Call(ctx, base, sub_82362FA0, storage::ManagerOf(s)).u32();
  ppc::Call(ctx, base, sub_8259D2A0, dest, kTexts[code], kControllerTextSize);
}

// r3 = loader, r4 = slot, r5 = 8-bit id: the id's text in that slot, or the fallback text.
PPC_FUNC_IMPL(__imp__sub_821049B0) {
  const uint32_t text = FindInSlot(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
  ctx.r3.u64 = text != 0 && LoadU16(base, text) != 0 ? text : kFallbackText;
}

// 1 when the slot has an entry for the id, empty text or not.
PPC_FUNC_IMPL(__imp__sub_82104A20) {
  ctx.r3.u64 = FindInSlot(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32) != 0 ? 1 : 0;
}

PPC_FUNC_IMPL(__imp__sub_82104B40) {
  ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + kTails + 4 * ctx.r4.u32);
}

PPC_FUNC_IMPL(__imp__sub_82104B50) { ctx.r3.u64 = LoadU32(base, kTailSizes + 4 * ctx.r4.u32); }

PPC_FUNC_IMPL(__imp__sub_82104858) { ctx.r3.u64 = kFallbackText; }

// r4 = packed name, r5 = output: six of its characters through the image's format.
PPC_FUNC_IMPL(__imp__sub_82104A80) {
  const uint64_t name = ctx.r4.u64;
  const uint32_t out = ctx.r5.u32;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t decoded = frame.local();
  DecodeName(ctx, base, name, decoded);
  auto c = [&](uint32_t i) { return static_cast<uint32_t>(LoadU8(base, decoded + i)); };
  ppc::Call(ctx, base, sub_8259D1B0, out, kSixCharacterFormat, c(2), c(3), c(4), c(5), c(10),
            c(11));
}

// r4 = packed name, r5 = output: the name through the image's format.
PPC_FUNC_IMPL(__imp__sub_82104AF8) {
  const uint64_t name = ctx.r4.u64;
  const uint32_t out = ctx.r5.u32;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t decoded = frame.local();
  DecodeName(ctx, base, name, decoded);
  ppc::Call(ctx, base, sub_8259D1B0, out, kNameFormat, decoded);
}
