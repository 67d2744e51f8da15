#include "rex/system/xobject.h"

#include <chrono>

#include "rex/system/object_table.h"

namespace rex::system {

uint32_t XObject::Wait(uint32_t timeout_ms) {
  std::unique_lock lock(mutex_);
  if (timeout_ms == kInfinite) {
    cv_.wait(lock, [&] { return signalled_; });
  } else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return signalled_; })) {
    return X_STATUS_TIMEOUT;
  }
  if (auto_reset_) signalled_ = false;
  return X_STATUS_WAIT_0;
}

bool XObject::is_signalled() const {
  std::lock_guard lock(mutex_);
  return signalled_;
}

void XObject::Signal() {
  bool one;
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
    one = auto_reset_;
  }
  if (one) {
    cv_.notify_one();
  } else {
    cv_.notify_all();
  }
}

void XObject::Unsignal() {
  std::lock_guard lock(mutex_);
  signalled_ = false;
}

XEvent::XEvent(bool manual_reset, bool initial_state) : manual_reset_(manual_reset) {
  set_auto_reset(!manual_reset);
  if (initial_state) Signal();
}

ObjectTable::~ObjectTable() {
  for (auto& [handle, object] : objects_) object->Release();
}

uint32_t ObjectTable::NextHandleLocked() {
  do {
    next_ += 4;
    if (next_ == 0 || next_ == 0xFFFFFFFC) next_ = 0xF8000004;
  } while (objects_.contains(next_));
  return next_;
}

uint32_t ObjectTable::Add(XObject* object) {
  if (!object) return 0;
  std::lock_guard lock(mutex_);
  const uint32_t handle = NextHandleLocked();
  object->Retain();
  objects_.emplace(handle, object);
  return handle;
}

bool ObjectTable::Close(uint32_t handle) {
  XObject* object;
  {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(handle);
    if (it == objects_.end()) return false;
    object = it->second;
    objects_.erase(it);
  }
  object->Release();
  return true;
}

uint32_t ObjectTable::Duplicate(uint32_t handle) {
  std::lock_guard lock(mutex_);
  auto it = objects_.find(handle);
  if (it == objects_.end()) return 0;
  XObject* object = it->second;
  const uint32_t copy = NextHandleLocked();
  object->Retain();
  objects_.emplace(copy, object);
  return copy;
}

size_t ObjectTable::size() const {
  std::lock_guard lock(mutex_);
  return objects_.size();
}

}  // namespace rex::system
