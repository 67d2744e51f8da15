// Calls with typed arguments, calls from a named return address, the argument reader, guest
// stack frames that a frame walk can follow, and typed guest records.
#include "rex/ppc/call.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rex/memory/field.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;
using rex::GuestRef;
using rex::ppc::ArgReader;
using rex::ppc::Call;
using rex::ppc::CallFrom;

// What the callee below saw; a host function reached as a guest function.
struct Seen {
  uint64_t r[11];
  double f[14];
  uint64_t lr;
  uint32_t r1;
  uint32_t stack9;
  uint32_t stack10;
};
Seen g_seen;

void Recorder(PPCContext& ctx, uint8_t* base) {
  for (int i = 0; i <= 10; ++i) g_seen.r[i] = ctx.gpr(i).u64;
  for (int i = 0; i <= 13; ++i) g_seen.f[i] = ctx.fpr(i).f64;
  g_seen.lr = ctx.lr;
  g_seen.r1 = ctx.r1.u32;
  g_seen.stack9 = rex::ppc::StackArgU32(ctx, base, 9);
  g_seen.stack10 = rex::ppc::StackArgU32(ctx, base, 10);
  ctx.r3.u64 = 0xFFFFFFFF80000001ull;
  ctx.f1.f64 = 1.0 / 3.0;
}

struct Entity {};
struct Matrix {};
struct Wheel {};
constexpr rex::Field<Entity, float> kMass{8};
constexpr rex::Field<Entity, GuestRef<Matrix>> kMatrix{12};
constexpr rex::SubRecord<Entity, Wheel> kFrontWheel{32};
constexpr rex::Field<Wheel, uint16_t> kWheelFlags{2};

// A field is only reachable through a reference to its own record.
template <typename F, typename R>
concept Loads = requires(F f, const uint8_t* b, R r) {
  f.Load(b, r);
};
static_assert(Loads<decltype(kMass), GuestRef<Entity>>);
static_assert(!Loads<decltype(kMass), GuestRef<Matrix>>);
static_assert(!Loads<decltype(kMass), uint32_t>);
static_assert(!Loads<decltype(kWheelFlags), GuestRef<Entity>>);
static_assert(
    std::is_same_v<decltype(kMatrix.Load(nullptr, GuestRef<Entity>{})), GuestRef<Matrix>>);

// A record whose whole layout is known.
struct TwoWords {
  be<uint32_t> first;
  be<float> second;
  be<uint16_t> third;
  be<uint16_t> fourth;
};
static_assert(sizeof(TwoWords) == 12 && offsetof(TwoWords, third) == 8);

class CallTest : public GuestTest {
 protected:
  void SetUp() override { g_seen = {}; }
};

TEST_F(CallTest, ArgumentsGoToTheirRegistersAndPastTheEighthToTheOutgoingArea) {
  const uint32_t top = ctx.r1.u32;
  ctx.r11.u64 = 0x1111;  // not an argument register: left alone
  const auto result =
      Call(ctx, base(), &Recorder, 1u, int32_t{-2}, GuestRef<Entity>(0x40001000), uint8_t{0xFF},
           true, uint64_t{0x123456789ull}, int16_t{-3}, 0xCAFEF00Du, 0xBEEFu, -1);
  EXPECT_EQ(g_seen.r[3], 1u);
  EXPECT_EQ(g_seen.r[4], 0xFFFFFFFFFFFFFFFEull) << "signed values are sign-extended";
  EXPECT_EQ(g_seen.r[5], 0x40001000u);
  EXPECT_EQ(g_seen.r[6], 0xFFu) << "unsigned values are zero-extended";
  EXPECT_EQ(g_seen.r[7], 1u);
  EXPECT_EQ(g_seen.r[8], 0x123456789ull);
  EXPECT_EQ(g_seen.r[9], 0xFFFFFFFFFFFFFFFDull);
  EXPECT_EQ(g_seen.r[10], 0xCAFEF00Du);
  EXPECT_EQ(g_seen.stack9, 0xBEEFu) << "the ninth argument is in the outgoing area";
  EXPECT_EQ(g_seen.stack10, 0xFFFFFFFFu);
  EXPECT_LT(g_seen.r1, top) << "the outgoing area lies in a frame below the caller's r1";
  EXPECT_EQ(ctx.r1.u32, top) << "r1 is given back";
  EXPECT_EQ(ctx.r11.u64, 0x1111u);
  EXPECT_EQ(result.u32(), 0x80000001u);
  EXPECT_EQ(result.s32(), -2147483647);
  EXPECT_EQ(result.u8(), 1u);
  EXPECT_TRUE(result.boolean());
  EXPECT_EQ(result.f32(), 1.0f / 3.0f) << "f1 rounded to float";
  EXPECT_EQ(result.f64(), 1.0 / 3.0);
}

