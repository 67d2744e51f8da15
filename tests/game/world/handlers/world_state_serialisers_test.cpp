// The race world's state programs through the real state stream: the world record with its reset
// table and element list, the categories that move, count or skip, the pointer fields with their
// array lists in their stored order, and the handle set's gate.
#include <gtest/gtest.h>

#include <cstdint>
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

constexpr uint32_t kStream = 0x82CDFF8C;
constexpr uint32_t kEnd = 0xCDCDCDCD;
constexpr uint32_t kRead = 0, kWrite = 1, kCompare = 2;

// What a list-taking field serialiser received: its field and its list up to the marker.
struct ListCall {
  uint32_t owner, field;
  std::vector<uint32_t> list;
};

class WorldStateSerialisersTest : public GuestTest {
 protected:
  WorldStateSerialisersTest() { buffer = Alloc(0x20000); }
  void Open(uint32_t mode, uint32_t mask) {
    Call(ctx, base(), sub_820BF278, kStream, buffer, 0x20000u, mode, mask);
  }
  uint32_t Requested() const { return U32(kStream + 20); }
  uint32_t Position() const { return U32(kStream + 4); }
  static GuestDouble::Action Recorder(std::vector<ListCall>& into) {
    return [&into](PPCContext& c, uint8_t* b) {
      ListCall call{c.r5.u32, c.r6.u32, {}};
      for (uint32_t n = 6;; ++n) {
        const uint32_t v = n < 9 ? uint32_t(c.gpr(2 + n).u64) : rex::ppc::StackArgU32(c, b, n);
        if (v == kEnd) break;
        call.list.push_back(v);
      }
      into.push_back(call);
    };
  }

  uint32_t buffer = 0;
  std::vector<ListCall> pointers, slot_refs;
  GuestDouble pointer{0x820D5A38, Recorder(pointers)};
  GuestDouble slot_ref{0x820D64E0, Recorder(slot_refs)};
};

const std::vector<uint32_t> kBodies{0x82B552D0, 74688,  0x82B67690, 73600,
                                    0x82B8B4A0, 946176, 0x82C724A0, 40736};
const std::vector<uint32_t> kRacers{0x82CE0030, 38400, 0x82CE9630, 91440};

class WorldRecordTest : public WorldStateSerialisersTest {
 protected:
  static constexpr uint32_t kRecord = 0x82CCB1B0;
  void Fill(uint8_t seed) {
    for (uint32_t i = 0; i < 39816; ++i) PlaceU8(kRecord + i, uint8_t(seed + i * 13));
  }
  void Run() { Call(ctx, base(), sub_820ED830, kRecord); }

  GuestDouble reset_entry{0x82347CB0};
  GuestDouble empty_list{0x82347CD0};
  GuestDouble walk_list{0x8234BCA0};
  GuestDouble element{0x820E3010};
};

TEST_F(WorldRecordTest, SavedAndReadBack) {
  Fill(1);
  PlaceU32(kRecord + 704, 3);
  Open(kWrite, 2);
  Run();
  EXPECT_EQ(U32(buffer), U32(kRecord + 32));
  EXPECT_EQ(U8(buffer + 4), U8(kRecord + 36));
  EXPECT_EQ(U16(buffer + 5), U16(kRecord + 56));
  ASSERT_EQ(walk_list.count(), 1u);
  EXPECT_EQ(walk_list.calls()[0].u32(3), kRecord + 640);
  EXPECT_EQ(walk_list.calls()[0].u32(4), 0x820E3010u);
  EXPECT_EQ(walk_list.calls()[0].u32(5), kRecord);
  EXPECT_EQ(reset_entry.count(), 0u);
  const uint32_t written = Position();
  EXPECT_EQ(written, 6856u + 4 + 4) << "the saved words, the grouped word and the count";
  std::vector<uint8_t> saved(base() + kRecord, base() + kRecord + 39816);

  // Read into a scrambled record: the saved fields come back, counted-only ones do not.
  Fill(0x77);
  Open(kRead, 2);
  Run();
  EXPECT_EQ(Position(), written);
  for (uint32_t at : {32u, 36u, 40u, 576u, 636u, 39552u, 39812u})
    EXPECT_EQ(U8(kRecord + at), saved[at]) << at;
  EXPECT_EQ(std::memcmp(base() + kRecord + 32752, saved.data() + 32752, 6800), 0);
  EXPECT_EQ(std::memcmp(base() + kRecord + 580, saved.data() + 580, 32), 0);
  EXPECT_NE(U8(kRecord + 800), saved[800]) << "the reset table is not moved";
  EXPECT_NE(U8(kRecord + 0), saved[0]);
  ASSERT_EQ(reset_entry.count(), 500u);
  for (uint32_t i = 0; i < 500; ++i)
    EXPECT_EQ(reset_entry.calls()[i].u32(3), kRecord + 752 + 64 * i);
  ASSERT_EQ(empty_list.count(), 1u);
  EXPECT_EQ(empty_list.calls()[0].u32(3), kRecord + 640);
  ASSERT_EQ(element.count(), 3u) << "the stored count";
  EXPECT_EQ(element.calls()[2].u32(3), 0u);
  EXPECT_EQ(element.calls()[2].u32(4), kRecord);
  EXPECT_EQ(walk_list.count(), 1u);
}

