// The inspection link: the host's entries that receive a frame report after each runtime frame
// and payloads with a small header, while the link is enabled.
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;
using rex::ppc::CallAddress;

namespace {

constexpr uint32_t kHostFrameText = kMovieHostCallbacks + 0x1C;
constexpr uint32_t kFrameTextFormat = 0x8205413C;
constexpr uint32_t kFrameTextSize = 64;
constexpr uint32_t kFrameReportLength = 5;
constexpr uint32_t kFrameReportWord = 3;
constexpr uint16_t kPayloadKind = 7;
constexpr uint32_t kHeaderLength = 8;

bool Enabled(const uint8_t* base) { return LoadU32(base, kInspectionLinkEnable) != 0; }

}  // namespace

// Enable or disable the link; the time total starts again from 0.
PPC_FUNC_IMPL(__imp__sub_824270C0) {
  StoreU32(base, kInspectionLinkEnable, ctx.r3.u32);
  StoreU32(base, kFrameDriverTimeTotal, 0);
}

// Frame report: the time total as text to the frame-text entry, then the 5-byte report.
PPC_FUNC_IMPL(__imp__sub_82426EC8) {
  if (!Enabled(base)) return;
  rex::ppc::GuestStackFrame frame(ctx, base, kFrameTextSize + 8);
  const uint32_t text = frame.local();
  const uint32_t report = frame.local(kFrameTextSize);
  const uint32_t total = LoadU32(base, kFrameDriverTimeTotal);
  Call(ctx, base, sub_8259D1B0, text, kFrameTextFormat, total);
  CallAddress(ctx, base, LoadU32(base, kHostFrameText), text);
  StoreU32(base, report, total);
  StoreU32(base, report + 4, kFrameReportWord);
  CallAddress(ctx, base, LoadU32(base, kHostSendMessage), report, kFrameReportLength);
}

// Send a payload: r3 = payload, r4 = length; an 8-byte header first.
PPC_FUNC_IMPL(__imp__sub_82426DE0) {
  const uint32_t payload = ctx.r3.u32;
  const uint32_t length = ctx.r4.u32;
  if (!Enabled(base)) return;
  rex::ppc::GuestStackFrame frame(ctx, base, kHeaderLength);
  const uint32_t header = frame.local();
  StoreU32(base, header, LoadU32(base, kFrameDriverTimeTotal));
  StoreU16(base, header + 4, kPayloadKind);
  StoreU16(base, header + 6, static_cast<uint16_t>(length));
  CallAddress(ctx, base, LoadU32(base, kHostSendMessage), header, kHeaderLength);
  CallAddress(ctx, base, LoadU32(base, kHostSendMessage), payload, length);
}
