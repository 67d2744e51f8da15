// Member-holding objects: the object prefix of every built-in class, the wrapper and text pair
// objects, the destroy bodies and slots, the wrapper's member lookup, the prototype chain test and
// the fixed-name members.
#include "builtins_fixture.h"

namespace {

using namespace pim;
using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::kEmpty;
using pim_test::kHasTableEntry;
using pim_test::kLookupEntry;
using pim_test::kTableOfEntry;
using pim_test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kFixedNameA = 0x82054DBC;
constexpr uint32_t kFixedNameB = 0x82054DCC;
constexpr uint32_t kFixedNameC = 0x82054DDC;
constexpr uint32_t kFixedNameD = 0x82054DEC;
constexpr uint32_t kTextPairDefault = 0x82053D00;

class MemberObjectTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    PlaceBytes(kFixedNameA, "call", 5);
    PlaceBytes(kFixedNameB, "interfaces", 11);
    PlaceBytes(kFixedNameC, "implements", 11);
    PlaceBytes(kFixedNameD, "list", 5);
    PlaceBytes(kTextPairDefault, "none", 5);
  }
  // A block as the object allocator leaves it: junk, with bits 0-21 of +28 to be kept.
  uint32_t Block(uint32_t size) {
    const uint32_t b = JunkBlock(size);
    PlaceU32(b + 28, 0xFFFFFFFFu);
    return b;
  }
  uint32_t Member(uint32_t object, const std::string& name) {
    return Get(object + 8, FromText(name));
  }
};

TEST_F(MemberObjectTest, EveryConstructorBuildsTheObjectPrefix) {
  struct Case {
    const char* name;
    PPCFunc* construct;
    uint32_t size, kind, class_table;
  };
  const Case cases[] = {
      {"kind 29", sub_8244F670, 32, 29, 0x82054B50},
      {"kind 30", sub_8244F748, 32, 30, 0x82054B50},
      {"kind 32", sub_8244F8E8, 32, 32, 0x82054B8C},
      {"kind 35", sub_8244FA80, 36, 35, 0x82054C04},
      {"text pair", sub_8244FBB8, 40, 41, 0x82054C40},
      {"array", sub_824519F8, 44, 22, 0x82054CFC},
  };
  for (const Case& c : cases) {
    const uint32_t object = Block(c.size);
    const uint32_t queued = U32(zero_table + 4);
    ctx.r3.u64 = object;
    ctx.r4.u64 = 0x12345678;  // no constructor here reads a second argument
    c.construct(ctx, base());
    EXPECT_EQ(ctx.r3.u32, object) << c.name;
    EXPECT_EQ(U32(object), c.class_table) << c.name;
    // Junk 0xA5 keeps bits 31 and 28 (0 here); 29, 27 and 26 set, 30, 7 and the counts clear.
    EXPECT_EQ(U32(object + 4), 0xAC000000u | c.kind) << c.name;
    EXPECT_EQ(U32(object + 8), 8u) << c.name;
    EXPECT_EQ(U32(object + 12), 0u) << c.name;
    EXPECT_EQ(U32(object + 28), 0x003FFFFFu) << c.name;
    EXPECT_EQ(U32(zero_table + 4), queued + 1) << c.name;
    EXPECT_EQ(U32(zero_entries + 4 * queued), object) << c.name;
  }
  PlaceU32(zero_table + 4, pim_test::kZeroCapacity);
  const uint32_t unqueued = Block(32);
  Call(ctx, base(), sub_8244F670, unqueued);
  EXPECT_EQ(U32(unqueued + 4) & kQueuedBit, 0u);
  EXPECT_EQ(U32(zero_table + 4), pim_test::kZeroCapacity);
}

TEST_F(MemberObjectTest, ClassSpecificFields) {
  const uint32_t built_in = Block(36);
  Call(ctx, base(), sub_8244FA80, built_in);
  EXPECT_EQ(U32(built_in + 32), 0u);

  const uint32_t pair = Block(40);
  Call(ctx, base(), sub_8244FBB8, pair);
  EXPECT_EQ(Text(pair + 32), "none");
  EXPECT_EQ(Text(pair + 36), "none");

  // A by-value string moves into the pair: its count is where it was.
  const uint32_t given = FromText("Lap times");
  const uint32_t by_value = Alloc(4, 4);
  PlaceU32(by_value, Str(given));
  PlaceU16(Str(given), 2);
  const uint32_t moved = Block(40);
  Call(ctx, base(), sub_8244FD18, moved, by_value);
  EXPECT_EQ(U32(moved + 32), Str(given));
  EXPECT_EQ(Count(given), 2u);
  EXPECT_EQ(Text(moved + 36), "none");
  EXPECT_EQ(U32(moved), 0x82054C40u);

  const uint32_t value = Value();
  const uint32_t wrapper = Block(36);
  Call(ctx, base(), sub_8244F308, wrapper, value);
  EXPECT_EQ(U32(wrapper), 0x82054B14u);
  EXPECT_EQ(U32(wrapper + 32), value);
  EXPECT_EQ(Refs(value), 1u);
}

