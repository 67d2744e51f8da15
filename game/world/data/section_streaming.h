// Section streaming: the ring of world sections is kept loaded around each view in a sliding
// window (`ViewSectionRecord`), whose blocks are items of codes 7 and 8 handed out by the
// `SectionSlotPool`.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"
#include "rex/ppc/arith.h"

namespace sections {

// `SectionSlotPool` (guest 0x82CDF2A0; also called the segment slot table): which items of codes
// 7 and 8 are handed out, and the preparation of the section data.
struct SectionSlotPool;
using PoolRef = rex::GuestRef<SectionSlotPool>;
template <typename T>
using PoolField = rex::Field<SectionSlotPool, T>;
constexpr PoolRef kSectionSlotPool{0x82CDF2A0};
constexpr PoolField<uint32_t> kPreparationJob{0};
constexpr PoolField<uint8_t> kRebuildRequest{4};
constexpr PoolField<uint8_t> kHold{5};           // while set the section pump loads nothing
constexpr PoolField<uint32_t> kResidentData{8};  // the code-15 block
constexpr PoolField<uint64_t> kPreparationValue{16};
constexpr uint32_t kCode7Slots = 24;  // u32 handles, kCode7SlotCapacity of them
constexpr uint32_t kCode8Slots = 100;
constexpr uint32_t kCode7SlotCapacity = 19;
constexpr uint32_t kCode8SlotCapacity = 35;
constexpr PoolField<int32_t> kCode7Count{240};
constexpr PoolField<int32_t> kCode8Count{244};
constexpr PoolField<uint32_t> kPreparationState{248};

// `ViewSectionRecord` (704 bytes, one per view at 0x82CDED20; also called a geometry block
// record): the window of section blocks around the view's position on the ring.
struct ViewSectionRecord;
using WindowRef = rex::GuestRef<ViewSectionRecord>;
template <typename T>
using WindowField = rex::Field<ViewSectionRecord, T>;
constexpr uint32_t kViewSectionRecords = 0x82CDED20;
constexpr uint32_t kViewSectionRecordSize = 704;
constexpr uint32_t kWindowPositions = 0x82CDF3A0;  // u32 ring position per window number
constexpr WindowField<int32_t> kList7Position{0};
constexpr WindowField<int32_t> kList8Position{4};
constexpr WindowField<int32_t> kList7Length{8};
constexpr WindowField<int32_t> kList8Length{12};
constexpr WindowField<uint32_t> kWindowState{16};
constexpr WindowField<uint32_t> kLoadingEntry{20};
constexpr WindowField<uint8_t> kStartFlag{24};
constexpr WindowField<uint8_t> kWindowRebuild{25};
constexpr WindowField<uint32_t> kWindowNumber{28};
constexpr WindowField<int32_t> kShift7{32};
constexpr WindowField<int32_t> kShift8{36};
constexpr uint32_t kProgressCounters = 40;  // four s32, each waited on against +16 further on
constexpr uint32_t kRequestCounters = 56;
constexpr WindowField<int32_t> kProgress7{48};
constexpr WindowField<int32_t> kProgress8{52};
constexpr WindowField<int32_t> kRequest7{64};
constexpr WindowField<int32_t> kRequest8{68};
constexpr WindowField<int32_t> kWord72{72};
constexpr WindowField<int32_t> kLoadingSlot{76};
constexpr WindowField<uint32_t> kPumpStep{80};
constexpr WindowField<uint32_t> kList7LoadStep{84};
constexpr WindowField<uint32_t> kList8LoadStep{88};
constexpr WindowField<uint8_t> kFilled{92};
constexpr WindowField<uint8_t> kFilled7{93};
constexpr WindowField<uint8_t> kFilled8{94};
constexpr WindowField<uint8_t> kRequestPending{95};
constexpr WindowField<uint8_t> kForwards{96};
constexpr WindowField<int32_t> kChosen7{100};
constexpr WindowField<int32_t> kTarget8{104};
constexpr WindowField<int32_t> kRingBehind7{108};
constexpr WindowField<int32_t> kRingBehind8{112};
constexpr WindowField<int32_t> kRingAhead7{116};
constexpr WindowField<int32_t> kRingAhead8{120};
constexpr uint32_t kWindowScratch = 128;    // 136 bytes
constexpr uint32_t kNeighbourTables = 352;  // three of 72 bytes
constexpr uint32_t kList7Handles = 568;
constexpr uint32_t kList8Handles = 608;
constexpr WindowField<uint32_t> kCurrentBlock0{680};
constexpr WindowField<uint32_t> kCurrentBlock1{684};
constexpr WindowField<uint32_t> kWord688{688};
constexpr WindowField<float> kTargetCloseness{692};
constexpr WindowField<uint32_t> kLoadCountdown{700};

// Residue of x modulo n in 0..n-1 (for a negative x, n less the residue of -x, modulo n again);
// a zero n reaches the guest's divide trap.
inline int32_t Wrap(int32_t x, int32_t n) {
  if (x >= 0) return x - rex::ppc::DivS32(x, n) * n;
  const int32_t r = n - (-x - rex::ppc::DivS32(-x, n) * n);
  return r - rex::ppc::DivS32(r, n) * n;
}

// A streamed section block is ready when its first word holds this.
constexpr uint32_t kBlockReady = 2;

}  // namespace sections
