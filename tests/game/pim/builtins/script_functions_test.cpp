// Script function objects: construction with the owning clip, captured activation and prototype;
// the code-range kind; clones for another target; tracing, the release of references and
// destruction.
#include "script_fixture.h"

namespace {

using namespace pim;
using pim_test::GuestDouble;
using pim_test::ScriptTest;
using rex::ppc::Call;

class ScriptFunctionTest : public ScriptTest {
 protected:
  uint32_t Proto(uint32_t f) { return U32(f + kPrototypeField); }
  uint32_t Link(uint32_t f) { return U32(f + kPrototypeLinkField); }
};

TEST_F(ScriptFunctionTest, AFunctionDefinedInACallCapturesItsActivationAndOwnsTheMovieRoot) {
  const uint32_t movie_root = Clip(18);
  const uint32_t target = Clip(13, 1, movie_root);
  movie_roots[target] = movie_root;
  const uint32_t enclosing = NewFunction(kScriptFunctionKind, ScriptDefinition({}), Object());
  ASSERT_EQ(make_activation.count(), 0u);
  const uint32_t definition = ScriptDefinition({"a"});

  const uint32_t f = NewFunction(kScriptFunctionKind, definition, target, enclosing);
  ASSERT_EQ(make_activation.count(), 1u) << "slot 24 of the enclosing function made one";
  EXPECT_EQ(make_activation.calls()[0].u32(3), enclosing);
  const uint32_t activation = Activation();
  EXPECT_EQ(U32(f + kFunctionActivation), activation);
  EXPECT_EQ(Refs(activation), 2u) << "current and captured";
  EXPECT_EQ(U32(f), kScriptFunctionClass);
  EXPECT_EQ(U32(f + 4) & kKindMask, kScriptFunctionKind);
  EXPECT_EQ(U32(f + 4) & kQueuedBit, 0u) << "kind 43 is not queued at zero count";
  EXPECT_EQ(U32(f + kFunctionDefinition), definition);
  EXPECT_EQ(U32(f + kFunctionTarget), target);
  EXPECT_EQ(U32(f + kFunctionClip), movie_root);
  EXPECT_EQ(Refs(target), 1u);
  EXPECT_EQ(Refs(movie_root), 1u);
  EXPECT_EQ(U16(movie_root + kClipUseCount), 1u);
  EXPECT_EQ(U16(f + kActivationSizeHint), 0u);
  EXPECT_EQ(U8(f + kObjectFlags), 0u);
  // The prototype object links to the root prototype.
  const uint32_t prototype = Proto(f);
  ASSERT_NE(prototype, 0u);
  EXPECT_EQ(U32(prototype + 4) & kKindMask, kPrototypeObjectKind);
  EXPECT_EQ(Refs(prototype), 1u);
  EXPECT_EQ(U32(prototype + kPrototypeLinkField), root_prototype);
  EXPECT_EQ(Refs(root_prototype), 2u) << "one from each function's prototype";

  // The accessors of the definition.
  EXPECT_EQ(Call(ctx, base(), sub_8245F058, f).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_8245F068, f).u32(), definition + 24);
  EXPECT_EQ(Call(ctx, base(), sub_8245F078, f).u32(), 3u);
  EXPECT_EQ(Call(ctx, base(), sub_8245F048, f).u32(), U32(definition));
  const uint32_t pair = Alloc(8, 4);
  Call(ctx, base(), sub_8245F088, pair, f);
  EXPECT_EQ(U32(pair), 0x11111111u);
  EXPECT_EQ(U32(pair + 4), 0x22222222u);
}

TEST_F(ScriptFunctionTest, TargetsThatAreNotLiveClipsBelongToTheRootClip) {
  struct Case {
    const char* name;
    uint32_t kind;
    bool constructed;
    bool root_of_depth_0;
  };
  const Case cases[] = {
      {"plain object", kPlainObjectKind, true, true},
      {"clip kind without the object flag", 13, false, true},
      {"kind 11 just below the clips", 11, true, true},
      {"kind 12, the first clip kind", 12, true, false},
      {"kind 19, the last clip kind", 19, true, false},
      {"kind 20 just above the clips", 20, true, true},
  };
  for (const Case& c : cases) {
    const uint32_t target = Clip(c.kind);
    if (!c.constructed) PlaceU32(target + 4, U32(target + 4) & ~kConstructedBit);
    const uint32_t f = NewFunction(kRegisterFunctionKind, RegisterDefinition({}), target);
    const uint32_t expected = c.root_of_depth_0 ? root_clip : target;
    ASSERT_NE(expected, 0u) << c.name;
    EXPECT_EQ(U32(f + kFunctionClip), expected) << c.name;
    EXPECT_EQ(U32(f), kRegisterFunctionClass) << c.name;
    EXPECT_EQ(U32(f + kFunctionActivation), 0u) << c.name << ": defined outside a call";
  }
}

