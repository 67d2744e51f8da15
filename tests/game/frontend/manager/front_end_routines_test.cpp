// The front-end service table and the small front-end routines: services created once, the race
// set-up by kind, component activation records, the music switch, the lobby connection step and
// the movie dialog query.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kTable = 0x82A555C8;
constexpr uint32_t kSetup = 0x82A52D50;
constexpr uint32_t kGame = 0x828465E0;

class ServiceTableTest : public GuestTest {
 protected:
  ServiceTableTest() {
    for (uint32_t i = 0; i < 28; ++i) PlaceU32(kTable + 4 * i, 0);
    PlaceU32(0x82D39804, 0x83000000);
  }
  uint32_t next = 0x83100000;
  GuestDouble allocate{0x8242B338, [this](PPCContext& c, uint8_t*) {
                         c.r3.u64 = next;
                         if (next) next += 16;
                       }};
  GuestDouble publish{0x824271A0};
  GuestDouble make13{0x821AAB28};
  GuestDouble make27{0x821AAE98};
};

TEST_F(ServiceTableTest, ServicesAreCreatedAndPublishedOnce) {
  const uint32_t s = Call(ctx, base(), sub_821FBF68, kTable, 13u).u32();
  EXPECT_EQ(s, 0x83100000u);
  EXPECT_EQ(U32(kTable + 52), s);
  EXPECT_EQ(U32(0x82D398E4), 16u);
  EXPECT_EQ(allocate.calls()[0].u32(3), 0x83000000u);
  EXPECT_EQ(allocate.calls()[0].u32(4), 16u);
  EXPECT_EQ(make13.calls()[0].u32(3), s);
  EXPECT_EQ(publish.calls()[0].u32(3), s);
  EXPECT_EQ(Call(ctx, base(), sub_821FBF68, kTable, 13u).u32(), s);
  EXPECT_EQ(Call(ctx, base(), sub_821FBF68, kTable, 27u).u32(), 0x83100010u);
  EXPECT_EQ(make13.count(), 1u);
  EXPECT_EQ(publish.count(), 2u);
}

TEST_F(ServiceTableTest, IndexTenIndexesPastTheTableAndFailedAllocationsGiveNothing) {
  EXPECT_EQ(Call(ctx, base(), sub_821FBF68, kTable, 10u).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_821FBF68, kTable, 28u).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_821FBF68, kTable, 0xFFFFFFFFu).u32(), 0u);
  EXPECT_EQ(allocate.count(), 0u);
  next = 0;
  EXPECT_EQ(Call(ctx, base(), sub_821FBF68, kTable, 13u).u32(), 0u);
  EXPECT_EQ(U32(kTable + 52), 0u);
  EXPECT_EQ(make13.count(), 0u);
  EXPECT_EQ(publish.count(), 0u);
}

class FrontEndRoutineTest : public GuestTest {};

TEST_F(FrontEndRoutineTest, RaceSetUpRunsTheRoutineOfTheKindAndInstallsItsMode) {
  struct Case {
    uint32_t kind, second, routine;
  };
  const Case cases[] = {{0, 0, 0x821FDC20}, {1, 0, 0x821FE188}, {2, 2, 0x821F7B58},
                        {2, 4, 0x821F7B58}, {2, 3, 0x821F7810}, {3, 0, 0x82201220},
                        {4, 0, 0x821F7D90}, {5, 0, 0}};
  const uint32_t mode = 0x8287C6E8;
  PlaceU32(mode + 8, 0x82500040);
  std::vector<uint32_t> called;
  std::vector<std::unique_ptr<GuestDouble>> routines;
  for (uint32_t a :
       {0x821FDC20u, 0x821FE188u, 0x821F7B58u, 0x821F7810u, 0x82201220u, 0x821F7D90u}) {
    routines.push_back(
        std::make_unique<GuestDouble>(a, [&called, a, mode](PPCContext& c, uint8_t*) {
          EXPECT_EQ(c.r3.u32, kSetup);
          called.push_back(a);
          c.r3.u64 = mode;
        }));
  }
  GuestDouble install(0x820FE900);
  GuestDouble switch_mode(0x8210AE30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 10 + c.second);
    called.clear();
    const size_t installs = install.count();
    PlaceU32(kSetup + 316, c.kind);
    PlaceU32(kSetup + 324, c.second);
    Call(ctx, base(), sub_82203578, kSetup);
    if (c.routine == 0) {
      EXPECT_TRUE(called.empty());
      EXPECT_EQ(install.count(), installs);
      continue;
    }
    EXPECT_EQ(called, std::vector<uint32_t>{c.routine});
    EXPECT_EQ(install.calls().back().u32(3), 0x82500040u);
    EXPECT_EQ(install.calls().back().u32(4), mode);
    EXPECT_EQ(switch_mode.calls().back().u32(3), kGame);
    EXPECT_EQ(switch_mode.calls().back().u32(4), mode);
  }
}

