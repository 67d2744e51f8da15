// Race set-up from the current stage, the frame tick and the timer reset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kGroup1 = 0x82CE0030, kGroup2 = 0x82CE9630, kGroup3 = 0x82CFFB60;

class RaceSetupTest : public GuestTest {
 protected:
  RaceSetupTest()
      : slots_(0x8232D168, order_.Recorder("slots")),
        identity_(0x820BD648,
                  [this](PPCContext& c, uint8_t*) {
                    given_.push_back({c.r3.u32, c.r4.u64});
                  }),
        block_(0x820B7540, order_.Recorder("block")),
        value_(0x820B7580, order_.Recorder("value")),
        stage_value_(0x8232D4E0, order_.Recorder("stage value")),
        frame_(0x82142C88, order_.Recorder("frame")),
        method_(0x82500200, order_.Recorder("method")),
        music_(0x822CB488, order_.Recorder("music", [this](PPCContext& c, uint8_t*) {
          SetResult(c, music_answer_);
        })) {
    owner_ = Alloc(16);
    series_ = Alloc(46400);
    const uint32_t object = Alloc(16), table = Alloc(16);
    PlaceU32(object, table);
    PlaceU32(table + 4, 0x82500200);
    PlaceU32(owner_ + 4, object);
    PlaceU32(owner_ + 8, series_);
    PlaceU8(owner_ + 12, 1);
    PlaceU32(series_ + 8, 1);
    stage_ = series_ + 16 + 584;
    for (uint32_t j = 0; j < 23; ++j) {
      rex::StoreU64(base(), stage_ + 8 + 8 * j, 0x1D00 + j);  // identities of all three groups
      PlaceU32(stage_ + 192 + 4 * j, (0xA0 + j) << 24 | 0x00FFFFFF);
    }
  }
  void Sizes(int32_t a, int32_t b, int32_t c, int32_t kind) {
    PlaceU32(stage_ + 280, uint32_t(a));
    PlaceU32(stage_ + 284, uint32_t(b));
    PlaceU32(stage_ + 288, uint32_t(c));
    PlaceU32(stage_ + 300, uint32_t(kind));
  }
  uint64_t Run() {
    order_.names.clear();
    given_.clear();
    ctx.r3.u64 = owner_;
    sub_821042B0(ctx, base());
    return ctx.r3.u64;
  }
  struct Given {
    uint32_t record;
    uint64_t identity;
    bool operator==(const Given&) const = default;
  };
  CallOrder order_;
  std::vector<Given> given_;
  uint32_t music_answer_ = 0x101;
  uint32_t owner_, series_, stage_;
  GuestDouble slots_, identity_, block_, value_, stage_value_, frame_, method_, music_;
};

TEST_F(RaceSetupTest, RacersOfTheThreeGroups) {
  Sizes(2, 7, 1, 3);
  rex::StoreU64(base(), stage_ + 184, 0xAAAA);
  rex::StoreU64(base(), stage_ + 0, 0xBBBB);
  PlaceU8(stage_ + 574, 0x42);
  EXPECT_EQ(Run(), 1u);
  EXPECT_EQ(given_, (std::vector<Given>{{kGroup1, 0x1D00},
                                        {kGroup1 + 19200, 0x1D01},
                                        {kGroup2, 0x1D06},
                                        {kGroup2 + 18288, 0x1D07},
                                        {kGroup2 + 2 * 18288, 0x1D08},
                                        {kGroup2 + 3 * 18288, 0x1D09},
                                        {kGroup2 + 4 * 18288, 0x1D0A},
                                        {kGroup3, 0x1D0B}}));
  EXPECT_EQ(U8(kGroup1 + 169), 0xA0);
  EXPECT_EQ(U8(kGroup1 + 19200 + 169), 0xA1);
  EXPECT_EQ(U8(kGroup2 + 4 * 18288 + 169), 0xA0 + 10);
  EXPECT_EQ(U8(kGroup3 + 169), 0xA0 + 11);
  EXPECT_EQ(U32(0x82CDFFF0), 10u) << "group 2 counted uncapped";
  EXPECT_EQ(slots_.calls()[0].u32(3), 0x82AB6F80u);
  EXPECT_EQ(slots_.calls()[0].u32(4), 2u);
  EXPECT_EQ(slots_.calls()[0].u32(5), 5u);
  EXPECT_EQ(slots_.calls()[0].u32(6), 1u);
  EXPECT_EQ(block_.calls()[0].u32(3), 0x82CC8940u);
  EXPECT_EQ(block_.calls()[0].u32(4), stage_ + 312);
  EXPECT_EQ(value_.calls()[0].arg(4), 0xAAAAu);
  EXPECT_EQ(stage_value_.calls()[0].u32(3), 0x82AB6F80u);
  EXPECT_EQ(stage_value_.calls()[0].arg(4), 0xBBBBu);
  EXPECT_EQ(frame_.calls()[0].u32(3), 0x82923170u);
  EXPECT_EQ(U8(0x82AFAC04), 0x42);
  EXPECT_EQ(U8(owner_ + 12), 0);
  EXPECT_EQ(order_.names, (std::vector<std::string>{"slots", "block", "value", "stage value",
                                                    "frame", "method", "music"}));
  EXPECT_EQ(music_.calls()[0].u32(3), 0x826798F0u);
}

