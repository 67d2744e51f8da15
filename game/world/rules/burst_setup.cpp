// The burst record's set-up for a new race: its random generator and stamp, and the named effect
// resources of the fixed name table resolved into the handles the drawing code uses.
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

// `BurstRecord` (0x8281E420) fields set here.
constexpr uint32_t kBurstSeed0 = 240, kBurstSeed1 = 244, kBurstStamp = 248;
constexpr uint32_t kSeed0 = 0xFD462907, kSeed1 = 0x02B9D6F8;
constexpr uint32_t kStartStamp = 0x8200D098;

// Effect name table: 12-byte entries, the name pointer at +0 and the resolved handle at +8, kept
// as two runs that lie back to back.
constexpr uint32_t kNameTable = 0x825E20A8, kSecondRun = 0x825E2138;
constexpr uint32_t kFirstRunCount = 12, kSecondRunCount = 6, kEntrySize = 12;
constexpr uint32_t kEntryName = 0, kEntryHandle = 8;

void Resolve(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = table + kEntrySize * i;
    // A name the renderer does not know resolves to 0, stored like any handle.
    StoreU32(base, entry + kEntryHandle,
             ppc::Call(ctx, base, sub_821532E8, LoadU32(base, entry + kEntryName)).u32());
  }
}

}  // namespace

// r3 = burst record; r3 := 1.
PPC_FUNC_IMPL(__imp__sub_820CDCA8) {
  const uint32_t record = ctx.r3.u32;
  StoreU32(base, record + kBurstSeed0, kSeed0);
  StoreU32(base, record + kBurstSeed1, kSeed1);
  StoreF32(base, record + kBurstStamp, LoadF32(base, kStartStamp));
  Resolve(ctx, base, kNameTable, kFirstRunCount);
  Resolve(ctx, base, kSecondRun, kSecondRunCount);
  ctx.r3.u64 = 1;
}
