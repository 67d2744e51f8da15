// Small routines shared across the game: 16-bit fixed-point packing and unpacking, index arrays
// shuffled into one cycle, the audio slot block, a float pair, a few record initialisers and
// accessors, and forwarders to the C runtime's heap.
#include <cstring>

#include "game/core/platform/audio/audio_records.h"
#include "game/core/platform/containers.h"
#include "game/core/presentation.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "sdk/graphics/d3d_runtime.h"
#include "skarvel_pch.h"

using namespace rex;
using containers::IndexShuffleArray;
using containers::RandomWordPair;

namespace {

constexpr uint32_t kDestroyedClassTable = 0x82045A0C;

// The slot block is the audio output layer's array S: 32 slots without a free stack; bit 0 of a
// slot's flags marks it in use.
using audio::SoundPool;
using audio::SoundSlot;
constexpr uint32_t kSlotBlockS = audio::kArrayS;
constexpr uint32_t kSoundSlotSize = audio::kSlotSize;
constexpr uint32_t kSlotBlockCount = audio::kArraySCount;
constexpr auto kSlotFlags = audio::kFlags;
constexpr uint16_t kSlotInUse = audio::kFlagTaken;

// A pair of accumulated floats in a caller's record.
struct FloatPair {
  be<float> first;
  be<float> second;
};
using PairRef = GuestRef<FloatPair>;

using IndexArrayRef = GuestRef<IndexShuffleArray>;

// Shifts as the console does them: by 32 or more gives 0.
uint32_t Shl(uint32_t x, uint32_t n) { return n >= 32 ? 0 : x << n; }
uint32_t Shr(uint32_t x, uint32_t n) { return n >= 32 ? 0 : x >> n; }

}  // namespace

// The element after one leading word: r3 = array, r4 = index. r3 = word at r3 + 4 (index + 1).
PPC_FUNC_IMPL(__imp__sub_823484F8) {
  ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + 4 * (ctx.r4.u32 + 1));
}

// Packs f1 as 16-bit fixed point: r4 = fraction bits (low byte), r5 = signed (byte). Signed
// values are sign and magnitude (bit 15 the sign).
PPC_FUNC_IMPL(__imp__sub_8234A2A8) {
  float value = static_cast<float>(ctx.f1.f64);
  const uint32_t bits = ctx.r4.u8;
  const bool is_signed = ctx.r5.u8 != 0;
  const bool negative = value < LoadF32(base, image::kZeroFloat);
  if (negative) value = -value;
  const int32_t whole = ppc::TruncToS32(value);
  const float fraction = value - static_cast<float>(whole);
  const float scaled = fraction * static_cast<float>(Shl(1, bits));
  const uint32_t result =
      Shl(static_cast<uint32_t>(whole), bits) + static_cast<uint32_t>(ppc::TruncToS32(scaled));
  ctx.r3.u64 = is_signed ? ((result & 0x7FFF) | (negative ? 0x8000u : 0u)) : (result & 0xFFFF);
}

// Unpacks a 16-bit fixed-point value: r3 = value (low half), r4 = fraction bits, r5 = signed
// (low byte). f1 = the float it stands for; a set sign bit with zero magnitude gives -0.0.
PPC_FUNC_IMPL(__imp__sub_8234A388) {
  const uint32_t v = ctx.r3.u16;
  const uint32_t bits = ctx.r4.u32;
  const bool is_signed = ctx.r5.u8 != 0;
  const uint32_t whole = Shr(is_signed ? (v & 0x7FFF) : v, bits);
  const uint32_t fraction = v & (Shl(1, bits) - 1);
  float result =
      static_cast<float>(whole) + static_cast<float>(fraction) / static_cast<float>(Shl(1, bits));
  if (is_signed && (v & 0x8000) != 0) result = -result;
  ctx.f1.f64 = result;
}

// A texture of the given size: r3 = width, r4 = height, r5 = levels (low 16 bits), r6 = format.
PPC_FUNC_IMPL(__imp__sub_8234A850) {
  const uint32_t width = ctx.r3.u32, height = ctx.r4.u32, levels = ctx.r5.u16, format = ctx.r6.u32;
  ppc::Call(ctx, base, D3DDevice_CreateTexture, width, height, 1u, levels, 1u, format, 0u, 3u);
}

// The table of system functions that the system services save and replace.
PPC_FUNC_IMPL(__imp__sub_8234A870) { ctx.r3.u64 = presentation::kSystemFunctionTable; }

// Clears bits 0, 1 and 17 of the word +12 of a record (r3).
PPC_FUNC_IMPL(__imp__sub_8234A890) {
  const uint32_t word = ctx.r3.u32 + 12;
  StoreU32(base, word, LoadU32(base, word) & ~0x20003u);
}

// Copies the matrix at +0 of a record (r3) to +64.
PPC_FUNC_IMPL(__imp__sub_8234A978) {
  const GuestRef<presentation::ViewTransformBlock> block(ctx.r3.u32);
  for (uint32_t i = 0; i < 64; i += 4) {
    StoreU32(base, block + (presentation::kTransformCopy + i),
             LoadU32(base, block + (presentation::kTransformCamera + i)));
  }
}

// Stores a count at +12 of a record and calls slot 0 of each of the first `count` objects listed
// from +4, with r4 = its index. r3 = record, r4 = count; r3 = 1.
PPC_FUNC_IMPL(__imp__sub_823483A0) {
  const uint32_t record = ctx.r3.u32, count = ctx.r4.u32;
  StoreU32(base, record + 12, count);
  for (uint32_t i = 0; i < count; ++i) {
    ppc::CallVirtualSlot(ctx, base, LoadU32(base, record + 4 + 4 * i), 0, i);
  }
  ctx.r3.u64 = 1;
}

