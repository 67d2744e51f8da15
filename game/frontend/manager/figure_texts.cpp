// Number texts of the front end: the cache of localised format and unit texts, integers with the
// language's prefix and suffix, times, and figures in the player's unit system (miles or
// kilometres) with their unit text.
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using rex::ppc::Call;
using rex::ppc::TruncToS32;

namespace {

// `FrontEndTextCache`.
constexpr uint32_t kSpacingFlag = 0x82A5321D;
constexpr uint32_t kCacheSlots = 0x82A53220;  // slot k (1..6) at kCacheSlots + 4 * (k - 1)
constexpr uint32_t kSlotTextIds[6] = {0x8202B114, 0x82037C04, 0x82037BF8,
                                      0x82037BE4, 0x82037BD4, 0x82037BBC};
constexpr uint32_t kTimeFormatSlot = 1, kKmWholeSlot = 2, kMileWholeSlot = 3, kKmScaledSlot = 4,
                   kMileScaledSlot = 6;
// The game's text table and its fields.
constexpr uint32_t kTextTable = 0x82825BD0;
constexpr uint32_t kNumberPrefix = kTextTable + 40, kNumberSuffix = kTextTable + 44;
constexpr uint32_t kLanguage = kTextTable + 48;
constexpr uint32_t kUnitsWord = 0x82825BCC;  // 0 and 1: miles; anything else: kilometres
// Time constants.
constexpr uint32_t kNegativeTime = 0x8200F9C0;  // double
constexpr uint32_t kMinutesFactor = 0x8200FE34, kSecondsPerMinute = 0x82036C5C;
constexpr uint32_t kFractionFactor = 0x82013430;
// Unit figure constants.
constexpr uint32_t kMileWholeFactor = 0x82036714, kMileScaledFactor = 0x82036718;
constexpr uint32_t kKmScaledFactor = 0x8200FDBC;
constexpr uint32_t kMileThreshold = 0x825F7A38, kMileThresholdBoth = 0x825F7A3C;
constexpr uint32_t kKmUpperThreshold = 0x82036DA8, kKmLowerThreshold = 0x8200FE38;
constexpr uint32_t kRoundUpper = 0x8200F984, kRoundLower = 0x8202C7A8, kRoundZero = 0x82000B30;
constexpr int32_t kKmStep = 50;

constexpr uint32_t kWorkUnits = 32;
constexpr uint32_t kUtf8Limit = 32;
constexpr uint16_t kNoBreakSpace = 0x00A0;

uint32_t CacheSlot(const uint8_t* base, uint32_t slot) {
  return rex::LoadU32(base, kCacheSlots + 4 * (slot - 1));
}

float F32(const uint8_t* base, uint32_t a) { return rex::LoadF32(base, a); }

uint32_t Units(const uint8_t* base, uint32_t text) {
  uint32_t n = 0;
  while (rex::LoadU16(base, text + 2 * n) != 0) ++n;
  return n;
}

// Prefix, grouped decimal and suffix into `buffer`; answers the terminator's address.
uint32_t WriteInteger(PPCContext& ctx, uint8_t* base, uint32_t buffer, int32_t value) {
  uint32_t end = Call(ctx, base, sub_82361F50, buffer, rex::LoadU32(base, kNumberPrefix)).u32();
  end = Call(ctx, base, sub_82362190, end, value, 1u, 0u).u32();
  return Call(ctx, base, sub_82361F50, end, rex::LoadU32(base, kNumberSuffix)).u32();
}

// The three parts of a time written into the cached time format; answers the formatter's result.
uint32_t WriteTime(PPCContext& ctx, uint8_t* base, uint32_t buffer, double v) {
  if (v < 0) v = rex::LoadF64(base, kNegativeTime);
  const int32_t m = TruncToS32(static_cast<float>(v * F32(base, kMinutesFactor)));
  const float whole = static_cast<float>(static_cast<float>(m) * F32(base, kSecondsPerMinute));
  const float r = static_cast<float>(v - whole);
  const int32_t s = TruncToS32(r);
  const float fraction = r - static_cast<float>(s);
  const int32_t f = TruncToS32(static_cast<float>(fraction * F32(base, kFractionFactor)));
  rex::ppc::GuestStackFrame frame(ctx, base, 3 * 2 * kWorkUnits);
  const uint32_t tm = frame.local(0), ts = frame.local(2 * kWorkUnits),
                 tf = frame.local(4 * kWorkUnits);
  Call(ctx, base, sub_82362158, tm, m, 1u, 0u);
  Call(ctx, base, sub_82362158, ts, s, 2u, 0u);
  Call(ctx, base, sub_82362158, tf, f, 2u, 0u);
  return Call(ctx, base, sub_8236B2F8, buffer, CacheSlot(base, kTimeFormatSlot), tm, ts, tf).u32();
}

// Builds a UTF-16 text in a guest work area of `units` code units and converts it to UTF-8 into
// `out` (at most 31 bytes and a terminator, cut at a whole character). The work area holds the
// whole text, so nothing runs past it; the conversion does the cutting.
template <typename Build>
void ToUtf8(PPCContext& ctx, uint8_t* base, uint32_t out, uint32_t units, Build build) {
  rex::ppc::GuestStackFrame frame(ctx, base, 2 * units);
  const uint32_t work = frame.local(0);
  build(work);
  ctx.r3.u64 = Call(ctx, base, sub_82361BD8, work, out, kUtf8Limit).u64();
}

bool MileSystem(const uint8_t* base) { return rex::LoadU32(base, kUnitsWord) <= 1; }

// The unit text behind the number written up to `end`, with a no-break space between them when
// the language asks for one.
uint32_t AppendUnit(PPCContext& ctx, uint8_t* base, uint32_t end, uint32_t slot) {
  if (rex::LoadU8(base, kSpacingFlag) != 0) {
    rex::StoreU16(base, end, kNoBreakSpace);
    end += 2;
  }
  return Call(ctx, base, sub_82361F50, end, CacheSlot(base, slot)).u32();
}

uint32_t WriteScaled(PPCContext& ctx, uint8_t* base, uint32_t buffer, float x, uint32_t decimals,
                     uint32_t slot) {
  const uint32_t end = Call(ctx, base, sub_823622D8, buffer, x, decimals, 0u).u32();
  return AppendUnit(ctx, base, end, slot);
}

}  // namespace

