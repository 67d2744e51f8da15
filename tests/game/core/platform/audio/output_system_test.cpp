// The output system: audio memory arenas, stream files, start, reset, pause and resume with the
// stream player table and the listener list, the output start-up, listeners and the cone test.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio_test_support.h"
#include "rex/memory/be.h"
#include "sdk/audio/audio_library.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using audio_test::PlaceClassTable;
using audio_test::StandInLibrary;
using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

class AudioMemoryTest : public GuestTest {
 protected:
  uint32_t Allocate(uint32_t memory, uint32_t size, uint32_t child) {
    ctx.r3.u64 = memory;
    ctx.r4.u64 = size;
    ctx.r5.u64 = child;
    sub_82349388(ctx, base());
    return ctx.r3.u32;
  }
};

TEST_F(AudioMemoryTest, TheBlockIsCarvedIntoTwoChildrenThatHandOutAlignedPieces) {
  const uint32_t memory = Alloc(88);
  const uint32_t block = 0x40000100;  // not aligned: the first child starts at the next 2048
  ctx.r3.u64 = memory;
  ctx.r4.u64 = block;
  ctx.r5.u64 = 0x10000;
  ctx.r6.u64 = 0x4000;
  ctx.r7.u64 = 0x8000;
  ctx.r8.u64 = 2048;
  sub_8234C908(ctx, base());
  const uint32_t first = 0x40000800, second = 0x40004800;
  EXPECT_EQ(U32(memory + 28 + 8), first);
  EXPECT_EQ(U32(memory + 28 + 12), first + 0x4000);
  EXPECT_EQ(U32(memory + 56 + 8), second);
  EXPECT_EQ(U32(memory + 56 + 12), second + 0x8000);
  EXPECT_EQ(U32(memory + 56 + 20), 2048u);
  EXPECT_EQ(U8(memory + 56), 1);
  EXPECT_EQ(U32(memory + 16), second + 0x8000);  // the parent's cursor
  EXPECT_EQ(U32(memory + 84), 0u);

  // Exactly the rest fits; one byte more fails, and so does everything after.
  EXPECT_EQ(Allocate(memory, 0x1000, 0), first);
  EXPECT_EQ(Allocate(memory, 0x3000, 0), first + 0x1000);
  EXPECT_EQ(U32(memory + 28 + 24), first + 0x1000);
  EXPECT_EQ(Allocate(memory, 1, 0), 0u);
  EXPECT_EQ(U32(memory + 28 + 24), 0u);
  EXPECT_EQ(Allocate(memory, 0, 0), 0u);
  EXPECT_EQ(Allocate(memory, 10, 1), second);
  EXPECT_EQ(Allocate(memory, 10, 1), second + 2048);
  EXPECT_EQ(Allocate(memory, 10, 2), 0u);

  // A child that does not fit the block starts at 0 and hands out nothing.
  ctx.r3.u64 = memory;
  ctx.r4.u64 = block;
  ctx.r5.u64 = 0x10000;
  ctx.r6.u64 = 0x4000;
  ctx.r7.u64 = 0x10000;
  ctx.r8.u64 = 2048;
  sub_8234C908(ctx, base());
  EXPECT_EQ(U32(memory + 56 + 8), 0u);
  EXPECT_EQ(Allocate(memory, 16, 1), 0u);
}