// Audio slot block: take the first free slot of the object r3 (r3 = it or 0), or free the slot r4.
PPC_FUNC_IMPL(__imp__sub_8234A1E0) {
  const GuestRef<SoundPool> pool(ctx.r3.u32);
  for (uint32_t i = 0; i < kSlotBlockCount; ++i) {
    const GuestRef<SoundSlot> slot(pool + (kSlotBlockS + kSoundSlotSize * i));
    const uint16_t flags = kSlotFlags.Load(base, slot);
    if ((flags & kSlotInUse) != 0) continue;
    kSlotFlags.Store(base, slot, flags | kSlotInUse);
    ctx.r3.u64 = slot.address();
    return;
  }
  ctx.r3.u64 = 0;
}
PPC_FUNC_IMPL(__imp__sub_8234A248) {
  const GuestRef<SoundSlot> slot(ctx.r4.u32);
  kSlotFlags.Store(base, slot, kSlotFlags.Load(base, slot) & ~kSlotInUse);
}

// Index arrays: clear (r3), set (r3 = array record, r4 = elements, r5 = count, r6 = generator).
PPC_FUNC_IMPL(__imp__sub_8234A498) {
  IndexShuffleArray& a = *IndexArrayRef(ctx.r3.u32).get(base);
  a.elements = 0;
  a.count = 0;  // with the two bytes after it: the word +4 is cleared
  a.unused6[0] = a.unused6[1] = 0;
  a.generator = 0;
}
PPC_FUNC_IMPL(__imp__sub_8234A4B0) {
  IndexShuffleArray& a = *IndexArrayRef(ctx.r3.u32).get(base);
  a.elements = ctx.r4.u32;
  a.count = static_cast<int16_t>(ctx.r5.u16);
  a.generator = ctx.r6.u32;
}

// Fills the elements with start, start + step, ... in 16 bits: r3 = record, r4 = start, r5 = step.
PPC_FUNC_IMPL(__imp__sub_8234A560) {
  const IndexShuffleArray& a = *IndexArrayRef(ctx.r3.u32).get(base);
  const uint32_t elements = a.elements;
  const int32_t count = a.count;
  uint16_t value = ctx.r4.u16;
  const uint16_t step = ctx.r5.u16;
  for (int32_t i = 0; i < count; ++i) {
    StoreU16(base, elements + 2 * i, value);
    value = static_cast<uint16_t>(value + step);
  }
}

// Shuffles the elements into one cycle through all positions: r3 = record.
PPC_FUNC_IMPL(__imp__sub_8234A4C0) {
  const IndexShuffleArray& a = *IndexArrayRef(ctx.r3.u32).get(base);
  const uint32_t elements = a.elements;
  const int32_t count = a.count;
  const GuestRef<RandomWordPair> generator(a.generator);
  for (int32_t i = 0; i + 1 < count; ++i) {
    const uint32_t r = containers::StepRandom(*generator.get(base));
    const uint32_t j = static_cast<uint32_t>(i) + 1 + r % static_cast<uint32_t>(count - 1 - i);
    const uint16_t e = LoadU16(base, elements + 2 * i);
    StoreU16(base, elements + 2 * i, LoadU16(base, elements + 2 * j));
    StoreU16(base, elements + 2 * j, e);
  }
}

// Float pair: reset (r3), accumulate (r3, f1, f2), read the second (f1).
PPC_FUNC_IMPL(__imp__sub_82351938) {
  FloatPair& pair = *PairRef(ctx.r3.u32).get(base);
  const be<float> zero = *GuestPtr<be<float>>(base, image::kZeroFloat);  // copied as a word
  pair.first = zero;
  pair.second = zero;
}
PPC_FUNC_IMPL(__imp__sub_82351950) {
  FloatPair& pair = *PairRef(ctx.r3.u32).get(base);
  pair.first = pair.first + static_cast<float>(ctx.f1.f64);
  pair.second = pair.second + static_cast<float>(ctx.f2.f64);
}
PPC_FUNC_IMPL(__imp__sub_82351970) { ctx.f1.f64 = PairRef(ctx.r3.u32).get(base)->second; }

// Record set-up: r3 = record, r4 = a, r5 = b, r6 = c (64-bit): +8 c, +16 0, +24 b, +28 a.
PPC_FUNC_IMPL(__imp__sub_8234A258) {
  const uint32_t record = ctx.r3.u32;
  StoreU64(base, record + 8, ctx.r6.u64);
  StoreU32(base, record + 16, 0);
  StoreU32(base, record + 24, ctx.r5.u32);
  StoreU32(base, record + 28, ctx.r4.u32);
}
// The word at the address held at +24 of a record, shifted right by 4.
PPC_FUNC_IMPL(__imp__sub_8234A298) {
  ctx.r3.u64 = LoadU32(base, LoadU32(base, ctx.r3.u32 + 24)) >> 4;
}

// Destructor: r3 = object, r4 = flags (bit 0: free the object). r3 = the object.
PPC_FUNC_IMPL(__imp__sub_8234A5B0) {
  const uint32_t object = ctx.r3.u32, flags = ctx.r4.u32;
  StoreU32(base, object, kDestroyedClassTable);
  if ((flags & 1) != 0) ppc::Call(ctx, base, sub_8259E7C0, object);  // operator delete
  ctx.r3.u64 = object;
}

// Memory functions of the allocator table: malloc, realloc and calloc of the C runtime.
PPC_FUNC_IMPL(__imp__sub_8234A5F8) { sub_8259EF10(ctx, base); }
PPC_FUNC_IMPL(__imp__sub_8234A600) { sub_8259F038(ctx, base); }
PPC_FUNC_IMPL(__imp__sub_8234A608) { sub_8259F130(ctx, base); }