// Fills the text cache and the spacing flag.
PPC_FUNC_IMPL(__imp__sub_821F8400) {
  for (uint32_t k = 0; k < 6; ++k) {
    const uint32_t text = Call(ctx, base, sub_8210FCF8, kTextTable, kSlotTextIds[k]).u32();
    rex::StoreU32(base, kCacheSlots + 4 * k, text);
  }
  rex::StoreU8(base, kSpacingFlag, rex::LoadU32(base, kLanguage) - 3 <= 2 ? 1 : 0);
}

// r3 = UTF-16 buffer, r4 = signed value; r3 = the terminator's address.
PPC_FUNC_IMPL(__imp__sub_821F84E0) { ctx.r3.u64 = WriteInteger(ctx, base, ctx.r3.u32, ctx.r4.s32); }

// r3 = byte buffer of 32 bytes, r4 = signed value; r3 = the UTF-8 conversion's result.
PPC_FUNC_IMPL(__imp__sub_821F8538) {
  const uint32_t out = ctx.r3.u32;
  const int32_t value = ctx.r4.s32;
  const uint32_t units = Units(base, rex::LoadU32(base, kNumberPrefix)) +
                         Units(base, rex::LoadU32(base, kNumberSuffix)) + kWorkUnits;
  ToUtf8(ctx, base, out, units, [&](uint32_t work) { WriteInteger(ctx, base, work, value); });
}

