// Snapshots and walks of the game heap, block descriptions, the hexadecimal line and the heap
// dump through a print function.
#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "game/core/platform/game_heap.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace game_heap;

namespace {

constexpr uint32_t kDescriptionRoom = 4000;

// Fills one block record for a chunk.
void FillInfo(const Heap& h, uint32_t c, uint32_t entry) {
  const uint32_t head = h.Head(c);
  const uint32_t size = head & kSizeMask;
  std::memset(rex::GuestToHost(h.base(), entry), 0, 18);
  if (head & kOwnChunk) {
    const uint32_t prev = h.U32(c + kPrevSize);
    h.Set(entry + kInfoAddress, c - prev);
    h.Set(entry + kInfoSizeWord, size + prev + 16);
    h.Set(entry + kInfoBlock, c + 8);
    h.Set(entry + kInfoUsable, size - 8);
    h.Set8(entry + kInfoKind, 2);
    h.Set8(entry + kInfoOwnChunk, 1);
  } else if (h.InUse(c)) {
    h.Set(entry + kInfoAddress, c);
    h.Set(entry + kInfoSizeWord, size);
    h.Set(entry + kInfoBlock, c + 8);
    h.Set(entry + kInfoUsable, size - 4);
    h.Set8(entry + kInfoKind, 2);
  } else {
    h.Set(entry + kInfoAddress, c);
    h.Set(entry + kInfoSizeWord, size);
    h.Set(entry + kInfoBlock, c + 16);
    h.Set(entry + kInfoUsable, size - 16);
    h.Set8(entry + kInfoKind, 4);
  }
}

// Whether a chunk passes a kind filter (hidden chunks only with 0x10; "in use" excludes chunks
// in fast lists).
bool PassesFilter(const Heap& h, uint32_t c, uint32_t filter) {
  const uint32_t head = h.Head(c);
  if ((head & kHidden) && !(filter & kWalkHidden)) return false;
  const bool want_used = filter & kWalkInUse, want_free = filter & kWalkFree;
  if (want_used && want_free) return true;
  const bool in_use = h.InUse(c) && !(head & kInFastList);
  if (want_used) return in_use;
  if (want_free) return !in_use;
  return false;
}

// Visits the items a snapshot's flags select, oldest segment first; `visit(kind, chunk or
// segment)`.
template <typename Visit>
void WalkItems(const Heap& h, uint32_t flags, Visit visit) {
  const uint32_t sentinel = h.state() + kSegmentList;
  for (uint32_t seg = h.U32(sentinel + kSegPrev); seg != sentinel; seg = h.U32(seg + kSegPrev)) {
    if (flags & kWalkSegments) visit(8u, seg);
    if (!(flags & (kWalkInUse | kWalkFree))) continue;
    const uint32_t end = seg + h.U32(seg + kSegSize) - 16;
    for (uint32_t c = h.U32(seg + kSegFirstChunk); c < end;) {
      const uint32_t size = h.Size(c);
      if (size < 8) break;  // a damaged chunk: the rest of the segment cannot be walked
      const uint32_t head = h.Head(c);
      const bool visible = (flags & kWalkHidden) || !(head & kHidden);
      const bool in_use = h.InUse(c);
      if (visible && ((in_use && (flags & kWalkInUse)) || (!in_use && (flags & kWalkFree))))
        visit(in_use ? 2u : 4u, c);
      c += size;
    }
  }
}

uint32_t TakeSnapshot(Heap& h, uint32_t flags, bool detailed, uint32_t buffer,
                      uint32_t buffer_size) {
  const uint32_t lock = h.Enter();
  uint32_t record = 0;
  if (!detailed) {
    record = (buffer && buffer_size >= kSnapHeaderSize)
                 ? buffer
                 : h.Allocate(kSnapHeaderSize, kHeapOwnRecord);
    if (record) {
      h.Set(record - 4, h.U32(record - 4) | kHidden);
      std::memset(rex::GuestToHost(h.base(), record), 0, kSnapHeaderSize);
      h.Set(record + kSnapMagic, kSnapshotMagic);
      h.Set(record + kSnapSize, kSnapHeaderSize);
      h.Set(record + kSnapFilter, flags);
      h.Set8(record + kSnapCallerBuffer, record == buffer);
      h.Set8(record + kSnapLive, 1);
      h.Set(record + kSnapSegment, h.U32(h.state() + kSegmentList + kSegPrev));
      h.Set(record + kSnapWord24, h.U32(h.state() + 1192));
    }
    h.Leave(lock);
    return record;
  }
  if (h.Field(kFastLimit) & 1) h.Consolidate();
  uint32_t n = 0;
  WalkItems(h, flags, [&](uint32_t, uint32_t) { ++n; });
  const uint32_t capacity = n + 4;
  const uint64_t size64 = kSnapHeaderSize + uint64_t(kInfoSize) * capacity;
  if (size64 > kLargestRequest) {
    h.Leave(lock);
    return 0;
  }
  const uint32_t size = static_cast<uint32_t>(size64);
  record = (buffer && buffer_size >= size) ? buffer : h.Allocate(size, kHeapOwnRecord);
  if (record) {
    h.Set(record - 4, h.U32(record - 4) | kHidden);
    std::memset(rex::GuestToHost(h.base(), record), 0, size);
    h.Set(record + kSnapMagic, kSnapshotMagic);
    h.Set(record + kSnapSize, size);
    h.Set(record + kSnapFilter, flags);
    h.Set8(record + kSnapCallerBuffer, record == buffer);
    h.Set(record + kSnapCount, capacity);
    if (n != 0) {
      uint32_t i = 0;
      WalkItems(h, flags, [&](uint32_t kind, uint32_t item) {
        if (i < capacity) {
          const uint32_t entry = record + kSnapEntries + kInfoSize * i;
          if (kind == 8) {
            h.Set(entry + kInfoAddress, h.U32(item + kSegFirstChunk));
            h.Set(entry + kInfoSizeWord, h.U32(item + kSegSize));
            h.Set8(entry + kInfoKind, 8);
          } else {
            FillInfo(h, item, entry);
          }
        }
        ++i;
      });
      h.Set(record + kSnapCount, i);
    }
  }
  h.Leave(lock);
  return record;
}

// The next item of a walk, or 0.
uint32_t WalkStep(const Heap& h, uint32_t record, uint32_t filter) {
  if (h.U8(record + kSnapLive)) {
    const uint32_t sentinel = h.state() + kSegmentList;
    const uint32_t combined = h.U32(record + kSnapFilter) & filter;
    uint32_t seg = h.U32(record + kSnapSegment);
    uint32_t c = h.U32(record + kSnapChunk);
    while (seg != sentinel && seg != 0) {
      const uint32_t end = seg + h.U32(seg + kSegSize) - 16;
      if (c == 0) {
        c = h.U32(seg + kSegFirstChunk);
      } else {
        const uint32_t size = h.Size(c);
        c = size < 8 ? end : c + size;  // a damaged chunk ends this segment's walk
      }
      if (c >= end) {
        seg = h.U32(seg + kSegPrev);
        c = 0;
        continue;
      }
      h.Set(record + kSnapSegment, seg);
      h.Set(record + kSnapChunk, c);
      if (PassesFilter(h, c, combined)) {
        FillInfo(h, c, record + kSnapEntries);
        return record + kSnapEntries;
      }
    }
    h.Set(record + kSnapSegment, seg);
    h.Set(record + kSnapChunk, 0);
    return 0;
  }
  const uint32_t capacity = (h.U32(record + kSnapSize) - kSnapHeaderSize) / kInfoSize;
  const uint32_t count = std::min(h.U32(record + kSnapCount), capacity);
  for (uint32_t i = h.U32(record + kSnapNext); i < count; ++i) {
    const uint32_t entry = record + kSnapEntries + kInfoSize * i;
    if (h.U8(entry + kInfoKind) & filter) {
      h.Set(record + kSnapNext, i + 1);
      return entry;
    }
  }
  h.Set(record + kSnapNext, count);
  return 0;
}

// Releases a snapshot the heap made for one of its own routines, or restarts a kept one.
void FinishSnapshot(PPCContext& ctx, uint8_t* base, uint32_t state, uint32_t record) {
  if (rex::LoadU32(base, record + kSnapMagic) != kSnapshotMagic) return;
  if (rex::LoadU8(base, record + kSnapHeapOwned)) {
    if (rex::LoadU8(base, record + kSnapCallerBuffer) == 0) {
      ctx.r3.u64 = state;
      ctx.r4.u64 = record;
      sub_82400E20(ctx, base);
    }
  } else {
    rex::StoreU32(base, record + kSnapNext, 0);
  }
}

// Hexadecimal and text line of `count` bytes into an 8-bit and/or a 16-bit text of `width`
// characters.
void HexLine(uint8_t* base, uint32_t data, uint32_t count, uint32_t narrow, uint32_t wide,
             uint32_t width) {
  if (width <= 4) {
    if (narrow) rex::StoreU8(base, narrow, 0);
    if (wide) rex::StoreU16(base, wide, 0);
    return;
  }
  const uint32_t n = std::min(count, (width - 2) / 4);
  std::string line(width - 1, ' ');
  static const char kDigits[] = "0123456789abcdef";
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t b = rex::LoadU8(base, data + i);
    line[3 * i] = kDigits[b >> 4];
    line[3 * i + 1] = kDigits[b & 15];
    const bool printable = b >= 0x20 && b <= 0x7E && b != '"' && b != '\'';
    line[3 * n + i] = printable ? static_cast<char>(b) : '.';
  }
  if (n) line[3 * n - 1] = '\t';
  for (uint32_t i = 0; i < width - 1; ++i) {
    if (narrow) rex::StoreU8(base, narrow + i, static_cast<uint8_t>(line[i]));
    if (wide) rex::StoreU16(base, wide + 2 * i, static_cast<uint8_t>(line[i]));
  }
  if (narrow) rex::StoreU8(base, narrow + width - 1, 0);
  if (wide) rex::StoreU16(base, wide + 2 * (width - 1), 0);
}

