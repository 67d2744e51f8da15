// The per-tick advance over a table of ticks, movies held for the length of a tick, event
// playback of a recorded stream, and the sweep of clips marked for unloading.
#include <functional>
#include <string>
#include <vector>

#include "../builtins/builtins_fixture.h"

namespace {

using morvane::test::CallOrder;
using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::SetResult;
using rex::ppc::Call;

class TickAdvanceTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    stage = JunkBlock(144);
    const uint32_t holder = JunkBlock(4);
    root = JunkBlock(96);
    PlaceU32(pim::kMovieStage, stage);
    PlaceU32(stage + 24, holder);
    PlaceU32(holder, root);
    PlaceU32(root + 80, 0);
    PlaceU32(pim::kEventPlayback, 0);
    PlaceU8(pim::kCollectionRequest, 0);
    PlaceU32(pim::kInspectionLinkEnable, 0);
    movies = JunkBlock(4);
    PlaceU32(movies, 0);
    PlaceU32(pim::kLoadedMovieRegistry, movies);
    PlaceU32(pim::kMoviePlacementList, 0x40C00000);
    states = JunkBlock(28);
    PlaceU32(states, 0);
    PlaceU32(states + 8, states + 12);
    PlaceU32(pim::kLoadStateTable, states);
  }
  // A level clip of kind 18 in the driven place, constructed or not.
  uint32_t DriveLevel(bool constructed) {
    const uint32_t level = JunkBlock(96);
    PlaceU32(level + 4, (constructed ? pim::kConstructedBit : 0) | 18);
    PlaceU32(root + 80, level);
    return level;
  }
  // A loaded movie record with a count, listed in the loaded-movie list.
  uint32_t ListMovie(uint32_t count) {
    const uint32_t record = JunkBlock(24), node = JunkBlock(8);
    PlaceU32(record, count);
    PlaceU32(node, record);
    PlaceU32(node + 4, U32(movies));
    PlaceU32(movies, node);
    return record;
  }
  // A load-state entry with a state.
  void LoadState(uint32_t state) {
    const uint32_t n = U32(states);
    PlaceU32(states + 12 + 8 * n, pim_test::kEmpty);
    PlaceU32(states + 16 + 8 * n, state);
    PlaceU32(states, n + 1);
  }

  uint32_t stage = 0, root = 0, movies = 0, states = 0;
  CallOrder order;
  std::vector<uint32_t> driver_answers;
  std::function<void(PPCContext&, uint8_t*)> on_driver;  // runs first, during the tick
  std::string noted, frame_name;
  GuestDouble driver{0x82427538, order.Recorder("driver", [this](PPCContext& c, uint8_t* b) {
                       if (on_driver) on_driver(c, b);
                       uint32_t answer = 0;
                       if (!driver_answers.empty()) {
                         answer = driver_answers.front();
                         driver_answers.erase(driver_answers.begin());
                       }
                       SetResult(c, answer);
                     })};
  GuestDouble report{0x82426EC8, order.Recorder("report")};
  GuestDouble queue{0x82453AB8, order.Recorder("queue")};
  GuestDouble flush{0x824621C0, order.Recorder("flush")};
  GuestDouble collect{0x82462250, order.Recorder("collect")};
  GuestDouble deliver{0x8245F508, order.Recorder("deliver")};
  GuestDouble note{0x8242B0E8, order.Recorder("note", [this](PPCContext& c, uint8_t*) {
                     EXPECT_EQ(c.r3.u32, states);
                     noted = Text(c.r4.u32);
                   })};
  GuestDouble destroy_movie{0x82452E18, order.Recorder("destroy movie")};
  GuestDouble host_frame{0x82480900, order.Recorder("frame name", [this](PPCContext& c, uint8_t*) {
                           frame_name = ReadText(c.r3.u32);
                         })};
};

