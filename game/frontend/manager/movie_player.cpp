// The front end's movie player: open and close steps that borrow two framework memory blocks, a
// play state stepped from requested through preparing, opening and playing to stopping, and the
// per-frame update that advances the decoder.
#include <cstdint>
#include <cstring>

#include "game/core/main_game_object.h"
#include "game/frontend/front_end_manager_fields.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_manager;
using rex::ppc::Call;

namespace {

using Player = rex::GuestRef<FrontEndMoviePlayer>;
template <typename T>
using PlayerField = rex::Field<FrontEndMoviePlayer, T>;

constexpr PlayerField<uint32_t> kCallback{100}, kCallbackArgument{104};
constexpr uint32_t kHeap = 108;  // heap over memory block A
constexpr PlayerField<uint16_t> kWidth{140}, kHeight{142};
constexpr PlayerField<uint8_t> kLoopByte{144};
constexpr PlayerField<uint32_t> kOpenState{148};
constexpr PlayerField<uint32_t> kBlockA{156};
constexpr PlayerField<float> kPlayTime{160};
constexpr PlayerField<float> kStartStep{76};
constexpr uint32_t kPath = 164;
constexpr uint32_t kMoviePlayerHeap = 196;
constexpr PlayerField<uint32_t> kBlockB{1500};
constexpr PlayerField<uint32_t> kOpening{1504};
constexpr PlayerField<uint64_t> kOpeningThread{1512};
constexpr PlayerField<uint64_t> kReleasedWord{1520};

constexpr uint32_t kDecoderCallback = 0x821F50E8, kDecoderCallbackArgument = 0x8268748C;
constexpr uint32_t kMemorySlots = 0x825EACE8;
constexpr uint32_t kCodeA = 22, kCodeB = 44;
constexpr uint32_t kGiveBack = 2;
constexpr uint32_t kInitialPlayTime = 0x82000B30, kOpenRate = 0x82037C14;
constexpr uint32_t kManualFrameWord = 0x82825C54, kManualFrameFlag = 0x82825C58;
constexpr uint32_t kRenderer = main_game::kFrameRenderer;

// States of both words.
constexpr uint32_t kRequested = 2, kPrepared = 3, kReopen = 4, kOpen = 28, kStopAsked = 29,
                   kStopping = 30, kClosed = 55;

uint32_t Decoder(Player p) { return p + kPlayerDecoder; }

uint32_t SlotSize(PPCContext& ctx, uint8_t* base, uint32_t code) {
  return Call(ctx, base, sub_8210D3F0, kMemorySlots, code).u32();
}

void ReleaseHeaps(PPCContext& ctx, uint8_t* base, Player p) {
  Call(ctx, base, sub_8234DCB0, p + kHeap);
  Call(ctx, base, sub_82347860, p + kMoviePlayerHeap);
  kReleasedWord.Store(base, p, 0);
}

bool Start(PPCContext& ctx, uint8_t* base, Player p) {
  uint32_t state = kPlayState.Load(base, p);
  if (state == kRequested) {
    const uint32_t a = kBlockA.Load(base, p), b = kBlockB.Load(base, p);
    const uint32_t size_a = SlotSize(ctx, base, kCodeA);
    Call(ctx, base, sub_8259D300, a, 0u, size_a);
    Call(ctx, base, sub_8234B6A8, p + kHeap);
    Call(ctx, base, sub_8234B6C0, p + kHeap, a, size_a);
    const uint32_t size_b = SlotSize(ctx, base, kCodeB);
    Call(ctx, base, sub_8259D300, b, 0u, size_b);
    Call(ctx, base, sub_82347808, p + kMoviePlayerHeap, b, size_b);
    Call(ctx, base, sub_82347868, p + kMoviePlayerHeap);
    kPlayTime.Store(base, p, rex::LoadF32(base, kInitialPlayTime));
    state = kPrepared;
    kPlayState.Store(base, p, state);
  }
  if (state == kPrepared) {
    const uint32_t loop = kLoopByte.Load(base, p) == 1 ? 1 : 0;
    kOpeningThread.Store(base, p, Call(ctx, base, sub_825AF9E8).u64());
    kOpening.Store(base, p, 1);
    const bool opened = Call(ctx, base, sub_8235B7A0, Decoder(p), p + kHeap,
                             static_cast<int32_t>(static_cast<int16_t>(kWidth.Load(base, p))),
                             static_cast<int32_t>(static_cast<int16_t>(kHeight.Load(base, p))),
                             p + kPath, loop, 1u, rex::LoadF32(base, kOpenRate))
                            .u32() != 0;
    kOpening.Store(base, p, 0);
    if (!opened) return false;
    kStartStep.Store(
        base, p,
        Call(ctx, base, sub_8210B3C8, main_game::kMainGameObject + main_game::kFrameTimeRecord)
            .f32());
    kPlayState.Store(base, p, kOpen);
    return true;
  }
  if (state == kReopen) kPlayState.Store(base, p, kOpen);
  return true;
}

bool Stop(PPCContext& ctx, uint8_t* base, Player p) {
  if (kPlayState.Load(base, p) == kStopAsked) {
    Call(ctx, base, sub_82357CC8, Decoder(p));
    kPlayState.Store(base, p, kStopping);
  }
  if (kPlayState.Load(base, p) != kStopping) return true;
  if (Call(ctx, base, sub_82357CC0, Decoder(p)).u32() == 0) {
    Call(ctx, base, sub_823579A0, Decoder(p));
    return false;
  }
  Call(ctx, base, sub_82357C00, Decoder(p));
  ReleaseHeaps(ctx, base, p);
  kPlayState.Store(base, p, kClosed);
  return true;
}

}  // namespace

