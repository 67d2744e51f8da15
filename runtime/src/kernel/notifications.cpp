#include "rex/kernel/notifications.h"

#include <algorithm>
#include <vector>

#include "rex/kernel/user.h"
#include "rex/memory/be.h"
#include "rex/system/kernel_state.h"

namespace rex::kernel {

namespace {

// Every listener alive, so that a notification reaches each of its area.
struct Registry {
  std::mutex mutex;
  std::vector<XNotifyListener*> listeners;
};

Registry& registry() {
  static Registry* r = new Registry();
  return *r;
}

}  // namespace

XNotifyListener::XNotifyListener(uint64_t area_mask) : area_mask_(area_mask) {
  Post(kNotifySignInChanged, SignedInUserMask());
  std::lock_guard lock(registry().mutex);
  registry().listeners.push_back(this);
}

XNotifyListener::~XNotifyListener() {
  std::lock_guard lock(registry().mutex);
  std::erase(registry().listeners, this);
}

void XNotifyListener::Post(uint32_t id, uint32_t param) {
  if ((area_mask_ & NotificationAreaBit(id)) == 0) return;
  std::lock_guard lock(mutex_);
  queue_.emplace_back(id, param);
}

bool XNotifyListener::Take(uint32_t filter, uint32_t* id, uint32_t* param) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(queue_.begin(), queue_.end(),
                         [&](const auto& n) { return filter == 0 || n.first == filter; });
  if (it == queue_.end()) return false;
  *id = it->first;
  *param = it->second;
  queue_.erase(it);
  return true;
}

void BroadcastNotification(uint32_t id, uint32_t param) {
  // Under the registry's lock no listener can be destroyed.
  std::lock_guard lock(registry().mutex);
  for (XNotifyListener* listener : registry().listeners) listener->Post(id, param);
}

void PostSystemUiShownAndHidden() {
  BroadcastNotification(kNotifySystemUi, 1);
  BroadcastNotification(kNotifySystemUi, 0);
}

}  // namespace rex::kernel

PPC_FUNC(__imp__XNotifyGetNext) {
  const uint32_t handle = ctx.r3.u32;
  const uint32_t filter = ctx.r4.u32;
  const uint32_t id_out = ctx.r5.u32;
  const uint32_t param_out = ctx.r6.u32;
  rex::system::KernelState* kernel = rex::system::kernel_state();
  auto listener = kernel ? kernel->object_table()->Lookup<rex::kernel::XNotifyListener>(handle)
                         : rex::system::ObjectRef<rex::kernel::XNotifyListener>();
  uint32_t id = 0, param = 0;
  if (!listener || !listener->Take(filter, &id, &param)) {
    ctx.r3.u64 = 0;
    return;
  }
  if (id_out) rex::StoreU32(base, id_out, id);
  if (param_out) rex::StoreU32(base, param_out, param);
  ctx.r3.u64 = 1;
}
