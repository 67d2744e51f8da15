// The sign-in record's routines, the sign-in check with its branches, the problem popup and the
// answers of the two popups.
#include <gtest/gtest.h>

#include <string>

#include "game/core/framework/framework_fixture.h"

namespace {

using namespace framework_test;

constexpr uint32_t G = 0x828465E0;
constexpr uint32_t W = 0x828B9E80;
constexpr uint32_t kSlotPorts = 0x82846FF9, kSlotBound = 0x82846FFB;
constexpr uint32_t kController = 0x828D1DA4;

class SignInTest : public FrameworkTest {
 protected:
  uint32_t User(uint32_t u, uint32_t field) const { return W + 48 * u + field; }
  void PlaceUser(uint32_t u, uint8_t present, uint32_t state) {
    PlaceU8(User(u, 41), present);
    PlaceU32(User(u, 24), state);
  }
};

TEST_F(SignInTest, RefreshKeepsTheStateOfAUserWhoseIdFails) {
  On(0x825AECE0, [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32 == 2 ? 1317 : 0); });
  On(0x825AEB48, [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32 == 0 ? 2 : 1); });
  for (uint32_t u = 0; u < 4; ++u) PlaceUser(u, 0xEE, 7);
  Run(sub_8210D660, W);
  const uint8_t present[4] = {1, 1, 0, 1};
  const uint32_t state[4] = {2, 1, 7, 1};
  for (uint32_t u = 0; u < 4; ++u) {
    EXPECT_EQ(U8(User(u, 41)), present[u]) << u;
    EXPECT_EQ(U32(User(u, 24)), state[u]) << u;
  }
}

TEST_F(SignInTest, ActiveUserTakesItsIdAndNameAndIsComparedByName) {
  On(0x825AECE0, [](PPCContext& c, uint8_t* b) {
    rex::StoreU64(b, c.r4.u32, 0x0009000012345678ull + c.r3.u32);
    SetResult(c, 0);
  });
  On(0x825AEB40, [](PPCContext& c, uint8_t* b) {
    const char name[] = "Racer Two";
    for (uint32_t i = 0; i < sizeof name && i < c.r5.u32; ++i)
      rex::StoreU8(b, c.r4.u32 + i, name[i]);
    SetResult(c, 0);
  });
  Returns(0x82360580, 0x66);
  EXPECT_EQ(Run(sub_8210D590, W, 2u) & 0xFFFFFFFF, 0x66u);
  EXPECT_EQ(U8(W + 219), 2);
  EXPECT_EQ(Calls(0x82360580)[0].u32(3), kController);
  EXPECT_EQ(Calls(0x82360580)[0].u32(4), 2u);
  EXPECT_EQ(Calls(0x825AEB40)[0].u32(5), 16u);
  EXPECT_EQ(Run(sub_8210D890, W), 0x0009000012345678ull + 2);
  EXPECT_EQ(Run(sub_8210D870, W) & 0xFFFFFFFF, W + 96 + 42);
  EXPECT_EQ(Run(sub_8210D818, W, Text8("Racer Two")) & 0xFF, 1u);
  EXPECT_EQ(Run(sub_8210D818, W, Text8("Racer")) & 0xFF, 0u);
}

TEST_F(SignInTest, ProfileSettingsGiveTheChoiceByteAndTheValue) {
  struct Case {
    uint32_t a, b;
    uint8_t choice;
  };
  const uint32_t records = Alloc(80);
  On(0x824200A0, [&, records](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r8.u32 + 4, records);
    SetResult(c, 0);
  });
  const uint32_t out = Alloc(8);
  for (const Case& c : {Case{0, 5, 1}, Case{1, 6, 0}, Case{2, 7, 0}, Case{3, 8, 1}}) {
    SCOPED_TRACE(c.a);
    PlaceU32(records + 32, c.a);
    PlaceU32(records + 72, c.b);
    Run(sub_8210D6C0, W, 0x101u, out);
    const GuestCall& read = Calls(0x824200A0).back();
    EXPECT_EQ(read.u32(3), 0u);
    EXPECT_EQ(read.u32(4), 1u);
    EXPECT_EQ(read.u32(5), 2u);
    EXPECT_EQ(U32(read.u32(6)), 0x10040027u);
    EXPECT_EQ(U32(read.u32(6) + 4), 0x10040003u);
    EXPECT_EQ(U32(read.u32(7)), 256u);
    EXPECT_EQ(read.u32(9), 0u);
    EXPECT_EQ(U8(User(1, 60)), c.choice);
    EXPECT_EQ(U32(User(1, 64)), c.b);
    EXPECT_EQ(U8(out), c.choice);
    EXPECT_EQ(U32(out + 4), c.b);
  }
}

