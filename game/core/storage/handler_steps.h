// Steps the result handlers of the storage client share: the result words, the report of an
// operation's end to the tracker, the loss of the watched device, and waiting for the game's
// answer with an empty result.
#pragma once

#include <cstdint>

#include "game/core/storage/client_support.h"
#include "rex/ppc/context.h"

namespace storage_service {

// A handler's result R is the copy of a `StorageResult` from its kind on: the word at result
// offset `offset` lies at R + offset - 4.
uint32_t ResultWord(const uint8_t* base, uint32_t result, uint32_t offset);

// Status and code of a result mapped for the tracker (4 above status 3, -1 above code 24).
uint32_t MappedStatus(PPCContext& ctx, uint8_t* base, uint32_t status);
uint32_t MappedCode(PPCContext& ctx, uint8_t* base, uint32_t code);

// Report: the tracker's completion with the result's mapped status and code and a block.
void Report(PPCContext& ctx, uint8_t* base, ClientRef client, uint32_t result, uint32_t block);
// After a report: the watched device counts as lost for the raw codes 1, 2 and 20.
void DeviceLostCheck(PPCContext& ctx, uint8_t* base, ClientRef client, uint32_t result);
// The watched device is gone: bit 0x100 leaves both masks, the watch ends, the game is told.
void DeviceLost(PPCContext& ctx, uint8_t* base, ClientRef client);
// An empty result (kind 0) for the next pump call, which hands it to the same handler again.
void WaitForAnswer(uint8_t* base);
// Dismisses a shown message.
void Dismiss(PPCContext& ctx, uint8_t* base, ClientRef client);

}  // namespace storage_service
