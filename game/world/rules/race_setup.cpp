// Race set-up routines: the race round record with its leader marks, the participant slot table
// with one block per slot, and the paired block set's start and release.
#include <algorithm>

#include "game/world/racers/player_record.h"
#include "game/world/stream/race_event_handler.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

// Race round record (0x82CC9050).
constexpr uint32_t kRoundClearedWords[] = {24, 0, 4, 8, 12, 16, 20};
constexpr uint32_t kRoundFirstParticipant = 28;
constexpr uint32_t kRoundModeValue = 56;
constexpr uint32_t kRoundRecordA = 8508, kRoundRecordB = 8512, kRoundByte = 8516;
constexpr uint32_t kRoundModeSlot = 83;
constexpr uint32_t kNamedRecords = 0x82879670;
constexpr uint32_t kRecordNameA = 0x8200D224, kRecordNameB = 0x8200D21C;
constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34, kHalf = 0x820063D4;
constexpr uint32_t kScreenWidth = 0x82923170, kScreenHeight = 0x82923174;
constexpr uint32_t kWidthFactor = 0x82010DFC, kHeightFactor = 0x82010D4C;
constexpr uint32_t kFirstPlayerIndex = 0x82CE3CA8;   // player record 0's participant index
constexpr uint32_t kSecondPlayerIndex = 0x82CE87A8;  // player record 1's participant index
constexpr uint32_t kGameState = 0x82CE000C;

// Leader marks of an online race.
constexpr uint32_t kSessionOnline = 0x82AA3381;
constexpr uint32_t kSessionPlayers = 0x82A668B8;
constexpr uint32_t kModeListWord = 8, kModeIndex = 8;
constexpr uint32_t kModeEntrySize = 584, kModeKind = 316;
constexpr uint32_t kUnrankedModes[] = {17, 19, 21, 10};
constexpr uint32_t kPlayerKeys = 10568, kPlayerKeyStride = 5956;
constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kLeaderMark = 15226;
constexpr uint32_t kSortedPairs = 8;  // room of the local pair array
constexpr uint32_t kKeyOrder = 0x82222B48;

// Participant slot table (0x826B2160).
constexpr uint32_t kSlots = 6;
constexpr uint32_t kLocalBlocks = 24, kLocalBlockSize = 136;
constexpr uint32_t kSmallBlocks = 296, kSmallBlockSize = 24;

// Paired block set (0x826B2318).
constexpr uint32_t kElementSize = 3672;
constexpr uint32_t kElementQueue = 1208;

void MarkLeader(PPCContext& ctx, uint8_t* base, int32_t index, uint8_t mark) {
  const uint32_t p = ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, index).u32();
  StoreU8(base, p + kLeaderMark, mark);
}

// The leader marks: the players sharing the highest key of the online session.
void MarkLeaders(PPCContext& ctx, uint8_t* base) {
  const uint32_t y =
      LoadU32(base, LoadU32(base, race_events::kModeControllerHolder) + kModeListWord);
  const int32_t c = static_cast<int32_t>(LoadU32(base, y + kModeIndex));
  const uint32_t m = LoadU32(base, y + kModeEntrySize * static_cast<uint32_t>(c) + kModeKind);
  if (std::find(std::begin(kUnrankedModes), std::end(kUnrankedModes), m) !=
          std::end(kUnrankedModes) ||
      c <= 0)
    return;
  // The pairs fit the local array; without any player nobody is marked.
  const int32_t cnt =
      std::min(static_cast<int32_t>(LoadU32(base, kSessionPlayers)), int32_t{kSortedPairs});
  if (cnt <= 0) return;
  ppc::GuestStackFrame frame(ctx, base, 8 * kSortedPairs);
  const uint32_t pairs = frame.local();
  for (int32_t i = 0; i < cnt; ++i) {
    MarkLeader(ctx, base, i, 0);
    StoreU32(base, pairs + 8 * i,
             LoadU32(base, y + kPlayerKeys + kPlayerKeyStride * static_cast<uint32_t>(i)));
    StoreU32(base, pairs + 8 * i + 4, static_cast<uint32_t>(i));
  }
  ppc::Call(ctx, base, sub_8259CD88, pairs, static_cast<uint32_t>(cnt), 8u, kKeyOrder);
  const uint32_t top = LoadU32(base, pairs);
  MarkLeader(ctx, base, static_cast<int32_t>(LoadU32(base, pairs + 4)), 1);
  for (int32_t i = 1; i < cnt; ++i) {
    if (LoadU32(base, pairs + 8 * i) == top)
      MarkLeader(ctx, base, static_cast<int32_t>(LoadU32(base, pairs + 8 * i + 4)), 1);
  }
}

}  // namespace

