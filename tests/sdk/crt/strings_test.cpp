// The C runtime's byte-text routines against the host C library: comparisons, searches, strtok's
// saved position across calls, bounded copies and appends, in-place upper-casing, and the fault for
// a text that runs into the end of guest memory.
#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "rex/runtime/function_dispatcher.h"
#include "sdk/crt/crt_test.h"
#include "skarvel_pch.h"

namespace {

using morvane::test::CrtTest;
using morvane::test::Sign;
using rex::ppc::Call;
using rex::runtime::GuestFault;

using StringsTest = CrtTest;

struct ComparePair {
  std::string a, b;
};

// Pairs where byte order, case and length each decide: '_' (0x5F) lies between the upper- and
// lower-case letters, so folding to upper case instead of lower case turns its order round, and
// bytes of 0x80 and above are unsigned.
const std::vector<ComparePair> kComparePairs = {
    {"", ""},         {"a", ""},           {"", "a"},      {"abc", "abc"},
    {"abc", "ABC"},   {"abc", "abd"},      {"ABD", "abc"}, {"Zeta", "alpha"},
    {"_", "A"},       {"_", "a"},          {"\x80", "a"},  {"a", "\xE9"},
    {"abc", "ab"},    {"ab", "abc"},       {"[", "a"},     {"Same Name", "same name"},
    {"\x7F", "\x80"}, {"MiXeD9", "mixed8"}};

// strcmp compares bytes unsigned, case included; _strnicmp folds A-Z to a-z, as the host's
// strncasecmp does in the C locale.
TEST_F(StringsTest, StringCompareOrdersBytesUnsignedWithCase) {
  for (const auto& [a, b] : kComparePairs) {
    SCOPED_TRACE(a + " | " + b);
    const int32_t result = Call(ctx, base(), sub_8259CCE0, Text(a), Text(b)).s32();
    EXPECT_EQ(Sign(result), Sign(std::strcmp(a.c_str(), b.c_str())));
  }
}

TEST_F(StringsTest, BoundedComparesStopAtTheCountOrTheTerminator) {
  const uint32_t counts[] = {0, 1, 2, 3, 4, 100};
  for (const auto& [a, b] : kComparePairs) {
    for (uint32_t n : counts) {
      SCOPED_TRACE(a + " | " + b + " n=" + std::to_string(n));
      const uint32_t ta = Text(a), tb = Text(b);
      EXPECT_EQ(Sign(Call(ctx, base(), sub_8259DE50, ta, tb, n).s32()),
                Sign(std::strncmp(a.c_str(), b.c_str(), n)));
      EXPECT_EQ(Sign(Call(ctx, base(), sub_825A1518, ta, tb, n).s32()),
                Sign(strncasecmp(a.c_str(), b.c_str(), n)));
    }
  }
}

// A count that ends before the end of guest memory reads no further, even without a terminator;
// one byte more faults.
TEST_F(StringsTest, BoundedComparesReadOnlyTheCountedBytes) {
  const uint32_t top = AtTop("Abcd");
  const uint32_t same = Text("abcd");
  EXPECT_EQ(Call(ctx, base(), sub_825A1518, top, same, 4u).s32(), 0);
  EXPECT_LT(Call(ctx, base(), sub_8259DE50, top, same, 4u).s32(), 0);
  EXPECT_THROW(Call(ctx, base(), sub_825A1518, top, Text("abcde"), 5u), GuestFault);
}

TEST_F(StringsTest, CharacterSearchesFindTheFirstAndLastByte) {
  struct Case {
    std::string text;
    uint64_t wanted;  // the whole register; only its low byte counts
  };
  const Case cases[] = {{"hello world", 'o'},
                        {"hello world", 'h'},
                        {"hello world", 'z'},
                        {"hello world", 0},
                        {"", 'a'},
                        {"", 0},
                        {"caf\xE9 \xE9", 0xE9},
                        {"ABCA", 0x141},
                        {"ABCA", 0xFFFFFF41},
                        {"a b c", ' '}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + std::to_string(c.wanted));
    const uint32_t t = Text(c.text);
    const char w = static_cast<char>(c.wanted);
    const char* first = std::strchr(c.text.c_str(), w);
    const char* last = std::strrchr(c.text.c_str(), w);
    const uint32_t want_first = first ? t + static_cast<uint32_t>(first - c.text.c_str()) : 0;
    const uint32_t want_last = last ? t + static_cast<uint32_t>(last - c.text.c_str()) : 0;
    EXPECT_EQ(Call(ctx, base(), sub_8259E910, t, c.wanted).u32(), want_first);
    EXPECT_EQ(Call(ctx, base(), sub_8259E9D0, t, c.wanted).u32(), want_last);
  }
}

