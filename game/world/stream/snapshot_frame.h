// The compact per-frame record of the snapshot ring: a 12-byte header whose first two bytes say
// which of five 3-byte items and up to seven 32-byte blocks follow it in the ring.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/memory/be.h"

namespace snapshot_frame {

struct SnapshotFrameRecord {
  uint8_t item_bits;   // +0: value 2 << i: item i present
  uint8_t block_bits;  // +1: bits 0-1 leading blocks, value 4 << i: trailing block i present
  uint8_t header[10];  // +2..+11, carried as they are
  uint8_t items[5][3];
  uint8_t unused_27[5];  // not carried through the ring
  uint8_t leading[2][32];
  uint8_t trailing[5][32];
  rex::be<uint32_t> bytes_moved;         // +256: by the last read or write
  rex::be<uint32_t> leading_handed_out;  // +260: leading blocks decoded this frame
  uint8_t pending_block_bits;            // +264
  uint8_t pending_item_bits;             // +265
  uint8_t pad_266[2];
};
static_assert(offsetof(SnapshotFrameRecord, items) == 12);
static_assert(offsetof(SnapshotFrameRecord, leading) == 32);
static_assert(offsetof(SnapshotFrameRecord, trailing) == 96);
static_assert(offsetof(SnapshotFrameRecord, bytes_moved) == 256);
static_assert(offsetof(SnapshotFrameRecord, pending_block_bits) == 264);

constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kItemSize = 3;
constexpr uint32_t kBlockSize = 32;
constexpr uint32_t kItemCount = 5;
constexpr uint8_t kLeadingCountMask = 3;
constexpr uint8_t kSecondLeading = 2;
constexpr uint8_t kHeaderPiece = 1;  // pending item bit of the header piece

constexpr uint8_t ItemBit(uint32_t i) { return static_cast<uint8_t>(2u << i); }
constexpr uint8_t TrailingBit(uint32_t i) { return static_cast<uint8_t>(4u << i); }

}  // namespace snapshot_frame
