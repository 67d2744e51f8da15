// Start values of race-world records: the recorder's fields with its memory block and cursors on
// the first run, a world object record (reset and full initialisation with its random byte), the
// instance block of a description record, and three fields of a simulation record.
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/data/state_image_store.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kNone = 0x8200D098;  // float B of the start values
constexpr uint32_t kSnapshotInterval = 0x82044E50;
constexpr uint32_t kRegionPool = 0x825EACE8;
constexpr uint32_t kStoreBlockCode = 9;
constexpr uint32_t kStoreBlock = 236;
constexpr uint32_t kImageSize = 0x400000, kRecordsSize = 0x400000, kSnapshotsSize = 0x3200000;
constexpr uint32_t kIdentityRows = 0x82695A60;  // three 16-byte rows
constexpr uint32_t kOriginRow = 0x82AB6F50;
constexpr uint32_t kSharedRandom = 0x8291F998;  // s0, s1
constexpr uint32_t kDrawScale = 0x82044E28, kByteScale = 0x82044DB8;
constexpr uint32_t kRsqrtOne = 0x8200ED18, kRsqrtHalf = 0x8200ED20;
constexpr uint32_t kSpawnTimersOn = 0x82AFAC01;
constexpr uint32_t kInstanceSlots = 4;  // the block keeps four slots of every array

void CopyWord(uint8_t* base, uint32_t to, uint32_t from) {
  StoreU32(base, to, LoadU32(base, from));
}

void Fill32(uint8_t* base, uint32_t at, uint32_t words, uint32_t value) {
  for (uint32_t i = 0; i < words; ++i) StoreU32(base, at + 4 * i, value);
}

}  // namespace

// r3 = the store: its recorder fields at their start values; on the first run its memory block
// with the image buffer and the two cursors behind it.
PPC_FUNC_IMPL(__imp__sub_82324070) {
  using namespace state_image;
  const StoreRef store(ctx.r3.u32);
  CopyWord(base, store + 576, kSnapshotInterval);
  CopyWord(base, kFloat572.at(store), image::kZeroFloat);
  for (uint32_t field : {528u, 532u, 536u, 540u, 564u}) StoreU32(base, store + field, 0);
  for (uint32_t field : {112u, 548u, 549u, 560u}) StoreU8(base, store + field, 0);
  Fill32(base, store + kEntrySlots, kEntrySlotCount, 0);
  if (LoadU32(base, store + kStoreBlock) != 0) return;
  const uint32_t block = ppc::Call(ctx, base, sub_8210CF48, kRegionPool, kStoreBlockCode, 0u).u32();
  StoreU32(base, store + kStoreBlock, block);
  kImageBuffer.Store(base, store, block);
  ppc::Call(ctx, base, sub_82347590, store + kFrameRecordCursor, block + kImageSize, kRecordsSize,
            0u);
  ppc::Call(ctx, base, sub_82347590, store + kEntryCursor, block + kImageSize + kRecordsSize,
            kSnapshotsSize, 0u);
  ppc::Call(ctx, base, sub_8215FF60, block);
  ppc::Call(ctx, base, sub_821449F0, block);
}

// r3 = a world object record: its per-use fields at their start values.
PPC_FUNC_IMPL(__imp__sub_8232C958) {
  const uint32_t o = ctx.r3.u32;
  const uint32_t a = image::kZeroFloat, c = image::kOneFloat;
  CopyWord(base, o + 260, a);
  CopyWord(base, o + 396, kNone);
  StoreU32(base, o + 388, 0);
  StoreU32(base, o + 392, 0);
  Fill32(base, o + 112, 60, 0);
  CopyWord(base, o + 252, a);
  CopyWord(base, o + 244, a);
  StoreU8(base, o + 264, 0);
  StoreU8(base, o + 304, 0);
  CopyWord(base, o + 256, c);
  CopyWord(base, o + 248, c);
  for (uint32_t i = 0; i < 12; ++i) CopyWord(base, o + 112 + 4 * i, kIdentityRows + 4 * i);
  for (uint32_t i = 0; i < 4; ++i) CopyWord(base, o + 160 + 4 * i, kOriginRow + 4 * i);
  for (uint32_t f : {96u, 100u, 104u, 400u, 408u, 412u, 416u, 420u, 424u, 428u, 444u, 448u, 452u,
                     456u, 460u, 464u, 468u, 476u}) {
    CopyWord(base, o + f, a);
  }
  for (uint32_t f : {432u, 436u, 440u}) CopyWord(base, o + f, kNone);
  CopyWord(base, o + 404, c);
  for (uint32_t f : {240u, 376u, 380u, 384u, 480u, 496u}) StoreU32(base, o + f, 0);
  Fill32(base, o + 352, 6, 0);
  for (uint32_t f : {265u, 485u, 486u, 487u, 488u, 489u, 490u, 491u, 493u, 494u, 495u, 500u}) {
    StoreU8(base, o + f, 0);
  }
  StoreU8(base, o + 484, 0xFF);
  StoreU8(base, o + 492, LoadU8(base, o + 492) | 1);
}

