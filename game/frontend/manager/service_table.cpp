// The front-end service table: 28 services of the movie runtime that menu movies reach the game
// through, each created and published under its name on first use and kept for good.
#include <array>
#include <cstdint>

#include "game/frontend/manager/manager_internal.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using rex::ppc::Call;

namespace {

constexpr uint32_t kServiceSize = 16;

// Constructor of each service; index 10 has none.
const std::array<PPCFunc*, 28> kConstructors = {
    sub_821A9AB0, sub_821A9310, sub_821A9408, sub_821A9A08, sub_821AACD8, sub_821AAA48,
    sub_821AA968, sub_821AA9D8, sub_821AADB8, sub_821AAD48, nullptr,      sub_821AAC68,
    sub_821AAAB8, sub_821AAB28, sub_821AAB98, sub_821AAE28, sub_821AA8F8, sub_821AAC08,
    sub_821A9B20, sub_821A9B90, sub_821AA4F8, sub_821AA708, sub_821A9C38, sub_821AA698,
    sub_821AA628, sub_821AA418, sub_821AA778, sub_821AAE98};

}  // namespace

namespace front_end_manager {

uint32_t ServiceAt(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t index) {
  if (index >= kConstructors.size()) return 0;
  const uint32_t word = table + 4 * index;
  if (const uint32_t service = rex::LoadU32(base, word); service != 0) return service;
  if (kConstructors[index] == nullptr) return 0;
  rex::StoreU32(base, pim::kNextObjectSize, kServiceSize);
  const uint32_t block =
      Call(ctx, base, sub_8242B338, rex::LoadU32(base, pim::kObjectHeapWord), kServiceSize).u32();
  if (block == 0) return 0;
  Call(ctx, base, kConstructors[index], block);
  rex::StoreU32(base, word, block);
  Call(ctx, base, sub_824271A0, block);
  return block;
}

}  // namespace front_end_manager

// r3 = the service table, r4 = service index: r3 = the service, or 0.
PPC_FUNC_IMPL(__imp__sub_821FBF68) {
  ctx.r3.u64 = front_end_manager::ServiceAt(ctx, base, ctx.r3.u32, ctx.r4.u32);
}
