// Short routines of the framework reached through tables of the game data or called directly:
// two small state records, the online countdown stamp, a forwarding test, the progress-block
// selection and two text routines of the network session.
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
constexpr uint32_t kCountdownStamp = 0x825E7E40;
constexpr uint32_t kForwardedFlag = 0x82D12F7A;
constexpr uint32_t kFirstResetFlag = 0x82825C4F;
constexpr uint32_t kProgressWord = 0x82824E40;
constexpr uint32_t kEventRecord = 0x82CC8940;
constexpr uint32_t kSeparators = 0x8201363C;
constexpr uint32_t kEmptyText = 0x82010E58;
constexpr uint32_t kPairFormat = 0x82013640;
constexpr uint32_t kKeyBuffer = 36;
constexpr uint32_t kIdle = 57;
}  // namespace

PPC_FUNC_IMPL(__imp__sub_82108A90) {
  const uint32_t r = ctx.r3.u32;
  StoreU32(base, r + 4, 0);
  StoreU32(base, r + 8, 0);
  StoreU8(base, r + 12, 1);
  StoreU32(base, r + 16, 1);
}

PPC_FUNC_IMPL(__imp__sub_82108AC0) { StoreU32(base, ctx.r3.u32 + 16, kIdle); }

PPC_FUNC_IMPL(__imp__sub_82108AD0) {
  const uint32_t r = ctx.r3.u32;
  StoreU32(base, r + 4, 0);
  StoreU8(base, r + 12, 1);
  StoreU32(base, r + 8, 0);
  if (LoadU8(base, kFirstResetFlag) == 0) StoreU8(base, kFirstResetFlag, 1);
  StoreU8(base, r + 40, 0);
  StoreU32(base, r + 24, 0);
  StoreU32(base, r + 44, 1);
}

PPC_FUNC_IMPL(__imp__sub_82108B10) { StoreU32(base, ctx.r3.u32 + 44, kIdle); }

PPC_FUNC_IMPL(__imp__sub_82108AB0) {
  StoreF32(base, kCountdownStamp, static_cast<float>(ctx.f1.f64));
}

// r3 = record whose +4 holds an object: its slot at byte offset 28 decides; a yes raises a flag.
PPC_FUNC_IMPL(__imp__sub_82108B20) {
  const uint32_t object = LoadU32(base, ctx.r3.u32 + 4);
  if (!ppc::CallVirtualOffset(ctx, base, object, 28).boolean()) {
    ctx.r3.u64 = 0;
    return;
  }
  StoreU8(base, kForwardedFlag, 1);
  ctx.r3.u64 = 1;
}

PPC_FUNC_IMPL(__imp__sub_82108B90) {
  const uint32_t word = LoadU32(base, ctx.r3.u32 + 20);
  if (word != 0) {
    ctx.r3.u64 = word;
    return;
  }
  ctx.r3.u64 = ppc::Call(ctx, base, sub_820B75F0, kEventRecord).u64();
}

// r3 = progress block: prepared and made the current one.
PPC_FUNC_IMPL(__imp__sub_82108BB8) {
  const uint32_t block = ctx.r3.u32;
  ppc::Call(ctx, base, sub_821016C8, block);
  StoreU32(base, kProgressWord, block);
  ctx.r3.u64 = 1;
}

PPC_FUNC_IMPL(__imp__sub_82108BF0) {
  ctx.r3.u64 = ppc::Call(ctx, base, sub_820FAD48, LoadU32(base, kProgressWord)).u64();
}

PPC_FUNC_IMPL(__imp__sub_82108C00) {
  ctx.r3.u64 = ppc::Call(ctx, base, sub_820FAD68, LoadU32(base, kProgressWord)).u64();
}

// r3 = buffer of 36 bytes, r4 = text: the number after the text's first separator, or 0.
PPC_FUNC_IMPL(__imp__sub_82108DE0) {
  const uint32_t buffer = ctx.r3.u32, text = ctx.r4.u32;
  ppc::Call(ctx, base, sub_8259D2A0, buffer, text, kKeyBuffer);
  StoreU8(base, buffer + kKeyBuffer - 1, 0);
  ppc::Call(ctx, base, sub_8259DBE0, buffer, kSeparators);
  const uint32_t rest = ppc::Call(ctx, base, sub_8259DBE0, 0u, kEmptyText).u32();
  ctx.r3.u64 = rest != 0 ? ppc::Call(ctx, base, sub_8259DBD0, rest).u64() : 0;
}

// r3 = first value, r4 = output, r5 = its size, r6 = second value.
PPC_FUNC_IMPL(__imp__sub_82108E58) {
  const uint32_t first = ctx.r3.u32, out = ctx.r4.u32, size = ctx.r5.u32, second = ctx.r6.u32;
  ctx.r3.u64 = ppc::Call(ctx, base, sub_8259DA78, out, size, kPairFormat, first, second).u64();
}