TEST_F(SignInTest, SetUpResetsTheRecordAndWritesTheDefaultKeys) {
  const uint32_t table = Alloc(32);
  PlaceU32(W, table);
  PlaceU32(table + 0x14, 0x82500600);
  Returns(0x82500600, 0x2F);
  Quiet({0x82361A30});
  const uint32_t keys[6] = {0x82012E74, 0x82012E84, 0x82012E9C, 0x82012EAC, 0x82012EC4, 0x82012EDC};
  for (uint32_t i = 0; i < 6; ++i) PlaceText(keys[i], "KEY" + std::to_string(i));
  for (uint32_t i = 4; i < 0x340; ++i) PlaceU8(W + i, 0xEE);
  EXPECT_EQ(Run(sub_82114780, W) & 0xFFFFFFFF, 1u);
  EXPECT_EQ(Calls(0x82361A30)[0].u32(3), W);
  EXPECT_EQ(Calls(0x82361A30)[0].u32(4), 0x2Fu);
  for (uint32_t u = 0; u < 4; ++u) {
    EXPECT_EQ(U8(User(u, 41)), 0);
    EXPECT_EQ(U32(User(u, 24)), 0u);
    EXPECT_EQ(rex::LoadU64(base(), User(u, 32)), 0u);
    EXPECT_EQ(U8(User(u, 40)), 0xFF);
  }
  for (uint32_t f : {220u, 221u, 222u, 223u, 218u, 225u, 224u, 226u}) EXPECT_EQ(U8(W + f), 0) << f;
  for (uint32_t f : {219u, 216u, 217u}) EXPECT_EQ(U8(W + f), 0xFF) << f;
  for (uint32_t f : {228u, 808u, 812u}) EXPECT_EQ(U32(W + f), 0u) << f;
  const uint32_t fields[6] = {232, 360, 424, 552, 616, 744};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(Read8(W + fields[i]), "KEY" + std::to_string(i));

  // The prompt reset.
  for (uint32_t f = 216; f <= 223; ++f) PlaceU8(W + f, 0x11);
  Run(sub_8210D560, W);
  const uint8_t reset[8] = {0xFF, 0xFF, 0, 0xFF, 0, 0, 0, 0};
  for (uint32_t f = 0; f < 8; ++f) EXPECT_EQ(U8(W + 216 + f), reset[f]) << f;
}

class SignInCheckTest : public SignInTest {
 protected:
  SignInCheckTest() {
    PlaceText(0x82012E74, "MSG");
    PlaceText(0x82012E84, "TITLE");
    Returns(0x825AF668, 0);
    Returns(0x8210D590, 0x55);
    PlaceU8(kSlotBound + 1, 1);
    PlaceU8(kSlotPorts + 1, 2);
    PlaceU8(kSlotBound, 0);
  }
};

