// Start state of a route tracker before a race: its timing window, bound tables and aim cleared,
// its route data and sample block placed, and its per-slot preparation.
#include <initializer_list>

#include "game/core/main_game_object.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;

namespace {

constexpr uint32_t kZ = 0x82000B30, kOne = 0x82000B34, kOpenWindow = 0x8200D098;
constexpr uint32_t kPlacementWord = 0x827A7D58;
constexpr uint32_t kDefaultAimOn = main_game::kMainGameObject + 0x73F92;

constexpr uint32_t kTables = 2048, kTablesSize = 512;
constexpr uint32_t kCheckpoint = 2636, kRouteClass = 2637, kRacerWord = 2016;
constexpr uint32_t kSampleBlock = 752;

void Words(uint8_t* base, uint32_t t, std::initializer_list<uint32_t> at, uint32_t v) {
  for (uint32_t o : at) StoreU32(base, t + o, v);
}
void Bytes(uint8_t* base, uint32_t t, std::initializer_list<uint32_t> at, uint8_t v) {
  for (uint32_t o : at) StoreU8(base, t + o, v);
}

}  // namespace

// r3 = the route tracker: the aim cleared and the route data and sample block placed. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_820EEF38) {
  const uint32_t t = ctx.r3.u32;
  Words(base, t, {1968, 1972, 1976, 1984, 1988}, LoadU32(base, kZ));
  StoreU8(base, t + 1992, 0);
  StoreU8(base, t + 1993, 1);
  Words(base, t, {1996, 2000, 2004}, 0);
  StoreU8(base, t + 2008, 0);
  Call(ctx, base, sub_820E7460, t);
  Call(ctx, base, sub_820C0EF0, t + kSampleBlock);
  ctx.r3.u64 = 1;
}

// r3 = the route tracker: its start state, then its preparation for its racer's slot counted
// from the last racer. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_820F0CF8) {
  const uint32_t t = ctx.r3.u32;
  const uint32_t z = LoadU32(base, kZ), window = LoadU32(base, kOpenWindow);
  StoreU32(base, kPlacementWord, 0);
  Words(base, t, {2032, 2036, 2040}, z);
  for (uint32_t i = 0; i < kTablesSize; ++i) StoreU8(base, t + kTables + i, 0);
  Words(base, t,
        {2560, 2564, 2572, 2576, 2580, 2584, 2588, 2592, 2596, 2600, 2604, 2608, 2612, 2624, 2628,
         2652, 2656, 2660},
        z);
  StoreU32(base, t + 2568, LoadU32(base, kOne));
  Words(base, t, {2616, 2620, 2632, 2664}, window);
  StoreU8(base, t + kCheckpoint, 0xFF);
  Bytes(base, t, {2637, 2638, 2639, 2640, 2641, 2642, 2643, 2644, 2645, 2668, 2669}, 0);
  Words(base, t, {2648, 2672}, 0);
  StoreU8(base, t + 2670, LoadU8(base, kDefaultAimOn) != 0 ? 1 : 0);
  Call(ctx, base, sub_820EEF38, t);
  const race_world::PlayerRef racer(LoadU32(base, t + kRacerWord));
  const int32_t slot = race_world::kRacerSlot.Load(base, racer);
  const int32_t racers = int32_t(LoadU32(base, race_world::kRacerListCount));
  Call(ctx, base, sub_820D7918, t, racers - slot - 1);
  StoreU8(base, t + kRouteClass, Call(ctx, base, sub_820A7E70, t).u8());
  ctx.r3.u64 = 1;
}