TEST_F(ScriptFunctionTest, ACodeRangeFunctionKeepsTheTimelineWordsAndHasNoPrototype) {
  const uint32_t target = Clip();
  const uint32_t f = JunkBlock(kCodeRangeFunctionSize);
  Call(ctx, base(), sub_8245EF58, f, 0x82600000u, 0xFFFFFFFFu, uint64_t{0x0123456789ABCDEFull},
       0x40001008u, target, 0u);
  EXPECT_EQ(U32(f), kCodeRangeFunctionClass);
  EXPECT_EQ(U32(f + 4) & kKindMask, kCodeRangeFunctionKind);
  EXPECT_NE(U32(f + 4) & kQueuedBit, 0u) << "kind 45 waits in the zero-count table";
  EXPECT_EQ(U32(f + 48), 0x82600000u);
  EXPECT_EQ(U32(f + 52), 0xFFFFFFFFu);
  EXPECT_EQ(U32(f + 56), 0x40001008u);
  EXPECT_EQ(U32(f + 60), 0x01234567u);
  EXPECT_EQ(U32(f + 64), 0x89ABCDEFu);
  EXPECT_EQ(Proto(f), 0u);
  EXPECT_EQ(U32(f + kFunctionActivation), 0u);
  EXPECT_EQ(prototype_object.count(), 0u);
  const uint32_t pair = Alloc(8, 4);
  Call(ctx, base(), sub_8245F2B8, pair, f);
  EXPECT_EQ(U32(pair), 0x01234567u);
  EXPECT_EQ(U32(pair + 4), 0x89ABCDEFu);
}

TEST_F(ScriptFunctionTest, ACloneSharesDefinitionActivationAndPrototypeButNotTargetOrTable) {
  const uint32_t target = Clip();
  const uint32_t enclosing = NewFunction(kRegisterFunctionKind, RegisterDefinition({}), Object());
  const uint32_t definition = RegisterDefinition({{1, "a"}});
  const uint32_t f = NewFunction(kRegisterFunctionKind, definition, target, enclosing);
  const uint32_t activation = Activation();
  const uint32_t prototype = Proto(f);
  const uint32_t other = Clip(18);

  const uint32_t clone = Call(ctx, base(), sub_8245F3B8, f, other).u32();
  ASSERT_NE(clone, 0u);
  EXPECT_EQ(sizes[clone], kDefinitionFunctionSize);
  EXPECT_EQ(U32(clone), kRegisterFunctionClass);
  EXPECT_EQ(U32(clone + 4) & kKindMask, kRegisterFunctionKind);
  EXPECT_EQ(U32(clone + kFunctionDefinition), definition);
  EXPECT_EQ(U32(clone + kFunctionActivation), activation);
  EXPECT_EQ(Refs(activation), 3u) << "current, captured by the source and by the clone";
  EXPECT_EQ(Proto(clone), prototype);
  EXPECT_EQ(Refs(prototype), 2u);
  EXPECT_EQ(Link(clone), Link(f));
  EXPECT_EQ(U32(clone + kFunctionTarget), other);
  EXPECT_EQ(U32(clone + kFunctionClip), other);
  EXPECT_EQ(U16(other + kClipUseCount), 1u);
  EXPECT_EQ(U16(target + kClipUseCount), 1u);
  Set(f + kMemberTable, FromText("m"), Value());
  EXPECT_EQ(Member(clone, "m"), 0u) << "a member table of its own";
  EXPECT_EQ(make_activation.count(), 1u) << "a clone makes no activation";

  // A script-kind clone, and no clone when the object heap has no block.
  const uint32_t g = NewFunction(kScriptFunctionKind, ScriptDefinition({}), target);
  EXPECT_EQ(U32(Call(ctx, base(), sub_8245F348, g, other).u32()), kScriptFunctionClass);
  GuestDouble no_block{0x8242B338, [](PPCContext& c, uint8_t*) { pim_test::SetResult(c, 0); }};
  EXPECT_EQ(Call(ctx, base(), sub_8245F348, g, other).u32(), 0u);
}