TEST_F(WorldRecordTest, EmptyListReadBackAndCompareKeepsTheList) {
  Fill(1);
  PlaceU32(kRecord + 704, 0);
  Open(kWrite, 2);
  Run();
  Open(kRead, 2);
  Run();
  EXPECT_EQ(empty_list.count(), 1u);
  EXPECT_EQ(element.count(), 0u);
  EXPECT_EQ(reset_entry.count(), 500u);

  Open(kCompare, 2);
  Run();
  EXPECT_EQ(empty_list.count(), 1u) << "a compare pass leaves the list alone";
  EXPECT_EQ(walk_list.count(), 2u);
  EXPECT_EQ(reset_entry.count(), 500u);
}

TEST_F(WorldRecordTest, CategoriesWithoutTheStateMoveNothingButCountEverything) {
  struct Case {
    uint32_t mask, requested;
  } cases[] = {{2, 39520 + 12}, {1, 39520}, {4, 39520}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    Fill(1);
    Open(kWrite, c.mask);
    Run();
    EXPECT_EQ(Requested(), c.requested) << "every transfer counted, the guarded one only with 2";
    if (c.mask != 2) {
      EXPECT_EQ(Position(), 0u);
    }
  }
  // The reference and pointer fields are not guarded.
  EXPECT_EQ(slot_refs.size(), 3u * (4 + 32));
}

TEST_F(WorldRecordTest, ReferencesAndPointersInTheirOrder) {
  Open(kWrite, 2);
  Run();
  ASSERT_EQ(slot_refs.size(), 36u);
  const uint32_t fields[] = {28, 44, 48, 52};
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(slot_refs[k].field, kRecord + fields[k]);
    EXPECT_EQ(slot_refs[k].list, std::vector<uint32_t>{k == 3 ? 6u : 13u});
  }
  ASSERT_EQ(pointers.size(), 32u);
  std::vector<uint32_t> all = kBodies;
  all.insert(all.end(), kRacers.begin(), kRacers.end());
  all.insert(all.end(), {0x82ACF140, 130048});
  for (uint32_t k = 0; k < 32; ++k) {
    EXPECT_EQ(slot_refs[4 + k].field, kRecord + 39556 + 4 * k);
    EXPECT_EQ(slot_refs[4 + k].list, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(pointers[k].owner, kRecord);
    EXPECT_EQ(pointers[k].field, kRecord + 39684 + 4 * k);
    EXPECT_EQ(pointers[k].list, all);
  }
  EXPECT_EQ(ctx.r1.u32, stack_top());
}

TEST_F(WorldStateSerialisersTest, SecondWorldRecordRunsItsFieldSerialisersUnguarded) {
  const uint32_t r = 0x82CD84E0;
  GuestDouble tables{0x820EE8E0};
  GuestDouble entry{0x822D7288};  // one entry of the 96-entry array, behind that array's own gate
  for (uint32_t mask : {2u, 1u}) {
    Open(kWrite, mask);
    Call(ctx, base(), sub_820F2C70, r);
    EXPECT_EQ(Requested(), 12u + 16 + 6144) << mask;
  }
  EXPECT_EQ(entry.count(), 96u);
  EXPECT_EQ(entry.calls()[95].u32(3), r + 16 + 80 * 95);
  ASSERT_EQ(tables.count(), 2u);
  EXPECT_EQ(tables.calls()[1].u32(3), kStream);
  EXPECT_EQ(tables.calls()[1].u32(5), r);
  EXPECT_EQ(tables.calls()[1].u32(6), r + 13840);
  EXPECT_EQ(tables.calls()[1].u32(7), 2u);
}

