// A stream player's voice start, the accounting after a chunk read (with looping), the packet
// completion the library reports, and the stepwise stop that brings a player back to idle.
#include "game/core/platform/audio/audio_records.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace audio;

namespace {

// States of the stop step.
constexpr uint32_t kIdle = 1, kPlaying = 11, kFinishing = 12, kStopRead = 13, kStopWait = 14,
                   kStopClean = 15;
constexpr uint32_t kDefinitionLoops = 0x1000;

uint32_t File(GuestRef<StreamPlayer> player) { return kPlayerFile.In(player).address(); }

bool FileReady(PPCContext& ctx, uint8_t* base, GuestRef<StreamPlayer> player) {
  return ppc::CallVirtualSlot(ctx, base, File(player), kFileIdle).boolean();
}

// r3 = 0 and the player still stopping.
void StillStopping(PPCContext& ctx, uint8_t* base, GuestRef<StreamPlayer> player) {
  kStopping.Store(base, player, 1);
  ctx.r3.u64 = 0;
}

}  // namespace

// Start: r3 = player, r4 = definition, f1 = the start value. Plays the definition on the
// player's voice and takes the loop setting from it.
PPC_FUNC_IMPL(__imp__sub_8234FDD0) {
  const GuestRef<StreamPlayer> player(ctx.r3.u32);
  const GuestRef<SoundDefinition> definition(ctx.r4.u32);
  ctx.r3.u64 = kPlayerVoice.Load(base, player).address();
  ctx.r5.u64 = 0;
  sub_8234F138(ctx, base);
  kPlayerState.Store(base, player, kPlaying);
  const GuestRef<SoundRequest> parameters = Parameters(definition);
  const bool loops = (kReqMask.Load(base, parameters) & kDefinitionLoops) != 0;
  kPlayerLoop.Store(base, player, loops ? kReqLoop.Load(base, parameters) : 0);
}

// Accounting after a chunk read: r3 = player. r3 = 0 while the file is busy; otherwise the
// chunk is counted (the data rewound or ended when it was the last) and r3 = 1.
PPC_FUNC_IMPL(__imp__sub_8234D338) {
  const GuestRef<StreamPlayer> player(ctx.r3.u32);
  if (!FileReady(ctx, base, player)) {
    ctx.r3.u64 = 0;
    return;
  }
  kReadPending.Store(base, player, 0);
  const uint32_t chunk = kChunkSize.Load(base, player);
  const uint32_t remaining = kBytesToRead.Load(base, player);
  if (chunk < remaining) {
    kBytesToRead.Store(base, player, remaining - chunk);
  } else if (kPlayerLoop.Load(base, player) != 0) {
    ppc::Call(ctx, base, sub_82349F40, player);
    const uint32_t definition = kStreamDefinition.In(player).address();
    kBytesToRead.Store(base, player,
                       ppc::CallVirtualSlot(ctx, base, definition, kDefinitionLength).u32());
  } else {
    kBytesToRead.Store(base, player, 0);
  }
  kChunksRead.Store(base, player, static_cast<uint8_t>(kChunksRead.Load(base, player) + 1));
  ctx.r3.u64 = 1;
}

// Packet completion from the library: r3 = player + 308, r4 = the packet's context record.
PPC_FUNC_IMPL(__imp__sub_8234D510) {
  const GuestRef<StreamPlayer> player(ctx.r3.u32 - kPlayerCallback);
  const uint32_t context = ctx.r4.u32;
  kPacketsOut.Store(base, player, static_cast<uint8_t>(kPacketsOut.Load(base, player) - 1));
  if (kPlayerState.Load(base, player) != kPlaying) return;
  if (kBytesToHandOver.Load(base, player) != 0) {
    ppc::Call(ctx, base, sub_8234D400, player, LoadU32(base, context + 4));
  } else {
    {
      LibraryLock lock(ctx, base);
      ppc::Call(ctx, base, sub_82564E48, kLibraryVoice.Load(base, kPlayerVoice.Load(base, player)));
    }
    if (kChunksRead.Load(base, player) == 0) kPlayerState.Store(base, player, kFinishing);
  }
  if (kBytesToRead.Load(base, player) != 0) kReadNext.Store(base, player, 1);
}

// Stop step: r3 = player. r3 = 1 once the player is idle, 0 while stopping goes on (a read in
// flight is waited for before the player is cleaned up).
PPC_FUNC_IMPL(__imp__sub_8234FAE0) {
  const GuestRef<StreamPlayer> player(ctx.r3.u32);
  uint32_t state = kPlayerState.Load(base, player);
  switch (state) {
    case kIdle:
      kStopping.Store(base, player, 0);
      ctx.r3.u64 = 1;
      return;
    case 2:
    case 4:
    case 5:
      if (ppc::CallVirtualSlot(ctx, base, player.address(), 0).boolean()) {
        ppc::CallVirtualSlot(ctx, base, File(player), kFileClose);
        kPlayerState.Store(base, player, kStopWait);
      }
      StillStopping(ctx, base, player);
      return;
    case 3:
    case 6:
      StillStopping(ctx, base, player);
      return;
    case 7:
      if (FileReady(ctx, base, player)) {
        ppc::CallVirtualSlot(ctx, base, File(player), kFileClose);
        kPlayerState.Store(base, player, kStopWait);
      }
      StillStopping(ctx, base, player);
      return;
    case 9:
    case kPlaying:
    case kFinishing:
      if (kReadPending.Load(base, player) != 0 &&
          ppc::Call(ctx, base, sub_8234D338, player).u32() == 0) {
        StillStopping(ctx, base, player);
        return;
      }
      state = kStopRead;
      kPlayerState.Store(base, player, state);
      [[fallthrough]];
    case 8:
    case 10:
    case kStopRead:
      ppc::CallVirtualSlot(ctx, base, File(player), kFileClose);
      state = kStopWait;
      kPlayerState.Store(base, player, state);
      [[fallthrough]];
    case kStopWait:
      kOpenDone.Store(base, player, 0);
      if (!FileReady(ctx, base, player)) {
        StillStopping(ctx, base, player);
        return;
      }
      kPlayerState.Store(base, player, kStopClean);
      [[fallthrough]];
    case kStopClean:
      ppc::Call(ctx, base, sub_82349E00, player);
      ppc::Call(ctx, base, sub_82349EF0, player);
      kPlayerState.Store(base, player, kIdle);
      kStopping.Store(base, player, 0);
      ctx.r3.u64 = 1;
      return;
    default:
      StillStopping(ctx, base, player);
      return;
  }
}
