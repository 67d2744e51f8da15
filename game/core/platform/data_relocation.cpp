// Relocation of loaded data blocks: offsets stored in a block become guest addresses, once per
// loaded block.
#include <cstddef>

#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

// A block with a table of word offsets or of 16-byte entries: the count, then the table's offset
// from the block (its address once relocated).
struct TableBlock;
constexpr Field<TableBlock, int32_t> kTableCount{8};
constexpr Field<TableBlock, uint32_t> kTable{12};
// An entry of the 16-byte table: the word +8 is an offset from the block.
struct BlockOffsetEntry;
constexpr Field<BlockOffsetEntry, uint32_t> kEntryOffset{8};
constexpr uint32_t kBlockOffsetEntrySize = 16;

// A block with a table of typed 12-byte entries: the table's offset from the block, the count.
struct TypedTableBlock;
constexpr Field<TypedTableBlock, uint32_t> kTypedTable{0};
constexpr Field<TypedTableBlock, int16_t> kTypedCount{4};
// A typed entry: +4 the type, +8 an offset from the entry.
struct TypedEntry {
  be<uint32_t> word0;
  be<uint32_t> type;
  be<uint32_t> offset;
};
static_assert(sizeof(TypedEntry) == 12 && offsetof(TypedEntry, offset) == 8);

// Adds `origin` to the word at `address` and gives the result.
uint32_t Relocate(uint8_t* base, uint32_t address, uint32_t origin) {
  const uint32_t value = origin + LoadU32(base, address);
  StoreU32(base, address, value);
  return value;
}

}  // namespace

// Offset table: r3 = block X; each non-zero table word gains X.
PPC_FUNC_IMPL(__imp__sub_82347920) {
  const GuestRef<TableBlock> block(ctx.r3.u32);
  const int32_t count = kTableCount.Load(base, block);
  const uint32_t table = Relocate(base, kTable.at(block), block.address());
  for (int32_t i = 0; i < count; ++i) {
    if (LoadU32(base, table + 4 * i) != 0) Relocate(base, table + 4 * i, block.address());
  }
}

// Entry table: r3 = block X; word +8 of each 16-byte entry gains X.
PPC_FUNC_IMPL(__imp__sub_82347970) {
  const GuestRef<TableBlock> block(ctx.r3.u32);
  const int32_t count = kTableCount.Load(base, block);
  const uint32_t table = Relocate(base, kTable.at(block), block.address());
  for (int32_t i = 0; i < count; ++i) {
    const GuestRef<BlockOffsetEntry> entry(table + kBlockOffsetEntrySize * i);
    Relocate(base, kEntryOffset.at(entry), block.address());
  }
}

// Typed entry table: r3 = block X. Each entry's offset is from the entry: types 0 and 1 address
// a record whose first word is an offset from that record, type 2 addresses plain data, other
// types are left alone.
PPC_FUNC_IMPL(__imp__sub_82351978) {
  const GuestRef<TypedTableBlock> block(ctx.r3.u32);
  const uint32_t table = Relocate(base, kTypedTable.at(block), block.address());
  const int32_t count = kTypedCount.Load(base, block);
  for (int32_t i = 0; i < count; ++i) {
    const GuestRef<TypedEntry> entry(table + sizeof(TypedEntry) * i);
    const uint32_t type = entry.get(base)->type;
    if (type > 2) continue;
    const uint32_t record = Relocate(base, entry + offsetof(TypedEntry, offset), entry.address());
    if (type <= 1) Relocate(base, record, record);
  }
}
