// The state-image store's small operations: frame counters and the time since the mark, the name
// text, the suspend flag, the record position of a frame, playback-start requests, removal of the
// newest entry, starting a recording or a playback, the per-frame record of a slot, and the
// transfer of an image's fixed part through the state stream.
#include "game/world/data/state_image_store.h"

#include "game/world/stream/state_stream.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace state_image;

namespace {

constexpr uint32_t kWorldTime = 0x82AB6FA4;
constexpr uint32_t kPlaybackModeWord = 0x82CE4B1C;  // u16, 3 while a playback start is pending
constexpr uint32_t kRegionByte = 0x82821794;
constexpr uint32_t kMainGameObject = 0x828465E0;
constexpr uint32_t kSuspendedNoticeA = kMainGameObject + 0x73FA5;
constexpr uint32_t kSuspendedNoticeB = kMainGameObject + 0x73FA6;
// The first view state machine's mode word and the two fields set with it for a playback.
constexpr uint32_t kViewMode = 0x828743D0;
constexpr uint32_t kViewModeFlag = 0x828743D8;
constexpr uint32_t kViewModeWord = 0x828743DC;
constexpr uint32_t kPlaybackViewMode = 3;
constexpr uint32_t kZeroConstant = 0x82000B30;
constexpr uint32_t kCategory = state_stream::kCategoryState;

uint32_t CursorOffset(PPCContext& ctx, uint8_t* base, uint32_t cursor) {
  return ppc::Call(ctx, base, sub_823475B0, cursor).u32();
}
void SetCursorOffset(PPCContext& ctx, uint8_t* base, uint32_t cursor, uint32_t offset) {
  ppc::Call(ctx, base, sub_823475C8, cursor, offset);
}

EntryRef Entry(const uint8_t* base, StoreRef store, uint32_t i) {
  return EntryRef(LoadU32(base, store + kEntrySlots + 4 * i));
}

void RequestPlayback(uint8_t* base, StoreRef store, uint32_t i) {
  kStartEntry.Store(base, store, i);
  kStartRequested.Store(base, store, 1);
  kWord564.Store(base, store, 0);
  kPlaybackMark.Store(base, store, 0xFFFFFFFF);
  StoreU16(base, kPlaybackModeWord, 3);
}

void Transfer(PPCContext& ctx, uint8_t* base, uint32_t field, uint32_t count) {
  ppc::Call(ctx, base, sub_820BF2D8, state_stream::kStateStream, field, count, kCategory);
}

}  // namespace

// The recording's frame counter.
PPC_FUNC_IMPL(__imp__sub_82324160) { ctx.r3.u64 = kRecordFrame.Load(base, StoreRef(ctx.r3.u32)); }

// The frame counter of the current mode: the playback one while playing back.
PPC_FUNC_IMPL(__imp__sub_82324168) {
  const StoreRef store(ctx.r3.u32);
  ctx.r3.u64 = kPlayback.Load(base, store) != 0 ? kPlaybackFrame.Load(base, store)
                                                : kRecordFrame.Load(base, store);
}

// f1 = the world time less the time mark.
PPC_FUNC_IMPL(__imp__sub_82324188) {
  ctx.f1.f64 = LoadF32(base, kWorldTime) - kTimeMark.Load(base, StoreRef(ctx.r3.u32));
}

// r4 = a UTF-16 text: kept as the store's name, at most 31 units and a terminator.
PPC_FUNC_IMPL(__imp__sub_823241A8) {
  const StoreRef store(ctx.r3.u32);
  ppc::Call(ctx, base, sub_82361F88, store + kNameText, kNameTextUnits, ctx.r4.u32);
}

// r4 = the suspend flag. Raising it notes a suspension for the main game object when the game is
// not already in the state that the test answers; lowering it notes a resumption when it is.
PPC_FUNC_IMPL(__imp__sub_823241B8) {
  const StoreRef store(ctx.r3.u32);
  const uint8_t flag = ctx.r4.u8;
  kSuspended.Store(base, store, flag);
  kSuspendedCopy.Store(base, store, flag);
  const bool state = ppc::Call(ctx, base, sub_821040D8, kMainGameObject).u32() != 0;
  if (flag != 0) {
    if (!state) StoreU8(base, kSuspendedNoticeA, 1);
  } else if (state) {
    StoreU8(base, kSuspendedNoticeB, 1);
  }
}