TEST_F(ScriptFunctionTest, WithoutABlockForThePrototypeTheFunctionIsBuiltWithoutOne) {
  GuestDouble no_block{0x8242B338, [](PPCContext& c, uint8_t*) { pim_test::SetResult(c, 0); }};
  const uint32_t target = Object();
  const uint32_t f = NewFunction(kScriptFunctionKind, ScriptDefinition({}), target);
  EXPECT_EQ(Proto(f), 0u);
  EXPECT_EQ(prototype_object.count(), 0u);
  EXPECT_EQ(U32(f + kFunctionTarget), target);
}

TEST_F(ScriptFunctionTest, TracingVisitsActivationTargetAndClipOncePerPass) {
  const uint32_t target = Clip();
  const uint32_t enclosing = NewFunction(kScriptFunctionKind, ScriptDefinition({}), Object());
  const uint32_t f = NewFunction(kScriptFunctionKind, ScriptDefinition({}), target, enclosing);
  const uint32_t member = Value();
  Set(f + kMemberTable, FromText("m"), member);
  const uint32_t visited = Clip();
  PlaceU32(visited + 4, U32(visited + 4) | kReachedBit);
  PlaceU32(f + kFunctionClip, visited);  // already reached in this pass

  Call(ctx, base(), sub_8245E348, f);
  std::vector<uint32_t> traced;
  for (const auto& call : trace.calls()) traced.push_back(call.u32(3));
  const std::vector<uint32_t> expected = {Proto(f), member, Activation(), target};
  EXPECT_EQ(traced, expected);
  for (const uint32_t o : expected) EXPECT_NE(U32(o + 4) & kReachedBit, 0u);
  Call(ctx, base(), sub_8245E348, f);
  EXPECT_EQ(trace.count(), 4u) << "a second visit in the same pass traces nothing";
}

TEST_F(ScriptFunctionTest, ClearingAndDestroyingGiveBackEveryReferenceAndTheBlock) {
  const uint32_t movie_root = Clip(18);
  const uint32_t target = Clip(13, 1, movie_root);
  movie_roots[target] = movie_root;
  PlaceU16(movie_root + kClipUseCount, 4);
  const uint32_t enclosing = NewFunction(kScriptFunctionKind, ScriptDefinition({}), Object());
  const uint32_t f = NewFunction(kScriptFunctionKind, ScriptDefinition({}), target, enclosing);
  const uint32_t activation = Activation();
  const uint32_t member = Value();
  Set(f + kMemberTable, FromText("m"), member);
  ASSERT_EQ(Refs(member), 1u);

  Call(ctx, base(), sub_8245E468, f);
  EXPECT_EQ(U32(f + kFunctionActivation), 0u);
  EXPECT_EQ(U32(f + kFunctionTarget), 0u);
  EXPECT_EQ(U32(f + kFunctionClip), 0u);
  EXPECT_EQ(Refs(activation), 1u);
  EXPECT_EQ(Refs(target), 0u);
  EXPECT_EQ(Refs(movie_root), 0u);
  ASSERT_EQ(clip_use_drop.count(), 1u);
  EXPECT_EQ(clip_use_drop.calls()[0].u32(3), movie_root);
  EXPECT_EQ(U16(movie_root + kClipUseCount), 4u) << "raised at construction, lowered here";
  EXPECT_EQ(Refs(member), 0u);

  struct Case {
    uint32_t destroy;
    uint32_t flags;
    uint32_t freed_size;  // 0: kept
  };
  const Case cases[] = {{0x8245EFD0, 1, 48},
                        {0x8245F140, 1, 52},
                        {0x8245F2D0, 3, 68},
                        {0x8245F140, 0, 0},
                        {0x8245E928, 1, 0}};
  for (const Case& c : cases) {
    const uint32_t g = NewFunction(kScriptFunctionKind, ScriptDefinition({}), Object());
    const size_t frees = object_release.count();
    rex::ppc::CallAddress(ctx, base(), c.destroy, g, c.flags);
    EXPECT_EQ(U32(g), kBaseObjectClass) << std::hex << c.destroy;
    EXPECT_EQ(U32(g + kMemberTable + 4), 0u) << "the entry array was freed";
    if (c.freed_size == 0) {
      EXPECT_EQ(object_release.count(), frees);
    } else {
      ASSERT_EQ(object_release.count(), frees + 1);
      EXPECT_EQ(object_release.calls().back().u32(4), g);
      EXPECT_EQ(object_release.calls().back().u32(5), c.freed_size);
    }
  }
}

}  // namespace