// The description of a chunk, piece by piece while the room allows; returns its length.
uint32_t Describe(PPCContext& ctx, uint8_t* base, uint32_t state, uint32_t chunk, uint32_t text,
                  uint32_t room) {
  Heap h(ctx, base, state);
  const char sep = static_cast<char>(h.U8(state + kReportChar));
  const uint32_t head = h.Head(chunk);
  const uint32_t block_size = (head & kSizeMask) - 8;
  std::string out;
  auto left = [&] { return room > out.size() ? room - static_cast<uint32_t>(out.size()) : 0; };
  if (left() >= 18) out += fmt::format("{:08X}{}", chunk + 8, sep);
  if (left() >= 30) out += fmt::format("{:>10} {:08X}{}", block_size, block_size, sep);
  if (left() >= 266) {
    rex::ppc::GuestStackFrame frame(ctx, base, 256);
    HexLine(base, chunk + 8, block_size, frame.local(), 0, 256);
    const char* line = reinterpret_cast<const char*>(rex::GuestToHost(base, frame.local()));
    out += std::string(line, strnlen(line, 256));
    out += sep;
  }
  if ((head & (kHidden | kOwnChunk)) && left() >= 24) {
    out += (head & kHidden) ? "hidden" : "shown";
    out += ' ';
    out += (head & kOwnChunk) ? "separate" : "segment";
    out += sep;
  }
  if (room == 0) return 0;
  const uint32_t length = std::min<uint32_t>(static_cast<uint32_t>(out.size()), room - 1);
  std::memcpy(rex::GuestToHost(base, text), out.data(), length);
  rex::StoreU8(base, text + length, 0);
  return length;
}

}  // namespace

