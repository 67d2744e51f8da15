// Race-world set-up routines around a race: the world's bounding box from the link-graph points,
// the racer table from the pools of local, offline and online racer records, the track selection,
// the loader module's tear-down, the shutdown of the race world and the resource opened by id.
#include <algorithm>

#include "game/core/main_game_object.h"
#include "game/simulation/race_world_state.h"
#include "game/world/data/bounded_text.h"
#include "game/world/lifecycle/race_world.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

// World bounds.
constexpr uint32_t kIndexListCount = 0x228FF8, kIndexLists = 0x228FE8, kPoints = 0x228FF4;
constexpr uint32_t kBoundsMin = 0x25C040, kBoundsMax = 0x25C050;
constexpr uint32_t kEmptyMin = 0x82010C18, kEmptyMax = 0x82045228;
constexpr uint32_t kIndexListSize = 16, kPointSize = 16;

// Racer table.
constexpr uint32_t kLocalRecords = 0x2290B0, kLocalSize = 19200, kLocalPool = 2;
constexpr uint32_t kOtherRecords = 0x2326B0, kOtherSize = 18288, kOtherPool = 5;
constexpr uint32_t kRemoteRecords = 0x248BE0, kRemoteSize = 15744, kRemotePool = 5;
constexpr uint32_t kLocalCount = 0x22908C, kOtherCount = 0x229090, kRemoteCount = 0x229094;
constexpr uint32_t kRacerCount = 0x229068, kWord229070 = 0x229070;
constexpr uint32_t kExtraRacers = 0x229098, kExtraBeyondOthers = 0x2290A0;
constexpr uint32_t kRacerSlots = 6;
constexpr uint32_t kRacerIndex = 0x3C78;
constexpr uint32_t kPlayerBlock = 0x4770;  // a local player's 36-byte block in the main object
constexpr uint32_t kPlayerBlocks = main_game::kMainGameObject + 0x2D310, kPlayerBlockSize = 36;
constexpr uint32_t kModeObjectWord = 0x828BA538;
constexpr uint32_t kSessionSlotSize = 584, kSessionKind = 304;
constexpr int32_t kKindEveryRacer = 6;
constexpr uint32_t kOnlinePlayers = 0x82A66898;

// Track selection and the id-named resources.
constexpr uint32_t kTrackKey = 0x229058;
constexpr uint32_t kTrackBytes = 0x229060;
constexpr uint32_t kIdList = 0x8287B690;
constexpr uint32_t kResourceSuffix = 0x820451BC;
constexpr uint32_t kDeviceWord = 0x82847050;
constexpr uint32_t kResourceMode = 17;
constexpr uint32_t kNameSize = 256;

// Loader module and shutdown.
constexpr uint32_t kFileReader = main_game::kMainGameObject + 2736;
constexpr uint32_t kRegionPool = 0x825EACE8;
constexpr uint32_t kLoaderCode = 6;
constexpr uint32_t kRegistryHolder = 0x82D14EC0;
constexpr uint32_t kModuleReleased = 56, kModuleShutDown = 57;
constexpr uint32_t kLoaderModule = 0x227D80;

uint32_t RacerSlot(uint32_t world, uint32_t k) {
  return world + race_world::kRacerPointers + 4 * k;
}

void SetRacer(uint8_t* base, uint32_t world, uint32_t k, uint32_t record) {
  StoreU32(base, RacerSlot(world, k), record);
  StoreU8(base, record + kRacerIndex, uint8_t(k));
}

uint32_t NextRemote(uint8_t* base, uint32_t world) {
  const uint32_t n = LoadU32(base, world + kRemoteCount);
  StoreU32(base, world + kRemoteCount, n + 1);
  return world + kRemoteRecords + kRemoteSize * n;
}

uint32_t FirstLocal(uint8_t* base, uint32_t world) {
  const uint32_t record = world + kLocalRecords;
  StoreU32(base, record + kPlayerBlock, kPlayerBlocks);
  return record;
}

}  // namespace

