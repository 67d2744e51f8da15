// The sectioned table file: header queries, the current section, and entries found by id,
// through the optional id map. The file is little-endian.
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

// Table header.
constexpr uint32_t kIdMapOffset = 4;
constexpr uint32_t kFlags = 8;  // bit 0: the id map is present
constexpr uint32_t kSectionCount = 12;
constexpr uint32_t kCurrentSection = 14;
constexpr uint32_t kSectionOffsets = 16;
// Section.
constexpr uint32_t kEntryCount = 12;
constexpr uint32_t kEntryOffsets = 16;
// Id map.
constexpr uint32_t kPairCount = 8;
constexpr uint32_t kPairs = 16;
constexpr uint32_t kPairSize = 4;

constexpr uint32_t kCompareIds = 0x82423538;  // comparison of the id map's search

uint32_t LoadLe16(const uint8_t* base, uint32_t a) {
  return rex::LoadU8(base, a) | (rex::LoadU8(base, a + 1) << 8);
}
uint32_t LoadLe32(const uint8_t* base, uint32_t a) {
  return LoadLe16(base, a) | (LoadLe16(base, a + 2) << 16);
}

uint32_t CurrentSection(const uint8_t* base, uint32_t table) {
  return table +
         LoadLe32(base, table + kSectionOffsets + 4 * LoadLe16(base, table + kCurrentSection));
}

}  // namespace

// Header query: r3 = table, r4 = selector (0 current section, 1 sections, 2 entries of the
// current section, 3 id-map flag; others 0).
PPC_FUNC_IMPL(__imp__sub_82423438) {
  const uint32_t table = ctx.r3.u32;
  switch (ctx.r4.u32) {
    case 0:
      ctx.r3.u64 = LoadLe16(base, table + kCurrentSection);
      break;
    case 1:
      ctx.r3.u64 = LoadLe16(base, table + kSectionCount);
      break;
    case 2:
      ctx.r3.u64 = LoadLe32(base, CurrentSection(base, table) + kEntryCount);
      break;
    case 3:
      ctx.r3.u64 = rex::LoadU8(base, table + kFlags) & 1;
      break;
    default:
      ctx.r3.u64 = 0;
      break;
  }
}

// r3 = table, r4 = kind, r5 = value: kind 0 makes the value the current section.
PPC_FUNC_IMPL(__imp__sub_82423518) {
  if (ctx.r4.u32 != 0) return;
  const uint32_t at = ctx.r3.u32 + kCurrentSection;
  rex::StoreU8(base, at, static_cast<uint8_t>(ctx.r5.u32));
  rex::StoreU8(base, at + 1, static_cast<uint8_t>(ctx.r5.u32 >> 8));
}

// Id translation: r3 = id (low 16 bits), r4 = id map. r3 = the entry number paired with the id,
// or -1.
PPC_FUNC_IMPL(__imp__sub_82423558) {
  const uint16_t id = ctx.r3.u16;
  const uint32_t map = ctx.r4.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t key = frame.local();
  rex::StoreU16(base, key, id);
  const uint32_t pair = rex::ppc::Call(ctx, base, sub_825A1088, key, map + kPairs,
                                       LoadLe32(base, map + kPairCount), kPairSize, kCompareIds)
                            .u32();
  ctx.r3.u64 = pair == 0 ? 0xFFFFFFFFu : LoadLe16(base, pair + 2);
}

// Entry lookup: r3 = table, r4 = id. r3 = the entry's address in the current section, or 0.
PPC_FUNC_IMPL(__imp__sub_824235E8) {
  const uint32_t table = ctx.r3.u32;
  int32_t n = ctx.r4.s32;
  if ((rex::LoadU8(base, table + kFlags) & 1) != 0) {
    n = rex::ppc::Call(ctx, base, sub_82423558, static_cast<uint32_t>(n),
                       table + LoadLe32(base, table + kIdMapOffset))
            .s32();
  }
  const uint32_t section = CurrentSection(base, table);
  const int32_t count = static_cast<int32_t>(LoadLe32(base, section + kEntryCount));
  ctx.r3.u64 =
      (n >= 0 && n < count)
          ? section + LoadLe32(base, section + kEntryOffsets + 4 * static_cast<uint32_t>(n))
          : 0;
}
