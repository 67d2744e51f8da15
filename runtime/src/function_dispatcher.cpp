#include "rex/runtime/function_dispatcher.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "rex/logging.h"
#include "rex/memory/memory.h"

namespace rex::runtime {

IndirectTableInfo g_indirect_table;

namespace {

std::atomic<FunctionDispatcher*> g_active{nullptr};

const OverrideSlot* g_slots = nullptr;
uint32_t g_slot_count = 0;

PPCFunc** FindOverrideSlot(uint32_t guest_address) {
  const OverrideSlot* end = g_slots + g_slot_count;
  const OverrideSlot* it = std::lower_bound(
      g_slots, end, guest_address, [](const OverrideSlot& s, uint32_t a) { return s.guest < a; });
  return it != end && it->guest == guest_address ? it->slot : nullptr;
}

// Answers an indirect call of an address that nothing answers.
void NoFunction(PPCContext& ctx, uint8_t*) {
  uint32_t target = ctx.pending_indirect_target;
  std::string message = fmt::format("no function at guest address 0x{:08X}", target);
  GetLogger("cpu")->error("{}", message);
  throw GuestFault(message, target);
}

}  // namespace

void RegisterOverrideSlots(const OverrideSlot* slots, uint32_t count) {
  g_slots = slots;
  g_slot_count = count;
}

void UnwrittenFunction(const char* name, uint32_t guest_address) {
  std::string message = fmt::format("{} is not written yet", name);
  GetLogger("cpu")->error("{}", message);
  throw GuestFault(message, guest_address);
}

FunctionDispatcher::FunctionDispatcher(memory::Memory* memory, const PPCImageInfo& image,
                                       uint32_t indirect_span)
    : memory_(memory), image_(image) {
  table_address_ = image.image_base + image.image_size;
  span_ = indirect_span ? indirect_span : image.code_size + 0x10000;
  g_indirect_table = IndirectTableInfo{image.code_base, span_, table_address_};
  g_active.store(this);
}

FunctionDispatcher::~FunctionDispatcher() {
  std::lock_guard lock(mutex_);
  for (auto& [address, host] : replaced_) {
    if (PPCFunc** slot = FindOverrideSlot(address)) *slot = nullptr;
  }
  FunctionDispatcher* self = this;
  if (g_active.compare_exchange_strong(self, nullptr)) g_indirect_table = IndirectTableInfo{};
}

void FunctionDispatcher::WriteTableEntry(uint32_t guest_address, PPCFunc* host) {
  uint32_t offset = guest_address - image_.code_base;
  if ((offset & ~7u) >= span_) return;
  uint8_t* entry = memory_->virtual_membase() + table_address_ + uint64_t(offset / 4) * 8;
  std::memcpy(entry, &host, sizeof(host));
}

void FunctionDispatcher::RegisterFunction(uint32_t guest_address, PPCFunc* host) {
  std::lock_guard lock(mutex_);
  registered_[guest_address] = host;
  auto replaced = replaced_.find(guest_address);
  WriteTableEntry(guest_address, replaced != replaced_.end() ? replaced->second : host);
}

bool FunctionDispatcher::Replace(uint32_t guest_address, PPCFunc* host, std::string_view name) {
  if (!host || guest_address == 0 || (guest_address & 3) != 0) {
    GetLogger("cpu")->warn("cannot replace 0x{:08X} ({})", guest_address, name);
    return false;
  }
  std::lock_guard lock(mutex_);
  replaced_[guest_address] = host;
  if (PPCFunc** slot = FindOverrideSlot(guest_address)) *slot = host;
  WriteTableEntry(guest_address, host);
  GetLogger("cpu")->debug("replaced 0x{:08X} with {}", guest_address, name);
  return true;
}

void FunctionDispatcher::Restore(uint32_t guest_address) {
  std::lock_guard lock(mutex_);
  if (!replaced_.erase(guest_address)) return;
  if (PPCFunc** slot = FindOverrideSlot(guest_address)) *slot = nullptr;
  auto it = registered_.find(guest_address);
  WriteTableEntry(guest_address, it != registered_.end() ? it->second : nullptr);
}

uint32_t FunctionDispatcher::AllocateThunk(PPCFunc* host, uint32_t context) {
  std::lock_guard lock(mutex_);
  if (next_thunk_ >= kThunkLimit) return 0;
  uint32_t address = next_thunk_;
  next_thunk_ += 4;
  replaced_[address] = host;
  return address;
}

uint32_t FunctionDispatcher::ThunkFor(PPCFunc* host) {
  if (!host) return 0;
  std::lock_guard lock(mutex_);
  if (auto it = host_thunks_.find(host); it != host_thunks_.end()) return it->second;
  if (next_thunk_ >= kThunkLimit) return 0;
  const uint32_t address = next_thunk_;
  next_thunk_ += 4;
  replaced_[address] = host;
  host_thunks_[host] = address;
  return address;
}

PPCFunc* FunctionDispatcher::Find(uint32_t guest_address) const {
  std::lock_guard lock(mutex_);
  if (auto it = replaced_.find(guest_address); it != replaced_.end()) return it->second;
  if (auto it = registered_.find(guest_address); it != registered_.end()) return it->second;
  return nullptr;
}

FunctionDispatcher* FunctionDispatcher::active() { return g_active.load(); }

PPCFunc* ResolveIndirectFunction(uint32_t target) {
  if (FunctionDispatcher* dispatcher = FunctionDispatcher::active()) {
    if (PPCFunc* host = dispatcher->Find(target)) return host;
  }
  return &NoFunction;
}

}  // namespace rex::runtime
