// The function dispatcher: which host function answers a guest address, the indirection table
// that translated code reads for indirect calls, run-time replacements and thunks.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rex/runtime/image_info.h"

namespace rex::memory {
class Memory;
}

namespace rex::runtime {

// Thrown when guest code reaches a function that has no host body: a translated function not
// written yet, or an address no function answers.
class GuestFault : public std::exception {
 public:
  GuestFault(std::string message, uint32_t address)
      : message_(std::move(message)), address_(address) {}
  const char* what() const noexcept override { return message_.c_str(); }
  uint32_t address() const { return address_; }

 private:
  std::string message_;
  uint32_t address_;
};

// Raised by the generated body of a function that is called but not written yet.
[[noreturn]] void UnwrittenFunction(const char* name, uint32_t guest_address);

class FunctionDispatcher final : public IModuleRegistrar {
 public:
  // Guest addresses handed out to thunks, one word each.
  static constexpr uint32_t kThunkBase = 0x8FF00000;
  static constexpr uint32_t kThunkLimit = 0x8FFF0000;

  // The indirection table lies at image base + image size and covers targets whose offset from
  // the code base, rounded down to a multiple of 8, is below `indirect_span` (0: code size plus
  // 64 KiB).
  FunctionDispatcher(memory::Memory* memory, const PPCImageInfo& image, uint32_t indirect_span = 0);
  ~FunctionDispatcher() override;
  FunctionDispatcher(const FunctionDispatcher&) = delete;
  FunctionDispatcher& operator=(const FunctionDispatcher&) = delete;

  void RegisterFunction(uint32_t guest_address, PPCFunc* host) override;

  // From now on every guest call of the address, direct or indirect, reaches `host`. Reports
  // false for a null function or an address that cannot hold code (0, not word-aligned).
  bool Replace(uint32_t guest_address, PPCFunc* host, std::string_view name);
  // Undoes a replacement (tests give their doubles back this way).
  void Restore(uint32_t guest_address);

  // A guest address whose calls run `host`; `context` is kept for the caller's own use.
  uint32_t AllocateThunk(PPCFunc* host, uint32_t context);
  // The one guest address of `host` in this dispatcher: a thunk made at the first request and
  // given again at every later one, so that records written again (a device created twice) hold
  // the same addresses. 0 when the thunk range is used up or `host` is null.
  uint32_t ThunkFor(PPCFunc* host);

  // The host function for a guest address, or null.
  PPCFunc* Find(uint32_t guest_address) const;

  uint32_t indirect_table_address() const { return table_address_; }

  static FunctionDispatcher* active();

 private:
  void WriteTableEntry(uint32_t guest_address, PPCFunc* host);

  memory::Memory* memory_;
  PPCImageInfo image_;
  uint32_t table_address_;
  uint32_t span_;
  mutable std::mutex mutex_;
  std::unordered_map<uint32_t, PPCFunc*> registered_;
  std::unordered_map<uint32_t, PPCFunc*> replaced_;
  std::unordered_map<PPCFunc*, uint32_t> host_thunks_;
  uint32_t next_thunk_ = kThunkBase;
};

// The host function that answers an indirect call of `target`, from the running dispatcher.
// An address nothing answers gives a function that raises a GuestFault naming it.
PPCFunc* ResolveIndirectFunction(uint32_t target);

// What translated code reads for its indirect calls; set by the running dispatcher.
struct IndirectTableInfo {
  uint32_t code_base = 0;
  uint32_t span = 0;
  uint32_t table_address = 0;
};
extern IndirectTableInfo g_indirect_table;

}  // namespace rex::runtime
