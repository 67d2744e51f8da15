// The lane map block's per-frame refresh: its lateral map reset, its first update, and, outside
// its racer's recent-contact window, the obstacles entered into the map again.
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;

namespace {

constexpr uint32_t kRacer = 80;
constexpr uint32_t kTags = 84, kTimeCodes = 340, kDistanceCodes = 596, kBins = 256;
constexpr uint8_t kNoTime = 0xFF;

// The fill distance code's factors (game data).
constexpr uint32_t kFarScale = 0x8200ED58, kNearScale = 0x8200ED50;  // doubles
constexpr uint32_t kScaleLimit = 0x8200ED4C;
constexpr uint32_t kFactorA = 0x8200ED48, kFactorB = 0x8200ED44;

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kContactWindow = 0x82009594, kRecentWindow = 0x8276FA08;
constexpr uint32_t kOwnClock = 13500, kReferenceRecord = 13696;
constexpr uint32_t kContactStamp = 14356, kRecentStamp = 14556;

uint16_t FillCode(const uint8_t* base) {
  const double far = LoadF64(base, kFarScale);
  const double scale = far >= double(LoadF32(base, kScaleLimit)) ? far : LoadF64(base, kNearScale);
  const float product = static_cast<float>(scale) * LoadF32(base, kFactorA);
  return uint16_t(ppc::TruncToS32(product * LoadF32(base, kFactorB)));
}

}  // namespace

// r3 = the lane map block, r4 = the flag byte of its racer's body.
PPC_FUNC_IMPL(__imp__sub_820EEFE0) {
  const uint32_t block = ctx.r3.u32;
  const uint8_t flag = ctx.r4.u8;
  const uint16_t fill = FillCode(base);
  for (uint32_t i = 0; i < kBins; ++i) {
    StoreU8(base, block + kTags + i, 0);
    StoreU8(base, block + kTimeCodes + i, kNoTime);
    StoreU16(base, block + kDistanceCodes + 2 * i, fill);
  }
  Call(ctx, base, sub_820C1EA8, block, uint32_t(flag));
  const uint32_t racer = LoadU32(base, block + kRacer);
  const float contact = LoadF32(base, racer + kContactStamp);
  const float reference = LoadF32(base, LoadU32(base, racer + kReferenceRecord) + kOwnClock);
  const bool recent_contact = (!(contact < LoadF32(base, kZero)) &&
                               !(reference > contact + LoadF32(base, kContactWindow))) ||
                              LoadF32(base, racer + kRecentStamp) + LoadF32(base, kRecentWindow) >
                                  LoadF32(base, racer + kOwnClock);
  if (!recent_contact) {
    Call(ctx, base, sub_820D73A8, block);
    Call(ctx, base, sub_820E6118, block);
    if (flag != 0) {
      Call(ctx, base, sub_820E62C0, block);
      Call(ctx, base, sub_820E64B8, block);
    }
  }
  Call(ctx, base, sub_820A77E0, block);
}