TEST_F(RaceSetupTest, OneAtATimeStagesRaceOnlyTheCurrentParticipant) {
  for (int32_t kind : {14, 15}) {
    Sizes(4, 0, 0, kind);
    PlaceU32(series_ + 46280, 3);
    PlaceU8(owner_ + 12, 1);
    Run();
    EXPECT_EQ(given_, (std::vector<Given>{{kGroup1, 0x1D03}}));
    EXPECT_EQ(U8(kGroup1 + 169), 0xA3);
  }
}

TEST_F(RaceSetupTest, GroupSizesBeyondTheStageRoomMakeNoMoreRacers) {
  Sizes(0x7FFFFFFF, 3, 40, 3);
  Run();
  EXPECT_EQ(given_.size(), 6u + 3u + 11u);
  Sizes(-4, -1, -9, 3);
  PlaceU8(owner_ + 12, 1);
  Run();
  EXPECT_TRUE(given_.empty());
}

TEST_F(RaceSetupTest, WithoutAPendingSetUpOnlyTheMethodAndMusicRun) {
  for (uint32_t series : {series_, 0u}) {
    PlaceU8(owner_ + 12, series ? 0 : 1);
    PlaceU32(owner_ + 8, series);
    const struct {
      uint8_t front_end;
      uint32_t answer;
      uint8_t flag_a, flag_b;
      uint64_t result;
    } cases[] = {{0, 0x100, 0x33, 0, 0}, {7, 1, 1, 7, 1}};
    for (const auto& c : cases) {
      PlaceU8(0x82D12F7A, 0x33);
      PlaceU8(0x82D12F7C, 0x33);
      PlaceU8(0x82A52FD4, c.front_end);
      music_answer_ = c.answer;
      EXPECT_EQ(Run(), c.result);
      EXPECT_EQ(order_.names, (std::vector<std::string>{"method", "music"}));
      EXPECT_EQ(U8(0x82D12F7A), c.flag_a);
      EXPECT_EQ(U8(0x82D12F7C), c.flag_b);
    }
  }
  PlaceU32(owner_ + 4, 0);
  Run();
  EXPECT_EQ(order_.names, (std::vector<std::string>{"music"}));
}

TEST_F(GuestTest, FrameTickAdvancesTheCountersAndFrameTimes) {
  CallOrder order;
  GuestDouble sequence(0x82363C10, order.Recorder("sequence"));
  GuestDouble times(0x8236BE50, order.Recorder("times"));
  PlaceU32(0x82A667E0, 0xFFFFFFFF);
  ctx.r3.u64 = 0x828465E0;
  sub_82104260(ctx, base());
  EXPECT_EQ(U32(0x82A667E0), 0u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"sequence", "times", "times"}));
  EXPECT_EQ(times.calls()[0].u32(3), 0x828465E0u + 92);
  EXPECT_EQ(times.calls()[1].u32(3), 0x82AB6F80u);
}

TEST_F(GuestTest, TimerResetByGameMode) {
  constexpr uint32_t G = 0x828465E0;
  GuestDouble music(0x822AE800);
  bool allowed = true;
  GuestDouble allows(0x82500300,
                     [&](PPCContext& c, uint8_t*) { SetResult(c, allowed ? 1 : 0x100); });
  const uint32_t record = Alloc(32);
  GuestDouble mode_record(0x82500304, [&](PPCContext& c, uint8_t*) { SetResult(c, record); });
  GuestDouble timer(0x82363D80);
  const uint32_t host = Alloc(16), table = Alloc(0x200), object = Alloc(16);
  PlaceU32(host, table);
  PlaceU32(table + 4, 0x82500300);
  PlaceU32(host + 4, object);
  PlaceU32(object, table);
  PlaceU32(table + 432, 0x82500304);
  const float a = 1.25f, b = 2.5f, c = 3.75f, d = 4.125f, zero = -0.0625f;
  PlaceF32(0x8200F9A8, a);
  PlaceF32(0x8201346C, b);
  PlaceF32(0x8200F998, c);
  PlaceF32(0x82013468, d);
  PlaceF32(0x82000B30, zero);
  const struct {
    bool own_mode;
    uint32_t word16;
    uint8_t fifty;
    float first;
  } cases[] = {
      {false, 0, 1, a}, {false, 0, 0, b}, {false, 1, 1, c}, {false, 1, 0, d}, {true, 1, 1, a}};
  for (const auto& k : cases) {
    PlaceU32(G + 474968, k.own_mode ? G + 221368 : host);
    if (k.own_mode) {
      PlaceU32(G + 221368, table);
      PlaceU32(G + 221368 + 4, object);
    }
    PlaceU32(record + 16, k.word16);
    PlaceU8(0x82821794, k.fifty);
    ctx.r3.u64 = G;
    sub_82103F10(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 1u);
    EXPECT_EQ(timer.calls().back().u32(3), 0x828BA400u);
    EXPECT_EQ(timer.calls().back().f[1], double(k.first));
    EXPECT_EQ(timer.calls().back().f[2], double(zero));
  }
  EXPECT_EQ(mode_record.count(), 4u) << "not asked for the mode object at +221368";
  EXPECT_EQ(music.calls()[0].u32(3), 0x825FB780u);
  allowed = false;
  const size_t before = timer.count();
  ctx.r3.u64 = G;
  sub_82103F10(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0u);
  EXPECT_EQ(timer.count(), before);
}

}  // namespace
