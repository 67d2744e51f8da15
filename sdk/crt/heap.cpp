// The C runtime's heap inside the guest image: malloc, free, realloc and calloc, served from the
// runtime's guest system heap, and operator new and delete on top of malloc and free. Blocks are
// 16-byte aligned; an exhausted heap answers 0.
#include <algorithm>
#include <cstring>

#include "rex/memory/be.h"
#include "rex/memory/memory.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

namespace {
rex::memory::Memory& GuestMemory() { return *rex::memory::Memory::active(); }
}  // namespace

// malloc: r3 = size; r3 = block or 0.
PPC_FUNC_IMPL(__imp__sub_8259EF10) {
  const uint32_t size = ctx.r3.u32;
  ctx.r3.u64 = GuestMemory().SystemHeapAlloc(std::max<uint32_t>(size, 1));
}

// free: r3 = block or 0.
PPC_FUNC_IMPL(__imp__sub_8259EFD8) {
  const uint32_t block = ctx.r3.u32;
  if (block) GuestMemory().SystemHeapFree(block);
}

// realloc: r3 = block or 0, r4 = new size; r3 = the moved block, or 0 with the old block kept.
PPC_FUNC_IMPL(__imp__sub_8259F038) {
  const uint32_t block = ctx.r3.u32, size = ctx.r4.u32;
  auto& memory = GuestMemory();
  if (block && size == 0) {
    memory.SystemHeapFree(block);
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t fresh = memory.SystemHeapAlloc(std::max<uint32_t>(size, 1));
  if (fresh && block) {
    const uint32_t old_size = memory.SystemHeapSize(block);
    std::memcpy(rex::GuestToHost(base, fresh), rex::GuestToHost(base, block),
                std::min(old_size, size));
    memory.SystemHeapFree(block);
  }
  ctx.r3.u64 = fresh;
}

// calloc: r3 = count, r4 = element size; r3 = a zeroed block, or 0 (also when the product does
// not fit 32 bits).
PPC_FUNC_IMPL(__imp__sub_8259F130) {
  const uint64_t product = uint64_t(ctx.r3.u32) * ctx.r4.u32;
  ctx.r3.u64 =
      product > 0xFFFFFFFFull
          ? 0
          : GuestMemory().SystemHeapAlloc(std::max<uint32_t>(static_cast<uint32_t>(product), 1));
}

// operator new: r3 = size; r3 = a block from malloc, or 0 when the heap cannot give one (callers
// test for 0; a size of 0xFFFFFFFF, which callers ask for when a count overflows, always fails).
PPC_FUNC_IMPL(__imp__sub_8259F370) {
  const uint32_t size = ctx.r3.u32;
  ctx.r3.u64 = rex::ppc::Call(ctx, base, sub_8259EF10, size).u32();
}

// operator delete: r3 = block or 0; the block goes back through free.
PPC_FUNC_IMPL(__imp__sub_8259E7C0) {
  const uint32_t block = ctx.r3.u32;
  if (block) rex::ppc::Call(ctx, base, sub_8259EFD8, block);
}
