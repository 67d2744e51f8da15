// Compression jobs: start a zlib job on a worker thread of its own, end it, and the two memory
// callbacks through which zlib allocates from the job's private heap.
#include <atomic>

#include "game/core/main_game_object.h"
#include "game/core/utilities/compression_job.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace utilities;

namespace {
constexpr uint32_t kCreateSuspended = 4;
constexpr uint32_t kWorkerProcessor = 2;
constexpr uint32_t kFailed = 0xFFFFFFFF;

// The result word is written last and with release order: a caller that sees it non-zero also
// sees the output bytes and the released scratch memory.
void PublishResult(uint8_t* base, uint32_t word, uint32_t value) {
  if ((word & 3) != 0) {
    StoreU32(base, word, value);
    return;
  }
  std::atomic_ref<uint32_t> result(*reinterpret_cast<uint32_t*>(GuestToHost(base, word)));
  result.store(byte_swap(value), std::memory_order_release);
}
}  // namespace

// Start a job: (job, kind, input, input length, output, capacity, result word address).
PPC_FUNC_IMPL(__imp__sub_820FE868) {
  const GuestRef<CompressionJob> job(ctx.r3.u32);
  const uint32_t kind = ctx.r4.u32;
  const uint32_t result_word = ctx.r9.u32;
  kJobInput.Store(base, job, ctx.r5.u32);
  kJobInputLength.Store(base, job, ctx.r6.u32);
  kJobOutput.Store(base, job, ctx.r7.u32);
  kJobOutputCapacity.Store(base, job, ctx.r8.u32);
  kJobResultWord.Store(base, job, result_word);
  PublishResult(base, result_word, 0);

  uint32_t entry;
  if (kind == kCompress) {
    entry = 0x820FC3A8;  // the compressing thread body
  } else if (kind == kDecompress) {
    entry = 0x820FC468;  // the decompressing thread body
  } else {
    // No thread body for any other kind: the job fails at once instead of never ending.
    PublishResult(base, result_word, kFailed);
    return;
  }
  const uint32_t thread =
      ppc::Call(ctx, base, sub_825AF158, 0u, 0u, entry, job, kCreateSuspended, 0u).u32();
  kJobThread.Store(base, job, thread);
  ppc::Call(ctx, base, sub_825AF010, thread, kWorkerProcessor);
  ppc::Call(ctx, base, sub_825AEE00, thread);
}

// End a job: (job, outcome). Releases the heap, marks the memory slot ended, then writes the
// outcome into the caller's result word.
PPC_FUNC_IMPL(__imp__sub_820FA178) {
  const GuestRef<CompressionJob> job(ctx.r3.u32);
  const uint32_t outcome = ctx.r4.u32;
  ppc::Call(ctx, base, sub_82347860, kJobHeap.In(job));
  ppc::Call(ctx, base, sub_8210D230, main_game::kFrameworkServices, kCompressionSlot, 0u);
  PublishResult(base, kJobResultWord.Load(base, job), outcome);
}

// zlib allocation callback: (job, count, size) -> block from the job's heap.
PPC_FUNC_IMPL(__imp__sub_820FA1D0) {
  const GuestRef<CompressionJob> job(ctx.r3.u32);
  const uint32_t count = ctx.r4.u32;
  const uint32_t size = ctx.r5.u32;
  ctx.r3.u64 = ppc::Call(ctx, base, sub_823478F0, kJobHeap.In(job), count, size).u32();
}

// zlib release callback: (job, block).
PPC_FUNC_IMPL(__imp__sub_820FA1D8) {
  const GuestRef<CompressionJob> job(ctx.r3.u32);
  const uint32_t block = ctx.r4.u32;
  ppc::Call(ctx, base, sub_823478E8, kJobHeap.In(job), block);
}
