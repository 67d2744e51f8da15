// Stream players: set-up, buffers, chunk reads and the sound driver's accessors; the open step,
// the update and step routines that keep the chunk ring filled and handed over, pause, resume and
// the stop request.
#include "game/core/platform/audio/audio_records.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace audio;

namespace {

constexpr uint64_t kStreamSoundName = 0xB93609393960EE40ull;
constexpr uint32_t kFormatEntrySize = 40;
constexpr uint32_t kHeaderFormats16 = 16, kHeaderTables8 = 8;

// Player states.
constexpr uint32_t kOpenRequested = 2, kFileOpening = 4, kHeaderReading = 5, kOpened = 6,
                   kPriming = 7, kPrimed = 8, kStartRequested = 9, kReady = 10, kPlaying = 11,
                   kStopRequested = 12, kStopped = 13;
constexpr uint32_t kPlayerOpenStep = 0, kPlayerAfterStop = 3;

uint32_t File(GuestRef<StreamPlayer> p) { return kPlayerFile.In(p).address(); }

bool FileIdle(PPCContext& ctx, uint8_t* base, GuestRef<StreamPlayer> p) {
  return ppc::CallVirtualSlot(ctx, base, File(p), kFileIdle).boolean();
}

uint32_t Next(uint32_t index, uint32_t count) {
  const uint32_t n = index + 1;
  return n - ppc::DivU32(n, count) * count;
}

bool ReadStep(PPCContext& ctx, uint8_t* base, GuestRef<StreamPlayer> p) {
  return ppc::Call(ctx, base, sub_8234D338, p).u32() != 0;
}

void ReadChunk(PPCContext& ctx, uint8_t* base, GuestRef<StreamPlayer> p) {
  ppc::Call(ctx, base, sub_82349E68, p);
}

void ResetBookkeeping(PPCContext& ctx, uint8_t* base, GuestRef<StreamPlayer> p) {
  ppc::Call(ctx, base, sub_82349E00, p);
  ppc::Call(ctx, base, sub_82349EF0, p);
}

}  // namespace

// Set-up: r3 = player, r4 = descriptor (+0 device, +4 slot count, slots from +8).
PPC_FUNC_IMPL(__imp__sub_82349CD8) {
  const GuestRef<StreamPlayer> player(ctx.r3.u32);
  const uint32_t descriptor = ctx.r4.u32;
  kPlayerFlags.Store(base, player, 0);
  kPlayerLoop.Store(base, player, 0);
  kPlayerState.Store(base, player, 1);
  const uint32_t count = LoadU32(base, descriptor + 4);
  kPlayerSlotCount.Store(base, player, count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t slot = LoadU32(base, descriptor + 8 + 4 * i);
    StoreU32(base, player + (kPlayerSlots + 4 * i), slot);
    kOwner.Store(base, GuestRef<SoundSlot>(slot), player + kPlayerCallback);
  }
  StreamFile& file = *kPlayerFile.In(player).get(base);
  file.state = kFileStateClosed;
  file.handle = 0;
  file.position = 0;
  file.seek_pending = 0;
  file.device = LoadU32(base, descriptor);
  kReadPending.Store(base, player, 0);
  kReadNext.Store(base, player, 0);
  kStopping.Store(base, player, 0);
  kHeaderBlock.Store(base, player, 0);
  kChunkRing.Store(base, player, 0);
}

// Buffers from the first child arena: r3 = player, r4 = audio memory. 0 where it is full.
PPC_FUNC_IMPL(__imp__sub_82349D68) {
  const GuestRef<StreamPlayer> player(ctx.r3.u32);
  const uint32_t memory = ctx.r4.u32;
  kHeaderBlock.Store(base, player,
                     ppc::Call(ctx, base, sub_82349388, memory, kStreamHeaderBytes, 0u).u32());
  kChunkRing.Store(base, player,
                   ppc::Call(ctx, base, sub_82349388, memory, kStreamRingBytes, 0u).u32());
}

