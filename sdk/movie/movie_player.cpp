// The console movie player. No movie format is read here: a player opens for any file, offers
// one blank frame and then reports the movie finished, so the game's playback opens, shows that
// frame, sees the end at its next update and closes as after a movie that ended.
#include <atomic>

#include "rex/logging.h"
#include "rex/memory/be.h"
#include "rex/memory/memory.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

// The player record (guest memory).
constexpr uint32_t kPlayerSize = 0x180;
constexpr uint32_t kFrameDoneCallback = 0x110;  // guest function, called with the word at +0x11C
constexpr uint32_t kFrameDoneContext = 0x11C;
constexpr uint32_t kFramesInFlight = 0x170;
constexpr uint32_t kStatus = 216;

// Player status values the game reads: 1 a frame is ready, 4 the movie has ended.
constexpr uint32_t kFrameReady = 1;
constexpr uint32_t kEnded = 4;

// The size and frame rate the blank movie describes.
constexpr uint32_t kWidth = 64, kHeight = 64;
constexpr float kFrameRate = 30.0f;

std::atomic<bool> g_warned{false};

}  // namespace

// Creates a player: (device, path, address of the player word). r3 = 0; the player's first
// status offers one frame.
PPC_FUNC_IMPL(__imp__sub_82480CC8) {
  const uint32_t path = ctx.r4.u32, out = ctx.r5.u32;
  if (!g_warned.exchange(true)) {
    GetLogger("core")->warn("movie: movies are not decoded; each one ends after a blank frame");
  }
  GetLogger("core")->debug("movie: {:08X} ends at once", path);
  memory::Memory* memory = memory::Memory::active();
  const uint32_t player = memory ? memory->SystemHeapAlloc(kPlayerSize) : 0;
  if (player != 0) StoreU32(base, player + kStatus, kFrameReady);
  if (out != 0) StoreU32(base, out, player);
  ctx.r3.u64 = player != 0 ? 0 : 0x8007000E;
}

// Releases a player (r3).
PPC_FUNC_IMPL(__imp__sub_82480198) {
  memory::Memory* memory = memory::Memory::active();
  if (memory && ctx.r3.u32 != 0) memory->SystemHeapFree(ctx.r3.u32);
  ctx.r3.u64 = 0;
}

// Start: (player, 0). r3 = 0.
PPC_FUNC_IMPL(__imp__sub_82480300) { ctx.r3.u64 = 0; }

// Status: (player, address of the word that receives it). r3 = 0.
PPC_FUNC_IMPL(__imp__sub_82480310) {
  const uint32_t player = ctx.r3.u32, out = ctx.r4.u32;
  if (out != 0) StoreU32(base, out, player != 0 ? LoadU32(base, player + kStatus) : kEnded);
  ctx.r3.u64 = 0;
}

// Sets a player's status: (player, status).
PPC_FUNC_IMPL(__imp__sub_8248D398) {
  if (ctx.r3.u32 != 0) StoreU32(base, ctx.r3.u32 + kStatus, ctx.r4.u32);
}

// Renders the next frame: (player, flags, address of the frame time word). The one frame has
// time 0; after it the movie has ended. r3 = 0.
PPC_FUNC_IMPL(__imp__sub_824801A8) {
  const uint32_t player = ctx.r3.u32, time = ctx.r5.u32;
  if (time != 0) StoreU32(base, time, 0);
  if (player != 0) StoreU32(base, player + kStatus, kEnded);
  ctx.r3.u64 = 0;
}

// Video description: (player, 16-byte record) width, height, frame rate (float).
PPC_FUNC_IMPL(__imp__sub_824801B8) {
  const uint32_t out = ctx.r4.u32;
  if (out != 0) {
    StoreU32(base, out, kWidth);
    StoreU32(base, out + 4, kHeight);
    StoreF32(base, out + 8, kFrameRate);
  }
  ctx.r3.u64 = 0;
}

// The value handed to the game's notification callback: (player, address of the word). 0.
PPC_FUNC_IMPL(__imp__sub_82480380) {
  if (ctx.r4.u32 != 0) StoreU32(base, ctx.r4.u32, 0);
  ctx.r3.u64 = 0;
}

// Frame retirement: (player) lowers the count of frames in flight and calls the frame-done
// callback, when there is one, with its context word.
PPC_FUNC_IMPL(__imp__sub_824823F0) {
  const uint32_t player = ctx.r3.u32;
  if (player == 0) return;
  std::atomic_ref<uint32_t> in_flight(
      *reinterpret_cast<uint32_t*>(GuestToHost(base, player + kFramesInFlight)));
  uint32_t old = in_flight.load();
  while (!in_flight.compare_exchange_weak(old, byte_swap(byte_swap(old) - 1))) {
  }
  const uint32_t callback = LoadU32(base, player + kFrameDoneCallback);
  if (callback != 0) {
    ctx.r3.u64 = LoadU32(base, player + kFrameDoneContext);
    ppc::CallIndirect(ctx, base, callback);
  }
}

// The player's own frame render, its two further entry points and its vertex staging routines:
// no frames are decoded, so there is nothing for them to do.
PPC_FUNC_IMPL(__imp__sub_82482680) { ctx.r3.u64 = 0; }
PPC_FUNC_IMPL(__imp__sub_824822C8) { ctx.r3.u64 = 0; }
PPC_FUNC_IMPL(__imp__sub_82482430) { ctx.r3.u64 = 0; }
PPC_FUNC_IMPL(__imp__sub_8248F400) { ctx.r3.u64 = 0; }
PPC_FUNC_IMPL(__imp__sub_8248FB78) { ctx.r3.u64 = 0; }