TEST_F(WorldStateSerialisersTest, ParticipantPartsInTheirOrder) {
  const uint32_t r = Alloc(19200);
  std::vector<std::string> order;
  const auto note = [&](const char* name) {
    return [&order, name](PPCContext&, uint8_t*) { order.push_back(name); };
  };
  GuestDouble model{0x82279638, note("model")};
  GuestDouble parts{0x82283AF8, note("parts")};
  GuestDouble a{0x820E81D8, note("13280")};
  GuestDouble progress{0x820E1CA8, note("progress")};
  GuestDouble events{0x820ECCD8, note("events")};
  GuestDouble cursor{0x820F0F50, note("cursor")};
  GuestDouble tracker{0x820F36B0, note("tracker")};
  PlaceU32(0x8281FA78 + 4, 0x5EED);
  Open(kWrite, 2);
  Call(ctx, base(), sub_820F7050, r);
  EXPECT_EQ(order, (std::vector<std::string>{"model", "parts", "13280", "progress", "events",
                                             "cursor", "tracker"}));
  EXPECT_EQ(cursor.calls()[0].u32(3), r + 15124);
  EXPECT_EQ(tracker.calls()[0].u32(3), r + 15552);
  EXPECT_EQ(U32(0x827A7D58), 0x5EEDu);
  ASSERT_EQ(pointers.size(), 5u);
  EXPECT_EQ(pointers[0].field, r + 14800);
  EXPECT_EQ(pointers[0].list, (std::vector<uint32_t>{0x82CC8D50, 24}));
  EXPECT_EQ(pointers[1].field, r + 15332);
  EXPECT_EQ(pointers[1].list, (std::vector<uint32_t>{0x82679B50, 2848, 0x8267A670, 6000}));
  EXPECT_EQ(pointers[2].field, r + 15552 + 2016);
  EXPECT_EQ(pointers[3].field, r + 15552 + 2648);
  EXPECT_EQ(pointers[3].list, kRacers);
  EXPECT_EQ(pointers[4].field, r + 18240);
  EXPECT_EQ(pointers[4].list, kBodies);

  // Without the state category no guarded part runs; the pointers still do.
  order.clear();
  pointers.clear();
  Open(kWrite, 1);
  Call(ctx, base(), sub_820F7050, r);
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(pointers.size(), 3u);
}

TEST_F(WorldStateSerialisersTest, TrackerSecondSection) {
  const uint32_t r = Alloc(1024);
  for (uint32_t i = 0; i < 740; ++i) PlaceU8(r + i, uint8_t(i));
  std::vector<uint32_t> parts;
  const auto at = [&parts](PPCContext& c, uint8_t*) { parts.push_back(c.r3.u32); };
  GuestDouble a{0x820D9E58, at}, b{0x820D67E0, at}, handle{0x820D84B8, at}, c{0x820E8168, at};
  Open(kWrite, 2);
  Call(ctx, base(), sub_820F1008, r);
  EXPECT_EQ(parts, (std::vector<uint32_t>{r + 16, r + 368, r + 468, r + 724, r + 732, r + 560,
                                          r + 592, r + 624, r + 656}));
  ASSERT_EQ(pointers.size(), 3u);
  EXPECT_EQ(pointers[0].field, r + 4);
  EXPECT_EQ(pointers[1].field, r + 0);
  EXPECT_EQ(pointers[2].field, r + 8);
  EXPECT_EQ(pointers[2].list, kRacers);
  // The stream starts with +464, then +476..+495 and +712..+723.
  EXPECT_EQ(U32(buffer), U32(r + 464));
  EXPECT_EQ(std::memcmp(base() + buffer + 4, base() + r + 476, 20), 0);
  EXPECT_EQ(std::memcmp(base() + buffer + 24, base() + r + 712, 12), 0);
  EXPECT_EQ(Position(), 4u + 20 + 12 + 16 + 16 + 1 + 12 + 6 + 4 + 1 + 1 + 12);
}

