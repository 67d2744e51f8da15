// Kernel objects: reference-counted, waitable, and handed to the guest as handles through the
// kernel state's object table.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace rex::system {

constexpr uint32_t kInfinite = 0xFFFFFFFF;
constexpr uint32_t X_STATUS_WAIT_0 = 0x00000000;
constexpr uint32_t X_STATUS_TIMEOUT = 0x00000102;

class XObject {
 public:
  XObject() = default;
  virtual ~XObject() = default;
  XObject(const XObject&) = delete;
  XObject& operator=(const XObject&) = delete;

  void Retain() { refs_.fetch_add(1); }
  // Drops a reference; the object is destroyed with the last one.
  void Release() {
    if (refs_.fetch_sub(1) == 1) delete this;
  }
  // Waits until the object is signalled; X_STATUS_WAIT_0 or X_STATUS_TIMEOUT. A successful wait
  // on an auto-reset object takes the signal, so exactly one waiter passes per signal.
  uint32_t Wait(uint32_t timeout_ms = kInfinite);
  bool is_signalled() const;

 protected:
  // An auto-reset object wakes one waiter per signal; a manual-reset one stays signalled.
  void set_auto_reset(bool auto_reset) { auto_reset_ = auto_reset; }
  void Signal();
  void Unsignal();

 private:
  std::atomic<int> refs_{1};
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_ = false;
  bool auto_reset_ = false;
};

// A console event: manual reset (stays set until reset) or auto reset (one wait takes it).
class XEvent final : public XObject {
 public:
  XEvent(bool manual_reset, bool initial_state);
  void Set() { Signal(); }
  void Reset() { Unsignal(); }
  bool manual_reset() const { return manual_reset_; }

 private:
  bool manual_reset_;
};

// One reference to a kernel object, released when it goes.
template <class T>
class ObjectRef {
 public:
  ObjectRef() = default;
  // Takes over one reference the caller already holds.
  explicit ObjectRef(T* object) : object_(object) {}
  ObjectRef(const ObjectRef& other) : object_(other.object_) {
    if (object_) object_->Retain();
  }
  ObjectRef(ObjectRef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  ObjectRef& operator=(ObjectRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ObjectRef() {
    if (object_) object_->Release();
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace rex::system
