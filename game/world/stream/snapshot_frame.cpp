// The snapshot frame record: its ring writer and reader, and the encoders and decoders that
// quantise live state into its header, items and blocks and back.
#include "game/world/stream/snapshot_frame.h"

#include <bit>
#include <cstring>

#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace snapshot_frame;

namespace {

// Scales of the quantised values: encoding multiplies, decoding multiplies back.
constexpr uint32_t kEncodeSigned = 0x8200ED68;     // B and C
constexpr uint32_t kEncodeThreeBits = 0x8200F974;  // A
constexpr uint32_t kEncodeFiveBits = 0x8200ED60;   // D
constexpr uint32_t kDecodeSigned = 0x82010C38;
constexpr uint32_t kDecodeThreeBits = 0x82010C30;
constexpr uint32_t kDecodeFiveBits = 0x82010C34;

// Live state the header and the items carry.
constexpr uint32_t kStateLowBits = 0;  // byte, low 6 bits
constexpr uint32_t kStateA = 12;
constexpr uint32_t kStateB = 16;
constexpr uint32_t kStateBCopy = 20;
constexpr uint32_t kStateC = 24;
constexpr uint32_t kStateD = 28;
constexpr uint32_t kStateWord = 32;

// Header bytes of the header piece.
constexpr uint32_t kHeaderB = 2, kHeaderAD = 3, kHeaderExtra = 4, kHeaderMarker = 5, kHeaderC = 7,
                   kHeaderWord = 8;

SnapshotFrameRecord& RecordAt(uint8_t* base, uint32_t address) {
  return *GuestRef<SnapshotFrameRecord>(address).get(base);
}

uint8_t Quantise(const uint8_t* base, uint32_t state, uint32_t field, uint32_t scale) {
  const float product = LoadF32(base, state + field) * LoadF32(base, scale);
  return static_cast<uint8_t>(ppc::TruncToS32(product));
}
float Dequantise(const uint8_t* base, int32_t value, uint32_t scale) {
  return static_cast<float>(value) * LoadF32(base, scale);
}
// A in the top three bits, less D.
uint8_t PackAD(const uint8_t* base, uint32_t state) {
  const uint32_t a = static_cast<uint32_t>(
      ppc::TruncToS32(LoadF32(base, state + kStateA) * LoadF32(base, kEncodeThreeBits)));
  const uint32_t d = static_cast<uint32_t>(
      ppc::TruncToS32(LoadF32(base, state + kStateD) * LoadF32(base, kEncodeFiveBits)));
  return static_cast<uint8_t>(((a << 5) & 0xE0) - d);
}
void UnpackAD(uint8_t* base, uint32_t state, uint8_t ad) {
  StoreF32(base, state + kStateD, Dequantise(base, ad & 31, kDecodeFiveBits));
  StoreF32(base, state + kStateA, Dequantise(base, ad >> 5, kDecodeThreeBits));
}
uint8_t PackExtra(const uint8_t* base, uint32_t extra, uint32_t state) {
  return static_cast<uint8_t>(((extra & 3) << 6) | (LoadU8(base, state + kStateLowBits) & 63));
}
// The bit 1 << n of a byte, none when n is 32 or more.
uint8_t BitOf(uint32_t n) { return n < 32 ? static_cast<uint8_t>(1u << n) : 0; }

void ClearPieces(SnapshotFrameRecord& r) {
  std::memset(r.items, 0, sizeof(r.items));
  std::memset(r.leading, 0, sizeof(r.leading) + sizeof(r.trailing));
}

}  // namespace

// Writer: sends the pending pieces of the record into the ring, whole or not at all. r3 = record,
// r4 = ring; r3 = 1 when every piece was written, else 0.
PPC_FUNC_IMPL(__imp__sub_820BEFE0) {
  const uint32_t record = ctx.r3.u32, ring = ctx.r4.u32;
  SnapshotFrameRecord& r = RecordAt(base, record);
  r.item_bits = r.pending_item_bits;
  r.block_bits = r.pending_block_bits;
  if (r.header[kHeaderMarker - 2] == 0) r.header[kHeaderMarker - 2] = 1;
  const uint8_t items = r.item_bits, blocks = r.block_bits;
  // A leading count of 3 asks for room for three blocks, though two are written.
  const int32_t needed =
      static_cast<int32_t>(kHeaderSize + kBlockSize * (blocks & kLeadingCountMask) +
                           kItemSize * std::popcount<uint32_t>(items & 0x3E) +
                           kBlockSize * std::popcount<uint32_t>(blocks & 0x7C));
  if (ppc::Call(ctx, base, sub_823475F0, ring).s32() < needed) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t start = ppc::Call(ctx, base, sub_823475C0, ring).u32();
  bool ok = true;
  auto put = [&](uint32_t offset, uint32_t count) {
    if (ok) ok = ppc::Call(ctx, base, sub_82347618, ring, record + offset, count).u32() != 0;
  };
  put(0, kHeaderSize);
  if ((blocks & kLeadingCountMask) != 0) put(offsetof(SnapshotFrameRecord, leading), kBlockSize);
  if ((blocks & kSecondLeading) != 0)
    put(offsetof(SnapshotFrameRecord, leading) + kBlockSize, kBlockSize);
  for (uint32_t i = 0; i < kItemCount; ++i) {
    if (items & ItemBit(i)) put(offsetof(SnapshotFrameRecord, items) + kItemSize * i, kItemSize);
    if (blocks & TrailingBit(i)) {
      put(offsetof(SnapshotFrameRecord, trailing) + kBlockSize * i, kBlockSize);
    }
  }
  r.pending_item_bits = 0;
  r.pending_block_bits = 0;
  r.bytes_moved = ppc::Call(ctx, base, sub_823475C0, ring).u32() - start;
  r.item_bits = 0;
  r.block_bits = 0;
  std::memset(r.header, 0, sizeof(r.header));
  r.leading_handed_out = 0;
  ctx.r3.u64 = ok ? 1 : 0;
}

