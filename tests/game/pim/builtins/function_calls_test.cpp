// Entering and leaving script calls: parameters bound as named locals of an activation made on
// first use or as registers, the register preloads in their order, and the caller's activation
// and register frame restored exactly on leaving.
#include "script_fixture.h"

namespace {

using namespace pim;
using pim_test::GuestDouble;
using pim_test::ScriptTest;
using pim_test::SetResult;
using rex::ppc::Call;
using rex::ppc::CallVirtualSlot;

class FunctionCallTest : public ScriptTest {
 protected:
  // Drives a call as the interpreter's call routine does: enter, bind min(n, P) arguments, the
  // undefined value for the rest, then leave.
  void CallFunction(uint32_t f, const std::vector<uint32_t>& arguments, uint32_t self = 0,
                    const std::function<void()>& body = nullptr) {
    const uint32_t save = Alloc(8, 4);
    CallVirtualSlot(ctx, base(), f, kSlotEnterCall, save, self);
    const uint32_t p = CallVirtualSlot(ctx, base(), f, kSlotParameterCount).u32();
    for (uint32_t i = 0; i < p; ++i) {
      const uint32_t v = i < arguments.size() ? arguments[i] : undefined;
      CallVirtualSlot(ctx, base(), f, kSlotBindParameter, v, i);
    }
    if (body) body();
    CallVirtualSlot(ctx, base(), f, kSlotLeaveCall, save);
  }