// Floats go to f1, f2, ... but keep their position: with the registry's float registration
// (registry, variable, three name parts, flag, two floats, element count) the floats pass over
// r9 and r10 and the count is the ninth argument, in the outgoing area.
TEST_F(CallTest, FloatsTakeTheirPositionSoLaterIntegersMoveOn) {
  ctx.r4.u64 = 0x4444;
  Call(ctx, base(), &Recorder, 3u, 2.5f, 0x55u);
  EXPECT_EQ(g_seen.r[3], 3u);
  EXPECT_EQ(g_seen.r[4], 0x4444u) << "the float's position leaves r4 unwritten";
  EXPECT_EQ(g_seen.r[5], 0x55u);
  EXPECT_EQ(g_seen.f[1], 2.5);

  ctx.r9.u64 = 0x9999;
  ctx.r10.u64 = 0xAAAA;
  Call(ctx, base(), &Recorder, 0x40000000u, 0x40000100u, 0x40000200u, 0x40000300u, 0x40000400u,
       uint8_t{1}, 0.25f, -0.75f, 0x12345603u);
  EXPECT_EQ(g_seen.r[8], 1u) << "flag byte";
  EXPECT_EQ(g_seen.f[1], 0.25);
  EXPECT_EQ(g_seen.f[2], -0.75);
  EXPECT_EQ(g_seen.r[9], 0x9999u);
  EXPECT_EQ(g_seen.r[10], 0xAAAAu);
  EXPECT_EQ(g_seen.stack9, 0x12345603u) << "element count";
}

TEST_F(CallTest, ArgumentReaderReadsWhatCallPlaced) {
  static struct Read {
    uint32_t a;
    float b;
    GuestRef<Entity> c;
    double d;
    int32_t rest[7];
  } read;
  auto reader = [](PPCContext& c, uint8_t* b) {
    ArgReader args(c, b);
    read.a = args.u32();
    read.b = args.f32();
    read.c = args.ref<Entity>();
    read.d = args.f64();
    for (int32_t& v : read.rest) v = args.s32();
  };
  Call(ctx, base(), +reader, 7u, 0.75f, GuestRef<Entity>(0x40002000), 1e300, 3, 4, 5, 6, 7, 8, -9);
  EXPECT_EQ(read.a, 7u);
  EXPECT_EQ(read.b, 0.75f);
  EXPECT_EQ(read.c.address(), 0x40002000u);
  EXPECT_EQ(read.d, 1e300);
  const int32_t expected[7] = {3, 4, 5, 6, 7, 8, -9};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(read.rest[i], expected[i]) << "argument " << i + 3;
}

