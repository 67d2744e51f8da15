// Start values of the platform-service records, the heap pool and the system services' heaps,
// the lock object, a framework object, five floats, and the reference counts of the movie
// runtime's shared empty string.
#include "game/core/globals/initialiser_families.h"
#include "game/core/platform/game_heap.h"
#include "skarvel_pch.h"

using namespace globals;

namespace {

// The heap pool at 0x82697B94: its `HeapAllocator` at +4 and the fixed region it takes.
constexpr uint32_t kPoolAllocator = 0x82697B98;
constexpr uint32_t kPoolRegion = 0x82D1D260;
constexpr uint32_t kPoolRegionSize = 55000;

// Two `HeapAllocator` records of the system services, one after the other.
constexpr uint32_t kServiceAllocators = 0x82D2AE88;
constexpr uint32_t kAllocatorSize = 1304;

// The lock object at 0x826980B0 and its lock member.
constexpr uint32_t kLockMember = 0x826980B4;

// The movie runtime's shared empty string (16-bit reference count at +0) and the table of 89
// pairs of references to it.
constexpr uint32_t kEmptyString = 0x826A2098;
constexpr uint32_t kReferenceTable = 0x82D3A258;
constexpr uint32_t kReferenceTableWords = 178;

// Adds `references` to the empty string's count, modulo 65536, with one read and one write.
void CountEmptyStringReferences(uint8_t* base, uint32_t references) {
  rex::StoreU16(base, kEmptyString,
                static_cast<uint16_t>(rex::LoadU16(base, kEmptyString) + references));
}

}  // namespace

PPC_FUNC_IMPL(__imp__sub_825C61C8) { StoreByteEvery(base, 0x82D135F0, 400, 10, 0); }
PPC_FUNC_IMPL(__imp__sub_825C6200) { StoreByteEvery(base, 0x82D144A0, 160, 10, 0); }
PPC_FUNC_IMPL(__imp__sub_825C6270) { rex::ppc::Call(ctx, base, sub_821163C0, 0x82D2B8BCu); }
PPC_FUNC_IMPL(__imp__sub_825C6280) { StoreProduct(base, 0x82D3857C, 0x82697AB8, 0x820466B8); }
PPC_FUNC_IMPL(__imp__sub_825C62C0) { StoreSum(base, 0x82D38578, 0x82697B64, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C62E0) { StoreDifference(base, 0x82D38580, 0x82697B80, 0x8204670C); }
PPC_FUNC_IMPL(__imp__sub_825C6300) { StoreDifference(base, 0x82D2B8B8, 0x82697B84, 0x8204691C); }
PPC_FUNC_IMPL(__imp__sub_825C6338) { StoreProduct(base, 0x82D38570, 0x82697B84, 0x82046928); }
// The heap pool: its allocator's heap state, then the allocator takes its fixed region.
PPC_FUNC_IMPL(__imp__sub_825C6398) {
  SetUpHeapState(ctx, base, kPoolAllocator + game_heap::kAllocatorState);
  rex::ppc::Call(ctx, base, sub_82347808, kPoolAllocator, kPoolRegion, kPoolRegionSize);
  RegisterExit(ctx, base, 0x825C6938);
}
// The lock member is cleared, the word after it set, the member cleared once more and its critical
// section initialised; the class table word at 0x826980B0 is not written.
PPC_FUNC_IMPL(__imp__sub_825C6408) {
  FillWords(base, kLockMember, 8, 0);
  StoreWord(base, 0x826980D4, 1);
  FillWords(base, kLockMember, 8, 0);
  rex::ppc::Call(ctx, base, sub_824239C8, kLockMember);
  RegisterExit(ctx, base, 0x825C6918);
}
PPC_FUNC_IMPL(__imp__sub_825C64B0) {
  for (uint32_t k = 0; k < 2; ++k) {
    SetUpHeapState(ctx, base, kServiceAllocators + kAllocatorSize * k + game_heap::kAllocatorState);
  }
  RegisterExit(ctx, base, 0x825C69A0);
}
// A static reference to the empty string: one more reference counted.
PPC_FUNC_IMPL(__imp__sub_825C6550) {
  CountEmptyStringReferences(base, 1);
  RegisterExit(ctx, base, 0x825C69F8);
}
PPC_FUNC_IMPL(__imp__sub_825C6580) {
  CountEmptyStringReferences(base, 1);
  RegisterExit(ctx, base, 0x825C6A48);
}
// The reference table: every word designates the empty string, counted once for all of them.
PPC_FUNC_IMPL(__imp__sub_825C65A0) {
  FillWords(base, kReferenceTable, kReferenceTableWords, kEmptyString);
  CountEmptyStringReferences(base, kReferenceTableWords);
  RegisterExit(ctx, base, 0x825C6A88);
}
