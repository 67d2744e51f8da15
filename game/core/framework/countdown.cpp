// Race start countdown drawn over a finished frame: whole seconds before the start (offline from
// the race clock, online from the countdown stamp), a first text shortly before the start, a
// second one just after it, and their sounds.
#include "game/core/framework/game_mode.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace framework;
using namespace main_game;
using rex::ppc::Call;
using rex::ppc::CallVirtualOffset;

namespace {

constexpr uint32_t kRaceClockValue = 0x82AB6FA4;
constexpr uint32_t kCountdownStamp = 0x825E7E40;
constexpr uint32_t kSoundObject = 0x82686BD0;
constexpr uint32_t kTextStyle = 0x825F4E38;
constexpr uint32_t kFirstText = 0x825F349C;  // words holding the texts' addresses
constexpr uint32_t kSecondText = 0x825F34A0;
constexpr uint32_t kStartTime = 0x34D4;  // float of the first player record
constexpr uint32_t kStatusHidesNumber = 0x2D;
constexpr uint32_t kTextBufferSize = 24;
constexpr uint32_t kLowerClampConstant = 0x8200D098;  // also "no online countdown"
constexpr uint32_t kElementSize = 256;
constexpr uint32_t kElementDrawCallback = 60;
constexpr uint32_t kDrawBlockSize = 32;

float K(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }

// Draws a text through a HUD element built on the stack, as the HUD list walker draws one.
void DrawText(PPCContext& ctx, uint8_t* base, uint32_t text) {
  if (text == 0 || LoadU16(base, text) == 0) return;
  const float w = static_cast<float>(static_cast<int32_t>(LoadU32(base, kRenderObject)));
  const float h = static_cast<float>(static_cast<int32_t>(LoadU32(base, kRenderObject + 4)));
  ppc::GuestStackFrame frame(ctx, base, 8 + kDrawBlockSize + kElementSize);
  const uint32_t position = frame.local();
  const uint32_t block = frame.local(8);
  const uint32_t element = frame.local(8 + kDrawBlockSize);
  StoreF32(base, position, K(base, 0x820063D4) * w);
  StoreF32(base, position + 4, K(base, 0x820145AC) * h);
  float size = w - K(base, 0x820145A8);
  size = K(base, 0x820063D4) * size;
  size = size * K(base, 0x82010DFC);
  size = K(base, 0x82000B34) + size;
  size = size * K(base, 0x820145A4);
  Call(ctx, base, sub_82194ED8, element, position, kTextStyle, 0u, 8u, text, size);
  for (uint32_t i = 0; i < kDrawBlockSize; i += 4) {
    StoreU32(base, block + i, LoadU32(base, element + i));
  }
  ppc::CallAddress(ctx, base, LoadU32(base, element + kElementDrawCallback), block, element + 32);
}

}  // namespace

// Countdown: r3 = the first `PlayerRecord`.
PPC_FUNC_IMPL(__imp__sub_82111A08) {
  const uint32_t player = ctx.r3.u32;
  const uint32_t mode = kCurrentGameMode.Load(base, kGame).address();
  const uint32_t status =
      CallVirtualOffset(ctx, base, LoadU32(base, mode + 4), kComponentRaceStatus).u32();
  const float start = LoadF32(base, player + kStartTime);
  const float race = LoadF32(base, kRaceClockValue);
  const float stamp = LoadF32(base, kCountdownStamp);
  const float since_stamp = LoadF32(base, kGameTimeWord) - stamp;
  const bool online = LoadU8(base, net_session::kNetSession + 0x3CB01) != 0;
  const bool two_views = kUploadIdFromRecord.Load(base, kGame) != 0;
  const bool status_hides = LoadU8(base, status + kStatusHidesNumber) != 0;

  bool shown = false;
  bool decided = false;
  double count = 0;
  if (online && !two_views && stamp != K(base, kLowerClampConstant)) {
    const float step = Call(ctx, base, sub_8210B3C8, kRaceWorldBlock).f32();
    if (!(step < race)) {
      decided = true;
      if (K(base, 0x82000B30) <= since_stamp && since_stamp <= K(base, 0x820130A8)) {
        count = K(base, 0x8200F9A4) - math::Ceil(static_cast<double>(since_stamp));
        shown = true;
      }
    }
  }
  if (!decided && !status_hides && !two_views && race <= start) {
    count = math::Ceil(static_cast<double>(start - race));
    shown = true;
  }

  if (shown) {
    ppc::GuestStackFrame frame(ctx, base, kTextBufferSize);
    const uint32_t text = frame.local();
    for (uint32_t i = 0; i < kTextBufferSize; i += 4) StoreU32(base, text + i, 0);
    Call(ctx, base, sub_82362158, text, ppc::TruncToS32(count), 0u, 0u);
    Call(ctx, base, sub_822A3C90, kSoundObject);
    Call(ctx, base, sub_822B3068, kSoundObject, count, K(base, 0x820145B0));
    if (start - race < K(base, 0x8201317C)) Call(ctx, base, sub_822B3330, kSoundObject);
    if (count <= K(base, 0x82000B30)) StoreF32(base, kCountdownStamp, K(base, kLowerClampConstant));
    DrawText(ctx, base, text);
    return;
  }
  const float before = start - race;
  const float window = two_views ? K(base, 0x82000B38) : K(base, 0x82011808);
  if ((status_hides || two_views) && K(base, 0x82000B30) <= before && before <= window) {
    Call(ctx, base, sub_822B2F78, kSoundObject, 0u);
    DrawText(ctx, base, LoadU32(base, kFirstText));
    return;
  }
  Call(ctx, base, sub_822B2F78, kSoundObject, 1u);
  const float after = race - start;
  const bool due = (K(base, 0x82000B30) <= after && after < K(base, 0x82000B34)) ||
                   (online && two_views && K(base, 0x820130A8) <= since_stamp &&
                    since_stamp <= K(base, 0x8200F9A4));
  if (due) {
    Call(ctx, base, sub_822B3330, kSoundObject);
    DrawText(ctx, base, LoadU32(base, kSecondText));
  }
}
