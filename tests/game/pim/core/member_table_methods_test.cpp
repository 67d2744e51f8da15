// The kind-set test over a table of kinds and the instance test along value-A links.
#include <string>
#include <utility>

#include "../builtins/builtins_fixture.h"

namespace {

using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::SetResult;
using rex::ppc::Call;

class MemberTableMethodsTest : public BuiltinsTest {
 protected:
  uint32_t Object() {
    const uint32_t o = JunkBlock(48);
    PlaceU32(o, value_class);
    PlaceU32(o + 4, pim::kConstructedBit | 27);
    Call(ctx, base(), sub_82455AA0, o + 8, 8);
    return o;
  }
  GuestDouble table_of{pim_test::kTableOfEntry,
                       [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32 + 8); }};
};

TEST_F(MemberTableMethodsTest, KindSet) {
  const uint32_t value = JunkBlock(8);
  for (const auto& [header, answer] : {std::pair{1u, 1u},
                                       {22u, 1u},
                                       {44u, 1u},
                                       {0x08000000u | 27, 1u},
                                       {2u, 0u},
                                       {28u, 0u},
                                       {45u, 0u},
                                       {0x7Fu, 0u},
                                       {0u, 0u}}) {
    PlaceU32(value + 4, header);
    EXPECT_EQ(Call(ctx, base(), sub_8242E1D8, value).u32(), answer) << header;
  }
}

TEST_F(MemberTableMethodsTest, InstanceTest) {
  const uint32_t global = Object();
  PlaceU32(pim::kGlobalObject, global);
  for (const uint32_t slot : {94u, 100u}) {
    Call(ctx, base(), sub_82434768, pim::kBuiltinNameSlots + 4 * slot,
         CText("class" + std::to_string(slot)));
  }
  const uint32_t cls = Object(), root_cls = Object(), proto = Object(), root = Object();
  PlaceU32(cls + 20, proto);  // value B: the class's prototype
  PlaceU32(root_cls + 20, root);
  Set(global + 8, pim::kBuiltinNameSlots + 4 * 94, cls);
  Set(global + 8, pim::kBuiltinNameSlots + 4 * 100, root_cls);
  const uint32_t direct = Object(), indirect = Object(), rooted = Object(), bare = Object();
  PlaceU32(direct + 16, proto);
  PlaceU32(indirect + 16, direct);
  PlaceU32(rooted + 16, root);
  PlaceU32(root + 16, proto);  // past the root nothing is tested
  struct Case {
    const char* what;
    uint32_t object, answer;
  };
  const Case cases[] = {{"the prototype", proto, 1},
                        {"direct", direct, 1},
                        {"indirect", indirect, 1},
                        {"root first", rooted, 0},
                        {"no prototype", bare, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call(ctx, base(), sub_8242E100, c.object).u32(), c.answer) << c.what;
  }
}

}  // namespace
