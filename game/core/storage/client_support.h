// Small helpers of the game side of storage: the client behind a facade, its tracker and
// service, and the initial `CheckReport`.
#pragma once

#include <cstdint>

#include "game/core/storage/storage_client_records.h"
#include "rex/memory/be.h"

namespace storage_service {

inline ClientRef ClientOf(const uint8_t* base, uint32_t facade) {
  return ClientRef(rex::LoadU32(base, facade));
}
inline TrackerRef TrackerOf(const uint8_t* base, ClientRef client) {
  return kClientTracker.Load(base, client);
}
inline uint32_t ServiceOf(const uint8_t* base, ClientRef client) {
  return kClientService.Load(base, client);
}

// A `CheckReport` (24 bytes) as nothing has been reported: -1, -1, three 0 words, two 0 bytes.
inline void ResetCheckReport(uint8_t* base, uint32_t at) {
  rex::StoreU32(base, at, 0xFFFFFFFF);
  rex::StoreU32(base, at + 4, 0xFFFFFFFF);
  for (uint32_t o = 8; o < 0x14; o += 4) rex::StoreU32(base, at + o, 0);
  rex::StoreU8(base, at + 0x14, 0);
  rex::StoreU8(base, at + 0x15, 0);
}

}  // namespace storage_service
