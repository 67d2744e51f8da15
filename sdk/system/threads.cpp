// The system library's thread routines over the runtime's guest threads: creation (running or
// suspended), suspend and resume, scheduling hints, exit codes, the calling thread's id, its end
// and its sleep.
#include <chrono>
#include <thread>

#include "kernel_handles.h"
#include "rex/logging.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"
#include "sdk/system/thread_priority.h"
#include "skarvel_pch.h"

using rex::system::XThread;
using sdk::system::LookupHandle;

namespace {
constexpr uint32_t kCreateSuspended = 4;
constexpr uint32_t kFailedCount = 0xFFFFFFFF;
}  // namespace

// CreateThread: r3 = security attributes (unused), r4 = stack size (0 = default), r5 = entry,
// r6 = parameter (the entry's r3), r7 = creation flags (4 = created suspended), r8 = address for
// the thread id or 0. r3 = the thread's handle, or 0 with the last error set.
PPC_FUNC_IMPL(__imp__sub_825AF158) {
  rex::ppc::ArgReader args(ctx, base);
  args.u32();
  const uint32_t stack_size = args.u32();
  const uint32_t entry = args.u32();
  const uint32_t parameter = args.u32();
  const uint32_t flags = args.u32();
  const uint32_t id_out = args.u32();
  rex::system::KernelState* kernel = rex::system::kernel_state();
  XThread* thread = kernel ? XThread::Create(kernel, stack_size, entry, parameter) : nullptr;
  if (!thread) {
    rex::kernel::SetLastError(sdk::system::kErrorNotEnoughMemory);
    ctx.r3.u64 = 0;
    return;
  }
  thread->Retain();  // kept until the thread is started below
  const uint32_t handle = sdk::system::AddHandle(thread);
  if (id_out) rex::StoreU32(base, id_out, thread->thread_id());
  if (!(flags & kCreateSuspended)) thread->Resume();
  thread->Release();
  ctx.r3.u64 = handle;
}

// ResumeThread: r3 = thread handle. r3 = the suspend count before, or 0xFFFFFFFF for a bad
// handle.
PPC_FUNC_IMPL(__imp__sub_825AEE00) {
  auto thread = LookupHandle<XThread>(ctx.r3.u32);
  ctx.r3.u64 = thread ? thread->Resume() : kFailedCount;
}

// SuspendThread: r3 = thread handle. r3 = the suspend count before, or 0xFFFFFFFF for a bad
// handle. A thread that suspends itself returns from here once it has been resumed.
PPC_FUNC_IMPL(__imp__sub_825AEF40) {
  auto thread = LookupHandle<XThread>(ctx.r3.u32);
  ctx.r3.u64 = thread ? thread->Suspend() : kFailedCount;
}

// XSetThreadProcessor: r3 = thread handle, r4 = hardware thread. r3 = the hardware thread
// before, or 0xFFFFFFFF for a bad handle.
PPC_FUNC_IMPL(__imp__sub_825AF010) {
  auto thread = LookupHandle<XThread>(ctx.r3.u32);
  ctx.r3.u64 = thread ? thread->set_processor(ctx.r4.u32) : kFailedCount;
}

// SetThreadPriority: r3 = thread handle, r4 = priority (signed). r3 = 1, or 0 for a bad handle.
PPC_FUNC_IMPL(__imp__sub_825AEE40) {
  auto thread = LookupHandle<XThread>(ctx.r3.u32);
  if (thread) thread->set_priority(static_cast<int32_t>(ctx.r4.u32));
  ctx.r3.u64 = thread ? 1 : 0;
}

// GetExitCodeThread: r3 = thread handle, r4 = address for the code: 259 while the thread has not
// ended. r3 = 1, or 0 for a bad handle (nothing written).
PPC_FUNC_IMPL(__imp__sub_825AEF80) {
  const uint32_t out = ctx.r4.u32;
  auto thread = LookupHandle<XThread>(ctx.r3.u32);
  if (thread && out) rex::StoreU32(base, out, thread->reported_exit_code());
  ctx.r3.u64 = thread ? 1 : 0;
}

// ExTerminateThread: r3 = exit code. The calling guest thread ends here with that code.
PPC_FUNC_IMPL(__imp__sub_825AF4D8) {
  const uint32_t code = ctx.r3.u32;
  if (XThread* self = XThread::current()) self->Exit(code);
  rex::GetLogger("kernel")->error("thread end with code {} outside a guest thread ignored", code);
}

// GetCurrentThreadId: r3 = the calling thread's id.
PPC_FUNC_IMPL(__imp__sub_825AF9E8) { ctx.r3.u64 = XThread::CurrentThreadId(); }

// SleepEx: r3 = milliseconds (0 gives up the rest of the time slice; 0xFFFFFFFF sleeps for
// ever), r4 = alertable. No asynchronous procedure calls are queued to guest threads, so the
// sleep always runs its full time. r3 = 0.
PPC_FUNC_IMPL(__imp__sub_825B3BC8) {
  const uint32_t ms = ctx.r3.u32;
  if (ms == 0) {
    std::this_thread::yield();
  } else if (ms == rex::system::kInfinite) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  ctx.r3.u64 = 0;
}

PPC_FUNC(__imp__GetThreadPriority) {
  // A host thread (tests, the runtime's own threads) runs at the normal priority.
  if (ctx.r3.u32 == sdk::system::kCurrentThreadHandle && !XThread::current()) {
    ctx.r3.u64 = 0;
    return;
  }
  auto thread = LookupHandle<XThread>(ctx.r3.u32);
  ctx.r3.u64 = thread ? static_cast<uint32_t>(thread->priority()) : 0x7FFFFFFFu;
}
