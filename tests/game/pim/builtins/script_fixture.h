// Tests of script calls and the stage: class tables of the function family with their real slots,
// counted clips with timeline records and movie roots, doubles of the object and activation
// makers as their owners describe them, the register stack, and the interpreter state's stacks.
#pragma once

#include <map>
#include <string>

#include "builtins_fixture.h"
#include "game/pim/builtins/movie_records.h"

namespace pim_test {

constexpr uint32_t kObjectTableOfEntry = 0x82480080;  // slot 3: the member table at +8
constexpr uint32_t kRootClip = 0x82480100;            // a placeholder never dereferenced
constexpr uint32_t kRegisterCount = 32;
constexpr uint32_t kStackEntries = 64;

class ScriptTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    object_class = Alloc(4 * 32, 4);
    for (uint32_t slot = 0; slot < 32; ++slot) {
      PlaceU32(object_class + 4 * slot, U32(value_class + 4 * slot));
    }
    PlaceU32(object_class + 4 * 3, kObjectTableOfEntry);
    for (const uint32_t table : {pim::kMovieFunctionClass, pim::kScriptFunctionClass,
                                 pim::kRegisterFunctionClass, pim::kCodeRangeFunctionClass}) {
      for (uint32_t slot = 0; slot < 32; ++slot) {
        PlaceU32(table + 4 * slot, U32(object_class + 4 * slot));
      }
    }
    const auto slots = [this](uint32_t table, std::initializer_list<uint32_t> entries) {
      uint32_t slot = 17;
      for (const uint32_t entry : entries) PlaceU32(table + 4 * slot++, entry);
    };
    slots(pim::kScriptFunctionClass, {0x8245F058, 0x8245F068, 0x8245F078, 0x8245F088, 0x8245E500,
                                      0x8245F0A8, 0x8245E518, 0x8245EFB8});
    slots(pim::kRegisterFunctionClass, {0x8245F058, 0x8245F1B8, 0x8245F1C8, 0x8245F1D8, 0x8245E608,
                                        0x8245F1F8, 0x8245E858, 0x8245EFB8});
    PlaceU32(pim::kCodeRangeFunctionClass + 4 * 24, 0x8245EFB8);
    PlaceU32(pim::kCodeRangeFunctionClass + 4 * 20, 0x8245F2B8);

    config = Alloc(64, 4);
    PlaceU32(config + 48, kRegisterCount);
    Call(ctx, base(), sub_8245E1A8, config);
    registers = U32(pim::kRegisterArray);

    value_stack = Alloc(4 * kStackEntries, 4);
    target_stack = Alloc(4 * kStackEntries, 4);
    PlaceU32(pim::kValueStackDepth, 0);
    PlaceU32(pim::kInterpreterContext + 4, kStackEntries);
    PlaceU32(pim::kValueStackEntries, value_stack);
    PlaceU32(pim::kTargetStackDepth, 0);
    PlaceU32(pim::kTargetStackEntries, target_stack);

