#include "rex/system/xthread.h"

#include <algorithm>
#include <thread>

#include "rex/logging.h"
#include "rex/memory/memory.h"
#include "rex/ppc/arith.h"
#include "rex/runtime/function_dispatcher.h"
#include "rex/system/kernel_state.h"

namespace rex::system {

namespace {

thread_local XThread* t_current = nullptr;

// One series of ids for guest threads and for host threads that ask for theirs.
std::atomic<uint32_t> g_next_thread_id{1};
uint32_t NewThreadId() { return g_next_thread_id.fetch_add(1); }
thread_local uint32_t t_host_thread_id = 0;

// Thrown by Exit on a guest thread and caught at the bottom of its host thread.
struct ThreadExit {
  uint32_t code;
};

}  // namespace

XThread::XThread(KernelState* kernel_state, uint32_t entry, uint32_t start_context)
    : kernel_state_(kernel_state),
      entry_(entry),
      start_context_(start_context),
      thread_id_(NewThreadId()) {}

XThread::~XThread() {
  // A thread that ran gave its guest memory back before leaving the kernel state, and the
  // runtime may be gone by now. Only a thread that never ran still holds some; whoever lets go of
  // it keeps the runtime alive until then.
  if (!stack_base_ && !thread_block_) return;
  memory::Memory* memory = kernel_state_->memory();
  if (stack_base_) memory->SystemHeapFree(stack_base_);
  if (thread_block_) memory->SystemHeapFree(thread_block_);
}

XThread* XThread::Create(KernelState* kernel_state, uint32_t stack_size, uint32_t entry,
                         uint32_t start_context) {
  memory::Memory* memory = kernel_state->memory();
  XThread* t = new XThread(kernel_state, entry, start_context);
  uint64_t wanted = stack_size ? stack_size : kDefaultStackSize;
  t->stack_size_ =
      static_cast<uint32_t>(std::min<uint64_t>((wanted + 0xFFF) & ~uint64_t(0xFFF), 64u << 20));
  t->stack_base_ = memory->SystemHeapAlloc(t->stack_size_, 4096);
  t->thread_block_ = memory->SystemHeapAlloc(kThreadBlockSize, 4096);
  if (!t->stack_base_ || !t->thread_block_) {
    t->Release();
    return nullptr;
  }
  // The stack grows down from its top; the first frame leaves room for a back chain.
  t->context_.r1.u64 = t->stack_base_ + t->stack_size_ - 0x100;
  t->context_.r13.u64 = t->thread_block_;
  t->context_.r3.u64 = start_context;
  t->context_.lr = 0;
  t->guest_float_mode_ = ppc::GuestFloatModeActive();
  return t;
}

XThread* XThread::current() { return t_current; }

uint32_t XThread::CurrentThreadId() {
  if (t_current) return t_current->thread_id_;
  if (t_host_thread_id == 0) t_host_thread_id = NewThreadId();
  return t_host_thread_id;
}

uint32_t XThread::suspend_count() const {
  std::lock_guard lock(suspend_mutex_);
  return suspend_count_;
}

uint32_t XThread::Resume() {
  uint32_t before;
  bool start = false;
  {
    std::lock_guard lock(suspend_mutex_);
    before = suspend_count_;
    if (suspend_count_ == 0) return 0;
    if (--suspend_count_ > 0) return before;
    start = !started_;
    started_ = true;
  }
  if (start) {
    Start();
  } else {
    resumed_.notify_all();
  }
  return before;
}

uint32_t XThread::Suspend() {
  std::unique_lock lock(suspend_mutex_);
  const uint32_t before = suspend_count_++;
  if (t_current == this) resumed_.wait(lock, [&] { return suspend_count_ == 0; });
  return before;
}

void XThread::Start() {
  Retain();  // held by the host thread until it ends
  running_.store(true);
  kernel_state_->RegisterThread(this);
  std::thread([this] { Run(); }).detach();
}

void XThread::Exit(uint32_t exit_code) { throw ThreadExit{exit_code}; }

void XThread::Run() {
  t_current = this;
  if (guest_float_mode_) ppc::SetGuestFloatMode();
  uint8_t* base = kernel_state_->memory()->virtual_membase();
  uint32_t code = 0;
  try {
    PPCFunc* fn = runtime::ResolveIndirectFunction(entry_);
    context_.pending_indirect_target = entry_;
    fn(context_, base);
    code = context_.r3.u32;
  } catch (const ThreadExit& e) {
    code = e.code;
  } catch (const std::exception& e) {
    GetLogger("core")->error("guest thread at 0x{:08X} stopped: {}", entry_, e.what());
    code = 0xFFFFFFFF;
  }
  t_current = nullptr;
  // The guest is done with its stack; give it back while the runtime's state is certainly
  // alive. Leaving the kernel state is this host thread's last touch of that state: from then
  // on the runtime may be torn down, and only this object (held by our reference) is used.
  memory::Memory* memory = kernel_state_->memory();
  memory->SystemHeapFree(stack_base_);
  memory->SystemHeapFree(thread_block_);
  stack_base_ = thread_block_ = 0;
  running_.store(false);
  kernel_state_->UnregisterThread(this);
  End(code);
  Release();
}

void XThread::Terminate(uint32_t exit_code) { End(exit_code); }

void XThread::End(uint32_t exit_code) {
  {
    // The code is in place before the thread reads as ended; the first ending stands.
    std::lock_guard lock(suspend_mutex_);
    if (ended_.load()) return;
    exit_code_.store(exit_code);
    ended_.store(true);
  }
  Signal();
}

}  // namespace rex::system
