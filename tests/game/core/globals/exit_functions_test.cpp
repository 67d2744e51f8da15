// Exit functions of the globals: the class tables they put back, the routines they call with
// their objects, and the references of movie runtime strings they drop, last handle first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/globals/start_values_fixture.h"

namespace {

using namespace globals_test;
using morvane::test::CallOrder;

TEST_F(StartValueTest, ExitFunctionsPutBackClassTables) {
  struct Case {
    PPCFunc* exit;
    uint32_t object, table;
  };
  const Case cases[] = {
      {sub_825C66E0, 0x826B06C0, 0x8207BFA4}, {sub_825C6718, 0x82D40F34, 0x8207BFA4},
      {sub_825C6858, 0x825F11A8, 0x82029814}, {sub_825C68D0, 0x825EFA70, 0x82029804},
      {sub_825C6B10, 0x826AE2B0, 0x82070378}, {sub_825C6B28, 0x826AE6F8, 0x82077894},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "object 0x" << c.object);
    PlaceU32(c.object, kUnset);
    PlaceU32(c.object + 4, kUnset);
    FillVolatileRegisters(ctx);
    c.exit(ctx, base());
    EXPECT_EQ(U32(c.object), c.table);
    EXPECT_EQ(U32(c.object + 4), kUnset) << "the next word, a lock's for the audio library";
  }
}

TEST_F(StartValueTest, ExitFunctionsHandTheirObjectToItsDestructor) {
  struct Case {
    PPCFunc* exit;
    uint32_t callee, object;
  };
  const Case cases[] = {
      {sub_825C6748, 0x82401918, 0x8284B5BC},
      {sub_825C67A0, 0x82152908, 0x825EFA74},
      {sub_825C6990, 0x8236B898, 0x826980D8},
      {sub_825C6918, 0x824239D0, 0x826980B4},
  };
  PlaceU32(0x826980B0, kUnset);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "object 0x" << c.object);
    bool table_first = false;
    GuestDouble callee(
        c.callee, [&](PPCContext&, uint8_t*) { table_first = U32(0x826980B0) == 0x820469F4u; });
    FillVolatileRegisters(ctx);
    c.exit(ctx, base());
    ASSERT_EQ(callee.count(), 1u);
    EXPECT_EQ(callee.calls()[0].u32(3), c.object);
    if (c.exit == sub_825C6918) {
      EXPECT_TRUE(table_first) << "class table before the member";
    }
  }
}

TEST_F(StartValueTest, RegistrationOfTheObjectAt826AE6F8) {
  FillVolatileRegisters(ctx);
  sub_825C6668(ctx, base());
  EXPECT_EQ(registered_, std::vector<uint32_t>{0x825C6B28});
}

class StringReleaseTest : public StartValueTest {
 protected:
  static constexpr uint32_t kHeap = 0x40123450;
  static constexpr uint32_t kHandles = 0x82D3A258;

  StringReleaseTest() {
    PlaceU32(0x82D397F8, kHeap);
    for (uint32_t k = 0; k < 178; ++k) PlaceU32(kHandles + 4 * k, kShared);
    PlaceString(kShared, 500, 0x20);
  }
  void PlaceString(uint32_t string, uint16_t count, uint16_t length) {
    PlaceU16(string, count);
    PlaceU16(string + 2, 0x5A5A);
    PlaceU16(string + 4, length);
  }
  GuestDouble release{0x8242BCD0};
  static constexpr uint32_t kShared = 0x826A2098;
};

TEST_F(StringReleaseTest, OneHandleDropsOneReference) {
  struct Case {
    uint16_t count, count_after;
    bool released;
  };
  const Case cases[] = {{2, 1, false}, {1, 0, true}, {0, 0xFFFF, false}};
  constexpr uint32_t kString = 0x826A3000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    PlaceU32(0x826A24D0, kString);
    PlaceString(kString, c.count, 0xFFFA);
    const size_t before = release.count();
    FillVolatileRegisters(ctx);
    sub_825C6A48(ctx, base());
    EXPECT_EQ(U16(kString), c.count_after);
    EXPECT_EQ(U16(kString + 2), 0x5A5A);
    EXPECT_EQ(U32(0x826A24D0), kString) << "the handle keeps its string";
    ASSERT_EQ(release.count() - before, c.released ? 1u : 0u);
    if (c.released) {
      const auto& call = release.calls().back();
      EXPECT_EQ(call.u32(3), kHeap);
      EXPECT_EQ(call.u32(4), kString);
      EXPECT_EQ(call.u32(5), 0xFFFAu + 9) << "the size does not wrap at 16 bits";
    }
  }
}

// A handle of 0 holds no string: nothing is read through it and nothing is released.
TEST_F(StringReleaseTest, EmptyHandleIsSkipped) {
  PlaceU32(0x826A24D0, 0);
  PlaceU16(0, 1);  // what a read through the empty handle would take for a last reference
  FillVolatileRegisters(ctx);
  sub_825C6A48(ctx, base());
  EXPECT_EQ(release.count(), 0u);
  EXPECT_EQ(U16(0), 1);
}

// The table's handles from the highest address down: the 178 references on the shared string
// go, and of two handles on one string with two references, the lower one releases it.
TEST_F(StringReleaseTest, TableDropsItsReferencesLastHandleFirst) {
  constexpr uint32_t kTwice = 0x826A3000, kFirstOnce = 0x826A3100, kLastOnce = 0x826A3200;
  PlaceString(kTwice, 2, 0x11);
  PlaceString(kFirstOnce, 1, 0x22);
  PlaceString(kLastOnce, 1, 0x33);
  PlaceU32(kHandles + 4 * 10, kTwice);
  PlaceU32(kHandles + 4 * 20, kTwice);
  PlaceU32(kHandles, kFirstOnce);
  PlaceU32(kHandles + 4 * 177, kLastOnce);
  FillVolatileRegisters(ctx);
  sub_825C6A88(ctx, base());

  EXPECT_EQ(U16(kShared), 500 - 174);
  EXPECT_EQ(U16(kTwice), 0);
  EXPECT_EQ(U16(kFirstOnce), 0);
  EXPECT_EQ(U16(kLastOnce), 0);
  ASSERT_EQ(release.count(), 3u);
  const uint32_t order[3][2] = {{kLastOnce, 0x33}, {kTwice, 0x11}, {kFirstOnce, 0x22}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(release.calls()[i].u32(3), kHeap) << i;
    EXPECT_EQ(release.calls()[i].u32(4), order[i][0]) << i;
    EXPECT_EQ(release.calls()[i].u32(5), order[i][1] + 9) << i;
  }
}

// With the table as the start-up left it, the shared empty string loses exactly the 178
// references taken then, and is released only when that brings its count to 0.
TEST_F(StringReleaseTest, SharedEmptyStringLosesTheStartUpReferences) {
  for (uint16_t count : {uint16_t{179}, uint16_t{178}}) {
    SCOPED_TRACE(count);
    PlaceString(kShared, count, 0);
    const size_t before = release.count();
    FillVolatileRegisters(ctx);
    sub_825C6A88(ctx, base());
    EXPECT_EQ(U16(kShared), count - 178);
    ASSERT_EQ(release.count() - before, count == 178 ? 1u : 0u);
    if (count == 178) {
      EXPECT_EQ(release.calls().back().u32(4), kShared);
    }
  }
}

}  // namespace
