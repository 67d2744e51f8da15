// Relocation of loaded data blocks: offsets stored in a block become guest addresses, once per
// loaded block.
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
// Adds `origin` to the word at `address` and gives the result.
uint32_t Relocate(uint8_t* base, uint32_t address, uint32_t origin) {
  const uint32_t value = origin + LoadU32(base, address);
  StoreU32(base, address, value);
  return value;
}
}  // namespace

// Offset table: r3 = block X; +8 count, +12 table offset; each non-zero table word gains X.
PPC_FUNC_IMPL(__imp__sub_82347920) {
  const uint32_t block = ctx.r3.u32;
  const int32_t count = static_cast<int32_t>(LoadU32(base, block + 8));
  const uint32_t table = Relocate(base, block + 12, block);
  for (int32_t i = 0; i < count; ++i) {
    if (LoadU32(base, table + 4 * i) != 0) Relocate(base, table + 4 * i, block);
  }
}

// Entry table: r3 = block X; +8 count, +12 table offset; word +8 of each 16-byte entry gains X.
PPC_FUNC_IMPL(__imp__sub_82347970) {
  const uint32_t block = ctx.r3.u32;
  const int32_t count = static_cast<int32_t>(LoadU32(base, block + 8));
  const uint32_t table = Relocate(base, block + 12, block);
  for (int32_t i = 0; i < count; ++i) Relocate(base, table + 16 * i + 8, block);
}

// Typed entry table: r3 = block X; +0 table offset, +4 count (s16). Each 12-byte entry's +8 is
// an offset from the entry: types 0 and 1 address a record whose first word is an offset from
// that record, type 2 addresses plain data, other types are left alone.
PPC_FUNC_IMPL(__imp__sub_82351978) {
  const uint32_t block = ctx.r3.u32;
  const uint32_t table = Relocate(base, block, block);
  const int32_t count = static_cast<int16_t>(LoadU16(base, block + 4));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t entry = table + 12 * i;
    const uint32_t type = LoadU32(base, entry + 4);
    if (type > 2) continue;
    const uint32_t record = Relocate(base, entry + 8, entry);
    if (type <= 1) Relocate(base, record, record);
  }
}