TEST_F(AudioMemoryTest, TheCheckErasesTheSecondChildInStateOne) {
  const uint32_t memory = Alloc(88), area = Alloc(64);
  PlaceU32(memory + 56 + 8, area);
  PlaceU32(memory + 56 + 12, area + 32);
  const struct {
    uint32_t state, result;
    bool erases;
  } cases[] = {{0, 1, false}, {1, 1, true}, {2, 1, false}, {3, 0, false}, {9, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    PlaceU32(area, 0);
    PlaceU32(memory + 56 + 16, area + 24);
    PlaceU32(memory + 84, c.state);
    ctx.r3.u64 = memory;
    sub_8234CA08(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.result);
    EXPECT_EQ(U32(area), c.erases ? 0xFFFFFFFFu : 0u);
    EXPECT_EQ(U32(memory + 56 + 16), c.erases ? area : area + 24);
    EXPECT_EQ(U32(area + 32), 0u);
    EXPECT_EQ(U32(memory + 84), c.state);
  }
}

TEST_F(AudioMemoryTest, AStreamFileSeeksOnlyForTheFirstReadAfterASeek) {
  const uint32_t file = Alloc(32), device = Alloc(4), handle = Alloc(8), table = Alloc(32);
  PlaceClassTable(base(), table, 0x82500800, 8);
  PlaceU32(handle, table);
  PlaceU32(device, 0xDE71CE00);
  GuestDouble open(0x82362500, [&](PPCContext& c, uint8_t*) { SetResult(c, handle); });
  GuestDouble release(0x82500804);
  GuestDouble read(0x82500808);
  GuestDouble seek(0x82500810);
  ctx.r3.u64 = file;
  ctx.r4.u64 = device;
  sub_82349420(ctx, base());
  EXPECT_EQ(U32(file + 4), 4u);
  EXPECT_EQ(U32(file + 12), 0xDE71CE00u);
  ctx.r3.u64 = file;
  ctx.r4.u64 = 0x82001000;
  sub_82349448(ctx, base());
  EXPECT_EQ(ctx.r3.u32, handle);
  EXPECT_EQ(open.calls()[0].u32(3), 0xDE71CE00u);
  EXPECT_EQ(open.calls()[0].u32(4), 0x82001000u);
  EXPECT_EQ(open.calls()[0].u32(5), 17u);
  EXPECT_EQ(U32(file + 8), handle);
  EXPECT_EQ(U32(file + 4), 0u);
  ctx.r3.u64 = file;
  ctx.r4.u64 = 0x1800;
  sub_82349600(ctx, base());
  for (int i = 0; i < 2; ++i) {
    ctx.r3.u64 = file;
    ctx.r4.u64 = 0x50000000 + i;
    ctx.r5.u64 = 0x200;
    sub_82349578(ctx, base());
  }
  ASSERT_EQ(seek.count(), 1u);
  EXPECT_EQ(seek.calls()[0].u32(4), 0x1800u);
  EXPECT_EQ(seek.calls()[0].u32(5), 0u);
  EXPECT_EQ(U32(file + 24), 0x50000000u);  // the read that waits for the seek
  EXPECT_EQ(U32(file + 20), 0x200u);
  ASSERT_EQ(read.count(), 1u);
  EXPECT_EQ(read.calls()[0].u32(4), 0x50000001u);
  EXPECT_EQ(U32(file + 4), 1u);
  ctx.r3.u64 = file;
  sub_82349490(ctx, base());
  EXPECT_EQ(release.calls()[0].u32(3), handle);
  EXPECT_EQ(U32(file + 8), 0u);
  EXPECT_EQ(U32(file + 4), 4u);
}

// Output system layout.
constexpr uint32_t kSystemSize = 599232;
constexpr uint32_t kPool = 334920, kUpdaterList = 516292, kTable = 516308, kMode = 516444,
                   kPausedByte = 516450, kOpenBanks = 8 + 334852;

class OutputSystemTest : public GuestTest {
 protected:
  OutputSystemTest() {
    system = Alloc(kSystemSize);
    const uint32_t system_table = Alloc(32), pool_table = Alloc(32), player_table = Alloc(32),
                   listener_table = Alloc(32);
    PlaceClassTable(base(), system_table, 0x82500900, 8);
    PlaceClassTable(base(), pool_table, 0x82500A00, 8);
    PlaceClassTable(base(), player_table, 0x82500B00, 8);
    PlaceClassTable(base(), listener_table, 0x82500C00, 8);
    PlaceU32(system, system_table);
    PlaceU32(system + kPool, pool_table);
    for (uint32_t i = 0; i < 3; ++i) {
      players[i] = Alloc(16);
      PlaceU32(players[i], player_table);
      listeners[i] = Alloc(16);
      PlaceU32(listeners[i], listener_table);
    }
  }
  void Register(uint32_t object) {
    ctx.r3.u64 = system + kTable;
    ctx.r4.u64 = object;
    ctx.r5.u64 = 0;
    sub_82348830(ctx, base());
  }
  void Call(void (*f)(PPCContext&, uint8_t*)) {
    ctx.r3.u64 = system;
    f(ctx, base());
  }
  uint32_t system = 0;
  uint32_t players[3] = {}, listeners[3] = {};
  std::vector<std::string> events;
  GuestDouble system_stop{0x82500910, [this](PPCContext&, uint8_t*) { events.push_back("s4"); }};
  GuestDouble system_last{0x82500914, [this](PPCContext& c, uint8_t*) {
                            events.push_back("s5");
                            SetResult(c, 0x55);
                          }};
  GuestDouble pool_stop{0x82500A04, [this](PPCContext&, uint8_t*) { events.push_back("stop"); }};
  GuestDouble pool_pause{0x82500A08, [this](PPCContext& c, uint8_t*) {
                           events.push_back("pause " + std::to_string(c.r4.u8));
                         }};
  GuestDouble player_stop{0x82500B14};
  GuestDouble player_pause{0x82500B18};
  GuestDouble listener_stop{0x82500C04};
  GuestDouble listener_update{0x82500C08};
};

TEST_F(OutputSystemTest, PauseAndResumeReachTheActiveStreamPlayers) {
  for (uint32_t p : players) Register(p);
  EXPECT_EQ(U32(system + kTable + 16), players[2]);
  PlaceU8(system + kTable + 5, 1);       // player 0 active
  PlaceU8(system + kTable + 16 + 5, 1);  // player 2 active
  Call(sub_8234C7C0);
  Call(sub_8234C7C0);
  Call(sub_8234C828);
  EXPECT_EQ(events, (std::vector<std::string>{"pause 1", "pause 1", "pause 0"}));
  ASSERT_EQ(player_pause.count(), 6u);
  const uint32_t expected[] = {players[0], players[2], players[0],
                               players[2], players[0], players[2]};
  const uint32_t flags[] = {1, 1, 1, 1, 0, 0};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(player_pause.calls()[i].u32(3), expected[i]);
    EXPECT_EQ(player_pause.calls()[i].r[4] & 0xFF, flags[i]);
  }
  EXPECT_EQ(U8(system + kPausedByte), 0);
  Call(sub_82348620);
  EXPECT_EQ(ctx.r3.u32, 0u);
  // A full table takes no more.
  for (uint32_t i = 3; i < 16; ++i) Register(0x8300 + i);
  Register(0x9999);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_NE(U32(system + kTable + 8 * i), 0x9999u);
}

