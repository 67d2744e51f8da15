// Identifier resolution on a small object graph: the target's chain before the service registry
// before the global object, and the special names' rules for levels, roots, parents and the
// current object.
#include <map>
#include <string>

#include "../builtins/builtins_fixture.h"

namespace {

using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kLevelBase = 0x40AA0000;

class IdentifierResolutionTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    registry = Object(38);
    global = Object(25);
    PlaceU32(pim::kServiceRegistryObject, registry);
    PlaceU32(pim::kGlobalObject, global);
    PlaceU32(pim::kInterpreterContext + 12, 0);  // second stack empty
    PlaceU32(pim::kInterpreterContext + 36, 0);  // fourth stack empty
    PlaceU32(pim::kInterpreterContext + 48, 0);
    PlaceU32(pim::kNullValueWord, 0x40BB0011);
    PlaceU32(pim::kGlobalObject, global);
  }
  // A constructed object of a kind with its member table at +8 (8 buckets).
  uint32_t Object(uint32_t kind, bool constructed = true) {
    const uint32_t o = JunkBlock(96);
    PlaceU32(o, value_class);
    PlaceU32(o + 4, (constructed ? pim::kConstructedBit : 0) | kind);
    PlaceU32(o + 12, 0xDDDDDDDDu);
    Call(ctx, base(), sub_82455AA0, o + 8, 8);
    PlaceU32(o + 68, 0);
    return o;
  }
  void Member(uint32_t object, const std::string& name, uint32_t value) {
    Set(object + 8, FromText(name), value);
  }
  void Special(const std::string& name, uint32_t code) {
    const uint32_t entry = JunkBlock(8);
    PlaceU32(entry, CText(name));
    PlaceU32(entry + 4, code);
    specials[name] = entry;
  }
  uint32_t Resolve(uint32_t self, const std::string& name, uint32_t target = 0) {
    return Call(ctx, base(), sub_8242FC90, self, FromText(name), target).u32();
  }
  void SetCurrent(uint32_t object) {
    const uint32_t entries = JunkBlock(8);
    PlaceU32(entries, object);
    PlaceU32(pim::kInterpreterContext + 36, 1);
    PlaceU32(pim::kInterpreterContext + 44, entries);
  }

  uint32_t registry = 0, global = 0;
  std::map<std::string, uint32_t> specials;
  GuestDouble property_table{pim_test::kTableOfEntry,
                             [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32 + 8); }};
  GuestDouble special_lookup{0x8242C510, [this](PPCContext& c, uint8_t*) {
                               const auto it = specials.find(ReadText(c.r3.u32));
                               SetResult(c, it == specials.end() ? 0 : it->second);
                             }};
  GuestDouble level{0x82427818,
                    [](PPCContext& c, uint8_t*) { SetResult(c, kLevelBase + c.r3.u32); }};
  GuestDouble instance_test{0x8242E100, [](PPCContext& c, uint8_t*) { SetResult(c, 0); }};
};

TEST_F(IdentifierResolutionTest, OrdinaryNamesSearchTheChainThenRegistryThenGlobal) {
  const uint32_t target = Object(27), proto = Object(28), beyond = Object(28);
  PlaceU32(target + 16, proto);  // value A of the target's table: its prototype
  // The proto has no prototype of its own: `beyond` is out of reach.
  const uint32_t v[6] = {Value(7, 1), Value(7, 2), Value(7, 3),
                         Value(7, 4), Value(7, 5), Value(7, 6)};
  Member(target, "x", v[0]);
  Member(global, "x", v[1]);
  Member(registry, "y", v[2]);
  Member(global, "y", v[3]);
  Member(proto, "z", v[4]);
  Member(beyond, "w", v[5]);
  struct Case {
    const char* name;
    uint32_t expected;
  };
  const Case cases[] = {{"x", v[0]}, {"y", v[2]}, {"z", v[4]}, {"w", 0}, {"nothing", 0}};
  for (const Case& c : cases) EXPECT_EQ(Resolve(0x40000001, c.name, target), c.expected) << c.name;
  // Without a target the object the code runs in is searched.
  EXPECT_EQ(Resolve(target, "z"), v[4]);
  // A prototype cycle ends the chain walk; the global tables still answer.
  PlaceU32(proto + 16, target);
  EXPECT_EQ(Resolve(target, "y"), v[2]);
  // A target that is not constructed resolves nothing, not even global names.
  EXPECT_EQ(Resolve(Object(27, false), "y"), 0u);
}

TEST_F(IdentifierResolutionTest, SpecialNamesFollowTheirRules) {
  Special("_level12", 6);
  Special("_levelx", 21);
  Special("_root", 3);
  Special("_parent", 16);
  Special("this", 2);
  Special("_global", 19);
  Special("null", 17);
  Special("nope", 1);
  const uint32_t top = Object(18), middle = Object(13), leaf = Object(13);
  PlaceU32(middle + 68, top);
  PlaceU32(leaf + 68, middle);
  const uint32_t plain = Object(27);
  struct Case {
    const char* name;
    uint32_t self, target, expected;
  };
  const Case cases[] = {
      {"_level12", plain, 0, kLevelBase + 12},
      {"_levelx", plain, 0, kLevelBase + 0},
      {"_root", leaf, 0, top},
      {"_root", plain, 0, kLevelBase + 0},  // no current clip: the level clip at depth 0
      {"_parent", leaf, 0, middle},
      {"_parent", top, 0, 0},
      {"_parent", plain, 0, 0},
      {"_parent", plain, leaf, middle},  // the target, not the object the code runs in
      {"_global", plain, 0, global},
      {"null", plain, 0, 0x40BB0011},
      {"nope", plain, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.self, c.name, c.target), c.expected) << c.name;
  EXPECT_EQ(level.calls()[0].u32(3), 12u);

  // The root of a non-display target from the interpreter's current clip.
  const uint32_t record = JunkBlock(40);
  PlaceU32(record + 36, leaf);
  PlaceU32(pim::kInterpreterContext + 48, record);
  EXPECT_EQ(Resolve(plain, "_root"), top);
}

TEST_F(IdentifierResolutionTest, CurrentObjectAndPrototypeParent) {
  Special("this", 2);
  Special("super", 18);
  const uint32_t self = Object(27), other = Object(27);
  SetCurrent(self);
  EXPECT_EQ(Resolve(self, "this"), self);
  SetCurrent(other);
  EXPECT_EQ(Resolve(self, "this"), other);
  // The current object on the chain of the code's object answers the code's object.
  PlaceU32(self + 16, other);
  EXPECT_EQ(Resolve(self, "this"), self);

  // Prototype parent: no prototype gives the undefined value; else the prototype's own.
  SetCurrent(other);
  EXPECT_EQ(Resolve(self, "super"), undefined);
  const uint32_t up = Object(27), above = Object(27);
  PlaceU32(other + 16, up);
  PlaceU32(up + 16, above);
  EXPECT_EQ(Resolve(other, "super"), above);
  PlaceU32(up + 16, 0);
  EXPECT_EQ(Resolve(other, "super"), undefined);
}

}  // namespace
