// The race world's keyed file table: files named after a 64-bit id through the member list, read
// asynchronously into a per-code memory block, prepared once on the first query after the read
// and shared by reference count among every user of the same id.
#include <cstddef>

#include "game/core/main_game_object.h"
#include "game/world/data/bounded_text.h"
#include "game/world/lifecycle/race_world.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

// `KeyedFileSlot` (24 bytes).
struct KeyedFileSlot {
  be<uint64_t> id;       // 0 = free
  be<uint32_t> request;  // the file reader's request handle, 0 = none
  be<uint8_t> code;      // the per-code memory block it reads into
  be<uint8_t> loaded;    // set by the file reader when the read ends
  be<uint8_t> prepared;
  be<uint8_t> references;
  be<uint32_t> buffer;
  uint8_t unused20[4];
};
static_assert(sizeof(KeyedFileSlot) == 24);
static_assert(offsetof(KeyedFileSlot, request) == 8 && offsetof(KeyedFileSlot, code) == 12 &&
              offsetof(KeyedFileSlot, loaded) == 13 && offsetof(KeyedFileSlot, buffer) == 16);

using SlotRef = GuestRef<KeyedFileSlot>;

constexpr uint32_t kRegionPool = 0x825EACE8;
constexpr uint32_t kMemberList = 0x82879690;
constexpr uint32_t kFileReader = main_game::kMainGameObject + 2736;
constexpr uint32_t kFileNameSuffix = 0x82010C60;
constexpr uint32_t kFileNameSize = 40;
constexpr uint32_t kBlockKind = 1;

SlotRef SlotAt(uint32_t world, int32_t index) {
  return SlotRef(world + race_world::kKeyedFiles + sizeof(KeyedFileSlot) * uint32_t(index));
}

int32_t Count(const uint8_t* base, uint32_t world) {
  return race_world::kKeyedFileCount.Load(base, race_world::RaceWorldRef(world));
}

// The slot holding the id among the first `count` slots, or -1. Never past the table's six.
int32_t FindId(uint8_t* base, uint32_t world, uint64_t id) {
  const int32_t count = Count(base, world);
  for (int32_t i = 0; i < count && i < int32_t(race_world::kKeyedFileSlots); ++i) {
    if (SlotAt(world, i).get(base)->id == id) return i;
  }
  return -1;
}

}  // namespace

// r3 = slot, r4 = id: the file of the id read into the slot (unless the slot holds it already)
// and one more reference. r3 = 1, or 0 when no memory block or read could be had.
PPC_FUNC_IMPL(__imp__sub_8232CD40) {
  const SlotRef slot(ctx.r3.u32);
  const uint64_t id = ctx.r4.u64;
  if (slot.get(base)->id != id) {
    ppc::GuestStackFrame frame(ctx, base, kFileNameSize);
    const uint32_t name = frame.local();
    const uint32_t buffer =
        ppc::Call(ctx, base, sub_8210CF48, kRegionPool, kBlockKind, uint32_t(slot.get(base)->code))
            .u32();
    slot.get(base)->buffer = buffer;
    if (buffer == 0) {
      ctx.r3.u64 = 0;
      return;
    }
    const int32_t entry = ppc::Call(ctx, base, sub_822D2858, kMemberList, id).s32();
    ppc::Call(ctx, base, sub_822D2700, kMemberList, entry, name, kFileNameSize);
    world_data::AppendBounded(base, name, kFileNameSize, kFileNameSuffix);
    const uint32_t size = ppc::Call(ctx, base, sub_8210D3F0, kRegionPool, kBlockKind).u32();
    const uint32_t request =
        ppc::Call(ctx, base, sub_8210E1F0, kFileReader, name,
                  slot.address() + uint32_t(offsetof(KeyedFileSlot, loaded)), buffer, size, 1u)
            .u32();
    slot.get(base)->request = request;
    if (request == 0) {
      ctx.r3.u64 = 0;
      return;
    }
    slot.get(base)->id = id;
  }
  KeyedFileSlot* s = slot.get(base);
  s->references = uint8_t(s->references + 1);
  ctx.r3.u64 = 1;
}

// r3 = slot: one reference fewer; the last one cancels a read still running, gives the memory
// block back and frees the slot.
PPC_FUNC_IMPL(__imp__sub_8232CE50) {
  const SlotRef slot(ctx.r3.u32);
  KeyedFileSlot* s = slot.get(base);
  // A slot without references has nothing to release; counting below 0 would hold it forever.
  if (s->references == 0) return;
  s->references = uint8_t(s->references - 1);
  if (s->references != 0) return;
  if (s->loaded == 0) ppc::Call(ctx, base, sub_821019E8, kFileReader, s->request.get());
  ppc::Call(ctx, base, sub_8210D230, kRegionPool, kBlockKind, uint32_t(slot.get(base)->code));
  s = slot.get(base);
  s->id = 0;
  s->buffer = 0;
  s->loaded = 0;
  s->request = 0;
  s->prepared = 0;
}

// r3 = slot: its buffer once the file is read (prepared on the first such query), else 0.
PPC_FUNC_IMPL(__imp__sub_8232CEE0) {
  const SlotRef slot(ctx.r3.u32);
  if (slot.get(base)->references == 0 || slot.get(base)->loaded == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  if (slot.get(base)->prepared == 0) {
    ppc::Call(ctx, base, sub_82173AF8, slot.get(base)->buffer.get());
    slot.get(base)->prepared = 1;
  }
  ctx.r3.u64 = slot.get(base)->buffer;
}

// r3 = the race world, r4 = id, r5 = slot index or -1 (the slot holding the id, else the first
// without references): the id's file acquired. r3 = 1, or 0 when no slot or load could be had.
PPC_FUNC_IMPL(__imp__sub_8232DAA8) {
  const uint32_t world = ctx.r3.u32;
  const uint64_t id = ctx.r4.u64;
  int32_t index = ctx.r5.s32;
  if (index == -1) {
    const int32_t count = Count(base, world);
    index = FindId(base, world, id);
    for (int32_t i = 0; index < 0 && i < count && i < int32_t(race_world::kKeyedFileSlots); ++i) {
      if (SlotAt(world, i).get(base)->references == 0) index = i;
    }
  }
  // An index from outside the table names no slot.
  if (index < 0 || index >= int32_t(race_world::kKeyedFileSlots)) {
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = ppc::Call(ctx, base, sub_8232CD40, SlotAt(world, index), id).u32();
}

// r3 = the race world, r4 = id, r5 = slot index or -1 (the slot holding the id; none: nothing):
// one reference to the id's file released.
PPC_FUNC_IMPL(__imp__sub_8232DB80) {
  const uint32_t world = ctx.r3.u32;
  int32_t index = ctx.r5.s32;
  if (index == -1) index = FindId(base, world, ctx.r4.u64);
  if (index < 0 || index >= int32_t(race_world::kKeyedFileSlots)) return;
  ppc::Call(ctx, base, sub_8232CE50, SlotAt(world, index));
}