// r3 = race round record: its start values and, in an online race, the leader marks. r3 := 1.
PPC_FUNC_IMPL(__imp__sub_820D41B0) {
  const uint32_t r = ctx.r3.u32;
  StoreU32(base, r + kRoundClearedWords[0], 0);
  StoreU32(base, r + kRoundFirstParticipant,
           static_cast<uint32_t>(
               static_cast<int32_t>(static_cast<int8_t>(LoadU8(base, kFirstPlayerIndex)))));
  for (uint32_t i = 1; i < std::size(kRoundClearedWords); ++i)
    StoreU32(base, r + kRoundClearedWords[i], 0);
  StoreU32(
      base, r + kRoundModeValue,
      ppc::CallVirtualSlot(ctx, base, race_events::RaceEventHandler(base), kRoundModeSlot).u32());
  const uint32_t records = LoadU32(base, kNamedRecords);
  StoreU32(base, r + kRoundRecordA,
           ppc::Call(ctx, base, sub_820A58C8, records, kRecordNameA).u32());
  StoreU32(base, r + kRoundRecordB,
           ppc::Call(ctx, base, sub_820A58C8, LoadU32(base, kNamedRecords), kRecordNameB).u32());
  StoreU8(base, r + kRoundByte, 0);
  for (uint32_t f : {8520u, 8524u, 8528u}) StoreU32(base, r + f, LoadU32(base, kZero));
  for (uint32_t f : {32u, 36u, 40u}) StoreU32(base, r + f, LoadU32(base, kHalf));
  StoreU32(base, r + 44, LoadU32(base, kOne));
  StoreF32(base, r + 48,
           static_cast<float>(static_cast<int32_t>(LoadU32(base, kScreenWidth))) *
               LoadF32(base, kWidthFactor));
  StoreF32(base, r + 52,
           static_cast<float>(static_cast<int32_t>(LoadU32(base, kScreenHeight))) *
               LoadF32(base, kHeightFactor));
  if (LoadU8(base, kSessionOnline) != 0) MarkLeaders(ctx, base);
  ctx.r3.u64 = 1;
}

// r3 = participant slot table: a block for each of the six slots, the local players' large ones
// to their own slots. r3 := 1.
PPC_FUNC_IMPL(__imp__sub_820C8758) {
  const uint32_t table = ctx.r3.u32;
  const int32_t a = static_cast<int8_t>(LoadU8(base, kFirstPlayerIndex));
  const int32_t b =
      LoadU32(base, kGameState) == 2 ? static_cast<int8_t>(LoadU8(base, kSecondPlayerIndex)) : -1;
  uint32_t next_small = table + kSmallBlocks;
  for (int32_t i = 0; i < static_cast<int32_t>(kSlots); ++i) {
    uint32_t block;
    if (i == a || i == b) {
      block = table + kLocalBlocks + (i == a ? 0 : kLocalBlockSize);
      StoreU32(base, block + 24, 4);
      for (uint32_t w = 28; w < 136; w += 4) StoreU32(base, block + w, 0);
      for (uint32_t w = 4; w < 20; w += 4) StoreU32(base, block + w, 0);
      StoreU8(base, block + 20, 0);
      StoreU32(base, block, 0);
    } else {
      block = next_small;
      next_small += kSmallBlockSize;
      for (uint32_t w = 4; w < 20; w += 4) StoreU32(base, block + w, 0);
      StoreU8(base, block + 20, 0);
      StoreU32(base, block, 0);
    }
    StoreU32(base, table + 4 * static_cast<uint32_t>(i), block);
  }
  ctx.r3.u64 = 1;
}

// r3 = paired block set: its marks and both elements started.
PPC_FUNC_IMPL(__imp__sub_820C8CE0) {
  const uint32_t set = ctx.r3.u32;
  StoreU64(base, set + 7344, 0);
  StoreU32(base, set + 7352, 0x21523F21);
  StoreU32(base, set + 7356, 0xDEADC0DE);
  StoreU32(base, set + 7368, 0);
  StoreU8(base, set + 7373, 0);
  StoreU32(base, set + 7364, 1);
  ppc::Call(ctx, base, sub_820BB4E0, set);
  ppc::Call(ctx, base, sub_820BB4E0, set + kElementSize);
  StoreU32(base, set + 7380, 1);
}

// r3 = paired block set: the queues of element 1, then element 0, released.
PPC_FUNC_IMPL(__imp__sub_820C8D50) {
  const uint32_t set = ctx.r3.u32;
  ppc::Call(ctx, base, sub_821018E8, set + kElementSize + kElementQueue);
  ppc::Call(ctx, base, sub_821018E8, set + kElementQueue);
}
