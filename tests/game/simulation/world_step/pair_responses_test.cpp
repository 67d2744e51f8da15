// Pair responses: two dynamic objects, objects against placements (query, push-back, hit event,
// tagging, geometric answer) and the impact exchange with its damage step.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kWorld = 0x82AFE6E0;
constexpr uint32_t kGroups = 0x82AFE018;

class PairResponseTest : public GuestTest {
 protected:
  PairResponseTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    pair = Alloc(48);
    for (uint32_t k = 0; k < 48; k += 4) PlaceU32(pair + k, 0xA5A5A5A5);
  }
  // An entry of a kind with a fresh object, transform and box.
  uint32_t Entry(int8_t kind, uint32_t object_size = 20480) {
    const uint32_t entry = Alloc(16), object = Alloc(object_size);
    const uint32_t transform = Alloc(64), box = Alloc(32);
    PlaceU32(entry, transform);
    PlaceU32(entry + 4, box);
    PlaceU32(entry + 8, object);
    PlaceU8(entry + 12, static_cast<uint8_t>(kind));
    PlaceU8(entry + 14, 0);
    const uint32_t body = Alloc(64);
    PlaceU32(object + 516, body);
    return entry;
  }
  uint32_t Object(uint32_t entry) const { return U32(entry + 8); }
  void SetPair(uint32_t a, uint32_t b) {
    PlaceU32(pair + 36, a);
    PlaceU32(pair + 40, b);
  }
  uint32_t pair;
  int prepare_count_ = 0;
};

// --- two dynamic objects ---

struct ObjectPairCallees {
  explicit ObjectPairCallees(CallOrder& order, uint32_t words_after_ab, uint32_t words_after_ba,
                             bool contact, bool vetoed, std::vector<bool> responds,
                             float value_after) {
    auto add = [&](uint32_t address, const char* name, GuestDouble::Action then = nullptr) {
      doubles[address] = std::make_unique<GuestDouble>(address, order.Recorder(name, then));
    };
    add(0x82231C10, "words", [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32 & 0xF0); });
    add(0x8228E0A8, "query", [contact](PPCContext& c, uint8_t*) { SetResult(c, contact); });
    add(0x8225AF20, "prepare");
    add(0x8225B048, "prepare 2");
    int call = 0;
    add(0x8225B0A8, "rewrite", [=](PPCContext& c, uint8_t* b) mutable {
      rex::StoreU32(b, c.r6.u32, call == 0 ? words_after_ab : words_after_ba);
      SetResult(c, 0x700 + call++);
    });
    add(0x8223C130, "veto", [vetoed](PPCContext& c, uint8_t*) { SetResult(c, vetoed); });
    add(0x822765D0, "main", [this, value_after](PPCContext& c, uint8_t* b) {
      stacked.push_back(rex::LoadU32(b, c.r1.u32 + 0x54));
      rex::StoreF32(b, c.r4.u32 + 32, value_after);
    });
    add(0x8225B288, "vector");
    int response = 0;
    add(0x8225B4F8, "response",
        [=](PPCContext& c, uint8_t*) mutable { SetResult(c, responds[response++] ? 1 : 0); });
    add(0x82280C98, "response event");
    add(0x8229C1C0, "value");
    add(0x822770E0, "value 2", [this](PPCContext& c, uint8_t* b) {
      for (uint32_t k : {0x54u, 0x5Cu, 0x64u}) stacked.push_back(rex::LoadU32(b, c.r1.u32 + k));
    });
  }
  const GuestDouble& operator[](uint32_t address) const { return *doubles.at(address); }
  std::map<uint32_t, std::unique_ptr<GuestDouble>> doubles;
  std::vector<uint32_t> stacked;  // argument words past the eighth, as the callees saw them
};