// r3 = the race world: the box of the link-graph points up to the largest index the index lists
// name, or the image's empty box without lists.
PPC_FUNC_IMPL(__imp__sub_8232D5A8) {
  const uint32_t world = ctx.r3.u32;
  const int32_t count = static_cast<int32_t>(LoadU32(base, world + kIndexListCount));
  if (count <= 0) {
    for (uint32_t i = 0; i < 3; ++i) {
      StoreU32(base, world + kBoundsMin + 4 * i, LoadU32(base, kEmptyMin));
      StoreU32(base, world + kBoundsMax + 4 * i, LoadU32(base, kEmptyMax));
    }
    return;
  }
  uint32_t d = 0;
  for (int32_t r = 0; r < count; ++r) {
    const uint32_t list = LoadU32(base, world + kIndexLists) + kIndexListSize * uint32_t(r);
    const uint32_t pairs = LoadU32(base, list);
    const uint32_t n = uint32_t(LoadU16(base, list + 12)) + 1;
    for (uint32_t p = 0; p < n; ++p) {
      d = std::max<uint32_t>(d, LoadU16(base, pairs + 4 * p));
      d = std::max<uint32_t>(d, LoadU16(base, pairs + 4 * p + 2));
    }
  }
  const uint32_t points = LoadU32(base, world + kPoints);
  for (uint32_t i = 0; i < 16; i += 4) {
    StoreU32(base, world + kBoundsMin + i, LoadU32(base, points + i));
    StoreU32(base, world + kBoundsMax + i, LoadU32(base, points + i));
  }
  for (uint32_t i = 1; i <= d; ++i) {
    const uint32_t point = points + kPointSize * i;
    for (uint32_t c = 0; c < 3; ++c) {
      const float v = LoadF32(base, point + 4 * c);
      if (v > LoadF32(base, world + kBoundsMax + 4 * c))
        StoreF32(base, world + kBoundsMax + 4 * c, v);
    }
    for (uint32_t c = 0; c < 3; ++c) {
      const float v = LoadF32(base, point + 4 * c);
      if (v < LoadF32(base, world + kBoundsMin + 4 * c))
        StoreF32(base, world + kBoundsMin + 4 * c, v);
    }
  }
}

// r3 = the race world, r4 = local players, r5 = other racers, r6 = online racers, r7 = extra
// racers: the racer table filled from the record pools, local players first offline.
PPC_FUNC_IMPL(__imp__sub_8232D168) {
  const uint32_t world = ctx.r3.u32;
  const int32_t local = ctx.r4.s32, others = ctx.r5.s32, remote = ctx.r6.s32;
  const uint32_t extra = ctx.r7.u32;
  for (uint32_t f : {kLocalCount, kOtherCount, kRemoteCount, kRacerCount, kWord229070}) {
    StoreU32(base, world + f, 0);
  }
  StoreU32(base, world + kExtraRacers, extra);
  if (remote >= 1) {
    const int32_t count = remote + local;
    StoreU32(base, world + kRacerCount, static_cast<uint32_t>(count));
    const uint32_t mode = LoadU32(base, LoadU32(base, kModeObjectWord) + 8);
    const uint32_t slot = mode + 16 + kSessionSlotSize * LoadU32(base, mode + 8);
    const int32_t kind = static_cast<int32_t>(LoadU32(base, slot + kSessionKind));
    if (kind == kKindEveryRacer) {
      // The table and the remote pool hold six and five; racers beyond them get no entry.
      for (int32_t k = 0; k < count && k < int32_t(kRacerSlots); ++k) {
        const uint32_t element =
            ppc::Call(ctx, base, sub_82365758, kOnlinePlayers, uint32_t(k)).u32();
        if (element != 0 && LoadU32(base, world + kRemoteCount) >= kRemotePool) break;
        const uint32_t record = element != 0 ? NextRemote(base, world) : FirstLocal(base, world);
        SetRacer(base, world, uint32_t(k), record);
      }
    } else {
      const int32_t c = ppc::Call(ctx, base, sub_82365698, kOnlinePlayers, local).s32();
      const uint32_t remote_record = NextRemote(base, world);
      const uint32_t local_record = FirstLocal(base, world);
      const bool remote_first = kind < c;
      SetRacer(base, world, 0, remote_first ? remote_record : local_record);
      SetRacer(base, world, 1, remote_first ? local_record : remote_record);
    }
    StoreU32(base, world + kLocalCount, static_cast<uint32_t>(local));
  } else if (local + others >= 1) {
    const int32_t total = local + others;
    // Never more racers than the table's six entries and the two pools' records.
    for (int32_t k = 0; k < total && k < int32_t(kRacerSlots); ++k) {
      const uint32_t locals = LoadU32(base, world + kLocalCount);
      const uint32_t other = LoadU32(base, world + kOtherCount);
      uint32_t record;
      if (int32_t(locals) < local && locals < kLocalPool) {
        record = world + kLocalRecords + kLocalSize * locals;
        StoreU32(base, record + kPlayerBlock, kPlayerBlocks + kPlayerBlockSize * locals);
        StoreU32(base, world + kLocalCount, locals + 1);
      } else if (int32_t(other) < others && other < kOtherPool) {
        record = world + kOtherRecords + kOtherSize * other;
        StoreU32(base, world + kOtherCount, other + 1);
      } else {
        break;
      }
      SetRacer(base, world, uint32_t(k), record);
      StoreU32(base, world + kRacerCount, uint32_t(k + 1));
    }
  }
  const int32_t racers = static_cast<int32_t>(LoadU32(base, world + kRacerCount));
  if (racers <= 5) {
    for (int32_t k = racers < 0 ? 0 : racers; k < int32_t(kRacerSlots); ++k) {
      StoreU32(base, RacerSlot(world, uint32_t(k)), 0);
    }
  }
  const int32_t beyond = static_cast<int32_t>(extra) - others;
  StoreU32(base, world + kExtraBeyondOthers, beyond > 0 ? uint32_t(beyond) : 0);
}

