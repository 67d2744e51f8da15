// Screen requests: the bookkeeping of current, requested, shown and pending screen, the movies
// loaded directly or inside a container movie, the arrival of a requested movie, and the two
// alternating screen-text buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kManager = 0x82A528B0;
constexpr uint32_t kData = 0x82A538C0;
constexpr uint32_t kScreenTable = 0x82036928;
constexpr uint32_t kNames = 0x82100000;  // test movie names, 16 bytes per screen id
constexpr uint32_t kGame = 0x828465E0;
constexpr uint32_t kNone = 91;

class ScreenRequestTest : public GuestTest {
 protected:
  ScreenRequestTest() {
    for (uint32_t s = 0; s < 100; ++s) {
      const std::string name = "screen" + std::to_string(s);
      PlaceBytes(kNames + 16 * s, name.c_str(), name.size() + 1);
      PlaceU32(kScreenTable + 4 * s, kNames + 16 * s);
    }
    for (uint32_t off : {760u, 764u, 768u, 772u}) PlaceU32(kManager + off, kNone);
    PlaceU8(kManager + 756, 0);
    PlaceU8(kManager + 1053, 0);
    PlaceU32(kManager + 544 + 20, 0);
    PlaceU8(kData + 22397, 0);
    PlaceU8(kData + 22401, 0);
    PlaceU32(kGame + 0x73F58, 0);
    PlaceU32(kGame + 0x73F5C, 0);
    PlaceU8(0x82AA3381, 0);
    Call(ctx, base(), sub_821FCB98, kData);
  }

  // The screen ids whose movies were loaded, in order.
  std::vector<uint32_t> Loaded() const {
    std::vector<uint32_t> ids;
    for (const auto& c : load.calls()) ids.push_back((c.u32(3) - kNames) / 16);
    return ids;
  }

  GuestDouble load{0x82426D00};   // movie load by name
  GuestDouble leave{0x82427C40};  // script function of the screen being left
  GuestDouble runtime_word{0x82427168};
  GuestDouble music{0x821F50F8};
  GuestDouble notify{0x82203858};
  GuestDouble arrival_record{0x8210D8E0};
};

struct RequestCase {
  const char* what;
  uint32_t current, requested, shown, pending;
  uint8_t container_loaded;
  uint32_t game_mode;  // `MainGameObject` +0x73F58 relative to the game object, or 0
  uint8_t lobby;
  uint32_t screen, nested;
  // Expected.
  std::vector<uint32_t> loaded;
  uint32_t leave_calls;
  uint32_t current_after, requested_after, pending_after;
  uint8_t pending_nested_after;
  uint32_t nested_name;  // screen id whose name the request holds, or kNone
  bool texts_switched;
};

