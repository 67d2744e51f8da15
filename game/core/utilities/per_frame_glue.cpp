// Game-state tests used game-wide, the two-channel switch block fed by one-shot request bytes,
// the movie-finished query, one interface frame for the front end, the low half of the tick
// counter and a formatting wrapper.
#include "game/core/main_game_object.h"
#include "game/online/online_flow_object_fields.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;

namespace {

constexpr uint32_t kGameStateWord = 0x82CE000C;  // active per-player views
constexpr uint32_t kTwoViews = 2;
constexpr uint32_t kHostWord = 474968;  // `MainGameObject` +: the game-mode host
constexpr uint32_t kHostSeries = 8;
constexpr uint32_t kSeriesA = 380560;  // series records of `MainGameObject`
constexpr uint32_t kSeriesB = 426856;
constexpr uint32_t kSeriesBWord = 473140;

// One-shot request bytes and value bytes of the switch block.
constexpr uint32_t kRequestA = 0x82825C37;
constexpr uint32_t kRequestB = 0x82825C48;
constexpr uint32_t kValueE = 0x82825C49;
constexpr uint32_t kValueF = 0x82825C4A;
constexpr uint32_t kRequestC = 0x82825C4B;
constexpr uint32_t kRequestD = 0x82825C4C;
constexpr uint32_t kState0 = 0, kState1 = 1, kFollow0 = 2, kFollow1 = 3;

constexpr uint32_t kMovieState = 52;
constexpr uint32_t kMoviePlaying = 28;

constexpr uint32_t kFrameBegun = 0x82825C58;
constexpr uint32_t kWaitForState55 = 0x82825C54;
constexpr uint32_t kFrameRenderer = 0x82923170;
constexpr uint32_t kRaceWorldBlock = 0x82AB6F80;
constexpr uint32_t kOnlineFlow = 0x82A59E98;
constexpr uint32_t kStoredIdentity = 0x82A5B1F8;
constexpr uint32_t kStoredDrawByte = kStoredIdentity + 28;
constexpr uint32_t kFrontEndStateWord = 0x82A53360;
constexpr uint32_t kFrontEndRecord = 0x82A532C8;
constexpr uint32_t kFrontEndState55 = 55;
constexpr uint32_t kInterfaceRecord = 0x825EF480;

constexpr uint32_t kTickCounter = 0x82A667E0;

bool TwoViews(const uint8_t* base) { return LoadU32(base, kGameStateWord) == kTwoViews; }

uint8_t Flag(const uint8_t* base, uint32_t address) { return LoadU8(base, address) ? 1 : 0; }

}  // namespace

// Game-state word = 2.
PPC_FUNC_IMPL(__imp__sub_821041A8) { ctx.r3.u64 = TwoViews(base) ? 1 : 0; }

