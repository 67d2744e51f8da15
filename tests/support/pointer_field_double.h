// A test double for the race world's pointer-field serialiser (guest 0x820D5A38), as its own
// description says: r3 = the stream, r4 = the field's name constant, r5 = the owning record,
// r6 = the field, r7 = category flags, then (array base, byte size) pairs in r8, r9, r10 and the
// outgoing area, ended by 0xCDCDCDCD. Writing stores the index of the pair whose array holds
// the pointer (flags | 12) and the offset into it through the pointer transfer (0x8232E110;
// -1 for null, index 0); reading rebuilds the pointer from the two words. It records the arrays
// each call named.
#pragma once

#include <cstdint>
#include <vector>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace morvane::test {

class PointerFieldDouble {
 public:
  static constexpr uint32_t kAddress = 0x820D5A38;
  static constexpr uint32_t kEnd = 0xCDCDCDCD;

  struct Array {
    uint32_t base, size;
  };
  struct Call {
    uint32_t owner, field, flags;
    std::vector<Array> arrays;
  };

  PointerFieldDouble() : double_(kAddress, [this](PPCContext& c, uint8_t* b) { Run(c, b); }) {}

  const std::vector<Call>& calls() const { return calls_; }
  // The arrays named for a field (empty when the field never went through).
  std::vector<Array> ArraysOf(uint32_t field) const {
    for (const Call& call : calls_) {
      if (call.field == field) return call.arrays;
    }
    return {};
  }

 private:
  void Run(PPCContext& ctx, uint8_t* base) {
    rex::ppc::ArgReader args(ctx, base);
    const uint32_t stream = args.u32(), name = args.u32(), owner = args.u32();
    const uint32_t field = args.u32(), flags = args.u32();
    Call call{owner, field, flags, {}};
    for (int k = 0; k < 16; ++k) {
      const uint32_t array = args.u32();
      if (array == kEnd) break;
      call.arrays.push_back({array, args.u32()});
    }
    calls_.push_back(call);
    const uint32_t mode = rex::LoadU32(base, stream + 52);
    rex::ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t index_word = frame.local();
    if (mode == 1 || mode == 2) {
      const uint32_t pointer = rex::LoadU32(base, field);
      uint32_t index = 0;
      for (uint32_t k = 0; k < call.arrays.size(); ++k) {
        const Array& a = call.arrays[k];
        if (pointer != 0 && pointer >= a.base && pointer - a.base < a.size) index = k;
      }
      rex::StoreU32(base, index_word, index);
      rex::ppc::Call(ctx, base, sub_820BF2D8, stream, index_word, 4u, flags | 12);
      rex::ppc::Call(ctx, base, sub_8232E110, stream, name, owner, call.arrays[index].base, field,
                     flags);
    } else if (mode == 0) {
      rex::StoreU32(base, index_word, 0xFFFFFFFF);
      rex::ppc::Call(ctx, base, sub_820BF2D8, stream, index_word, 4u, flags | 12);
      const uint32_t index = rex::LoadU32(base, index_word);
      if (index >= call.arrays.size()) return;
      rex::ppc::Call(ctx, base, sub_8232E110, stream, name, owner, call.arrays[index].base, field,
                     flags);
    }
  }

  std::vector<Call> calls_;
  GuestDouble double_;
};

}  // namespace morvane::test
