// The linked entry pool (`LinkedEntryPool`, one static record at 0x82CD84E0, kind handler 2 of
// the world set-up record): up to 96 world entries of the highest kind range, each tied to an
// entry of the simulation's id table through a 20-byte link record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/memory/field.h"

namespace linked_entry_pool {

constexpr uint32_t kSlots = 96;
constexpr uint32_t kEntrySize = 80;  // laid out as the object slot pool's entries
constexpr uint32_t kRecordSize = 64;
constexpr uint32_t kLinkSize = 20;  // word +0: simulation id, -1 for none

struct LinkedEntryPool {
  rex::be<uint32_t> class_table;
  rex::be<uint32_t> entries;  // +16
  rex::be<uint32_t> records;  // +7696
  rex::be<uint32_t> capacity;
  uint8_t entry_bytes[kSlots][kEntrySize];
  uint8_t record_bytes[kSlots][kRecordSize];
  uint8_t link_bytes[kSlots][kLinkSize];
  rex::be<uint16_t> first_kind;
  rex::be<uint16_t> last_kind;
  rex::be<uint32_t> occupied[3];  // bit s mod 32 of word s / 32 while slot s is in use
};
static_assert(offsetof(LinkedEntryPool, entry_bytes) == 16);
static_assert(offsetof(LinkedEntryPool, record_bytes) == 7696);
static_assert(offsetof(LinkedEntryPool, link_bytes) == 13840);
static_assert(offsetof(LinkedEntryPool, first_kind) == 15760);
static_assert(offsetof(LinkedEntryPool, occupied) == 15764);

constexpr rex::GuestRef<LinkedEntryPool> kLinkedEntryPool{0x82CD84E0};

}  // namespace linked_entry_pool