// Reader: fills the record with the next record of the ring; pieces it does not carry read as
// zero. r3 = record, r4 = ring; r3 = 1 when every piece was read, else 0.
PPC_FUNC_IMPL(__imp__sub_820BEE00) {
  const uint32_t record = ctx.r3.u32, ring = ctx.r4.u32;
  SnapshotFrameRecord& r = RecordAt(base, record);
  ClearPieces(r);
  const uint32_t start = ppc::Call(ctx, base, sub_823475C0, ring).u32();
  bool ok = true;
  auto get = [&](uint32_t offset, uint32_t count) {
    if (ok) ok = ppc::Call(ctx, base, sub_823476E0, ring, record + offset, count).u32() != 0;
  };
  get(0, kHeaderSize);
  const uint8_t items = r.item_bits, blocks = r.block_bits;
  if ((blocks & kLeadingCountMask) != 0) get(offsetof(SnapshotFrameRecord, leading), kBlockSize);
  if ((blocks & kLeadingCountMask) >= 2)
    get(offsetof(SnapshotFrameRecord, leading) + kBlockSize, kBlockSize);
  for (uint32_t i = 0; i < kItemCount; ++i) {
    if (items & ItemBit(i)) get(offsetof(SnapshotFrameRecord, items) + kItemSize * i, kItemSize);
    if (blocks & TrailingBit(i)) {
      get(offsetof(SnapshotFrameRecord, trailing) + kBlockSize * i, kBlockSize);
    }
  }
  r.pending_item_bits = r.item_bits;
  r.pending_block_bits = r.block_bits;
  r.leading_handed_out = 0;
  r.bytes_moved = ppc::Call(ctx, base, sub_823475C0, ring).u32() - start;
  ctx.r3.u64 = ok ? 1 : 0;
}

// Clear: the header, the pending bits, the items and the blocks; the bytes-moved word stays.
// r3 = record.
PPC_FUNC_IMPL(__imp__sub_820BE978) {
  SnapshotFrameRecord& r = RecordAt(base, ctx.r3.u32);
  r.pending_block_bits = 0;
  r.pending_item_bits = 0;
  r.leading_handed_out = 0;
  r.item_bits = 0;
  r.block_bits = 0;
  std::memset(r.header, 0, sizeof(r.header));
  ClearPieces(r);
}

// Header encoder: quantises the live state into the header bytes and marks the header piece.
// r3 = record, r4 = state, r5 = extra value (low 2 bits).
PPC_FUNC_IMPL(__imp__sub_820BE9D0) {
  const uint32_t record = ctx.r3.u32, state = ctx.r4.u32;
  const uint32_t extra = ctx.r5.u32;
  SnapshotFrameRecord& r = RecordAt(base, record);
  r.pending_item_bits |= kHeaderPiece;
  StoreU8(base, record + kHeaderB, Quantise(base, state, kStateB, kEncodeSigned));
  StoreU8(base, record + kHeaderAD, PackAD(base, state));
  StoreU32(base, record + kHeaderWord, LoadU32(base, state + kStateWord));
  StoreU8(base, record + kHeaderC, Quantise(base, state, kStateC, kEncodeSigned));
  StoreU8(base, record + kHeaderExtra, PackExtra(base, extra, state));
}

