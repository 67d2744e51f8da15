// Names of saves on the worker side: a save's wide display name turned into a narrow file-system
// name (characters above 255, and a backslash before an 'x', become six-character escapes), and
// bounded copies of names into fixed fields.
#pragma once

#include <cstdint>

#include "rex/ppc/context.h"

namespace storage_service {

// Size of the destination the escaped name is written into.
constexpr uint32_t kEscapedNameSize = 256;

// Writes the escaped form of the UTF-16 name at `src` to `dest`, NUL-terminated, within
// `capacity` bytes: an item that would not fit with the terminator ends the name there.
void EscapeSaveName(PPCContext& ctx, uint8_t* base, uint32_t dest, uint32_t src, uint32_t capacity);
// Copies a NUL-terminated UTF-16 name into a field of `units` units, cut to fit.
void CopyWideName(uint8_t* base, uint32_t dest, uint32_t src, uint32_t units);
// Copies a NUL-terminated narrow name into a field of `size` bytes, cut to fit.
void CopyNarrowName(uint8_t* base, uint32_t dest, uint32_t src, uint32_t size);

// Units of the UTF-16 name fields the narrow names are converted into.
constexpr uint32_t kWideNameUnits = 32;

// Writes the UTF-16 form of the narrow name at `src` to `dest` within `units` units, terminator
// included: "\\x" and four lower-case hexadecimal digits stand for one unit, every other byte for
// itself.
void UnescapeSaveName(uint8_t* base, uint32_t dest, uint32_t src, uint32_t units);

}  // namespace storage_service
