// A guest fixture with a state stream over a buffer of its own: opening a pass, patterned fields
// and the stream's counters, for the save and load tests of the simulation records.
#pragma once

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace simulation_test {

constexpr uint32_t kStream = 0x82CDFF8C;

// A double that transfers `size` bytes at its r3 + `offset` in the state category, as a member
// serialiser of that part does.
inline morvane::test::GuestDouble::Action Transfers(uint32_t offset, uint32_t size) {
  return [offset, size](PPCContext& c, uint8_t* b) {
    rex::ppc::Call(c, b, sub_820BF2D8, kStream, c.r3.u32 + offset, size, 2u);
  };
}

class StreamTest : public morvane::test::GuestTest {
 protected:
  StreamTest() { buffer_ = Alloc(kCapacity); }

  void Open(uint32_t mode, uint32_t mask) {
    ctx.r3.u64 = kStream;
    ctx.r4.u64 = buffer_;
    ctx.r5.u64 = kCapacity;
    ctx.r6.u64 = mode;
    ctx.r7.u64 = mask;
    sub_820BF278(ctx, base());
  }
  // Bytes that differ from their neighbours, so a moved or missed field shows.
  void Pattern(uint32_t address, uint32_t bytes, uint8_t seed) {
    for (uint32_t k = 0; k < bytes; ++k) PlaceU8(address + k, static_cast<uint8_t>(seed + 7 * k));
  }
  std::vector<uint8_t> Bytes(uint32_t address, uint32_t bytes) const {
    std::vector<uint8_t> out;
    for (uint32_t k = 0; k < bytes; ++k) out.push_back(U8(address + k));
    return out;
  }
  uint32_t Position() const { return U32(kStream + 4); }
  uint32_t Requested() const { return U32(kStream + 20); }
  uint32_t Equal() const { return U32(kStream + 44); }

  static constexpr uint32_t kCapacity = 16384;
  uint32_t buffer_;
};

}  // namespace simulation_test