TEST_F(FrontEndRoutineTest, ActivationRecordTakesItsNinthValueFromTheStackAndSwitches) {
  const uint32_t rec = 0x825F7130;
  {
    rex::ppc::GuestStackFrame frame(ctx, base(), 0, 1);
    PlaceU32(frame.outgoing_arg(9), 0xDEADBEEF);
    PlaceU32(frame.outgoing_arg(9) + 4, 44);
    ctx.r3.u64 = rec;
    ctx.r4.u64 = 0x94413E560E367D57ull;
    ctx.r5.u64 = 3;
    ctx.r6.u64 = 30;
    ctx.r7.u64 = 0x105;  // the small number is a byte
    ctx.r8.u64 = 0x82010000;
    ctx.r9.u64 = 0;
    ctx.r10.u64 = 1;
    sub_822038C8(ctx, base());
  }
  EXPECT_EQ(rex::LoadU64(base(), rec + 8), 0x94413E560E367D57ull);
  EXPECT_EQ(U32(rec + 16), 3u);
  EXPECT_EQ(U32(rec + 20), 30u);
  EXPECT_EQ(U32(rec + 24), 44u);
  EXPECT_EQ(U32(rec + 28), 0x82010000u);
  EXPECT_EQ(U32(rec + 32), 0u);
  EXPECT_EQ(U8(rec + 36), 1);
  EXPECT_EQ(U8(rec + 37), 5);

  GuestDouble switch_component(0x820A38E8, [](PPCContext& c, uint8_t*) { c.r3.u64 = 9; });
  GuestDouble race_setup(0x82203578);
  EXPECT_EQ(Call(ctx, base(), sub_82203910, rec).u32(), 9u);
  EXPECT_EQ(race_setup.calls()[0].u32(3), kSetup);
  const auto& sw = switch_component.calls()[0];
  EXPECT_EQ(sw.u32(3), 0x82A59E98u);
  EXPECT_EQ(sw.arg(4), 0x94413E560E367D57ull);
  EXPECT_EQ(sw.u32(5), 3u);
  EXPECT_EQ(sw.u32(6), 1u);
}

TEST_F(FrontEndRoutineTest, LobbyConnectionStep) {
  struct Case {
    uint32_t connection, step, finished;
    uint8_t busy;
    uint32_t result, pending_runs;
  };
  const Case cases[] = {{0, 6, 0, 0, 8, 0},
                        {0x82500000, 3, 1, 0, 7, 0},
                        {0x82500000, 6, 0, 0, 6, 1},
                        {0x82500000, 6, 0, 1, 6, 0},
                        {0x82500000, 4, 0, 0, 4, 0}};
  const uint32_t link = 0x82600000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    PlaceU32(link + 8, c.connection);
    PlaceU8(link + 3340, c.busy);
    GuestDouble step(0x82408DA8, [&](PPCContext& x, uint8_t*) { x.r3.u64 = c.step; });
    GuestDouble done(0x82408D80, [&](PPCContext& x, uint8_t*) { x.r3.u64 = c.finished; });
    GuestDouble pending(0x82361368);
    EXPECT_EQ(Call(ctx, base(), sub_822037C0, link).u32(), c.result);
    EXPECT_EQ(pending.count(), c.pending_runs);
    if (c.connection == 0) {
      EXPECT_EQ(step.count(), 0u);
    }
    if (c.connection != 0) {
      EXPECT_EQ(done.calls()[0].u32(4), c.step);
    }
  }
}

TEST_F(FrontEndRoutineTest, MovieDialogQueryPassesTheDefaultTextForUnsetTexts) {
  const uint32_t owner = 0x82600000, rec = 0x82600100;
  PlaceU32(owner + 32, rec);
  PlaceU32(rec + 28, 0);
  PlaceU32(rec + 32, 0);
  PlaceU8(rec + 36, 1);
  PlaceU8(rec + 37, 12);
  PlaceBytes(0x8200FCF8, "true", 5);
  PlaceBytes(0x8200FCF0, "false", 6);
  PlaceBytes(0x82013424, "%d", 3);
  std::vector<std::string> args;
  std::string answer = "true";
  GuestDouble script(0x82427C40, [&](PPCContext& c, uint8_t* b) {
    for (int r = 7; r <= 10; ++r)
      args.push_back(r == 10 ? reinterpret_cast<const char*>(rex::GuestToHost(b, c.gpr(r).u32))
                             : std::to_string(c.gpr(r).u32));
    EXPECT_EQ(c.r3.u32, 0x82033D34u);
    EXPECT_EQ(c.r5.u32, 0x8200FCD4u);
    EXPECT_EQ(c.r6.u32, 4u);
    std::memcpy(rex::GuestToHost(b, c.r4.u32), answer.c_str(), answer.size() + 1);
  });
  EXPECT_EQ(Call(ctx, base(), sub_82203960, owner).u32(), 1u);
  const std::string def = std::to_string(0x82010E58u);
  EXPECT_EQ(args, (std::vector<std::string>{def, def, std::to_string(0x8200FCF8u), "12"}));
  answer = "false";
  EXPECT_EQ(Call(ctx, base(), sub_82203960, owner).u32(), 0u);
}

