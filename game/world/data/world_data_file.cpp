// Relocation of the world data file in place: every table word of the header and every offset
// inside the tables becomes a guest address, and the GPU resource headers stored in the file
// are handed to the graphics helper with the address of their data.
#include "game/world/data/world_data.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kResourceHeaderSize = 24;
constexpr uint32_t kResourceAddressWord = 12;
constexpr uint32_t kResourceDataOffset = 20;
constexpr uint32_t kResourcePairBlock = 52;  // a resource pair leading a 52-byte block
constexpr uint32_t kGroupRecordSize = 112;
constexpr uint32_t kPairElementSize = 224;
constexpr uint32_t kPairElementFlags = 194;
constexpr uint32_t kTrackRecordSize = 80;

// Stores (origin + offset) over the offset in the word at `a`, and answers the address.
uint32_t Relocate(uint8_t* base, uint32_t a, uint32_t origin) {
  const uint32_t address = origin + LoadU32(base, a);
  StoreU32(base, a, address);
  return address;
}

// A table word: relocated against the image when non-zero. Answers the table's address, or 0
// for an absent table.
uint32_t RelocateTable(uint8_t* base, uint32_t image, uint32_t word) {
  if (LoadU32(base, image + word) == 0) return 0;
  return Relocate(base, image + word, image);
}

// Two 24-byte resource headers at `pair`, each with its data offset relative to the pair's base;
// a header with offset 0 is absent.
void RelocateResourcePair(PPCContext& ctx, uint8_t* base, uint32_t pair) {
  for (uint32_t header = pair; header < pair + 2 * kResourceHeaderSize;
       header += kResourceHeaderSize) {
    const uint32_t offset = LoadU32(base, header + kResourceDataOffset);
    if (offset == 0) continue;
    const uint32_t data = pair + offset;
    StoreU32(base, header + kResourceDataOffset, data);
    StoreU32(base, header + kResourceAddressWord, LoadU32(base, header + kResourceAddressWord) & 3);
    ppc::Call(ctx, base, sub_823991C0, header, data);
  }
}

// Visits elements 0, 1, ... of a table with a signed 16-bit count (re-read after each element).
template <typename Step>
void ForSignedCount(uint8_t* base, uint32_t count_at, uint32_t table, uint32_t size, Step step) {
  for (int32_t i = 0; i < static_cast<int16_t>(LoadU16(base, count_at)); ++i)
    step(table + size * uint32_t(i));
}

// The same with an unsigned 32-bit count.
template <typename Step>
void ForUnsignedCount(uint8_t* base, uint32_t count_at, uint32_t table, uint32_t size, Step step) {
  for (uint32_t i = 0; i < LoadU32(base, count_at); ++i) step(table + size * i);
}

}  // namespace

// r3 = the loaded image. Turns its offsets into addresses; to be run once per load.
PPC_FUNC_IMPL(__imp__sub_82326078) {
  const uint32_t image = ctx.r3.u32;
  RelocateTable(base, image, 16);  // u16 index list, counted at +14
  if (uint32_t t = RelocateTable(base, image, 8)) {
    ForSignedCount(base, image + 12, t, 40,
                   [&](uint32_t e) { ppc::Call(ctx, base, sub_8214E210, e); });
  }
  if (uint32_t t = RelocateTable(base, image, 24)) {
    ForSignedCount(base, image + 22, t, 4, [&](uint32_t e) {
      ppc::Call(ctx, base, sub_82357738, Relocate(base, e, image));
    });
  }
  // Four tables of 8-byte groups, in this order.
  const struct { uint32_t word, count; } groups[] = {{36, 28}, {44, 32}, {48, 34}, {40, 30}};
  for (const auto& g : groups) {
    if (uint32_t t = RelocateTable(base, image, g.word)) {
      ForSignedCount(base, image + g.count, t, 8,
                     [&](uint32_t e) { ppc::Call(ctx, base, sub_82325E88, e); });
    }
  }
  if (uint32_t t = RelocateTable(base, image, 56)) {
    ForSignedCount(base, image + 52, t, kPairElementSize, [&](uint32_t e) {
      RelocateResourcePair(ctx, base, e + 32);
      if (LoadU8(base, e + kPairElementFlags) & 1) RelocateResourcePair(ctx, base, e + 84);
      if (LoadU8(base, e + kPairElementFlags) & 2) RelocateResourcePair(ctx, base, e + 136);
    });
  }
  if (uint32_t t = RelocateTable(base, image, 60)) {
    ForUnsignedCount(base, image + 64, t, kTrackRecordSize,
                     [&](uint32_t e) { ppc::Call(ctx, base, sub_82325F18, e); });
  }
  // The +80, +88 and +132 tables hold nothing to relocate inside; only their words change.
  RelocateTable(base, image, 80);
  RelocateTable(base, image, 88);
  if (uint32_t t = RelocateTable(base, image, 96)) {
    ForUnsignedCount(base, image + 92, t, 24,
                     [&](uint32_t e) { ppc::Call(ctx, base, sub_822D4E60, e); });
  }
  RelocateTable(base, image, 100);
  if (uint32_t t = RelocateTable(base, image, 104)) ppc::Call(ctx, base, sub_82354800, t);
  RelocateTable(base, image, 112);
  RelocateTable(base, image, 116);
  if (uint32_t t = RelocateTable(base, image, 124)) {
    ForUnsignedCount(base, image + 120, t, 8,
                     [&](uint32_t e) { ppc::Call(ctx, base, sub_822D6308, e); });
  }
  RelocateTable(base, image, 132);
}

// r3 = an 8-byte group: s16 record count, offset of its 112-byte records relative to the group.
PPC_FUNC_IMPL(__imp__sub_82325E88) {
  const uint32_t group = ctx.r3.u32;
  Relocate(base, group + 4, group);
  for (int32_t i = 0; i < static_cast<int16_t>(LoadU16(base, group)); ++i) {
    const uint32_t record = LoadU32(base, group + 4) + kGroupRecordSize * uint32_t(i);
    ppc::Call(ctx, base, sub_82323F50, record + 64);
    if (LoadU32(base, record + 100) != 0) Relocate(base, record + 100, record);
    if (LoadU32(base, record + 104) != 0) {
      ppc::Call(ctx, base, sub_823547E0, Relocate(base, record + 104, record));
    }
  }
}

// r3 = an 80-byte record with two sets of up to three blocks and an array of resource pairs.
PPC_FUNC_IMPL(__imp__sub_82325F18) {
  const uint32_t record = ctx.r3.u32;
  for (uint32_t word : {0u, 52u, 56u, 48u, 60u}) Relocate(base, record + word, record);
  const uint32_t set_a = LoadU32(base, record + 48);
  ppc::Call(ctx, base, sub_82323FF8, set_a);
  if (LoadU16(base, record + 74) & 2) ppc::Call(ctx, base, sub_82323FF8, set_a + 52);
  if (LoadU16(base, record + 74) & 4) ppc::Call(ctx, base, sub_82323FF8, set_a + 104);
  for (uint32_t k = 0; k < 3; ++k) {
    if (LoadU16(base, record + 76) & (1u << k)) {
      ppc::Call(ctx, base, sub_82323FF8, LoadU32(base, record + 52) + kResourcePairBlock * k);
    }
  }
  for (uint32_t i = 0; i < LoadU8(base, record + 78); ++i) {
    RelocateResourcePair(ctx, base, LoadU32(base, record + 56) + kResourcePairBlock * i);
  }
}
