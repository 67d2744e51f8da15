// Stage input: pointer events with their last positions, event words that drop repeats and
// overflow and are told to the host when enabled, coded events, the reset of the event fields,
// and the scope clip test.
#include "stage_fixture.h"

namespace {

using namespace pim;
using pim_test::GuestDouble;
using pim_test::StageTest;
using rex::ppc::Call;

constexpr uint32_t kSendEntry = 0x8212BB98;

class StageInputTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    PlaceU32(kHostSendMessage, kSendEntry);
    PlaceU32(kInspectionLinkEnable, 0);
  }
  void Post(float x, float y, uint8_t flag, uint32_t code) {
    uint32_t xb, yb;
    std::memcpy(&xb, &x, 4);
    std::memcpy(&yb, &y, 4);
    ctx.r3.u64 = stage;
    ctx.r4.u64 = (uint64_t{xb} << 32) | yb;
    ctx.r5.u64 = (uint64_t{flag} << 56) | 0x00ABCDEF00000000ull | code;
    sub_824602F0(ctx, base());
  }
  void Append(uint32_t word) { Call(ctx, base(), sub_8245F508, stage, word); }
  std::vector<uint32_t> Events() const {
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < U32(stage + kStageEventCount); ++i) {
      words.push_back(U32(U32(stage + kStageEvents) + 4 * i));
    }
    return words;
  }

  std::vector<std::pair<uint32_t, uint32_t>> messages;
  GuestDouble send{kSendEntry, [this](PPCContext& c, uint8_t*) {
                     EXPECT_EQ(c.r4.u32, 8u);
                     messages.push_back({U32(c.r3.u32), U32(c.r3.u32 + 4)});
                   }};
};

TEST_F(StageInputTest, PointerEventsKeepTheirLastPositionAndPostAnEventWord) {
  Post(10.5f, 20.0f, 1, 501);
  EXPECT_EQ(F32(stage + 92), 10.5f);
  EXPECT_EQ(F32(stage + 96), 20.0f);
  EXPECT_EQ(U8(stage + 100), 1u);
  Post(-3.25f, 7.0f, 0x82, 502);
  EXPECT_EQ(F32(stage + 108), -3.25f);
  EXPECT_EQ(F32(stage + 112), 7.0f);
  EXPECT_EQ(U8(stage + 116), 0x82u);
  const uint32_t untouched = U32(stage + 92);
  Post(1.0f, 2.0f, 3, 503);
  EXPECT_EQ(U32(stage + 92), untouched);
  EXPECT_EQ(Events(), (std::vector<uint32_t>{501u * 0x20000 + 4 + 1, 502u * 0x20000 + 0x82 * 4 + 1,
                                             503u * 0x20000 + 3 * 4 + 1}));
}

TEST_F(StageInputTest, TheEventListDropsRepeatsAndOverflowAndTellsTheHost) {
  Append(0xA);
  Append(0xA);
  Append(0xB);
  Append(0xA);
  EXPECT_EQ(Events(), (std::vector<uint32_t>{0xA, 0xB, 0xA}));
  EXPECT_TRUE(messages.empty()) << "the notification is off";
  PlaceU32(kInspectionLinkEnable, 1);
  PlaceU32(kFrameDriverTimeTotal, 0x1234);
  for (uint32_t w = 0x100; w < 0x110; ++w) Append(w);
  ASSERT_EQ(Events().size(), 10u) << "the capacity of the settings";
  EXPECT_EQ(Events().back(), 0x106u);
  ASSERT_EQ(messages.size(), 7u) << "only stored events are told";
  EXPECT_EQ(messages[0], (std::pair<uint32_t, uint32_t>{0x1234, 0x100}));

  // The reset empties the list and gives the stage's value words back their start values.
  PlaceU32(stage + 44, 0);
  PlaceU32(stage + 124, 0x40000000);
  PlaceU32(stage + 32, 3);
  Call(ctx, base(), sub_8245F4C0, stage);
  EXPECT_TRUE(Events().empty());
  for (const uint32_t word : {4u, 32u, 36u, 84u, 88u, 124u}) EXPECT_EQ(U32(stage + word), 0u);
  for (const uint32_t word : {44u, 72u, 76u, 80u}) EXPECT_EQ(U32(stage + word), undefined);
}

TEST_F(StageInputTest, CodedEventsPackTheirFields) {
  struct Case {
    uint32_t c, b, a, word;
  };
  const Case cases[] = {{501, 0, 1, 0x03EA0005},
                        {0xFFFF, 0xFF, 0x1FF, 0xFFFFFFFD},
                        {0, 0x7F, 0, 0x0001FC01},
                        {1, 1, 1, 0x00020405}};
  for (const Case& c : cases) {
    Call(ctx, base(), sub_8245F4C0, stage);
    Call(ctx, base(), sub_8245F5A8, stage, c.c, c.b, c.a);
    EXPECT_EQ(Events(), (std::vector<uint32_t>{c.word})) << c.c;
  }
}

TEST_F(StageInputTest, OnlyClipsOutsideTheScopeClipsSubtreeTestOne) {
  const uint32_t root = Clip(18), child = Clip(13, 0, root), grandchild = Clip(13, 0, child);
  const uint32_t elsewhere = Clip(18);
  const auto outside = [&](uint32_t clip) {
    return Call(ctx, base(), sub_8245F5C8, stage, clip).u32();
  };
  for (const uint32_t clip : {root, grandchild, elsewhere, 0u}) EXPECT_EQ(outside(clip), 0u);
  Call(ctx, base(), sub_8245F5C0, stage, child);
  EXPECT_EQ(U32(stage + kStageScopeClip), child);
  EXPECT_EQ(outside(child), 0u);
  EXPECT_EQ(outside(grandchild), 0u);
  EXPECT_EQ(outside(root), 1u);
  EXPECT_EQ(outside(elsewhere), 1u);
  EXPECT_EQ(outside(0), 1u);
  Call(ctx, base(), sub_8245F5C0, stage, 0u);
  EXPECT_EQ(outside(elsewhere), 0u);
}

}  // namespace
