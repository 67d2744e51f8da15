// Choice of the free gap beside the racer from its lateral scan: the gaps on both sides of the
// racer's bin window, their occupancy, the side taken, and from it the target point ahead, the
// unit direction and time to it, and the class value.
#include <cmath>

#include "game/world/stream/lateral_scan.h"
#include "rex/ppc/arith.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace lateral_scan;

namespace {

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kLevelScale = 0x8200ED38;
constexpr uint32_t kSecondScale = 0x8200ED40;
constexpr uint32_t kBinWidth = 0x8202C4F0;
constexpr uint32_t kFullBin = 0x8200D5F0;
constexpr uint32_t kFreeLevel = 0x82009594;
constexpr uint32_t kShort = 0x8200D594;
constexpr uint32_t kNear = 0x8200F9B8;
constexpr uint32_t kNearDistance = 0x82010C40;  // double
constexpr uint32_t kMeasureStart = 0x8200D5F4;
constexpr uint32_t kSlowInput = 0x8200F984;
constexpr uint32_t kClassBounds[3] = {0x8200F990, 0x8200F9A8, 0x8200F9A0};
constexpr uint32_t kFractionLow = 0x8200D878, kFractionHigh = 0x8200F980;
constexpr uint32_t kRsqrtOne = 0x8200ED18, kRsqrtHalf = 0x8200ED20;
constexpr uint32_t kDistanceDivisor = 0x8276F958;
constexpr uint32_t kClassValues[5] = {0x8276F944, 0x8276F948, 0x8276F94C, 0x8276F950, 0x8276F954};

// Block fields.
constexpr uint32_t kWindowWidth = 1108, kWindowStart = 1109, kWindowEnd = 1110;
constexpr uint32_t kTarget = 1120, kTargetDirection = 1136, kTargetTime = 1156, kClassValue = 1160,
                   kInput = 1164, kLowMean = 1168, kHighMean = 1172, kLowSum = 1176,
                   kHighSum = 1180, kFallbackRecord = 1184, kScanPlayer = 1188, kSide = 1196,
                   kHighCentre = 1197, kLowCentre = 1198;
constexpr uint32_t kFallbackValue = 464;

// Racer record fields.
constexpr uint32_t kForward = 15760, kLateral = 15776;
constexpr uint32_t kPreferredSide = 16052, kSideMode = 16056, kSideWord = 16060;
constexpr uint32_t kSimSpeed = 188, kSimTransform = 516;

struct V3 {
  float x, y, z;
};
V3 Load3(const uint8_t* base, uint32_t a) {
  return {LoadF32(base, a), LoadF32(base, a + 4), LoadF32(base, a + 8)};
}

}  // namespace

