// Offset fix-ups of data images loaded into guest memory and used in place: every link inside
// an image is stored as a 32-bit offset, and its fix-up turns each such word into a guest address
// by adding a base (the image, the record holding the word, or the word's own address). Each
// runs once per load; the images are trusted (no count or offset is checked against the loaded
// size).
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

// Adds `origin` to the word at `address`; returns the new value.
uint32_t Rebase(uint8_t* base, uint32_t address, uint32_t origin) {
  const uint32_t value = origin + LoadU32(base, address);
  StoreU32(base, address, value);
  return value;
}

// The name table image fixed at start-up: 40-byte groups, each with 72-byte sets of 24-byte
// items, and a second table of 24-byte records.
struct NameTableImage;
constexpr uint32_t kGroups = 4;  // offset from the image
constexpr Field<NameTableImage, uint32_t> kGroupCount{8};
constexpr uint32_t kSecondTable = 12;  // offset from this word itself
constexpr Field<NameTableImage, int32_t> kSecondCount{16};
constexpr uint32_t kGroupSize = 40;  // +0 sets (offset from the group), +4 set count
constexpr uint32_t kSetSize = 72;    // +56 items (offset from the set)
constexpr uint32_t kSetItems = 56;
constexpr uint32_t kSecondRecordSize = 24;  // +0 an offset from the record

// The link-graph section of the world data: six image-relative words, the 16-byte node records
// (count +4, array +28) and the 8-byte records (count +24, array +44).
struct LinkGraphSection;
constexpr Field<LinkGraphSection, int32_t> kNodeCount{4};
constexpr Field<LinkGraphSection, int32_t> kPairCount{24};
constexpr uint32_t kSectionWords[] = {28, 32, 36, 40, 44, 48};
constexpr uint32_t kNodes = 28;
constexpr uint32_t kPairs = 44;
constexpr uint32_t kNodeSize = 16;  // +0, +4, +8 offsets from the node
constexpr uint32_t kPairSize = 8;   // +0 an offset from the record

// An element of the world data file whose word +4 is an offset from the element.
struct LinkedElement;
constexpr Field<LinkedElement, uint32_t> kElementLink{4};
constexpr uint32_t kNoLink = 0xFFFFFFFF;

}  // namespace

// Name table image: r3 = image.
PPC_FUNC_IMPL(__imp__sub_822D4488) {
  const GuestRef<NameTableImage> image(ctx.r3.u32);
  const uint32_t groups = Rebase(base, image + kGroups, image.address());
  const uint32_t group_count = kGroupCount.Load(base, image);
  for (uint32_t g = 0; g < group_count; ++g) {
    const uint32_t group = groups + kGroupSize * g;
    const uint32_t sets = Rebase(base, group, group);
    const uint32_t set_count = LoadU32(base, group + 4);
    for (uint32_t s = 0; s < set_count; ++s) {
      const uint32_t set = sets + kSetSize * s;
      Rebase(base, set + kSetItems, set);
    }
  }
  const uint32_t records = Rebase(base, image + kSecondTable, image + kSecondTable);
  const int32_t record_count = kSecondCount.Load(base, image);
  for (int32_t i = 0; i < record_count; ++i) {
    const uint32_t record = records + kSecondRecordSize * static_cast<uint32_t>(i);
    Rebase(base, record, record);
  }
}

// Link-graph section: r3 = section.
PPC_FUNC_IMPL(__imp__sub_822D3110) {
  const GuestRef<LinkGraphSection> section(ctx.r3.u32);
  for (const uint32_t word : kSectionWords) Rebase(base, section + word, section.address());
  const uint32_t nodes = LoadU32(base, section + kNodes);
  const int32_t node_count = kNodeCount.Load(base, section);
  for (int32_t i = 0; i < node_count; ++i) {
    const uint32_t node = nodes + kNodeSize * static_cast<uint32_t>(i);
    for (const uint32_t word : {0u, 4u, 8u}) Rebase(base, node + word, node);
  }
  const uint32_t pairs = LoadU32(base, section + kPairs);
  const int32_t pair_count = kPairCount.Load(base, section);
  for (int32_t i = 0; i < pair_count; ++i) {
    const uint32_t pair = pairs + kPairSize * static_cast<uint32_t>(i);
    Rebase(base, pair, pair);
  }
}

// Element link where 0xFFFFFFFF means none: r3 = element. The word becomes 0 or the element's
// address plus the stored offset (a stored 0 links the element to itself).
PPC_FUNC_IMPL(__imp__sub_822D4E60) {
  const GuestRef<LinkedElement> element(ctx.r3.u32);
  const uint32_t offset = kElementLink.Load(base, element);
  kElementLink.Store(base, element, offset == kNoLink ? 0 : element + offset);
}

// Element link where 0 means none: r3 = element. A non-zero word gains the element's address.
PPC_FUNC_IMPL(__imp__sub_822D6308) {
  const GuestRef<LinkedElement> element(ctx.r3.u32);
  const uint32_t offset = kElementLink.Load(base, element);
  if (offset != 0) kElementLink.Store(base, element, element + offset);
}
