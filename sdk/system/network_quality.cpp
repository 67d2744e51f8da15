// The system library's resolution of a console network address and its link-quality probes.
// A console network address is the 36-byte record the title address query fills; its first
// four bytes are the machine's IPv4 address, which is what resolving it gives. Probing the
// link quality to another machine is a console network service this host does not offer: the
// lookup says so and hands out no result, so there is never one to release.
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

namespace {

constexpr uint64_t kMemoryEnd = 0x100000000ull;
constexpr uint32_t kRecordSize = 36;
constexpr uint32_t kErrorInvalid = 10022;       // WSAEINVAL
constexpr uint32_t kErrorNotSupported = 10045;  // WSAEOPNOTSUPP

bool Valid(uint32_t address, uint64_t size) { return address != 0 && address + size <= kMemoryEnd; }

}  // namespace

// XNetXnAddrToInAddr: r3 = console network address record, r4 = key id (not needed here),
// r5 = the 4-byte IPv4 address out. Result 0, or WSAEINVAL for a missing record or output and
// for a record without an address.
PPC_FUNC_IMPL(__imp__sub_82420C30) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t out = ctx.r5.u32;
  if (!Valid(record, kRecordSize) || !Valid(out, 4)) {
    ctx.r3.u64 = kErrorInvalid;
    return;
  }
  const uint32_t address = rex::LoadU32(base, record);
  if (address == 0) {
    ctx.r3.u64 = kErrorInvalid;
    return;
  }
  rex::StoreU32(base, out, address);
  ctx.r3.u64 = 0;
}

// XNetQosLookup: twelve arguments, the last the word that would receive the result record.
// Result WSAEOPNOTSUPP; that word is left as it is.
PPC_FUNC_IMPL(__imp__sub_82420C90) { ctx.r3.u64 = kErrorNotSupported; }

// XNetQosRelease: r3 = a result record, never handed out here. Result 0.
PPC_FUNC_IMPL(__imp__sub_82420D10) { ctx.r3.u64 = 0; }