TEST_F(StringsTest, SubstringSearchFindsTheFirstOccurrence) {
  const ComparePair cases[] = {
      {"storage.dat", "dat"}, {"aaab", "aab"},   {"abc", ""},    {"", ""},    {"", "a"},
      {"abc", "abcd"},        {"abcabc", "cab"}, {"abc", "ABC"}, {"xyz", "q"}};
  for (const auto& [text, wanted] : cases) {
    SCOPED_TRACE(text + " / " + wanted);
    const uint32_t t = Text(text);
    const char* found = std::strstr(text.c_str(), wanted.c_str());
    EXPECT_EQ(Call(ctx, base(), sub_8259D9B8, t, Text(wanted)).u32(),
              found ? t + static_cast<uint32_t>(found - text.c_str()) : 0u);
  }
}

// strtok keeps its position between calls: each text is split once by the guest routine and
// once by the host's, with the same delimiter sets call by call, and the tokens, the zeros
// written over delimiters and the end (0) must agree.
TEST_F(StringsTest, TokenSplitterKeepsItsPositionAcrossCalls) {
  struct Case {
    std::string text;
    std::vector<std::string> delimiters;  // one set per call; the first call passes the text
  };
  const std::vector<Case> cases = {
      {"12,3,4", {",", ",", ",", ",", ","}},
      {"  a,b;;c  ", {" ,;", " ,;", " ,;", " ,;", " ,;"}},
      {",,,", {",", ","}},
      {"", {",", ","}},
      {"word", {",", ","}},
      {"a,b c,d", {",", " ", ",", ","}},  // the set may change between calls
      {"x", {"", ""}},                    // no delimiters: the whole text is one token
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const uint32_t t = Text(c.text);
    std::vector<char> host(c.text.begin(), c.text.end());
    host.push_back('\0');
    for (size_t call = 0; call < c.delimiters.size(); ++call) {
      SCOPED_TRACE(call);
      const uint32_t arg = call == 0 ? t : 0;
      const uint32_t token = Call(ctx, base(), sub_8259DBE0, arg, Text(c.delimiters[call])).u32();
      const char* want = strtok(call == 0 ? host.data() : nullptr, c.delimiters[call].c_str());
      if (want == nullptr) {
        EXPECT_EQ(token, 0u);
      } else {
        EXPECT_EQ(token, t + static_cast<uint32_t>(want - host.data()));
        EXPECT_EQ(Read(token), want);
      }
    }
    EXPECT_EQ(Bytes(t, static_cast<uint32_t>(host.size())), std::string(host.data(), host.size()));
  }
}

// A new text restarts the split even when the previous one was not finished.
TEST_F(StringsTest, TokenSplitterRestartsWithANewText) {
  const uint32_t comma = Text(",");
  const uint32_t first = Text("a,b,c");
  EXPECT_EQ(Call(ctx, base(), sub_8259DBE0, first, comma).u32(), first);
  const uint32_t second = Text("x,y");
  EXPECT_EQ(Call(ctx, base(), sub_8259DBE0, second, comma).u32(), second);
  EXPECT_EQ(Call(ctx, base(), sub_8259DBE0, 0u, comma).u32(), second + 2);
  EXPECT_EQ(Call(ctx, base(), sub_8259DBE0, 0u, comma).u32(), 0u);
  EXPECT_EQ(Read(first), "a");
  EXPECT_EQ(Bytes(first + 2, 4), std::string("b,c\0", 4));
}

TEST_F(StringsTest, AppendTakesAtMostTheCountAndTerminates) {
  struct Case {
    std::string dest, src;
    uint32_t n;
  };
  const Case cases[] = {{"ABCD", "EFGHIJ", 2},   {"ABCD", "EF", 10},     {"", "xyz", 3},
                        {"abc", "", 5},          {"abc", "def", 0},      {"", "", 0},
                        {"pre", "ABCDEFGHI", 4}, {"x", "yz", 0xFFFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dest + " + " + c.src + " n=" + std::to_string(c.n));
    const uint32_t d = Buffer(32);
    PlaceBytes(d, c.dest.c_str(), c.dest.size() + 1);
    char host[32];
    std::memcpy(host, c.dest.c_str(), c.dest.size() + 1);
    strncat(host, c.src.c_str(), c.n);
    EXPECT_EQ(Call(ctx, base(), sub_8259E950, d, Text(c.src), c.n).u32(), d);
    const uint32_t length = static_cast<uint32_t>(std::strlen(host));
    EXPECT_EQ(Bytes(d, length + 2), std::string(host, length + 1) + char(CrtTest::kJunk));
  }
}

