// The translated-function machinery: default entries, hooks, dispatcher replacements, the
// indirection table, unwritten functions and the generated function table.
#include <gtest/gtest.h>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

extern "C" const rex::PPCFuncMapping PPCFuncMappings[];
extern "C" const rex::PPCImageInfo PPCImageConfig;

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::CallIndirect;

class MachineryTest : public GuestTest {};

TEST_F(MachineryTest, DefaultEntryReachesItsBody) {
  ctx.r3.u64 = 41;
  sub_82100000(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 42u);
}

TEST_F(MachineryTest, HookTakesThePlaceOfTheBodyForDirectAndIndirectCallers) {
  struct Case {
    const char* how;
    uint64_t lr;
    bool indirect;
    uint64_t expected;
  } cases[] = {
      {"direct, other call site", 0x82100200, false, 10},
      {"direct, hooked call site", 0x82100100, false, 20},
      {"indirect, other call site", 0x82100200, true, 10},
      {"indirect, hooked call site", 0x82100100, true, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ctx.lr = c.lr;
    ctx.r3.u64 = 0;
    if (c.indirect) {
      CallIndirect(ctx, base(), 0x82100010);
    } else {
      sub_82100010(ctx, base());
    }
    EXPECT_EQ(ctx.r3.u64, c.expected);
  }
  // A translated caller at the hooked site.
  sub_82100050(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 20u);
}

TEST_F(MachineryTest, DispatcherReplacementReachesEveryCaller) {
  {
    GuestDouble plain(0x82100000, [](PPCContext& c, uint8_t*) { c.r3.u64 = 500; });
    GuestDouble hooked(0x82100010, [](PPCContext& c, uint8_t*) { c.r3.u64 = 600; });

    sub_82100000(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 500u) << "direct call by name";
    ctx.r3.u64 = 0;
    sub_82100040(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 500u) << "translated direct caller";
    ctx.r3.u64 = 0;
    CallIndirect(ctx, base(), 0x82100000);
    EXPECT_EQ(ctx.r3.u64, 500u) << "indirect call";
    EXPECT_EQ(plain.count(), 3u);
    EXPECT_EQ(plain.calls()[1].lr, 0x82100044u);

    sub_82100050(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 600u) << "a replacement wins over a hook";
    ctx.r3.u64 = 0;
    CallIndirect(ctx, base(), 0x82100010);
    EXPECT_EQ(ctx.r3.u64, 600u);
  }
  // Restored when the doubles go.
  ctx.r3.u64 = 1;
  sub_82100000(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 2u);
  ctx.r3.u64 = 1;
  CallIndirect(ctx, base(), 0x82100000);
  EXPECT_EQ(ctx.r3.u64, 2u);
}

TEST_F(MachineryTest, IndirectCallBeyondTheTableStillResolves) {
  ctx.r3.u64 = 0;
  CallIndirect(ctx, base(), 0x825F0000);
  EXPECT_EQ(ctx.r3.u64, 77u);
  EXPECT_EQ(ctx.pending_indirect_target, 0x825F0000u);
}

TEST_F(MachineryTest, ThunkGivesAHostFunctionAGuestAddress) {
  static int calls = 0;
  calls = 0;
  uint32_t thunk = dispatcher().AllocateThunk(
      [](PPCContext& c, uint8_t*) {
        ++calls;
        c.r3.u64 = 5;
      },
      0);
  ASSERT_NE(thunk, 0u);
  EXPECT_NE(dispatcher().AllocateThunk([](PPCContext&, uint8_t*) {}, 0), thunk);
  CallIndirect(ctx, base(), thunk);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ctx.r3.u64, 5u);
}

