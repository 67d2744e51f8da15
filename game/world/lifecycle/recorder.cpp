// The race recorder: while recording, one frame record per frame and, at an interval, a whole
// snapshot of the race world; while playing back, a snapshot restored and the frame records after
// it fed back one a frame, each frame forced to run its recorded number of logic steps.
#include <algorithm>

#include "game/core/main_game_object.h"
#include "game/world/data/state_image_store.h"
#include "game/world/stream/state_stream.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace state_image;
using ppc::Call;

namespace {

constexpr uint32_t kTiming = 0x82AB6F80;
constexpr uint32_t kStepCount = kTiming + 28, kClock = kTiming + 36;
constexpr uint32_t kPlaybackRestored = 0x82D12F7B;
constexpr uint32_t kTimingHeld = 0x82D12F79;
constexpr uint32_t kZero = 0x82000B30;  // the image's float zero constant
constexpr uint32_t kSectionRecord = 0x82CDED20, kSectionBusy = kSectionRecord + 95;
constexpr uint32_t kForcedSectionKey = 0x82CDF3A0;
constexpr uint32_t kSectionLayoutPtr = 0x82CDED04;
constexpr uint32_t kDelayedNow = 0x82CE4B18, kDelayedBefore = 0x82CE4B19;
constexpr uint32_t kPlaybackStartCode = 0x82CE4B1C;
constexpr uint32_t kViewMachine = 0x82873940, kViewSetState = 12;
constexpr uint32_t kModeObjectPtr = 0x828BA538, kModeToCompare = 0x8287D300;
constexpr uint32_t kModeFlag = 0x8287E09E;
constexpr uint32_t kAutoSnapshotGate = 0x828BA544;
constexpr uint32_t kHeldFrameShown = 0x828BA585, kFrameShown = 0x828BA586;
constexpr uint32_t kPlayerRecords = 0x82CE0030;
constexpr uint32_t kStopRequest = 0x8281FA54;
constexpr uint32_t kStateStreamAddr = 0x82CDFF8C;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kRestoreBlock = 0x827A7DD0;
constexpr uint32_t kMaxAutoSnapshots = 16;
constexpr uint32_t kMinStep = 1, kMaxStep = 99;
constexpr uint32_t kViewPlaybackFrame = 49, kViewPlaybackEnd = 51;

// Frame record fields.
constexpr uint32_t kRecordSteps = 5, kRecordFlags = 6;
constexpr uint8_t kDelayedBit = 1, kModeBit = 2;

struct Recorder {
  PPCContext& ctx;
  uint8_t* base;
  StoreRef store;

  uint32_t A() const { return store.address() + kEntryCursor; }
  uint32_t B() const { return store.address() + kFrameRecordCursor; }
  uint32_t Frame() const { return store.address() + kFrameCoder; }
  float Zero() const { return LoadF32(base, kZero); }
  float Clock() const { return LoadF32(base, kClock); }
  void ViewState(uint32_t code) {
    ppc::CallVirtualOffset(ctx, base, kViewMachine, kViewSetState, kViewMachine, code, 0u);
  }
  void HoldTiming() {
    StoreU8(base, kTimingHeld, 1);
    Call(ctx, base, sub_82370CC0, kTiming);
  }

  // Takes a snapshot into buffer A when a header and its data fit.
  void TakeSnapshot() {
    const uint32_t count = kEntryCount.Load(base, store);
    const uint32_t used = Call(ctx, base, sub_82347608, A()).u32();
    const int32_t capacity = int32_t(Call(ctx, base, sub_823475E8, A()).u32());
    if (count >= kEntrySlotCount || capacity < int32_t(used + kEntryHeaderSize)) return;
    const uint32_t position = Call(ctx, base, sub_823475C0, A()).u32();
    if (position % 16 != 0) {
      const uint32_t offset = Call(ctx, base, sub_823475B0, A()).u32();
      Call(ctx, base, sub_823475C8, A(), offset - position % 16 + 16);
    }
    const EntryRef header(Call(ctx, base, sub_823475C0, A()).u32());
    Call(ctx, base, sub_823475C8, A(), Call(ctx, base, sub_823475B0, A()).u32() + kEntryHeaderSize);
    kEntryTime.Store(base, header, Zero());
    for (uint32_t at : {0u, 72u, 4u, 8u, 12u, 16u}) StoreU32(base, header.address() + at, 0);
    const bool playing = kPlayback.Load(base, store) != 0;
    kEntryRecordOffset.Store(base, header,
                             LoadU8(base, kPlaybackRestored) == 0
                                 ? Call(ctx, base, sub_823475B0, B()).u32()
                                 : kWord544.Load(base, store));
    kEntryFrame.Store(base, header,
                      playing ? kPlaybackFrame.Load(base, store) : kRecordFrame.Load(base, store));
    kEntryLoadCount.Store(base, header, kRecordFrame.Load(base, store));
    const uint32_t data = Call(ctx, base, sub_823475C0, A()).u32();
    const uint32_t room = Call(ctx, base, sub_823475F0, A()).u32();
    if (Call(ctx, base, sub_82345648, header, data, room).u32() == 0) {
      Call(ctx, base, sub_823475C8, A(), uint32_t(capacity) - 1);
      return;
    }
    Call(ctx, base, sub_823475C8, A(),
         Call(ctx, base, sub_823475B0, A()).u32() + kEntryDataSize.Load(base, header));
    StoreU32(base, store.address() + kEntrySlots + 4 * count, header.address());
    kEntryCount.Store(base, store, count + 1);
    kFloat572.Store(base, store, Clock());
  }

