// Playing a sound into a handle, checking, updating and stopping it through the handle; the
// release and playing state of one slot; pause and resume of one slot and of the pool; stopping
// every sound; the pool's per-frame pass with its free stacks, and the output system's frame
// update.
#include "game/core/platform/audio/audio_records.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace audio;

namespace {

constexpr uint8_t kPlayingBits = 0x43;
constexpr uint64_t kKeptSounds[2] = {0xB70152D45F1F9CA4ull, 0xB70152D45F1FC224ull};

// One slot array and its free stack.
struct SlotArray {
  uint32_t slots;
  uint32_t count;
  Field<SoundPool, uint32_t> stack_count;
  uint32_t stack;
};
constexpr SlotArray kM{kArrayM, kArrayMCount, kCountM, kStackM};
constexpr SlotArray kC{kArrayC, kArrayCCount, kCountC, kStackC};
constexpr SlotArray kD{kArrayD, kArrayDCount, kCountD, kStackD};

using SlotHandle = GuestRef<SoundHandle>;

// Plays a request into a slot popped from the array's free stack and fills the handle.
void Play(PPCContext& ctx, uint8_t* base, SlotHandle handle, GuestRef<SoundPool> pool,
          GuestRef<SoundRequest> request, const SlotArray& array) {
  GuestRef<SoundSlot> slot;
  const uint32_t count = array.stack_count.Load(base, pool);
  if (count != 0) {
    array.stack_count.Store(base, pool, count - 1);
    const uint32_t index = LoadU8(base, pool + (array.stack + count - 1));
    slot = SlotAt(pool, array.slots, index);
    const uint32_t listeners = kListenerList.Load(base, pool).address();
    if (ppc::Call(ctx, base, sub_8234F138, slot, request, listeners).u32() == 0) {
      array.stack_count.Store(base, pool, array.stack_count.Load(base, pool) + 1);
      slot = GuestRef<SoundSlot>();
    }
  }
  SoundHandle& h = *handle.get(base);
  h.slot = slot.address();
  h.id = slot ? kSlotId.Load(base, slot) : 0;
  h.valid = 1;
  h.class_table = kHandleClassTable;
  ctx.r3.u64 = handle.address();
}

bool FreeTest(PPCContext& ctx, uint8_t* base, uint32_t object) {
  return ppc::CallVirtualSlot(ctx, base, object, kSlotFreeTest).boolean();
}

void Release(PPCContext& ctx, uint8_t* base, GuestRef<SoundSlot> slot) {
  ppc::Call(ctx, base, sub_8234CA90, slot);
}

void Update(PPCContext& ctx, uint8_t* base, GuestRef<SoundSlot> slot, uint32_t listeners,
            const double (&f)[5]) {
  ppc::Call(ctx, base, sub_8234E778, slot, f[0], f[1], f[2], f[3], listeners, f[4]);
}

// Arrays C and D in the pass: free stack first, then the update.
void PassWithStack(PPCContext& ctx, uint8_t* base, GuestRef<SoundPool> pool, const SlotArray& array,
                   uint32_t listeners, const double (&f)[5]) {
  array.stack_count.Store(base, pool, 0);
  for (uint32_t i = 0; i < array.count; ++i) {
    const GuestRef<SoundSlot> slot = SlotAt(pool, array.slots, i);
    if (FreeTest(ctx, base, slot.address())) {
      const uint32_t n = array.stack_count.Load(base, pool);
      StoreU8(base, pool + (array.stack + n), static_cast<uint8_t>(i));
      array.stack_count.Store(base, pool, n + 1);
    }
    Update(ctx, base, slot, listeners, f);
  }
}

void Floats(const PPCContext& ctx, double (&f)[5]) {
  f[0] = ctx.f1.f64;
  f[1] = ctx.f2.f64;
  f[2] = ctx.f3.f64;
  f[3] = ctx.f4.f64;
  f[4] = ctx.f5.f64;
}

}  // namespace

