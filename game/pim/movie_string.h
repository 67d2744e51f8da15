// MovieString: the movie runtime's shared, counted, copy-on-write text record on the general
// heap, and MovieStringRef, the word that holds one. The text is UTF-8; lengths count bytes.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace pim {

struct MovieString;     // u16 refCount, u16 length, u16 capacity, u16 hash, text from +8
struct MovieStringRef;  // a word holding a MovieString's address

constexpr rex::Field<MovieString, uint16_t> kStringRefCount{0};
constexpr rex::Field<MovieString, uint16_t> kStringLength{2};
constexpr rex::Field<MovieString, uint16_t> kStringCapacity{4};  // block size - 9
constexpr rex::Field<MovieString, uint16_t> kStringHash{6};      // 0 = not yet computed
constexpr uint32_t kStringText = 8;
constexpr uint32_t kStringOverhead = 9;  // header and the closing NUL

constexpr rex::Field<MovieStringRef, rex::GuestRef<MovieString>> kStringOf{0};

// The shared empty string of the data image; never allocated, never returned to the heap.
constexpr rex::GuestRef<MovieString> kEmptyMovieString{0x826A2098};

// Cached hash values: a computed hash is never 0; the empty text hashes to 0x9DC5.
constexpr uint16_t kZeroHashStandIn = 0x4567;

// The StringValue (kind 1) holds its MovieStringRef at +8.
constexpr uint32_t kStringValueString = 8;
constexpr uint32_t kStringValueSize = 16;

}  // namespace pim
