// A racer's lateral scan (`LateralScanBlock`, `PlayerRecord` +16304): the road's cross-section
// at the racer and 256 bins across it into which nearby road pieces are marked.
#pragma once

#include <cstdint>

#include "game/world/racers/player_record.h"
#include "rex/memory/field.h"

namespace lateral_scan {

struct LateralScanBlock;
using ScanRef = rex::GuestRef<LateralScanBlock>;
template <typename T>
using ScanField = rex::Field<LateralScanBlock, T>;
constexpr rex::SubRecord<race_world::PlayerRecord, LateralScanBlock> kLateralScan{16304};

constexpr uint32_t kFirstEdge = 0;    // P1
constexpr uint32_t kSecondEdge = 16;  // P2
constexpr uint32_t kPosition = 32;
constexpr uint32_t kDirection = 48;  // d, unit, across the road
constexpr ScanField<float> kRoadWidth{64};
constexpr ScanField<float> kBeyondFirst{68};   // (P1 - position) . d
constexpr ScanField<float> kBeyondSecond{72};  // (position - P2) . d
constexpr ScanField<race_world::PlayerRef> kScanOwner{80};
constexpr uint32_t kBinKinds = 84;     // 256 bytes
constexpr uint32_t kBinLevels = 340;   // 256 bytes
constexpr uint32_t kBinSeconds = 596;  // 256 s16
constexpr uint32_t kBins = 256;
constexpr int32_t kOwnBin = 128;

// Bins per unit of lateral length.
constexpr uint32_t kBinsPerUnit = 0x825E24D0;

}  // namespace lateral_scan
