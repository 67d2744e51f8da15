// Shared steps of the static initialisers and exit destructors that give the game's globals
// their start values. Every initialiser is one of a few families (float copy, sum, difference,
// product, quotient, expression; word, half-word and byte stores; fills; 8-byte copies;
// construction of one object or of an array through the runtime's array iterator; exit
// registration), and each family is written once here.
//
// Operands are guest addresses: an image constant or a global set by an earlier initialiser is
// read from guest memory at every use, never kept in our source. Arithmetic is IEEE single
// precision, one rounding per step; only the Fused* steps round once for a multiply and an add.
#pragma once

#include <cmath>
#include <cstdint>

#include "rex/kernel/critical_section.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

namespace globals {

// The float at a guest address (an image constant or an earlier initialiser's global).
inline float F(const uint8_t* base, uint32_t address) { return rex::LoadF32(base, address); }

// --- float families -------------------------------------------------------------------------

// Copies one 32-bit word unchanged: a float bit for bit (a NaN's payload included).
inline void CopyWord(uint8_t* base, uint32_t global, uint32_t source) {
  rex::StoreU32(base, global, rex::LoadU32(base, source));
}
inline void CopyFloat(uint8_t* base, uint32_t global, uint32_t source) {
  CopyWord(base, global, source);
}

// Copies `count` consecutive floats bit for bit, lowest address first.
inline void CopyFloats(uint8_t* base, uint32_t global, uint32_t source, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) CopyFloat(base, global + 4 * k, source + 4 * k);
}

inline void StoreFloat(uint8_t* base, uint32_t global, float value) {
  rex::StoreF32(base, global, value);
}

inline void StoreSum(uint8_t* base, uint32_t global, uint32_t a, uint32_t b) {
  StoreFloat(base, global, F(base, a) + F(base, b));
}

inline void StoreDifference(uint8_t* base, uint32_t global, uint32_t a, uint32_t b) {
  StoreFloat(base, global, F(base, a) - F(base, b));
}

inline void StoreProduct(uint8_t* base, uint32_t global, uint32_t a, uint32_t b) {
  StoreFloat(base, global, F(base, a) * F(base, b));
}

inline void StoreQuotient(uint8_t* base, uint32_t global, uint32_t a, uint32_t b) {
  StoreFloat(base, global, F(base, a) / F(base, b));
}

// a·b + c with one rounding (a fused multiply-add).
inline float FusedMultiplyAdd(float a, float b, float c) { return std::fmaf(a, b, c); }

// a·b − c with one rounding (a fused multiply-subtract).
inline float FusedMultiplySubtract(float a, float b, float c) { return std::fmaf(a, b, -c); }

// c − a·b with one rounding (the product subtracted from c in one fused step).
inline float FusedSubtractProduct(float c, float a, float b) { return std::fmaf(-a, b, c); }

// --- word stores and fills ------------------------------------------------------------------

inline void StoreWord(uint8_t* base, uint32_t global, uint32_t value) {
  rex::StoreU32(base, global, value);
}

inline void StoreHalf(uint8_t* base, uint32_t global, uint16_t value) {
  rex::StoreU16(base, global, value);
}

inline void StoreByte(uint8_t* base, uint32_t global, uint8_t value) {
  rex::StoreU8(base, global, value);
}

// Sets the word at offset 0 (a virtual-table word) of each of `count` elements of an array.
inline void StoreWordEvery(uint8_t* base, uint32_t array, uint32_t element_size, uint32_t count,
                           uint32_t value) {
  for (uint32_t k = 0; k < count; ++k) StoreWord(base, array + element_size * k, value);
}

// Sets the byte at offset 0 of each of `count` records of `record_size` bytes.
inline void StoreByteEvery(uint8_t* base, uint32_t first, uint32_t record_size, uint32_t count,
                           uint8_t value) {
  for (uint32_t k = 0; k < count; ++k) StoreByte(base, first + record_size * k, value);
}

// Sets `count` consecutive words to one value.
inline void FillWords(uint8_t* base, uint32_t global, uint32_t count, uint32_t value) {
  for (uint32_t k = 0; k < count; ++k) StoreWord(base, global + 4 * k, value);
}

// Sets `count` consecutive words to the float constant at `source`, bit for bit.
inline void FillFloat(uint8_t* base, uint32_t global, uint32_t count, uint32_t source) {
  FillWords(base, global, count, rex::LoadU32(base, source));
}

// Copies the 8 bytes at `source` to `global`.
inline void Copy8(uint8_t* base, uint32_t global, uint32_t source) {
  rex::StoreU64(base, global, rex::LoadU64(base, source));
}

// --- construction and exit registration -----------------------------------------------------

// Runs the guest function at `constructor` on every element of an array, in ascending address
// order, through the runtime's array iterator.
inline void ConstructArray(PPCContext& ctx, uint8_t* base, uint32_t array, uint32_t element_size,
                           uint32_t count, uint32_t constructor) {
  rex::ppc::Call(ctx, base, sub_82097220, array, element_size, count, constructor);
}

// Appends the guest function at `destructor` to the exit list (atexit); its answer is not used.
inline void RegisterExit(PPCContext& ctx, uint8_t* base, uint32_t destructor) {
  rex::ppc::Call(ctx, base, sub_8259E020, destructor);
}

// Sets up a static heap's state with the arguments every static heap uses: no region yet, size 0,
// releasable, no release function.
inline void SetUpHeapState(PPCContext& ctx, uint8_t* base, uint32_t state) {
  rex::ppc::Call(ctx, base, sub_82400230, state, 0u, 0u, 1u, 0u, 0u, 0u);
}

// Releases the movie runtime string reference held in the word at `reference` (0: no string):
// the string's 16-bit count at +0 drops by one, and at 0 its block (the 16-bit size at +4 plus 9
// bytes) goes back to the movie runtime's heap. The word itself is left as it is.
inline void ReleaseStringReference(PPCContext& ctx, uint8_t* base, uint32_t reference) {
  constexpr uint32_t kMovieHeapWord = 0x82D397F8;
  const uint32_t string = rex::LoadU32(base, reference);
  if (string == 0) return;
  const uint16_t count = static_cast<uint16_t>(rex::LoadU16(base, string) - 1);
  rex::StoreU16(base, string, count);
  if (count != 0) return;
  const uint32_t size = rex::LoadU16(base, string + 4) + 9u;
  rex::ppc::Call(ctx, base, sub_8242BCD0, rex::LoadU32(base, kMovieHeapWord), string, size);
}

// Initialises the critical section at `section` and registers its exit destructor.
inline void SetUpLock(PPCContext& ctx, uint8_t* base, uint32_t section, uint32_t destructor) {
  rex::ppc::Call(ctx, base, __imp__RtlInitializeCriticalSection, section);
  RegisterExit(ctx, base, destructor);
}

}  // namespace globals