  // Carries out a requested jump: plays the entry now, or first reloads its section window.
  // Returns false when this frame must end here.
  bool Jump() {
    const int32_t index = int32_t(kStartEntry.Load(base, store));
    if (index >= int32_t(kEntryCount.Load(base, store))) return true;
    const EntryRef header(LoadU32(base, store.address() + kEntrySlots + 4 * uint32_t(index)));
    const int32_t countdown = int32_t(kWord564.Load(base, store));
    if (countdown >= 1) {
      kWord564.Store(base, store, uint32_t(countdown - 1));
      if (countdown - 1 > 0) return false;
    } else {
      const int32_t key = int32_t(Call(ctx, base, sub_82326ED0, kSectionRecord, 1u, 9u).u32());
      if (key != kEntrySectionKey.Load(base, header)) {
        kSavedSectionKey.Store(base, store, LoadU32(base, kForcedSectionKey));
        StoreU32(base, kForcedSectionKey, uint32_t(kEntrySectionKey.Load(base, header)));
        kByte560.Store(base, store, 1);
        HoldTiming();
        Call(ctx, base, sub_82326A48, kSectionRecord);
        return false;
      }
    }
    Call(ctx, base, sub_82346BC0, store, header);
    return true;
  }
};

}  // namespace

// r3 = store. Once a frame.
PPC_FUNC_IMPL(__imp__sub_82346C68) {
  Recorder r{ctx, base, StoreRef(ctx.r3.u32)};
  const StoreRef store = r.store;
  if (kByte560.Load(base, store) != 0) {
    if (LoadU8(base, kTimingHeld) == 0) r.HoldTiming();
    if (Call(ctx, base, sub_82336E28, kSectionRecord, 0u, 0u).u32() == 0) return;
    if (LoadU8(base, kSectionBusy) != 0) return;
    if (Call(ctx, base, sub_82120BB0, kSectionRecord).u32() == 0) return;
    kWord564.Store(base, store, 1);
    kByte560.Store(base, store, 0);
    StoreU32(base, kForcedSectionKey, kSavedSectionKey.Load(base, store));
    return;
  }
  const bool active = kActive.Load(base, store) != 0;
  const bool playing = kPlayback.Load(base, store) != 0;
  if (active && playing) r.ViewState(kViewPlaybackFrame);
  if (active && !playing && LoadU32(base, kAutoSnapshotGate) == 0xFFFFFFFF) {
    const float interval = kSnapshotPeriod.Load(base, store);
    if (interval > r.Zero() && kEntryCount.Load(base, store) < kMaxAutoSnapshots &&
        !(r.Clock() - kFloat572.Load(base, store) < interval)) {
      kByte551.Store(base, store, 1);
    }
  }
  if (kByte551.Load(base, store) != 0) {
    r.TakeSnapshot();
  } else if (kStartRequested.Load(base, store) != 0) {
    if (!r.Jump()) return;
  }
  kByte551.Store(base, store, 0);
  kStartRequested.Store(base, store, 0);
  Call(ctx, base, sub_8232E608, store);
}

