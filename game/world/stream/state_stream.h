// The state stream: the one byte channel through which the race world's modules save, restore
// or compare their state. Each module moves its fields through the transfer in a fixed order;
// the buffer holds nothing but the fields' bytes back to back, big-endian as in guest memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/memory/field.h"

namespace state_stream {

struct StateStream {
  rex::be<uint32_t> buffer;           // +0: buffer of the current pass, 0 when none is open
  rex::be<uint32_t> position;         // +4: bytes of the buffer consumed so far
  rex::be<uint32_t> capacity;         // +8
  rex::be<uint32_t> bytes_moved;      // +12: grows with the position
  rex::be<uint32_t> overflow;         // +16: 1 once a transfer did not fit
  rex::be<uint32_t> bytes_requested;  // +20: counts of every transfer without kUncounted
  rex::be<uint32_t> word_24;          // cleared by open and reset, read by nobody
  rex::be<uint32_t> word_28;          // untouched
  uint8_t byte_32;                    // cleared by reset only
  uint8_t pad_33[3];
  rex::be<uint32_t> word_36;        // cleared by reset only
  rex::be<uint32_t> word_40;        // cleared by reset only
  rex::be<uint32_t> bytes_equal;    // +44: compare mode, counts of transfers that matched whole
  rex::be<uint32_t> word_48;        // cleared by open and reset, read by nobody
  rex::be<uint32_t> mode;           // +52: a StreamMode, kept for the whole pass
  rex::be<uint32_t> category_mask;  // +56: a transfer takes part when its category ANDs non-zero
};
static_assert(sizeof(StateStream) == 60);
static_assert(offsetof(StateStream, bytes_equal) == 44);
static_assert(offsetof(StateStream, mode) == 52);
static_assert(offsetof(StateStream, category_mask) == 56);

// The one instance (also reached as the race world data base plus 0x22900C).
constexpr rex::GuestRef<StateStream> kStateStream{0x82CDFF8C};

enum StreamMode : uint32_t {
  kStreamRead = 0,     // buffer to fields
  kStreamWrite = 1,    // fields to buffer
  kStreamCompare = 2,  // fields against buffer
};

// Bits of a transfer's category word.
constexpr uint32_t kCategoryState = 2;       // every saved field carries it
constexpr uint32_t kCategoryUncounted = 4;   // not added to bytes_requested
constexpr uint32_t kCategoryUncompared = 8;  // compare mode skips the bytes, still advances

}  // namespace state_stream
