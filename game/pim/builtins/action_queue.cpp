// The action queue: a ring of code blocks to run on clips and function values to call as methods,
// filled while a frame is processed and run once per tick through the script call bracket; its
// reset, the removal of a clip's entry, and the collector trace.
#include <cstring>

#include "game/pim/builtins/movie_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;

namespace {

constexpr uint32_t kLargestCapacity = 214748364;
constexpr uint32_t kTargetIndexMask = 0x3FFFFFFF;

uint32_t QueueWord(const uint8_t* base, uint32_t queue, uint32_t field) {
  return LoadU32(base, queue + field);
}

uint32_t Last(const uint8_t* base, uint32_t queue) {
  return QueueWord(base, queue, kQueueBase) +
         kQueueEntrySize * (QueueWord(base, queue, kQueueCapacity) - 1);
}
uint32_t Next(const uint8_t* base, uint32_t queue, uint32_t at) {
  return at == Last(base, queue) ? QueueWord(base, queue, kQueueBase) : at + kQueueEntrySize;
}
uint32_t Previous(const uint8_t* base, uint32_t queue, uint32_t at) {
  const uint32_t previous = at - kQueueEntrySize;
  return previous < QueueWord(base, queue, kQueueBase) ? Last(base, queue) : previous;
}

// The entry at the write position, or 0 when the ring is full; the position moves after the fill.
uint32_t AppendPlace(const uint8_t* base, uint32_t queue, uint32_t& next) {
  next = Next(base, queue, QueueWord(base, queue, kQueueWrite));
  return next == QueueWord(base, queue, kQueueRead) ? 0 : QueueWord(base, queue, kQueueWrite);
}
// The entry before the read position, or 0 when the ring is full.
uint32_t InsertPlace(const uint8_t* base, uint32_t queue) {
  const uint32_t previous = Previous(base, queue, QueueWord(base, queue, kQueueRead));
  return previous == QueueWord(base, queue, kQueueWrite) ? 0 : previous;
}

void FillCode(PPCContext& ctx, uint8_t* base, uint32_t entry, uint32_t code, uint32_t clip,
              uint32_t event) {
  StoreU32(base, entry + kEntryKind, kCodeEntryKind);
  StoreU32(base, entry + kEntryStamp,
           LoadU32(base, LoadU32(base, clip + kClipTimeline) + kTimelineStamp));
  StoreU32(base, entry + kEntryCode, code);
  StoreU32(base, entry + kEntryClip, clip);
  AddRef(ctx, base, clip);
  StoreU32(base, entry + kEntryEvent, event);
}

void FillCall(PPCContext& ctx, uint8_t* base, uint32_t entry, uint32_t self, uint32_t function,
              uint32_t count, uint32_t event) {
  StoreU32(base, entry + kEntryKind, kCallEntryKind);
  StoreU32(base, entry + kEntryEvent, event);
  StoreU32(base, entry + kEntryThis, self);
  AddRef(ctx, base, self);
  StoreU32(base, entry + kEntryFunction, function);
  AddRef(ctx, base, function);
  StoreU32(base, entry + kEntryArgumentCount, count);
}

// Drops the top of the value stack, when there is one.
void DropTopValue(PPCContext& ctx, uint8_t* base) {
  const uint32_t depth = LoadU32(base, kValueStackDepth);
  if (static_cast<int32_t>(depth) <= 0) return;
  DropRef(ctx, base, LoadU32(base, LoadU32(base, kValueStackEntries) + 4 * (depth - 1)));
  StoreU32(base, kValueStackDepth, depth - 1);
}

int32_t HeldCount(const uint8_t* base, uint32_t queue) {
  int32_t n = static_cast<int32_t>(QueueWord(base, queue, kQueueWrite) -
                                   QueueWord(base, queue, kQueueRead)) /
              static_cast<int32_t>(kQueueEntrySize);
  if (n < 0) n += static_cast<int32_t>(QueueWord(base, queue, kQueueCapacity));
  return n;
}

uint32_t EntryAt(const uint8_t* base, uint32_t queue, int32_t index) {
  const int32_t capacity = static_cast<int32_t>(QueueWord(base, queue, kQueueCapacity));
  const uint32_t first = QueueWord(base, queue, kQueueBase);
  const int32_t k =
      static_cast<int32_t>(QueueWord(base, queue, kQueueRead) - first) / int32_t{kQueueEntrySize} +
      index;
  int32_t r = k % capacity;
  if (r < 0) r += capacity;
  return first + kQueueEntrySize * static_cast<uint32_t>(r);
}

void RunCallEntry(PPCContext& ctx, uint8_t* base, uint32_t entry) {
  StoreU32(base, kCurrentEventWord, LoadU32(base, entry + kEntryEvent));
  const uint32_t self = LoadU32(base, entry + kEntryThis);
  const uint32_t targets = LoadU32(base, kTargetStackEntries);
  const uint32_t depth = LoadU32(base, kTargetStackDepth);
  StoreU32(base, targets + 4 * (depth & kTargetIndexMask), self);
  StoreU32(base, kTargetStackDepth, depth + 1);
  AddRef(ctx, base, self);
  const uint32_t mark = Call(ctx, base, sub_82437618, kInterpreterContext).u32();
  Call(ctx, base, sub_8243F6D8, kInterpreterContext, self, LoadU32(base, entry + kEntryFunction),
       LoadU32(base, entry + kEntryArgumentCount));
  Call(ctx, base, sub_824376F0, kInterpreterContext, mark);
  const uint32_t top = LoadU32(base, kTargetStackDepth) - 1;
  DropRef(ctx, base,
          LoadU32(base, LoadU32(base, kTargetStackEntries) + 4 * (top & kTargetIndexMask)));
  StoreU32(base, kTargetStackDepth, top);
  DropTopValue(ctx, base);
}

// A kind-1 entry runs when its clip is still a live clip and, for a negative stamp, when the
// clip's frame is the stamped one.
bool CodeEntryRuns(const uint8_t* base, uint32_t entry) {
  const uint32_t clip = LoadU32(base, entry + kEntryClip);
  const uint32_t header = Header(base, clip);
  if ((header & kConstructedBit) == 0 || (header & kKindMask) == kReplacedClipKind) return false;
  const int32_t stamp = static_cast<int32_t>(LoadU32(base, entry + kEntryStamp));
  const uint32_t timeline = LoadU32(base, clip + kClipTimeline);
  if (stamp < 0 && timeline != 0) {
    return static_cast<int32_t>(LoadU32(base, timeline + kTimelineFrame)) == -stamp;
  }
  return true;
}

}  // namespace