TEST_F(PairResponseTest, DynamicPairsRunTheirResponsesInOrder) {
  struct Case {
    const char* what;
    bool contact, vetoed;
    uint32_t word_ab, word_ba;
    float value;
    std::vector<bool> responds;
    std::vector<std::string> order;
    uint8_t hit;
    bool touched;
  } cases[] = {
      {"no contact", false, false, 0, 0, 0, {}, {"words", "words", "query"}, 0, false},
      {"no interaction either way",
       true,
       false,
       2,
       2,
       0,
       {},
       {"words", "words", "query", "prepare", "prepare", "prepare 2", "prepare 2", "rewrite",
        "rewrite"},
       0,
       false},
      {"vetoed",
       true,
       true,
       1,
       2,
       0,
       {},
       {"words", "words", "query", "prepare", "prepare", "prepare 2", "prepare 2", "rewrite",
        "rewrite", "veto"},
       0,
       true},
      {"soft contact",
       true,
       false,
       1,
       2,
       0,
       {true, false},
       {"words", "words", "query", "prepare", "prepare", "prepare 2", "prepare 2", "rewrite",
        "rewrite", "veto", "main", "vector", "response", "response event", "response"},
       1,
       true},
      {"hard contact",
       true,
       false,
       3,
       3,
       2.5f,
       {false, true},
       {"words", "words", "query", "prepare", "prepare", "prepare 2", "prepare 2", "rewrite",
        "rewrite", "veto", "main", "vector", "response", "response", "response event", "value",
        "value 2"},
       1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallOrder order;
    ObjectPairCallees callees(order, c.word_ab, c.word_ba, c.contact, c.vetoed, c.responds,
                              c.value);
    const uint32_t a = Entry(1), b = Entry(4);
    SetPair(a, b);
    PlaceU8(pair + 44, 1);
    PlaceU8(Object(a) + 600, 0);
    PlaceU8(Object(b) + 600, 0);
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = pair;
    sub_8229C3D8(ctx, base());
    EXPECT_EQ(order.names, c.order);
    if (!c.contact || c.word_ab == 2 || c.vetoed) {
      EXPECT_EQ(U8(pair + 44), 0);
    }
    EXPECT_EQ(U8(Object(a) + 600), c.touched ? 1 : 0);
    EXPECT_EQ(U8(Object(b) + 600), c.touched ? 1 : 0);
    if (c.order.size() < 11) continue;
    const GuestCall& main = callees[0x822765D0].calls()[0];
    EXPECT_EQ(main.u32(6), a);
    EXPECT_EQ(main.u32(8), Object(a));
    EXPECT_EQ(main.u32(9), Object(b));
    EXPECT_EQ(main.u32(10), c.word_ab);
    ASSERT_FALSE(callees.stacked.empty());
    EXPECT_EQ(callees.stacked[0], c.word_ba);
    const GuestCall& first = callees[0x8225B4F8].calls()[0];
    EXPECT_EQ(first.u32(4), a);
    EXPECT_EQ(first.u32(9), pair + 16);
    EXPECT_EQ(first.u32(10), 0x700u);
    EXPECT_EQ(first.f[1], c.value);
    EXPECT_EQ(callees[0x8225B4F8].calls()[1].u32(10), 0x701u);
    if (c.value > 0) {
      const GuestCall& last = callees[0x822770E0].calls()[0];
      EXPECT_EQ(last.u32(9), last.u32(4) + 640);
      EXPECT_EQ(last.u32(10), last.u32(4) + 624);
      ASSERT_EQ(callees.stacked.size(), 4u);
      EXPECT_EQ(callees.stacked[1], callees[0x8225B288].calls()[0].u32(4));
      EXPECT_EQ(callees.stacked[2], c.word_ab);
      EXPECT_EQ(callees.stacked[3], c.word_ba);
    } else {
      EXPECT_EQ(F32(pair + 32), 0.0f);
    }
  }
}

TEST_F(PairResponseTest, CoupledBodiesAndGroupNotices) {
  {
    CallOrder order;
    ObjectPairCallees callees(order, 1, 1, true, false, {false, false}, 0);
    const uint32_t a = Entry(4), b = Entry(4);
    PlaceU32(Object(a) + 19636, Object(b));
    SetPair(a, b);
    PlaceU8(pair + 44, 1);
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = pair;
    sub_8229C3D8(ctx, base());
    EXPECT_EQ(order.names, (std::vector<std::string>{"words", "words"}));
    EXPECT_EQ(U8(pair + 44), 0);
  }
  struct Case {
    uint8_t held_a, held_b;
    bool notified;
  } cases[] = {{0, 1, true}, {0, 0, false}, {1, 1, false}};
  for (const Case& c : cases) {
    CallOrder order;
    ObjectPairCallees callees(order, 1, 1, true, false, {false, false}, 0);
    const uint32_t a = Entry(7), b = Entry(4);
    const uint32_t table = Alloc(16);
    PlaceU32(table + 8, 0x82400100);
    PlaceU32(Object(a), table);
    PlaceU8(Object(a) + 599, c.held_a);
    PlaceU8(Object(b) + 599, c.held_b);
    PlaceU8(Object(b) + 627, 6);
    GuestDouble notice(0x82400100);
    SetPair(a, b);
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = pair;
    sub_8229C3D8(ctx, base());
    ASSERT_EQ(notice.count(), c.notified ? 1u : 0u);
    if (c.notified) {
      EXPECT_EQ(notice.calls()[0].u32(3), Object(a));
      EXPECT_EQ(notice.calls()[0].u32(4), 6u);
      EXPECT_EQ(notice.calls()[0].u32(5), 0u);
    }
  }
}

// --- a movable object against a placement: the query ---

TEST_F(PairResponseTest, MovableAgainstPlacementRecordsTheContactAndChoosesTheResponse) {
  PlaceF32(0x82009594, 0.5f);
  PlaceF32(0x820063D4, 3.0f);
  PlaceF32(0x8200ED80, 0.25f);
  struct Case {
    const char* what;
    int8_t kind_a, kind_b;
    uint8_t probe_test, flags;
    uint8_t hit;
    int8_t held_hit;  // the held-hit decision for kinds 0 to 2
    const char* response;
  } cases[] = {
      {"no contact", 4, 3, 0, 0, 0, 0, nullptr},
      {"kind 4", 4, 3, 0, 0, 1, 0, "placement"},
      {"kind 5", 5, 3, 1, 0, 1, 0, "kind 5"},
      {"racer, no held hit", 1, 3, 0, 0, 1, 0, "placement"},
      {"racer, held hit", 1, 3, 0, 0, 1, 7, "held"},
      {"racer without pair response", 1, 3, 0, 0x02, 1, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t a = Entry(c.kind_a), b = Entry(c.kind_b);
    SetPair(a, b);
    const uint32_t state = Alloc(13000);
    PlaceU32(Object(a) + 2664, state);
    PlaceU8(state + 12915, c.probe_test);
    PlaceU8(Object(a) + 6336, c.flags);
    PlaceF32(U32(Object(a) + 516) + 52, 2.0f);
    GuestDouble fill(0x822563D0, [](PPCContext& x, uint8_t* m) {
      for (uint32_t k = 0; k < 16; ++k) {
        rex::StoreF32(m, x.r3.u32 + 624 + 4 * k, static_cast<float>(k + 1));
      }
    });
    const uint8_t hit = c.hit;
    GuestDouble test(0x8227EDB0, [hit](PPCContext& x, uint8_t*) { SetResult(x, hit); });
    GuestDouble probes(0x8228A848, [hit](PPCContext& x, uint8_t*) { SetResult(x, hit); });
    GuestDouble placement(0x8229D698), kind5(0x8229DEB0), held(0x8229C0F0);
    const int8_t decision = c.held_hit;
    GuestDouble held_test(0x822926D8, [decision](PPCContext& x, uint8_t*) {
      SetResult(x, static_cast<uint8_t>(decision));
    });
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = pair;
    sub_8229F340(ctx, base());

    EXPECT_EQ(F32(pair + 32), 0.0f);
    EXPECT_EQ(U8(pair + 44), c.hit);
    EXPECT_EQ(fill.calls()[0].u32(4), Object(a));
    EXPECT_EQ(fill.calls()[0].u32(5), b);
    EXPECT_EQ(fill.calls()[0].u32(6), 1u);
    EXPECT_EQ(probes.count(), c.probe_test ? 1u : 0u);
    if (c.probe_test) {
      EXPECT_EQ(probes.calls()[0].u32(4), 1u);
    }
    if (!c.hit) {
      EXPECT_EQ(U32(pair), 0xA5A5A5A5u);
      EXPECT_EQ(placement.count() + kind5.count() + held.count(), 0u);
      continue;
    }
    // Position from the query's +640 with the re-based height 2 * 0.5 * 3 + 0.25; normal from
    // +624 with y flattened.
    EXPECT_EQ(F32(pair), 5.0f);
    EXPECT_EQ(F32(pair + 4), 3.25f);
    EXPECT_EQ(F32(pair + 8), 7.0f);
    EXPECT_EQ(F32(pair + 16), 1.0f);
    EXPECT_EQ(F32(pair + 20), 0.0f);
    EXPECT_EQ(F32(pair + 24), 3.0f);
    const std::string response = c.response ? c.response : "";
    EXPECT_EQ(placement.count(), response == "placement" ? 1u : 0u);
    EXPECT_EQ(kind5.count(), response == "kind 5" ? 1u : 0u);
    EXPECT_EQ(held.count(), response == "held" ? 1u : 0u);
    if (response == "held") {
      EXPECT_EQ(held.calls()[0].u32(6), 7u);
    }
    if (response == "placement" && c.kind_a < 3) {
      EXPECT_EQ(placement.calls()[0].u32(6), 0u);
    }
  }
}

// --- the placement response ---

class PlacementResponseTest : public PairResponseTest {
 protected:
  PlacementResponseTest() {
    PlaceF32(0x8200ED80, 0.5f);  // height offset
    PlaceF32(0x82009594, 2.0f);
    PlaceF32(0x8203BE20, 0.5f);
    PlaceF32(0x820117C8, 3.0f);
    PlaceF32(0x8203C540, 1.0f);
    PlaceF32(0x8203C594, 1.0f);
    PlaceF32(0x8203C4E0, 10.0f);  // mass limit
    PlaceF64(0x8203EFF0, 10.0);
    PlaceF32(0x82013430, 0.25f);
    PlaceF32(0x8200F9B0, 7.0f);
    PlaceF32(0x8202C4D4, 3.0f);
    PlaceU8(0x828BA56F, 0);
    const uint32_t holder = Alloc(16), handler = Alloc(16), table = Alloc(256);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 136, 0x82400200);
    a = Entry(4);
    b = Entry(3, 512);
    SetPair(a, b);
    object = Object(a);
    placement = Object(b);
    body = U32(object + 516);
    // A along x at the origin, radius 1; B's transform along x at x = 5.
    PlaceF32(object + 464, 1.0f);
    PlaceF32(object + 472, 0.0f);
    PlaceF32(object + 488, 2.0f);
    PlaceF32(object + 496, 4.0f);
    PlaceF32(object + 6888, 100.0f);
    PlaceU8(object + 599, 0);
    PlaceU8(object + 601, 0);
    PlaceU8(object + 624, 4);
    PlaceU8(object + 627, 9);
    PlaceU8(object + 6336, 0);
    PlaceVec3(object + 304, 0, 0, 0);
    PlaceVec3(body + 32, 1, 0, 0);
    PlaceVec3(body + 48, 0, 2, 0);
    PlaceF32(object + 188, 0.0f);
    const uint32_t transform = U32(b), box = U32(b + 4);
    PlaceVec3(transform + 32, 1, 0, 0);
    PlaceVec3(transform + 48, 5, 0, 0);
    PlaceF32(box, 1.0f);
    PlaceF32(box + 8, 0.0f);
    PlaceF32(box + 24, 0.0f);
    PlaceU8(placement + 492, 0);
    PlaceF32(placement + 260, 0.0f);
    PlaceU8(pair + 44, 1);
  }
  // The closest points of the two segments are (px, 0) on A and (qx, 0) on B.
  void Segments(float distance, float px, float qx) {
    segments_.reset();  // the old double gives its slot back first
    segments_ = std::make_unique<GuestDouble>(0x8223B8E8, [=](PPCContext& c, uint8_t* m) {
      rex::StoreF32(m, c.r7.u32, px);
      rex::StoreF32(m, c.r7.u32 + 4, 0);
      rex::StoreF32(m, c.r8.u32, qx);
      rex::StoreF32(m, c.r8.u32 + 4, 0);
      SetFloatResult(c, distance);
    });
  }
  void Respond() {
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = pair;
    ctx.r5.u64 = 0x82100000;
    sub_8229D698(ctx, base());
  }
  uint32_t a, b, object, placement, body;
  std::unique_ptr<GuestDouble> segments_;
  GuestDouble may_act_{0x82231AE0, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble hard_{0x82231818, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
};

TEST_F(PlacementResponseTest, AnObjectIsPushedBackOutOfThePlacement) {
  Segments(1.5f, 3.0f, 4.5f);  // gap 1.5 - 2 = -0.5; normal (-1, 0, 0)
  GuestDouble impulse(0x82273858), told(0x82400200), spawn(0x8228FE98);
  Respond();
  EXPECT_EQ(U8(pair + 44), 1);
  EXPECT_EQ(F32(pair + 16), -1.0f);
  EXPECT_EQ(F32(pair + 20), 0.0f);
  EXPECT_EQ(F32(pair + 24), 0.0f);
  EXPECT_EQ(F32(object + 304), -0.5f);
  ASSERT_EQ(impulse.count(), 1u);
  const GuestCall& call = impulse.calls()[0];
  EXPECT_EQ(call.u32(3), object);
  EXPECT_EQ(call.u32(6), 3u);
  // P = (3 - (-1) * 1, 2 + 0.5, 0); J = n * (4 * 0.25).
  EXPECT_EQ(F32(pair), 4.0f);
  EXPECT_EQ(F32(pair + 4), 2.5f);
  EXPECT_EQ(F32(pair + 8), 0.0f);
  EXPECT_EQ(F32(call.u32(5)), -1.0f);
  ASSERT_EQ(told.count(), 1u);
  EXPECT_EQ(told.calls()[0].u32(4), object);
  EXPECT_EQ(told.calls()[0].u32(5), placement);
  EXPECT_EQ(spawn.count(), 0u);
}

TEST_F(PlacementResponseTest, AGapBeyondTheRadiiIsNoContactAndExactlyZeroIs) {
  for (float distance : {2.25f, 2.0f}) {
    SCOPED_TRACE(distance);
    Segments(distance, 3.0f, 4.5f);
    GuestDouble impulse(0x82273858), told(0x82400200);
    PlaceU8(pair + 44, 1);
    PlaceU32(pair + 16, 0xA5A5A5A5);
    Respond();
    EXPECT_EQ(impulse.count(), distance > 2.0f ? 0u : 1u);
    EXPECT_EQ(U32(pair + 16) == 0xA5A5A5A5u, distance > 2.0f);
  }
}

TEST_F(PlacementResponseTest, AHardHitBringsThePlacementToLife) {
  struct Case {
    const char* what;
    float placement_speed;
    uint8_t mark;
    uint8_t kind;
    bool spawned;
    bool event;
  } cases[] = {
      {"measure above the threshold", 50.0f, 0, 4, true, true},
      {"always-hit flag", 0.0f, 1, 4, true, true},
      {"kind 3 is always pushed", 50.0f, 1, 3, false, false},
      {"spawner brings nothing", 50.0f, 0, 4, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Segments(1.5f, 3.0f, 4.5f);
    PlaceF32(object + 6888, 10.0f);
    PlaceF32(placement + 260, c.placement_speed);
    PlaceVec3(placement + 144, 1, 0, 0);
    PlaceU8(object + 601, c.mark);
    PlaceU8(object + 624, c.kind);
    PlaceU8(object + 19643, 0xFE);
    PlaceU8(object + 600, 0);
    const uint32_t new_body = Alloc(20480);
    const bool spawns = c.spawned;
    GuestDouble spawn(0x8228FE98, [&](PPCContext& x, uint8_t* m) {
      if (spawns) rex::StoreU32(m, x.r4.u32 + 8, new_body);
      SetResult(x, spawns);
    });
    GuestDouble group(0x82237AA0), shared(0x8229C3D8), impulse(0x82273858), told(0x82400200);
    PlaceU32(b + 8, placement);
    Respond();
    if (c.kind == 3) {
      EXPECT_EQ(impulse.count(), 1u);
      EXPECT_EQ(spawn.count(), 0u);
      continue;
    }
    EXPECT_EQ(impulse.count(), 0u);
    EXPECT_EQ(U8(object + 600), 1);
    ASSERT_EQ(group.count(), 1u);
    EXPECT_EQ(group.calls()[0].u32(5), 9u);
    ASSERT_EQ(spawn.count(), 1u);
    const GuestCall& s = spawn.calls()[0];
    EXPECT_EQ(s.u32(4), b);
    EXPECT_EQ(static_cast<int32_t>(s.u32(5)), -2);
    EXPECT_EQ(s.u32(6), 9u);
    EXPECT_EQ(s.u32(7), 1u);
    EXPECT_EQ(s.u32(10), 0u);
    EXPECT_EQ(shared.count(), c.spawned ? 1u : 0u);
    if (c.spawned) {
      EXPECT_EQ(U8(new_body + 600), 1);
    }
  }
}

TEST_F(PlacementResponseTest, ATaggingHitTagsTheNewBody) {
  struct Case {
    uint8_t answered;
    int32_t players, others;
    float timer;
  } cases[] = {{1, 2, 0, 7.0f}, {1, 1, 1, 7.0f}, {1, 1, 0, 3.0f}, {0, 2, 1, 3.0f}};
  for (const Case& c : cases) {
    const uint32_t racer = Entry(1);
    SetPair(racer, b);
    const uint32_t record = 0x82CE0030;
    PlaceU32(Object(racer) + 6912, record);
    PlaceU8(record + 15480, 0xFF);
    PlaceU8(Object(racer) + 6336, 0);
    PlaceU8(Object(racer) + 624, 1);
    PlaceU8(placement + 492, 0x04);
    PlaceU32(b + 8, placement);
    PlaceU32(0x82CE000C, static_cast<uint32_t>(c.players));
    PlaceU32(0x82CE0014, static_cast<uint32_t>(c.others));
    const uint32_t new_body = Alloc(20480);
    PlaceU32(new_body + 19664, 0x10);
    GuestDouble target(0x82120AC0, [](PPCContext& x, uint8_t*) { SetResult(x, 0); });
    GuestDouble tell(0x820BA3C0);
    GuestDouble spawn(0x8228FE98, [&](PPCContext& x, uint8_t* m) {
      rex::StoreU32(m, x.r4.u32 + 8, new_body);
      SetResult(x, 1);
    });
    const uint8_t answered = c.answered;
    GuestDouble exchange(0x82295E60,
                         [answered](PPCContext& x, uint8_t*) { SetResult(x, 0x1200 | answered); });
    Respond();
    EXPECT_EQ(tell.calls()[0].u32(3), record + 13696);
    EXPECT_EQ(tell.calls()[0].u32(4), placement);
    EXPECT_EQ(spawn.calls()[0].u32(6), 15u);
    EXPECT_EQ(spawn.calls()[0].u32(7), 0u);
    const GuestCall& hit = exchange.calls()[0];
    EXPECT_EQ(hit.u32(4), Object(racer));
    EXPECT_EQ(hit.u32(5), new_body);
    EXPECT_EQ(hit.u32(7), 0x82100000u);
    EXPECT_EQ(hit.u32(8), 1u);
    EXPECT_EQ(F32(new_body + 19668), c.timer);
    EXPECT_EQ(U32(new_body + 19648), 0xFFFFFFFFu);
    EXPECT_EQ(U32(new_body + 19664), 0x11u);
  }
}

// --- a non-movable entry against a placement ---

TEST_F(PairResponseTest, NonMovableAgainstPlacementAnswersGeometricallyOrSpawns) {
  struct Case {
    const char* what;
    uint8_t hit, held, group, group_key;
    uint32_t game_state2;
    uint32_t contact_word;
    double impulse;
    bool spawned;
    bool spawn_tried;
  } cases[] = {
      {"no contact", 0, 0, 1, 0, 0, 1, 0, false, false},
      {"unheld", 1, 0, 1, 0, 0, 1, 2.0, false, false},
      {"contact word 0, no impulse", 1, 0, 1, 0, 0, 0, 0.0, false, false},
      {"held, spawned", 1, 1, 1, 3, 0, 1, 2.0, true, true},
      {"held, owner unknown", 1, 1, 1, 0xFF, 0, 1, 2.0, false, false},
      {"held in no group while in state 2", 1, 1, 15, 0, 1, 1, 2.0, false, false},
      {"held in no group", 1, 1, 15, 0, 0, 1, 2.0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t a = Entry(7), b = Entry(3, 512);
    SetPair(a, b);
    for (uint32_t k = 0; k < 48; k += 4) PlaceU32(pair + k, 0xA5A5A5A5);
    SetPair(a, b);
    const uint32_t object = Object(a), placement = Object(b), body = U32(object + 516);
    const uint32_t transform = U32(b);
    // B: turned a quarter about y, at (5, 0, 1): axes (0, 0, -1), (0, 1, 0), (1, 0, 0).
    const float t[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 5, 0, 1, 1};
    for (int k = 0; k < 16; ++k) PlaceF32(transform + 4 * k, t[k]);
    PlaceF32(placement + 260, 2.0f);
    PlaceU32(placement + 240, 0x82300000);
    PlaceVec3(body + 48, 1, 2, 3);
    PlaceVec3(object + 304, 0, 0, 0);
    PlaceU8(object + 599, c.held);
    PlaceU8(object + 600, 0);
    PlaceU8(object + 627, c.group);
    PlaceU8(kGroups + 24 + 1, c.group_key);
    PlaceU8(0x82CE3CA8, 4);
    std::vector<uint32_t> side_b;
    GuestDouble prepare(0x82235D50, [&](PPCContext& x, uint8_t* m) {
      if (side_b.empty() && x.r3.u32 % 16 == 0 && prepare_count_++ == 1) {
        for (uint32_t k = 0; k < 304; k += 4) side_b.push_back(rex::LoadU32(m, x.r3.u32 + k));
      }
    });
    prepare_count_ = 0;
    const uint32_t contact_word = c.contact_word;
    const uint8_t hit = c.hit;
    GuestDouble test(0x8227EDB0, [=](PPCContext& x, uint8_t* m) {
      rex::StoreU32(m, x.r3.u32 + 612, contact_word);
      // The narrow phase moved side A by (0.5, 0, 0) and side B by (0, 0, -0.25).
      rex::StoreF32(m, x.r3.u32 + 96, 1.5f);
      rex::StoreF32(m, x.r3.u32 + 304 + 104, 0.75f);
      rex::StoreF32(m, x.r3.u32 + 640, 9.0f);
      SetResult(x, hit);
    });
    GuestDouble state(0x821041A8, [&](PPCContext& x, uint8_t*) { SetResult(x, c.game_state2); });
    const uint32_t new_body = Alloc(20480);
    GuestDouble spawn(0x8228FE98, [&](PPCContext& x, uint8_t* m) {
      rex::StoreU32(m, x.r4.u32 + 8, new_body);
      SetResult(x, 1);
    });
    GuestDouble shared(0x8229C3D8), velocity(0x820A5CE0), applied(0x8224E158);
    const double impulse = c.impulse;
    GuestDouble impulse_size(0x82234EA8,
                             [impulse](PPCContext& x, uint8_t*) { SetFloatResult(x, impulse); });
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = pair;
    sub_8229E478(ctx, base());

    EXPECT_EQ(U8(pair + 44), c.hit);
    EXPECT_EQ(U8(object + 600), c.hit);
    // Side B's inverse: transposed axes and -(R^T p) = (1, -0, -5).
    ASSERT_EQ(side_b.size(), 76u);
    EXPECT_EQ(side_b[0], 0x82300000u + 7760);
    EXPECT_EQ(std::bit_cast<float>(side_b[(112 + 8) / 4]), 1.0f);    // inverse row 0, z
    EXPECT_EQ(std::bit_cast<float>(side_b[(112 + 32) / 4]), -1.0f);  // inverse row 2, x
    EXPECT_EQ(std::bit_cast<float>(side_b[(112 + 48) / 4]), 1.0f);
    EXPECT_EQ(std::bit_cast<float>(side_b[(112 + 52) / 4]), -0.0f);
    EXPECT_EQ(std::bit_cast<float>(side_b[(112 + 56) / 4]), -5.0f);
    EXPECT_EQ(std::bit_cast<float>(side_b[16 / 4]), 2.0f);  // velocity: axis 2 times speed
    if (!c.hit) continue;
    EXPECT_EQ(spawn.count(), c.spawn_tried ? 1u : 0u);
    if (c.spawn_tried) {
      EXPECT_EQ(static_cast<int32_t>(spawn.calls()[0].u32(5)), c.group == 15 ? 4 : 3);
      EXPECT_EQ(U8(new_body + 600), 1);
      EXPECT_EQ(shared.count(), 1u);
      EXPECT_EQ(applied.count(), 0u);
      continue;
    }
    EXPECT_EQ(F32(pair), 9.0f);
    EXPECT_EQ(F32(object + 304), c.contact_word ? 0.5f : 0.0f);
    EXPECT_EQ(F32(object + 312), c.contact_word ? 0.25f : 0.0f);
    EXPECT_EQ(applied.count(), c.impulse > 0 ? 1u : 0u);
    EXPECT_EQ(F32(pair + 32), static_cast<float>(c.impulse));
    if (c.impulse > 0) {
      EXPECT_EQ(applied.calls()[0].u32(6), 20u);
    }
  }
}

// --- the impact exchange ---

TEST_F(PairResponseTest, ImpactExchangeSlowsTheHitterAndSetsTheStruckMoving) {
  PlaceF32(0x8200ED80, 0.5f);    // loss factor of a plain hit; also the alignment limit
  PlaceF32(0x8203EFB4, 2.0f);    // push factor
  PlaceF32(0x8203F250, 100.0f);  // cap
  PlaceF32(0x8203BE64, 0.01f);
  PlaceF32(0x820063D4, 0.25f);
  PlaceF64(0x820184F0, 0.75);
  PlaceF32(0x8203BF24, 4.0f);
  PlaceF32(0x820117C8, 0.5f);
  const uint32_t a = Entry(1), b = Entry(4);
  SetPair(a, b);
  const uint32_t hitter = Object(a), struck = Object(b);
  const uint32_t state = Alloc(13000);
  PlaceU32(struck + 2664, state);
  PlaceVec3(state + 2656, 0, 1, 0);  // the normal loses its y part
  PlaceVec3(pair + 16, 0.6f, 2.0f, 0.8f);
  PlaceVec3(pair, 1, 2, 3);
  PlaceVec3(hitter + 176, 10, 0, 0);
  PlaceF32(hitter + 496, 1.0f);
  PlaceF32(struck + 496, 3.0f);
  PlaceVec3(U32(hitter + 516) + 32, 1, 0, 0);
  PlaceU32(hitter + 632, a);
  PlaceU32(struck + 632, b);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
  for (int k = 0; k < 16; ++k) PlaceF32(U32(a) + 4 * k, identity[k]);
  GuestDouble impact(0x8225B908);
  // Point velocities: the hitter's 10 along x, the struck object's 0.
  GuestDouble velocity(0x820A5CE0, [&](PPCContext& x, uint8_t* m) {
    rex::StoreF32(m, x.r3.u32, x.r4.u32 == hitter ? 10.0f : 0.0f);
    rex::StoreF32(m, x.r3.u32 + 4, 0);
    rex::StoreF32(m, x.r3.u32 + 8, 0);
  });
  std::vector<std::vector<float>> set;
  GuestDouble setter(0x820FC020, [&](PPCContext& x, uint8_t* m) {
    set.push_back(
        {rex::LoadF32(m, x.r4.u32), rex::LoadF32(m, x.r4.u32 + 4), rex::LoadF32(m, x.r4.u32 + 8)});
  });
  GuestDouble relative(0x82234C70);
  GuestDouble damage(0x82291F08, [](PPCContext& x, uint8_t*) { SetResult(x, 0x55); });
  ctx.r3.u64 = kWorld;
  ctx.r4.u64 = hitter;
  ctx.r5.u64 = struck;
  ctx.r6.u64 = pair;
  ctx.r7.u64 = 0x82100000;
  ctx.r8.u64 = 0;
  sub_82295E60(ctx, base());
  // n = (0.6, 0, 0.8); j = |n . (-10, 0, 0)| = 6; s = 3; vA' = (10 - 1.8, 0, -2.4).
  EXPECT_FLOAT_EQ(F32(pair + 16), 0.6f);
  EXPECT_FLOAT_EQ(F32(pair + 20), 0.0f);
  EXPECT_FLOAT_EQ(F32(pair + 24), 0.8f);
  ASSERT_EQ(set.size(), 2u);
  EXPECT_FLOAT_EQ(set[0][0], 8.2f);
  EXPECT_FLOAT_EQ(set[0][2], -2.4f);
  // f = n . forward = 0.6 > 0.5: g = 0.6, k = 2.4, push 4.8 along n.
  EXPECT_FLOAT_EQ(set[1][0], 8.2f + 0.6f * 4.8f);
  EXPECT_FLOAT_EQ(set[1][2], -2.4f + 0.8f * 4.8f);
  // Contact value 6 * (1 + 3) * 0.5.
  EXPECT_FLOAT_EQ(F32(pair + 32), 12.0f);
  const GuestCall& point = relative.calls()[0];
  EXPECT_EQ(F32(point.u32(5)), 11.0f);
  EXPECT_EQ(F32(point.u32(5) + 8), 33.0f);
  EXPECT_EQ(point.f[1], 12.0);
  const GuestCall& d = damage.calls()[0];
  EXPECT_EQ(d.u32(4), b);
  EXPECT_EQ(d.u32(5), a);
  EXPECT_EQ(d.u32(6), 0x82100000u + 640);
  EXPECT_EQ(d.f[1], 48.0);
  EXPECT_EQ(d.f[2], 48.0);
  EXPECT_EQ(d.u32(10), impact.calls()[0].u32(6));
  EXPECT_EQ(ctx.r3.u32, 0x55u);
}

TEST_F(PairResponseTest, DamageStepReportsTheGrowthOfTheRatio) {
  PlaceF64(0x8200F9C0, -0.5);  // default growth
  struct Case {
    const char* what;
    int8_t kind;
    uint8_t held;
    bool with_ratio;
    float amount_after;
    double growth;
    float out;
  } cases[] = {
      {"unheld kind 4 takes nothing", 4, 0, true, 5, 0.0, 0.0f},
      {"unheld kind 5 takes damage", 5, 0, true, 5, 0.25, 6.0f},
      {"no ratio record: default growth", 7, 1, false, 5, -0.5, 6.0f},
      {"no growth: default", 7, 1, true, 2.5f, -0.5, 6.0f},
      {"ratio capped at one", 7, 1, true, 40, 0.75, 6.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t x = Entry(c.kind), y = Entry(1);
    const uint32_t state = Alloc(13000), ratio = Alloc(13000);
    PlaceU32(Object(x) + 2664, state);
    PlaceU8(Object(x) + 599, c.held);
    PlaceU32(state + 2628, c.with_ratio ? ratio : 0);
    PlaceF32(ratio + 12880, 2.5f);
    PlaceF32(ratio + 12884, 10.0f);
    const float after = c.amount_after;
    GuestDouble model(0x82290E58, [=](PPCContext& p, uint8_t* m) {
      EXPECT_EQ(p.r3.u32, state + 2048);
      EXPECT_EQ(rex::LoadF32(m, p.r4.u32 + 32), 2.0f);
      EXPECT_EQ(rex::LoadF32(m, p.r4.u32 + 36), 3.0f);
      rex::StoreF32(m, ratio + 12880, after);
      SetFloatResult(p, 3.0);
    });
    GuestDouble kind4(0x8225AE00);
    const uint32_t out = Alloc(16), position = Alloc(16), normal = Alloc(16);
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = x;
    ctx.r5.u64 = y;
    ctx.r6.u64 = position;
    ctx.r7.u64 = normal;
    ctx.r10.u64 = out;
    ctx.f1.f64 = 2.0;
    ctx.f2.f64 = 3.0;
    sub_82291F08(ctx, base());
    EXPECT_EQ(ctx.f1.f64, c.growth);
    EXPECT_EQ(F32(out), c.out);
    EXPECT_EQ(model.count(), c.out != 0 ? 1u : 0u);
  }
}

}  // namespace