// Reads the next chunk of the ring: r3 = player.
PPC_FUNC_IMPL(__imp__sub_82349E68) {
  const GuestRef<StreamPlayer> player(ctx.r3.u32);
  const uint32_t size = kChunkSize.Load(base, player);
  const uint32_t fill = kFillIndex.Load(base, player);
  ppc::CallVirtualSlot(ctx, base, File(player), kFileRead,
                       kChunkRing.Load(base, player) + size * fill, size);
  kFillIndex.Store(base, player, Next(fill, kChunkCount.Load(base, player)));
  kReadNext.Store(base, player, 0);
  kReadPending.Store(base, player, kReadPending.Load(base, player) | 1);
}

// Restarts the hand-over: r3 = player. The bytes of one pass from the stream's definition.
PPC_FUNC_IMPL(__imp__sub_82349EF0) {
  const GuestRef<StreamPlayer> player(ctx.r3.u32);
  const uint32_t definition = kStreamDefinition.In(player).address();
  kBytesToHandOver.Store(base, player,
                         ppc::CallVirtualSlot(ctx, base, definition, kDefinitionLength).u32());
  kHandOverIndex.Store(base, player, 0);
  kPacketsOut.Store(base, player, 0);
}

// Sound-driver accessors: playing (state 11), the driver flag, the driver byte, a level.
PPC_FUNC_IMPL(__imp__sub_82348660) {
  ctx.r3.u64 = kPlayerState.Load(base, GuestRef<StreamPlayer>(ctx.r3.u32)) == kPlaying ? 1 : 0;
}
PPC_FUNC_IMPL(__imp__sub_82348680) {
  const GuestRef<StreamPlayer> player(ctx.r3.u32);
  const uint16_t flags = kPlayerFlags.Load(base, player);
  kPlayerFlags.Store(base, player,
                     ctx.r4.u8 != 0 ? (flags | kPlayerDriverFlag) : (flags & ~kPlayerDriverFlag));
}
PPC_FUNC_IMPL(__imp__sub_823486B0) {
  kDriverByte.Store(base, GuestRef<StreamPlayer>(ctx.r3.u32), ctx.r4.u8);
}
PPC_FUNC_IMPL(__imp__sub_823486B8) {
  ctx.f1.f64 = LoadF32(base, ctx.r3.u32 + kPlayerLevels + 4 * ctx.r4.u32);
}

