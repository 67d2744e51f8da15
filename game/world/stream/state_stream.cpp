// The state stream's open, transfer, close and reset.
#include "game/world/stream/state_stream.h"

#include <cstring>

#include "skarvel_pch.h"

using namespace rex;
using namespace state_stream;

namespace {

StateStream& StreamAt(uint8_t* base, uint32_t address) {
  return *GuestRef<StateStream>(address).get(base);
}

}  // namespace

// Open: starts a pass over a buffer. r3 = stream, r4 = buffer, r5 = capacity, r6 = mode,
// r7 = category mask; r3 = 1.
PPC_FUNC_IMPL(__imp__sub_820BF278) {
  StateStream& s = StreamAt(base, ctx.r3.u32);
  s.buffer = ctx.r4.u32;
  s.mode = ctx.r6.u32;
  s.category_mask = ctx.r7.u32;
  s.capacity = ctx.r5.u32;
  s.position = 0;
  s.bytes_moved = 0;
  s.word_24 = 0;
  s.bytes_requested = 0;
  s.bytes_equal = 0;
  s.word_48 = 0;
  s.overflow = 0;
  ctx.r3.u64 = 1;
}

// Transfer: moves one field of N bytes in the pass's direction when its category takes part and
// it fits; one that does not fit marks the pass overflowed and is dropped whole.
// r3 = stream, r4 = field address, r5 = byte count, r6 = category word.
PPC_FUNC_IMPL(__imp__sub_820BF2D8) {
  StateStream& s = StreamAt(base, ctx.r3.u32);
  const uint32_t field = ctx.r4.u32;
  const uint32_t count = ctx.r5.u32;
  const uint32_t category = ctx.r6.u32;

  if ((category & kCategoryUncounted) == 0) s.bytes_requested = s.bytes_requested + count;
  if (s.overflow != 0) return;
  if ((s.category_mask & category) == 0) return;
  const uint32_t position = s.position;
  const uint32_t end = position + count;
  // A count that wraps the 32-bit sum cannot fit either.
  if (end > s.capacity || end < position) {
    s.overflow = 1;
    return;
  }
  const uint32_t buffer = s.buffer;
  // Outside a pass there is no buffer to move to or from; the position still advances.
  if (buffer != 0 && count != 0) {
    uint8_t* at = GuestToHost(base, buffer + position);
    uint8_t* data = GuestToHost(base, field);
    switch (static_cast<uint32_t>(s.mode)) {
      case kStreamRead:
        std::memmove(data, at, count);
        break;
      case kStreamWrite:
        std::memmove(at, data, count);
        break;
      case kStreamCompare:
        if ((category & kCategoryUncompared) == 0 && std::memcmp(at, data, count) == 0) {
          s.bytes_equal = s.bytes_equal + count;
        }
        break;
      default:
        break;
    }
  }
  s.position = end;
  s.bytes_moved = s.bytes_moved + count;
}

// Close: ends the pass; r3 = 1 when nothing overflowed, else 0. The counters stay readable.
PPC_FUNC_IMPL(__imp__sub_820BF2B8) {
  StateStream& s = StreamAt(base, ctx.r3.u32);
  const uint32_t overflow = s.overflow;
  s.buffer = 0;
  ctx.r3.u64 = overflow == 0 ? 1 : 0;
}

// Reset: clears the stream, mask included, so every transfer is skipped until the next open;
// the mode and word +28 keep their values. r3 = stream.
PPC_FUNC_IMPL(__imp__sub_820BF238) {
  StateStream& s = StreamAt(base, ctx.r3.u32);
  s.word_24 = 0;
  s.buffer = 0;
  s.category_mask = 0;
  s.capacity = 0;
  s.position = 0;
  s.bytes_moved = 0;
  s.bytes_requested = 0;
  s.byte_32 = 0;
  s.word_36 = 0;
  s.word_40 = 0;
  s.bytes_equal = 0;
  s.word_48 = 0;
  s.overflow = 0;
}
