// Small routines of the world module: the proximity lists of world objects around the reference
// entries, named record slots, the ring search that consults the world data, a signed byte
// comparison, a byte test and the random float.
#include <cmath>

#include "game/world/data/world_data.h"
#include "game/world/data/world_module.h"
#include "game/world/effects/random_state.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_module;

namespace {

constexpr uint32_t kNearLimit2 = 0x820450A8;  // squared distances, first pass
constexpr uint32_t kCloseLimit2 = 0x82045070;
constexpr uint32_t kNearLimit = 0x820450AC;  // distances, second pass
constexpr uint32_t kCloseLimit = 0x820450B0;
constexpr uint32_t kList1Room = 254, kList2Room = 25, kList3Room = 8;
constexpr uint32_t kEntrySize = 80;

constexpr uint32_t kNameTableWord = 0x82879670;
constexpr uint32_t kFirstName = 0x820451AC, kSecondName = 0x820451B4;

constexpr GuestRef<world_random::RandomState> kGenerator{0x82AFABB8};
constexpr uint32_t kDrawScale = 0x82044E28, kFloatScale = 0x8200F970, kFloatOffset = 0x82045040;

float Squared(const uint8_t* base, uint32_t object, uint32_t point) {
  const float dx = LoadF32(base, object + 160) - LoadF32(base, point);
  const float dz = LoadF32(base, object + 168) - LoadF32(base, point + 8);
  return std::fmaf(dz, dz, dx * dx);
}

uint8_t Bit(uint32_t i) { return i < 8 ? uint8_t(1u << i) : 0; }

// Appends an id to a list when it has room.
void Append(uint8_t* base, uint32_t list, uint32_t count, uint32_t room, uint8_t id) {
  const uint8_t c = LoadU8(base, count);
  if (c >= room) return;
  StoreU8(base, list + c, id);
  StoreU8(base, count, uint8_t(c + 1));
}

}  // namespace

// r3 = world object, r4 = reference entries, r5 = their number, r6 = result byte, r7 = force
// flag: the object's nearness to each entry recorded in its bitmask, the entries' lists and the
// distance table.
PPC_FUNC_IMPL(__imp__sub_8232C690) {
  const uint32_t o = ctx.r3.u32, entries = ctx.r4.u32, result = ctx.r6.u32;
  const int32_t n = ctx.r5.s32;
  const bool force = ctx.r7.u32 != 0;
  const uint8_t id = LoadU8(base, o + 491);
  const ModuleRef pools = kWorldModule;
  auto busy = [&] { return ppc::Call(ctx, base, sub_82120AA0, o).u32() != 0; };
  auto quiet = [&] { return ppc::Call(ctx, base, sub_820A5F00, o).u32() != 0; };
  auto set_bit = [&](uint32_t i, bool on) {
    const uint8_t mask = LoadU8(base, o + 493);
    StoreU8(base, o + 493, on ? mask | Bit(i) : mask & ~Bit(i));
  };
  StoreU8(base, result, 0);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t e = entries + kEntrySize * uint32_t(i);
    if (LoadU8(base, e + 64) == 0) continue;
    const float d2 = Squared(base, o, e + 48);
    if (!(d2 < LoadF32(base, kNearLimit2) || busy() || force) || quiet()) {
      set_bit(uint32_t(i), false);
      continue;
    }
    StoreU8(base, result, 1);
    set_bit(uint32_t(i), d2 < LoadF32(base, kCloseLimit2) || busy());
    Append(base, pools + kTypeBytes + kPoolSize * uint32_t(i),
           pools + kTypeRoundBytes + uint32_t(i), kList1Room, id);
  }
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t e = entries + kEntrySize * uint32_t(i);
    StoreF32(base, pools + kTypeFloats + 1016 * uint32_t(i) + 4 * id,
             std::sqrt(Squared(base, o, e + 16)));
    const float da = std::sqrt(Squared(base, o, e));
    if (LoadU8(base, result) == 0) continue;
    if (!(da < LoadF32(base, kNearLimit) || busy())) continue;
    if (quiet()) continue;
    if (da < LoadF32(base, kCloseLimit)) {
      Append(base, pools + kTypeBlocks8 + 8 * uint32_t(i),
             pools + kTypeRoundBytes + 12 + uint32_t(i), kList3Room, id);
    }
    Append(base, pools + kTypeBlocks25 + 25 * uint32_t(i),
           pools + kTypeRoundBytes + 6 + uint32_t(i), kList2Room, id);
  }
}

