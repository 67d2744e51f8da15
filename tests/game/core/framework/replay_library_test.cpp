// The replay library: headers made, accepted and sorted, deleted and stepped through, the action
// lists, the entry lists and the completions of the store requests and of the hand-over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/framework/framework_fixture.h"

namespace {

using namespace framework_test;

constexpr uint32_t X = 0x82847944;  // the replay manager
constexpr uint32_t W = 0x828B9E80;  // the sign-in record (player entries)
constexpr uint32_t kSortContext = 0x82825C6C;
constexpr uint32_t kStoreClient = 0x82A7CD88;
constexpr uint32_t kDone = 0x82500700;  // a completion function

class ReplayLibraryTest : public FrameworkTest {
 protected:
  ReplayLibraryTest() {
    area_ = Alloc(21 * 0x4000);
    PlaceU32(X + 0x2F68, area_);
    PlaceU8(W + 219, 1);
    rex::StoreU64(base(), W + 48 + 32, 0xAAAA0001);
    PlaceText(W + 48 + 42, "PLAYER ONE");
    Quiet({0x82360F10, 0x8215FFB0, 0x822236F8, 0x8210D230, 0x82228C60});
    On(0x82364000, [this](PPCContext& c, uint8_t*) { PlaceU32(c.r3.u32, ++clock_); });
    On(kDone, nullptr);
  }
  uint32_t H(uint32_t slot) const { return area_ + 0x4000 * slot; }
  // A valid header in slot n with an owner name, key and stamps.
  void PlaceHeader(uint32_t n, const std::string& owner, uint32_t first, uint32_t second,
                   uint32_t word, uint8_t flags = 0) {
    PlaceU32(H(n) + 0x3100, 4);
    PlaceU32(H(n) + 0x3098, 27);
    PlaceText(H(n) + 0x30AC, owner);
    PlaceU32(H(n) + 0x309C, first);
    PlaceU32(H(n) + 0x3104, second);
    PlaceU32(H(n) + 0x30A8, word);
    PlaceU8(H(n) + 0x310B, flags);
  }
  void Order(std::vector<uint32_t> order) {
    for (uint32_t i = 0; i < order.size(); ++i) PlaceU32(X + 0x2F18 + 4 * i, order[i]);
    PlaceU32(X + 0x2F6C, static_cast<uint32_t>(order.size()));
  }
  std::vector<uint32_t> Order() {
    std::vector<uint32_t> o;
    for (uint32_t i = 0; i < U32(X + 0x2F6C); ++i) o.push_back(U32(X + 0x2F18 + 4 * i));
    return o;
  }
  // A word-counted list entry.
  void PlaceListEntry(uint32_t list, uint32_t i, const std::string& key, int8_t value) {
    PlaceText(list + 4 + 184 * i, key);
    PlaceU8(list + 4 + 184 * i + 53, static_cast<uint8_t>(value));
  }
  uint32_t area_ = 0;
  uint32_t clock_ = 100;
};

TEST_F(ReplayLibraryTest, ClaimReleaseAndReset) {
  Returns(0x8210CF48, 0x40000000);
  Run(sub_82112D40, X);
  EXPECT_EQ(Calls(0x8210CF48)[0].u32(3), 0x825EACE8u);
  EXPECT_EQ(Calls(0x8210CF48)[0].u32(4), 37u);
  EXPECT_EQ(Calls(0x8210CF48)[0].u32(5), 0u);
  EXPECT_EQ(U32(X + 0x2F68), 0x40000000u);
  EXPECT_EQ(U32(X + 0x302C), 0x40050000u);

  PlaceU32(X + 0x34C4, kDone);
  PlaceU32(X + 0x2F6C, 5);
  Run(sub_82112D88, X);
  EXPECT_EQ(U32(X + 0x2F6C), 0u);
  EXPECT_EQ(U8(X + 0x3488), 1);
  EXPECT_EQ(Calls(0x8210D230)[0].u32(4), 37u);
  EXPECT_EQ(Calls(0x822236F8)[0].u32(3), kStoreClient);
  EXPECT_EQ(U32(X + 0x34C4), 0u);
  EXPECT_EQ(U8(X + 0x2B49), 1);
  EXPECT_EQ(U32(X + 0x2F68), 0u);
  EXPECT_EQ(U32(X + 0x302C), 0u);
  EXPECT_EQ(static_cast<int32_t>(U32(X + 0x2F70)), -1);

  for (uint32_t i = 0x2CD8; i < 0x34E0; i += 4) PlaceU32(X + i, 0xEEEEEEEE);
  PlaceU32(X + 0x3038, 3);
  EXPECT_EQ(Run(sub_82112580, X) & 0xFFFFFFFF, 1u);
  EXPECT_EQ(U8(X + 0x3489), 1);
  for (uint32_t b : {0x3488u, 0x348Au, 0x348Bu, 0x348Cu, 0x348Du}) EXPECT_EQ(U8(X + b), 0) << b;
  for (uint32_t w : {0x2CD8u, 0x2CDCu, 0x34CCu, 0x3490u, 0x2F68u, 0x34D4u, 0x34D8u, 0x3494u,
                     0x302Cu, 0x3030u, 0x3038u}) {
    EXPECT_EQ(U32(X + w), 0u) << w;
  }
  EXPECT_EQ(static_cast<int32_t>(U32(X + 0x2F70)), -1);
  EXPECT_EQ(Calls(0x82228C60)[0].u32(4), 1u);
}

// A header made by the slot preparation and the stamp is accepted and matched against the lists.
TEST_F(ReplayLibraryTest, PreparedHeadersAreAcceptedAndMatched) {
  PlaceU8(0x828BA56F, 0);
  rex::StoreU64(base(), 0x82CDFFD8, 0x1D1D1D1D2E2E2E2Eull);
  PlaceU32(0x82A52E90, 0x5150);
  const uint32_t text = Text8("LISTED");
  EXPECT_EQ(Run(sub_82112520, H(0), text) & 0xFFFFFFFF, H(0));
  EXPECT_EQ(U32(H(0) + 0x3100), 4u);
  EXPECT_EQ(U32(H(0) + 0x3098), 27u);
  EXPECT_EQ(U32(H(0) + 0x309C), 101u);
  EXPECT_EQ(U32(H(0) + 0x3104), 102u);
  EXPECT_EQ(rex::LoadU64(base(), H(0) + 0x30A0), 0x1D1D1D1D2E2E2E2Eull);
  EXPECT_EQ(U32(H(0) + 0x30A8), 0x5150u);
  EXPECT_EQ(rex::LoadU64(base(), H(0) + 0x3090), 0u);
  EXPECT_EQ(U8(H(0) + 0x310B), 0);
  EXPECT_EQ(Read8(H(0) + 0x310C), "LISTED");

  // Accepted in list kind 0: the key is in the own listing (value 3) and in the login list.
  PlaceText(H(0) + 0x306C, "0123456789abcdef0123456789abcdef");
  PlaceText(H(0) + 0x30AC, "PLAYER ONE");
  PlaceU32(X + 0x2CD8, 0);
  PlaceU32(X + 0x3038, 2);
  PlaceListEntry(X + 0x3038, 0, "ffff", 1);
  PlaceListEntry(X + 0x3038, 1, "0123456789abcdef0123456789abcdef", 3);
  Run(sub_82109938, X + 0x3880, W + 48 + 42, 3u, H(0) + 0x306C);
  PlaceU32(X + 0x2F6C, 0);
  EXPECT_EQ(Run(sub_82112DF8, Text8("file"), X) & 0xFFFFFFFF, H(1));
  EXPECT_EQ(U32(X + 0x2F6C), 1u);
  EXPECT_EQ(U32(X + 0x2F18), 0u);
  EXPECT_EQ(U8(H(0) + 0x310B), 3);
  EXPECT_EQ(U8(H(0) + 0x310A), 3);
  EXPECT_EQ(rex::LoadU64(base(), H(0) + 0x3090), 0xAAAA0001u);
  EXPECT_EQ(Read8(H(0) + 0x30AC), "PLAYER ONE");
  EXPECT_EQ(Calls(0x8215FFB0)[0].u32(3), H(0));

  // Slot 1: not in the own listing, from another owner, in list kind 1.
  ctx.r3.u64 = H(1);
  PlaceHeader(1, "SOMEONE", 1, 1, 1, 0x3);
  PlaceText(H(1) + 0x306C, "nokey");
  rex::StoreU64(base(), H(1) + 0x3090, 0x77);
  PlaceU32(X + 0x2CD8, 1);
  Run(sub_82112DF8, Text8("file"), X);
  EXPECT_EQ(U8(H(1) + 0x310B), 2) << "no entry match in the login list";
  EXPECT_EQ(Read8(H(1) + 0x30AC), "SOMEONE") << "another owner keeps the name";

  // Slot 2: marked 4 but not 27: invalid, keeps its file name.
  PlaceU32(H(2) + 0x3100, 4);
  PlaceU32(H(2) + 0x3098, 26);
  Run(sub_82112DF8, Text8("REPLAY_FILE_NAME"), X);
  EXPECT_EQ(U8(H(2) + 0x310B) & 4, 4);
  EXPECT_EQ(Read8(H(2) + 0x3190), "REPLAY_FILE_NAME");
  EXPECT_EQ(Calls(0x8215FFB0).size(), 2u);
  EXPECT_EQ(Order(), (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(ReplayLibraryTest, SortModesOrderTheHeaders) {
  PlaceHeader(0, "CHARLIE", 30, 5, 9);
  PlaceHeader(1, "ALPHA", 10, 7, 2, 4);  // invalid
  PlaceHeader(2, "BRAVO", 20, 6, 3);
  PlaceHeader(3, "ALPHA", 40, 8, 1);
  struct Case {
    uint32_t mode;
    std::vector<uint32_t> order;
  };
  const Case cases[] = {{0, {3, 2, 0, 1}},
                        {1, {2, 0, 3, 1}},
                        {2, {0, 2, 3, 1}},
                        {3, {3, 2, 0, 1}},
                        {5, {3, 2, 1, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Order({0, 1, 2, 3});
    PlaceU32(X + 0x2CDC, c.mode);
    PlaceU8(X + 0x3488, 0);
    PlaceU32(kSortContext, 0x1234);
    Run(sub_82112610, X);
    EXPECT_EQ(Order(), c.order);
    EXPECT_EQ(U8(X + 0x3488), 1);
    EXPECT_EQ(U32(kSortContext), 0u);
  }
  Order({2, 0, 3, 1});
  PlaceU32(X + 0x2CDC, 4);
  PlaceU8(X + 0x3488, 0);
  Run(sub_82112610, X);
  EXPECT_EQ(Order(), (std::vector<uint32_t>{2, 0, 3, 1}));
  EXPECT_EQ(U8(X + 0x3488), 0);
}

TEST_F(ReplayLibraryTest, DeleteMovesTheFollowingHeadersDown) {
  for (uint32_t n = 0; n < 4; ++n) PlaceHeader(n, "N" + std::to_string(n), n, n, n);
  PlaceU32(X + 0x2CDC, 4);
  Order({3, 2, 1, 0});
  Run(sub_82113100, X, 1u);
  EXPECT_EQ(Order(), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(Read8(H(1) + 0x30AC), "N2");
  EXPECT_EQ(Read8(H(2) + 0x30AC), "N3");
  Run(sub_82113100, X, 2u);
  EXPECT_EQ(Order(), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(Read8(H(1) + 0x30AC), "N2");
}

TEST_F(ReplayLibraryTest, NeighboursWrapAround) {
  const uint32_t list = Alloc(8), entries = Alloc(12);
  PlaceU32(list, entries);
  PlaceU32(list + 4, 3);
  const uint32_t e[3] = {4, 0, 7};
  for (uint32_t i = 0; i < 3; ++i) {
    PlaceU32(entries + 4 * i, e[i]);
    PlaceU32(0x825E7EA8 + 4 * e[i], 0x100 + e[i]);
  }
  PlaceU32(X + 0x3494, list);
  struct Case {
    int32_t index;
    uint32_t direction, answer;
  };
  for (const Case& c :
       {Case{0, 0, 0x107}, Case{2, 1, 0x104}, Case{1, 1, 0x107}, Case{1, 0, 0x104}}) {
    PlaceU32(X + 0x3498, static_cast<uint32_t>(c.index));
    EXPECT_EQ(Run(sub_821126E0, X, c.direction) & 0xFFFFFFFF, c.answer);
    EXPECT_EQ(U32(X + 0x3498), static_cast<uint32_t>(c.index));
  }
  PlaceU32(X + 0x3498, 2);
  EXPECT_EQ(Run(sub_821090C0, X) & 0xFFFFFFFF, 3u);
  EXPECT_EQ(Run(sub_82109100, X) & 0xFFFFFFFF, 7u);
  EXPECT_EQ(Run(sub_821090D0, X) & 0xFFFFFFFF, 0x108u);
}

TEST_F(ReplayLibraryTest, ActionListsFollowKindFlagsAndOnlineState) {
  struct Case {
    uint32_t kind;
    uint8_t flags, online, remote;
    std::vector<uint32_t> actions;
  };
  const Case cases[] = {
      {0, 4, 1, 0, {5}},          {0, 0, 0, 0, {4, 5}},       {0, 1, 1, 0, {4, 0, 5}},
      {0, 2, 1, 0, {4, 1, 2, 5}}, {0, 3, 1, 0, {4, 1, 3, 5}}, {1, 4, 0, 0, {5}},
      {1, 1, 0, 0, {4, 3, 5}},    {2, 0, 0, 1, {7}},          {5, 4, 0, 1, {8}},
      {2, 4, 0, 0, {1}},          {5, 4, 0, 0, {3}},          {3, 4, 0, 0, {}},
      {2, 2, 0, 0, {4, 6, 2, 1}}, {7, 1, 0, 1, {4, 6, 3}},    {9, 0, 0, 0, {}},
  };
  const uint32_t out = Alloc(4);
  Order({0, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 100 + c.flags * 10 + c.online);
    PlaceU32(X + 0x2CD8, c.kind);
    PlaceU8(H(1) + 0x310B, c.flags);
    PlaceU8(0x82A66880 + 0x3CAF5, c.online);
    PlaceU8(X + 0x348C, c.remote);
    Run(sub_82112758, X, 1u, out);
    EXPECT_EQ(U32(out), X + 0x349C);
    std::vector<uint32_t> got;
    for (uint32_t i = 0; i < U32(X + 0x34C0); ++i) got.push_back(U32(X + 0x349C + 4 * i));
    EXPECT_EQ(got, c.actions);
  }
  // The text code and the header accessor.
  struct Code {
    uint32_t kind;
    uint8_t flags;
    uint32_t code;
  };
  for (const Code& c : {Code{0, 0, 20}, Code{1, 0, 22}, Code{2, 0, 28}, Code{8, 0, 29},
                        Code{9, 0, 0}, Code{1, 4, 64}}) {
    PlaceU32(X + 0x2CD8, c.kind);
    PlaceU8(H(1) + 0x310B, c.flags);
    EXPECT_EQ(Run(sub_82109378, X, 1u) & 0xFFFFFFFF, c.code);
    EXPECT_EQ(Run(sub_821091E8, X) & 0xFF, c.kind <= 2 ? 1u : 0u);
  }
  EXPECT_EQ(Run(sub_82109118, X, 1u) & 0xFFFFFFFF, H(1));
}

TEST_F(ReplayLibraryTest, EntryListsFindRemoveAddAndMatch) {
  const uint32_t list = Alloc(4 + 184 * 4);
  PlaceU32(list, 3);
  PlaceListEntry(list, 0, "KEY-A", 5);
  PlaceListEntry(list, 1, "KEY-B", -2);
  PlaceListEntry(list, 2, "KEY-C", 9);
  EXPECT_EQ(Run(sub_821095B0, list, Text8("KEY-B")) & 0xFF, 1u);
  EXPECT_EQ(Run(sub_821095B0, list, Text8("KEY")) & 0xFF, 0u);
  EXPECT_EQ(static_cast<int32_t>(Run(sub_82109858, list, Text8("KEY-B"))), -2);
  EXPECT_EQ(static_cast<int32_t>(Run(sub_82109858, list, Text8("NONE"))), -1);
  EXPECT_EQ(static_cast<int32_t>(Run(sub_82109620, list)), -1);
  EXPECT_EQ(static_cast<int32_t>(Run(sub_82109690, list, Text8("KEY-A"))), 5);
  EXPECT_EQ(U32(list), 2u);
  EXPECT_EQ(Read8(list + 4), "KEY-B");
  EXPECT_EQ(Read8(list + 4 + 184), "KEY-C");
  EXPECT_EQ(static_cast<int32_t>(Run(sub_82109620, list)), 2);
  EXPECT_EQ(static_cast<int32_t>(Run(sub_82109690, list, Text8("KEY-C"))), 9);
  EXPECT_EQ(static_cast<int32_t>(Run(sub_82109690, list, Text8("KEY-C"))), -1);
  EXPECT_EQ(Run(sub_82109620, list), 1u);
  PlaceU32(list, 0);
  EXPECT_EQ(Run(sub_82109620, list), 0u);

  // The byte-counted list: add, find by value, name and key, remove from the middle.
  const uint32_t bytes = X + 0x3880;
  const uint32_t key = Alloc(36);
  const char* names[3] = {"ANNA", "BEN", "CARA"};
  for (uint32_t i = 0; i < 3; ++i) {
    PlaceText(key, "K" + std::to_string(i));
    Run(sub_82109938, bytes, Text8(names[i]), i + 1, key);
  }
  EXPECT_EQ(U8(bytes + 2), 3);
  EXPECT_EQ(U8(bytes + 3), 1);
  PlaceText(key, "K1");
  EXPECT_EQ(Run(sub_821099B0, bytes, Text8("BEN"), 2u, key) & 0xFFFFFFFF, bytes + 4 + 184);
  EXPECT_EQ(Run(sub_82109A70, bytes, Text8("BEN"), 3u, key) & 0xFF, 0u) << "another value";
  EXPECT_EQ(Run(sub_82109A70, bytes, Text8("ANNA"), 2u, key) & 0xFF, 0u) << "another name";
  PlaceU8(bytes + 3, 0);
  Run(sub_82113340, bytes, Text8("BEN"), 2u, key);
  EXPECT_EQ(U8(bytes + 2), 2);
  EXPECT_EQ(U8(bytes + 3), 1);
  EXPECT_EQ(Read8(bytes + 4 + 184 + 36), "CARA");
  Run(sub_82113340, bytes, Text8("BEN"), 2u, key);
  EXPECT_EQ(U8(bytes + 2), 2) << "a missing key changes nothing";
}

TEST_F(ReplayLibraryTest, StoreResultsFillTheTransferList) {
  const uint32_t r = Alloc(0x450);
  PlaceText(0x8201363C, ",");
  PlaceU8(0x82010E58, 0);
  PlaceText(r + 0x22C, "00112233445566778899aabbccddeeff,12");
  PlaceText(r + 0x22C + 128, "ffeeddccbbaa99887766554433221100");
  PlaceText(r + 0x22C + 256, std::string(40, 'x') + ",7");
  PlaceU32(0x82A7CF90, 3);
  PlaceU32(r + 0x3AC, kDone);
  PlaceU32(r + 0x3B0, 0x44);
  Returns(kDone, 0x99);
  EXPECT_EQ(Run(sub_82109760, 5u, 0u, r) & 0xFFFFFFFF, 0x99u);
  EXPECT_EQ(U32(r), 3u);
  EXPECT_EQ(Read8(r + 4), "00112233445566778899aabbccddeeff");
  EXPECT_EQ(U8(r + 4 + 53), 12);
  EXPECT_EQ(Read8(r + 4 + 184), "ffeeddccbbaa99887766554433221100");
  EXPECT_EQ(U8(r + 4 + 184 + 53), 0) << "no separator: value 0";
  EXPECT_EQ(Read8(r + 4 + 368), std::string(35, 'x')) << "cut at 35 before the split";
  EXPECT_EQ(U8(r + 4 + 368 + 53), 0);
  EXPECT_EQ(Calls(kDone)[0].u32(3), 1u);
  EXPECT_EQ(Calls(kDone)[0].u32(4), 0x44u);

  // The other two adapters.
  const uint32_t header = Alloc(0x4000);
  PlaceText(header + 0x306C, "00112233445566778899aabbccddeeff");
  PlaceU32(r + 0x444, header);
  Run(sub_821098D0, 0u, 0u, r);
  EXPECT_EQ(U32(r), 3u);
  EXPECT_EQ(Calls(kDone)[1].u32(3), 1u);
  Run(sub_821098D0, 7u, 0u, r);
  EXPECT_EQ(U32(r), 2u) << "a failure drops the header's key";
  EXPECT_EQ(Calls(kDone)[2].u32(3), 0u);
  Run(sub_82109678, 0u, 0u, r);
  EXPECT_EQ(Calls(kDone)[3].u32(3), 1u);
}

TEST_F(ReplayLibraryTest, FinishRunsTheCompletionOnce) {
  PlaceU32(X + 0x34C4, kDone);
  PlaceU32(X + 0x34C8, 0x55);
  PlaceU32(X + 0x2F70, 6);
  PlaceU8(X + 0x348C, 1);
  Run(sub_82109240, X, 1u);
  ASSERT_EQ(Calls(kDone).size(), 1u);
  EXPECT_EQ(Calls(kDone)[0].u32(3), 6u);
  EXPECT_EQ(Calls(kDone)[0].u32(4), 1u);
  EXPECT_EQ(Calls(kDone)[0].u32(5), 0x55u);
  EXPECT_EQ(U8(X + 0x348C), 0);
  EXPECT_EQ(static_cast<int32_t>(U32(X + 0x2F70)), -1);
  PlaceU32(X + 0x2F70, 4);
  Run(sub_82109240, X, 1u);
  EXPECT_EQ(Calls(kDone).size(), 1u);
  EXPECT_EQ(static_cast<int32_t>(U32(X + 0x2F70)), -1);

  PlaceU32(X + 0x34C4, kDone);
  Run(sub_82109138, X);
  EXPECT_EQ(U32(X + 0x34C4), 0u);
  EXPECT_EQ(U8(X + 0x2B49), 1);
  EXPECT_EQ(Calls(kDone).size(), 1u);

  Returns(0x82500710, 0x31);
  PlaceU32(X + 0x34DC, 0x82500710);
  PlaceU32(X + 0x34E0, 0x32);
  EXPECT_EQ(Run(sub_82109198, 0u, X) & 0xFFFFFFFF, 0x31u);
  EXPECT_EQ(Calls(0x82500710)[0].u32(3), 1u);
  EXPECT_EQ(Calls(0x82500710)[0].u32(4), 0x32u);
  EXPECT_EQ(U32(X + 0x34DC), 0u);
  EXPECT_EQ(Run(sub_82109198, 0x77u, X) & 0xFFFFFFFF, 0x77u) << "r3 left as it was";
}

class ReplayTransferTest : public ReplayLibraryTest {
 protected:
  ReplayTransferTest() {
    image_ = Alloc(0x8000);
    On(0x820FA120, [this](PPCContext& c, uint8_t* b) {
      rex::StoreU32(b, c.r4.u32, 0x400000);
      SetResult(c, image_);
    });
    Quiet({0x820FA138, 0x820F9708, 0x823247C0, 0x820A38E8, 0x820FE868, 0x820FE130});
    PlaceU32(X + 0x302C, 0x40100000);
    PlaceU32(X + 0x3480, 0x40002);  // slot 2 (low 18 bits)
    PlaceHeader(2, "OWNER", 1, 2, 3);
    PlaceText(H(2) + 0x306C, "KEY2");
  }
  uint32_t image_ = 0;
};

TEST_F(ReplayTransferTest, HandOverCopiesTheHeaderAndActsOnThePendingOperation) {
  PlaceU32(X + 0x34D4, 0x82500720);
  PlaceU32(X + 0x34D8, 0x66);
  Quiet({0x82500720});
  struct Case {
    int32_t pending;
    size_t loads, switches;
  };
  for (const Case& c : {Case{4, 1, 0}, Case{6, 0, 1}, Case{7, 0, 0}}) {
    SCOPED_TRACE(c.pending);
    PlaceU32(image_ + 0x30AC, 0);
    PlaceU8(X + 0x348B, 0);
    PlaceU32(X + 0x2F70, static_cast<uint32_t>(c.pending));
    PlaceU32(X + 0x34C4, 0);
    On(0x820FA138, nullptr);
    On(0x820A38E8, nullptr);
    Run(sub_82112C38, X);
    EXPECT_EQ(Read8(image_ + 0x30AC), "OWNER");
    EXPECT_EQ(U8(X + 0x348B), 1);
    EXPECT_EQ(Calls(0x820FA138).size(), c.loads);
    EXPECT_EQ(Calls(0x820A38E8).size(), c.switches);
    if (c.pending == 4) {
      EXPECT_EQ(Calls(0x820F9708).back().u32(4), 0x82010E58u);
      EXPECT_EQ(Calls(0x823247C0).back().u32(3), 0x82AFE440u);
      EXPECT_EQ(static_cast<int32_t>(U32(X + 0x2F70)), -1) << "finished";
    }
    if (c.pending == 6) {
      EXPECT_EQ(Calls(0x82500720).back().u32(3), 1u);
      EXPECT_EQ(U32(0x82A5BF68), 8u);
      EXPECT_EQ(Calls(0x820A38E8)[0].u32(3), 0x82A59E98u);
      EXPECT_EQ(Calls(0x820A38E8)[0].arg(4), 0x961F6FC6E7B8F9FFull);
      EXPECT_EQ(Calls(0x820A38E8)[0].u32(5), 1u);
    }
  }
  // The same-replay test against the handed-over header.
  EXPECT_EQ(Run(sub_821094C0, X, H(2)) & 0xFF, 1u);
  rex::StoreU64(base(), image_ + 0x3090, 0x1);
  EXPECT_EQ(Run(sub_821094C0, X, H(2)) & 0xFF, 0u) << "another owner id";
  PlaceU8(X + 0x348B, 0);
  EXPECT_EQ(Run(sub_821094C0, X, H(2)) & 0xFF, 0u) << "nothing handed over";
}

TEST_F(ReplayTransferTest, StoreCompletionsFinishOrCompress) {
  PlaceU32(X + 0x34C4, kDone);
  struct Case {
    uint32_t kind;
    int32_t pending;
    uint32_t result;
    size_t compressions;
    uint32_t count_after;
  };
  const Case cases[] = {{0, 7, 0, 0, 3}, {0, 7, 1, 1, 3}, {2, 4, 1, 0, 2}, {2, 7, 0, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 100 + c.pending * 10 + c.result);
    On(0x820FE868, nullptr);
    On(kDone, nullptr);
    for (uint32_t n = 0; n < 3; ++n) PlaceHeader(n, "N", n, n, n);
    Order({0, 1, 2});
    PlaceU32(X + 0x2CDC, 4);
    PlaceU32(X + 0x2CD8, c.kind);
    PlaceU32(X + 0x2F70, static_cast<uint32_t>(c.pending));
    PlaceU32(X + 0x34C4, kDone);
    PlaceU8(X + 0x3488, 0);
    Run(sub_82113190, c.result, X);
    EXPECT_EQ(Calls(0x820FE868).size(), c.compressions);
    EXPECT_EQ(U32(X + 0x2F6C), c.count_after);
    EXPECT_EQ(Calls(kDone).size(), c.compressions ? 0u : 1u);
    EXPECT_EQ(U8(X + 0x3488), c.compressions ? 0 : 1);
  }
  // The compression of a successful sequence under operation 7.
  PlaceU32(X + 0x2CD8, 0);
  PlaceU32(X + 0x2F70, 7);
  PlaceU32(X + 0x34D4, 0x82500730);
  PlaceU32(X + 0x34D8, 0x31);
  Quiet({0x82500730});
  Run(sub_82113190, 1u, X);
  const GuestCall& job = Calls(0x820FE868).back();
  EXPECT_EQ(job.u32(3), 0x828465E0u + 0x4FB4);
  EXPECT_EQ(job.u32(4), 0u);
  EXPECT_EQ(job.u32(5), image_ + 0x4000);
  EXPECT_EQ(job.u32(6), 0x400000u - 0x4000);
  EXPECT_EQ(job.u32(7), 0x40100000u);
  EXPECT_EQ(job.u32(8), 0x300000u);
  EXPECT_EQ(job.u32(9), X + 0x3030);
  EXPECT_EQ(Calls(0x82500730)[0].u32(3), 10u) << "progress code";
  EXPECT_EQ(Calls(0x82500730)[0].u32(4), 0x31u);

  // Sending the entry list: operation 8 leaves the list unchanged.
  for (int32_t pending : {8, 4}) {
    PlaceU8(X + 0x3488, 0);
    PlaceU32(X + 0x2F70, static_cast<uint32_t>(pending));
    Run(sub_82112BD0, 0u, 0u, X);
    EXPECT_EQ(U8(X + 0x3488), pending == 8 ? 0 : 1);
    EXPECT_EQ(Calls(0x820FE130).back().u32(4), 3u);
  }
}

TEST_F(ReplayTransferTest, DownloadAndListCompletions) {
  PlaceU16(H(2) + 0x3108, 4);
  Run(sub_821092B8, 1u, 5000u, 1u, X);
  EXPECT_EQ(U16(H(2) + 0x3108), 5);
  EXPECT_EQ(U8(X + 0x3488), 1);
  const GuestCall& job = Calls(0x820FE868)[0];
  EXPECT_EQ(job.u32(4), 1u);
  EXPECT_EQ(job.u32(5), 0x40100000u);
  EXPECT_EQ(job.u32(6), 5000u);
  EXPECT_EQ(job.u32(7), image_ + 0x4000);
  EXPECT_EQ(job.u32(8), 0x400000u - 0x4000);
  PlaceU32(X + 0x34C4, kDone);
  PlaceU32(X + 0x2F70, 4);
  Run(sub_821092B8, 0u, 5000u, 1u, X);
  EXPECT_EQ(Calls(kDone).size(), 1u);
  EXPECT_EQ(Calls(kDone)[0].u32(4), 0u);
  EXPECT_EQ(Calls(0x820FE868).size(), 1u);

  PlaceU8(H(2) + 0x310B, 0);
  for (uint32_t success : {1u, 0u}) {
    PlaceU8(X + 0x3488, 0);
    PlaceU32(X + 0x2F70, 7);
    Run(sub_82109438, success, X);
    EXPECT_EQ(U8(X + 0x3488), 0) << "operation 7";
    EXPECT_EQ(U32(X + 0x3490), success ? 0u : 1u);
  }
  EXPECT_EQ(U8(H(2) + 0x310B), 2);
  EXPECT_EQ(Calls(0x820FE130)[0].u32(4), 4u);
}

TEST_F(ReplayTransferTest, TransferRequestsCarryTheRecordAndThePlayer) {
  const uint32_t r = Alloc(0x450);
  const uint32_t header = H(2);
  PlaceU32(r + 0x444, header);
  PlaceU32(r + 0x3AC, kDone);
  PlaceU32(r + 0x3B0, 0x44);
  Returns(0x82229A40, 0x12);
  Quiet({0x82229890});
  EXPECT_EQ(Run(sub_82113220, 5u, 0u, r) & 0xFFFFFFFF, 0x12u);
  const GuestCall& second = Calls(0x82229A40)[0];
  EXPECT_EQ(second.u32(3), kStoreClient);
  EXPECT_EQ(second.u32(4), r + 0x3B4);
  EXPECT_EQ(second.u32(5), 0x820133D0u);
  EXPECT_EQ(second.u32(6), W + 48 + 42);
  EXPECT_EQ(second.u32(7), 0x82109678u);
  EXPECT_EQ(second.u32(8), r);
  EXPECT_EQ(second.u32(9), 0x82A66880u);
  EXPECT_EQ(second.u32(10), 1u);

  Run(sub_82113280, 0u, 0u, r);
  EXPECT_EQ(rex::LoadU64(base(), header + 0x3090), 0xAAAA0001u);
  const GuestCall& upload = Calls(0x82229890)[0];
  EXPECT_EQ(upload.u32(4), r + 0x3B4);
  EXPECT_EQ(upload.u32(5), header);
  EXPECT_EQ(upload.u32(6), 0x3100u);
  EXPECT_EQ(upload.u32(7), 1u);
  EXPECT_EQ(upload.u32(8), r + 0x434);
  EXPECT_EQ(upload.u32(9), 0x820133E0u);
  EXPECT_EQ(upload.u32(10), 0x821098D0u);
  EXPECT_EQ(U32(upload.r[1] + 0x54), r);

  PlaceU32(r, 1);
  PlaceListEntry(r, 0, "KEY2", 3);
  Run(sub_82113280, 9u, 0u, r);
  EXPECT_EQ(U32(r), 0u);
  ASSERT_EQ(Calls(kDone).size(), 1u);
  EXPECT_EQ(Calls(kDone)[0].u32(3), 0u);
  EXPECT_EQ(Calls(kDone)[0].u32(4), 0x44u);
}

}  // namespace
