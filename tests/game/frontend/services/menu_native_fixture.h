// Tests of the menu natives: the value-model fixture with the runtime's member setter recorded
// (object, member name, value, in call order), the C-text string value and array makers, the data
// slots of the front-end services and readers of the values the natives answer.
#pragma once

#include <string>
#include <vector>

#include "../value_model_fixture.h"

namespace menu_native_test {

using namespace value_model_test;

struct Member {
  uint32_t object;
  std::string name;
  uint32_t value;
};

class MenuNativeTest : public ValueModelTest {
 protected:
  // A table of `count` member-name addresses whose texts are `prefix` + index.
  uint32_t Names(uint32_t table, uint32_t count, const std::string& prefix) {
    for (uint32_t i = 0; i < count; ++i) PlaceU32(table + 4 * i, CText(prefix + std::to_string(i)));
    return table;
  }
  std::vector<std::string> MemberNames() const {
    std::vector<std::string> v;
    for (const Member& m : members) v.push_back(m.name);
    return v;
  }
  int32_t IntegerOf(uint32_t value) const { return static_cast<int32_t>(U32(value + 8)); }
  uint8_t BooleanOf(uint32_t value) const { return U8(value + 8); }
  float FloatOf(uint32_t value) const { return F32(value + 8); }
  std::string TextOf(uint32_t value) const { return Text(U32(value + 8) + 8); }
  // The image's UTF-8 tables: trailing byte counts by lead byte, decode offsets by count and
  // lead-byte marks by sequence length.
  void PlaceTextTables() {
    for (uint32_t b = 0; b < 256; ++b) {
      const uint8_t n = b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
      PlaceU8(0x82046720 + b, n);
    }
    const uint32_t offsets[] = {0, 0x3080, 0xE2080, 0x3C82080};
    for (uint32_t n = 0; n < 4; ++n) PlaceU32(0x82046820 + 4 * n, offsets[n]);
    const uint8_t marks[] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    for (uint32_t n = 0; n < 5; ++n) PlaceU8(0x82046838 + n, marks[n]);
  }
  // A string argument value.
  uint32_t TextValue(const std::string& text) { return Value(1, String(text, 1)); }

  std::vector<Member> members;
  // The arrays made (their elements) and their addresses, in order.
  std::vector<std::vector<uint32_t>> arrays;
  std::vector<uint32_t> array_values;
  GuestDouble member_set{
      0x8244C040, [this](PPCContext& c, uint8_t* b) {
        members.push_back({c.r4.u32, Text(rex::LoadU32(b, c.r6.u32) + 8), c.r7.u32});
      }};
  // A StringValue holding a copy of a C text, from the general heap.
  GuestDouble new_string{0x82431C88, [this](PPCContext& c, uint8_t*) {
                           SetResult(c,
                                     general_exhausted ? 0 : Value(1, String(Text(c.r3.u32), 1)));
                         }};
  // An array (from the object heap) holding the values of a vector, in order.
  GuestDouble new_array{0x8245DA80, [this](PPCContext& c, uint8_t*) {
                          std::vector<uint32_t> v;
                          for (int32_t i = 0; i < c.r3.s32; ++i) v.push_back(U32(c.r4.u32 + 4 * i));
                          arrays.push_back(v);
                          const uint32_t array = object_exhausted ? 0 : Junk(24);
                          array_values.push_back(array);
                          SetResult(c, array);
                        }};
};

}  // namespace menu_native_test