// Writes the block record of one chunk. r3 = state, r4 = chunk, r5 = entry.
PPC_FUNC_IMPL(__imp__sub_823FE110) {
  Heap h(ctx, base, ctx.r3.u32);
  FillInfo(h, ctx.r4.u32, ctx.r5.u32);
}

// Kind filter test. r3 = chunk, r4 = filter.
PPC_FUNC_IMPL(__imp__sub_823FD1E8) {
  Heap h(ctx, base, 0);
  ctx.r3.u64 = PassesFilter(h, ctx.r3.u32, ctx.r4.u32) ? 1 : 0;
}

// Takes a snapshot. r3 = state, r4 = flags, r5 = detailed, r6 = buffer or 0, r7 = its size.
PPC_FUNC_IMPL(__imp__sub_82401968) {
  Heap h(ctx, base, ctx.r3.u32);
  const uint32_t flags = ctx.r4.u32, buffer = ctx.r6.u32, size = ctx.r7.u32;
  const bool detailed = ctx.r5.u8 != 0;
  ctx.r3.u64 = TakeSnapshot(h, flags, detailed, buffer, size);
}

// Walk step. r3 = state, r4 = snapshot, r5 = filter; r3 = the next entry or 0.
PPC_FUNC_IMPL(__imp__sub_823FF370) {
  Heap h(ctx, base, ctx.r3.u32);
  ctx.r3.u64 = WalkStep(h, ctx.r4.u32, ctx.r5.u32);
}

