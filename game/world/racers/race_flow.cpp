// Resets of the race flow record: the camera path reset or restarted, the component tables and
// cursors cleared and the flow state word left at 1.
#include "game/world/racers/race_flow.h"

#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

// The tables and cursors both resets clear.
void ClearTables(uint8_t* base, GuestRef<RaceFlowRecord> flow) {
  const uint32_t at = flow.address();
  for (uint32_t k = 0; k < 6; ++k) {
    StoreU64(base, at + kFlowComponentKeys + 8 * k, 0);
    StoreU32(base, at + kFlowComponentParams + 4 * k, 0);
  }
  kFlowComponentCount.Store(base, flow, 0);
  kFlowWord84.Store(base, flow, 0);
  kFlowState.Store(base, flow, 1);
  for (uint32_t k = 0; k < 6; ++k) {
    StoreU32(base, at + kFlowTableA + 4 * k, 0);
    StoreU32(base, at + kFlowTableB + 4 * k, 0);
  }
  kFlowCursor2.Store(base, flow, 0);
  kFlowCursor0.Store(base, flow, 0);
  kFlowCursor1.Store(base, flow, 0);
  kFlowState.Store(base, flow, 1);
}

}  // namespace

// Reset with the camera path reset and the block at +1048 initialised. r3 = the record.
PPC_FUNC_IMPL(__imp__sub_820DAE98) {
  const GuestRef<RaceFlowRecord> flow(ctx.r3.u32);
  ppc::Call(ctx, base, sub_820C5D80, flow.address() + kFlowCameraPath);
  ppc::Call(ctx, base, sub_820BB4E0, flow.address() + kFlowBlock1048);
  kFlowByte4724.Store(base, flow, 0);
  kFlowWord4720.Store(base, flow, -1);
  kFlowCursor2.Store(base, flow, 0);
  ClearTables(base, flow);
}

// Reset with the camera path restarted and the extra flag bytes cleared. r3 = the record;
// answers 1.
PPC_FUNC_IMPL(__imp__sub_820DAF58) {
  const GuestRef<RaceFlowRecord> flow(ctx.r3.u32);
  ppc::Call(ctx, base, sub_820C5E78, flow.address() + kFlowCameraPath);
  kFlowByte1041.Store(base, flow, 0);
  kFlowByte4725.Store(base, flow, 0);
  kFlowWord4720.Store(base, flow, 0);
  kFlowByte4724.Store(base, flow, 0);
  kFlowByte4796.Store(base, flow, 0);
  kFlowCursor2.Store(base, flow, 0);
  ClearTables(base, flow);
  ctx.r3.u64 = 1;
}

namespace {

constexpr uint32_t kOptions = 0x82A52D50;
constexpr uint32_t kOptionKeys = 424, kOptionValues = 472, kOptionWord552 = 552;
constexpr uint32_t kOptionState316 = 316, kOptionState324 = 324;
constexpr uint32_t kSessionLive = 0x82AA3381, kSessionNetworked = 0x82AA3382;
constexpr uint32_t kFrontEnd = 0x82A528B0;
constexpr uint32_t kControllers = 0x82846670;
constexpr uint32_t kOnlineFlow = 0x82A59E98;
constexpr uint32_t kTitleText = 0x82010E58, kMessageText = 0x8200DAD8;
constexpr uint32_t kAnswerCallback = 0x820C6E58;
constexpr uint64_t kResetKey = 0x94410F7E6C98D108ull;
constexpr uint64_t kEndKey = 0x94483A2578410651ull;
constexpr uint32_t kSlots = 6;

const GuestRef<RaceFlowRecord> kFlow = kRaceFlowRecord;

void Refresh(PPCContext& ctx, uint8_t* base) { ppc::Call(ctx, base, sub_820C6DE8, kFlow); }

bool Ready(const uint8_t* base) {
  const uint32_t object = kFlowReadyObject.Load(base, kFlow);
  return object != 0 && LoadU8(base, object + 28) != 0;
}

void SlotCopy(uint8_t* base) {
  const uint64_t key = LoadU64(base, kFlow.address() + kFlowSetupKey);
  int32_t value = kFlowSetupValue.Load(base, kFlow);
  if (kFlowByte4724.Load(base, kFlow) == 0) {
    const uint32_t i = static_cast<uint32_t>(kFlowWord4720.Load(base, kFlow));
    // Only the six slots exist.
    if (i >= kSlots) return;
    StoreU64(base, kOptions + kOptionKeys + 8 * i, key);
    StoreU32(base, kOptions + kOptionValues + 4 * i, static_cast<uint32_t>(value));
    return;
  }
  for (uint32_t j = 0; j < kSlots; ++j) {
    StoreU64(base, kOptions + kOptionKeys + 8 * j, key);
    StoreU32(base, kOptions + kOptionValues + 4 * j, static_cast<uint32_t>(value));
    value = value + 1 >= 8 ? value + 1 - 8 : value + 1;
  }
}

void Finish(PPCContext& ctx, uint8_t* base, uint32_t path) {
  if (!Ready(base) || kFlowBlocking.Load(base, kFlow) != 0) {
    StoreU8(base, path + kFlowHandled, 1);
    return;
  }
  if (ppc::Call(ctx, base, sub_820C5C88, kFlow).u32() == 0) {
    ppc::Call(ctx, base, sub_82203578, kOptions);
    ppc::Call(ctx, base, sub_820A38E8, kOnlineFlow, kEndKey, 0u, 0u);
  }
}

}  // namespace