// r3 = a world object record: reset, then its path points and lists cleared, a random byte and
// its up row made unit length.
PPC_FUNC_IMPL(__imp__sub_82333618) {
  const uint32_t o = ctx.r3.u32;
  ppc::Call(ctx, base, sub_8232C958, o);
  for (uint32_t f : {0u, 4u, 8u, 12u, 16u, 24u, 48u, 52u, 56u, 60u, 64u, 72u, 312u, 316u, 320u,
                     324u, 336u, 340u, 344u}) {
    CopyWord(base, o + f, image::kZeroFloat);
  }
  CopyWord(base, o + 20, image::kOneFloat);
  CopyWord(base, o + 68, image::kOneFloat);
  for (uint32_t f : {32u, 34u, 36u, 38u, 44u, 80u, 82u, 84u, 86u, 92u})
    StoreU16(base, o + f, 0xFFFF);
  for (uint32_t f : {46u, 47u, 94u, 95u}) StoreU8(base, o + f, 0xFF);
  StoreU32(base, o + 40, 0);
  StoreU32(base, o + 88, 0);
  for (uint32_t f = 306; f <= 310; ++f) StoreU8(base, o + f, 0);

  const uint32_t s0 = LoadU32(base, kSharedRandom), s1 = LoadU32(base, kSharedRandom + 4);
  const int64_t v = int64_t(s0 & 0xFFFF) * 65536 + int16_t(s0 >> 16) + int64_t(s1);
  StoreU32(base, kSharedRandom, static_cast<uint32_t>(v));
  StoreU32(base, kSharedRandom + 4, static_cast<uint32_t>(v + s1));
  const double scaled =
      static_cast<double>(v) * LoadF32(base, kDrawScale) * LoadF32(base, kByteScale);
  StoreU8(base, o + 305, static_cast<uint8_t>(ppc::TruncToS32(scaled)));

  const float x = LoadF32(base, o + 128), y = LoadF32(base, o + 132), z = LoadF32(base, o + 136);
  const float length = x * x + y * y + z * z;
  const float r =
      ppc::ReciprocalSqrt(length, 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
  StoreF32(base, o + 128, x * r);
  StoreF32(base, o + 132, y * r);
  StoreF32(base, o + 136, z * r);
}

// r3 = instance block, r4 = description record: the block set up for the description's entries,
// with the spawn timers restarted while they are on. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_8233B898) {
  const uint32_t block = ctx.r3.u32, description = ctx.r4.u32;
  Fill32(base, block + 164, 28, 0);
  StoreU32(base, block + 64, description);
  StoreU8(base, block + 284, (LoadU8(base, description + 12) & 3) != 0 ? 1 : 0);
  const int32_t entries = static_cast<int32_t>(LoadU32(base, description + 8));
  // The block has four slots; a description naming more sets up those four.
  for (int32_t i = 0; i < entries && i < int32_t(kInstanceSlots); ++i) {
    const uint32_t entry = block + 72 + 24 * uint32_t(i);
    StoreU32(base, entry + 0, 0);
    StoreU32(base, entry + 8, 0);
    StoreU32(base, entry + 12, 0);
    StoreU8(base, block + 276 + uint32_t(i), 0);
  }
  if (LoadU8(base, kSpawnTimersOn) != 0) {
    ppc::Call(ctx, base, sub_82333450, block, 0u, 0u, double(LoadF32(base, image::kZeroFloat)));
  }
  ctx.r3.u64 = 1;
}

// r3 = instance block: its four slots and its description cleared.
PPC_FUNC_IMPL(__imp__sub_8232BDA8) {
  const uint32_t block = ctx.r3.u32;
  for (uint32_t j = 0; j < kInstanceSlots; ++j) {
    for (uint32_t array : {0u, 16u, 32u, 48u}) StoreU32(base, block + array + 4 * j, 0);
    StoreU8(base, block + 280 + j, 0);
    Fill32(base, block + 164 + 28 * j, 7, 0);
  }
  StoreU8(base, block + 284, 0);
  StoreU32(base, block + 64, 0);
}

// r3 = simulation record: three words and three bytes cleared.
PPC_FUNC_IMPL(__imp__sub_8232DDF8) {
  const uint32_t r = ctx.r3.u32;
  Fill32(base, r + 0x24F0, 3, 0);
  for (uint32_t f : {0x2501u, 40u, 41u}) StoreU8(base, r + f, 0);
}
