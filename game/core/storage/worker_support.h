// Small helpers of the storage worker's routines: the storage context, the storage lock and the
// queue calls of a request record.
#pragma once

#include <cstdint>

#include "game/core/storage/storage_service_records.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"

namespace storage_service {

inline ContextRef Context(const uint8_t* base) {
  return ContextRef(rex::LoadU32(base, kContextHolder));
}

inline void LockStorage(PPCContext& ctx, uint8_t* base) {
  rex::ppc::CallVirtualSlot(ctx, base, rex::LoadU32(base, kLockHolder), kLockSlot);
}
inline void UnlockStorage(PPCContext& ctx, uint8_t* base) {
  rex::ppc::CallVirtualSlot(ctx, base, rex::LoadU32(base, kLockHolder), kUnlockSlot);
}

// Adds the request to the queue it belongs to (its +4), or removes it from there.
inline void AddToQueue(PPCContext& ctx, uint8_t* base, RequestRef request) {
  rex::ppc::CallVirtualSlot(ctx, base, kRequestQueue.Load(base, request), kQueueAddSlot,
                            request.address());
}
inline void RemoveFromQueue(PPCContext& ctx, uint8_t* base, RequestRef request) {
  rex::ppc::CallVirtualSlot(ctx, base, kRequestQueue.Load(base, request), kQueueRemoveSlot,
                            request.address());
}

inline void CopyWords(uint8_t* base, uint32_t dest, uint32_t src, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    rex::StoreU32(base, dest + 4 * i, rex::LoadU32(base, src + 4 * i));
}

// The storage allocator (its object in kAllocatorHolder unless given): slot 0 allocates with
// the allocation tag {2, 0, address of {1, 0, 0}} built on the caller's stack, slot 1 frees.
inline uint32_t StorageAllocate(PPCContext& ctx, uint8_t* base, uint32_t allocator, uint32_t size) {
  rex::ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t tag = frame.local(), inner = frame.local(12);
  rex::StoreU32(base, tag, 2);
  rex::StoreU32(base, tag + 4, 0);
  rex::StoreU32(base, tag + 8, inner);
  rex::StoreU32(base, inner, 1);
  rex::StoreU32(base, inner + 4, 0);
  rex::StoreU32(base, inner + 8, 0);
  return rex::ppc::CallVirtualSlot(ctx, base, allocator, 0, size, tag).u32();
}
inline void StorageFree(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t size) {
  rex::ppc::CallVirtualSlot(ctx, base, rex::LoadU32(base, kAllocatorHolder), 1, block, size);
}

// Fills a `FileInfo` (36 bytes: name address, size, three times, device id) from the find-data
// record of the context's running file search.
void FillFileInfo(uint8_t* base, ContextRef context, uint32_t info);

// Ends the context's file search when one is still running, and closes the save it opened.
void EndFileSearch(PPCContext& ctx, uint8_t* base, ContextRef context);

}  // namespace storage_service