// Front-end event -1: steps the path back (or home). r3 = the camera path object.
PPC_FUNC_IMPL(__imp__sub_820DCCF8) {
  const uint32_t path = ctx.r3.u32;
  if (kFlowEnabled.Load(base, kFlow) == 0 || LoadU8(base, path + kFlowHandled) != 0 ||
      !Ready(base) || kFlowBlocking.Load(base, kFlow) != 0) {
    return;
  }
  const uint32_t state = kFlowState.Load(base, kFlow);
  if (state == 1 && LoadU8(base, kSessionNetworked) == 0) {
    if (ppc::Call(ctx, base, sub_820ACDC8, kFlow).u32() == 0) {
      ppc::Call(ctx, base, sub_820A38E8, kOnlineFlow, LoadU64(base, kFlow.address() + kFlowHomeKey),
                kFlowHomeParam.Load(base, kFlow), 0u);
    }
    const uint32_t s316 = LoadU32(base, kOptions + kOptionState316);
    const uint32_t s324 = LoadU32(base, kOptions + kOptionState324);
    const bool suppressed = s316 == 2 && (s324 == 4 || s324 == 2);
    if (!suppressed && kFlowWord4720.Load(base, kFlow) == 1) {
      ppc::Call(ctx, base, sub_82114500, kControllers, 1u);
    }
  } else if (state == 3) {
    kFlowState.Store(base, kFlow, 1);
  }
  Refresh(ctx, base);
}

// Front-end events 0 and 3: confirm, copy the set-up and step the path on, or reset the path.
// r3 = the camera path object.
PPC_FUNC_IMPL(__imp__sub_820DC888) {
  const uint32_t path = ctx.r3.u32;
  if (kFlowEnabled.Load(base, kFlow) == 0 || LoadU8(base, path + kFlowHandled) != 0) {
    return;
  }
  if (ppc::Call(ctx, base, sub_820C6CF0, kFlow).u8() == 0) return;
  const uint32_t state = kFlowState.Load(base, kFlow);
  const bool networked = LoadU8(base, kSessionNetworked) != 0;
  if (state == 1) {
    if (networked) {
      if (LoadU32(base, path + kFlowAnswered) == 0) {
        ppc::Call(ctx, base, sub_821E6928, kFrontEnd, kTitleText, kMessageText, 4u, kAnswerCallback,
                  path, 12u, 0u, 0u, 0u);
      }
    } else {
      SlotCopy(base);
      if (LoadU32(base, kOptions + kOptionWord552) != 0 || LoadU8(base, kSessionLive) != 0) {
        ppc::Call(ctx, base, sub_820BBEC0, kFlow.address() + kFlowBlock1048,
                  LoadU64(base, kFlow.address() + kFlowSetupKey));
      }
      Finish(ctx, base, path);
    }
  } else if (state == 3) {
    if (!networked) {
      SlotCopy(base);
      Finish(ctx, base, path);
    }
  } else if (state == 4) {
    ClearTables(base, kFlow);
    ppc::Call(ctx, base, sub_820A38E8, kOnlineFlow, kResetKey, 0u, 0u);
  }
  Refresh(ctx, base);
}
