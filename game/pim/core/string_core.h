// Shared steps of the string operations: raising and releasing a MovieString, allocating one,
// the case-folded name hash and the reshape core that every edit starts with.
#pragma once

#include <cstdint>
#include <cstring>

#include "game/pim/movie_string.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace pim::strings {

using Str = rex::GuestRef<MovieString>;
using Ref = rex::GuestRef<MovieStringRef>;

inline Str StringOf(const uint8_t* base, Ref ref) { return kStringOf.Load(base, ref); }
inline uint32_t TextOf(Str s) { return s + kStringText; }
inline uint32_t LengthOf(const uint8_t* base, Str s) { return kStringLength.Load(base, s); }

inline void Raise(uint8_t* base, Str s) {
  kStringRefCount.Store(base, s, static_cast<uint16_t>(kStringRefCount.Load(base, s) + 1));
}

// Drops one reference; the last one returns the block (capacity + 9 bytes) to the general heap.
// The empty string belongs to the data image and is only counted.
inline void Release(PPCContext& ctx, uint8_t* base, Str s) {
  const uint16_t count = kStringRefCount.Load(base, s);
  if (count == 1 && s != kEmptyMovieString) {
    kStringRefCount.Store(base, s, 0);
    rex::ppc::Call(ctx, base, sub_8242BCD0, rex::LoadU32(base, kGeneralHeapWord), s.address(),
                   uint32_t{kStringCapacity.Load(base, s)} + kStringOverhead);
  } else {
    kStringRefCount.Store(base, s, static_cast<uint16_t>(count - 1));
  }
}

// Stores EmptyMovieString into a word and raises it.
inline void StoreEmpty(uint8_t* base, Ref ref) {
  kStringOf.Store(base, ref, kEmptyMovieString);
  Raise(base, kEmptyMovieString);
}

// A block for `room` bytes of text, stored in the word: refCount 1, capacity = size - 9; length,
// hash and text are left to the caller.
inline Str Allocate(PPCContext& ctx, uint8_t* base, Ref ref, uint32_t room) {
  const uint32_t size = (room + 12) & ~3u;
  const Str s(
      rex::ppc::Call(ctx, base, sub_8242BB48, rex::LoadU32(base, kGeneralHeapWord), size).u32());
  kStringOf.Store(base, ref, s);
  kStringRefCount.Store(base, s, 1);
  kStringCapacity.Store(base, s, static_cast<uint16_t>(size - kStringOverhead));
  return s;
}

// Overlap-safe copy of guest bytes.
inline void MoveBytes(uint8_t* base, uint32_t dest, uint32_t src, uint32_t size) {
  if (size != 0 && dest != src)
    std::memmove(rex::GuestToHost(base, dest), rex::GuestToHost(base, src), size);
}

inline uint32_t TextLength(const uint8_t* base, uint32_t text) {
  uint32_t n = 0;
  while (rex::LoadU8(base, text + n) != 0) ++n;
  return n;
}

// 32-bit FNV-1a over the bytes up to the NUL, A..Z folded to lower case and every byte widened
// as a signed value; the low 16 bits, 0 replaced by 0x4567.
inline uint16_t NameHash(const uint8_t* base, uint32_t text) {
  uint32_t state = 0x811C9DC5u;
  for (uint32_t p = text;; ++p) {
    uint8_t byte = rex::LoadU8(base, p);
    if (byte == 0) break;
    if (byte >= 'A' && byte <= 'Z') byte |= 0x20;
    state = (state ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)))) *
            0x01000193u;
  }
  const uint16_t hash = static_cast<uint16_t>(state);
  return hash == 0 ? kZeroHashStandIn : hash;
}

// The reshape core: leaves the word holding an unshared record whose text begins with the `keep`
// bytes that stood at `offset`, with room for `room` bytes and length `new_length`.
inline void Reshape(PPCContext& ctx, uint8_t* base, Ref ref, uint32_t room, uint32_t offset,
                    uint32_t keep, bool terminate, uint32_t new_length) {
  const Str s = StringOf(base, ref);
  // The empty string is never edited in place, whatever its count.
  if (kStringRefCount.Load(base, s) == 1 && room <= kStringCapacity.Load(base, s) &&
      s != kEmptyMovieString) {
    if (offset != 0) MoveBytes(base, TextOf(s), TextOf(s) + offset, keep);
    kStringLength.Store(base, s, static_cast<uint16_t>(new_length));
    kStringHash.Store(base, s, 0);
    if (terminate) rex::StoreU8(base, TextOf(s) + new_length, 0);
    return;
  }
  if (room == 0) {
    StoreEmpty(base, ref);
  } else {
    const Str fresh = Allocate(ctx, base, ref, room + (room >> 3));
    kStringLength.Store(base, fresh, static_cast<uint16_t>(new_length));
    kStringHash.Store(base, fresh, 0);
    MoveBytes(base, TextOf(fresh), TextOf(s) + offset, keep);
    if (terminate) rex::StoreU8(base, TextOf(fresh) + new_length, 0);
  }
  Release(ctx, base, s);
}

}  // namespace pim::strings