// Play: r3 = handle, r4 = pool, r5 = request. The sound's source channel count chooses the slot
// array (2: C, 4: D, others: M). r3 = the handle.
PPC_FUNC_IMPL(__imp__sub_82350920) {
  const SlotHandle handle(ctx.r3.u32);
  const GuestRef<SoundPool> pool(ctx.r4.u32);
  const GuestRef<SoundRequest> request(ctx.r5.u32);
  const GuestRef<SoundDefinition> d = kReqDefinition.Load(base, request);
  const uint32_t channels = ChannelField(kFormatWord.Load(base, kFormatRecord.Load(base, d)));
  if (channels == 2) {
    ctx.r3.u64 = ppc::Call(ctx, base, sub_823501D8, handle, pool, request).u32();
  } else if (channels == 4) {
    ctx.r3.u64 = ppc::Call(ctx, base, sub_823502B8, handle, pool, request).u32();
  } else {
    Play(ctx, base, handle, pool, request, kM);
  }
}
PPC_FUNC_IMPL(__imp__sub_823501D8) {
  Play(ctx, base, SlotHandle(ctx.r3.u32), GuestRef<SoundPool>(ctx.r4.u32),
       GuestRef<SoundRequest>(ctx.r5.u32), kC);
}
PPC_FUNC_IMPL(__imp__sub_823502B8) {
  Play(ctx, base, SlotHandle(ctx.r3.u32), GuestRef<SoundPool>(ctx.r4.u32),
       GuestRef<SoundRequest>(ctx.r5.u32), kD);
}

// Check: r3 = handle. r3 = 1 while the sound plays or is pending; a handle found over (or whose
// slot was started again for another sound) is marked invalid.
PPC_FUNC_IMPL(__imp__sub_8234DF60) {
  const SlotHandle handle(ctx.r3.u32);
  if (handle.get(base)->valid == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const GuestRef<SoundSlot> slot(handle.get(base)->slot);
  if (!slot || kSlotId.Load(base, slot) != handle.get(base)->id) {
    handle.get(base)->valid = 0;
    ctx.r3.u64 = 0;
    return;
  }
  if (ppc::Call(ctx, base, sub_8234CB38, slot).u32() != 0 ||
      (kFlags.Load(base, slot) & kFlagTaken) != 0) {
    ctx.r3.u64 = 1;
    return;
  }
  handle.get(base)->valid = 0;
  ctx.r3.u64 = 0;
}

// Stop through a handle: r3 = handle. r3 = the check's answer; a sound still on is released.
PPC_FUNC_IMPL(__imp__sub_8234E010) {
  const SlotHandle handle(ctx.r3.u32);
  const uint32_t on = ppc::Call(ctx, base, sub_8234DF60, handle).u32();
  if (on != 0) Release(ctx, base, GuestRef<SoundSlot>(handle.get(base)->slot));
  ctx.r3.u64 = on;
}

// Playing state through a handle: r3 = handle. r3 = the slot's playing state while the handle's
// check answers 1, else 0.
PPC_FUNC_IMPL(__imp__sub_8234E060) {
  const SlotHandle handle(ctx.r3.u32);
  if (ppc::Call(ctx, base, sub_8234DF60, handle).u32() == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = ppc::Call(ctx, base, sub_8234CB38, handle.get(base)->slot.get()).u32();
}

// Update through a handle: r3 = handle, r4 = request. r3 = the check's answer.
PPC_FUNC_IMPL(__imp__sub_82350470) {
  const SlotHandle handle(ctx.r3.u32);
  const uint32_t request = ctx.r4.u32;
  const uint32_t on = ppc::Call(ctx, base, sub_8234DF60, handle).u32();
  if (on != 0) ppc::Call(ctx, base, sub_8234EDF8, handle.get(base)->slot.get(), request);
  ctx.r3.u64 = on;
}

// Releases the slot r4 and clears its taken flag.
PPC_FUNC_IMPL(__imp__sub_8234E170) {
  const GuestRef<SoundSlot> slot(ctx.r4.u32);
  Release(ctx, base, slot);
  kFlags.Store(base, slot, kFlags.Load(base, slot) & ~kFlagTaken);
}

// Release: r3 = slot. Its voice is stopped (queued packets dropped first), it loses its sound.
// r3 = 1; the slot keeps its id.
PPC_FUNC_IMPL(__imp__sub_8234CA90) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  LibraryLock lock(ctx, base);
  const uint32_t voice = kLibraryVoice.Load(base, slot);
  if (voice != 0) {
    if (kPacketQueued.Load(base, slot) != 0) ppc::Call(ctx, base, sub_82564E48, voice);
    ppc::Call(ctx, base, sub_82564DF0, voice, 0u);
  }
  kDelayLeft.Store(base, slot, LoadF32(base, image::kZeroFloat));
  kDefinition.Store(base, slot, GuestRef<SoundDefinition>());
  kPaused.Store(base, slot, 0);
  const uint16_t flags = kFlags.Load(base, slot);
  kFlags.Store(base, slot, (flags & kFlagDelayed) != 0 ? 0 : (flags & kFlagTaken));
  ctx.r3.u64 = 1;
}

// Playing state: r3 = slot. r3 = 1 when its voice plays, its start is deferred, or it was
// playing when paused.
PPC_FUNC_IMPL(__imp__sub_8234CB38) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  LibraryLock lock(ctx, base);
  const uint32_t voice = kLibraryVoice.Load(base, slot);
  const uint16_t flags = kFlags.Load(base, slot);
  if (voice == 0) {
    ctx.r3.u64 = 0;
  } else if ((flags & kFlagStartDeferred) != 0) {
    ctx.r3.u64 = 1;
  } else if (kPaused.Load(base, slot) != 0) {
    ctx.r3.u64 = (flags & kFlagPausedPlaying) != 0 ? 1 : 0;
  } else {
    ppc::GuestStackFrame frame(ctx, base, 32);
    const uint32_t state = frame.local();
    ppc::Call(ctx, base, sub_82564C38, voice, state);
    ctx.r3.u64 = (LoadU8(base, state) & kPlayingBits) != 0 ? 1 : 0;
  }
}
PPC_FUNC_IMPL(__imp__sub_8234CC28) { sub_8234CB38(ctx, base); }

