// The worker side of a compression job: the job's memory set-up and the deflate and inflate
// thread entries. zlib runs on the host over the job's guest buffers with the host allocator;
// the job still claims its memory slot, builds and tears down its heap and reports its end
// through the slot and the caller's result word.
#include <zlib.h>

#include <cstring>

#include "game/core/main_game_object.h"
#include "game/core/utilities/compression_job.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace utilities;
using rex::ppc::Call;

namespace {

// The guest's 56-byte zlib stream record (32-bit layout).
constexpr uint32_t kStreamSize = 56;
constexpr uint32_t kStreamNextIn = 0;
constexpr uint32_t kStreamAvailIn = 4;
constexpr uint32_t kStreamNextOut = 12;
constexpr uint32_t kStreamAvailOut = 16;
constexpr uint32_t kStreamAlloc = 32;
constexpr uint32_t kStreamFree = 36;
constexpr uint32_t kStreamOpaque = 40;
constexpr uint32_t kAllocCallback = 0x820FA1D0;
constexpr uint32_t kFreeCallback = 0x820FA1D8;
constexpr uint32_t kFailed = 0xFFFFFFFF;

// A guest buffer the job may touch: it must not run past the end of the 32-bit address space.
bool FitsGuestSpace(uint32_t address, uint32_t size) {
  return uint64_t{address} + size <= 0x100000000ull && address != 0;
}

enum class Direction { kDeflate, kInflate };

// Runs one job: set-up in the worker's frame, one zlib pass with Z_FINISH, the end routine.
void RunJob(PPCContext& ctx, uint8_t* base, Direction direction) {
  const GuestRef<CompressionJob> job(ctx.r3.u32);
  {
    ppc::GuestStackFrame frame(ctx, base, kStreamSize);
    Call(ctx, base, sub_820FC2F0, job, frame.local(0));
  }
  const uint32_t input = kJobInput.Load(base, job);
  const uint32_t input_length = kJobInputLength.Load(base, job);
  const uint32_t output = kJobOutput.Load(base, job);
  const uint32_t capacity = kJobOutputCapacity.Load(base, job);
  uint32_t outcome = kFailed;
  if (FitsGuestSpace(input, input_length) && FitsGuestSpace(output, capacity)) {
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    stream.next_in = GuestToHost(base, input);
    stream.avail_in = input_length;
    stream.next_out = GuestToHost(base, output);
    stream.avail_out = capacity;
    const bool deflating = direction == Direction::kDeflate;
    const int init = deflating ? deflateInit(&stream, Z_DEFAULT_COMPRESSION) : inflateInit(&stream);
    if (init >= 0) {
      const int step = deflating ? deflate(&stream, Z_FINISH) : inflate(&stream, Z_FINISH);
      // The end routine also releases the stream's memory after a failed step. One pass that
      // does not reach the end of the stream (output too small, input cut short) is a failure,
      // never a truncated copy.
      const int end = deflating ? deflateEnd(&stream) : inflateEnd(&stream);
      if (step == Z_STREAM_END && end >= 0) outcome = static_cast<uint32_t>(stream.total_out);
    }
  }
  Call(ctx, base, sub_820FA178, job, outcome);
  ctx.r3.u64 = 0;
}

}  // namespace

// Job set-up: (job, stream). Claims slot 45, builds the job heap over its region and prepares
// the stream with the job's buffers and the heap callbacks.
PPC_FUNC_IMPL(__imp__sub_820FC2F0) {
  const GuestRef<CompressionJob> job(ctx.r3.u32);
  const uint32_t stream = ctx.r4.u32;
  const uint32_t region =
      Call(ctx, base, sub_8210CF48, main_game::kFrameworkServices, kCompressionSlot, 0u).u32();
  kJobRegionBase.Store(base, job, region);
  const uint32_t size =
      Call(ctx, base, sub_8210D3F0, main_game::kFrameworkServices, kCompressionSlot).u32();
  kJobRegionSize.Store(base, job, size);
  Call(ctx, base, sub_82347808, kJobHeap.In(job), region, size);
  for (uint32_t o = 0; o < kStreamSize; o += 4) StoreU32(base, stream + o, 0);
  StoreU32(base, stream + kStreamAlloc, kAllocCallback);
  StoreU32(base, stream + kStreamFree, kFreeCallback);
  StoreU32(base, stream + kStreamOpaque, job.address());
  StoreU32(base, stream + kStreamNextIn, kJobInput.Load(base, job));
  StoreU32(base, stream + kStreamAvailIn, kJobInputLength.Load(base, job));
  StoreU32(base, stream + kStreamNextOut, kJobOutput.Load(base, job));
  StoreU32(base, stream + kStreamAvailOut, kJobOutputCapacity.Load(base, job));
}

// Thread entry of a deflate job (the job is the thread parameter); answers 0.
PPC_FUNC_IMPL(__imp__sub_820FC3A8) { RunJob(ctx, base, Direction::kDeflate); }

// Thread entry of an inflate job; answers 0.
PPC_FUNC_IMPL(__imp__sub_820FC468) { RunJob(ctx, base, Direction::kInflate); }