TEST_F(FrontEndRoutineTest, MusicSwitchResumesOnlyOnAChangedResumableState) {
  struct Case {
    uint32_t kept, state;
    bool resumed;
  };
  const Case cases[] = {{1, 1, false}, {1, 2, true}, {3, 2, false}};
  const uint32_t player = 0x8268748C;
  for (const Case& c : cases) {
    PlaceU32(player + 776, c.kept);
    GuestDouble state(0x822ADD28, [&](PPCContext& x, uint8_t*) { x.r3.u64 = c.state; });
    GuestDouble resume(0x822ADE70);
    GuestDouble pause(0x822ADD90);
    Call(ctx, base(), sub_822036F0, player, 14u);
    EXPECT_EQ(U32(player + 768), 14u);
    EXPECT_EQ(U32(player + 780), 2u);
    EXPECT_EQ(U32(player + 776), c.state);
    EXPECT_EQ(resume.count(), c.resumed ? 1u : 0u);
    EXPECT_EQ(pause.count(), 1u);
  }
}

TEST_F(FrontEndRoutineTest, ModeTextBoxAndMenuListTexts) {
  const uint32_t manager = 0x82A528B0;
  PlaceBytes(0x82010E58, "none", 5);
  PlaceBytes(manager + 956, "none", 5);
  PlaceU32(manager + 596, 5);
  GuestDouble queue(0x821F6AF0);
  Call(ctx, base(), sub_821FD698, manager);
  ASSERT_EQ(queue.count(), 1u);
  EXPECT_EQ(queue.calls()[0].u32(3), manager);
  EXPECT_EQ(queue.calls()[0].u32(4), 4u);
  EXPECT_EQ(queue.calls()[0].u32(5), 16u);
  EXPECT_EQ(U32(manager + 596), 0u);
  EXPECT_EQ(U8(manager + 1052), 1);

  // A box of half sizes (3, 2) around (10, 20).
  PlaceF32(0x82039420, 3.0f);
  PlaceF32(0x82039424, 2.0f);
  PlaceF32(0x82600000, 10.0f);
  PlaceF32(0x82600004, 20.0f);
  GuestDouble box(0x82144A48, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  EXPECT_EQ(Call(ctx, base(), sub_82203760, 0x82610000u, 0x82600000u).u32(), 1u);
  const auto& b = box.calls()[0];
  EXPECT_EQ(b.u32(3), 0x82610000u);
  EXPECT_EQ(F32(b.u32(4)), 7.0f);
  EXPECT_EQ(F32(b.u32(4) + 4), 18.0f);
  EXPECT_EQ(F32(b.u32(5)), 13.0f);
  EXPECT_EQ(F32(b.u32(5) + 4), 22.0f);

  // Eleven records: the value of entry k of the owner's list, then its text in UTF-8.
  const uint32_t list = 0x82620000, out = 0x82630000;
  PlaceU32(0x82879680 + 12, list);
  for (uint32_t k = 0; k < 11; ++k) {
    PlaceU32(0x825F7428 + 4 * k, 0x82640000 + k);
    PlaceU32(list + 24 * k + 12, 100 + k);
  }
  GuestDouble lookup(0x8210FCF8, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 + 0x10000; });
  GuestDouble convert(0x82361BD8);
  Call(ctx, base(), sub_821FD0C0, 0u, out);
  ASSERT_EQ(convert.count(), 11u);
  for (uint32_t k = 0; k < 11; ++k) {
    EXPECT_EQ(U32(out + 68 * k), 100 + k);
    EXPECT_EQ(convert.calls()[k].u32(3), 0x82650000u + k);
    EXPECT_EQ(convert.calls()[k].u32(4), out + 68 * k + 4);
    EXPECT_EQ(convert.calls()[k].u32(5), 64u);
  }
}

}  // namespace
