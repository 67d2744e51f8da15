// File reader: queuing a request, the pump that opens, reads and completes one file at a time,
// and the worker thread that inflates a compressed file in place inside its destination buffer.
#include "game/core/framework/file_reader.h"

#include <zlib.h>

#include <atomic>
#include <cstring>

#include "game/core/framework/region_pool.h"
#include "game/core/main_game_object.h"
#include "rex/logging.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace framework;
using rex::ppc::Call;
using rex::ppc::CallVirtualOffset;

namespace {

constexpr uint32_t kGranule = 2048;  // compressed files are read in whole granules
constexpr uint32_t kCreateSuspended = 4;

uint32_t Next(uint32_t index) { return index == kRequestCount - 1 ? 0 : index + 1; }

RequestRef Entry(ReaderRef reader, uint32_t index) {
  return RequestRef(reader + kRequestSize * index);
}

// The worker's running byte: written by the worker when an inflate succeeds, read by the pump
// every step. Release and acquire order the entry's fields written before it.
std::atomic_ref<uint8_t> Running(uint8_t* base) {
  return std::atomic_ref<uint8_t>(
      *reinterpret_cast<uint8_t*>(GuestToHost(base, kInflateJob + kJobRunning)));
}

std::string NameOf(const uint8_t* base, RequestRef entry) {
  const char* name =
      reinterpret_cast<const char*>(GuestToHost(const_cast<uint8_t*>(base), entry.address()));
  return std::string(name, strnlen(name, kRequestNameSize));
}

// A compressed request whose file cannot be read or inflated inside its buffer stays at the head
// as a failed inflate does: its completion byte is never set, so no caller reads a corrupt
// buffer.
void HoldAsFailed(uint8_t* base, ReaderRef reader, RequestRef entry) {
  kJobRequest.Store(base, kInflateJob, entry);
  kJobReader.Store(base, kInflateJob, reader);
  kJobStarted.Store(base, kInflateJob, 1);
  Running(base).store(1, std::memory_order_release);
}

}  // namespace