TEST_F(OutputSystemTest, StartResetAndStop) {
  Call(sub_8234C720);
  EXPECT_EQ(ctx.r3.u32, 1u);
  EXPECT_EQ(U32(system + kOpenBanks), 64u);
  EXPECT_EQ(U32(system + kMode), 28u);
  // Stop: system slot 4, every sound, the active players, then system slot 5's answer.
  Register(players[0]);
  Register(players[1]);
  PlaceU8(system + kTable + 8 + 5, 1);
  Call(sub_8234C890);
  EXPECT_EQ(ctx.r3.u32, 0x55u);
  EXPECT_EQ(events, (std::vector<std::string>{"s4", "stop", "s5"}));
  ASSERT_EQ(player_stop.count(), 1u);
  EXPECT_EQ(player_stop.calls()[0].u32(3), players[1]);
  // Reset: sounds stop, banks close, the listeners stop and the list empties.
  PlaceU32(system + kUpdaterList + 4, listeners[0]);
  PlaceU32(system + kUpdaterList + 8, 0);
  PlaceU32(system + kUpdaterList + 12, 2);
  events.clear();
  Call(sub_8234C750);
  EXPECT_EQ(events, std::vector<std::string>{"stop"});
  EXPECT_EQ(U32(system + kOpenBanks), 0u);
  EXPECT_EQ(listener_stop.count(), 1u);
  EXPECT_EQ(U32(system + kUpdaterList + 12), 0u);
  EXPECT_EQ(U32(system + kMode), 56u);
}

