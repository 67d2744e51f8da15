// Game-state tests and requests, the per-frame music glue and the overlay controller's start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t G = 0x828465E0;
constexpr uint32_t kController = 0x825E80D0;

using GameStateGlueTest = GuestTest;

TEST_F(GameStateGlueTest, OverlayStateTest) {
  struct Case {
    uint8_t enable, active;
    uint32_t answer;
  } const cases[] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 0}, {0x80, 2, 0}};
  for (const Case& c : cases) {
    PlaceU8(G + 0x73FA4, c.enable);
    PlaceU8(kController, c.active);
    EXPECT_EQ(Call(ctx, base(), sub_821040D8, G).u64(), c.answer)
        << int(c.enable) << " " << int(c.active);
  }
}

TEST_F(GameStateGlueTest, LeavingTheWorldOnlyFromStateFive) {
  for (uint32_t state : {4u, 5u, 6u}) {
    PlaceU32(G + 0x73FA0, state);
    PlaceU32(G + 0x73F9C, 0x11);
    PlaceU32(G + 0x73F5C, 0x22);
    Call(ctx, base(), sub_82104110, G, 0x8287C698u);
    EXPECT_EQ(U32(G + 0x73F9C), state == 5 ? 6u : 0x11u) << state;
    EXPECT_EQ(U32(G + 0x73F5C), state == 5 ? 0x8287C698u : 0x22u) << state;
  }
}

TEST_F(GameStateGlueTest, MusicGlueFollowsThePauseState) {
  struct Case {
    uint8_t active, pause_byte;
    uint32_t pause_word;
    uint8_t world_music_off;
    bool empty_step, world_music;
    uint32_t paused;
  } const cases[] = {
      {1, 0, 0, 0, true, true, 0},   {0, 0, 0, 0, false, true, 0},  {0, 1, 0, 0, false, false, 1},
      {0, 0, 9, 0, false, false, 1}, {0, 0, 0, 1, false, false, 0},
  };
  const uint32_t object = 0x82900000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int(c.active) << int(c.pause_byte) << c.pause_word << int(c.world_music_off));
    PlaceU8(kController, c.active);
    PlaceU8(0x82AFE670, c.pause_byte);
    PlaceU32(0x82AFE674, c.pause_word);
    PlaceU8(0x82AFE666, c.world_music_off);
    GuestDouble empty(0x8212BB98);
    GuestDouble world(0x8232D570);
    GuestDouble music(0x822AE800);
    Call(ctx, base(), sub_82104038, object);
    ASSERT_EQ(empty.count(), c.empty_step ? 1u : 0u);
    if (c.empty_step) {
      EXPECT_EQ(empty.calls()[0].u32(3), object + 21744);
    }
    ASSERT_EQ(world.count(), c.world_music ? 1u : 0u);
    if (c.world_music) {
      EXPECT_EQ(world.calls()[0].u32(3), 0x82AB6F80u);
      EXPECT_EQ(world.calls()[0].u32(4), 0u);
    }
    ASSERT_EQ(music.count(), 1u);
    EXPECT_EQ(music.calls()[0].u32(3), 0x825FB780u);
    EXPECT_EQ(music.calls()[0].u32(4), c.paused);
  }
}

TEST_F(GameStateGlueTest, ControllerStartUp) {
  PlaceU32(0x82825B84, 40);
  for (uint32_t a : {0u, 1u, 2u, 3u, 10667u}) PlaceU8(kController + a, 0x77);
  for (uint32_t a : {10668u, 10688u, 10692u, 10696u}) PlaceU32(kController + a, 0x77777777);
  PlaceU8(0x82825C37, 5);
  for (uint32_t k = 0; k < 6; ++k) PlaceU8(0x82825C48 + k, 5);
  CallOrder order;
  GuestDouble first(0x820FC018, order.Recorder("first"));
  GuestDouble objects(0x8225DCF8, order.Recorder("objects"));
  GuestDouble sub(0x820FC100, order.Recorder("sub"));
  GuestDouble empty(0x8212BB98, order.Recorder("empty"));
  EXPECT_EQ(Call(ctx, base(), sub_82101C38, kController).u64(), 1u);
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"first", "objects", "sub", "empty", "empty", "empty"}));
  EXPECT_EQ(first.calls()[0].u32(3), kController + 32);
  EXPECT_EQ(objects.calls()[0].u32(3), kController + 2592);
  EXPECT_EQ(sub.calls()[0].u32(3), kController + 7088);
  EXPECT_EQ(empty.calls()[0].u32(3), kController + 7488);
  EXPECT_EQ(empty.calls()[1].u32(3), kController + 7495);
  EXPECT_EQ(empty.calls()[2].u32(3), kController + 7497);
  EXPECT_EQ(U32(0x82825B84), 0u);
  EXPECT_EQ(U8(kController), 1);
  EXPECT_EQ(U8(kController + 1), 1);
  for (uint32_t a : {2u, 3u, 10667u}) EXPECT_EQ(U8(kController + a), 0) << a;
  for (uint32_t a : {10668u, 10688u, 10692u, 10696u}) EXPECT_EQ(U32(kController + a), 0u) << a;
  EXPECT_EQ(U8(0x82825C37), 0);
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(U8(0x82825C48 + k), 0) << k;
  EXPECT_EQ(U8(0x82825C4D), 5) << "only five request bytes";
}

}  // namespace
