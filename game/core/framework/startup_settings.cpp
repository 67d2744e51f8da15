// Start-up settings of the framework: three settings of the console runtime, the start values of
// `FrameworkSettings` and a few framework globals, the in-place fix-up of a texture pack loaded as
// one block, and the 3D cross drawn into the immediate line batch.
#include "game/core/main_game_object.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
// The console runtime's setting routines (not in the function list: called by address).
constexpr uint32_t kSetRuntimeValue = 0x825B5B20;  // 8-byte value under the runtime's lock
constexpr uint32_t kSetRuntimeFlag = 0x825B5AA8;
constexpr uint32_t kSetRuntimeWord = 0x825B5CB8;
constexpr uint64_t kRuntimeValue = 0x0003050102040000ull;  // bytes 00 03 05 01 02 04 00 00
constexpr uint32_t kStartupSubPhase = 0x73F84;

// Globals set with the framework settings.
constexpr uint32_t kUnitFloat = 0x825E7E38;
constexpr uint32_t kByte4D = 0x82825C4D;
constexpr uint32_t kZeroFloat2 = 0x82825C50;
constexpr uint32_t kLineBatchCount = 0x82825B84;
constexpr uint32_t kLineBatchCapacity = 0x82821714;
constexpr uint32_t kLineBatchSize = 4096;
}  // namespace

// r3 = `MainGameObject`.
PPC_FUNC_IMPL(__imp__sub_8210BFD0) {
  StoreU32(base, ctx.r3.u32 + kStartupSubPhase, 1);
  ppc::CallAddress(ctx, base, kSetRuntimeValue, kRuntimeValue);
  ppc::CallAddress(ctx, base, kSetRuntimeFlag, 0u);
  ppc::CallAddress(ctx, base, kSetRuntimeWord, 2u);
}

// r3 = `FrameworkSettings`: its start values and those of the framework globals.
PPC_FUNC_IMPL(__imp__sub_8210E458) {
  const uint32_t f = ctx.r3.u32;
  StoreU8(base, f + 0x29CC, 0);
  StoreU8(base, f + 0xC, 1);
  ppc::Call(ctx, base, sub_8225DBB0, f + 0xA20);
  ppc::Call(ctx, base, sub_820F79D0, f + 0x1BB0);
  ppc::Call(ctx, base, sub_820F7EC0, f + 0x1D40);
  ppc::Call(ctx, base, sub_821ECC98, f + 0x1D47);
  ppc::Call(ctx, base, sub_820FC2E0, f + 0x1D49);
  StoreU8(base, f + 0x1D4C, 0);
  StoreU8(base, f + 0x1D4D, 0);
  StoreU32(base, f + 0x1D50, 0xFFFFFFFF);
  for (uint32_t i = 0; i < 16; ++i) StoreU32(base, f + 0x1D54 + 4 * i, 128);
  StoreU32(base, f + 0x1D94, 0);
  StoreU32(base, f + 0x299C, 0xFFFFFFFF);
  StoreU8(base, f + 0x29A8, 1);
  StoreU8(base, f + 0x29A9, 0);
  StoreU8(base, f + 0x29AA, 0);
  StoreU32(base, f + 0x29B0, 1);
  StoreU32(base, f + 0x29B4, 2);
  StoreU32(base, f + 0x29B8, 4);
  StoreU32(base, f + 0x29C0, 0);
  StoreU32(base, f + 0x29C4, 0);
  StoreU32(base, f + 0x29C8, 0);
  StoreU8(base, f + 0x29CC, 0);
  StoreF32(base, kUnitFloat, LoadF32(base, image::kOneFloat));
  StoreU8(base, kByte4D, 0);
  StoreF32(base, kZeroFloat2, LoadF32(base, image::kZeroFloat));
  StoreU32(base, kLineBatchCount, 0);
  StoreU32(base, kLineBatchCapacity, kLineBatchSize);
}

// r3 = a texture pack loaded as one block: offsets become addresses, then each texture header is
// made usable in place.
PPC_FUNC_IMPL(__imp__sub_8210DC18) {
  const uint32_t pack = ctx.r3.u32;
  ppc::Call(ctx, base, sub_82347970, pack);
  const int32_t count = static_cast<int32_t>(LoadU32(base, pack + 8));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t table = LoadU32(base, pack + 12);
    ppc::Call(ctx, base, sub_82357738, LoadU32(base, table + 16 * static_cast<uint32_t>(i) + 8));
  }
}

// The 3D cross: r3 passed on, r4 = point, r6 = colour, f1 = half length; three segments through
// the point, one along each axis.
PPC_FUNC_IMPL(__imp__sub_8210E588) {
  const uint32_t target = ctx.r3.u32, point = ctx.r4.u32, colour = ctx.r6.u32;
  const float d = static_cast<float>(ctx.f1.f64);
  ppc::GuestStackFrame frame(ctx, base, 6 * 16);
  for (uint32_t axis = 0; axis < 3; ++axis) {
    const uint32_t low = frame.local(32 * axis), high = low + 16;
    for (uint32_t k = 0; k < 16; k += 4) {
      StoreU32(base, low + k, LoadU32(base, point + k));
      StoreU32(base, high + k, LoadU32(base, point + k));
    }
    const float v = LoadF32(base, point + 4 * axis);
    StoreF32(base, low + 4 * axis, v - d);
    StoreF32(base, high + 4 * axis, v + d);
  }
  for (uint32_t axis = 0; axis < 3; ++axis) {
    ppc::Call(ctx, base, sub_821020C8, target, frame.local(32 * axis), colour);
  }
}