// Series test: the active series is the first of the two series records, or the second one
// while its word is 1.
PPC_FUNC_IMPL(__imp__sub_82104148) {
  const uint32_t game = ctx.r3.u32;
  const uint32_t host = LoadU32(base, game + kHostWord);
  if (host == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t series = LoadU32(base, host + kHostSeries);
  bool answer = false;
  if (series == game + kSeriesA) {
    answer = true;
  } else if (series == game + kSeriesB) {
    answer = LoadU32(base, game + kSeriesBWord) == 1;
  }
  ctx.r3.u64 = answer ? 1 : 0;
}

// Game-state word = 2, or the series test.
PPC_FUNC_IMPL(__imp__sub_821041D8) {
  if (TwoViews(base)) {
    ctx.r3.u64 = 1;
    return;
  }
  ctx.r3.u64 = Call(ctx, base, sub_82104148, ctx.r3.u32).boolean() ? 1 : 0;
}

// Applies the one-shot request bytes to the switch block, then clears them.
PPC_FUNC_IMPL(__imp__sub_82101D08) {
  const uint32_t block = ctx.r3.u32;
  const auto set = [&](uint32_t o, uint8_t v) { StoreU8(base, block + o, v); };
  if (LoadU8(base, kRequestA)) {
    set(kFollow0, 1);
    set(kFollow1, 1);
    set(kState0, 0);
    set(kState1, 0);
  }
  if (LoadU8(base, kRequestB)) {
    set(kFollow0, 1);
    set(kState0, 0);
  }
  if (LoadU8(base, kRequestC)) {
    set(kFollow0, 0);
    set(kFollow1, 0);
    set(kState0, 1);
    set(kState1, 1);
  }
  if (LoadU8(base, kRequestD)) {
    set(kFollow1, 0);
    set(kState1, 1);
  }
  uint8_t v;
  if (LoadU8(base, block + kFollow0)) {
    v = Flag(base, kValueE);
    set(kState0, v);
  } else {
    v = LoadU8(base, kValueF);
  }
  if (LoadU8(base, block + kFollow1)) set(kState1, v ? 1 : 0);
  for (uint32_t request : {kRequestA, kRequestB, kValueE, kValueF, kRequestC, kRequestD}) {
    StoreU8(base, request, 0);
  }
}

// Movie finished: asks the decoder only while the owner plays a movie.
PPC_FUNC_IMPL(__imp__sub_82101848) {
  const uint32_t owner = ctx.r3.u32;
  if (LoadU32(base, owner + kMovieState) != kMoviePlaying) {
    ctx.r3.u64 = 1;
    return;
  }
  ctx.r3.u64 = Call(ctx, base, sub_82357CC0, owner + 4).boolean() ? 1 : 0;
}

// One interface frame for the front end.
PPC_FUNC_IMPL(__imp__sub_82103D98) {
  if (LoadU32(base, kFrameBegun) == 0) Call(ctx, base, sub_821508C0, kFrameRenderer);
  StoreU32(base, kFrameBegun, 0);
  const uint32_t user = LoadU32(base, kOnlineFlow + 4);
  const uint64_t identity = user ? LoadU64(base, user + 8) : online_flow::kFallbackIdentity;
  bool draw = false;
  if (identity == LoadU64(base, kStoredIdentity)) {
    if (LoadU8(base, kStoredDrawByte) != 0) {
      draw = true;
    } else {
      Call(ctx, base, sub_82150A38, kFrameRenderer);
      Call(ctx, base, sub_820C0C30, kRaceWorldBlock);
      Call(ctx, base, sub_82223A58, kFrameRenderer);
    }
  }
  if (!draw) return;
  if (LoadU32(base, kWaitForState55) != 0) {
    if (LoadU32(base, kFrontEndStateWord) == kFrontEndState55) {
      StoreU32(base, kWaitForState55, 0);
    } else {
      Call(ctx, base, sub_821F91D8, kFrontEndRecord);
      if (LoadU32(base, kFrontEndStateWord) == kFrontEndState55) {
        StoreU32(base, kWaitForState55, 0);
      }
    }
  }
  StoreU32(base, kFrameBegun, 0);
  Call(ctx, base, sub_820E3C28, kRaceWorldBlock, 0);
  Call(ctx, base, sub_8217EA50, kFrameRenderer, 0);
  Call(ctx, base, sub_82182438, kInterfaceRecord);
  Call(ctx, base, sub_82150858, kFrameRenderer);
}

// Low 16 bits of the tick counter; 0xFFFF reads as 0.
PPC_FUNC_IMPL(__imp__sub_82101828) {
  const uint32_t low = LoadU32(base, kTickCounter) & 0xFFFF;
  ctx.r3.u64 = low == 0xFFFF ? 0 : low;
}

// Formats into the buffer: the variable arguments (from the third) are stored into their home
// slots of the caller's frame, next to the ones past the eighth, and handed on as a list.
PPC_FUNC_IMPL(__imp__sub_82101778) {
  constexpr uint32_t kFirstHomeSlot = 0x10;  // argument 1's slot; argument k is 8(k - 1) after
  const uint32_t r1 = ctx.r1.u32;
  for (uint32_t k = 3; k <= 8; ++k) {
    StoreU64(base, r1 + kFirstHomeSlot + 8 * (k - 1), ctx.gpr(static_cast<int>(k + 2)).u64);
  }
  const uint32_t list = r1 + kFirstHomeSlot + 8 * 2;
  ctx.r3.u64 = Call(ctx, base, sub_8259D9A8, ctx.r3.u32, ctx.r4.u32, list).u64();
}
