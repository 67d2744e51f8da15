// Relocation of freshly copied section blocks: the offsets stored in a code-8 block, in its
// offset table and in a code-7 block become guest addresses, each field by its own rule.
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

void AddTo(uint8_t* base, uint32_t a, uint32_t origin) {
  StoreU32(base, a, LoadU32(base, a) + origin);
}
void AddIfSet(uint8_t* base, uint32_t a, uint32_t origin) {
  if (LoadU32(base, a) != 0) AddTo(base, a, origin);
}

}  // namespace

// r3 = code-8 block, r4 = entries in its offset table.
PPC_FUNC_IMPL(__imp__sub_82327200) {
  const uint32_t block = ctx.r3.u32;
  const int32_t n = ctx.r4.s32;
  ppc::Call(ctx, base, sub_82323F50, block + 80);
  StoreU32(base, block + 116, 1);
  AddIfSet(base, block + 180, block);
  if (LoadU32(base, block + 176) != 0) {
    AddTo(base, block + 176, block);
    ppc::Call(ctx, base, sub_82354800, LoadU32(base, block + 176));
  }
  ppc::Call(ctx, base, sub_823271A8, block + 184, n);
  AddTo(base, block + 192, block);
  const uint32_t record = LoadU32(base, block + 192);
  for (uint32_t k = 0; k <= 24; k += 8) AddIfSet(base, record + k, record + k);
}

// r3 = offset table, r4 = its entry count.
PPC_FUNC_IMPL(__imp__sub_823271A8) {
  const uint32_t table = ctx.r3.u32;
  const int32_t n = ctx.r4.s32;
  if (n == 0) return;
  AddTo(base, table, table);
  AddTo(base, table + 4, table);
  const uint32_t entries = LoadU32(base, table + 4);
  for (int32_t i = 0; i < n; ++i) AddIfSet(base, entries + 4 * uint32_t(i), table);
}

// r3 = code-7 block. Its 12-byte elements hold nothing to relocate.
PPC_FUNC_IMPL(__imp__sub_823270F8) {
  const uint32_t block = ctx.r3.u32;
  ppc::Call(ctx, base, sub_82323F50, block + 80);
  AddIfSet(base, block + 6228, block);
  AddIfSet(base, block + 6232, block);
  StoreU32(base, block + 116, 0);
}
