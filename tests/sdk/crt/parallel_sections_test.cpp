// Parallel regions and their shares of sections: every section handed out exactly once across
// the team, then the "none left" answer; the body's arguments, threads, stacks and float mode.
#include "sdk/crt/parallel_sections.h"

#include <xmmintrin.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "rex/ppc/call.h"
#include "rex/runtime/function_dispatcher.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::crt::SetParallelTeamSize;
using morvane::test::GuestTest;

constexpr uint32_t kBody = 0x82161380;
constexpr uint32_t kInnerBody = 0x82161400;
constexpr uint32_t kFloatModeBits = 0x8040;  // flush-to-zero and denormals-are-zero

uint32_t Word(uint32_t k) { return 0xA5000000u + 0x1111u * k; }

// What one member of a region saw.
struct Member {
  std::thread::id thread;
  uint32_t args[13];
  uint32_t r1;
  uint32_t float_mode;
  std::vector<std::vector<uint32_t>> taken;  // per share opened, in order
  std::vector<uint32_t> last;                // per share: the answer that ended it
};

std::mutex g_mutex;
std::vector<Member> g_members;
std::vector<int32_t> g_share_sizes = {2};  // shares each body opens, in order
bool g_fault_off_caller = false;
std::thread::id g_caller;

Member Seen(PPCContext& ctx, uint8_t* base) {
  Member m{};
  m.thread = std::this_thread::get_id();
  for (int j = 0; j < 8; ++j) m.args[j] = ctx.gpr(3 + j).u32;
  for (int j = 8; j < 13; ++j) m.args[j] = rex::ppc::StackArgU32(ctx, base, j + 1);
  m.r1 = ctx.r1.u32;
  m.float_mode = _mm_getcsr() & kFloatModeBits;
  return m;
}

// A region body that opens the shares of g_share_sizes one after another and takes sections
// until none is left in each.
void SectionsBody(PPCContext& ctx, uint8_t* base) {
  Member m = Seen(ctx, base);
  if (g_fault_off_caller && m.thread != g_caller) {
    throw rex::runtime::GuestFault("member fault", kBody);
  }
  for (int32_t sections : g_share_sizes) {
    rex::ppc::Call(ctx, base, sub_825B6310, sections);
    m.taken.emplace_back();
    for (int guard = 0; guard < 100; ++guard) {
      const uint32_t answer = rex::ppc::Call(ctx, base, sub_825B6270).u32();
      if (answer >= static_cast<uint32_t>(std::max(sections, 0))) {
        m.last.push_back(answer);
        break;
      }
      m.taken.back().push_back(answer);
    }
  }
  std::lock_guard hold(g_mutex);
  g_members.push_back(m);
}

std::mutex g_nested_mutex;
std::multiset<std::thread::id> g_outer_runs, g_inner_runs;
void InnerBody(PPCContext&, uint8_t*) {
  std::lock_guard hold(g_nested_mutex);
  g_inner_runs.insert(std::this_thread::get_id());
}
void OuterBody(PPCContext& ctx, uint8_t* base) {
  rex::ppc::Call(ctx, base, sub_825B7E48, 1u, 0u, kInnerBody);
  std::lock_guard hold(g_nested_mutex);
  g_outer_runs.insert(std::this_thread::get_id());
}

class ParallelSectionsTest : public GuestTest {
 protected:
  ParallelSectionsTest() {
    g_members.clear();
    g_outer_runs.clear();
    g_inner_runs.clear();
    g_share_sizes = {2};
    g_fault_off_caller = false;
    g_caller = std::this_thread::get_id();
    dispatcher().Replace(kBody, SectionsBody, "sections body");
    dispatcher().Replace(kInnerBody, InnerBody, "inner body");
  }
  ~ParallelSectionsTest() override { SetParallelTeamSize(0); }