// Reset: r3 = `FrontEndMoviePlayer`.
PPC_FUNC_IMPL(__imp__sub_821F8C60) {
  const Player p(ctx.r3.u32);
  Call(ctx, base, sub_82357980, Decoder(p));
  kCallback.Store(base, p, kDecoderCallback);
  kCallbackArgument.Store(base, p, kDecoderCallbackArgument);
  kOpenState.Store(base, p, kClosed);
  kPlayState.Store(base, p, kClosed);
  kBlockA.Store(base, p, 0);
  kOpening.Store(base, p, 0);
}

// Open step: r3 = player; r3 = 1 when open or not opening, 0 while a memory block is missing.
PPC_FUNC_IMPL(__imp__sub_821F8CD8) {
  const Player p(ctx.r3.u32);
  const uint32_t state = kOpenState.Load(base, p);
  if (state != kRequested && state != kClosed) {
    ctx.r3.u64 = 1;
    return;
  }
  if (state == kClosed) kOpenState.Store(base, p, kRequested);
  const uint32_t a = Call(ctx, base, sub_8210CF48, kMemorySlots, kCodeA, 0u).u32();
  kBlockA.Store(base, p, a);
  if (a == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t b = Call(ctx, base, sub_8210CF48, kMemorySlots, kCodeB, 0u).u32();
  kBlockB.Store(base, p, b);
  kOpening.Store(base, p, 0);
  if (b == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  kOpenState.Store(base, p, kOpen);
  ctx.r3.u64 = 1;
}

// Start step: r3 = player; r3 = 0 when the decoder failed to open on this call, else 1.
PPC_FUNC_IMPL(__imp__sub_821F9058) { ctx.r3.u64 = Start(ctx, base, Player(ctx.r3.u32)) ? 1 : 0; }

// Stop step: r3 = player; r3 = 0 while the decoder is still finishing, else 1.
PPC_FUNC_IMPL(__imp__sub_821F91D8) { ctx.r3.u64 = Stop(ctx, base, Player(ctx.r3.u32)) ? 1 : 0; }

// Per-frame update: r3 = player, f1 = frame time step.
PPC_FUNC_IMPL(__imp__sub_821FE9C8) {
  const Player p(ctx.r3.u32);
  const float step = static_cast<float>(ctx.f1.f64);
  const uint32_t state = kPlayState.Load(base, p);
  if (state == kOpen) {
    const float time = kPlayTime.Load(base, p) + step;
    kPlayTime.Store(base, p, time);
    Call(ctx, base, sub_823579A0, Decoder(p), time);
  } else if (state >= kRequested && state < kOpen) {
    Start(ctx, base, p);
  } else if (state >= kStopAsked && state < kClosed) {
    const bool manual = rex::LoadU32(base, kManualFrameWord) != 0;
    if (!manual || state == kStopAsked || Call(ctx, base, sub_82357CC0, Decoder(p)).u32() == 0)
      Stop(ctx, base, p);
    if (manual) {
      rex::StoreU32(base, kManualFrameFlag, 1);
      Call(ctx, base, sub_8217EA50, kRenderer, 1u);
      Call(ctx, base, sub_8235B9F8, Decoder(p), uint32_t{rex::LoadU8(base, kRenderer + 21)});
      Call(ctx, base, sub_82150858, kRenderer);
    }
  }
}

// Close step: r3 = player; r3 = 1 when closed or not open, 0 while closing goes on.
PPC_FUNC_IMPL(__imp__sub_821FEAC0) {
  const Player p(ctx.r3.u32);
  uint32_t state = kOpenState.Load(base, p);
  auto result = [&](uint32_t r) { ctx.r3.u64 = r; };
  if (state == kOpen) {
    const uint32_t play = kPlayState.Load(base, p);
    if (play >= kRequested && play <= kOpen && !Start(ctx, base, p)) return result(0);
    if (kPlayState.Load(base, p) == kOpen) kPlayState.Store(base, p, kStopAsked);
    state = kStopAsked;
    kOpenState.Store(base, p, state);
  }
  if (state == kStopAsked) {
    if (!Stop(ctx, base, p)) return result(0);
    state = kStopping;
    kOpenState.Store(base, p, state);
  }
  if (state == kStopping) {
    ReleaseHeaps(ctx, base, p);
    Call(ctx, base, sub_8210D230, kMemorySlots, kCodeA, kGiveBack);
    Call(ctx, base, sub_8210D230, kMemorySlots, kCodeB, kGiveBack);
    kBlockA.Store(base, p, 0);
    kBlockB.Store(base, p, 0);
    kOpenState.Store(base, p, kClosed);
  }
  result(1);
}
