// Switching the whole output system: start values, reset, stop, pause and resume, the paused
// query, and the listener list and stream player table that fan these events out.
#include "game/core/platform/audio/audio_records.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace audio;

namespace {

constexpr uint32_t kOpenBanks = 64;
constexpr uint32_t kModeStarted = 28, kModeReset = 56;
constexpr uint32_t kSystemStopFirst = 4, kSystemStopLast = 5;

uint32_t PoolOf(GuestRef<AudioOutputSystem> system) { return kPool.In(system).address(); }

StreamPlayerEntry& EntryOf(uint8_t* base, uint32_t table, uint32_t i) {
  return *GuestRef<StreamPlayerEntry>(table + sizeof(StreamPlayerEntry) * i).get(base);
}

void PauseAll(PPCContext& ctx, uint8_t* base, GuestRef<AudioOutputSystem> system, uint8_t pause) {
  ppc::CallVirtualSlot(ctx, base, PoolOf(system), kPoolPause, pause);
  ppc::Call(ctx, base, sub_82348760, kStreamPlayerTable.In(system), pause);
  kSystemPaused.Store(base, system, pause);
}

}  // namespace

// Start values: r3 = system. The 64 bank slots open; output mode 28. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_8234C720) {
  const GuestRef<AudioOutputSystem> system(ctx.r3.u32);
  kOpenBankSlots.Store(base, kBankManager.In(system), kOpenBanks);
  kOutputMode.Store(base, system, kModeStarted);
  ctx.r3.u64 = 1;
}

// Reset: r3 = system. Every sound stops, the bank slots close, the listener list is stopped and
// emptied; output mode 56. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_8234C750) {
  const GuestRef<AudioOutputSystem> system(ctx.r3.u32);
  ppc::CallVirtualSlot(ctx, base, PoolOf(system), kPoolStopAll);
  kOpenBankSlots.Store(base, kBankManager.In(system), 0);
  ppc::Call(ctx, base, sub_82348460, kUpdaterList.In(system));
  kOutputMode.Store(base, system, kModeReset);
  ctx.r3.u64 = 1;
}

// Stop: r3 = system. r3 = the answer of the system's class slot 5.
PPC_FUNC_IMPL(__imp__sub_8234C890) {
  const GuestRef<AudioOutputSystem> system(ctx.r3.u32);
  ppc::CallVirtualSlot(ctx, base, system.address(), kSystemStopFirst);
  ppc::CallVirtualSlot(ctx, base, PoolOf(system), kPoolStopAll);
  ppc::Call(ctx, base, sub_823487C0, kStreamPlayerTable.In(system));
  ctx.r3.u64 = ppc::CallVirtualSlot(ctx, base, system.address(), kSystemStopLast).u64();
}

// Pause and resume: r3 = system.
PPC_FUNC_IMPL(__imp__sub_8234C7C0) {
  PauseAll(ctx, base, GuestRef<AudioOutputSystem>(ctx.r3.u32), 1);
}
PPC_FUNC_IMPL(__imp__sub_8234C828) {
  PauseAll(ctx, base, GuestRef<AudioOutputSystem>(ctx.r3.u32), 0);
}

// The paused byte: r3 = system.
PPC_FUNC_IMPL(__imp__sub_82348620) {
  ctx.r3.u64 = kSystemPaused.Load(base, GuestRef<AudioOutputSystem>(ctx.r3.u32));
}

// Tells every active stream player of the pause flag (class slot 6): r3 = table, r4 = flag.
PPC_FUNC_IMPL(__imp__sub_82348760) {
  const uint32_t table = ctx.r3.u32;
  const uint8_t flag = ctx.r4.u8;
  for (uint32_t i = 0; i < kStreamPlayerEntries; ++i) {
    const StreamPlayerEntry& e = EntryOf(base, table, i);
    if (e.active != 0 && e.object != 0) {
      ppc::CallVirtualSlot(ctx, base, e.object, kPlayerPause, flag);
    }
  }
}

// Registers an object in the first free entry: r3 = table, r4 = object, r5 = registration byte.
PPC_FUNC_IMPL(__imp__sub_82348830) {
  const uint32_t table = ctx.r3.u32, object = ctx.r4.u32;
  const uint8_t registration = ctx.r5.u8;
  for (uint32_t i = 0; i < kStreamPlayerEntries; ++i) {
    StreamPlayerEntry& e = EntryOf(base, table, i);
    if (e.object != 0) continue;
    e.object = object;
    e.registration = registration;
    e.active = 0;
    return;
  }
}

// Updates every element of the listener list with the frame time: r3 = list, f1 = time.
// Emptied element slots are passed over.
PPC_FUNC_IMPL(__imp__sub_823483F8) {
  const GuestRef<AudioUpdaterList> list(ctx.r3.u32);
  const float time = static_cast<float>(ctx.f1.f64);
  for (int32_t i = 0; i < list.get(base)->count; ++i) {
    const uint32_t element = LoadU32(base, list + (4 + 4 * static_cast<uint32_t>(i)));
    if (element != 0) ppc::CallVirtualSlot(ctx, base, element, kListenerUpdate, time);
  }
}

// Stops every element of the listener list and empties it: r3 = list.
PPC_FUNC_IMPL(__imp__sub_82348460) {
  const GuestRef<AudioUpdaterList> list(ctx.r3.u32);
  for (int32_t i = 0; i < list.get(base)->count; ++i) {
    const uint32_t element = LoadU32(base, list + (4 + 4 * static_cast<uint32_t>(i)));
    if (element != 0) ppc::CallVirtualSlot(ctx, base, element, kListenerStop);
  }
  list.get(base)->count = 0;
}

// Clears both element slots; the count stays: r3 = list.
PPC_FUNC_IMPL(__imp__sub_823484C8) {
  AudioUpdaterList& list = *GuestRef<AudioUpdaterList>(ctx.r3.u32).get(base);
  list.element[0] = 0;
  list.element[1] = 0;
}

// Stores an element: r3 = list, r4 = index (0 or 1), r5 = object; the count stays.
PPC_FUNC_IMPL(__imp__sub_823497B8) {
  const uint32_t list = ctx.r3.u32, index = ctx.r4.u32, object = ctx.r5.u32;
  StoreU32(base, list + 4 + 4 * index, object);
}