TEST_F(MemberObjectTest, TheEmbeddedRecordObjectPassesEveryArgumentOn) {
  std::vector<uint64_t> seen;
  double number = 0;
  GuestDouble initialise(0x8244EE18, [&](PPCContext& c, uint8_t* b) {
    for (int r = 3; r <= 10; ++r) seen.push_back(c.gpr(r).u64);
    for (uint32_t k = 9; k <= 14; ++k) seen.push_back(rex::ppc::StackArgU32(c, b, k));
    number = c.f1.f64;
  });
  const uint32_t object = Block(64);
  rex::ppc::GuestStackFrame frame(ctx, base(), 0, 6);
  for (uint32_t k = 0; k < 6; ++k) PlaceU32(frame.outgoing_arg(9 + k) + 4, 0x900 + k);
  ctx.r3.u64 = object;
  for (int r = 4; r <= 10; ++r) ctx.gpr(r).u64 = 0x100 + r;
  ctx.f1.f64 = 2.5;
  sub_8244F528(ctx, base());
  EXPECT_EQ(ctx.r3.u32, object);
  const std::vector<uint64_t> expected = {object + 32, 0x104, 0x105, 0x106, 0x107, 0x108, 0x109,
                                          0x10A,       0x900, 0x901, 0x902, 0x903, 0x904, 0x905};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(number, 2.5);
  EXPECT_EQ(U32(object), 0x820542B0u);
  EXPECT_EQ(U32(object + 4) & kKindMask, 36u);
}

TEST_F(MemberObjectTest, DestroySlotsRunTheirBodyAndGiveTheMemoryBack) {
  struct Case {
    const char* name;
    PPCFunc* slot;
    uint32_t body;  // 0: the plain body runs here
    uint32_t size;
  };
  const Case cases[] = {
      {"wrapper", sub_8244F4C8, 0, 36},
      {"plain", sub_8244F820, 0, 32},
      {"plain copy", sub_8244F9C0, 0x82474978, 32},
      {"kind 32", sub_8244FA20, 0x824749C0, 32},
      {"36 bytes", sub_8244FB58, 0x824635C8, 36},
      {"text pair", sub_8244FCB8, 0x82463740, 40},
      {"array sized", sub_82452B40, 0, 44},
  };
  for (const Case& c : cases) {
    for (const uint32_t flags : {0u, 1u}) {
      const uint32_t object = Block(c.size);
      Call(ctx, base(), sub_8244F670, object);
      if (c.size > 32) PlaceU32(object + 32, 0);  // no wrapped value
      const uint32_t key = FromText("x");
      Set(object + 8, key, Value());
      std::unique_ptr<GuestDouble> body;
      if (c.body != 0) body = std::make_unique<GuestDouble>(c.body);
      const size_t released = object_release.count();
      ctx.r3.u64 = object;
      ctx.r4.u64 = flags;
      c.slot(ctx, base());
      EXPECT_EQ(ctx.r3.u32, object) << c.name;
      if (body) {
        ASSERT_EQ(body->count(), 1u) << c.name;
        EXPECT_EQ(body->calls()[0].u32(3), object) << c.name;
      } else {
        EXPECT_EQ(U32(object), 0x8202D844u) << c.name;
        EXPECT_EQ(U32(object + 12), 0u) << c.name << ": the member table's storage is freed";
        EXPECT_EQ(Count(key), 1u) << c.name;
      }
      ASSERT_EQ(object_release.count(), released + flags) << c.name;
      if (flags) {
        EXPECT_EQ(object_release.calls().back().u32(3), pim_test::kObjectHeap) << c.name;
        EXPECT_EQ(object_release.calls().back().u32(4), object) << c.name;
        EXPECT_EQ(object_release.calls().back().u32(5), c.size) << c.name;
      }
    }
  }
}

TEST_F(MemberObjectTest, WrapperBodyAndCountedRunsAndValueSlots) {
  const uint32_t value = Value();
  const uint32_t wrapper = Block(36);
  Call(ctx, base(), sub_8244F308, wrapper, value);
  Call(ctx, base(), sub_8244F450, wrapper);
  EXPECT_EQ(Refs(value), 0u);
  EXPECT_EQ(U32(wrapper + 32), 0u);
  EXPECT_EQ(U32(wrapper), 0x8202D844u);
  Call(ctx, base(), sub_8244F450, wrapper);  // +32 is 0: only the table is released
  EXPECT_EQ(U32(wrapper), 0x8202D844u);

  // A counted run of three plain objects, the last first; no memory given back.
  const uint32_t run = Alloc(4 + 3 * 32, 4);
  PlaceU32(run, 3);
  std::vector<uint32_t> keys;
  for (uint32_t i = 0; i < 3; ++i) {
    Call(ctx, base(), sub_8244F670, run + 4 + 32 * i);
    keys.push_back(FromText("k"));
    Set(run + 4 + 32 * i + 8, keys.back(), Value());
  }
  EXPECT_EQ(Call(ctx, base(), sub_8244F820, run + 4, 3).u32(), run);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Count(keys[i]), 1u) << i;
  EXPECT_EQ(object_release.count(), 0u);

  const uint32_t small = Value();
  const size_t released = heap_release.count();
  EXPECT_EQ(Call(ctx, base(), sub_8244F2B0, small, 0).u32(), small);
  EXPECT_EQ(U32(small), 0x8202D844u);
  EXPECT_EQ(heap_release.count(), released);
  EXPECT_EQ(Call(ctx, base(), sub_8244F2B0, small, 1).u32(), small);
  ASSERT_EQ(heap_release.count(), released + 1);
  EXPECT_EQ(heap_release.calls().back().u32(4), small);
  EXPECT_EQ(heap_release.calls().back().u32(5), 12u);
}