// sub_82100010 is hooked to answer 20 instead of 10 when called from 0x82100100 only.
TEST_F(CallTest, CallFromAReturnAddressReachesTheHookOfThatCallSiteOnly) {
  ctx.lr = 0x82100777;
  struct Case {
    const char* how;
    bool from_site;
    uint32_t return_address;
    uint32_t expected;
  } cases[] = {
      {"from the hooked call site", true, 0x82100100, 20},
      {"from another call site", true, 0x82100104, 10},
      {"plain call after a call from the hooked site", false, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const auto result = c.from_site ? CallFrom(ctx, base(), c.return_address, sub_82100010)
                                    : Call(ctx, base(), sub_82100010);
    EXPECT_EQ(result.u32(), c.expected);
    EXPECT_EQ(ctx.lr, 0x82100777u) << "the caller's link register is given back";
  }
  CallFrom(ctx, base(), 0x82100abc, &Recorder);
  EXPECT_EQ(g_seen.lr, 0x82100abcu);
  EXPECT_TRUE(rex::ppc::CalledFrom(ctx, 0x82100777));
}

// A walk over guest frames as guest code makes one: the back chain is the word at a frame's r1,
// the frame owner's return address is 8 bytes below the address the back chain holds.
TEST_F(CallTest, StackFramesKeepTheBackChainAndTheReturnAddressForAWalk) {
  const uint32_t top = ctx.r1.u32;
  std::vector<uint32_t> walked;
  {
    ctx.lr = 0x82200010;  // the outer function's return address
    rex::ppc::GuestStackFrame outer(ctx, base(), 32, 0, 16);
    PlaceU32(outer.save_slot(12), 0x40005000);  // a word of the outer function's save area
    ctx.lr = 0x82200020;
    rex::ppc::GuestStackFrame inner(ctx, base(), 64, 2);
    EXPECT_GE(outer.local(32), outer.local()) << "locals stay below the save area";
    EXPECT_LE(outer.local(32), outer.save_slot(16));
    for (uint32_t frame = ctx.r1.u32; walked.size() < 4;) {
      const uint32_t next = U32(frame);
      if (next <= frame || next > top) break;
      walked.push_back(U32(next - 8));
      frame = next;
    }
    EXPECT_EQ(U32(outer.save_slot(12)), 0x40005000u) << "the inner frame left the save area alone";
  }
  EXPECT_EQ(walked, (std::vector<uint32_t>{0x82200020, 0x82200010}));
  EXPECT_EQ(ctx.r1.u32, top);
}

TEST_F(CallTest, TypedFieldsReadAndWriteTheirRecordAndFollowAddresses) {
  const GuestRef<Entity> entity(Alloc(64));
  const GuestRef<Matrix> matrix(Alloc(64));
  kMass.Store(base(), entity, 1234.5f);
  kMatrix.Store(base(), entity, matrix);
  kWheelFlags.Store(base(), kFrontWheel.In(entity), 0xA55A);
  EXPECT_EQ(F32(entity + 8), 1234.5f);
  EXPECT_EQ(U32(entity + 12), matrix.address());
  EXPECT_EQ(kMatrix.Load(base(), entity), matrix);
  EXPECT_EQ(U16(entity + 34), 0xA55Au);
  EXPECT_FALSE(GuestRef<Entity>());

  const GuestRef<TwoWords> words(Alloc(16));
  words.get(base())->second = 2.25f;
  words.get(base())->fourth = 0x0102;
  EXPECT_EQ(F32(words + 4), 2.25f);
  EXPECT_EQ(U16(words + 10), 0x0102u);
}

// The fixture's doubles behave like real callees: what they do not return is junk afterwards.
TEST_F(CallTest, DoublesLeaveJunkInWhatTheyDoNotReturn) {
  using morvane::test::GuestDouble;
  using morvane::test::kJunkGpr;
  GuestDouble echo(0x82100000, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u64; });
  GuestDouble keeps(0x82100010,
                    [](PPCContext& c, uint8_t*) { morvane::test::SetResult(c, c.r3.u64); });
  GuestDouble answers(0x82100020, [](PPCContext& c, uint8_t*) { c.f1.f64 = 2.5; });
  const uint32_t sp = ctx.r1.u32;
  PlaceU32(sp - 16, 0x12345678);
  PlaceU32(sp + 16, 0x12345678);

  EXPECT_EQ(Call(ctx, base(), sub_82100000, 7u).u64(), kJunkGpr)
      << "an unchanged result register counts as not written";
  EXPECT_EQ(Call(ctx, base(), sub_82100010, 7u).u64(), 7u) << "SetResult marks it written";
  ctx.r11.u64 = 5;
  ctx.r14.u64 = 6;
  const auto result = Call(ctx, base(), sub_82100020, 1u, 2u);
  EXPECT_EQ(result.f64(), 2.5);
  EXPECT_EQ(result.u64(), kJunkGpr);
  EXPECT_EQ(ctx.r4.u64, kJunkGpr);
  EXPECT_EQ(ctx.r11.u64, kJunkGpr);
  EXPECT_EQ(ctx.r14.u64, 6u) << "non-volatile registers are kept";
  EXPECT_NE(U32(sp - 16), 0x12345678u) << "the stack below r1 is the callee's";
  EXPECT_EQ(U32(sp + 16), 0x12345678u) << "the caller's frame is left alone";
}

}  // namespace
