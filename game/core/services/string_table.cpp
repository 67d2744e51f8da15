// The system string table: a little-endian resource file of UTF-16 texts in several languages,
// loaded once into the storage manager's 32 KB buffer, its texts turned to big-endian units, and
// looked up by id in the current language.
#include <cstdint>

#include "game/core/storage_system.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

constexpr uint32_t kTableHolder = 0x82D2AE44;
constexpr uint32_t kTableDeviceHolder = 0x82847050;
constexpr uint32_t kTableBuffer = 208;  // in the storage manager
constexpr uint32_t kTableBufferSize = 32768;
constexpr uint32_t kReadMode = 1;

constexpr uint32_t kSlotRelease = 4;  // class-table byte offsets of a file slot
constexpr uint32_t kSlotRead = 8;

// Table header and language blocks (little-endian).
constexpr uint32_t kLanguageCount = 12;
constexpr uint32_t kLanguageOffsets = 16;
constexpr uint32_t kStringCount = 12;
constexpr uint32_t kStringOffsets = 16;

uint32_t LoadLe16(const uint8_t* base, uint32_t a) {
  return rex::LoadU8(base, a) | (rex::LoadU8(base, a + 1) << 8);
}
uint32_t LoadLe32(const uint8_t* base, uint32_t a) {
  return LoadLe16(base, a) | (LoadLe16(base, a + 2) << 16);
}

}  // namespace

// Loads the string table named by r4 into the storage manager r3's buffer, with its texts
// converted and language 0 selected, and publishes it. When the file cannot be opened the table
// stays unloaded.
PPC_FUNC_IMPL(__imp__sub_82362E60) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t name = ctx.r4.u32;
  const uint32_t buffer = manager + kTableBuffer;
  for (uint32_t i = 0; i < kTableBufferSize; i += 4) rex::StoreU32(base, buffer + i, 0);
  const uint32_t device = rex::LoadU32(base, kTableDeviceHolder);
  const uint32_t slot = rex::ppc::Call(ctx, base, sub_82362500, device, name, kReadMode).u32();
  if (slot == 0) return;
  rex::ppc::CallVirtualOffset(ctx, base, slot, kSlotRead, buffer, kTableBufferSize);
  rex::ppc::CallVirtualOffset(ctx, base, slot, kSlotRelease);
  rex::ppc::Call(ctx, base, sub_82423878, buffer, 1u);
  rex::ppc::Call(ctx, base, sub_82423518, buffer, 0u, 0u);
  rex::StoreU32(base, kTableHolder, buffer);
}

// Text with the id r3 in the loaded table, or 0.
PPC_FUNC_IMPL(__imp__sub_82362E50) {
  const uint32_t id = ctx.r3.u32;
  ctx.r3.u64 = rex::ppc::Call(ctx, base, sub_82423730, rex::LoadU32(base, kTableHolder), id).u32();
}

// Text with the id r4 in the table r3, or 0: the same lookup as sub_824235E8.
PPC_FUNC_IMPL(__imp__sub_82423730) {
  ctx.r3.u64 = rex::ppc::Call(ctx, base, sub_824235E8, ctx.r3.u32, ctx.r4.u32).u32();
}

// Comparison of the id search: the 16-bit id at r3 (big-endian) less the id of the entry at r4
// (little-endian).
PPC_FUNC_IMPL(__imp__sub_82423538) {
  const int32_t sought = rex::LoadU16(base, ctx.r3.u32);
  const int32_t entry = static_cast<int32_t>(LoadLe16(base, ctx.r4.u32));
  ctx.r3.s64 = sought - entry;
}

// With r4 non-zero, turns every text of every language of the table r3 into big-endian units in
// place. Offsets come from the file: a text is converted only as far as it lies within the
// table's 32 KB buffer.
PPC_FUNC_IMPL(__imp__sub_82423878) {
  const uint32_t table = ctx.r3.u32;
  if (ctx.r4.u32 == 0) return;
  const uint32_t end = table + kTableBufferSize;
  auto inside = [&](uint32_t at, uint32_t bytes) { return at >= table && at <= end - bytes; };
  const uint32_t languages = LoadLe16(base, table + kLanguageCount);
  for (uint32_t l = 0; l < languages; ++l) {
    if (!inside(table + kLanguageOffsets + 4 * l, 4)) break;
    const uint32_t block = table + LoadLe32(base, table + kLanguageOffsets + 4 * l);
    if (!inside(block, kStringOffsets)) continue;
    const uint32_t strings = LoadLe32(base, block + kStringCount);
    for (uint32_t s = 0; s < strings; ++s) {
      const uint32_t entry = block + kStringOffsets + 4 * s;
      if (!inside(entry, 4)) break;
      for (uint32_t at = block + LoadLe32(base, entry); inside(at, 2); at += 2) {
        const uint32_t unit = LoadLe16(base, at);
        if (unit == 0) break;
        rex::StoreU16(base, at, static_cast<uint16_t>(unit));
      }
    }
  }
}