    root_prototype = Object();
    PlaceU32(pim::kRootPrototype, root_prototype);
  }

  // A counted object of a kind with a member table of 4 slots.
  uint32_t Object(uint32_t kind = pim::kPlainObjectKind) {
    const uint32_t o = Alloc(96, 4);
    PlaceU32(o, object_class);
    PlaceU32(o + 4, pim::kConstructedBit | pim::kDeferredReleaseBit | kind);
    Call(ctx, base(), sub_82455AA0, o + pim::kMemberTable, 4);
    return o;
  }
  // A clip of a kind with a timeline record whose frame word is `frame`.
  uint32_t Clip(uint32_t kind = 13, int32_t frame = 1, uint32_t parent = 0) {
    const uint32_t clip = Object(kind);
    const uint32_t timeline = Alloc(48, 4);
    PlaceU32(timeline + pim::kTimelineFrame, static_cast<uint32_t>(frame));
    PlaceU32(clip + pim::kClipTimeline, timeline);
    PlaceU32(clip + pim::kClipParent, parent);
    PlaceU16(clip + pim::kClipUseCount, 0);
    return clip;
  }
  uint32_t Timeline(uint32_t clip) const { return U32(clip + pim::kClipTimeline); }

  // A definition of a script function with named parameters.
  uint32_t ScriptDefinition(std::initializer_list<std::string> names) {
    const uint32_t d = Alloc(32, 4);
    const uint32_t table = Alloc(4 * static_cast<uint32_t>(names.size()) + 4, 4);
    uint32_t i = 0;
    for (const std::string& name : names) PlaceU32(table + 4 * i++, CText(name));
    PlaceU32(d + pim::kDefinitionName, CText("f"));
    PlaceU32(d + pim::kDefinitionParameterCount, static_cast<uint32_t>(names.size()));
    PlaceU32(d + pim::kDefinitionParameterNames, table);
    PlaceU32(d + pim::kDefinitionCodeLength, 3);
    PlaceU32(d + pim::kDefinitionContext, 0x11111111);
    PlaceU32(d + pim::kDefinitionContext + 4, 0x22222222);
    return d;
  }
  // A definition of a register function: {register, name} per parameter.
  uint32_t RegisterDefinition(std::initializer_list<std::pair<uint32_t, std::string>> parameters,
                              uint16_t preloads = 0) {
    const uint32_t d = Alloc(32, 4);
    const uint32_t table = Alloc(8 * static_cast<uint32_t>(parameters.size()) + 8, 4);
    uint32_t i = 0;
    for (const auto& [r, name] : parameters) {
      PlaceU32(table + 8 * i, r);
      PlaceU32(table + 8 * i + 4, CText(name));
      ++i;
    }
    PlaceU32(d + 4, static_cast<uint32_t>(parameters.size()));
    PlaceU16(d + pim::kRegisterDefinitionPreloads, preloads);
    PlaceU32(d + pim::kRegisterDefinitionParameters, table);
    return d;
  }

  uint32_t NewFunction(uint32_t kind, uint32_t definition, uint32_t target,
                       uint32_t enclosing = 0) {
    const uint32_t block = JunkBlock(pim::kDefinitionFunctionSize);
    return Call(ctx, base(), kind == pim::kScriptFunctionKind ? sub_8245EDE8 : sub_8245EEA0, block,
                enclosing, definition, target)
        .u32();
  }

  // The member of an object's table under a name, or 0.
  uint32_t Member(uint32_t object, const std::string& name) {
    return Get(object + pim::kMemberTable, FromText(name));
  }
  uint32_t Activation() const { return U32(pim::kMovieActivationWord); }
  uint32_t Register(uint32_t i) const { return U32(U32(pim::kRegisterFrameBase) + 4 * i); }

  uint32_t config = 0, registers = 0, object_class = 0, value_stack = 0, target_stack = 0;
  uint32_t root_prototype = 0;
  uint32_t root_clip = 0;                    // the root clip at depth 0, made on first use
  std::map<uint32_t, uint32_t> movie_roots;  // clip -> its movie root clip

  GuestDouble table_of{kObjectTableOfEntry,
                       [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32 + pim::kMemberTable); }};
  // The runtime's forwarders to the member table's trace and value release.
  GuestDouble trace_members{0x8242E4B0, [](PPCContext& c, uint8_t* b) {
                              Call(c, b, sub_82456A40, c.r3.u32 + pim::kMemberTable);
                            }};
  GuestDouble release_members{0x8242E4C0, [](PPCContext& c, uint8_t* b) {
                                Call(c, b, sub_82455BD0, c.r3.u32 + pim::kMemberTable);
                              }};
  GuestDouble heap_block{0x8259F370,
                         [this](PPCContext& c, uint8_t*) { SetResult(c, JunkBlock(c.r3.u32)); }};
  GuestDouble heap_free{0x8259E7C0};
  // Root initialiser: kind, constructed and deferred-release bits, count 0; kinds 28, 43 and 44
  // are not queued at zero count.
  GuestDouble root_init{0x821ACCF8, [this](PPCContext& c, uint8_t* b) {
                          const uint32_t o = c.r3.u32;
                          const uint32_t kind = c.r4.u32;
                          const uint32_t kept = U32(o + 4) & (pim::kInUseBit | (1u << 28));
                          PlaceU32(o + 4,
                                   kept | pim::kConstructedBit | pim::kDeferredReleaseBit | kind);
                          if (kind != 28 && kind != 43 && kind != 44) pim::builtins::Requeue(b, o);
                          PlaceU32(o, 0x8202E0E8);
                          SetResult(c, o);
                        }};
  GuestDouble root_of{0x8247B2A8, [this](PPCContext& c, uint8_t*) {
                        const auto it = movie_roots.find(c.r3.u32);
                        SetResult(c, it == movie_roots.end() ? c.r3.u32 : it->second);
                      }};
  GuestDouble depth_root{0x82427818, [this](PPCContext& c, uint8_t*) {
                           EXPECT_EQ(c.r3.u32, 0u);
                           if (root_clip == 0) root_clip = Clip(19);
                           SetResult(c, root_clip);
                         }};
  GuestDouble clip_use_drop{0x82479F50, [this](PPCContext& c, uint8_t*) {
                              PlaceU16(
                                  c.r3.u32 + pim::kClipUseCount,
                                  static_cast<uint16_t>(U16(c.r3.u32 + pim::kClipUseCount) - 1));
                            }};
  // Plain object of kind 28, not queued.
  GuestDouble prototype_object{0x82430500, [this](PPCContext& c, uint8_t*) {
                                 const uint32_t o = c.r3.u32;
                                 PlaceU32(o + 4, (U32(o + 4) & 0x90000000u) | 0x0C00001Cu);
                                 Call(c, base(), sub_82455AA0, o + pim::kMemberTable, 8);
                                 PlaceU32(o + 28, 0);
                                 PlaceU32(o, object_class);
                                 SetResult(c, o);
                               }};
  // The activation of a function, made current with one reference.
  GuestDouble make_activation{0x8242A1C0, [this](PPCContext& c, uint8_t* b) {
                                const uint32_t f = c.r3.u32;
                                const uint32_t a = JunkBlock(32);
                                PlaceU32(a + 4, 0x2C000014u);
                                pim::builtins::Requeue(b, a);
                                const uint16_t hint = U16(f + pim::kActivationSizeHint);
                                Call(c, b, sub_82455AA0, a + pim::kMemberTable, hint ? hint : 4);
                                const uint32_t captured = U32(f + pim::kFunctionActivation);
                                PlaceU32(a + pim::kActivationCaptured, captured);
                                if (captured) Call(c, b, sub_8242E2C8, captured);
                                PlaceU32(a, object_class);
                                PlaceU32(pim::kMovieActivationWord, a);
                                Call(c, b, sub_8242E2C8, a);
                              }};
};

}  // namespace pim_test