// r3 = store. Records or plays one frame record; r3 = 1 when one was.
PPC_FUNC_IMPL(__imp__sub_8232E608) {
  Recorder r{ctx, base, StoreRef(ctx.r3.u32)};
  const StoreRef store = r.store;
  const uint32_t frame = r.Frame();
  ctx.r3.u64 = 0;
  if (kActive.Load(base, store) == 0) return;
  const uint32_t start = Call(ctx, base, sub_823475B0, r.B()).u32();
  kWord544.Store(base, store, start);
  const bool mode_matches =
      LoadU32(base, LoadU32(base, kModeObjectPtr) + 4) == LoadU32(base, kModeToCompare);
  if (kPlayback.Load(base, store) != 0) {
    const uint32_t played = kPlaybackFrame.Load(base, store);
    if (!(int32_t(kWord592.Load(base, store)) > int32_t(played + 1)) ||
        LoadU8(base, kPlaybackRestored) == 0) {
      Call(ctx, base, sub_8232E390, store, 0u);
      Call(ctx, base, sub_820F9FA8, kStopRequest);
      ctx.r3.u64 = 0;
      return;
    }
    Call(ctx, base, sub_820BEE00, frame, r.B());
    const uint32_t game = main_game::kMainGameObject;
    if (kSuspendedCopy.Load(base, store) != 0) {
      if (Call(ctx, base, sub_821040D8, game).u32() == 0) StoreU8(base, kHeldFrameShown, 1);
      Call(ctx, base, sub_823475C8, r.B(), start);
    } else {
      if (Call(ctx, base, sub_821040D8, game).u32() != 0) StoreU8(base, kFrameShown, 1);
      kPlaybackFrame.Store(base, store, kPlaybackFrame.Load(base, store) + 1);
    }
    const uint32_t steps = LoadU8(base, frame + kRecordSteps);
    Call(ctx, base, sub_82363CE0, kTiming, std::clamp(steps, kMinStep, kMaxStep));
    const uint8_t flags = LoadU8(base, frame + kRecordFlags);
    Call(ctx, base, sub_820ED7A0, kPlayerRecords, uint32_t(flags & kDelayedBit));
    if (mode_matches) StoreU8(base, kModeFlag, (flags & kModeBit) != 0 ? 1 : 0);
    ctx.r3.u64 = 1;
    return;
  }
  kFloat584.Store(base, store, r.Clock() - kTimeMark.Load(base, store));
  StoreU8(base, frame + kRecordSteps, uint8_t(LoadU32(base, kStepCount)));
  uint8_t flags = LoadU8(base, frame + kRecordFlags);
  flags = LoadU8(base, kDelayedBefore) != 0 ? (flags | kDelayedBit) : (flags & ~kDelayedBit);
  StoreU8(base, kDelayedBefore, LoadU8(base, kDelayedNow));
  if (mode_matches) {
    flags = LoadU8(base, kModeFlag) != 0 ? (flags | kModeBit) : (flags & ~kModeBit);
  }
  StoreU8(base, frame + kRecordFlags, flags);
  if (Call(ctx, base, sub_820BEFE0, frame, r.B()).u32() == 0) {
    Call(ctx, base, sub_8232E390, store, 0u);
  } else {
    kRecordFrame.Store(base, store, kRecordFrame.Load(base, store) + 1);
    kPlaybackFrame.Store(base, store, kPlaybackFrame.Load(base, store) + 1);
  }
  ctx.r3.u64 = 1;
}

// r3 = store, r4 = on. Starts or stops recording or playback.
PPC_FUNC_IMPL(__imp__sub_8232E390) {
  Recorder r{ctx, base, StoreRef(ctx.r3.u32)};
  const StoreRef store = r.store;
  const uint32_t on = ctx.r4.u32;
  const bool was = kActive.Load(base, store) != 0;
  const bool now = on != 0 && Call(ctx, base, sub_8232DC88).u32() != 0;
  kActive.Store(base, store, now ? 1 : 0);
  const bool playing = kPlayback.Load(base, store) != 0;
  if (!was && now) {
    if (!playing) {
      kByte551.Store(base, store, 1);
      kTimeMark.Store(base, store, r.Clock());
      kFloat584.Store(base, store, r.Zero());
    } else {
      kStartEntry.Store(base, store, 0);
      kStartRequested.Store(base, store, 1);
      kWord564.Store(base, store, 0);
      kPlaybackMark.Store(base, store, 0xFFFFFFFF);
      StoreU16(base, kPlaybackStartCode, 3);
    }
  } else if (was && !now) {
    if (!playing) {
      const float elapsed = r.Clock() - kTimeMark.Load(base, store);
      kFloat584.Store(base, store, elapsed);
      kFloat588.Store(base, store, elapsed);
      kWord592.Store(base, store, kRecordFrame.Load(base, store));
      if (kSnapshotPeriod.Load(base, store) > r.Zero()) kByte551.Store(base, store, 1);
    } else {
      r.ViewState(kViewPlaybackEnd);
    }
  }
}

// r3 = snapshot header. Restores the race world from it.
PPC_FUNC_IMPL(__imp__sub_823456A8) {
  const EntryRef header(ctx.r3.u32);
  Call(ctx, base, sub_820E13F8, kRestoreBlock);
  Call(ctx, base, sub_820BF278, kStateStreamAddr, kEntryData.Load(base, header),
       kEntryDataSize.Load(base, header), uint32_t(state_stream::kStreamRead),
       state_stream::kCategoryState);
  Call(ctx, base, sub_823424A0, header);
  Call(ctx, base, sub_8225CC28, kRaceWorldState);
  StoreU8(base, kPlaybackRestored, 1);
  Call(ctx, base, sub_820BF2B8, kStateStreamAddr);
}

// r3 = section record, r4 = ring index, r5 = step. r3 = the ring position plus the step, wrapped
// into the layout's ring count.
PPC_FUNC_IMPL(__imp__sub_82326ED0) {
  const int32_t d = int32_t(LoadU32(base, ctx.r3.u32 + 108 + 4 * ctx.r4.u32)) + int32_t(ctx.r5.u32);
  const int32_t m = int16_t(LoadU16(base, LoadU32(base, kSectionLayoutPtr) + 0x6C));
  if (m == 0) {
    ppc_trap(ppc::kDivideTrapType);  // bad layout data: the unreduced sum
    ctx.r3.u64 = uint32_t(d);
    return;
  }
  const int32_t r = d >= 0 ? d % m : (m - (-d) % m) % m;
  ctx.r3.u64 = uint32_t(r);
}