TEST_F(ScreenRequestTest, BookkeepingOverRequestsInEveryState) {
  const uint32_t first = 0x360B8;
  const RequestCase cases[] = {
      {"91 with nothing in flight",
       kNone,
       kNone,
       kNone,
       kNone,
       0,
       0,
       0,
       kNone,
       0,
       {},
       0,
       kNone,
       kNone,
       kNone,
       0,
       kNone,
       false},
      {"direct, no current movie",
       kNone,
       kNone,
       kNone,
       kNone,
       0,
       0,
       0,
       5,
       0,
       {5},
       0,
       5,
       5,
       kNone,
       0,
       kNone,
       true},
      {"direct, another current movie",
       4,
       kNone,
       4,
       kNone,
       0,
       0,
       0,
       5,
       0,
       {5},
       1,
       5,
       5,
       kNone,
       0,
       kNone,
       true},
      {"direct, the current movie again",
       5,
       kNone,
       5,
       kNone,
       0,
       0,
       0,
       5,
       0,
       {5},
       0,
       5,
       5,
       kNone,
       0,
       kNone,
       true},
      {"the requested screen again",
       5,
       5,
       4,
       kNone,
       0,
       0,
       0,
       5,
       1,
       {},
       0,
       5,
       5,
       kNone,
       0,
       kNone,
       false},
      {"while in flight: queued", 5, 5, 4, kNone, 0, 0, 0, 7, 1, {}, 0, 5, 5, 7, 1, kNone, false},
      {"a third screen replaces the pending one",
       5,
       5,
       4,
       7,
       0,
       0,
       0,
       9,
       0,
       {},
       0,
       5,
       5,
       9,
       0,
       kNone,
       false},
      {"91 while in flight is queued",
       5,
       5,
       4,
       7,
       0,
       0,
       0,
       kNone,
       0,
       {},
       0,
       5,
       5,
       kNone,
       0,
       kNone,
       false},
      {"nested, the shown screen",
       2,
       kNone,
       6,
       kNone,
       1,
       0,
       0,
       6,
       1,
       {},
       0,
       2,
       kNone,
       kNone,
       0,
       kNone,
       true},
      {"nested, first game mode loads container 1",
       kNone,
       kNone,
       3,
       kNone,
       0,
       first,
       0,
       6,
       1,
       {1},
       0,
       1,
       6,
       kNone,
       0,
       6,
       true},
      {"nested, container already loaded",
       2,
       kNone,
       3,
       kNone,
       1,
       0,
       0,
       6,
       1,
       {},
       0,
       2,
       6,
       kNone,
       0,
       6,
       true},
      {"nested in the lobby leaves screen 2 for container 3",
       2,
       kNone,
       3,
       kNone,
       0,
       0,
       1,
       6,
       1,
       {3},
       1,
       3,
       6,
       kNone,
       0,
       6,
       true},
      {"nested outside the lobby, container 2",
       2,
       kNone,
       3,
       kNone,
       0,
       0,
       0,
       6,
       1,
       {2},
       0,
       2,
       6,
       kNone,
       0,
       6,
       true},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(kManager + 760, c.current);
    PlaceU32(kManager + 764, c.requested);
    PlaceU32(kManager + 768, c.shown);
    PlaceU32(kManager + 772, c.pending);
    PlaceU8(kManager + 1053, 0);
    PlaceU8(kManager + 756, c.container_loaded);
    PlaceU32(kManager + 564, 0);
    PlaceU32(kGame + 0x73F58, c.game_mode ? kGame + c.game_mode : 0x82000010);
    PlaceU8(0x82AA3381, c.lobby);
    PlaceU8(kData + 22397, 0);
    PlaceU8(kData + 22401, 0);
    const uint8_t buffer_before = U8(kData + 22396);
    const size_t loads_before = load.count(), leaves_before = leave.count();
    Call(ctx, base(), sub_821FD498, kManager, c.screen, c.nested);
    std::vector<uint32_t> loaded;
    for (size_t i = loads_before; i < load.count(); ++i) {
      loaded.push_back((load.calls()[i].u32(3) - kNames) / 16);
      EXPECT_EQ(load.calls()[i].u32(4), 0x82037B08u);
    }
    EXPECT_EQ(loaded, c.loaded);
    EXPECT_EQ(leave.count() - leaves_before, c.leave_calls);
    EXPECT_EQ(U32(kManager + 760), c.current_after);
    EXPECT_EQ(U32(kManager + 764), c.requested_after);
    EXPECT_EQ(U32(kManager + 772), c.pending_after);
    EXPECT_EQ(U8(kManager + 1053), c.pending_nested_after);
    EXPECT_EQ(U32(kManager + 564), c.nested_name == kNone ? 0 : kNames + 16 * c.nested_name);
    EXPECT_EQ(U8(kData + 22396) != buffer_before, c.texts_switched);
    // Every request that is acted on marks the front end active and allows clips.
    EXPECT_EQ(U8(kData + 22397), c.texts_switched ? 1 : 0);
    EXPECT_EQ(U8(kData + 22401), c.texts_switched ? 1 : 0);
  }
  EXPECT_EQ(music.count(), 0u);
}

