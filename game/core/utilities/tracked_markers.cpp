// Crosses and lines over the active tracked objects of the race world.
#include "game/core/utilities/overlay_controller.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace utilities;
using rex::ppc::Call;

namespace {

constexpr uint32_t kRecords = 0x82ACF140;
constexpr uint32_t kRecordSize = 0x200;
constexpr uint32_t kRecordCount = 0x82AFABF7;  // u8
constexpr uint32_t kHalfSize = 0x82000B34;
constexpr uint32_t kFirstPoint = 0x000;
constexpr uint32_t kSecondEnd = 0x030;
constexpr uint32_t kThirdPoint = 0x060;
constexpr uint32_t kFourthPoint = 0x0A0;
constexpr uint32_t kDetailWord = 0x17C;
constexpr uint32_t kFlags = 0x1E8;
constexpr uint8_t kActive = 0x1;
constexpr uint8_t kSingleCross = 0x2;
constexpr uint32_t kColourFirstCross = 0x825E7330;
constexpr uint32_t kColourDetailCross = 0x825E7340;
constexpr uint32_t kColourSingleCross = 0x825E7350;
constexpr uint32_t kColourFirstLine = 0x825E7360;
constexpr uint32_t kColourSecondLine = 0x825E7370;

void Cross(PPCContext& ctx, uint8_t* base, uint32_t centre, uint32_t colour, float half) {
  Call(ctx, base, sub_8210E588, kOverlayController, centre, colour, half);
}

void Line(PPCContext& ctx, uint8_t* base, uint32_t from, uint32_t to, uint32_t colour) {
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t points = frame.local(0);
  for (uint32_t i = 0; i < 16; i += 4) {
    StoreU32(base, points + i, LoadU32(base, from + i));
    StoreU32(base, points + 16 + i, LoadU32(base, to + i));
  }
  Call(ctx, base, sub_821020C8, kOverlayController, points, colour);
}

}  // namespace

PPC_FUNC_IMPL(__imp__sub_820F8FD8) {
  const uint32_t count = LoadU8(base, kRecordCount);
  if (count == 0) return;
  const float half = LoadF32(base, kHalfSize);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t record = kRecords + kRecordSize * i;
    const uint8_t flags = LoadU8(base, record + kFlags);
    if (!(flags & kActive)) continue;
    if (flags & kSingleCross) {
      Cross(ctx, base, record + kFourthPoint, kColourSingleCross, half);
    } else if (LoadU32(base, record + kDetailWord) == 0) {
      Cross(ctx, base, record + kFourthPoint, kColourDetailCross, half);
      Cross(ctx, base, record + kThirdPoint, kColourFirstCross, half);
      Line(ctx, base, record + kFirstPoint, record + kThirdPoint, kColourFirstLine);
      Line(ctx, base, record + kFirstPoint, record + kSecondEnd, kColourSecondLine);
    }
  }
}