namespace pim::builtins {

void RunScriptCode(PPCContext& ctx, uint8_t* base, uint32_t code, uint32_t clip) {
  const uint32_t mark = Call(ctx, base, sub_82437618, kInterpreterContext).u32();
  uint32_t context = 0;
  if (clip != 0) {
    const uint32_t root = Call(ctx, base, sub_8247B2A8, clip).u32();
    context = LoadU32(base, root + kClipTimeline);
  }
  Call(ctx, base, sub_82439768, kInterpreterContext, code, clip, -1, context);
  Call(ctx, base, sub_824376F0, kInterpreterContext, mark);
}

}  // namespace pim::builtins

// Construct: r3 = the 20-byte record, r4 = capacity in entries. Answers the record.
PPC_FUNC_IMPL(__imp__sub_82461F10) {
  const uint32_t queue = ctx.r3.u32;
  const uint32_t capacity = ctx.r4.u32;
  StoreU32(base, queue + kQueueCapacity, capacity);
  const uint32_t size = capacity <= kLargestCapacity ? capacity * kQueueEntrySize : 0xFFFFFFFFu;
  const uint32_t array = Call(ctx, base, sub_82427420, size).u32();
  StoreU32(base, queue + kQueueBase, array);
  StoreU32(base, queue + kQueueWrite, array);
  StoreU32(base, queue + kQueueRead, array);
  Call(ctx, base, sub_82460928, queue);
  ctx.r3.u64 = queue;
}

