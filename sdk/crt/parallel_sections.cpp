// The C runtime's parallel regions. A region runs its body once on every thread of a team: the
// calling thread and pooled host threads, each with its own copy of the caller's registers, its
// own guest stack and the caller's floating-point mode. The only region of the game hands its
// two sections to bodies that share nothing they write (each section lights its own meshes and
// only reads the common inputs), so the team runs them at the same time.
//
// Sections: every thread of the team opens the same share (the k-th share a thread opens is the
// team's k-th), and each request answers the next section not yet taken, so every section runs
// exactly once whichever thread takes it. When none is left the answer is the section count, and
// never less than 2. A thread outside any region is a team of its own.
#include "sdk/crt/parallel_sections.h"

#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "rex/logging.h"
#include "rex/memory/be.h"
#include "rex/memory/memory.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace morvane::crt {
namespace {

constexpr uint32_t kMaxTeam = 6;
constexpr uint32_t kDefaultTeam = 2;
constexpr uint32_t kMaxArgumentWords = 64;
constexpr uint32_t kMemberStackSize = 64 * 1024;
constexpr uint32_t kStackTopReserve = 0x100;
constexpr int kSpinBeforeSleep = 4000;

std::atomic<uint32_t> g_team_size{0};  // 0: the default

// One share of sections: indices 0 .. count - 1, each handed out once.
class Share {
 public:
  explicit Share(int32_t count) : count_(std::max(count, 0)) {}

  uint32_t Take() {
    int32_t next = next_.load(std::memory_order_relaxed);
    while (next < count_) {
      if (next_.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) {
        return static_cast<uint32_t>(next);
      }
    }
    return static_cast<uint32_t>(std::max(count_, 2));
  }

 private:
  int32_t count_;
  std::atomic<int32_t> next_{0};
};

struct Team {
  std::mutex mutex;
  std::deque<Share> shares;  // the team's shares in the order its threads open them
  std::exception_ptr fault;  // the first fault of a pooled member
  // Pooled members still running the body; changed under `mutex`, read without it while the
  // caller spins.
  std::atomic<uint32_t> running{0};
  std::condition_variable finished;
  uint32_t float_mode = 0;  // the caller's host floating-point control word
};

// What the running thread belongs to: its team, how many shares it has opened there and the
// share its requests go to.
struct ThreadState {
  Team* team = nullptr;
  size_t opened = 0;
  Share* share = nullptr;
  std::unique_ptr<Share> own;  // a share opened outside any region
};
thread_local ThreadState t_state;

// Host threads that run the pooled members' bodies, each member on a thread of its own so that
// the members of a team run at the same time. A region that finds too few idle threads starts new
// ones; a thread goes back to the idle ones when its member returns. The pool lives until the
// process ends.
class Pool {
 public:
  static Pool& Get() {
    static Pool* pool = new Pool;
    return *pool;
  }

  // Starts each job on a host thread of its own; answers how many were started (fewer when the
  // host cannot start another thread).
  size_t Start(std::vector<std::function<void()>>& jobs) {
    std::lock_guard hold(mutex_);
    size_t started = 0;
    for (auto& job : jobs) {
      Worker* worker;
      if (!idle_.empty()) {
        worker = idle_.back();
        idle_.pop_back();
      } else {
        worker = new Worker;
        try {
          std::thread([this, worker] { Work(worker); }).detach();
        } catch (const std::system_error&) {
          delete worker;
          break;
        }
      }
      worker->job = std::move(job);
      worker->has_job.store(true, std::memory_order_release);
      worker->wake.notify_one();
      ++started;
    }
    return started;
  }

 private:
  struct Worker {
    std::condition_variable wake;
    std::function<void()> job;         // under the pool's mutex
    std::atomic<bool> has_job{false};  // set with `job`, read while spinning
  };

  void Work(Worker* worker) {
    std::unique_lock hold(mutex_);
    for (;;) {
      worker->wake.wait(hold, [&] { return worker->has_job.load(std::memory_order_relaxed); });
      std::function<void()> job = std::move(worker->job);
      worker->job = nullptr;
      worker->has_job.store(false, std::memory_order_relaxed);
      hold.unlock();
      job();
      job = nullptr;
      hold.lock();
      idle_.push_back(worker);
      // Regions come in bursts: look out for the next member briefly before sleeping.
      hold.unlock();
      for (int spin = 0; spin < kSpinBeforeSleep; ++spin) {
        if (worker->has_job.load(std::memory_order_acquire)) break;
        _mm_pause();
      }
      hold.lock();
    }
  }

  std::mutex mutex_;
  std::vector<Worker*> idle_;
};

// Calls the body with the argument words in the opposite order: the last word first, the ninth
// and later ones in the outgoing area of a frame of this call.
void RunBody(PPCContext& ctx, uint8_t* base, uint32_t body, const uint32_t* words, uint32_t count) {
  rex::ppc::GuestStackFrame frame(ctx, base, 0, count > 8 ? count - 8 : 0);
  for (uint32_t j = 0; j < count; ++j) {
    const uint32_t word = words[count - 1 - j];
    if (j < 8) {
      ctx.gpr(3 + j).u64 = word;
    } else {
      rex::StoreU64(base, frame.outgoing_arg(j + 1), word);
    }
  }
  rex::ppc::CallIndirect(ctx, base, body);
}

// Runs `run` with the calling thread counted as a member of `team`, then gives the thread its
// own state back.
template <typename Run>
void AsMember(Team* team, Run&& run) {
  ThreadState outer = std::exchange(t_state, ThreadState{});
  t_state.team = team;
  try {
    run();
  } catch (...) {
    t_state = std::move(outer);
    throw;
  }
  t_state = std::move(outer);
}

uint32_t TeamSize() {
  const uint32_t chosen = g_team_size.load(std::memory_order_relaxed);
  return chosen ? chosen : DefaultParallelTeamSize();
}

}  // namespace