// Walk: r3 = state, r4 = item function or 0, r5 = context, r6 = flags, r7 = detailed,
// r8 = buffer, r9 = its size. r3 = 0 without a function or snapshot, else the last value the
// function returned (1 when there was no item).
PPC_FUNC_IMPL(__imp__sub_82402270) {
  const uint32_t state = ctx.r3.u32, fn = ctx.r4.u32, fn_ctx = ctx.r5.u32, flags = ctx.r6.u32;
  const uint32_t detailed = ctx.r7.u8, buffer = ctx.r8.u32, size = ctx.r9.u32;
  if (fn == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = state;
  ctx.r4.u64 = flags;
  ctx.r5.u64 = detailed;
  ctx.r6.u64 = buffer;
  ctx.r7.u64 = size;
  sub_82401968(ctx, base);
  const uint32_t record = ctx.r3.u32;
  if (!record) {
    ctx.r3.u64 = 0;
    return;
  }
  rex::StoreU8(base, record + kSnapHeapOwned, 1);
  uint64_t result = 1;
  for (;;) {
    ctx.r3.u64 = state;
    ctx.r4.u64 = record;
    ctx.r5.u64 = flags;
    sub_823FF370(ctx, base);
    const uint32_t entry = ctx.r3.u32;
    if (!entry) break;
    ctx.r3.u64 = entry;
    ctx.r4.u64 = fn_ctx;
    rex::ppc::CallIndirect(ctx, base, fn);
    result = ctx.r3.u64;
    if ((result & 0xFF) == 0) break;
  }
  FinishSnapshot(ctx, base, state, record);
  ctx.r3.u64 = result;
}

// Snapshot for a heap routine: r3 = state, r4 = record or 0, r5..r8 = the snapshot's arguments.
PPC_FUNC_IMPL(__imp__sub_82402060) {
  const uint32_t state = ctx.r3.u32, record = ctx.r4.u32;
  if (record) {
    ctx.r3.u64 = rex::LoadU32(base, record) == kSnapshotMagic ? record : 0;
    return;
  }
  ctx.r3.u64 = state;
  ctx.r4.u64 = ctx.r5.u64;
  ctx.r5.u64 = ctx.r6.u64;
  ctx.r6.u64 = ctx.r7.u64;
  ctx.r7.u64 = ctx.r8.u64;
  sub_82401968(ctx, base);
  if (ctx.r3.u32) rex::StoreU8(base, ctx.r3.u32 + kSnapHeapOwned, 1);
}

// Finishes with a snapshot. r3 = state, r4 = record.
PPC_FUNC_IMPL(__imp__sub_82401920) { FinishSnapshot(ctx, base, ctx.r3.u32, ctx.r4.u32); }

// Releases a heap-allocated snapshot. r3 = state, r4 = record.
PPC_FUNC_IMPL(__imp__sub_824004E8) {
  const uint32_t state = ctx.r3.u32, record = ctx.r4.u32;
  if (rex::LoadU32(base, record) == kSnapshotMagic &&
      rex::LoadU8(base, record + kSnapCallerBuffer) == 0) {
    ctx.r3.u64 = state;
    ctx.r4.u64 = record;
    sub_82400E20(ctx, base);
  }
}

// Clears a record and writes a snapshot header. r3 = record, r4 = size, r5 = filter.
PPC_FUNC_IMPL(__imp__sub_823FD788) {
  const uint32_t record = ctx.r3.u32, size = ctx.r4.u32, filter = ctx.r5.u32;
  std::memset(rex::GuestToHost(base, record), 0, size);
  rex::StoreU32(base, record + kSnapMagic, kSnapshotMagic);
  rex::StoreU32(base, record + kSnapSize, size);
  rex::StoreU32(base, record + kSnapFilter, filter);
}

// Entry from a record's address and size (kind 8). r3 = state, r4 = source, r5 = entry.
PPC_FUNC_IMPL(__imp__sub_823FD330) {
  const uint32_t source = ctx.r4.u32, entry = ctx.r5.u32;
  rex::StoreU32(base, entry + kInfoAddress, rex::LoadU32(base, source));
  rex::StoreU32(base, entry + kInfoSizeWord, rex::LoadU32(base, source + 4));
  rex::StoreU8(base, entry + kInfoKind, 8);
  rex::StoreU8(base, entry + kInfoOwnChunk, 0);
}

// Describes a block under the lock. r3 = state, r4 = block, r5 = text, r6 = room.
PPC_FUNC_IMPL(__imp__sub_823FF2F0) {
  Heap h(ctx, base, ctx.r3.u32);
  const uint32_t block = ctx.r4.u32, text = ctx.r5.u32, room = ctx.r6.u32;
  const uint32_t lock = h.Enter();
  const uint32_t written = Describe(ctx, base, h.state(), block - 8, text, room);
  h.Leave(lock);
  ctx.r3.u64 = written;
}

// Describes a chunk. r3 = state, r4 = chunk, r5 = text, r6 = room; r3 = characters written.
PPC_FUNC_IMPL(__imp__sub_823FD620) {
  const uint32_t state = ctx.r3.u32, chunk = ctx.r4.u32, text = ctx.r5.u32, room = ctx.r6.u32;
  ctx.r3.u64 = Describe(ctx, base, state, chunk, text, room);
}

// Hexadecimal line. r3 = state, r4 = data, r5 = count, r6 = 8-bit text or 0, r7 = 16-bit text
// or 0, r8 = width.
PPC_FUNC_IMPL(__imp__sub_823FD358) {
  HexLine(base, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32, ctx.r8.u32);
}

// Reports a text through the state's report function. r3 = state, r4 = text.
PPC_FUNC_IMPL(__imp__sub_823FD5F0) {
  const uint32_t state = ctx.r3.u32, text = ctx.r4.u32;
  const uint32_t fn = rex::LoadU32(base, state + kReportFunction);
  if (!fn) return;
  ctx.r3.u64 = text;
  ctx.r4.u64 = rex::LoadU32(base, state + kReportContext);
  rex::ppc::CallIndirect(ctx, base, fn);
}

// Default report function: the text to the debug output, then a debug trap the program
// continues after. r3 = text.
PPC_FUNC_IMPL(__imp__sub_823FF2C8) {
  sub_825B3AA8(ctx, base);
  rex::ppc_trap(22);
}

// Default block printer: the text to the debug output. r3 = text.
PPC_FUNC_IMPL(__imp__sub_823FD618) { sub_825B3AA8(ctx, base); }

// Heap dump: r3 = state, r4 = print function or 0, r5 = context or 0, r6/r7 = buffer and size
// for the snapshot. Every listed block in use is described and handed to print(text, context).
PPC_FUNC_IMPL(__imp__sub_824020E8) {
  Heap h(ctx, base, ctx.r3.u32);
  const uint32_t state = h.state();
  uint32_t print = ctx.r4.u32, print_ctx = ctx.r5.u32;
  const uint32_t buffer = ctx.r6.u32, buffer_size = ctx.r7.u32;
  const uint32_t lock = h.Enter();
  if (h.Field(kFastLimit) & 1) h.Consolidate();
  if (print == 0) print = h.Field(kBlockPrinter);
  if (print_ctx == 0) print_ctx = h.Field(kBlockPrinterContext);
  if (print) {
    const uint32_t record = TakeSnapshot(h, kWalkInUse | kWalkHidden, false, buffer, buffer_size);
    if (record) {
      h.Set8(record + kSnapHeapOwned, 1);
      rex::ppc::GuestStackFrame frame(ctx, base, kDescriptionRoom);
      const uint32_t text = frame.local();
      for (uint32_t entry = WalkStep(h, record, 31); entry; entry = WalkStep(h, record, 31)) {
        const uint32_t chunk = h.U32(entry + kInfoAddress);
        if ((h.Head(chunk) & kHidden) && !h.U8(state + kDumpHidden)) continue;
        Describe(ctx, base, state, chunk, text, kDescriptionRoom);
        ctx.r3.u64 = text;
        ctx.r4.u64 = print_ctx;
        rex::ppc::CallIndirect(ctx, base, print);
      }
      FinishSnapshot(ctx, base, state, record);
    }
  }
  h.Leave(lock);
}
