// The set-up of the runtime's global objects: the singletons rooted and referenced once, the ten
// built-in constructors in the global object with their prototypes linked, and the runtime's
// native functions in their globals with their code.
#include <string>
#include <vector>

#include "../builtins/builtins_fixture.h"

namespace {

using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kClassTables[] = {0x8205465C, 0x82054698, 0x82054710, 0x820546D4, 0x82054B50,
                                     0x820547D4, 0x82054598, 0x820545E4, 0x82054620};
constexpr uint32_t kNames[] = {0, 120, 100, 33, 44, 49, 163, 94, 175, 90, 50, 157};

class GlobalSetupTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x82000B30, 0.0f);
    // Every class the set-up makes objects of counts like the test's values and keeps its
    // property table at +8 (slots 0 to 3: the image's tables lie 15 slots apart).
    for (const uint32_t table : kClassTables) {
      for (uint32_t slot = 0; slot < 4; ++slot) {
        PlaceU32(table + 4 * slot, U32(value_class + 4 * slot));
      }
    }
    for (const uint32_t slot : kNames) {
      Call(ctx, base(), sub_82434768, pim::kBuiltinNameSlots + 4 * slot,
           CText("name" + std::to_string(slot)));
    }
    for (uint32_t i = 0; i < 4; ++i) PlaceU32(pim::kInterpreterContext + 64 + 4 * i, 0xDDDDDDDDu);
  }
  uint32_t Constructor(uint32_t slot) {
    return Get(U32(pim::kGlobalObject) + 8, pim::kBuiltinNameSlots + 4 * slot);
  }
  uint32_t RootCount(uint32_t object) { return (U32(object + 4) >> 8) & 0x3F; }

  GuestDouble table_of{pim_test::kTableOfEntry,
                       [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32 + 8); }};
  GuestDouble display_state{0x8247E268};
  GuestDouble flush{0x824621C0};
  // A native function as its constructor makes it: a member table at +8, the code at +32.
  GuestDouble make_native{0x821AD188, [this](PPCContext& c, uint8_t* b) {
                            const uint32_t o = c.r3.u32, code = c.r4.u32;
                            pim::ConstructHeader(b, o, 9, value_class);
                            Call(c, b, sub_82455AA0, o + 8, 8);
                            PlaceU32(o + 32, code);
                            SetResult(c, o);
                          }};
};

TEST_F(GlobalSetupTest, GlobalObjectsConstructorsAndNatives) {
  Call(ctx, base(), sub_8242F6F0);
  EXPECT_EQ(U32(U32(pim::kUndefinedValueWord) + 4) & 0x7F, 3u);
  EXPECT_EQ(U32(U32(pim::kNullValueWord) + 4) & 0x7F, 11u);
  EXPECT_EQ(sizes.at(U32(pim::kDisplayStateRecord)), 960u);
  EXPECT_EQ(display_state.calls()[0].u32(3), U32(pim::kDisplayStateRecord));
  for (const uint32_t global :
       {pim::kSingletonObject23, pim::kSingletonObject24, pim::kSingletonObject39,
        pim::kGlobalObject, pim::kServiceRegistryObject, pim::kEmptyStringValue}) {
    const uint32_t object = U32(global);
    ASSERT_NE(object, 0u) << std::hex << global;
    EXPECT_EQ(RootCount(object), 1u) << std::hex << global;
    EXPECT_EQ(Refs(object), 1u) << std::hex << global;
  }
  EXPECT_EQ(Text(U32(pim::kEmptyStringValue) + 8), "");
  EXPECT_EQ(U32(pim::kRegistryTable), 0u);

  const uint32_t root = U32(pim::kRootPrototype);
  EXPECT_EQ(U32(pim::kRootPrototypeSecondHolder), root);
  for (const uint32_t slot : {100u, 33u, 44u, 49u, 163u, 94u, 175u, 90u, 50u, 157u}) {
    const uint32_t constructor = Constructor(slot);
    ASSERT_NE(constructor, 0u) << slot;
    EXPECT_EQ(U32(constructor + 32), 0x8242D778u) << slot;
    const uint32_t prototype = U32(constructor + 20);  // value B of its table
    EXPECT_EQ(U32(prototype + 4) & 0x7F, 28u) << slot;
    EXPECT_EQ(U32(prototype + 28), 0u) << slot;
    EXPECT_EQ(RootCount(constructor), 1u) << slot;
    EXPECT_EQ(RootCount(prototype), 1u) << slot;
    EXPECT_EQ(U32(constructor + 16), slot == 100 ? 0u : root) << slot;  // value A
    if (slot == 100) {
      EXPECT_EQ(prototype, root);
    }
    if (slot == 94) {
      EXPECT_EQ(U32(pim::kBuiltinName94Prototype), prototype);
    }
  }

  const uint32_t natives[][2] = {{0x82D398E8, 0x8242E568}, {0x82D39928, 0x8243DB50},
                                 {0x82D39900, 0x824386E0}, {0x82D39904, 0x8243E270},
                                 {0x82D39934, 0x824387C8}, {0x82D398F4, 0x824389B0},
                                 {0x82D398EC, 0x8243E998}, {0x82D39968, 0x82437198}};
  for (const auto& n : natives) {
    const uint32_t object = U32(n[0]);
    EXPECT_EQ(U32(object + 32), n[1]) << std::hex << n[0];
    EXPECT_EQ(RootCount(object), 1u);
    EXPECT_EQ(Refs(object), 1u);
  }
  const float colour[8] = {1, 1, 1, 1, 0, 0, 0, 0};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(F32(pim::kIdentityColourTransform + 4 * i), colour[i]);
  const float affine[6] = {1, 0, 0, 1, 0, 0};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(F32(pim::kIdentityAffine + 4 * i), affine[i]);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(U32(pim::kInterpreterContext + 64 + 4 * i), 0u);
  EXPECT_EQ(flush.calls().size(), 3u);
}

}  // namespace