// r3 = UTF-16 buffer, f1 = time; r3 = the formatter's result.
PPC_FUNC_IMPL(__imp__sub_821FE690) {
  ctx.r3.u64 = WriteTime(ctx, base, ctx.r3.u32, static_cast<float>(ctx.f1.f64));
}

// r3 = byte buffer of 32 bytes, f1 = time; r3 = the UTF-8 conversion's result. Each of the
// format's markers takes at most 12 units of digits.
PPC_FUNC_IMPL(__imp__sub_821FE7D8) {
  const uint32_t out = ctx.r3.u32;
  const double v = static_cast<float>(ctx.f1.f64);
  const uint32_t units = 6 * Units(base, CacheSlot(base, kTimeFormatSlot)) + kWorkUnits;
  ToUtf8(ctx, base, out, units, [&](uint32_t work) { WriteTime(ctx, base, work, v); });
}

// Whole figure: r3 = UTF-16 buffer, f1 = value in the game's measure; r3 = the terminator.
PPC_FUNC_IMPL(__imp__sub_821F8590) {
  const uint32_t buffer = ctx.r3.u32;
  const float v = static_cast<float>(ctx.f1.f64);
  const bool miles = MileSystem(base);
  const int32_t x =
      miles ? TruncToS32(static_cast<float>(v * F32(base, kMileWholeFactor))) : TruncToS32(v);
  const uint32_t end = Call(ctx, base, sub_82362190, buffer, x, 1u, 0u).u32();
  ctx.r3.u64 = AppendUnit(ctx, base, end, miles ? kMileWholeSlot : kKmWholeSlot);
}

// Whole figure up to a threshold, a scaled figure with one decimal above it.
PPC_FUNC_IMPL(__imp__sub_821F8650) {
  const uint32_t buffer = ctx.r3.u32;
  const float v = static_cast<float>(ctx.f1.f64);
  if (MileSystem(base)) {
    ctx.r3.u64 =
        v > F32(base, kMileThreshold)
            ? WriteScaled(ctx, base, buffer, v * F32(base, kMileScaledFactor), 1, kMileScaledSlot)
            : WriteScaled(ctx, base, buffer, v * F32(base, kMileWholeFactor), 0, kMileWholeSlot);
  } else {
    ctx.r3.u64 =
        v > F32(base, kKmUpperThreshold)
            ? WriteScaled(ctx, base, buffer, v * F32(base, kKmScaledFactor), 1, kKmScaledSlot)
            : WriteScaled(ctx, base, buffer, v, 0, kKmWholeSlot);
  }
}

// As the previous figure with the magnitude tested on both signs, and whole figures outside the
// band around zero rounded toward zero to whole steps.
PPC_FUNC_IMPL(__imp__sub_821F8748) {
  const uint32_t buffer = ctx.r3.u32;
  const float v = static_cast<float>(ctx.f1.f64);
  const bool miles = MileSystem(base);
  const float upper = F32(base, kRoundUpper);
  auto whole = [&](float y) -> float {
    const float zero = F32(base, kRoundZero);
    if (y == zero) return y;
    if (!(y >= upper || y <= F32(base, kRoundLower))) return zero;
    const int32_t q = TruncToS32(y) / kKmStep;
    return miles ? upper * static_cast<float>(q) : static_cast<float>(kKmStep * q);
  };
  if (miles) {
    const float t = F32(base, kMileThresholdBoth);
    ctx.r3.u64 =
        (v > t || v < -t)
            ? WriteScaled(ctx, base, buffer, v * F32(base, kMileScaledFactor), 1, kMileScaledSlot)
            : WriteScaled(ctx, base, buffer, whole(v * F32(base, kMileWholeFactor)), 0,
                          kMileWholeSlot);
  } else {
    ctx.r3.u64 =
        (v > F32(base, kKmUpperThreshold) || v < F32(base, kKmLowerThreshold))
            ? WriteScaled(ctx, base, buffer, v * F32(base, kKmScaledFactor), 1, kKmScaledSlot)
            : WriteScaled(ctx, base, buffer, whole(v), 0, kKmWholeSlot);
  }
}