TEST_F(ScreenRequestTest, ScreensEightAndEightySevenTellTheMusicPlayer) {
  PlaceU32(kManager + 768, 8);
  Call(ctx, base(), sub_821FD498, kManager, 8u, 1u);  // nested, already shown
  Call(ctx, base(), sub_821FD498, kManager, 87u, 0u);
  ASSERT_EQ(music.count(), 2u);
  EXPECT_EQ(music.calls()[0].u32(3), 0x8268748Cu);
  EXPECT_EQ(music.calls()[0].u32(4), 8u);
  EXPECT_EQ(music.calls()[1].u32(4), 87u);
}

TEST_F(ScreenRequestTest, ArrivalCompletesTheRequestAndStartsThePendingOne) {
  Call(ctx, base(), sub_821FD498, kManager, 5u, 0u);
  Call(ctx, base(), sub_821FD498, kManager, 7u, 0u);  // queued
  const uint32_t texts_of_5 = U32(kData + 22344);
  // Another movie's arrival (a container, say) changes nothing.
  PlaceBytes(0x82110000, "screen2", 8);
  Call(ctx, base(), sub_821FF4C0, 0x82110000u);
  EXPECT_EQ(U32(kManager + 764), 5u);
  EXPECT_EQ(U32(kManager + 768), kNone);

  Call(ctx, base(), sub_821FF4C0, kNames + 16 * 5);
  EXPECT_EQ(arrival_record.calls().back().u32(3), 0x828B9E80u);
  EXPECT_EQ(U32(kManager + 768), 5u);
  EXPECT_EQ(U32(kData + 22340), texts_of_5);
  // The pending screen was requested at once.
  EXPECT_EQ(U32(kManager + 764), 7u);
  EXPECT_EQ(U32(kManager + 772), kNone);
  EXPECT_EQ(Loaded(), (std::vector<uint32_t>{5, 7}));
  EXPECT_NE(U32(kData + 22344), texts_of_5);

  // 91 queued while 7 is in flight is dropped by 7's arrival without a request.
  Call(ctx, base(), sub_821FD498, kManager, kNone, 0u);
  EXPECT_EQ(U32(kManager + 772), kNone);
  Call(ctx, base(), sub_821FD498, kManager, 9u, 0u);
  Call(ctx, base(), sub_821FD498, kManager, kNone, 0u);
  EXPECT_EQ(U32(kManager + 772), kNone);
  Call(ctx, base(), sub_821FF4C0, kNames + 16 * 7);
  EXPECT_EQ(U32(kManager + 768), 7u);
  EXPECT_EQ(U32(kManager + 764), kNone);
  EXPECT_EQ(Loaded(), (std::vector<uint32_t>{5, 7}));
}

TEST_F(ScreenRequestTest, TextsOfAScreenChangeGoToTheOtherBuffer) {
  PlaceBytes(0x82110000, "name", 5);
  const uint32_t first = Call(ctx, base(), sub_821FCB38, kData, 0x82110000u, 10u).u32();
  EXPECT_EQ(first, kData);  // buffer 0 after the reset
  const uint32_t second = Call(ctx, base(), sub_821FCB38, kData, 0x82110000u, 0x80000003u).u32();
  EXPECT_EQ(second, kData + 20);  // bit 31 of the length is ignored
  PlaceU16(first, 0x41);

  Call(ctx, base(), sub_821FD498, kManager, 5u, 0u);
  const uint32_t after = Call(ctx, base(), sub_821FCB38, kData, 0x82110000u, 4u).u32();
  EXPECT_EQ(after, kData + 2804);
  EXPECT_EQ(U16(first), 0x41);  // the left screen's text stays
  const uint32_t index = U32(kData + 22344);
  EXPECT_EQ(index, kData + 5868u);
  EXPECT_EQ(U8(index + 256), 1);
  EXPECT_EQ(U32(index), 0x82110000u);
  EXPECT_EQ(U32(index + 4), after);
  // The next change returns to buffer 0, cleared.
  Call(ctx, base(), sub_821FCC48, kData);
  EXPECT_EQ(Call(ctx, base(), sub_821FCB38, kData, 0x82110000u, 1u).u32(), kData);
  EXPECT_EQ(U16(first), 0);
  EXPECT_EQ(notify.calls().back().u32(3), 0x82A59E98u);
  EXPECT_EQ(notify.calls().back().u32(4), 10u);
  EXPECT_EQ(notify.calls().back().u32(5), 0u);
}