// Pause (r4 non-zero) or resume one slot: r3 = slot. A slot already in that state is left alone.
PPC_FUNC_IMPL(__imp__sub_8234E660) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  const uint8_t pause = ctx.r4.u8;
  LibraryLock lock(ctx, base);
  if (pause == kPaused.Load(base, slot)) return;
  const uint32_t voice = kLibraryVoice.Load(base, slot);
  const bool keeps_position = kVoiceKind.Load(base, slot) != 3;
  if (pause != 0) {
    if (ppc::Call(ctx, base, sub_8234CB38, slot).u32() != 0) {
      kFlags.Store(base, slot, kFlags.Load(base, slot) | kFlagPausedPlaying);
      if (keeps_position) ppc::Call(ctx, base, sub_82564EB0, voice, slot + kSavedPosition);
      ppc::Call(ctx, base, sub_82564DF0, voice, 0u);
    }
  } else if ((kFlags.Load(base, slot) & kFlagPausedPlaying) != 0) {
    if (keeps_position) {
      ppc::Call(ctx, base, sub_82564F08, voice, slot + kSavedPosition);
    }
    const uint32_t owner = kOwner.Load(base, slot);
    if (owner != 0) {
      ppc::Call(ctx, base, sub_82564D48, voice);
      ppc::CallVirtualSlot(ctx, base, owner, 1);
    }
    ppc::Call(ctx, base, sub_82564DA0, voice, 1u);
    kFlags.Store(base, slot, kFlags.Load(base, slot) & ~kFlagPausedPlaying);
  }
  kPaused.Store(base, slot, pause);
}

// Pause or resume every slot: r3 = pool, r4 = flag.
PPC_FUNC_IMPL(__imp__sub_82350B08) {
  const GuestRef<SoundPool> pool(ctx.r3.u32);
  const uint8_t pause = ctx.r4.u8;
  const struct {
    uint32_t slots, count;
  } arrays[] = {{kArrayM, kArrayMCount},
                {kArrayS, kArraySCount},
                {kArrayC, kArrayCCount},
                {kArrayD, kArrayDCount}};
  for (const auto& a : arrays) {
    for (uint32_t i = 0; i < a.count; ++i) {
      ppc::Call(ctx, base, sub_8234E660, SlotAt(pool, a.slots, i), pause);
    }
  }
}

// Stops every sound: r3 = pool.
PPC_FUNC_IMPL(__imp__sub_82350190) {
  const GuestRef<SoundPool> pool(ctx.r3.u32);
  ppc::Call(ctx, base, sub_8234E0B8, pool);
  ppc::Call(ctx, base, sub_8234D610, pool);
  ppc::Call(ctx, base, sub_8234D5C0, pool);
  ppc::Call(ctx, base, sub_8234D660, pool);
}

// Releases the slots of array M, except the two sounds that play on.
PPC_FUNC_IMPL(__imp__sub_8234E0B8) {
  const GuestRef<SoundPool> pool(ctx.r3.u32);
  for (uint32_t i = 0; i < kArrayMCount; ++i) {
    const GuestRef<SoundSlot> slot = SlotAt(pool, kArrayM, i);
    if (!FreeTest(ctx, base, slot.address())) {
      const GuestRef<SoundDefinition> d = kDefinition.Load(base, slot);
      if (d) {
        const uint64_t name = kDefinitionName.Load(base, d);
        if (name == kKeptSounds[0] || name == kKeptSounds[1]) continue;
      }
    }
    Release(ctx, base, slot);
  }
}