TEST_F(OutputSystemTest, TheListenerListUpdatesItsElementsWithTheFrameTime) {
  const uint32_t list = system + kUpdaterList;
  for (uint32_t i = 0; i < 2; ++i) {
    ctx.r3.u64 = list;
    ctx.r4.u64 = i;
    ctx.r5.u64 = listeners[i];
    sub_823497B8(ctx, base());
  }
  EXPECT_EQ(U32(list + 12), 0u);  // storing does not count
  PlaceU32(list + 12, 2);
  ctx.r3.u64 = list;
  ctx.f1.f64 = 0.0625;
  sub_823483F8(ctx, base());
  ASSERT_EQ(listener_update.count(), 2u);
  EXPECT_EQ(listener_update.calls()[1].u32(3), listeners[1]);
  EXPECT_EQ(listener_update.calls()[1].f[1], 0.0625);
  ctx.r3.u64 = list;
  sub_823484C8(ctx, base());
  EXPECT_EQ(U32(list + 4), 0u);
  EXPECT_EQ(U32(list + 12), 2u);
  ctx.r3.u64 = list;
  sub_823483F8(ctx, base());  // emptied elements are passed over
  EXPECT_EQ(listener_update.count(), 2u);
}

// The console's speaker configuration as the start-up reads it.
uint32_t g_speaker_config = 0;
void SpeakerConfig(PPCContext& ctx, uint8_t* base) {
  rex::StoreU32(base, ctx.r3.u32, g_speaker_config);
  ctx.r3.u64 = 0;
}

TEST_F(OutputSystemTest, StartUpFixesTheChannelsAndSeedsTheGeneratorFromTheClock) {
  GuestDouble pool_setup(0x8234FED0);
  GuestDouble bank_setup(0x8234C0B8);
  GuestDouble processing(0x82565220);
  GuestDouble effect(0x82585070);
  GuestDouble clock(0x82360F70, [](PPCContext& c, uint8_t* b) {
    const uint16_t fields[8] = {2026, 12, 5, 18, 2, 47, 30, 500};
    for (int i = 0; i < 8; ++i) rex::StoreU16(b, c.r3.u32 + 2 * i, fields[i]);
  });
  PlaceF32(0x820459DC, 0.3125f);
  const uint32_t settings = Alloc(32);
  PlaceU32(settings, 0xD0D0);
  PlaceU32(settings + 8, 0x5E77);
  const struct {
    uint32_t config;
    uint8_t channels;
    uint32_t mask;
  } cases[] = {{0x10000, 6, 0x3F}, {0x0FFFF, 2, 0x3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    auto* previous = __override__XAudioGetSpeakerConfig;
    g_speaker_config = c.config;
    __override__XAudioGetSpeakerConfig = SpeakerConfig;
    PlaceU32(system + kTable, 0x1234);
    PlaceU8(system + kPausedByte, 1);
    ctx.r3.u64 = system;
    ctx.r4.u64 = settings;
    sub_823506D0(ctx, base());
    __override__XAudioGetSpeakerConfig = previous;
    EXPECT_EQ(U8(0x82D13328), c.channels);
    const uint32_t record = processing.calls().back().u32(3);
    EXPECT_EQ(U8(record), c.channels);
    EXPECT_EQ(U32(record + 4), 0x820702C0u);
    EXPECT_EQ(U32(record + 8), 0u);
    EXPECT_EQ(effect.calls().back().u32(3), c.mask);
    EXPECT_EQ(effect.calls().back().f[1], 0.3125);
    EXPECT_EQ(U32(0x82D13460), 0xD0D0u);
    EXPECT_EQ(U8(0x82D13464), 1);
    EXPECT_EQ(pool_setup.calls().back().u32(3), system + kPool);
    EXPECT_EQ(pool_setup.calls().back().u32(4), settings + 4);
    EXPECT_EQ(bank_setup.calls().back().u32(3), system + 8);
    EXPECT_EQ(bank_setup.calls().back().u32(4), settings + 12);
    EXPECT_EQ(U32(system + kTable), 0u);
    EXPECT_EQ(U32(system + 516436), 0x5E77u);
    // ((5 * 60 + 18) * 60 + 2) * 60 + 47 = 1144967.
    EXPECT_EQ(U32(0x82D13324), 1144967u);
    EXPECT_EQ(U32(0x82D13320), ~1144967u);
    EXPECT_EQ(U32(system + kMode), 1u);
    EXPECT_EQ(U8(system + kPausedByte), 0);
  }
}

class ListenerTest : public GuestTest {
 protected:
  ListenerTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    listener = Alloc(192);
    const uint32_t table = Alloc(16);
    PlaceClassTable(base(), table, 0x82500E00, 4);
    PlaceU32(listener, table);
  }
  uint32_t listener = 0;
  GuestDouble update{0x82500E08};
};