TEST_F(MachineryTest, CallsThatNothingAnswersFaultWithTheirName) {
  struct Case {
    const char* how;
    void (*call)(PPCContext& ctx, uint8_t* base);
    const char* message;
    uint32_t address;
  } cases[] = {
      {"a translated caller of a function with no body",
       [](PPCContext& c, uint8_t* b) { sub_82100030(c, b); }, "sub_82100020 is not written yet",
       0x82100020},
      {"a listed function that no source names, called indirectly",
       [](PPCContext& c, uint8_t* b) { CallIndirect(c, b, 0x82100060); },
       "sub_82100060 is not written yet", 0x82100060},
      {"an address inside the table's range that no function starts",
       [](PPCContext& c, uint8_t* b) { CallIndirect(c, b, 0x82100008); },
       "no function at guest address 0x82100008", 0x82100008},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    try {
      c.call(ctx, base());
      ADD_FAILURE() << "no fault";
    } catch (const rex::runtime::GuestFault& fault) {
      EXPECT_STREQ(fault.what(), c.message);
      EXPECT_EQ(fault.address(), c.address);
    }
  }
}

TEST_F(MachineryTest, FunctionTableIsAscendingAndEndsWithZero) {
  EXPECT_EQ(PPCImageConfig.code_base, 0x82090000u);
  EXPECT_EQ(PPCImageConfig.code_size, 0x54D7E8u);
  EXPECT_EQ(PPCImageConfig.image_base, 0x82000000u);
  EXPECT_EQ(PPCImageConfig.image_size, 0xDA0000u);
  EXPECT_EQ(PPCImageConfig.func_mappings, PPCFuncMappings);
  EXPECT_EQ(PPCImageConfig.init_runtime_heap, 0);
  EXPECT_EQ(PPCImageConfig.post_setup, nullptr);
  size_t n = 0;
  for (; PPCFuncMappings[n].host; ++n) {
    if (n > 0) {
      EXPECT_LT(PPCFuncMappings[n - 1].guest, PPCFuncMappings[n].guest);
    }
  }
  EXPECT_EQ(PPCFuncMappings[n].guest, 0u);
  // Every function of machinery_functions.txt, in address order although its sections are not.
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(PPCFuncMappings[0].guest, 0x82100000u);
  EXPECT_EQ(PPCFuncMappings[0].host, &sub_82100000);
  EXPECT_EQ(PPCFuncMappings[n - 1].guest, 0x825F0000u);
}

TEST_F(MachineryTest, StackFrameReservesBelowR1AndGivesItBack) {
  const uint32_t top = ctx.r1.u32;
  {
    rex::ppc::GuestStackFrame frame(ctx, base(), 24, 2);
    EXPECT_LT(ctx.r1.u32, top);
    EXPECT_EQ(ctx.r1.u32 % 16, 0u);
    EXPECT_EQ(U32(ctx.r1.u32), top) << "back chain";
    EXPECT_EQ(frame.local() % 16, 0u);
    EXPECT_GE(frame.local(), ctx.r1.u32 + 0x50 + 16);
    EXPECT_LE(frame.local(24), top);
    EXPECT_EQ(frame.outgoing_arg(9), ctx.r1.u32 + 0x50);
    PlaceU32(frame.outgoing_arg(10) + 4, 0xABCD);
    EXPECT_EQ(rex::ppc::StackArgU32(ctx, base(), 10), 0xABCDu);
  }
  EXPECT_EQ(ctx.r1.u32, top);
}

TEST_F(MachineryTest, VirtualCallsBySlotAndByteOffsetAgree) {
  uint32_t object = Alloc(16);
  uint32_t table = Alloc(64);
  PlaceU32(object, table);
  PlaceU32(table + 4 * 3, 0x82100000);
  ctx.r3.u64 = 0;
  rex::ppc::CallVirtualSlot(ctx, base(), object, 3);
  EXPECT_EQ(ctx.r3.u64, object + 1u) << "r3 = the object, then the body adds 1";
  rex::ppc::CallVirtualOffset(ctx, base(), object, 12);
  EXPECT_EQ(ctx.r3.u64, object + 1u);
}

}  // namespace
