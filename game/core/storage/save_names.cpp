#include "game/core/storage/save_names.h"

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace storage_service {

namespace {
constexpr uint32_t kEscapeFormat = 0x8207BEC0;  // one integer, six characters out
constexpr uint32_t kEscapeLength = 6;
constexpr uint16_t kBackslash = 92, kLowerX = 0x78;
}  // namespace

void EscapeSaveName(PPCContext& ctx, uint8_t* base, uint32_t dest, uint32_t src,
                    uint32_t capacity) {
  if (capacity == 0) return;
  rex::ppc::GuestStackFrame frame(ctx, base, 64);
  const uint32_t scratch = frame.local();
  uint32_t at = 0;
  for (uint32_t i = 0;; ++i) {
    const uint16_t c = rex::LoadU16(base, src + 2 * i);
    if (c == 0) break;
    const bool escape =
        c > 255 || (c == kBackslash && rex::LoadU16(base, src + 2 * i + 2) == kLowerX);
    if (escape) {
      if (at + kEscapeLength + 1 > capacity) break;
      rex::ppc::Call(ctx, base, sub_8259D1B0, scratch, kEscapeFormat, static_cast<uint32_t>(c));
      for (uint32_t k = 0; k < kEscapeLength; ++k) {
        rex::StoreU8(base, dest + at + k, rex::LoadU8(base, scratch + k));
      }
      at += kEscapeLength;
    } else {
      if (at + 2 > capacity) break;
      rex::StoreU8(base, dest + at, static_cast<uint8_t>(c));
      ++at;
    }
  }
  rex::StoreU8(base, dest + at, 0);
}

void CopyWideName(uint8_t* base, uint32_t dest, uint32_t src, uint32_t units) {
  uint32_t i = 0;
  for (; i + 1 < units; ++i) {
    const uint16_t c = src ? rex::LoadU16(base, src + 2 * i) : 0;
    if (c == 0) break;
    rex::StoreU16(base, dest + 2 * i, c);
  }
  rex::StoreU16(base, dest + 2 * i, 0);
}

void CopyNarrowName(uint8_t* base, uint32_t dest, uint32_t src, uint32_t size) {
  uint32_t i = 0;
  for (; i + 1 < size; ++i) {
    const uint8_t c = src ? rex::LoadU8(base, src + i) : 0;
    if (c == 0) break;
    rex::StoreU8(base, dest + i, c);
  }
  rex::StoreU8(base, dest + i, 0);
}

namespace {
int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

void UnescapeSaveName(uint8_t* base, uint32_t dest, uint32_t src, uint32_t units) {
  if (units == 0) return;
  uint32_t out = 0;
  for (uint32_t i = 0; out + 1 < units;) {
    const uint8_t c = rex::LoadU8(base, src + i);
    if (c == 0) break;
    uint32_t value = 0;
    bool escape = c == kBackslash && rex::LoadU8(base, src + i + 1) == kLowerX;
    for (uint32_t k = 0; escape && k < 4; ++k) {
      const int digit = HexDigit(rex::LoadU8(base, src + i + 2 + k));
      if (digit < 0) escape = false;
      value = value << 4 | static_cast<uint32_t>(digit);
    }
    if (escape) {
      rex::StoreU16(base, dest + 2 * out, static_cast<uint16_t>(value));
      i += 6;
    } else {
      rex::StoreU16(base, dest + 2 * out, c);
      i += 1;
    }
    ++out;
  }
  rex::StoreU16(base, dest + 2 * out, 0);
}

}  // namespace storage_service