TEST_F(ListenerTest, ResetAndConversionToTheLibrarysFrame) {
  for (uint32_t i = 16; i < 192; i += 4) PlaceF32(listener + i, 9.0f);
  ctx.r3.u64 = listener;
  sub_823481D8(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 1u);
  EXPECT_EQ(update.calls()[0].f[1], 0.0);
  EXPECT_EQ(F32(listener + 36), 1.0f);   // top y
  EXPECT_EQ(F32(listener + 56), 1.0f);   // front z
  EXPECT_EQ(F32(listener + 44), 9.0f);   // fourth words stay
  EXPECT_EQ(F32(listener + 136), 9.0f);  // the library's frame keeps its old contents
  PlaceVec3(listener + 64, 1.0f, 2.0f, 3.0f);
  PlaceVec3(listener + 80, -4.0f, 5.0f, 6.0f);
  ctx.r3.u64 = listener;
  ctx.f1.f64 = 12.5;
  sub_82349740(ctx, base());
  EXPECT_EQ(F32(listener + 16), 12.5f);
  const struct {
    uint32_t at;
    float x, y, z;
  } expected[] = {{112, 0, -0.0f, 1}, {124, 0, -1, 0}, {136, 1, -2, 3}, {148, -4, -5, 6}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.at);
    EXPECT_EQ(F32(listener + e.at), e.x);
    EXPECT_EQ(F32(listener + e.at + 4), e.y);
    EXPECT_EQ(F32(listener + e.at + 8), e.z);
  }
}

TEST_F(ListenerTest, MovingAListenerKeepsItsStepAndEstimatesItsVelocity) {
  PlaceF32(0x8200ED28, -0.01f);
  PlaceF32(0x82045978, 0.01f);
  PlaceF32(0x82045990, 50.0f);
  PlaceVec3(listener + 64, 1.0f, 1.0f, 1.0f);
  PlaceU32(listener + 76, 0x12345678);
  PlaceF32(listener + 16, 2.0f);
  const uint32_t to = Alloc(16);
  PlaceVec3(to, 2.0f, 1.5f, 0.0f);
  PlaceU32(to + 12, 0xABCDEF01);
  ctx.r3.u64 = listener;
  ctx.r4.u64 = to;
  ctx.r6.u64 = 1;
  ctx.f1.f64 = 2.5;  // half a second after the last conversion
  sub_8234C3F0(ctx, base());
  EXPECT_EQ(F32(listener + 96), 1.0f);
  EXPECT_EQ(F32(listener + 100), 0.5f);
  EXPECT_EQ(F32(listener + 104), -1.0f);
  EXPECT_EQ(F32(listener + 80), 2.0f);
  EXPECT_EQ(F32(listener + 84), 1.0f);
  EXPECT_EQ(F32(listener + 88), -2.0f);
  EXPECT_EQ(U32(listener + 92), 0x12345678u);  // the old position's fourth word
  EXPECT_EQ(U32(listener + 76), 0xABCDEF01u);  // the whole new position
  // A jump too large for the limit leaves the velocity; a short time leaves it too.
  PlaceVec3(to, 100.0f, 1.5f, 0.0f);
  ctx.r3.u64 = listener;
  ctx.r4.u64 = to;
  ctx.r6.u64 = 1;
  ctx.f1.f64 = 2.5;
  sub_8234C3F0(ctx, base());
  EXPECT_EQ(F32(listener + 80), 2.0f);
  PlaceVec3(to, 101.0f, 1.5f, 0.0f);
  ctx.r3.u64 = listener;
  ctx.r4.u64 = to;
  ctx.r6.u64 = 1;
  ctx.f1.f64 = 2.005;
  sub_8234C3F0(ctx, base());
  EXPECT_EQ(F32(listener + 80), 2.0f);
  EXPECT_EQ(F32(listener + 96), 1.0f);  // the step is kept all the same
}