  std::map<std::pair<uint32_t, std::string>, uint32_t> names;  // (object, name) -> value
  GuestDouble lookup{0x8242FC90, [this](PPCContext& c, uint8_t*) {
                       EXPECT_EQ(c.r5.u32, 0u);
                       const auto it = names.find({c.r3.u32, Text(c.r4.u32)});
                       SetResult(c, it == names.end() ? 0 : it->second);
                     }};
};

TEST_F(FunctionCallTest, NamedParametersBecomeLocalsOfAnActivationMadeOnFirstUse) {
  const uint32_t f = NewFunction(kScriptFunctionKind, ScriptDefinition({"a", "b", "c"}), Object());
  const uint32_t caller_activation = Object(kActivationKind);
  Call(ctx, base(), sub_8242E2C8, caller_activation);
  PlaceU32(kMovieActivationWord, caller_activation);
  const uint32_t one = Value();

  uint32_t activation = 0;
  CallFunction(f, {one}, 0, [&] {
    activation = Activation();
    ASSERT_NE(activation, 0u);
    EXPECT_NE(activation, caller_activation);
    EXPECT_EQ(Member(activation, "a"), one);
    EXPECT_EQ(Member(activation, "b"), undefined) << "missing arguments are undefined locals";
    EXPECT_EQ(Member(activation, "c"), undefined);
    EXPECT_EQ(Refs(one), 1u);
  });
  EXPECT_EQ(make_activation.count(), 1u);
  EXPECT_EQ(Activation(), caller_activation);
  EXPECT_EQ(Refs(caller_activation), 1u);
  EXPECT_EQ(Refs(activation), 0u) << "the call's reference is dropped";
  EXPECT_EQ(U16(f + kActivationSizeHint), U32(activation + kMemberTable))
      << "the next call starts with the table's capacity";
}

TEST_F(FunctionCallTest, RegisterParametersNeedNoActivationAndAZeroRegisterIsALocal) {
  const uint32_t def = RegisterDefinition({{3, "a"}, {1, "b"}});
  const uint32_t f = NewFunction(kRegisterFunctionKind, def, Object());
  PlaceU16(f + kActivationSizeHint, 9);
  const uint32_t a = Value(), b = Value();
  CallFunction(f, {a, b}, 0, [&] {
    EXPECT_EQ(Register(3), a);
    EXPECT_EQ(Register(1), b);
    EXPECT_EQ(Activation(), 0u);
  });
  EXPECT_EQ(make_activation.count(), 0u);
  EXPECT_EQ(U16(f + kActivationSizeHint), 9u) << "no activation, no new size";

  const uint32_t g =
      NewFunction(kRegisterFunctionKind, RegisterDefinition({{2, "a"}, {0, "b"}}), Object());
  CallFunction(g, {a}, 0, [&] {
    EXPECT_EQ(Register(2), a);
    ASSERT_NE(Activation(), 0u);
    EXPECT_EQ(Member(Activation(), "b"), undefined);
    EXPECT_EQ(Member(Activation(), "a"), 0u);
  });
  EXPECT_EQ(make_activation.count(), 1u);
}

TEST_F(FunctionCallTest, LeavingARegisterCallRestoresTheCallersFrameExactly) {
  const uint32_t below = Value();
  Call(ctx, base(), sub_8245E590, 4, below);  // the caller's frame counts 5 registers
  const uint32_t frame_base = U32(kRegisterFrameBase);
  const uint32_t f =
      NewFunction(kRegisterFunctionKind, RegisterDefinition({{1, "a"}}, 0x0004), Object());
  const uint32_t a = Value(), extra = Value();
  CallFunction(f, {a}, 0, [&] {
    EXPECT_EQ(U32(kRegisterFrameBase), frame_base + 20) << "opened after the caller's registers";
    EXPECT_EQ(Register(1), a) << "the parameter overwrote the undefined preload";
    Call(ctx, base(), sub_8245E590, 7, extra);
    EXPECT_EQ(Refs(extra), 1u);
  });
  EXPECT_EQ(U32(kRegisterFrameBase), frame_base);
  EXPECT_EQ(U32(kRegisterFrameCount), 5u);
  EXPECT_EQ(Refs(a), 0u);
  EXPECT_EQ(Refs(extra), 0u);
  EXPECT_EQ(Refs(below), 1u);
  EXPECT_EQ(U32(frame_base + 16), below);
}

TEST_F(FunctionCallTest, PreloadsFillRegistersFromOneInFlagOrder) {
  const uint32_t target = Object();
  const uint32_t self = Object();
  const uint32_t global = Object();
  PlaceU32(kGlobalObject, global);
  const uint32_t slot164 = FromText("super164");
  const uint32_t slot160 = FromText("this160");
  PlaceU32(kBuiltinNameSlots + 4 * 164, U32(slot164));
  PlaceU32(kBuiltinNameSlots + 4 * 160, U32(slot160));
  PlaceU32(0x820554D8, 0x61726700);  // "arg"
  PlaceU32(0x820554E0, 0x706F7300);  // "pos"
  const uint32_t from_target = Object(), from_self = Object(), unflagged = Value();
  PlaceU32(unflagged + 4, U32(unflagged + 4) & ~kConstructedBit);
  const uint32_t arg = Value(), pos = Value();
  names[{target, "super164"}] = from_target;
  names[{target, "arg"}] = arg;
  names[{target, "pos"}] = pos;

  struct Case {
    const char* name;
    uint16_t flags;
    std::function<void()> arrange;
    std::vector<uint32_t> expected;  // registers 1, 2, ...
  };
  const Case cases[] = {
      {"0x0001 then 0x0100", 0x0101, [] {}, {from_target, global}},
      {"0x0004 undefined", 0x0004, [] {}, {undefined}},
      {"0x0010 from this",
       0x0010,
       [&] {
         names[{self, "this160"}] = from_self;
       },
       {from_self}},
      {"0x0010 falls back to the target when this has no object",
       0x0010,
       [&] {
         names[{self, "this160"}] = unflagged;
         names[{target, "this160"}] = from_target;
       },
       {from_target}},
      {"0x0040 and 0x0080 by text", 0x00C0, [] {}, {arg, pos}},
      {"every flag in order",
       0x01D5,
       [&] {
         names[{self, "this160"}] = from_self;
       },
       {from_target, undefined, from_self, arg, pos, global}},
      {"lookups that find nothing leave undefined",
       0x00D1,
       [&] { names.clear(); },
       {undefined, undefined, undefined, undefined}},
      {"other bits preload nothing", 0x022A, [] {}, {}},
  };
  for (const Case& c : cases) {
    c.arrange();
    const uint32_t f = NewFunction(kRegisterFunctionKind, RegisterDefinition({}, c.flags), target);
    const uint32_t save = Alloc(8, 4);
    CallVirtualSlot(ctx, base(), f, kSlotEnterCall, save, self);
    EXPECT_EQ(U32(kRegisterFrameCount), c.expected.size() + (c.expected.empty() ? 0 : 1)) << c.name;
    for (uint32_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(Register(i + 1), c.expected[i]) << c.name << ", register " << i + 1;
    }
    CallVirtualSlot(ctx, base(), f, kSlotLeaveCall, save);
    EXPECT_EQ(U32(kRegisterFrameCount), 0u) << c.name;
  }
}

TEST_F(FunctionCallTest, NestedCallsRestoreEachCallersActivation) {
  const uint32_t outer = NewFunction(kScriptFunctionKind, ScriptDefinition({"x"}), Object());
  const uint32_t inner = NewFunction(kScriptFunctionKind, ScriptDefinition({"y"}), Object());
  const uint32_t v = Value();
  CallFunction(outer, {v}, 0, [&] {
    const uint32_t outer_activation = Activation();
    CallFunction(inner, {v}, 0, [&] {
      EXPECT_NE(Activation(), outer_activation);
      EXPECT_EQ(Member(Activation(), "y"), v);
      EXPECT_EQ(Member(Activation(), "x"), 0u);
    });
    EXPECT_EQ(Activation(), outer_activation);
    EXPECT_EQ(Member(Activation(), "x"), v);
  });
  EXPECT_EQ(Activation(), 0u);
  // Slot 24 makes an activation only when the call has none.
  CallVirtualSlot(ctx, base(), outer, kSlotEnsureActivation);
  const uint32_t made = Activation();
  CallVirtualSlot(ctx, base(), outer, kSlotEnsureActivation);
  EXPECT_EQ(Activation(), made);
  EXPECT_EQ(make_activation.count(), 3u);
}

}  // namespace
