// Named members read for the game: one heap-object member, the five settings of an online game
// set-up and a name put into a text.
#include <map>

#include "menu_native_fixture.h"

namespace {

using namespace menu_native_test;

class MemberReadingTest : public MenuNativeTest {
 protected:
  MemberReadingTest() { Names(0x825F6378, 6, "m"); }
  std::map<std::string, uint32_t> object_members;
  std::vector<std::string> looked_up;
  uint32_t object = 0;
  GuestDouble lookup{0x82438B68, [this](PPCContext& c, uint8_t* b) {
                       EXPECT_EQ(c.r3.u32, pim::kInterpreterContext);
                       EXPECT_EQ(c.r4.u32, object);
                       EXPECT_EQ(c.r5.u32, 0u);
                       EXPECT_EQ(c.r7.u32, 1u);
                       EXPECT_EQ(c.r8.u32, 1u);
                       EXPECT_EQ(c.r9.u32, 0u);
                       const std::string name = Text(rex::LoadU32(b, c.r6.u32) + 8);
                       looked_up.push_back(name);
                       const auto it = object_members.find(name);
                       SetResult(c, it == object_members.end() ? 0 : it->second);
                     }};
};

TEST_F(MemberReadingTest, OnlyHeapObjectsAreMemberValues) {
  object = Value(27);
  const uint32_t slot = Alloc(4, 4);
  PlaceU32(slot, String("speed", 1));
  for (const auto& [value, expected] :
       {std::pair<uint32_t, bool>{Value(7, 3), true}, {Value(7, 3, /*object=*/false), false}}) {
    object_members["speed"] = value;
    EXPECT_EQ(Call(ctx, base(), sub_821A9960, object, slot).u32(), expected ? value : 0u);
  }
  object_members.clear();
  EXPECT_EQ(Call(ctx, base(), sub_821A9960, object, slot).u32(), 0u);
}

TEST_F(MemberReadingTest, TheSetupSettingsComeFromFiveMembersInTheirOrder) {
  object = Value(27);
  object_members = {{"m1", Value(7, 11)}, {"m2", Value(7, 22)},         {"m3", Value(7, 33)},
                    {"m4", Value(7, 44)}, {"m5", Value(5, 0x01000000)}, {"m0", Value(7, 99)}};
  const uint32_t block = Junk(24);
  Call(ctx, base(), sub_821A9CA8, object, block);
  EXPECT_EQ(looked_up, (std::vector<std::string>{"m1", "m2", "m4", "m3", "m5"}));
  EXPECT_EQ(U32(block + 4), 33u);
  EXPECT_EQ(U32(block + 8), 11u);
  EXPECT_EQ(U32(block + 12), 22u);
  EXPECT_EQ(U32(block + 16), 44u);
  EXPECT_EQ(U8(block + 21), 1u);

  // Missing members and values that are no heap objects give 0; the rest stays.
  object_members = {{"m2", Value(7, 22, /*object=*/false)}};
  Call(ctx, base(), sub_821A9CA8, object, block);
  for (uint32_t offset : {4u, 8u, 12u, 16u}) EXPECT_EQ(U32(block + offset), 0u) << offset;
  EXPECT_EQ(U8(block + 21), 0u);
  EXPECT_EQ(U32(block), 0xA5A5A5A5u);
  EXPECT_EQ(U8(block + 20), 0xA5u);
  EXPECT_EQ(U8(block + 22), 0xA5u);
  EXPECT_EQ(U8(block + 23), 0xA5u);
  // No object is passed on as it is.
  object = 0;
  Call(ctx, base(), sub_821A9CA8, 0u, block);
  EXPECT_EQ(U32(block + 8), 0u);
}

TEST_F(MemberReadingTest, ANameIsPutIntoTheTextCutTo29Characters) {
  PlaceTextTables();
  const std::u16string format = u"<%1>";
  const uint32_t f = Alloc(16, 2);
  for (size_t i = 0; i <= format.size(); ++i)
    PlaceU16(f + 2 * static_cast<uint32_t>(i), i < format.size() ? format[i] : 0);
  for (const auto& [name, shown] : {std::pair<std::string, std::string>{"Kai", "Kai"},
                                    {std::string(40, 'n'), std::string(29, 'n')}}) {
    const uint32_t record = Alloc(4, 4);
    PlaceU32(record, CText(name));
    const uint32_t output = Junk(200);
    Call(ctx, base(), sub_821AB1C0, output, f, record);
    std::string text;
    for (uint32_t a = output; U16(a) != 0; a += 2) text.push_back(static_cast<char>(U16(a)));
    EXPECT_EQ(text, "<" + shown + ">");
  }
}

}  // namespace