TEST_F(TickAdvanceTest, TicksAdvanceTheDrivenLevelOrRunTheLoadQueue) {
  struct Case {
    const char* what;
    int level;  // 0 none, 1 constructed kind 18, 2 kind 18 without the constructed flag
    uint32_t driver_answer;
    bool collection;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"less than a frame interval", 1, 0, false, {"driver", "flush"}},
      {"a frame ran", 1, 1, false, {"driver", "report", "flush"}},
      {"no driven level", 0, 0, false, {"queue", "flush"}},
      {"level not constructed", 2, 0, false, {"queue", "flush"}},
      {"requested collection", 1, 0, true, {"driver", "flush", "collect"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(root + 80, 0);
    if (c.level != 0) DriveLevel(c.level == 1);
    driver_answers = {c.driver_answer};
    PlaceU32(stage + 36, 0xDDDDDDDDu);
    PlaceU8(pim::kCollectionRequest, c.collection ? 1 : 0);
    order.names.clear();
    Call(ctx, base(), sub_824288F8, 7);
    EXPECT_EQ(order.names, c.calls);
    if (c.level == 1) {
      EXPECT_EQ(driver.calls().back().u32(3), 7u);
      EXPECT_EQ(U32(stage + 36), 0xDDDDDDDDu);
    } else {
      EXPECT_EQ(U32(stage + 36), 0u);
      EXPECT_EQ(queue.calls().back().u32(3), 0x40C00000u);
    }
    EXPECT_EQ(flush.calls().back().u32(3), zero_table);
    EXPECT_EQ(U8(pim::kCollectionRequest), 0u);
  }
}

TEST_F(TickAdvanceTest, AMovieDroppedDuringTheTickDiesAtItsEnd) {
  DriveLevel(true);
  const uint32_t kept = ListMovie(2);
  const uint32_t dropped = ListMovie(1);
  on_driver = [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(U32(dropped), 2u);  // held by the tick
    Call(c, b, sub_82452CF0, dropped);
  };
  Call(ctx, base(), sub_824288F8, 1);
  EXPECT_EQ(order.names, (std::vector<std::string>{"driver", "flush", "destroy movie"}));
  EXPECT_EQ(destroy_movie.calls()[0].u32(3), dropped);
  EXPECT_EQ(U32(dropped), 0u);
  EXPECT_EQ(U32(kept), 2u);
}

class EventPlaybackTest : public TickAdvanceTest {
 protected:
  // Events: (stamp, word) for types 0 and 1; the stream is placed and started.
  void Start(const std::vector<uint8_t>& bytes) {
    stream = JunkBlock(static_cast<uint32_t>(bytes.size()) + 8);
    PlaceBytes(stream, bytes.data(), bytes.size());
    Call(ctx, base(), sub_824270D8, stream, static_cast<uint32_t>(bytes.size()));
  }
  uint32_t stream = 0;
};

std::vector<uint8_t> Event(uint32_t stamp, uint32_t word) {
  return {static_cast<uint8_t>(stamp >> 24), static_cast<uint8_t>(stamp >> 16),
          static_cast<uint8_t>(stamp >> 8),  static_cast<uint8_t>(stamp),
          static_cast<uint8_t>(word >> 24),  static_cast<uint8_t>(word >> 16),
          static_cast<uint8_t>(word >> 8),   static_cast<uint8_t>(word)};
}
std::vector<uint8_t> Join(std::vector<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(EventPlaybackTest, EventsAreDeliveredOnePlaybackFrameAtATime) {
  DriveLevel(true);
  Start(Join({Event(0, 0x01000011), Event(0, 0x00000022), Event(1, 0x01000033)}));
  driver_answers = {1, 1};
  Call(ctx, base(), sub_824288F8, 1000);
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"deliver", "deliver", "driver", "report", "flush"}));
  EXPECT_EQ(deliver.calls()[0].u32(3), stage);
  EXPECT_EQ(deliver.calls()[0].u32(4), 0x01000011u);
  EXPECT_EQ(deliver.calls()[1].u32(4), 0x00000022u);
  EXPECT_EQ(driver.calls()[0].u32(3), 1u);  // one unit per playback frame
  EXPECT_EQ(U32(pim::kEventPlayback + 16), 1u);

  // The last event ends the stream exactly: the playback ends before the driver runs.
  order.names.clear();
  PlaceU32(pim::kInspectionLinkEnable, 1);
  Call(ctx, base(), sub_824288F8, 1000);
  EXPECT_EQ(order.names, (std::vector<std::string>{"deliver", "flush"}));
  EXPECT_EQ(deliver.calls()[2].u32(4), 0x01000033u);
  EXPECT_EQ(U32(pim::kEventPlayback), 0u);
  EXPECT_EQ(U32(pim::kEventPlayback + 4), 0u);
  EXPECT_EQ(U32(pim::kInspectionLinkEnable), 0u);
}

TEST_F(EventPlaybackTest, PendingLoadsStallThePlaybackButNotTheLoadQueue) {
  DriveLevel(true);
  for (const uint32_t unsettled : {1u, 3u}) {
    SCOPED_TRACE(unsettled);
    PlaceU32(states, 0);
    LoadState(4);
    LoadState(unsettled);
    Start(Join({Event(0, 0x01000011), Event(5, 0x01000012)}));
    order.names.clear();
    Call(ctx, base(), sub_824285C0, 0);
    Call(ctx, base(), sub_824285C0, 0);
    EXPECT_EQ(order.names, (std::vector<std::string>{"queue", "queue"}));
    EXPECT_EQ(U32(pim::kEventPlayback + 16), 0u);
    EXPECT_EQ(U32(pim::kEventPlayback + 4), stream);
  }
  // Once settled (states 2 and 4) the playback goes on.
  PlaceU32(states + 24, 2);
  order.names.clear();
  Call(ctx, base(), sub_824285C0, 0);
  EXPECT_EQ(order.names, (std::vector<std::string>{"deliver", "driver"}));
}