// Append a code entry: r3 = queue, r4 = code record, r5 = clip, r6 = event word.
PPC_FUNC_IMPL(__imp__sub_8245F750) {
  const uint32_t queue = ctx.r3.u32;
  uint32_t next = 0;
  const uint32_t entry = AppendPlace(base, queue, next);
  if (entry == 0) return;
  FillCode(ctx, base, entry, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
  StoreU32(base, queue + kQueueWrite, next);
}

// Insert a code entry before the read position: arguments as the append.
PPC_FUNC_IMPL(__imp__sub_8245F7F0) {
  const uint32_t queue = ctx.r3.u32;
  const uint32_t entry = InsertPlace(base, queue);
  if (entry == 0) return;
  StoreU32(base, queue + kQueueRead, entry);
  FillCode(ctx, base, entry, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
}

// Append a call entry: r3 = queue, r4 = this, r5 = function value, r6 = argument count, r7 =
// event word.
PPC_FUNC_IMPL(__imp__sub_8245F8A8) {
  const uint32_t queue = ctx.r3.u32;
  uint32_t next = 0;
  const uint32_t entry = AppendPlace(base, queue, next);
  if (entry == 0) return;
  FillCall(ctx, base, entry, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32);
  StoreU32(base, queue + kQueueWrite, next);
}

// Insert a call entry before the read position: arguments as the append.
PPC_FUNC_IMPL(__imp__sub_8245F960) {
  const uint32_t queue = ctx.r3.u32;
  const uint32_t entry = InsertPlace(base, queue);
  if (entry == 0) return;
  StoreU32(base, queue + kQueueRead, entry);
  FillCall(ctx, base, entry, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32);
}

// Count of held entries: r3 = queue.
PPC_FUNC_IMPL(__imp__sub_8245FA18) {
  ctx.r3.u64 = static_cast<uint32_t>(HeldCount(base, ctx.r3.u32));
}

// The entry `r4` places after the read position: r3 = queue.
PPC_FUNC_IMPL(__imp__sub_8245FA58) { ctx.r3.u64 = EntryAt(base, ctx.r3.u32, ctx.r4.s32); }

// Run every held entry, then reset: r3 = stage. Entries appended meanwhile run in the same pass.
PPC_FUNC_IMPL(__imp__sub_82461A10) {
  const uint32_t stage = ctx.r3.u32;
  const uint32_t queue = LoadU32(base, stage + kStageActionQueue);
  if (queue == 0) return;  // the stage was built without a queue
  uint32_t cursor = QueueWord(base, queue, kQueueRead);
  while (cursor != QueueWord(base, queue, kQueueWrite)) {
    StoreU32(base, queue + kQueueRunning, cursor);
    const uint32_t kind = LoadU32(base, cursor + kEntryKind);
    if (kind == kCodeEntryKind) {
      StoreU32(base, kCurrentEventWord, LoadU32(base, cursor + kEntryEvent));
      if (CodeEntryRuns(base, cursor)) {
        RunScriptCode(ctx, base, LoadU32(base, LoadU32(base, cursor + kEntryCode)),
                      LoadU32(base, cursor + kEntryClip));
        Call(ctx, base, sub_82460228, stage);
      }
    } else if (kind == kCallEntryKind) {
      RunCallEntry(ctx, base, cursor);
    }
    DropTopValue(ctx, base);
    cursor = Next(base, queue, cursor);
  }
  Call(ctx, base, sub_82460228, stage);
  Call(ctx, base, sub_82460928, queue);
}

// Reset: r3 = queue. Every held entry's references go; the ring is empty at its base.
PPC_FUNC_IMPL(__imp__sub_82460928) {
  const uint32_t queue = ctx.r3.u32;
  for (uint32_t at = QueueWord(base, queue, kQueueRead); at != QueueWord(base, queue, kQueueWrite);
       at = Next(base, queue, at)) {
    const uint32_t kind = LoadU32(base, at + kEntryKind);
    if (kind == kCodeEntryKind) {
      DropRef(ctx, base, LoadU32(base, at + kEntryClip));
    } else if (kind == kCallEntryKind) {
      DropRef(ctx, base, LoadU32(base, at + kEntryThis));
      DropRef(ctx, base, LoadU32(base, at + kEntryFunction));
    }
    StoreU32(base, at + kEntryKind, 0);
  }
  StoreU32(base, queue + kQueueWrite, QueueWord(base, queue, kQueueBase));
  StoreU32(base, queue + kQueueRead, QueueWord(base, queue, kQueueBase));
}

// Remove the first code entry of a clip other than the one running: r3 = queue, r4 = clip.
PPC_FUNC_IMPL(__imp__sub_824609F8) {
  const uint32_t queue = ctx.r3.u32;
  const uint32_t clip = ctx.r4.u32;
  const uint32_t read = QueueWord(base, queue, kQueueRead);
  const uint32_t write = QueueWord(base, queue, kQueueWrite);
  uint32_t match = 0;
  for (uint32_t at = read; at != write; at = Next(base, queue, at)) {
    if (LoadU32(base, at + kEntryKind) == kCodeEntryKind &&
        LoadU32(base, at + kEntryClip) == clip && at != QueueWord(base, queue, kQueueRunning)) {
      match = at;
      break;
    }
  }
  if (match == 0) return;
  DropRef(ctx, base, clip);
  if (match < write) {
    std::memmove(GuestToHost(base, match), GuestToHost(base, match + kQueueEntrySize),
                 write - match - kQueueEntrySize);
    StoreU32(base, queue + kQueueWrite, write - kQueueEntrySize);
  } else {
    if (match > read) {
      std::memmove(GuestToHost(base, read + kQueueEntrySize), GuestToHost(base, read),
                   match - read);
    }
    StoreU32(base, queue + kQueueRead, Next(base, queue, read));
  }
}

// Collector trace of the held references: r3 = queue.
PPC_FUNC_IMPL(__imp__sub_8245FAD8) {
  const uint32_t queue = ctx.r3.u32;
  if (queue == 0) return;
  const int32_t count = HeldCount(base, queue);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t entry = EntryAt(base, queue, i);
    const uint32_t kind = LoadU32(base, entry + kEntryKind);
    if (kind == kCodeEntryKind) {
      Visit(ctx, base, LoadU32(base, entry + kEntryClip));
    } else if (kind == kCallEntryKind) {
      Visit(ctx, base, LoadU32(base, entry + kEntryThis));
      Visit(ctx, base, LoadU32(base, entry + kEntryFunction));
    }
  }
}