// Releases every slot of array S, and of array D.
PPC_FUNC_IMPL(__imp__sub_8234D610) {
  const GuestRef<SoundPool> pool(ctx.r3.u32);
  for (uint32_t i = 0; i < kArraySCount; ++i) Release(ctx, base, SlotAt(pool, kArrayS, i));
}
PPC_FUNC_IMPL(__imp__sub_8234D660) {
  const GuestRef<SoundPool> pool(ctx.r3.u32);
  for (uint32_t i = 0; i < kArrayDCount; ++i) Release(ctx, base, SlotAt(pool, kArrayD, i));
}

// The pool's per-frame pass: r3 = pool, f1 to f5 (f4 the time step).
PPC_FUNC_IMPL(__imp__sub_82350788) {
  const GuestRef<SoundPool> pool(ctx.r3.u32);
  double f[5];
  Floats(ctx, f);
  ppc::Call(ctx, base, sub_82350538, pool, f[0], f[1], f[2], f[3], f[4]);
  const uint32_t listeners = kListenerList.Load(base, pool).address();
  for (uint32_t i = 0; i < kArraySCount; ++i) {
    Update(ctx, base, SlotAt(pool, kArrayS, i), listeners, f);
  }
  PassWithStack(ctx, base, pool, kC, listeners, f);
  PassWithStack(ctx, base, pool, kD, listeners, f);
}

// Array M and the 400-byte record in the pass: r3 = pool, f1 to f5. Each slot is updated, then
// pushed on the free stack when free; the category counters restart and the ramps step.
PPC_FUNC_IMPL(__imp__sub_82350538) {
  const GuestRef<SoundPool> pool(ctx.r3.u32);
  double f[5];
  Floats(ctx, f);
  StoreF32(base, kLastPassFirst, static_cast<float>(f[0]));
  StoreF32(base, kLastPassSecond, static_cast<float>(f[1]));
  kCountM.Store(base, pool, 0);
  for (uint32_t k = 0; k < kCategoryCount; ++k) CategoryDefaults(k).get(base)->uses = 0;
  const uint32_t listeners = kListenerList.Load(base, pool).address();
  for (uint32_t i = 0; i < kArrayMCount; ++i) {
    const GuestRef<SoundSlot> slot = SlotAt(pool, kArrayM, i);
    Update(ctx, base, slot, listeners, f);
    if (FreeTest(ctx, base, slot.address())) {
      const uint32_t n = kCountM.Load(base, pool);
      StoreU8(base, pool + (kStackM + n), static_cast<uint8_t>(i));
      kCountM.Store(base, pool, n + 1);
    }
  }
  kSpareCount.Store(base, pool, 0);
  if (FreeTest(ctx, base, pool + kSpareRecord)) {
    StoreU8(base, pool + kSpareStack, 0);
    kSpareCount.Store(base, pool, 1);
  }
  ppc::Call(ctx, base, sub_82349048, pool, static_cast<float>(f[3]));
}

// The output system's frame update: r3 = system, f1 to f5. Stream players step, the pool passes,
// the listeners update with f3.
PPC_FUNC_IMPL(__imp__sub_82350A28) {
  const GuestRef<AudioOutputSystem> system(ctx.r3.u32);
  double f[5];
  Floats(ctx, f);
  ppc::Call(ctx, base, sub_823504B0, kStreamPlayerTable.In(system), f[0], f[1], f[2], f[3], f[4]);
  ppc::CallVirtualSlot(ctx, base, kPool.In(system).address(), kPoolPass, f[0], f[1], f[2], f[3],
                       f[4]);
  ppc::Call(ctx, base, sub_823483F8, kUpdaterList.In(system), static_cast<float>(f[2]));
}

// Steps every active stream player of the table: r3 = table.
PPC_FUNC_IMPL(__imp__sub_823504B0) {
  const uint32_t table = ctx.r3.u32;
  for (uint32_t i = 0; i < kStreamPlayerEntries; ++i) {
    const StreamPlayerEntry& e =
        *GuestRef<StreamPlayerEntry>(table + sizeof(StreamPlayerEntry) * i).get(base);
    if (e.active != 0) ppc::Call(ctx, base, sub_8234FC98, e.object.get());
  }
}