// Queue: r3 = reader, r4 = file name, r5 = address of the completion byte, r6 = destination,
// r7 = its size, r8 = compressed flag (low byte). r3 = the request's ticket, or 0 when nothing
// was queued: the ring is full, or the name does not fit its 64-byte field.
PPC_FUNC_IMPL(__imp__sub_8210E1F0) {
  const ReaderRef reader(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  const uint32_t done = ctx.r5.u32;
  const uint32_t buffer = ctx.r6.u32;
  const uint32_t size = ctx.r7.u32;
  const uint16_t compressed = ctx.r8.u8;
  Call(ctx, base, sub_8210DE48, reader);

  const char* text = reinterpret_cast<const char*>(GuestToHost(base, name));
  const size_t length = strnlen(text, kRequestNameSize);
  if (length == kRequestNameSize) {
    GetLogger("core")->error("file reader: name longer than {} characters refused: {}...",
                             kRequestNameSize - 1, std::string(text, kRequestNameSize));
    ctx.r3.u64 = 0;
    return;
  }

  const uint32_t head = kHeadIndex.Load(base, reader);
  const uint32_t last_written = kTailIndex.Load(base, reader);
  uint32_t tail = last_written;
  while (kTicket.Load(base, Entry(reader, tail)) != 0) {
    tail = Next(tail);
    if (tail == head) break;
  }
  if (kTicket.Load(base, Entry(reader, tail)) != 0) {
    // Close any gaps behind the head; a ring without gaps is full.
    uint32_t dst = Next(head);
    uint32_t src = dst;
    while (src != head) {
      while (src != head && kTicket.Load(base, Entry(reader, src)) == 0) src = Next(src);
      if (src == head) break;
      if (src != dst) {
        std::memmove(GuestToHost(base, Entry(reader, dst).address()),
                     GuestToHost(base, Entry(reader, src).address()), kRequestSize);
      }
      src = Next(src);
      dst = Next(dst);
    }
    if (dst == head) {
      // Full. The tail stays on the entry written last, so that the head still advances over
      // the queued entries as they are retired.
      kTailIndex.Store(base, reader, last_written);
      ctx.r3.u64 = 0;
      return;
    }
    tail = dst;
  }
  kTailIndex.Store(base, reader, tail);

  const RequestRef entry = Entry(reader, tail);
  std::memcpy(GuestToHost(base, entry.address()), text, length + 1);
  kCompletionByte.Store(base, entry, done);
  kBuffer.Store(base, entry, buffer);
  kBufferSize.Store(base, entry, size);
  // Ticket 0 marks a free entry: a counter whose low 16 bits are 0 is passed over.
  uint32_t counter = kRequestCounter.Load(base, reader);
  if ((counter & 0xFFFF) == 0) ++counter;
  kTicket.Store(base, entry, static_cast<uint16_t>(counter));
  kCompressedMark.Store(base, entry, compressed);
  kInflatedMark.Store(base, entry, 0);
  kCompressedAt.Store(base, entry, 0);
  if (++counter == 0) ++counter;
  kRequestCounter.Store(base, reader, counter);

  StoreU8(base, done, 0);
  Call(ctx, base, sub_8210DE48, reader);
  ctx.r3.u64 = kTicket.Load(base, Entry(reader, kTailIndex.Load(base, reader)));
}

// Pump: r3 = reader. One step: watch the disc, then open, read, hand to the worker, complete or
// retire the head request.
PPC_FUNC_IMPL(__imp__sub_8210DE48) {
  const ReaderRef reader(ctx.r3.u32);
  const rex::GuestRef<FileDevice> device(LoadU32(base, kFileDeviceWord));
  if (device) {
    if (CallVirtualOffset(ctx, base, device.address(), kDeviceStateOffset).u32() ==
        kDeviceUnreadable) {
      Call(ctx, base, sub_8210BD40, kLastResult.Load(base, device), 0u);  // never returns
      return;
    }
  }
  RequestRef head = Entry(reader, kHeadIndex.Load(base, reader));
  if (kTicket.Load(base, head) == 0) return;
  const bool started = kJobStarted.Load(base, kInflateJob) != 0;
  if (started && Running(base).load(std::memory_order_acquire) != 0) return;

  const uint32_t slot = kOpenSlot.Load(base, reader);
  if (slot != 0) {
    if (CallVirtualOffset(ctx, base, slot, kSlotStateOffset).u32() == kSlotBusy) return;
    const uint32_t buffer = kBuffer.Load(base, head);
    const uint32_t size = kBufferSize.Load(base, head);
    const bool compressed = kCompressedMark.Load(base, head) != 0;
    if (kReadPending.Load(base, reader) != 0) {
      kReadPending.Store(base, reader, 0);
      if (!compressed) {
        CallVirtualOffset(ctx, base, slot, kSlotReadOffset, buffer, size);
        return;
      }
      // The compressed bytes go to the 2048-aligned end of the buffer, leaving at least 2048
      // bytes before them; a file that does not fit so is not read.
      const uint64_t file_size = kFileSize.Load(base, rex::GuestRef<FileSlot>(slot));
      const int64_t at =
          (static_cast<int64_t>(buffer) + size - static_cast<int64_t>(file_size) - kGranule) &
          ~static_cast<int64_t>(kGranule - 1);
      if (file_size > size || at < static_cast<int64_t>(buffer)) {
        GetLogger("core")->error(
            "file reader: compressed file {} ({} bytes) does not fit its buffer of {} bytes",
            NameOf(base, head), file_size, size);
        CallVirtualOffset(ctx, base, slot, kSlotCloseOffset);
        kOpenSlot.Store(base, reader, 0);
        HoldAsFailed(base, reader, head);
        return;
      }
      kCompressedAt.Store(base, head, static_cast<uint32_t>(at));
      kCompressedSize.Store(base, head, static_cast<uint32_t>(file_size));
      const uint32_t length =
          static_cast<uint32_t>((file_size + kGranule - 1) & ~uint64_t{kGranule - 1});
      CallVirtualOffset(ctx, base, slot, kSlotReadOffset, static_cast<uint32_t>(at), length);
      return;
    }
    // The read has finished (its outcome is not looked at).
    CallVirtualOffset(ctx, base, slot, kSlotCloseOffset);
    kOpenSlot.Store(base, reader, 0);
    if (kCompleteMark.Load(base, reader) != 0) return;
    if (compressed) {
      Running(base).store(1, std::memory_order_relaxed);
      kJobStarted.Store(base, kInflateJob, 1);
      kCompleteMark.Store(base, reader, 0);
      kJobRequest.Store(base, kInflateJob, head);
      kJobReader.Store(base, kInflateJob, reader);
      // Created suspended and resumed once its handle is in the job: the worker pins itself
      // through that handle.
      const uint32_t handle =
          Call(ctx, base, sub_825AF158, 0u, 0u, 0x8210DD18u, kInflateJob, kCreateSuspended, 0u)
              .u32();
      kJobThread.Store(base, kInflateJob, handle);
      Call(ctx, base, sub_825AEE00, handle);
      return;
    }
    StoreU8(base, kCompletionByte.Load(base, head), 1);
    kCompleteMark.Store(base, reader, 1);
    return;
  }

  if (started) {
    kJobStarted.Store(base, kInflateJob, 0);
    if (kCompleteMark.Load(base, reader) == 0) StoreU8(base, kCompletionByte.Load(base, head), 1);
    kCompleteMark.Store(base, reader, 1);
    Call(ctx, base, sub_825AED30, kJobThread.Load(base, kInflateJob));
  }
  if (kCompleteMark.Load(base, reader) != 0) {
    kCompleteMark.Store(base, reader, 0);
    kJobStarted.Store(base, kInflateJob, 0);
    kTicket.Store(base, head, 0);
    kCompressedMark.Store(base, head, 0);
    kInflatedMark.Store(base, head, 0);
    kCompressedAt.Store(base, head, 0xEEEEEEEE);
    kCompressedSize.Store(base, head, 0xFFFFFFFF);
    uint32_t index = kHeadIndex.Load(base, reader);
    while (index != kTailIndex.Load(base, reader) &&
           kTicket.Load(base, Entry(reader, index)) == 0) {
      index = Next(index);
    }
    kHeadIndex.Store(base, reader, index);
    head = Entry(reader, index);
  }
  if (kTicket.Load(base, head) == 0) return;
  if (Call(ctx, base, sub_82101848, kFrontEndMovie).u32() == 0) return;
  const uint32_t opened =
      Call(ctx, base, sub_82362500, device, head.address(), kOpenForReading).u32();
  kOpenSlot.Store(base, reader, opened);
  kReadPending.Store(base, reader, 1);
}

namespace {

// zlib's working memory comes from the arena over region 45 through the game's allocation hook.
struct ArenaHook {
  PPCContext* ctx;
  uint8_t* base;
};

voidpf ArenaAlloc(voidpf opaque, uInt items, uInt size) {
  ArenaHook* hook = static_cast<ArenaHook*>(opaque);
  const uint32_t at = Call(*hook->ctx, hook->base, sub_821019A8, 0u, items, size).u32();
  return at ? GuestToHost(hook->base, at) : Z_NULL;
}

void ArenaFree(voidpf, voidpf) {}  // the arena goes back whole with the region

}  // namespace

// Inflate worker: r3 = the job. Inflates the head request's compressed bytes (at the end of its
// buffer) to the start of the buffer; the running byte is cleared only on success. r3 = 0.
PPC_FUNC_IMPL(__imp__sub_8210DD18) {
  const JobRef job(ctx.r3.u32);
  Call(ctx, base, sub_825AF010, kJobThread.Load(base, job), 2u);
  const uint32_t arena = Call(ctx, base, sub_8210CF48, kRegionPool, kRegionInflate, 0u).u32();
  kArenaBase.Store(base, job, arena);
  kArenaNext.Store(base, job, arena);
  kArenaSize.Store(base, job, Call(ctx, base, sub_8210D3F0, kRegionPool, kRegionInflate).u32());
  const RequestRef entry = kJobRequest.Load(base, job);
  if (arena == 0) {
    // Without its working memory the arena would hand out addresses from 0.
    GetLogger("core")->error("file reader: inflate of {} has no working memory",
                             NameOf(base, entry));
    ctx.r3.u64 = 0;
    return;
  }

  ArenaHook hook{&ctx, base};
  z_stream stream{};
  stream.next_in = GuestToHost(base, kCompressedAt.Load(base, entry));
  stream.avail_in = kCompressedSize.Load(base, entry);
  stream.next_out = GuestToHost(base, kBuffer.Load(base, entry));
  stream.avail_out = kBufferSize.Load(base, entry);
  stream.zalloc = ArenaAlloc;
  stream.zfree = ArenaFree;
  stream.opaque = &hook;
  int result = inflateInit(&stream);
  if (result >= 0) result = inflate(&stream, Z_FINISH);
  if (result >= 0) result = inflateEnd(&stream);
  Call(ctx, base, sub_8210D230, kRegionPool, kRegionInflate, 0u);
  if (result < 0) {
    GetLogger("core")->error("file reader: inflate of {} failed ({})", NameOf(base, entry), result);
    ctx.r3.u64 = 0;
    return;
  }
  // The mark is set before the running byte clears: the pump takes the entry back once it sees
  // the byte cleared.
  kInflatedMark.Store(base, entry, 1);
  Running(base).store(0, std::memory_order_release);
  ctx.r3.u64 = 0;
}