// Named record slot: cleared (two orders of the same stores).
PPC_FUNC_IMPL(__imp__sub_823258E8) {
  const uint32_t slot = ctx.r3.u32;
  StoreU32(base, slot + 8, 0);
  StoreU8(base, slot + 12, 0);
  StoreU32(base, slot + 4, 0);
  StoreU32(base, slot + 0, 0);
}

PPC_FUNC_IMPL(__imp__sub_82325990) {
  const uint32_t slot = ctx.r3.u32;
  StoreU32(base, slot + 4, 0);
  StoreU32(base, slot + 0, 0);
  StoreU32(base, slot + 8, 0);
  StoreU8(base, slot + 12, 0);
}

// r3 = slot, r4 = value, r5 = flag: the value kept, the named records looked up once. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82325900) {
  const uint32_t slot = ctx.r3.u32, value = ctx.r4.u32;
  const uint8_t flag = ctx.r5.u8;
  StoreU8(base, slot + 12, flag);
  if (LoadU32(base, slot + 8) == 0 && ctx.r5.u32 != 0) {
    StoreU32(base, slot + 8,
             ppc::Call(ctx, base, sub_820A58C8, LoadU32(base, kNameTableWord), kSecondName).u32());
  }
  if (LoadU32(base, slot + 4) == 0) {
    StoreU32(base, slot + 4,
             ppc::Call(ctx, base, sub_820A58C8, LoadU32(base, kNameTableWord), kFirstName).u32());
  }
  StoreU32(base, slot, value);
  ctx.r3.u64 = 1;
}

// r3 = slot, r4 = value: only the value. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_823259B8) {
  StoreU32(base, ctx.r3.u32, ctx.r4.u32);
  ctx.r3.u64 = 1;
}

// r3, r4 = the ring search's arguments, r5 = result byte: 1 when an entry was found or the world
// data has its +104 record.
PPC_FUNC_IMPL(__imp__sub_82327078) {
  const uint32_t result = ctx.r5.u32;
  const int8_t q = int8_t(ppc::Call(ctx, base, sub_820C0170, ctx.r3.u32, ctx.r4.u32).u8());
  StoreU8(base, result, uint8_t(q));
  if (q >= 0) {
    ctx.r3.u64 = 1;
    return;
  }
  const uint32_t image = LoadU32(base, world_data::kWorldDataImage);
  ctx.r3.u64 = LoadU32(base, image + 104) != 0 ? 1 : 0;
}

// r3, r4 = two records: -1 when A's signed byte +9 is below B's, else 1.
PPC_FUNC_IMPL(__imp__sub_8232BBF8) {
  const int8_t a = int8_t(LoadU8(base, ctx.r3.u32 + 9)), b = int8_t(LoadU8(base, ctx.r4.u32 + 9));
  ctx.r3.u64 = a < b ? uint64_t(int64_t(-1)) : 1;
}

// r3 = record: 1 when its byte +625 is 255.
PPC_FUNC_IMPL(__imp__sub_82335620) { ctx.r3.u64 = LoadU8(base, ctx.r3.u32 + 625) == 255 ? 1 : 0; }

// f1 = a random value from the world generator.
PPC_FUNC_IMPL(__imp__sub_8232CC08) {
  const float r = static_cast<float>(world_random::StepRandom(base, kGenerator));
  const float scaled = r * LoadF32(base, kDrawScale);
  ctx.f1.f64 = std::fmaf(scaled, LoadF32(base, kFloatScale), LoadF32(base, kFloatOffset));
}
