// The game's shutdown in two stages after the frame loop ends: the first stops the game's
// activity, the second releases the modules, closes the file reader and frees the region pool's
// two physical blocks. The order of the steps is the design.
#include "game/core/framework/keyboard_request.h"
#include "game/core/main_game_object.h"
#include "game/core/storage_system.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kAudio = 0x825FB780;
constexpr uint32_t kNetSession = 0x82A66880;
constexpr uint32_t kFrontEndManager = 0x82A528B0;
constexpr uint32_t kFrameRecord = 0x82923170;
constexpr uint32_t kOnlineFlowObject = 0x82A59E98;
constexpr uint32_t kFrameworkSettings = 0x825E80D0;
constexpr uint32_t kRegionPool = 0x825EACE8;
constexpr uint32_t kBlockA = kRegionPool + 4060, kBlockB = kRegionPool + 4064;
constexpr uint32_t kStopped = 2, kShutDown = 3;
constexpr uint32_t kFlowIdle = 56;
// `MainGameObject` members.
constexpr uint32_t kTail = 0x85FB8;
constexpr uint32_t kSignIn = 0x738A0;
constexpr uint32_t kFileReader = 0xAB0;

void Empty(PPCContext& ctx, uint8_t* base, uint32_t r3) { ppc::Call(ctx, base, sub_8212BB98, r3); }

void ClearKeyboard(uint8_t* base, uint32_t g) {
  const keyboard::RequestRef k = keyboard::kKeyboardRequest;
  for (uint32_t i = 0; i < keyboard::kResultTextSize; i += 4) StoreU32(base, k + i, 0);
  keyboard::kRoutine.Store(base, k, 0);
  keyboard::kArgument.Store(base, k, 0);
  StoreU8(base, g + 0x47ED, 0);
}

void SetStates(uint8_t* base, uint32_t g, uint32_t state) {
  StoreU32(base, g + 0x73FA0, state);
  StoreU32(base, g + 0x73F9C, state);
}
}  // namespace

// First stage: r3 = `MainGameObject`.
PPC_FUNC_IMPL(__imp__sub_8210EA20) {
  const uint32_t g = ctx.r3.u32;
  const uint32_t s = storage::kStorageSystem.address();
  Empty(ctx, base, g + kTail);
  ppc::Call(ctx, base, sub_8233CB58, kRaceWorld);
  ppc::Call(ctx, base, sub_822AE8F0, kAudio);
  ppc::Call(ctx, base, sub_820AC678);
  ppc::Call(ctx, base, sub_8210A7F0);
  ppc::Call(ctx, base, sub_82123688);
  ppc::Call(ctx, base, sub_82229FA8, kNetSession, 0u);
  Empty(ctx, base, g);
  const uint32_t mode = LoadU32(base, g + 0x73F58);
  SetStates(base, g, kStopped);
  if (mode != 0) ppc::CallVirtualOffset(ctx, base, mode, 0x14);
  ppc::Call(ctx, base, sub_821F6948, kFrontEndManager);
  if (LoadU8(base, g + 0x3A) != 0) StoreU8(base, s + 1420, 1);
  ppc::Call(ctx, base, sub_82362DE0, s + storage::kManager);
  StoreU32(base, s + 1428, kFlowIdle);
  ppc::CallVirtualOffset(ctx, base, g + kSignIn, 12);
  ClearKeyboard(base, g);
}

// Second stage: r3 = `MainGameObject`.
PPC_FUNC_IMPL(__imp__sub_8210EB58) {
  const uint32_t g = ctx.r3.u32;
  const uint32_t s = storage::kStorageSystem.address();
  Empty(ctx, base, g + kTail);
  ppc::Call(ctx, base, sub_821018E8, g + kFileReader);
  ppc::Call(ctx, base, sub_82175300, kFrameRecord);
  ppc::Call(ctx, base, sub_822D0A28, kAudio);
  Empty(ctx, base, kFrontEndManager);
  for (uint32_t part : {0x20u, 0xA20u, 0x1BB0u, 0x1D40u, 0x1D47u, 0x1D49u}) {
    Empty(ctx, base, kFrameworkSettings + part);
  }
  Empty(ctx, base, kFrameworkSettings);
  ppc::Call(ctx, base, sub_8232D050, kRaceWorld);
  ppc::Call(ctx, base, sub_82362A28, kOnlineFlowObject);
  ppc::Call(ctx, base, sub_8222A190, kNetSession);
  Empty(ctx, base, s + storage::kManager);
  StoreU8(base, g + 0x73F60, 0);
  StoreU32(base, g + 0x73F58, 0);
  StoreU32(base, g + 0x73F5C, 0);
  ppc::CallVirtualOffset(ctx, base, g + 0x2D360, 4);
  ppc::CallVirtualOffset(ctx, base, g + 0x301F0, 4);
  ppc::CallVirtualOffset(ctx, base, g + kSignIn, 4);
  ClearKeyboard(base, g);
  ppc::Call(ctx, base, sub_825AF7A0, LoadU32(base, kBlockA));
  ppc::Call(ctx, base, sub_825AF7A0, LoadU32(base, kBlockB));
  Empty(ctx, base, g);
  SetStates(base, g, kShutDown);
  Empty(ctx, base, g);
  ppc::Call(ctx, base, sub_82361048);
}
