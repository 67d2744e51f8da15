// Guest handles of kernel objects. A handle is a non-zero multiple of 4 that is never -1 (the
// console's "invalid handle"), and names one object until it is closed.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "rex/system/xobject.h"

namespace rex::system {

class ObjectTable {
 public:
  ObjectTable() = default;
  ~ObjectTable();
  ObjectTable(const ObjectTable&) = delete;
  ObjectTable& operator=(const ObjectTable&) = delete;

  // A new handle for `object`; the table takes a reference of its own. 0 when `object` is null.
  uint32_t Add(XObject* object);
  // The object behind `handle` when it is a T, with a reference for the caller; empty for an
  // unknown handle or an object of another kind.
  template <class T = XObject>
  ObjectRef<T> Lookup(uint32_t handle) const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(handle);
    if (it == objects_.end()) return {};
    T* object = dynamic_cast<T*>(it->second);
    if (!object) return {};
    object->Retain();
    return ObjectRef<T>(object);
  }
  // Forgets `handle` and drops the table's reference; false for an unknown handle.
  bool Close(uint32_t handle);
  // A second handle for the object behind `handle`; 0 for an unknown handle.
  uint32_t Duplicate(uint32_t handle);
  size_t size() const;

 private:
  uint32_t NextHandleLocked();

  mutable std::mutex mutex_;
  std::unordered_map<uint32_t, XObject*> objects_;
  uint32_t next_ = 0xF8000000;
};

}  // namespace rex::system