// Gap and target choice from the lateral scan. r3 = scan block.
PPC_FUNC_IMPL(__imp__sub_820C0FB0) {
  const uint32_t scan = ctx.r3.u32;
  const uint32_t player = LoadU32(base, scan + kScanPlayer);
  const float zero = LoadF32(base, kZero);
  const float level_scale = LoadF32(base, kLevelScale), second_scale = LoadF32(base, kSecondScale);
  const float bin_width = LoadF32(base, kBinWidth), full = LoadF32(base, kFullBin);
  const float free_level = LoadF32(base, kFreeLevel);
  auto a = [&](int32_t i) {
    return level_scale * LoadU8(base, scan + kBinLevels + static_cast<uint32_t>(i));
  };
  auto b = [&](int32_t i) {
    return second_scale * static_cast<float>(static_cast<int16_t>(
                              LoadU16(base, scan + kBinSeconds + 2 * static_cast<uint32_t>(i))));
  };
  auto kind = [&](int32_t i) { return LoadU8(base, scan + kBinKinds + static_cast<uint32_t>(i)); };
  const int32_t n = LoadU8(base, scan + kWindowWidth);
  const int32_t start = LoadU8(base, scan + kWindowStart), end = LoadU8(base, scan + kWindowEnd);

  const uint32_t side_mode = LoadU32(base, player + kSideMode);
  const uint32_t preferred =
      LoadU32(base, player + kSideWord) == 0 && (side_mode == 1 || side_mode == 2)
          ? LoadU32(base, player + kPreferredSide)
          : 0;

  float min_a = a(start), min_b = b(start);
  for (int32_t i = start + 1; i <= end; ++i) {
    if (a(i) < min_a) min_a = a(i);
    if (b(i) < min_b) min_b = b(i);
  }
  auto first_threshold = [&] {
    const float t = min_a - bin_width;
    return zero > t ? zero : t;
  };
  // Low side: extend below the window while the levels stay above the threshold.
  float thr = first_threshold(), prev = min_a;
  int32_t low_left = 0;
  for (int32_t i = start; i >= 1; --i) {
    if (thr > a(i)) {
      low_left = i + 1;
      break;
    }
    if (a(i) >= prev) {
      thr = a(i) - bin_width;
      prev = a(i);
    }
  }
  int32_t low_right = end;
  if (low_left >= end) {
    low_right = low_left;
  } else {
    for (int32_t h = low_left; h < end; ++h) {
      if (thr > a(h)) {
        low_right = h - 1;
        break;
      }
    }
  }
  const int32_t low_mid = (low_left + low_right) / 2;
  const int32_t c_low = low_mid <= 1 ? 1 : low_mid > 254 ? 255 : low_mid;

  // High side: the same above the window.
  thr = first_threshold();
  prev = min_a;
  int32_t high_right = 255;
  if (end != 255) {
    for (int32_t r = end; r <= 254; ++r) {
      if (thr > a(r)) {
        high_right = r - 1;
        break;
      }
      if (a(r) >= prev) {
        thr = a(r) - bin_width;
        prev = a(r);
      }
    }
  }
  int32_t high_left = start;
  if (high_right <= start) {
    high_left = high_right;
  } else {
    for (int32_t j = high_right; j > start; --j) {
      if (thr > a(j)) {
        high_left = j + 1;
        break;
      }
    }
  }
  const int32_t high_mid = (high_right + high_left) / 2;
  const int32_t c_high = high_mid <= 0 ? 0 : high_mid > 254 ? 255 : high_mid;

  // Occupancy over N bins from a centre; bins past the last one are not counted.
  auto mean_from = [&](int32_t from) {
    float sum = zero;
    for (int32_t j = 0; j < n && from + j < static_cast<int32_t>(kBins); ++j)
      sum = sum + (full - a(from + j));
    return sum / static_cast<float>(n);
  };
  auto side_sum = [&](int32_t from, int32_t to) {
    float sum = zero;
    for (int32_t i = from; i <= to; ++i) {
      if (a(i) < free_level) sum = sum + (full - a(i));
    }
    return sum;
  };
  const float m1 = mean_from(c_low), m2 = mean_from(c_high);
  const float s_low = side_sum(c_low, start), s_high = side_sum(end, c_high);
  StoreF32(base, scan + kLowMean, m1);
  StoreF32(base, scan + kHighMean, m2);
  StoreF32(base, scan + kLowSum, s_low);
  StoreF32(base, scan + kHighSum, s_high);
  float occupied = zero;
  for (int32_t j = 0; j < n && start + j < static_cast<int32_t>(kBins); ++j) {
    const uint8_t k = kind(start + j);
    if (k == 2 || k == 3 || k == 4) occupied = occupied + (full - a(start + j));
  }
  const float fraction = occupied / (full * static_cast<float>(n));

  bool high;
  if (m2 != full && preferred == 4) {
    high = true;
  } else if (m2 != full && m1 == full) {
    high = true;
  } else if (c_low == end) {
    high = true;
  } else if (m1 != full && preferred == 2) {
    high = false;
  } else if (m1 != full && m2 == full) {
    high = false;
  } else if (c_high == start) {
    high = false;
  } else {
    high = !(m1 + s_low < m2 + s_high);
  }
  StoreU8(base, scan + kSide, high ? 2 : 1);
  StoreU8(base, scan + kLowCentre, static_cast<uint8_t>(c_low));
  StoreU8(base, scan + kHighCentre, static_cast<uint8_t>(c_high));

  const uint32_t sim =
      race_world::kSimulationObject.Load(base, race_world::PlayerRef(player)).address();
  // A racer without a simulation record has no position to aim from: the target stays.
  if (sim == 0) return;
  const int32_t bins_across = high ? start - c_high : end - c_low;
  const float s = static_cast<float>(bins_across) * bin_width;
  const V3 lt = Load3(base, player + kLateral), fw = Load3(base, player + kForward);
  const V3 o = {s * lt.x, s * lt.y, s * lt.z};
  const float t = (min_b / LoadF32(base, kDistanceDivisor)) * free_level;
  const float f = t > LoadF32(base, kNear) ? t : static_cast<float>(LoadF64(base, kNearDistance));
  const uint32_t transform = LoadU32(base, sim + kSimTransform);
  const V3 pos = Load3(base, transform + 48);
  const V3 target = {(pos.x + f * fw.x) + o.x, o.y + (pos.y + f * fw.y), (pos.z + f * fw.z) + o.z};
  StoreF32(base, scan + kTarget, target.x);
  StoreF32(base, scan + kTarget + 4, target.y);
  StoreF32(base, scan + kTarget + 8, target.z);

  const int32_t q = (end - start) / 4;
  const int32_t lo = start + q, hi = end - q;
  bool classed = false;
  if (lo < hi) {
    float m = LoadF32(base, kMeasureStart);
    const bool slow = LoadF32(base, scan + kInput) < LoadF32(base, kSlowInput);
    for (int32_t i = lo; i < hi; ++i) {
      if ((slow || kind(i) != 6) && b(i) < m) m = b(i);
    }
    for (uint32_t c = 0; c < 3 && !classed; ++c) {
      if (m < LoadF32(base, kClassBounds[c])) {
        StoreU32(base, scan + kClassValue, LoadU32(base, kClassValues[c]));
        classed = true;
      }
    }
  }
  if (!classed) {
    uint32_t value;
    if (fraction <= LoadF32(base, kFractionLow)) {
      value = LoadU32(base, LoadU32(base, scan + kFallbackRecord) + kFallbackValue);
    } else if (fraction > LoadF32(base, kFractionHigh)) {
      value = LoadU32(base, kClassValues[3]);
    } else {
      value = LoadU32(base, kClassValues[4]);
    }
    StoreU32(base, scan + kClassValue, value);
  }

  V3 v = {target.x - pos.x, target.y - pos.y, target.z - pos.z};
  auto squared = [](const V3& w) {
    const float xx = w.x * w.x, yy = w.y * w.y, zz = w.z * w.z;
    return (yy + xx) + zz;
  };
  if (LoadF32(base, kShort) > squared(v)) v = Load3(base, transform + 32);
  const float length = std::sqrt(squared(v));
  const float speed = LoadF32(base, sim + kSimSpeed);
  StoreF32(base, scan + kTargetTime, speed > LoadF32(base, kOne) ? length / speed : length);
  const float k =
      ppc::ReciprocalSqrt(squared(v), 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
  StoreF32(base, scan + kTargetDirection, v.x * k);
  StoreF32(base, scan + kTargetDirection + 4, v.y * k);
  StoreF32(base, scan + kTargetDirection + 8, v.z * k);
}