TEST_F(ListenerTest, ConeTest) {
  PlaceF32(0x82011800, 0.0001f);
  PlaceF64(0x8200ED18, 1.0);
  PlaceF64(0x8200ED20, 0.5);
  PlaceF32(0x8200D098, -1.0f);
  PlaceF64(0x8200ED30, -1.0);
  PlaceF32(0x8204596C, 57.29578f);  // degrees
  PlaceVec3(listener + 64, 0, 0, 0);
  PlaceVec3(listener + 48, 0, 0, 2.0f);
  const struct {
    float x, y, z, limit;
    uint32_t inside;
  } cases[] = {
      {0, 0, 0, 1.0f, 1},                          // at the position
      {0, 0, 5, 10.0f, 1},                         // straight ahead
      {5, 0, 5, 44.0f, 0},                         // 45 degrees off
      {5, 0, 5, 46.0f, 1}, {0, 0, -5, 179.0f, 0},  // behind
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    const uint32_t p = Alloc(16);
    PlaceVec3(p, c.x, c.y, c.z);
    ctx.r3.u64 = listener;
    ctx.r4.u64 = p;
    ctx.f1.f64 = c.limit;
    sub_8234C480(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.inside);
  }
}

TEST_F(OutputSystemTest, TheFrameUpdateStepsPlayersThenThePoolThenTheListeners) {
  CallOrder order;
  GuestDouble step(0x8234FC98, order.Recorder("player"));
  GuestDouble pass(0x82500A00, order.Recorder("pool"));
  GuestDouble list_update(0x823483F8, order.Recorder("listeners"));
  Register(players[0]);
  Register(players[1]);
  PlaceU8(system + kTable + 8 + 5, 1);
  ctx.r3.u64 = system;
  ctx.f1.f64 = 1.0;
  ctx.f2.f64 = 2.0;
  ctx.f3.f64 = 3.0;
  ctx.f4.f64 = 4.0;
  ctx.f5.f64 = 5.0;
  sub_82350A28(ctx, base());
  EXPECT_EQ(order.names, (std::vector<std::string>{"player", "pool", "listeners"}));
  EXPECT_EQ(step.calls()[0].u32(3), players[1]);
  EXPECT_EQ(pass.calls()[0].u32(3), system + kPool);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(pass.calls()[0].f[i], i);
  EXPECT_EQ(list_update.calls()[0].u32(3), system + kUpdaterList);
  EXPECT_EQ(list_update.calls()[0].f[1], 3.0);
}

TEST_F(OutputSystemTest, BankManagerSetUpAndTheArenaChoice) {
  PlaceU32(0x82D13460, 0xDE71CE00);
  PlaceBytes(0x82013410, "%sSound/", 9);
  PlaceBytes(0x82010E58, "", 1);
  const uint32_t manager = system + 8, memory_word = Alloc(4), memory = Alloc(88);
  PlaceU32(memory_word, memory);
  for (uint32_t j : {0u, 63u}) {
    PlaceU32(manager + 5232 * j + 5160, 9);
    PlaceU8(manager + 5232 * j + 5165, 1);
    PlaceU8(manager + 5232 * j + 5104, 'x');
    PlaceU32(manager + 5232 * j + 5228, 6);
  }
  ctx.r3.u64 = manager;
  ctx.r4.u64 = memory_word;
  sub_8234C0B8(ctx, base());
  for (uint32_t j : {0u, 63u}) {
    const uint32_t bank = manager + 5232 * j;
    EXPECT_EQ(U32(bank + 5160), 0u);
    EXPECT_EQ(U8(bank + 5165), 0);
    EXPECT_EQ(U8(bank + 5104), 0);
    EXPECT_EQ(U32(bank + 5228), 0u);
    EXPECT_EQ(U32(bank + 5168 + 4), 4u);
    EXPECT_EQ(U32(bank + 5168 + 12), 0xDE71CE00u);
  }
  EXPECT_EQ(U32(manager + 334848), memory);
  EXPECT_EQ(U32(manager + 334852), 0u);
  EXPECT_EQ(U32(manager + 334856), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(base() + manager + 334860), "Sound/");
  GuestDouble load(0x8234C198, [](PPCContext& c, uint8_t*) { SetResult(c, 0xB0); });
  for (uint32_t choice : {0u, 1u, 7u}) {
    ctx.r3.u64 = manager;
    ctx.r4.u64 = 0x82001234;
    ctx.r5.u64 = 1;
    ctx.r6.u64 = choice;
    sub_8234C2F8(ctx, base());
    EXPECT_EQ(ctx.r3.u32, 0xB0u);
    EXPECT_EQ(load.calls().back().u32(4), 0x82001234u);
    EXPECT_EQ(load.calls().back().u32(6), memory + (choice == 0 ? 28u : 56u));
  }
}

}  // namespace
