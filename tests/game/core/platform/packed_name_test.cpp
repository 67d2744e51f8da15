// Packed names: base-40 packing of up to 12 characters and unpacking with or without trimming.
#include <gtest/gtest.h>

#include <string>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

class PackedNameTest : public GuestTest {
 protected:
  uint64_t Pack(const std::string& text) {
    const uint32_t t = Alloc(64);
    PlaceBytes(t, text.c_str(), text.size() + 1);
    ctx.r3.u64 = t;
    sub_823471D8(ctx, base());
    return ctx.r3.u64;
  }
  std::string Unpack(uint64_t value, bool trim) {
    const uint32_t buffer = Alloc(16);
    for (uint32_t i = 0; i < 16; ++i) PlaceU8(buffer + i, 0xAA);
    ctx.r3.u64 = value;
    ctx.r4.u64 = buffer;
    trim ? sub_82347540(ctx, base()) : sub_82347480(ctx, base());
    EXPECT_EQ(U8(buffer + 12), 0);
    EXPECT_EQ(U8(buffer + 13), 0xAA) << "nothing past the terminator";
    return std::string(reinterpret_cast<const char*>(rex::GuestToHost(base(), buffer)));
  }
};

TEST_F(PackedNameTest, PacksAndUnpacksKnownNames) {
  struct Case {
    const char* text;
    uint64_t packed;
    const char* unpacked;
    const char* trimmed;
  } cases[] = {
      {"A", 0x4BAB827200000000ull, "A           ", "A"},
      {"a", 0x4BAB827200000000ull, "A           ", "A"},
      {"PLAYER_1", 0xA6864CCE977DC000ull, "PLAYER_1    ", "PLAYER_1"},
      {"", 0, "            ", ""},
      {"abcdefghijklmnop", 0, "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
      {"AB CD", 0, "AB CD       ", "AB CD"},
      {"-/09", 0, "-/09        ", "-/09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const uint64_t v = Pack(c.text);
    if (c.packed != 0 || std::string(c.text).empty()) {
      EXPECT_EQ(v, c.packed);
    }
    EXPECT_EQ(Unpack(v, false), c.unpacked);
    EXPECT_EQ(Unpack(v, true), c.trimmed);
  }
  // "-/09": digits 1, 2, 3, 12 then eight blanks.
  uint64_t expected = 0;
  for (uint64_t d : {1, 2, 3, 12, 0, 0, 0, 0, 0, 0, 0, 0}) expected = expected * 40 + d;
  EXPECT_EQ(Pack("-/09"), expected);
}

TEST_F(PackedNameTest, CharactersOutsideTheAlphabet) {
  EXPECT_EQ(Unpack(Pack(":"), true), "A") << "':' gives digit 13";
  EXPECT_EQ(Unpack(Pack("["), true), "_");
  EXPECT_EQ(Unpack(Pack("A\xE9"
                        "B"),
                   true),
            "A B")
      << "bytes above 0x7F are blanks";
  EXPECT_EQ(Unpack(0xFFFFFFFFFFFFFFFFull, false), "0_5QROBTSQRC");
}

}  // namespace
