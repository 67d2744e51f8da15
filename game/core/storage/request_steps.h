// Steps the multi-step requests of the worker share: the minimum-time gate of progress
// messages, the reply word of the game's answers, and the device removal test.
#pragma once

#include <cstdint>

#include "game/core/storage/worker_support.h"

namespace storage_service {

constexpr uint32_t kReplyWord = 0x82D40F04;
constexpr uint32_t kGateEnable = 0x82D40F0A;
constexpr uint32_t kTimerRunning = 0x82D40F24;
constexpr uint32_t kTimerElapsed = 0x82D40F28;
constexpr uint32_t kTimerMinimum = 0x82D40F2C;
constexpr uint32_t kMessageMinimum = 0x82D40F30;

// Whether the shown message has been up for its minimum time (and the timer then stops).
inline bool GatePasses(uint8_t* base) {
  if (rex::LoadU8(base, kTimerRunning) == 0) return true;
  if (rex::LoadU32(base, kTimerMinimum) < rex::LoadU32(base, kTimerElapsed)) {
    rex::StoreU8(base, kTimerRunning, 0);
    return true;
  }
  return false;
}

inline void StartTimer(uint8_t* base) {
  rex::StoreU8(base, kTimerRunning, 1);
  rex::StoreU32(base, kTimerElapsed, 0);
  rex::StoreU32(base, kTimerMinimum, rex::LoadU32(base, kMessageMinimum));
}

inline uint32_t Reply(const uint8_t* base) { return rex::LoadU32(base, kReplyWord); }
inline void ClearReply(uint8_t* base) { rex::StoreU32(base, kReplyWord, 0); }

// Whether a devices-changed notification reports the request's device removed.
inline bool DeviceRemoved(PPCContext& ctx, uint8_t* base, RequestRef request) {
  return rex::ppc::Call(ctx, base, sub_82095F70, request + kRequestDevice).u32() == 1;
}

// Whether the request's device is given and no longer available.
inline bool DeviceUnavailable(PPCContext& ctx, uint8_t* base, RequestRef request) {
  const uint32_t device = rex::LoadU32(base, request + kRequestDevice);
  return device != 0 && rex::ppc::Call(ctx, base, sub_825AF1B0, device, 0u).u32() != 0;
}

// Looks for the save whose display name (at most 42 characters compared) is the wanted one,
// with the enumeration cell given: 11 when found, else the enumeration's last answer.
inline uint32_t FindSave(PPCContext& ctx, uint8_t* base, uint32_t cell, uint32_t wanted) {
  const uint32_t context = Context(base).address();
  rex::StoreU32(base, cell, 0);
  uint32_t r = rex::ppc::Call(ctx, base, sub_82096F50, context, cell).u32();
  while (r == 11) {
    if (rex::ppc::Call(ctx, base, sub_825A11F8, rex::LoadU32(base, cell), wanted, 42u).u32() == 0) {
      break;
    }
    r = rex::ppc::Call(ctx, base, sub_82097048, context).u32();
  }
  rex::ppc::Call(ctx, base, sub_820970D8, context);
  return r;
}

}  // namespace storage_service