  // The game's region: flag 1, 13 words, the body.
  void RunRegion(uint32_t flag = 1, uint32_t body = kBody) {
    rex::ppc::Call(ctx, base(), sub_825B7E48, flag, 13u, body, Word(0), Word(1), Word(2), Word(3),
                   Word(4), Word(5), Word(6), Word(7), Word(8), Word(9), Word(10), Word(11),
                   Word(12));
  }

  // Every share's sections were taken exactly once over all members, and every member ended
  // each share with the "none left" answer.
  void ExpectEverySectionOnce(const std::vector<Member>& members = g_members) {
    for (size_t s = 0; s < g_share_sizes.size(); ++s) {
      std::multiset<uint32_t> taken;
      for (const Member& m : members) {
        ASSERT_EQ(m.taken.size(), g_share_sizes.size());
        taken.insert(m.taken[s].begin(), m.taken[s].end());
        EXPECT_EQ(m.last[s], static_cast<uint32_t>(std::max(g_share_sizes[s], 2))) << "share " << s;
      }
      std::multiset<uint32_t> all;
      for (int32_t k = 0; k < g_share_sizes[s]; ++k) all.insert(static_cast<uint32_t>(k));
      EXPECT_EQ(taken, all) << "share " << s;
    }
  }
};

// Outside a region a thread's share is its own: each request answers the next section, then the
// section count (2 at least) as often as it is asked.
TEST_F(ParallelSectionsTest, ShareOutsideARegionHandsOutEachSectionOnceThenTheEndAnswer) {
  const struct {
    int32_t sections;
    std::vector<uint32_t> answers;
  } cases[] = {{2, {0, 1, 2, 2}}, {3, {0, 1, 2, 3, 3}}, {1, {0, 2, 2}}, {0, {2, 2}}, {-4, {2}}};
  for (const auto& c : cases) {
    rex::ppc::Call(ctx, base(), sub_825B6310, c.sections);
    std::vector<uint32_t> answers;
    for (size_t k = 0; k < c.answers.size(); ++k) {
      answers.push_back(rex::ppc::Call(ctx, base(), sub_825B6270).u32());
    }
    EXPECT_EQ(answers, c.answers) << c.sections << " sections";
  }
  // Opening again starts a fresh share.
  rex::ppc::Call(ctx, base(), sub_825B6310, 2);
  EXPECT_EQ(rex::ppc::Call(ctx, base(), sub_825B6270).u32(), 0u);

  // A thread that never opened a share has nothing to take.
  uint32_t answer = 0;
  std::thread([&] {
    PPCContext own = ctx;
    answer = rex::ppc::Call(own, base(), sub_825B6270).u32();
  }).join();
  EXPECT_EQ(answer, 2u);
}

TEST_F(ParallelSectionsTest, EveryTeamSizeRunsTheBodyOncePerThreadAndEachSectionOnce) {
  for (uint32_t team : {1u, 2u, 4u, 6u}) {
    SCOPED_TRACE(team);
    g_members.clear();
    SetParallelTeamSize(team);
    RunRegion();
    ASSERT_EQ(g_members.size(), team);
    ExpectEverySectionOnce();

    std::set<std::thread::id> threads;
    std::set<uint32_t> stacks;
    for (const Member& m : g_members) {
      threads.insert(m.thread);
      stacks.insert(m.r1 & ~0xFFFu);
      // The body gets the thirteen words last first: r3 = word 12 ... thirteenth = word 0.
      for (uint32_t j = 0; j < 13; ++j) EXPECT_EQ(m.args[j], Word(12 - j)) << "argument " << j;
    }
    EXPECT_EQ(threads.size(), team);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 1u);
    EXPECT_EQ(stacks.size(), team);  // a guest stack of its own for each member
  }
}

TEST_F(ParallelSectionsTest, ConsecutiveSharesAreSharedOutOneByOne) {
  g_share_sizes = {2, 5, 1};
  SetParallelTeamSize(4);
  for (int round = 0; round < 20; ++round) {
    g_members.clear();
    RunRegion();
    ASSERT_EQ(g_members.size(), 4u);
    ExpectEverySectionOnce();
  }
}