TEST_F(WorldStateSerialisersTest, PlayerBlockPointers) {
  const uint32_t r = Alloc(1024);
  GuestDouble own{0x820EE878};
  Open(kWrite, 2);
  Call(ctx, base(), sub_820F1EB0, r);
  EXPECT_EQ(own.calls()[0].u32(6), r);
  ASSERT_EQ(pointers.size(), 3u + 2 + 64);
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(pointers[k].field, r + 268 + 4 * k);
    EXPECT_EQ(pointers[k].list, (std::vector<uint32_t>{r, 256}));
  }
  EXPECT_EQ(pointers[3].field, r + 560);
  EXPECT_EQ(pointers[3].list, (std::vector<uint32_t>{0x82CE0030, 38400}));
  EXPECT_EQ(pointers[4].field, r + 564);
  for (uint32_t i = 0; i < 64; ++i) {
    EXPECT_EQ(pointers[5 + i].field, r + 572 + 4 * i);
    EXPECT_EQ(pointers[5 + i].list, kBodies);
  }
}

TEST_F(WorldStateSerialisersTest, HandleSetFollowsTheCategories) {
  GuestDouble handle{0x820D84B8};
  const uint32_t first = Alloc(32);
  struct Case {
    uint32_t mask, flags;
    size_t calls;
  } cases[] = {{2, 2, 4}, {2, 4, 0}, {6, 4, 4}, {0, 2, 0}};
  size_t total = 0;
  for (const Case& c : cases) {
    Open(kWrite, c.mask);
    rex::StoreU32(base(), kStream + 56, c.mask);
    ctx.r6.u64 = first;
    ctx.r7.u64 = c.flags;
    Call(ctx, base(), sub_820EE810, kStream, 0u, 0u, first, c.flags);
    total += c.calls;
    ASSERT_EQ(handle.count(), total);
  }
  EXPECT_EQ(handle.calls()[3].u32(3), first + 24);
}

TEST_F(WorldStateSerialisersTest, RelationBlock) {
  const uint32_t r = Alloc(1100);
  std::vector<uint32_t> trackers;
  // The third tracker routine takes the state category away: the later records are skipped.
  GuestDouble tracker{0x820E21F0, [&](PPCContext& c, uint8_t* b) {
                        trackers.push_back(c.r3.u32);
                        if (trackers.size() == 3) rex::StoreU32(b, kStream + 56, 1);
                      }};
  GuestDouble speed{0x82254228};
  for (uint32_t i = 0; i < 1100; ++i) PlaceU8(r + i, uint8_t(i * 7));
  Open(kWrite, 2);
  Call(ctx, base(), sub_820ECCD8, r);
  EXPECT_EQ(Position(), 750u);
  EXPECT_EQ(U8(buffer), U8(r + 116));
  EXPECT_EQ(U32(buffer + 4), U32(r + 120));
  EXPECT_EQ(std::memcmp(base() + buffer + 750 - 24, base() + r + 700, 24), 0) << "+700 last";
  EXPECT_EQ(trackers, (std::vector<uint32_t>{r + 4, r + 32, r + 60}));
  EXPECT_EQ(speed.count(), 0u);
  ASSERT_EQ(pointers.size(), 7u);
  const uint32_t fields[] = {0, 672, 732, 736, 952, 1092, 1072};
  for (uint32_t k = 0; k < 7; ++k) {
    EXPECT_EQ(pointers[k].field, r + fields[k]);
    EXPECT_EQ(pointers[k].list, kRacers);
  }
  EXPECT_EQ(pointer.calls()[6].u32(4), 0x820110A0u);

  // Read back into a cleared block.
  std::vector<uint8_t> saved(base() + r, base() + r + 1100);
  for (uint32_t i = 0; i < 1100; ++i) PlaceU8(r + i, 0);
  Open(kRead, 2);
  trackers.clear();
  Call(ctx, base(), sub_820ECCD8, r);
  EXPECT_EQ(std::memcmp(base() + r + 288, saved.data() + 288, 60), 0);
  EXPECT_EQ(U32(r + 1096), rex::LoadU32(saved.data(), 1096));
  EXPECT_EQ(std::memcmp(base() + r + 700, saved.data() + 700, 24), 0);
  EXPECT_NE(saved[200], 0);
  EXPECT_EQ(U8(r + 200), 0) << "a level tracker's bytes are its own routine's";
}

