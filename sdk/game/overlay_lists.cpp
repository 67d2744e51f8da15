// The overlay menus' list and option-row drawing: lines centred as a block, the selected line
// in its own colour, option texts ending at the right margin.
#include <cstdint>

#include "game/frontend/front_end_manager_fields.h"
#include "game/frontend/manager/manager_internal.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_manager;
using rex::ppc::Call;

namespace {

using Host = rex::GuestRef<OverlayMenuHost>;

constexpr uint32_t kLayoutX = 0x82037AB8, kLayoutY = 0x82037ABC;
constexpr uint32_t kNormalColour = 0x825F7B00, kSelectedColour = 0x825F7B10;
constexpr uint32_t kCentring = 0x820063D4, kFontWord = 0x82825BEC;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kListUnits = 32;
// Option-rows records: +12 rows, +16 selected row, +18 row count; rows of 12 bytes.
constexpr uint32_t kRowsArray = 12, kRowSelected = 16, kRowCount = 18;
constexpr uint32_t kRowSize = 12, kRowLabel = 0, kRowOptions = 4, kRowOption = 8;

// Draws the lines of a list or of option rows: `line(i, x, y, colour)` draws line i and answers
// whether it took a line.
template <typename Line>
void DrawLines(uint8_t* base, uint32_t n, uint32_t selected, Line line) {
  const Host host = kOverlayHost;
  const float sx = kOverlayScaleX.Load(base, host), sy = kOverlayScaleY.Load(base, host);
  const float h = sy * rex::LoadF32(base, kLayoutY);
  const float x = sx * rex::LoadF32(base, kLayoutX);
  float y = -(static_cast<float>(n) * h - sy) * rex::LoadF32(base, kCentring);
  for (uint32_t i = 0; i < n; ++i)
    if (line(i, x, y, i == selected ? kSelectedColour : kNormalColour)) y += h;
}
}  // namespace

// List: r3 = list overlay.
PPC_FUNC_IMPL(__imp__sub_821F9B28) {
  const uint32_t obj = ctx.r3.u32;
  const uint32_t items = rex::LoadU32(base, obj + 16);
  const uint32_t font = rex::LoadU32(base, kFontWord);
  const float scale = rex::LoadF32(base, kOne);
  rex::ppc::GuestStackFrame frame(ctx, base, 2 * kListUnits + 16);
  const uint32_t text = frame.local(0), colour = frame.local(2 * kListUnits);
  DrawLines(base, rex::LoadU16(base, obj + 14), rex::LoadU16(base, obj + 12),
            [&](uint32_t i, float x, float y, uint32_t c) {
              const uint32_t item = rex::LoadU32(base, items + 4 * i);
              if (item == 0 || rex::LoadU8(base, item) == 0) return false;
              Call(ctx, base, sub_82361D08, item, text, kListUnits);
              TintedColour(base, c, colour);
              Call(ctx, base, sub_8235D7A8, font, text, x, y, scale, colour);
              return true;
            });
}

// Option rows: r3 = option-rows overlay; labels from the left, options ending at the right.
PPC_FUNC_IMPL(__imp__sub_821F9E00) {
  const uint32_t obj = ctx.r3.u32;
  const uint32_t rows = rex::LoadU32(base, obj + kRowsArray);
  const uint32_t font = rex::LoadU32(base, kFontWord);
  const float scale = rex::LoadF32(base, kOne);
  const float sx = kOverlayScaleX.Load(base, kOverlayHost);
  const float right = sx - sx * rex::LoadF32(base, kLayoutX);
  rex::ppc::GuestStackFrame frame(ctx, base, 2 * kListUnits + 16);
  const uint32_t text = frame.local(0), colour = frame.local(2 * kListUnits);
  DrawLines(
      base, rex::LoadU16(base, obj + kRowCount), rex::LoadU16(base, obj + kRowSelected),
      [&](uint32_t i, float x, float y, uint32_t c) {
        const uint32_t entry = rows + kRowSize * i;
        TintedColour(base, c, colour);
        Call(ctx, base, sub_82361D08, rex::LoadU32(base, entry + kRowLabel), text, kListUnits);
        Call(ctx, base, sub_8235D7A8, font, text, x, y, scale, colour);
        const uint32_t option = rex::LoadU32(base, rex::LoadU32(base, entry + kRowOptions) +
                                                       4 * rex::LoadU16(base, entry + kRowOption));
        Call(ctx, base, sub_82361D08, option, text, kListUnits);
        Call(ctx, base, sub_8235D9D0, font, text, right, y, scale, colour, scale);
        return true;
      });
}