// The source of an append need not be terminated within the count.
TEST_F(StringsTest, AppendReadsOnlyTheCountedSourceBytes) {
  const uint32_t d = Text("id:");
  Call(ctx, base(), sub_8259E950, d, AtTop("ABCD"), 4u);
  EXPECT_EQ(Read(d), "id:ABCD");
  EXPECT_THROW(Call(ctx, base(), sub_8259E950, Text("id:"), AtTop("ABCD"), 5u), GuestFault);
}

TEST_F(StringsTest, BoundedCopyPadsWithZerosOrLeavesTheCopyUnterminated) {
  struct Case {
    std::string src;
    uint32_t n;
  };
  const Case cases[] = {{"ab", 5}, {"abcde", 5}, {"abcdefgh", 5}, {"", 3}, {"abc", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src + " n=" + std::to_string(c.n));
    const uint32_t d = Buffer(16);
    char host[16];
    std::memset(host, CrtTest::kJunk, sizeof host);
    strncpy(host, c.src.c_str(), c.n);
    EXPECT_EQ(Call(ctx, base(), sub_8259D2A0, d, Text(c.src), c.n).u32(), d);
    EXPECT_EQ(Bytes(d, 16), std::string(host, 16));
  }
  // A source of at least the count's length is read no further than the count.
  const uint32_t d = Buffer(8);
  Call(ctx, base(), sub_8259D2A0, d, AtTop("WXYZ"), 4u);
  EXPECT_EQ(Bytes(d, 5), "WXYZ" + std::string(1, char(CrtTest::kJunk)));
}

// Only a-z change: accented Latin-1 letters and everything else stay.
TEST_F(StringsTest, UpperCasingInPlaceChangesOnlyAsciiLetters) {
  const std::string text = "abc XYZ 09 _{} \xE0\xE9\xFF `az";
  const uint32_t t = Text(text);
  EXPECT_EQ(Call(ctx, base(), sub_825A1358, t).u32(), t);
  EXPECT_EQ(Bytes(t, static_cast<uint32_t>(text.size()) + 2),
            std::string("ABC XYZ 09 _{} \xE0\xE9\xFF `AZ") + '\0' + char(CrtTest::kJunk));
}

// A text that reaches the end of guest memory without a terminator is a clear guest fault, not a
// host crash or a wrap to address 0.
TEST_F(StringsTest, TextsWithoutTerminatorAtTheTopOfMemoryFault) {
  const uint32_t top = AtTop("runaway");
  const uint32_t ok = Text("runaway");
  struct Case {
    const char* name;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"strcmp", [&] { Call(ctx, base(), sub_8259CCE0, ok, top); }},
      {"strncmp", [&] { Call(ctx, base(), sub_8259DE50, top, ok, 100u); }},
      {"strchr", [&] { Call(ctx, base(), sub_8259E910, top, 'q'); }},
      {"strrchr", [&] { Call(ctx, base(), sub_8259E9D0, top, 'r'); }},
      {"strstr", [&] { Call(ctx, base(), sub_8259D9B8, ok, top); }},
      {"strtok", [&] { Call(ctx, base(), sub_8259DBE0, top, Text(",")); }},
      {"strncat", [&] { Call(ctx, base(), sub_8259E950, top, ok, 3u); }},
      {"strncpy", [&] { Call(ctx, base(), sub_8259D2A0, Buffer(16), top, 16u); }},
      {"_strupr", [&] { Call(ctx, base(), sub_825A1358, top); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "no fault";
    } catch (const GuestFault& fault) {
      EXPECT_NE(std::string(fault.what()).find("end of guest memory"), std::string::npos)
          << fault.what();
    }
  }
  // A search that finds its byte before the end does not fault.
  EXPECT_EQ(Call(ctx, base(), sub_8259E910, top, 'w').u32(), top + 4);
}

}  // namespace