// r4 = frame number T: the offset of T's record in the frame-record buffer, reached from the
// last keyframe at or before T by stepping over the records between them.
PPC_FUNC_IMPL(__imp__sub_82324260) {
  const StoreRef store(ctx.r3.u32);
  const uint32_t target = ctx.r4.u32;
  const uint32_t cursor = store + kFrameRecordCursor;
  const uint32_t saved = CursorOffset(ctx, base, cursor);
  const uint32_t n = kEntryCount.Load(base, store);
  uint32_t chosen = 0;
  if (kEntryFrame.Load(base, Entry(base, store, 0)) <= target) {
    uint32_t i = 0;
    while (i < n && kEntryFrame.Load(base, Entry(base, store, i)) <= target) ++i;
    chosen = i == 0 ? 0 : i - 1;
  }
  const EntryRef entry = Entry(base, store, chosen);
  const int32_t steps =
      static_cast<int32_t>(target) - static_cast<int32_t>(kEntryFrame.Load(base, entry));
  uint32_t offset = kEntryRecordOffset.Load(base, entry);
  for (int32_t s = 0; s < steps; ++s) {
    SetCursorOffset(ctx, base, cursor, offset);
    offset += ppc::Call(ctx, base, sub_820D5960, store + kFrameCoder, cursor).u32();
  }
  SetCursorOffset(ctx, base, cursor, saved);
  ctx.r3.u64 = offset;
}

// r4 = entry index: requests playback from that entry.
PPC_FUNC_IMPL(__imp__sub_82324340) { RequestPlayback(base, StoreRef(ctx.r3.u32), ctx.r4.u32); }

// r4 = entry index: removes the entry, which must be the one appended last.
PPC_FUNC_IMPL(__imp__sub_82324378) {
  const StoreRef store(ctx.r3.u32);
  const uint32_t i = ctx.r4.u32;
  const uint32_t size = kEntryDataSize.Load(base, Entry(base, store, i));
  const uint32_t cursor = store + kEntryCursor;
  SetCursorOffset(ctx, base, cursor, CursorOffset(ctx, base, cursor) - (size + kEntryHeaderSize));
  StoreU32(base, store + kEntrySlots + 4 * i, 0);
  kEntryCount.Store(base, store, kEntryCount.Load(base, store) - 1);
}

// r5 = limit flag (anything but 0xFFFFFFFF leaves the newest entry out), f1 = age: requests
// playback from the newest entry at least that old, or entry 0 when none is. r3 = 1 when a
// request was made, 0 when there is no entry to take.
PPC_FUNC_IMPL(__imp__sub_82324530) {
  const StoreRef store(ctx.r3.u32);
  const float target = LoadF32(base, kWorldTime) - static_cast<float>(ctx.f1.f64);
  int32_t n = static_cast<int32_t>(kEntryCount.Load(base, store));
  if (ctx.r5.u32 != 0xFFFFFFFF) --n;
  int32_t i = n - 1;
  while (i > 0 && !(target >= kEntryTime.Load(base, Entry(base, store, uint32_t(i))))) --i;
  if (i < 0) {
    ctx.r3.u64 = 0;
    return;
  }
  RequestPlayback(base, store, uint32_t(i));
  ctx.r3.u64 = 1;
}

// r4 = address of a u32 that receives the image buffer's size; r3 = the image buffer.
PPC_FUNC_IMPL(__imp__sub_823247B0) {
  StoreU32(base, ctx.r4.u32, kImageBufferSize);
  ctx.r3.u64 = kImageBuffer.Load(base, StoreRef(ctx.r3.u32));
}

// Hands the image buffer on, the other arguments as they came.
PPC_FUNC_IMPL(__imp__sub_82324A00) {
  ctx.r3.u64 = kImageBuffer.Load(base, StoreRef(ctx.r3.u32));
  sub_82160138(ctx, base);
}