// Header decoder: r3 = the extra value, or 0 with the state unchanged when the record has no
// header piece. r3 = record, r4 = state.
PPC_FUNC_IMPL(__imp__sub_820BEAA0) {
  const uint32_t record = ctx.r3.u32, state = ctx.r4.u32;
  if ((RecordAt(base, record).pending_item_bits & kHeaderPiece) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const float b =
      Dequantise(base, static_cast<int8_t>(LoadU8(base, record + kHeaderB)), kDecodeSigned);
  StoreF32(base, state + kStateB, b);
  StoreF32(base, state + kStateBCopy, b);
  UnpackAD(base, state, LoadU8(base, record + kHeaderAD));
  StoreU32(base, state + kStateWord, LoadU32(base, record + kHeaderWord));
  StoreF32(base, state + kStateC, Dequantise(base, LoadU8(base, record + kHeaderC), kDecodeSigned));
  const uint8_t extra = LoadU8(base, record + kHeaderExtra);
  StoreU8(base, state + kStateLowBits, extra & 63);
  ctx.r3.u64 = extra >> 6;
}

// Item encoder: r3 = record, r4 = item index, r5 = state, r6 = extra value.
PPC_FUNC_IMPL(__imp__sub_820BEB80) {
  const uint32_t record = ctx.r3.u32, index = ctx.r4.u32, state = ctx.r5.u32;
  const uint32_t extra = ctx.r6.u32;
  SnapshotFrameRecord& r = RecordAt(base, record);
  r.pending_item_bits |= BitOf(index + 1);
  const uint32_t item = record + offsetof(SnapshotFrameRecord, items) + kItemSize * index;
  StoreU8(base, item, Quantise(base, state, kStateB, kEncodeSigned));
  StoreU8(base, item + 1, PackAD(base, state));
  StoreU8(base, item + 2, PackExtra(base, extra, state));
}

// Item decoder: r3 = the extra value, or 0 with the state unchanged when the item is absent.
// r3 = record, r4 = item index, r5 = state.
PPC_FUNC_IMPL(__imp__sub_820BEC48) {
  const uint32_t record = ctx.r3.u32, index = ctx.r4.u32, state = ctx.r5.u32;
  if ((RecordAt(base, record).pending_item_bits & BitOf(index + 1)) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t item = record + offsetof(SnapshotFrameRecord, items) + kItemSize * index;
  StoreF32(base, state + kStateB,
           Dequantise(base, static_cast<int8_t>(LoadU8(base, item)), kDecodeSigned));
  UnpackAD(base, state, LoadU8(base, item + 1));
  const uint8_t extra = LoadU8(base, item + 2);
  StoreU8(base, state + kStateLowBits, extra & 63);
  ctx.r3.u64 = extra >> 6;
}

// Block encoder: slot 0 is the next leading block (the two alternate), slot k > 0 trailing
// block k - 1. r3 = record, r4 = slot, r5 = 16 bytes, r6 = three floats.
PPC_FUNC_IMPL(__imp__sub_820BED10) {
  const uint32_t record = ctx.r3.u32, slot = ctx.r4.u32;
  const uint32_t bytes = ctx.r5.u32, floats = ctx.r6.u32;
  SnapshotFrameRecord& r = RecordAt(base, record);
  uint32_t block;
  if (slot == 0) {
    const uint8_t n = r.pending_block_bits;
    r.pending_block_bits = static_cast<uint8_t>(n + 1);
    block = record + offsetof(SnapshotFrameRecord, leading) + kBlockSize * (n & 1);
  } else {
    r.pending_block_bits |= BitOf(slot + 1);
    block = record + kBlockSize * (slot + 2);
  }
  StoreU64(base, block, LoadU64(base, bytes));
  StoreU64(base, block + 8, LoadU64(base, bytes + 8));
  for (uint32_t i = 0; i < 12; i += 4) StoreU32(base, block + 16 + i, LoadU32(base, floats + i));
}

// Block decoder: hands a present block back; leading blocks in the order they were encoded.
// r3 = record, r4 = slot, r5 = 16-byte destination, r6 = three-float destination.
PPC_FUNC_IMPL(__imp__sub_820BED80) {
  const uint32_t record = ctx.r3.u32, slot = ctx.r4.u32;
  const uint32_t bytes = ctx.r5.u32, floats = ctx.r6.u32;
  SnapshotFrameRecord& r = RecordAt(base, record);
  uint32_t block;
  if (slot > 0) {
    if ((r.block_bits & BitOf(slot + 1)) == 0) return;
    block = record + kBlockSize * (slot + 2);
  } else {
    const int32_t n = r.block_bits & kLeadingCountMask;
    const int32_t c = static_cast<int32_t>(static_cast<uint32_t>(r.leading_handed_out));
    if (c >= n) return;
    r.leading_handed_out = static_cast<uint32_t>(c + 1);
    block = record + kBlockSize * static_cast<uint32_t>(c + 1);
  }
  StoreU64(base, bytes, LoadU64(base, block));
  StoreU64(base, bytes + 8, LoadU64(base, block + 8));
  for (uint32_t i = 0; i < 12; i += 4) StoreU32(base, floats + i, LoadU32(base, block + 16 + i));
}
