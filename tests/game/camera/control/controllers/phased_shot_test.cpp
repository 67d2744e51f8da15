// The phased shot controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;

constexpr uint32_t kRecord = 0x82873940;
constexpr uint32_t kC = kRecord + 976;
constexpr uint32_t kSoundPhase = 0x8281E204;

class PhasedShotTest : public GuestTest {
 protected:
  PhasedShotTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x820446C4, 6.5f);
    PlaceF32(0x82010BFC, 1.5f);
    PlaceF32(0x82044DA0, 9.5f);
    PlaceF32(0x8203EFE8, 8.5f);
    PlaceF32(0x8200F9B0, 2.0f);
    PlaceF32(0x8202C4F4, 5.0f);
    PlaceU32(kRecord + 11900, 12);
    PlaceU32(kRecord + 11904, 4);
    behaviour = Alloc(64);
    PlaceU32(kRecord + 2896 + 16, behaviour);
    PlaceU8(behaviour + 9, 0);
    SetMask(0);
    PlaceU8(0x828BA572, 0);
  }
  void SetMask(uint64_t m) { rex::StoreU64(base(), kRecord + 11856, m); }
  void Send(uint32_t kind, uint32_t event = 0, uint32_t arg = 0) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kC;
    ctx.r4.u64 = kind;
    ctx.r5.u64 = kRecord;
    ctx.r6.u64 = event;
    ctx.r7.u64 = arg;
    sub_8231BE18(ctx, base());
  }
  uint32_t Phase() const { return U32(kC + 24); }
  void Activate() {
    const uint32_t word = Alloc(16);
    PlaceU32(word, 6);
    Send(3, 0, word);
  }

  uint32_t behaviour = 0;
  CallOrder order;
  GuestDouble step{0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.5); }};
  GuestDouble first{0x82313190, order.Recorder("first")};
  GuestDouble second{0x823133C0, order.Recorder("second")};
  GuestDouble third{0x82300B90, order.Recorder("third")};
  GuestDouble exclusive{0x822EFBC0, order.Recorder("exclusive")};
  GuestDouble leave_all{0x822EFB38, order.Recorder("leave all")};
  GuestDouble switch_controller{0x820A38E8, order.Recorder("switch")};
};

TEST_F(PhasedShotTest, InitialiseSetsSeedsSlotsAndNoPhase) {
  Send(0);
  EXPECT_EQ(U32(kC + 288), 0xFD462907u);
  EXPECT_EQ(U32(kC + 292), 0x02B9D6F8u);
  EXPECT_EQ(Phase(), 0u);
  EXPECT_EQ(static_cast<int32_t>(U32(kC + 304)), -1);
  EXPECT_EQ(F32(kC + 44), 1.5f);
  EXPECT_EQ(F32(kC + 44 + 8), 6.5f);
  EXPECT_EQ(U32(kC + 44 + 16), 3u);
  EXPECT_EQ(F32(kC + 44 + 24 * 9), 9.5f);
  EXPECT_EQ(F32(kC + 44 + 24 * 9 + 4), 8.5f);
  PlaceF32(kC + 296, 1.0f);
  Send(4);
  EXPECT_TRUE(order.names.empty());
  EXPECT_EQ(F32(kC + 296), 1.5f) << "with no phase only the clock runs";
}

TEST_F(PhasedShotTest, RunsItsPhasesAndHandsOver) {
  Send(0);
  Activate();
  EXPECT_EQ(static_cast<int32_t>(U32(kC + 304)), 6);
  EXPECT_EQ(Phase(), 1u);
  SetMask(uint64_t{1} << 23);
  Send(4);  // phase 1: the first shot, then the blend runs
  Send(4);
  EXPECT_EQ(first.count(), 1u) << "the set-up is not repeated";
  EXPECT_EQ(U32(kC + 308), 4u);
  EXPECT_EQ(U32(kSoundPhase), 1u);
  SetMask(0);
  Send(4);
  EXPECT_EQ(Phase(), 2u);
  PlaceU8(behaviour + 9, 1);  // the current behaviour is done
  Send(4);
  EXPECT_EQ(Phase(), 3u);
  Send(4);
  EXPECT_EQ(Phase(), 4u);
  Send(4);  // the second shot; no blend: on to phase 5
  EXPECT_EQ(Phase(), 5u);
  SetMask(uint64_t{1} << 15);
  PlaceU8(kRecord + 6225, 1);
  Send(4);
  EXPECT_EQ(Phase(), 6u);
  for (int i = 0; i < 10 && Phase() == 6; ++i) Send(4);
  EXPECT_EQ(Phase(), 7u) << "the shot limit";
  Send(4);
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"first", "second", "third", "exclusive", "switch"}));
  EXPECT_EQ(exclusive.calls()[0].u32(4), 12u);
  EXPECT_EQ(U32(kSoundPhase), 2u);
  EXPECT_EQ(switch_controller.calls()[0].arg(4), 0xAC61A9EFC4C57F1Eull);
}

TEST_F(PhasedShotTest, ShortShotsSkipPhase3AndEndAtTheLimit) {
  Send(0);
  Activate();
  Send(4);
  ASSERT_EQ(Phase(), 2u);
  PlaceU8(0x828BA572, 1);
  PlaceU8(behaviour + 9, 1);
  Send(4);
  EXPECT_EQ(Phase(), 2u);
  PlaceF32(kC + 296, 2.5f);
  Send(4);
  EXPECT_EQ(Phase(), 7u);
  PlaceU8(0x828BA572, 0);
  PlaceU8(behaviour + 9, 0);
  PlaceU32(kC + 24, 2);
  Send(4);
  EXPECT_EQ(Phase(), 4u) << "the limit without short shots";
}

TEST_F(PhasedShotTest, EventsAndDeactivation) {
  Send(0);
  Activate();
  Send(5, 10);
  EXPECT_EQ(Phase(), 7u);
  Send(5, 19, 0x4444);
  EXPECT_EQ(switch_controller.calls().back().arg(4), 0xBA38E687F15C922Cull);
  EXPECT_EQ(switch_controller.calls().back().u32(5), 0x4444u);
  Send(5, 20, 0x4444);
  EXPECT_EQ(switch_controller.calls().back().arg(4), 0xBA38E63A96099FBFull);
  PlaceU8(kC + 312, 1);
  Send(2);
  EXPECT_EQ(leave_all.count(), 1u);
  EXPECT_EQ(U8(kC + 312), 0);
  Send(3, 0, 0);
  EXPECT_EQ(static_cast<int32_t>(U32(kC + 304)), -1) << "no argument, no race object";
}

}  // namespace
