// The C runtime's exit list: atexit appends a guest function address, the exit walk calls the
// entries in the reverse order of registration. The list is a block of the C runtime's heap; a
// registration that finds no list creates one, and a full list moves to a block twice as large.
#include "sdk/crt/exit_list.h"

#include <algorithm>
#include <mutex>

#include "rex/memory/be.h"
#include "rex/memory/memory.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace morvane::crt {
namespace {

constexpr uint32_t kFirstCapacity = 32;  // entries

// The exit lock: registration and the walk hold it; the holding thread may take it again (an
// exit function that registers another one).
std::recursive_mutex& ExitLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Entries the list block can hold: the heap block's size, or just the entries present when the
// block is not one of the heap's (then the next registration moves the list).
uint32_t Capacity(uint32_t begin, uint32_t used) {
  const rex::memory::Memory* memory = rex::memory::Memory::active();
  const uint32_t block = memory ? memory->SystemHeapSize(begin) : 0;
  return std::max(block / 4, used);
}

}  // namespace

void RunExitList(PPCContext& ctx, uint8_t* base) {
  std::lock_guard hold(ExitLock());
  for (;;) {
    const uint32_t begin = rex::LoadU32(base, kExitListBeginWord);
    const uint32_t end = rex::LoadU32(base, kExitListEndWord);
    if (begin == 0 || end <= begin) return;
    const uint32_t slot = end - 4;
    rex::StoreU32(base, kExitListEndWord, slot);
    if (const uint32_t function = rex::LoadU32(base, slot)) {
      rex::ppc::CallAddress(ctx, base, function);
    }
  }
}

}  // namespace morvane::crt

// atexit: r3 = guest address of a function without arguments. Appends it to the exit list;
// r3 = 0, or -1 when the list cannot grow (it keeps its entries then).
PPC_FUNC_IMPL(__imp__sub_8259E020) {
  using namespace morvane::crt;
  const uint32_t function = ctx.r3.u32;
  std::lock_guard hold(ExitLock());
  uint32_t begin = rex::LoadU32(base, kExitListBeginWord);
  uint32_t end = rex::LoadU32(base, kExitListEndWord);
  // A list that was never made (or whose end lies before its begin) holds nothing.
  const uint32_t used = begin != 0 && end > begin ? (end - begin) / 4 : 0;
  if (begin == 0 || used >= Capacity(begin, used)) {
    const uint64_t capacity = std::max<uint64_t>(kFirstCapacity, uint64_t(used) * 2);
    const uint32_t block =
        capacity * 4 > 0xFFFFFFFFull
            ? 0
            : rex::ppc::Call(ctx, base, sub_8259EF10, static_cast<uint32_t>(capacity * 4)).u32();
    if (block == 0) {
      ctx.r3.s64 = -1;
      return;
    }
    for (uint32_t k = 0; k < used; ++k) {
      rex::StoreU32(base, block + 4 * k, rex::LoadU32(base, begin + 4 * k));
    }
    if (begin != 0) rex::ppc::Call(ctx, base, sub_8259EFD8, begin);
    begin = block;
    rex::StoreU32(base, kExitListBeginWord, begin);
  }
  end = begin + 4 * used;
  rex::StoreU32(base, end, function);
  rex::StoreU32(base, kExitListEndWord, end + 4);
  ctx.r3.u64 = 0;
}