// Two guest threads start regions at the same time: each region's members share out that
// region's sections only, each member on a thread of its own.
TEST_F(ParallelSectionsTest, RegionsStartedFromTwoThreadsAtOnceKeepTheirSectionsApart) {
  SetParallelTeamSize(3);
  constexpr uint32_t kRounds = 40;
  const uint32_t stacks[2] = {Alloc(64 * 1024), Alloc(64 * 1024)};
  auto caller = [&](uint32_t id) {
    PPCContext own = ctx;
    own.r1.u64 = stacks[id] + 64 * 1024 - 0x100;
    for (uint32_t round = 0; round < kRounds; ++round) {
      // One argument word: the region's id, which the body receives in r3.
      rex::ppc::Call(own, base(), sub_825B7E48, 1u, 1u, kBody, (id << 16) | round);
    }
  };
  std::thread first(caller, 0), second(caller, 1);
  first.join();
  second.join();

  std::map<uint32_t, std::vector<Member>> by_region;
  for (const Member& m : g_members) by_region[m.args[0]].push_back(m);
  ASSERT_EQ(by_region.size(), 2 * kRounds);
  for (const auto& [region, members] : by_region) {
    SCOPED_TRACE(region);
    ASSERT_EQ(members.size(), 3u);
    ExpectEverySectionOnce(members);
    std::set<std::thread::id> threads;
    for (const Member& m : members) threads.insert(m.thread);
    EXPECT_EQ(threads.size(), 3u);
  }
}

TEST_F(ParallelSectionsTest, FlagZeroRunsTheBodyOnTheCallingThreadAlone) {
  SetParallelTeamSize(6);
  RunRegion(0);
  ASSERT_EQ(g_members.size(), 1u);
  EXPECT_EQ(g_members[0].thread, std::this_thread::get_id());
  EXPECT_EQ(g_members[0].taken[0], (std::vector<uint32_t>{0, 1}));
}

TEST_F(ParallelSectionsTest, RegionInsideARegionRunsOnEachMembersOwnThread) {
  dispatcher().Replace(kBody, OuterBody, "outer body");
  SetParallelTeamSize(3);
  RunRegion();
  // Each member ran the inner body once, on its own thread.
  EXPECT_EQ(g_inner_runs, g_outer_runs);
  EXPECT_EQ(std::set<std::thread::id>(g_outer_runs.begin(), g_outer_runs.end()).size(), 3u);
}

TEST_F(ParallelSectionsTest, MembersRunInTheCallersFloatMode) {
  SetParallelTeamSize(4);
  const uint32_t saved = _mm_getcsr();
  for (uint32_t mode : {kFloatModeBits, 0u, kFloatModeBits}) {
    g_members.clear();
    _mm_setcsr((saved & ~kFloatModeBits) | mode);
    RunRegion();
    _mm_setcsr(saved);
    ASSERT_EQ(g_members.size(), 4u);
    for (const Member& m : g_members) EXPECT_EQ(m.float_mode, mode);
  }
}

TEST_F(ParallelSectionsTest, FaultOfAMemberReachesTheCallerAfterEveryMemberEnded) {
  SetParallelTeamSize(3);
  g_fault_off_caller = true;
  EXPECT_THROW(RunRegion(), rex::runtime::GuestFault);
  ASSERT_EQ(g_members.size(), 1u);  // the caller's run finished before the fault was raised
  EXPECT_EQ(g_members[0].thread, std::this_thread::get_id());

  // The team is whole again for the next region.
  g_fault_off_caller = false;
  g_members.clear();
  RunRegion();
  EXPECT_EQ(g_members.size(), 3u);
  ExpectEverySectionOnce();
}

TEST_F(ParallelSectionsTest, RegionWithTooManyWordsDoesNotRun) {
  rex::ppc::Call(ctx, base(), sub_825B7E48, 1u, 65u, kBody);
  EXPECT_TRUE(g_members.empty());
}

}  // namespace
