// The sequence record: steps through eleven fixed sequences of 48-byte entries of the game data,
// one entry per call, with four corner points and a cycling selector.
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kRaceWorld = 0x82AB6F80;

constexpr uint32_t kStepTime = 0x00, kByte04 = 0x04, kFloat20 = 0x20;
constexpr uint32_t kBlocks = 0x30, kBlockBytes = 0x50;
constexpr uint32_t kSequence = 0x58, kStep = 0x59;
constexpr uint32_t kCorners = 0x60;
constexpr uint32_t kSelector = 0x1D0, kSelectorLock = 0x1E1, kBusyWord = 0x1E4;

constexpr uint32_t kEntries = 0x825E25E0;
constexpr uint32_t kEntrySize = 48;
constexpr uint32_t kBlockStride = 0x600;
constexpr uint32_t kBlockCount = 8;
constexpr uint32_t kInitialBytes = 0x825E1F6C;
constexpr uint32_t kStepRows = 0x8200D928;  // 32 entry numbers per sequence
constexpr uint32_t kStepRowSize = 32;
constexpr uint32_t kStepCounts = 0x8200DA88;
constexpr int32_t kSequences = 11;

// Corner points (x, z); y is zero.
constexpr uint32_t kCornerCoords[4][2] = {{0x8200FBE8, 0x8202C4F0},
                                          {0x8200FBEC, 0x8200FBE4},
                                          {0x8200FBE0, 0x8200D5F0},
                                          {0x8200FBDC, 0x82002C04}};

constexpr uint32_t kSelectorOn = 0x825E686B;
constexpr uint32_t kFrontEndBusy = 0x82AA3382;
constexpr int8_t kLastSelector = 7;
constexpr uint32_t kSoundTable = 0x82686BD0;
constexpr uint32_t kSelectorSound = 0x38;

}  // namespace

// r3 = record: clears the step state and sets up the eight entry blocks. Answers 1.
PPC_FUNC_IMPL(__imp__sub_820ACC40) {
  const uint32_t record = ctx.r3.u32;
  const float zero = LoadF32(base, kZero);
  StoreF32(base, record + kStepTime, zero);
  StoreU8(base, record + kByte04, 0);
  StoreF32(base, record + kFloat20, zero);
  StoreU8(base, record + kStep, 0);
  for (uint32_t k = 0; k < kBlockCount; ++k) {
    StoreU8(base, record + kBlockBytes + k, LoadU8(base, kInitialBytes + k));
    StoreU32(base, record + kBlocks + 4 * k, kEntries + kBlockStride * k);
  }
  ctx.r3.u64 = 1;
}

// r3 = record: the four corner points (the fourth floats are set to zero).
PPC_FUNC_IMPL(__imp__sub_820AD420) {
  const uint32_t record = ctx.r3.u32;
  const float zero = LoadF32(base, kZero);
  for (uint32_t n = 0; n < 4; ++n) {
    const uint32_t at = record + kCorners + 16 * n;
    StoreVec3(base, at,
              {LoadF32(base, kCornerCoords[n][0]), zero, LoadF32(base, kCornerCoords[n][1])});
    StoreF32(base, at + 12, zero);
  }
}

// r3 = record: the next entry of the current sequence, or 0 when the sequence ends (the next
// one follows, wrapping after the last).
PPC_FUNC_IMPL(__imp__sub_820ACCB0) {
  const uint32_t record = ctx.r3.u32;
  const int8_t sequence = static_cast<int8_t>(LoadU8(base, record + kSequence));
  const uint8_t step = static_cast<uint8_t>(LoadU8(base, record + kStep) + 1);
  StoreU8(base, record + kStep, step);
  const int32_t s = sequence;
  if (static_cast<int8_t>(step) < static_cast<int8_t>(LoadU8(base, kStepCounts + s))) {
    const uint8_t entry = LoadU8(base, kStepRows + kStepRowSize * static_cast<uint32_t>(s) + step);
    ctx.r3.u64 = kEntries + kEntrySize * entry;
    return;
  }
  StoreF32(base, record + kStepTime, LoadF32(base, kZero));
  StoreU8(base, record + kStep, 0);
  const int32_t next = s + 1 == kSequences ? 0 : s + 1;
  StoreU8(base, record + kSequence, static_cast<uint8_t>(next));
  ctx.r3.u64 = 0;
}

// r3 = record: moves the selector on (0 to 7) unless it is off, locked or busy, copies it to
// player 0 and asks for the selector sound.
PPC_FUNC_IMPL(__imp__sub_820AD518) {
  const uint32_t record = ctx.r3.u32;
  if (LoadU8(base, kSelectorOn) == 0 || LoadU8(base, record + kSelectorLock) != 0) return;
  if (LoadU8(base, kFrontEndBusy) != 0 && LoadU32(base, record + kBusyWord) != 0) return;
  int8_t selector = static_cast<int8_t>(LoadU8(base, record + kSelector) + 1);
  if (selector > kLastSelector) selector = 0;
  StoreU8(base, record + kSelector, static_cast<uint8_t>(selector));
  const race_world::PlayerRef player(ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, 0).u32());
  race_world::kSelectorCopy.Store(base, player, static_cast<uint8_t>(selector));
  ppc::Call(ctx, base, sub_822C5960, kSoundTable, kSelectorSound, LoadF32(base, kZero));
}