TEST_F(MemberObjectTest, TheWrapperAnswersItsValuesMembersThenTheFallbackName) {
  const uint32_t wrapped = Value(kStringKind);
  const uint32_t wrapper = Block(36);
  Call(ctx, base(), sub_8244F308, wrapper, wrapped);
  const uint32_t native = Value();
  PlaceU32(0x82D398E8, native);
  const uint32_t member = Value();
  uint32_t answer = 0;
  GuestDouble lookup(kLookupEntry, [&](PPCContext& c, uint8_t*) { SetResult(c, answer); });
  const uint32_t requester = Value(), length_name = FromText("length");
  answer = member;
  EXPECT_EQ(Call(ctx, base(), sub_8244F400, wrapper, requester, length_name).u32(), member);
  ASSERT_EQ(lookup.count(), 1u);
  EXPECT_EQ(lookup.calls()[0].u32(3), wrapped);
  EXPECT_EQ(lookup.calls()[0].u32(4), requester);
  EXPECT_EQ(lookup.calls()[0].u32(5), length_name);
  answer = 0;
  EXPECT_EQ(Call(ctx, base(), sub_8244F400, wrapper, requester, FromText("call")).u32(), native);
  EXPECT_EQ(Call(ctx, base(), sub_8244F400, wrapper, requester, FromText("Call")).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_8244F400, wrapper, requester, FromText("other")).u32(), 0u);
  EXPECT_EQ(Refs(native), 0u);
}

TEST_F(MemberObjectTest, PrototypeChainAndInterfaceListTest) {
  GuestDouble has_table(kHasTableEntry, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  GuestDouble table_of(kTableOfEntry, [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32 + 8); });
  const uint32_t proto = Value(), other = Value(), third = Value();
  auto object_with = [&](uint32_t link, uint8_t count, std::vector<uint32_t> list) {
    const uint32_t object = Block(32);
    Call(ctx, base(), sub_8244F670, object);
    PlaceU32(object + 16, link);
    PlaceU8(object + 28, count);
    if (!list.empty()) {
      const uint32_t array = ArrayOf(list);
      Set(object + 8, FromText("list"), array);
    }
    return object;
  };
  auto test = [&](uint32_t object) { return Call(ctx, base(), sub_824573F0, object, proto).u32(); };
  EXPECT_EQ(test(object_with(proto, 0, {})), 1u);
  EXPECT_EQ(has_table.count(), 0u) << "a direct link needs no slot";
  EXPECT_EQ(test(object_with(0, 0, {})), 0u);
  EXPECT_EQ(has_table.count(), 0u);

  // Along the chain: the link's own table holds the prototype at +8.
  const uint32_t middle = Alloc(32, 4);
  PlaceU32(middle, value_class);
  PlaceU32(middle + 8 + 8, proto);
  EXPECT_EQ(test(object_with(middle, 0, {})), 1u);
  EXPECT_EQ(has_table.count(), 1u);

  EXPECT_EQ(test(object_with(0, 2, {other, proto, third})), 1u);
  EXPECT_EQ(test(object_with(0, 2, {other, third, proto})), 0u) << "only the first two count";
  EXPECT_EQ(test(object_with(0, 2, {})), 0u) << "a count without a list matches nothing";
}

TEST_F(MemberObjectTest, FixedNameMembers) {
  const uint32_t object = Block(32);
  Call(ctx, base(), sub_8244F670, object);
  const uint32_t v = Value();
  Call(ctx, base(), sub_824572C8, object, v, 0x103);
  EXPECT_EQ(Member(object, "interfaces"), v);
  EXPECT_EQ(U8(object + 28), 3u);
  EXPECT_EQ(Refs(v), 1u);

  const uint32_t out = Alloc(4, 4);
  PlaceU32(out, 0xDDDDDDDDu);
  EXPECT_EQ(Call(ctx, base(), sub_82457340, object, out).u32(), 0u) << "no member C yet";
  EXPECT_EQ(U32(out), 3u);
  const uint32_t w = Value();
  Set(object + 8, FromText("implements"), w);
  EXPECT_EQ(Call(ctx, base(), sub_82457340, object, out).u32(), w);

  Call(ctx, base(), sub_824572C8, object, 0u, 0);  // 0 removes
  EXPECT_EQ(Member(object, "interfaces"), 0u);
  EXPECT_EQ(Refs(v), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82457340, object, out).u32(), 0u);
  EXPECT_EQ(U32(out), 0u);
}

}  // namespace