TEST_F(ScreenRequestTest, TextsThatDoNotFitAreRefused) {
  PlaceBytes(0x82110000, "k", 2);
  // 1400 units fill the 2800 bytes exactly; one more unit does not fit.
  EXPECT_EQ(Call(ctx, base(), sub_821FCB38, kData, 0x82110000u, 1401u).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_821FCB38, kData, 0x82110000u, 1400u).u32(), kData);
  EXPECT_EQ(Call(ctx, base(), sub_821FCB38, kData, 0x82110000u, 1u).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_821FCB38, kData, 0x82110000u, 0u).u32(), kData + 2800);
  // An index holds 32 texts.
  Call(ctx, base(), sub_821FCC48, kData);
  for (uint32_t i = 0; i < 32; ++i)
    EXPECT_NE(Call(ctx, base(), sub_821FCB38, kData, 0x82110000u, 1u).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_821FCB38, kData, 0x82110000u, 1u).u32(), 0u);
  EXPECT_EQ(U8(U32(kData + 22344) + 256), 32);
}

TEST_F(ScreenRequestTest, MovieDataLoadFindsTheFileNameAmongTheSlots) {
  const uint32_t resource = 0x82120000, record = 0x82120100, slot = 0x82120200;
  PlaceU32(resource + 12, 0x83000000);
  PlaceU32(resource + 16, 0x83100000);
  PlaceU32(slot, record);
  std::vector<std::string> names;
  GuestDouble find(0x821F6A38, [&](PPCContext& c, uint8_t* b) {
    names.emplace_back(reinterpret_cast<const char*>(rex::GuestToHost(b, c.r4.u32)));
    c.r3.u64 = names.size() == 1 ? resource : 0;
  });
  GuestDouble loader(0x824277A0);
  GuestDouble raise(0x82452CD8);
  GuestDouble lower(0x82452CF0, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  GuestDouble destroy(0x82452E18);
  PlaceBytes(0x82110000, "menus/front/main.pim", 21);
  Call(ctx, base(), sub_821FF408, 0x82110000u, slot);
  ASSERT_EQ(loader.count(), 1u);
  EXPECT_EQ(U32(loader.calls()[0].u32(3)), record);  // a local copy of the slot
  EXPECT_NE(loader.calls()[0].u32(3), slot);
  EXPECT_EQ(loader.calls()[0].u32(4), 0x83000000u);
  EXPECT_EQ(loader.calls()[0].u32(5), 0x83100000u);
  EXPECT_EQ(loader.calls()[0].u32(6), resource);
  EXPECT_EQ(raise.calls()[0].u32(3), record);
  EXPECT_EQ(destroy.calls()[0].u32(3), record);  // the count reached 0

  // A path without "/" is used whole, a long name is cut to 49 characters, and a name no slot
  // holds loads nothing.
  const std::string longname(60, 'x');
  PlaceBytes(0x82110000, longname.c_str(), longname.size() + 1);
  Call(ctx, base(), sub_821FF408, 0x82110000u, slot);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "main.pim");
  EXPECT_EQ(names[1], std::string(49, 'x'));
  EXPECT_EQ(loader.count(), 1u);
}

}  // namespace