TEST_F(WorldStateSerialisersTest, RouteObjectAndCursor) {
  const uint32_t r = Alloc(2800);
  GuestDouble second{0x820F1008}, lanes{0x820E4828}, handle{0x820D84B8};
  for (uint32_t mask : {1u, 2u}) {
    Open(kWrite, mask);
    Call(ctx, base(), sub_820F36B0, r);
    EXPECT_EQ(Requested(), 35u) << "the plain fields are offered either way";
  }
  ASSERT_EQ(second.count(), 1u);
  EXPECT_EQ(lanes.calls()[0].u32(3), r + 752);
  ASSERT_EQ(pointers.size(), 6u);
  EXPECT_EQ(pointers[3].field, r + 1952);
  EXPECT_EQ(pointers[4].field, r + 2004);
  EXPECT_EQ(pointers[5].field, r + 1956);

  const uint32_t cursor = Alloc(44);
  for (uint32_t i = 0; i < 44; ++i) PlaceU8(cursor + i, uint8_t(0x40 + i));
  Open(kWrite, 2);
  Call(ctx, base(), sub_820F0F50, cursor);
  ASSERT_EQ(handle.count(), 4u);
  EXPECT_EQ(handle.calls()[3].u32(3), cursor + 24);
  EXPECT_EQ(Position(), 12u);
  EXPECT_EQ(std::memcmp(base() + buffer, base() + cursor + 32, 12), 0);
}

TEST_F(WorldStateSerialisersTest, FirstPlayerTail) {
  const uint32_t r = Alloc(19200);
  GuestDouble common{0x820F7050}, block{0x820F1EB0}, view{0x8215CFF8};
  struct Case {
    uint32_t mode, mask;
    size_t blocks;
  } cases[] = {{kWrite, 2, 1}, {kRead, 2, 2}, {kCompare, 1, 2}};
  for (const Case& c : cases) {
    Open(c.mode, c.mask);
    Call(ctx, base(), sub_820F77C0, r);
    EXPECT_EQ(Requested(), 12u + 3) << "the 3-byte field is only counted";
    EXPECT_EQ(Position(), c.mask == 2 ? 12u : 0u);
    EXPECT_EQ(block.count(), c.blocks);
    EXPECT_EQ(view.count(), c.blocks);
  }
  EXPECT_EQ(common.count(), 3u);
  EXPECT_EQ(block.calls()[0].u32(3), r + 18304);
  EXPECT_EQ(view.calls()[0].u32(3), r + 19180);
  ASSERT_EQ(pointers.size(), 3u);
  EXPECT_EQ(pointers[0].field, r + 18288);
  EXPECT_EQ(pointers[0].list, (std::vector<uint32_t>{0x828738F0, 72}));
}

TEST_F(WorldStateSerialisersTest, WorldPointerBlockArraysBeforePointers) {
  const uint32_t w = 0x8276FB10;
  std::vector<std::string> order;
  GuestDouble a{0x820E4018, [&](PPCContext&, uint8_t*) { order.push_back("A"); }};
  GuestDouble b{0x820E4080, [&](PPCContext&, uint8_t*) { order.push_back("B"); }};
  Open(kWrite, 2);
  Call(ctx, base(), sub_820EE280, w);
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(a.calls()[0].u32(6), w + 24);
  EXPECT_EQ(b.calls()[0].u32(6), w + 424);
  ASSERT_EQ(pointers.size(), 6u);
  for (uint32_t f = 0; f < 6; ++f) {
    EXPECT_EQ(pointers[f].field, w + 4 * f);
    EXPECT_EQ(pointers[f].list, (std::vector<uint32_t>{w + 24, 400, w + 424, 144}));
  }
}

TEST_F(WorldStateSerialisersTest, FixedArraysFollowTheCategories) {
  GuestDouble entry16{0x820DD388}, entry20{0x820E33B0};
  const uint32_t first = Alloc(2000);
  Open(kWrite, 2);
  Call(ctx, base(), sub_820EE878, kStream, 0u, 0u, first, 2u);
  Call(ctx, base(), sub_820EE8E0, kStream, 0u, 0u, first, 6u);
  Call(ctx, base(), sub_820EE8E0, kStream, 0u, 0u, first, 1u);
  ASSERT_EQ(entry16.count(), 16u);
  EXPECT_EQ(entry16.calls()[15].u32(3), first + 16 * 15);
  ASSERT_EQ(entry20.count(), 96u);
  EXPECT_EQ(entry20.calls()[95].u32(3), first + 20 * 95);
}

}  // namespace