TEST_F(EventPlaybackTest, NameAndFrameEventsAndAStreamCutShort) {
  DriveLevel(true);
  PlaceU32(pim::kMovieHostCallbacks + 0x1C, 0x82480900);
  PlaceBytes(0x82054144, "frame%d", 8);
  std::vector<uint8_t> bytes = {0, 0, 0, 0, 0x02, 'm', 'e', 'n', 'u', 0, 0, 0, 0, 0, 0x03};
  Start(bytes);
  Call(ctx, base(), sub_824285C0, 0);
  EXPECT_EQ(noted, "menu");
  EXPECT_EQ(frame_name, "frame0");
  EXPECT_EQ(U32(pim::kEventPlayback), 0u);  // the stream ended with its last event

  // A name that runs past the stream's end stops the reading and ends the playback.
  Start({0, 0, 0, 0, 0x02, 'm', 'e'});
  noted.clear();
  Call(ctx, base(), sub_824285C0, 0);
  EXPECT_EQ(noted, "");
  EXPECT_EQ(U32(pim::kEventPlayback), 0u);
}

class ClipSweepTest : public TickAdvanceTest {
 protected:
  // A clip with an unload state and a busy count, its playback record holding a movie.
  uint32_t SweepClip(uint32_t unload_state, uint32_t busy) {
    const uint32_t clip = JunkBlock(96);
    PlaceU32(clip + 4, pim::kConstructedBit | (3u << 8) | 13);
    PlaceU32(clip + 88, (busy << 16) | (unload_state << 12) | 0x0800);
    const uint32_t playback = JunkBlock(56);
    PlaceU32(playback, playback_class);
    const uint32_t movie = JunkBlock(24);
    PlaceU32(movie, 1);
    PlaceU32(movie + 8, 3);
    PlaceU32(playback + 52, movie);
    PlaceU32(clip + 72, playback);
    return clip;
  }
  uint32_t List(const std::vector<uint32_t>& clips) {
    const uint32_t list = JunkBlock(12), entries = JunkBlock(16);
    PlaceU32(list, 4);
    PlaceU32(list + 4, static_cast<uint32_t>(clips.size()));
    PlaceU32(list + 8, entries);
    for (size_t i = 0; i < clips.size(); ++i) PlaceU32(entries + 4 * i, clips[i]);
    PlaceU32(pim::kLoadedClipList, list);
    return list;
  }
  void SetUp() override {
    TickAdvanceTest::SetUp();
    playback_class = JunkBlock(16);
    PlaceU32(playback_class, 0x82480A00);
    PlaceU32(playback_class + 4, 0x82480A04);
    PlaceU32(playback_class + 8, 0x82480A08);
  }
  uint32_t playback_class = 0;
  GuestDouble take{0x82480A00, order.Recorder("take")};
  GuestDouble drop{0x82480A04, order.Recorder("drop")};
  GuestDouble end_of_life{0x82480A08, order.Recorder("destroy")};
};

TEST_F(ClipSweepTest, OnlyMarkedClipsLeaveTheList) {
  const uint32_t a = SweepClip(0, 0), b = SweepClip(1, 0), c = SweepClip(2, 0);
  const uint32_t b_playback = U32(b + 72), b_movie = U32(b_playback + 52);
  const uint32_t list = List({a, b, c});
  Call(ctx, base(), sub_82428458, 0);
  const uint32_t entries = U32(list + 8);
  EXPECT_EQ(U32(list + 4), 2u);
  EXPECT_EQ(U32(entries), a);
  EXPECT_EQ(U32(entries + 4), c);
  EXPECT_EQ(U32(entries + 8), 0u);
  EXPECT_EQ((U32(b + 88) >> 12) & 3, 0u);
  EXPECT_EQ(U32(b_movie + 8), 4u);  // the movie marked unloaded, its reference given back
  EXPECT_EQ(U32(b_playback + 52), 0u);
  EXPECT_EQ(destroy_movie.calls()[0].u32(3), b_movie);
  EXPECT_EQ((U32(b + 4) >> 8) & 0x3F, 0u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"destroy movie", "take", "destroy", "drop"}));
  EXPECT_EQ(take.calls()[0].u32(3), b_playback);
  EXPECT_EQ(end_of_life.calls()[0].u32(3), b_playback);
  EXPECT_EQ(U32(b + 72), 0u);
  EXPECT_EQ(U8(pim::kCollectionRequest), 1u);
  EXPECT_EQ((U32(a + 4) >> 8) & 0x3F, 3u);
}

TEST_F(ClipSweepTest, BusyClipsWaitForForce) {
  const uint32_t busy = SweepClip(1, 2);
  const uint32_t list = List({busy});
  Call(ctx, base(), sub_82428458, 0x100);  // only the flag's low byte counts
  EXPECT_EQ(U32(list + 4), 1u);
  EXPECT_EQ(U8(pim::kCollectionRequest), 0u);
  Call(ctx, base(), sub_82428458, 1);
  EXPECT_EQ(U32(list + 4), 0u);
  EXPECT_EQ(U8(pim::kCollectionRequest), 1u);
  // Without a list the sweep does nothing.
  PlaceU32(pim::kLoadedClipList, 0);
  Call(ctx, base(), sub_82428458, 1);
}

}  // namespace
