// Accessors of the race world that the rest of the game calls: a racer's record, the tests for a
// pending state change and for a playback in progress, the flag sweep over the marker entries,
// the audio manager's forwarder and the nested item count of a group record.
#include "game/world/data/state_image_store.h"
#include "game/world/lifecycle/race_world.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kModeObjectWord = 0x828BA538;
constexpr uint32_t kModeBusy = 196;
constexpr uint32_t kMarkerTableWord = 0x82CDFF64;
constexpr uint32_t kMarkerCount = 24, kMarkerEntries = 44, kMarkerEntrySize = 8;
constexpr uint16_t kMarkerKeptBits = 0x3FFF;
constexpr uint32_t kAudioObject = 0x826798F0;

}  // namespace

// r3 = the race world, r4 = racer index: r3 = that racer's record.
PPC_FUNC_IMPL(__imp__sub_8232DA90) {
  ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + race_world::kRacerPointers + 4 * ctx.r4.u32);
}

// r3 = the race world: 1 while the mode is busy or a snapshot jump is pending.
PPC_FUNC_IMPL(__imp__sub_8232DD18) {
  const uint32_t mode = LoadU32(base, LoadU32(base, kModeObjectWord) + 4);
  if (mode != 0 && LoadU32(base, mode + kModeBusy) != 0) {
    ctx.r3.u64 = 1;
    return;
  }
  const state_image::StoreRef store(ctx.r3.u32 + race_world::kStateImageStore);
  ctx.r3.u64 =
      state_image::kByte560.Load(base, store) != 0 || state_image::kWord564.Load(base, store) != 0
          ? 1
          : 0;
}

// r3 = the race world: 1 when a recorded snapshot was restored and no state change is pending.
PPC_FUNC_IMPL(__imp__sub_8232DDA8) {
  const uint32_t world = ctx.r3.u32;
  if (race_world::kPlaybackFlag.Load(base, race_world::RaceWorldRef(world)) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = ppc::Call(ctx, base, sub_8232DD18, world).u8() == 0 ? 1 : 0;
}

// The top two flag bits of every marker entry's halfword +6 cleared.
PPC_FUNC_IMPL(__imp__sub_8232DA30) {
  for (int32_t i = 0;; ++i) {
    const uint32_t table = LoadU32(base, kMarkerTableWord);
    if (i >= static_cast<int32_t>(LoadU32(base, table + kMarkerCount))) break;
    const uint32_t flags =
        LoadU32(base, table + kMarkerEntries) + kMarkerEntrySize * uint32_t(i) + 6;
    StoreU16(base, flags, LoadU16(base, flags) & kMarkerKeptBits);
  }
}

// Forwarded to the audio manager; r3 = its answer.
PPC_FUNC_IMPL(__imp__sub_8232D570) {
  ctx.r3.u64 = ppc::Call(ctx, base, sub_822D0138, kAudioObject).u64();
}

// r3 = address of the word pointing to a group record: the items of its groups' elements (two
// for an item of kind 4) plus the record's own count.
PPC_FUNC_IMPL(__imp__sub_8232B1E0) {
  const uint32_t record = LoadU32(base, ctx.r3.u32);
  int32_t n = 0;
  const int32_t groups = static_cast<int32_t>(LoadU32(base, record + 80));
  for (int32_t g = 0; g < groups; ++g) {
    const uint32_t group = LoadU32(base, record + 76) + 88 * uint32_t(g);
    const int32_t elements = static_cast<int32_t>(LoadU32(base, group + 60));
    for (int32_t e = 0; e < elements; ++e) {
      const uint32_t element = LoadU32(base, group + 56) + 12 * uint32_t(e);
      const int32_t items = LoadU8(base, element + 8);
      for (int32_t k = 0; k < items; ++k) {
        const uint32_t item = LoadU32(base, element) + 32 * uint32_t(k);
        n += LoadU8(base, item + 24) == 4 ? 2 : 1;
      }
    }
  }
  ctx.r3.u64 = static_cast<uint32_t>(n + static_cast<int32_t>(LoadU32(base, record + 88)));
}