// r4 = mode: 0 empties the recording and starts a new one; otherwise the entries stay and the
// frame records are rewound for playback. The store is left inactive. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_8232E248) {
  const StoreRef store(ctx.r3.u32);
  const uint8_t mode = ctx.r4.u8;
  const float zero = LoadF32(base, kZeroConstant);
  const uint32_t frames = store + kFrameRecordCursor, entries = store + kEntryCursor;
  auto* frame_cursor = GuestRef<containers::ByteBufferCursor>(frames).get(base);
  auto* entry_cursor = GuestRef<containers::ByteBufferCursor>(entries).get(base);
  if (mode == 0) {
    kHeaderRegion.Store(base, store, static_cast<int8_t>(LoadU8(base, kRegionByte)));
    frame_cursor->mark = frame_cursor->base.get();
    kRecordFrame.Store(base, store, 0);
    entry_cursor->mark = entry_cursor->base.get();
    kEntryCount.Store(base, store, 0);
    for (uint32_t i = 0; i < kEntrySlotCount; ++i) StoreU32(base, store + kEntrySlots + 4 * i, 0);
    kFloat584.Store(base, store, zero);
    kFloat588.Store(base, store, zero);
    kWord592.Store(base, store, 0);
    SetCursorOffset(ctx, base, entries, 0);
  }
  kFloat572.Store(base, store, zero);
  kByte560.Store(base, store, 0);
  kWord564.Store(base, store, 0);
  kPlaybackMark.Store(base, store, 0);
  kPlaybackFrame.Store(base, store, 0);
  SetCursorOffset(ctx, base, frames, 0);
  ppc::Call(ctx, base, sub_820BE978, store + kFrameCoder);
  kPlayback.Store(base, store, mode);
  kActive.Store(base, store, 0);
  kWord544.Store(base, store, 0);
  if (mode != 0) ppc::Call(ctx, base, sub_820BEE00, store + kFrameCoder, frames);
  kByte551.Store(base, store, 0);
  kStartRequested.Store(base, store, 0);
  if (mode != 0 && LoadU32(base, kViewMode) != kPlaybackViewMode) {
    StoreU32(base, kViewMode, kPlaybackViewMode);
    StoreU32(base, kViewModeWord, 0);
    StoreU8(base, kViewModeFlag, 1);
  }
  ctx.r3.u64 = 1;
}

// r4 = slot k, r5 = the caller's record. Recording encodes the record into the current frame
// record and decodes it straight back; playback only decodes. r3 = 0 while inactive, else 1.
PPC_FUNC_IMPL(__imp__sub_82324458) {
  const StoreRef store(ctx.r3.u32);
  const uint32_t k = ctx.r4.u32, record = ctx.r5.u32;
  if (kActive.Load(base, store) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t coder = store + kFrameCoder;
  const bool playback = kPlayback.Load(base, store) != 0;
  if (k == 0) {
    if (!playback) ppc::Call(ctx, base, sub_820BE9D0, coder, record, 0u);
    ppc::Call(ctx, base, sub_820BEAA0, coder, record);
  } else {
    if (!playback) ppc::Call(ctx, base, sub_820BEB80, coder, k - 1, record, 0u);
    ppc::Call(ctx, base, sub_820BEC48, coder, k - 1, record);
  }
  ctx.r3.u64 = 1;
}

// r4 = entry, r5 = address of the frame records' length, r6 = address of a count, r7 = the
// frame records: the image's fixed part through the state stream, in any of its modes.
PPC_FUNC_IMPL(__imp__sub_8232E520) {
  const StoreRef store(ctx.r3.u32);
  const EntryRef entry(ctx.r4.u32);
  const uint32_t length = ctx.r5.u32, count = ctx.r6.u32, records = ctx.r7.u32;
  Transfer(ctx, base, store.address(), kHeaderBlockSize);
  Transfer(ctx, base, entry.address(), kEntryHeaderSize);
  ppc::Call(ctx, base, sub_8232E110, state_stream::kStateStream, 0u, store, entry.address(),
            entry.address(), kCategory);
  Transfer(ctx, base, length, 4);
  Transfer(ctx, base, count, 4);
  Transfer(ctx, base, kEntryData.Load(base, entry), kEntryDataSize.Load(base, entry));
  Transfer(ctx, base, records, LoadU32(base, length));
}