// Open step: r3 = player. r3 = 1 when the header has been read and the stream's definition is
// attached to the voice (state 6) in this call. A player without buffers, or a header whose
// format entry lies outside the header block, goes back to idle (the file closed).
PPC_FUNC_IMPL(__imp__sub_8234D190) {
  const GuestRef<StreamPlayer> player(ctx.r3.u32);
  uint32_t state = kPlayerState.Load(base, player);
  ctx.r3.u64 = 0;
  if (state == kOpenRequested) {
    if (kHeaderBlock.Load(base, player) == 0 || kChunkRing.Load(base, player) == 0) {
      kPlayerState.Store(base, player, 1);  // no buffers: nothing to read into
      return;
    }
    ppc::CallVirtualSlot(ctx, base, File(player), kFileOpen, player + kPlayerFileName);
    state = kFileOpening;
    kPlayerState.Store(base, player, state);
  }
  if (state == kFileOpening) {
    if (!FileIdle(ctx, base, player)) {
      ctx.r3.u64 = 0;
      return;
    }
    ppc::CallVirtualSlot(ctx, base, File(player), kFileRead, kHeaderBlock.Load(base, player),
                         kStreamHeaderBytes);
    state = kHeaderReading;
    kPlayerState.Store(base, player, state);
  }
  if (state != kHeaderReading) {
    ctx.r3.u64 = 0;
    return;
  }
  if (!FileIdle(ctx, base, player)) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t header = kHeaderBlock.Load(base, player);
  const uint32_t n = kFormatIndex.Load(base, player);
  const uint64_t formats_offset = LoadU32(base, header + kHeaderFormats16);
  if (formats_offset + kFormatEntrySize * (static_cast<uint64_t>(n) + 1) > kStreamHeaderBytes) {
    ppc::CallVirtualSlot(ctx, base, File(player), kFileClose);
    kPlayerState.Store(base, player, 1);
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t formats = header + static_cast<uint32_t>(formats_offset);
  kHeaderBase.Store(base, player, header);
  kHeaderTables.Store(base, player, header + LoadU32(base, header + kHeaderTables8));
  kHeaderFormats.Store(base, player, formats);
  const GuestRef<SoundDefinition> definition = kStreamDefinition.In(player);
  kDefinitionName.Store(base, definition, kStreamSoundName);
  kDefinitionWord16.Store(base, definition, 0);
  kFormatRecord.Store(base, definition, GuestRef<SoundFormat>(formats + kFormatEntrySize * n));
  kSampleData.Store(base, definition, kChunkRing.Load(base, player));
  ppc::Call(ctx, base, sub_8234CCE0, kPlayerVoice.Load(base, player), definition);
  kPlayerState.Store(base, player, kOpened);
  kOpenDone.Store(base, player, 1);
  ctx.r3.u64 = 1;
}

// Update for the states 2 to 8: r3 = player. Opens the stream, primes the ring and hands half
// of the chunks to the voice.
PPC_FUNC_IMPL(__imp__sub_8234F980) {
  const GuestRef<StreamPlayer> player(ctx.r3.u32);
  if (kStopping.Load(base, player) != 0) {
    ppc::CallVirtualSlot(ctx, base, player.address(), kPlayerAfterStop);
  }
  uint32_t state = kPlayerState.Load(base, player);
  if (state == kOpenRequested || state == kFileOpening || state == kHeaderReading) {
    if (!ppc::CallVirtualSlot(ctx, base, player.address(), kPlayerOpenStep).u32()) return;
    state = kOpened;
  }
  if (state == kOpened) {
    ppc::Call(ctx, base, sub_82349EF0, player);
    ppc::Call(ctx, base, sub_82349E00, player);
    ppc::Call(ctx, base, sub_82349F40, player);
    ReadChunk(ctx, base, player);
    state = kPriming;
    kPlayerState.Store(base, player, state);
  }
  if (state != kPriming) return;
  if (!ReadStep(ctx, base, player)) return;
  if (kFillIndex.Load(base, player) != kHandOverIndex.Load(base, player) &&
      kBytesToRead.Load(base, player) != 0) {
    ReadChunk(ctx, base, player);
    return;
  }
  for (uint32_t i = 0; i < (kChunkCount.Load(base, player) >> 1); ++i) {
    ppc::Call(ctx, base, sub_8234D400, player, player);
  }
  kPlayerState.Store(base, player, kPrimed);
  kReadNext.Store(base, player, 0);
}

// Step for the states 9, 11 and 12: r3 = player.
PPC_FUNC_IMPL(__imp__sub_8234FC98) {
  const GuestRef<StreamPlayer> player(ctx.r3.u32);
  switch (kPlayerState.Load(base, player)) {
    case kStartRequested:
      if (ReadStep(ctx, base, player)) {
        if (kFillIndex.Load(base, player) == kHandOverIndex.Load(base, player) ||
            kBytesToRead.Load(base, player) == 0) {
          kPlayerState.Store(base, player, kReady);
        } else {
          ReadChunk(ctx, base, player);
        }
      }
      break;
    case kPlaying: {
      if (kReadNext.Load(base, player) != 0) ReadChunk(ctx, base, player);
      if (kReadPending.Load(base, player) != 0) ReadStep(ctx, base, player);
      ppc::GuestStackFrame frame(ctx, base, 168);
      const GuestRef<SoundRequest> request(frame.local());
      kReqMask.Store(base, request, kMaskVolume);
      kReqVolume.Store(base, request, kPlayerVolume.Load(base, player));
      ppc::Call(ctx, base, sub_8234EDF8, kPlayerVoice.Load(base, player), request);
      break;
    }
    case kStopRequested:
      if (kReadPending.Load(base, player) == 0 || ReadStep(ctx, base, player)) {
        ResetBookkeeping(ctx, base, player);
        kPlayerState.Store(base, player, kStopped);
      }
      break;
    default:
      break;
  }
}

// Chunk step: r3 = player, r4 = context word. Hands the next chunk of the ring to the voice as
// its packet; the chunk that ends the stream is the rest of it, and with the loop on the next
// pass starts.
PPC_FUNC_IMPL(__imp__sub_8234D400) {
  const GuestRef<StreamPlayer> player(ctx.r3.u32);
  const uint32_t context = ctx.r4.u32;
  const uint32_t size = kChunkSize.Load(base, player);
  const uint32_t index = kHandOverIndex.Load(base, player);
  const uint32_t address = kChunkRing.Load(base, player) + index * size;
  const uint32_t left = kBytesToHandOver.Load(base, player);
  uint32_t length;
  if (size < left) {
    length = size;
    kBytesToHandOver.Store(base, player, left - size);
  } else {
    length = left;
    uint32_t next = 0;
    if (kPlayerLoop.Load(base, player) != 0) {
      next =
          ppc::CallVirtualSlot(ctx, base, kStreamDefinition.In(player).address(), kDefinitionLength)
              .u32();
    }
    kBytesToHandOver.Store(base, player, next);
  }
  const uint32_t loop_flag = LoadU32(base, kHeaderFormats.Load(base, player) + 4) & 1;
  const GuestRef<SoundSlot> voice = kPlayerVoice.Load(base, player);
  ppc::Call(ctx, base, sub_8234CC30, voice, address, length, context, loop_flag);
  kHandOverIndex.Store(base, player, Next(index, kChunkCount.Load(base, player)));
  {
    LibraryLock lock(ctx, base);
    ppc::Call(ctx, base, sub_82564CE8, kLibraryVoice.Load(base, voice), voice + kPacket, 0u);
    kPacketQueued.Store(base, voice, 1);
  }
  kChunksRead.Store(base, player, static_cast<uint8_t>(kChunksRead.Load(base, player) - 1));
  kPacketsOut.Store(base, player, static_cast<uint8_t>(kPacketsOut.Load(base, player) + 1));
}

// Pause (r4 non-zero, from playing) or resume (from ready): r3 = player.
PPC_FUNC_IMPL(__imp__sub_8234FE50) {
  const GuestRef<StreamPlayer> player(ctx.r3.u32);
  const bool pause = ctx.r4.u8 != 0;
  const uint32_t state = kPlayerState.Load(base, player);
  if (pause && state == kPlaying) {
    ppc::Call(ctx, base, sub_8234E660, kPlayerVoice.Load(base, player), 1u);
    kPlayerState.Store(base, player, kReady);
  } else if (!pause && state == kReady) {
    ppc::Call(ctx, base, sub_8234E660, kPlayerVoice.Load(base, player), 0u);
    kPlayerState.Store(base, player, kPlaying);
  }
}

// Stop request: r3 = player. From start requested or playing: stop requested, voice released.
PPC_FUNC_IMPL(__imp__sub_8234D310) {
  const GuestRef<StreamPlayer> player(ctx.r3.u32);
  const uint32_t state = kPlayerState.Load(base, player);
  if (state != kStartRequested && state != kPlaying) return;
  kPlayerState.Store(base, player, kStopRequested);
  ppc::Call(ctx, base, sub_8234CA90, kPlayerVoice.Load(base, player));
}
