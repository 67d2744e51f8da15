// The race world's data file (`SectionLayout`, also called the world data file) and the slot that
// loads it (`WorldDataSlot`): the file is stored position-independent and relocated in place once
// it is read; from then on its header tables hold guest addresses and every reader reaches it
// through the slot's word +4.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/memory/field.h"

namespace world_data {

// `WorldDataSlot` (24 bytes at 0x82CDED00): the step state machine that brings the file in.
struct WorldDataSlot {
  rex::be<uint8_t> loaded;     // set by the file reader when the image is in memory
  rex::be<uint8_t> relocated;  // 1 once the image has been relocated
  uint8_t unused2[2];
  rex::be<uint32_t> image;    // the memory block holding the image, 0 while none is granted
  rex::be<uint32_t> state;    // 1 or 56 start, 2 memory and read, 3 wait, 27 relocate, 28 in use
  rex::be<uint32_t> request;  // pending read request number, 0 = none
  rex::be<float> tuning1;
  rex::be<float> tuning2;
};
static_assert(sizeof(WorldDataSlot) == 24);
static_assert(offsetof(WorldDataSlot, image) == 4 && offsetof(WorldDataSlot, request) == 12 &&
              offsetof(WorldDataSlot, tuning2) == 20);

constexpr rex::GuestRef<WorldDataSlot> kWorldDataSlot{0x82CDED00};
// The word every reader of the world data loads: the relocated image's address.
constexpr uint32_t kWorldDataImage = 0x82CDED04;

constexpr uint32_t kSlotStateStart = 1;
constexpr uint32_t kSlotStateQueue = 2;
constexpr uint32_t kSlotStateWait = 3;
constexpr uint32_t kSlotStateRelocate = 27;
constexpr uint32_t kSlotStateInUse = 28;
constexpr uint32_t kSlotStateReleased = 56;

// Header of the `SectionLayout` image: table words (offsets from the image's start until the
// image is relocated, addresses after) and their counts.
struct SectionLayout;
template <typename T>
using FileField = rex::Field<SectionLayout, T>;
// Animated geometry entries (40 bytes each) and the list of those that step through names.
constexpr FileField<uint32_t> kAnimatedEntries{8};
constexpr FileField<int16_t> kStateEntryCount{12};
constexpr FileField<int16_t> kAnimatedCount{14};
constexpr FileField<uint32_t> kAnimatedIndexes{16};  // u16 indexes of entries of the +8 table
constexpr uint32_t kAnimatedEntrySize = 40;
constexpr FileField<int16_t> kBlockRelocationCount{52};  // handed to the section block relocation
constexpr FileField<int16_t> kRingLength{108};           // sections in the ring
constexpr FileField<uint32_t> kSectionEntries{112};      // 16 bytes each
constexpr uint32_t kSectionEntrySize = 16;
constexpr uint32_t kSectionDataOffset = 4;  // in the resident code-15 block
constexpr uint32_t kSectionDataSize = 12;

}  // namespace world_data