uint32_t DefaultParallelTeamSize() {
  return std::clamp<uint32_t>(std::thread::hardware_concurrency(), 1, kDefaultTeam);
}

void SetParallelTeamSize(uint32_t threads) {
  g_team_size.store(threads ? std::min(threads, kMaxTeam) : 0, std::memory_order_relaxed);
}

}  // namespace morvane::crt

// Parallel region: r3 = non-zero to run on a team (0: on the calling thread alone), r4 = number
// of argument words, r5 = guest address of the body, then the words (r6 on, the sixth word on in
// the caller's outgoing area). Runs the body on every member of the team with the words in the
// opposite order and returns when every member has returned. A region started inside another
// runs on its calling thread alone. The body's result is not passed on.
PPC_FUNC_IMPL(__imp__sub_825B7E48) {
  using namespace morvane::crt;
  rex::ppc::ArgReader args(ctx, base);
  const bool parallel = args.u32() != 0;
  const uint32_t count = args.u32();
  const uint32_t body = args.u32();
  if (count > kMaxArgumentWords) {
    rex::GetLoggerRaw("core")->error(
        "crt: parallel region of 0x{:08X} with {} argument words (at most {}) not run", body, count,
        kMaxArgumentWords);
    return;
  }
  uint32_t words[kMaxArgumentWords];
  for (uint32_t k = 0; k < count; ++k) words[k] = args.u32();

  Team team;
  team.float_mode = _mm_getcsr();
  uint32_t members = parallel && t_state.team == nullptr ? TeamSize() : 1;
  rex::memory::Memory* memory = rex::memory::Memory::active();
  if (!memory) members = 1;

  // Pooled members: a copy of the caller's registers on a guest stack of their own.
  struct Member {
    PPCContext ctx;
    uint32_t stack;
  };
  std::vector<std::unique_ptr<Member>> pooled;
  for (uint32_t m = 1; m < members; ++m) {
    const uint32_t stack = memory->SystemHeapAlloc(kMemberStackSize, 4096);
    if (!stack) break;  // a smaller team still runs every section
    auto member = std::make_unique<Member>(Member{ctx, stack});
    member->ctx.r1.u64 = stack + kMemberStackSize - kStackTopReserve;
    member->ctx.lr = 0;
    pooled.push_back(std::move(member));
  }
  std::vector<std::function<void()>> jobs;
  for (auto& member : pooled) {
    Member* m = member.get();
    jobs.push_back([&team, m, base, body, &words, count] {
      const uint32_t own_mode = _mm_getcsr();
      _mm_setcsr(team.float_mode);
      std::exception_ptr fault;
      try {
        AsMember(&team, [&] { RunBody(m->ctx, base, body, words, count); });
      } catch (...) {
        fault = std::current_exception();
      }
      _mm_setcsr(own_mode);
      std::lock_guard hold(team.mutex);
      if (fault && !team.fault) team.fault = fault;
      if (team.running.fetch_sub(1) == 1) team.finished.notify_all();
    });
  }
  team.running.store(static_cast<uint32_t>(jobs.size()));
  if (const size_t started = Pool::Get().Start(jobs); started < jobs.size()) {
    // The host cannot start another thread: the team is the members started so far.
    std::lock_guard hold(team.mutex);
    team.running.fetch_sub(static_cast<uint32_t>(jobs.size() - started));
  }

  std::exception_ptr fault;
  try {
    AsMember(&team, [&] { RunBody(ctx, base, body, words, count); });
  } catch (...) {
    fault = std::current_exception();
  }
  // Members usually end within microseconds of the caller: spin briefly before sleeping. The
  // lock is taken either way, so no member still holds it when the team goes away.
  for (int spin = 0; spin < kSpinBeforeSleep && team.running.load() != 0; ++spin) _mm_pause();
  {
    std::unique_lock hold(team.mutex);
    team.finished.wait(hold, [&] { return team.running.load() == 0; });
    if (!fault) fault = team.fault;
  }
  for (auto& member : pooled) memory->SystemHeapFree(member->stack);
  if (fault) std::rethrow_exception(fault);
}

// Opens a share of sections: r3 = the number of sections. Every member of the running region
// that opens its k-th share joins the team's k-th; outside a region the share is the thread's.
PPC_FUNC_IMPL(__imp__sub_825B6310) {
  using namespace morvane::crt;
  const int32_t sections = ctx.r3.s32;
  ThreadState& state = t_state;
  if (state.team) {
    std::lock_guard hold(state.team->mutex);
    if (state.opened == state.team->shares.size()) state.team->shares.emplace_back(sections);
    state.share = &state.team->shares[state.opened++];
  } else {
    state.own = std::make_unique<Share>(sections);
    state.share = state.own.get();
  }
}

// The next section of the thread's share not yet taken: r3 = its index, or the section count (2
// at least) when none is left or no share is open.
PPC_FUNC_IMPL(__imp__sub_825B6270) {
  using namespace morvane::crt;
  Share* share = t_state.share;
  ctx.r3.u64 = share ? share->Take() : 2;
}
