// Audio memory: one block carved into two child arenas handed out in aligned pieces, the check
// that erases the second child, and the stream files through which sound data is read.
#include "game/core/platform/audio/audio_records.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace audio;
using containers::LinearArena;

namespace {

constexpr uint32_t kOpenMode = 17;

uint32_t AlignUp(uint32_t x, uint32_t alignment) { return (x + alignment - 1) & ~(alignment - 1); }

// Carves a child of `size` bytes from the parent's cursor; the cursor moves on even when the
// child does not fit, and such a child starts at 0 (and hands out nothing).
void Carve(LinearArena& parent, LinearArena& child, uint32_t size) {
  const uint32_t start = AlignUp(parent.position, parent.alignment);
  const uint32_t cursor = start + size;
  parent.position = cursor;
  const uint32_t child_start = cursor <= parent.end ? start : 0;
  parent.last = child_start;
  child.attached = 1;
  child.owned_block = 0;
  child.start = child_start;
  child.position = child_start;
  child.end = child_start + size;
  child.alignment = parent.alignment;
}

}  // namespace

// Set-up: r3 = memory, r4 = block base, r5 = block size, r6 = first child size, r7 = second
// child size, r8 = alignment.
PPC_FUNC_IMPL(__imp__sub_8234C908) {
  AudioMemory& memory = *GuestRef<AudioMemory>(ctx.r3.u32).get(base);
  const uint32_t block = ctx.r4.u32, size = ctx.r5.u32, first = ctx.r6.u32, second = ctx.r7.u32,
                 alignment = ctx.r8.u32;
  memory.parent.attached = 1;
  memory.parent.owned_block = 0;
  memory.parent.start = block;
  memory.parent.end = block + size;
  memory.parent.position = block;
  memory.parent.alignment = alignment;
  memory.parent.last = 0;
  Carve(memory.parent, memory.first_child, first);
  Carve(memory.parent, memory.second_child, second);
  memory.state = 0;
}

// Check by the memory's state: 1 erases the second child to 0xFF and empties it; r3 = 1 for the
// states 0 to 2, 0 above.
PPC_FUNC_IMPL(__imp__sub_8234CA08) {
  const GuestRef<AudioMemory> memory(ctx.r3.u32);
  const uint32_t state = memory.get(base)->state;
  if (state == 1) {
    LinearArena& child = memory.get(base)->second_child;
    child.position = child.start;
    const uint32_t start = child.start, end = child.end;
    ppc::Call(ctx, base, sub_8259D300, start, 0xFFu, end - start);
  }
  ctx.r3.u64 = state <= 2 ? 1 : 0;
}

// Allocate: r3 = memory, r4 = size, r5 = child (0 or 1). r3 = the block or 0; a refused request
// leaves the cursor advanced, so the child refuses every later request too.
PPC_FUNC_IMPL(__imp__sub_82349388) {
  AudioMemory& memory = *GuestRef<AudioMemory>(ctx.r3.u32).get(base);
  const uint32_t size = ctx.r4.u32, child_number = ctx.r5.u32;
  if (child_number > 1) {
    ctx.r3.u64 = 0;
    return;
  }
  LinearArena& child = child_number == 0 ? memory.first_child : memory.second_child;
  const uint32_t start = AlignUp(child.position, child.alignment);
  const uint32_t cursor = start + size;
  child.position = cursor;
  const bool fits = child.start != 0 && cursor <= child.end;
  child.last = fits ? start : 0;
  ctx.r3.u64 = fits ? start : 0;
}

// Stream file initialisation: r3 = file, r4 = address of the device word.
PPC_FUNC_IMPL(__imp__sub_82349420) {
  StreamFile& file = *GuestRef<StreamFile>(ctx.r3.u32).get(base);
  file.device = LoadU32(base, ctx.r4.u32);
  file.state = kFileStateClosed;
  file.handle = 0;
  file.position = 0;
  file.seek_pending = 0;
}

// Open: r3 = file, r4 = name. r3 = the file service's handle (0 when the open failed).
PPC_FUNC_IMPL(__imp__sub_82349448) {
  const GuestRef<StreamFile> file(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  const uint32_t handle =
      ppc::Call(ctx, base, sub_82362500, file.get(base)->device.get(), name, kOpenMode).u32();
  StreamFile& f = *file.get(base);
  f.handle = handle;
  f.state = kFileStateOpened;
  f.seek_pending = 0;
  ctx.r3.u64 = handle;
}

// Close: r3 = file (open).
PPC_FUNC_IMPL(__imp__sub_82349490) {
  const GuestRef<StreamFile> file(ctx.r3.u32);
  ppc::CallVirtualSlot(ctx, base, file.get(base)->handle, kHandleRelease);
  file.get(base)->handle = 0;
  file.get(base)->state = kFileStateClosed;
}

// Read: r3 = file, r4 = buffer, r5 = size. With a seek pending the seek is issued and the read
// waits for the idle test. r3 = the handle call's answer.
PPC_FUNC_IMPL(__imp__sub_82349578) {
  const GuestRef<StreamFile> file(ctx.r3.u32);
  const uint32_t buffer = ctx.r4.u32, size = ctx.r5.u32;
  const uint32_t handle = file.get(base)->handle;
  if (file.get(base)->seek_pending != 0) {
    const uint32_t result =
        ppc::CallVirtualSlot(ctx, base, handle, kHandleSeek, file.get(base)->position.get(), 0u)
            .u32();
    StreamFile& f = *file.get(base);
    f.waiting_buffer = buffer;
    f.waiting_size = size;
    f.state = kFileStateSeek;
    f.seek_pending = 0;
    ctx.r3.u64 = result;
    return;
  }
  const uint32_t result = ppc::CallVirtualSlot(ctx, base, handle, kHandleRead, buffer, size).u32();
  file.get(base)->state = kFileStateRead;
  ctx.r3.u64 = result;
}

// Seek: r3 = file, r4 = position; taken by the next read.
PPC_FUNC_IMPL(__imp__sub_82349600) {
  StreamFile& file = *GuestRef<StreamFile>(ctx.r3.u32).get(base);
  file.position = ctx.r4.u32;
  file.seek_pending = 1;
}