// r3 = the race world, r4 = track key: stored, and for a track its three id-list bytes.
PPC_FUNC_IMPL(__imp__sub_8232D4E0) {
  const uint32_t world = ctx.r3.u32;
  const uint64_t key = ctx.r4.u64;
  StoreU64(base, world + kTrackKey, key);
  if (key == 0) return;
  StoreU8(base, world + kTrackBytes + 1, ppc::Call(ctx, base, sub_822D2B00, kIdList, key).u8());
  StoreU8(base, world + kTrackBytes + 0, ppc::Call(ctx, base, sub_822D2B40, kIdList, key).u8());
  StoreU8(base, world + kTrackBytes + 2, ppc::Call(ctx, base, sub_822D6538, kIdList, key).u8());
}

// r3 = the loader module: its load cancelled, its memory given back, its variables unregistered.
PPC_FUNC_IMPL(__imp__sub_823259C8) {
  const uint32_t module = ctx.r3.u32;
  const uint32_t request = LoadU32(base, module + 12);
  if (request != 0) {
    ppc::Call(ctx, base, sub_821019E8, kFileReader, request);
    StoreU32(base, module + 12, 0);
  }
  StoreU8(base, module, 0);
  StoreU32(base, module + 4, 0);
  ppc::Call(ctx, base, sub_8210D230, kRegionPool, kLoaderCode, 0u);
  const uint32_t registry = LoadU32(base, kRegistryHolder) + 4;
  ppc::Call(ctx, base, sub_82350C88, registry, module + 16);
  ppc::Call(ctx, base, sub_82350C88, registry, module + 20);
  StoreU32(base, module + 8, kModuleReleased);
}

// r3 = the race world: its modules shut down at the end of the game.
PPC_FUNC_IMPL(__imp__sub_8232D050) {
  const uint32_t world = ctx.r3.u32;
  ppc::Call(ctx, base, sub_820C8D50, 0x826B2318u);
  ppc::Call(ctx, base, sub_8228B5D8, simulation::kRaceWorldState);
  ppc::Call(ctx, base, sub_820B7490, world + 0x2119C0);
  ppc::Call(ctx, base, sub_820B5EA8, 0x8281E280u);
  ppc::Call(ctx, base, sub_820DDEB0, 0x827A7DD0u);
  ppc::CallVirtualOffset(ctx, base, world + 0x25C068, 12);
  ppc::Call(ctx, base, sub_822EBC18, world + 0x225300);
  ppc::Call(ctx, base, sub_822EBC18, world + 0x226840);
  StoreU32(base, world + kLoaderModule + 8, kModuleShutDown);
  if (LoadU64(base, world + kTrackKey) != 0) {
    for (uint32_t state : {0x227DB0u, 0x228070u, 0x228418u}) {
      StoreU32(base, world + state, kModuleShutDown);
    }
  }
}

// r3 = id-named resource record: opened by the name its id has in the id list. r3 = 1 when it has
// a handle.
PPC_FUNC_IMPL(__imp__sub_823277F8) {
  const uint32_t record = ctx.r3.u32;
  if (LoadU32(base, record) != 0) {
    ctx.r3.u64 = 1;
    return;
  }
  ppc::GuestStackFrame frame(ctx, base, kNameSize);
  const uint32_t name = frame.local();
  const int32_t index =
      ppc::Call(ctx, base, sub_822D2BA0, kIdList, LoadU64(base, record + 16)).s32();
  ppc::Call(ctx, base, sub_822D2AF0, kIdList, index, name, kNameSize);
  world_data::AppendBounded(base, name, kNameSize, kResourceSuffix);
  const uint32_t handle =
      ppc::Call(ctx, base, sub_82362500, LoadU32(base, kDeviceWord), name, kResourceMode).u32();
  StoreU32(base, record, handle);
  ctx.r3.u64 = handle != 0 ? 1 : 0;
}
