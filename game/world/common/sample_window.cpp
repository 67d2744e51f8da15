// A racer's sample window record: three parallel tables of 256 entries and a window placed over
// them from the racer's motion, with the statistics of the samples inside a window.
#include <cmath>

#include "game/world/common/racer_state.h"
#include "rex/ppc/arith.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

struct SampleWindowRecord;
using WindowRef = GuestRef<SampleWindowRecord>;

constexpr uint32_t kEntries = 256;
constexpr rex::Field<SampleWindowRecord, GuestRef<PlayerRecord>> kWindowOwner{80};
constexpr uint32_t kFlagTable = 84;     // bytes
constexpr uint32_t kSampleTable = 340;  // bytes
constexpr uint32_t kValueTable = 596;   // u16
constexpr rex::Field<SampleWindowRecord, uint8_t> kWindowWidth{1108};
constexpr rex::Field<SampleWindowRecord, uint8_t> kWindowLow{1109};
constexpr rex::Field<SampleWindowRecord, uint8_t> kWindowHigh{1110};
constexpr uint8_t kSkippedFlag = 7;
constexpr uint8_t kEmptySample = 0xFF;
// Floats the reset sets: the first three of each of four rows, then four more.
constexpr uint32_t kResetFloats[] = {0, 4, 8, 16, 20, 24, 32, 36, 40, 48, 52, 56, 64, 68, 72, 76};

constexpr uint32_t kNeutral = 0x82000B30;
constexpr uint32_t kFillA = 0x8200ED58, kFillB = 0x8200ED50;  // f64
constexpr uint32_t kFillTest = 0x8200ED4C, kFillScale1 = 0x8200ED48, kFillScale2 = 0x8200ED44;
constexpr uint32_t kSampleScale = 0x8200ED38, kSampleOffset = 0x8200D5F0;
constexpr uint32_t kRow1Scale = 0x820063D4, kRow2Scale = 0x8202C4F8;
constexpr uint32_t kWidthScale = 0x825E24D0, kSpanScale = 0x82009594;
constexpr uint32_t kFrameAxis = 32;  // of the simulation object's frame

float SampleValue(const uint8_t* base, uint8_t sample) {
  return -std::fma(static_cast<float>(sample), LoadF32(base, kSampleScale),
                   -LoadF32(base, kSampleOffset));
}

float RowDot(const uint8_t* base, uint32_t row, const Vec3f& v) {
  const Vec3f r = LoadVec3(base, row);
  return r.x * v.x + r.y * v.y + r.z * v.z;
}

}  // namespace

// r3 = record, r4 = the racer's PlayerRecord: binds and empties the record. Answers 1.
PPC_FUNC_IMPL(__imp__sub_820A75D0) {
  const WindowRef record(ctx.r3.u32);
  kWindowOwner.Store(base, record, GuestRef<PlayerRecord>(ctx.r4.u32));
  const double select = static_cast<float>(LoadF64(base, kFillA) - LoadF32(base, kFillTest)) >= 0
                            ? LoadF64(base, kFillA)
                            : LoadF64(base, kFillB);
  const float x = static_cast<float>(static_cast<float>(select * LoadF32(base, kFillScale1)) *
                                     LoadF32(base, kFillScale2));
  const uint16_t fill = static_cast<uint16_t>(ppc::TruncToS32(x));
  for (uint32_t i = 0; i < kEntries; ++i) {
    StoreU8(base, record + kFlagTable + i, 0);
    StoreU8(base, record + kSampleTable + i, kEmptySample);
    StoreU16(base, record + kValueTable + 2 * i, fill);
  }
  const float neutral = LoadF32(base, kNeutral);
  for (uint32_t offset : kResetFloats) StoreF32(base, record + offset, neutral);
  kWindowWidth.Store(base, record, 0);
  kWindowLow.Store(base, record, 0);
  kWindowHigh.Store(base, record, 0);
  ctx.r3.u64 = 1;
}

// r3 = record: places the window from how the racer's body lies against its two rows.
PPC_FUNC_IMPL(__imp__sub_820A77E0) {
  const WindowRef record(ctx.r3.u32);
  const PlayerRef player = kWindowOwner.Load(base, record);
  const auto sim = kSimulationObject.Load(base, player);
  const uint32_t frame = LoadU32(base, sim + 516);
  const Vec3f v = LoadVec3(base, frame + kFrameAxis);
  const float p1 = RowDot(base, player + kSampleRow1, v);
  const float p2 = RowDot(base, player + kSampleRow2, v);
  const float m = kSampleWeightRow1.Load(base, player), h = kPulseScale.Load(base, player);
  const float w = m * (std::fabs(p1) * LoadF32(base, kRow1Scale)) +
                  h * (std::fabs(p2) * LoadF32(base, kRow2Scale));
  const float k3 = LoadF32(base, kWidthScale);
  const int32_t i1 = ppc::TruncToS32(w * k3);
  const int32_t j = ppc::TruncToS32(k3 * (w * LoadF32(base, kSpanScale)));
  const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(i1) + 129u);
  const int32_t below = static_cast<int32_t>(127u - static_cast<uint32_t>(i1));
  uint32_t high, low;
  if (n < static_cast<int32_t>(kEntries)) {
    if (below >= 0) {
      high = static_cast<uint32_t>(n);
      low = static_cast<uint32_t>(below);
    } else {
      high = static_cast<uint32_t>(j);
      low = 0;
    }
  } else {
    high = 255;
    low = 255u - static_cast<uint32_t>(j);
  }
  kWindowHigh.Store(base, record, static_cast<uint8_t>(high));
  kWindowLow.Store(base, record, static_cast<uint8_t>(low));
  kWindowWidth.Store(base, record, static_cast<uint8_t>(static_cast<uint32_t>(j) + 2));
}

// r3 = record, r4 = centre index, r5 = average out, r6 = maximum out, r7 = third out: the
// average and maximum of the converted samples in the window around the centre, skipping
// flagged entries; a window that leaves the table ends there.
PPC_FUNC_IMPL(__imp__sub_820A76B8) {
  const WindowRef record(ctx.r3.u32);
  const uint32_t centre = ctx.r4.u32, average = ctx.r5.u32, maximum = ctx.r6.u32;
  const uint32_t third = ctx.r7.u32;
  const uint32_t half = kWindowWidth.Load(base, record) >> 1;
  const float neutral = LoadF32(base, kNeutral);
  StoreF32(base, average, neutral);
  StoreF32(base, maximum, neutral);
  if (half == 0) {
    const float value = SampleValue(base, LoadU8(base, record + kSampleTable + centre));
    StoreF32(base, average, value);
    StoreF32(base, maximum, value);
    StoreF32(base, third, neutral);
    return;
  }
  uint32_t count = 0;
  for (int32_t k = -static_cast<int32_t>(half); k < static_cast<int32_t>(half); ++k) {
    const uint32_t index = centre + static_cast<uint32_t>(k);
    if (index > kEntries - 1) break;
    if (LoadU8(base, record + kFlagTable + index) == kSkippedFlag) continue;
    ++count;
    const float value = SampleValue(base, LoadU8(base, record + kSampleTable + index));
    StoreF32(base, average, LoadF32(base, average) + value);
    if (!(LoadF32(base, maximum) - value >= 0)) StoreF32(base, maximum, value);
  }
  StoreF32(base, average, LoadF32(base, average) / static_cast<float>(count));
  StoreF32(base, third, neutral);
}