TEST_F(SignInCheckTest, CheckOpensTheInterfaceOnlyWhenTheUserIsNotSignedInAsRequired) {
  struct Case {
    const char* what;
    int8_t slot;
    uint8_t mode, present;
    uint32_t state;
    uint64_t answer;
    bool activated, opened;
    uint32_t flags;
  };
  const Case cases[] = {
      {"signed in, any sign-in", 1, 0, 1, 1, 0x55, true, false, 0},
      {"signed in online, online prompt", 1, 1, 1, 2, 1, false, false, 0},
      {"signed in locally, online prompt", 1, 1, 1, 1, 0, false, true, 2},
      {"not present", 1, 0, 0, 2, 0, false, true, 0},
      {"not signed in", 1, 3, 1, 0, 0, false, true, 2},
      {"unbound slot", 0, 0, 1, 2, 0, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Returns(0x825AF668, 0);
    Returns(0x8210D590, 0x55);
    PlaceUser(2, c.present, c.state);
    PlaceU8(W + 220, 0);
    EXPECT_EQ(Run(sub_82114870, W, c.slot, c.mode, 0u, 0u), c.answer);
    EXPECT_EQ(static_cast<int8_t>(U8(W + 216)), c.slot);
    EXPECT_EQ(U8(W + 217), c.slot == 1 ? 2 : 0xFF);
    EXPECT_EQ(U8(W + 218), c.mode);
    EXPECT_EQ(Read8(W + 360), "TITLE");
    EXPECT_EQ(Read8(W + 232), "MSG");
    ASSERT_EQ(Calls(0x8210D590).size(), c.activated ? 1u : 0u);
    if (c.activated) {
      EXPECT_EQ(Calls(0x8210D590)[0].u32(4), 2u);
    }
    ASSERT_EQ(Calls(0x825AF668).size(), c.opened ? 1u : 0u);
    EXPECT_EQ(U8(W + 220), c.opened ? 1 : 0);
    if (c.opened) {
      EXPECT_EQ(Calls(0x825AF668)[0].u32(3), 1u);
      EXPECT_EQ(Calls(0x825AF668)[0].u32(4), c.flags);
      EXPECT_EQ(U8(W + 221), c.mode);
    }
  }
  // Keys given by the caller.
  PlaceUser(2, 0, 0);
  Run(sub_82114870, W, 1, 0u, Text8("T2"), Text8("M2"));
  EXPECT_EQ(Read8(W + 360), "T2");
  EXPECT_EQ(Read8(W + 232), "M2");
}

TEST_F(SignInCheckTest, PopupAnswersRetryOrGiveUp) {
  PlaceUser(2, 0, 0);
  struct Case {
    uint32_t answer;
    uint8_t mode;
    size_t checks;
    uint8_t given_up, flag58, awaiting;
  };
  const Case cases[] = {
      {4, 1, 1, 0, 1, 1}, {5, 1, 0, 0, 1, 0}, {5, 0, 0, 1, 0, 0}, {3, 0, 0, 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer * 10 + c.mode);
    Returns(0x825AF668, 0);
    PlaceU8(W + 216, 1);
    PlaceU8(W + 218, c.mode);
    PlaceU8(W + 220, 1);
    PlaceU8(W + 226, 0);
    PlaceU8(G + 58, 1);
    Run(sub_82114A78, c.answer, W);
    EXPECT_EQ(Calls(0x825AF668).size(), c.checks);
    if (c.checks) {
      EXPECT_EQ(Calls(0x825AF668)[0].u32(4), 2u) << "the stored mode";
    }
    EXPECT_EQ(U8(W + 226), c.given_up);
    EXPECT_EQ(U8(G + 58), c.flag58);
    EXPECT_EQ(U8(W + 220), c.awaiting);
  }
}

TEST_F(SignInTest, ProblemPopupUsesTheKeysOfItsKind) {
  struct Case {
    uint32_t kind, title, message;
  };
  const Case cases[] = {{1, 552, 424}, {2, 744, 616}, {3, 744, 616}, {0, 0, 0}, {4, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Returns(0x821E6928, 1);
    PlaceU32(W + 228, c.kind);
    Run(sub_821149C0, W);
    ASSERT_EQ(Calls(0x821E6928).size(), c.title ? 1u : 0u);
    if (!c.title) continue;
    const GuestCall& p = Calls(0x821E6928)[0];
    EXPECT_EQ(p.u32(3), 0x82A528B0u);
    EXPECT_EQ(p.u32(4), W + c.title);
    EXPECT_EQ(p.u32(5), W + c.message);
    EXPECT_EQ(p.u32(6), 1u);
    EXPECT_EQ(p.u32(7), 0x8210D8B0u);
    EXPECT_EQ(p.u32(8), W);
    EXPECT_EQ(p.u32(9), 0u);
    EXPECT_EQ(p.u32(10), 1u);
  }
  for (uint32_t answer : {1u, 0u}) {
    Run(sub_8210D8B0, answer, W);
    EXPECT_EQ(U8(W + 225), answer == 0 ? 1 : 0);
  }
  Run(sub_8210D8C8, W, 7u, 8u);
  EXPECT_EQ(U32(W + 808), 7u);
  EXPECT_EQ(U32(W + 812), 8u);
  PlaceU8(W + 224, 1);
  EXPECT_EQ(Run(sub_8210D8D8, W) & 0xFF, 1u);
  Run(sub_8210D8E0, W);
  EXPECT_EQ(U8(W + 224), 0);
  PlaceU8(W + 816, 1);
  EXPECT_EQ(Run(sub_8210D8F0, W) & 0xFF, 1u);
  Quiet({0x82361A18});
  Run(sub_8210D528, W);
  EXPECT_EQ(U8(W + 816), 0);
  EXPECT_EQ(Calls(0x82361A18)[0].u32(3), W);
}

}  // namespace
