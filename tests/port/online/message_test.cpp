#include "vexalobby/message.h"

#include <gtest/gtest.h>

#include <string>

namespace vexalobby {
namespace {

using namespace std::string_literals;

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(LobbyFrame, EncodeLaysOutHeaderAndPayload) {
  struct Case {
    std::string command, payload, code, frame;
  };
  const Case cases[] = {
      {"@dir", "", "\0\0\0\0"s, "@dir\0\0\0\0\0\0\0\x0C"s},
      {"ab", "", "", "ab\0\0\0\0\0\0\0\0\0\x0C"s},
      {"abcdef", "", "gjnfxx", "abcdgjnf\0\0\0\x0C"s},
      {"mesg", "T=hi\n\0"s, "\0\0\0\0"s, "mesg\0\0\0\0\0\0\0\x12T=hi\n\0"s},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AsText(Encode(c.command, std::string_view(c.payload), c.code)), c.frame) << c.command;
}

TEST(LobbyFrame, EncodeOfFieldsEndsWithOneZeroByte) {
  EXPECT_EQ(AsText(Encode("auth", FieldMap{}, kZeroCode)), "auth\0\0\0\0\0\0\0\x0D\0"s);
  const Bytes big = Encode("x", std::string(70000, 'a'), "");
  EXPECT_EQ(FrameLength(big), 70012u);
}

TEST(LobbyFrame, TakeMessageWaitsForWholeFrames) {
  Bytes eleven(11, 0);
  Message message{"keep", "this", "intact"};
  EXPECT_FALSE(TakeMessage(eleven, message));
  EXPECT_EQ(eleven.size(), 11u);
  EXPECT_EQ(message.command, "keep");

  Bytes short_by_one = AsBytes("abcd\0\0\0\0\0\0\0\x14"s + std::string(7, 'x'));
  EXPECT_FALSE(TakeMessage(short_by_one, message));
  EXPECT_EQ(short_by_one.size(), 19u);
}

TEST(LobbyFrame, LengthBelowHeaderTakesBareHeader) {
  for (const char length : {'\0', '\x05'}) {
    Bytes buffer = AsBytes("cmd\0code\0\0\0"s + length + "rest");
    Message message;
    ASSERT_TRUE(TakeMessage(buffer, message));
    EXPECT_EQ(message.command, "cmd\0"s);
    EXPECT_EQ(message.code, "code");
    EXPECT_EQ(message.payload, "");
    EXPECT_EQ(AsText(buffer), "rest");
  }
}

TEST(LobbyFrame, TakesFramesInOrderAndLeavesPartialOne) {
  Bytes buffer = Encode("one!", "A=1\n\0"s, kZeroCode);
  const Bytes second = Encode("two!", "", "code");
  const Bytes third = Encode("tre!", "B=2\n\0"s, kZeroCode);
  buffer.insert(buffer.end(), second.begin(), second.end());
  buffer.insert(buffer.end(), third.begin(), third.begin() + 8);
  Message message;
  ASSERT_TRUE(TakeMessage(buffer, message));
  EXPECT_EQ(message.command, "one!");
  EXPECT_EQ(message.payload, "A=1\n\0"s);
  ASSERT_TRUE(TakeMessage(buffer, message));
  EXPECT_EQ(message.command, "two!");
  EXPECT_EQ(message.code, "code");
  EXPECT_FALSE(TakeMessage(buffer, message));
  EXPECT_EQ(buffer, Bytes(third.begin(), third.begin() + 8));
}

TEST(LobbyFields, FormatSortsKeysBytewise) {
  EXPECT_EQ(FormatFields({{"B", "2"}, {"A", "1"}}), "A=1\nB=2\n\0"s);
  EXPECT_EQ(FormatFields({}), "\0"s);
  // A key that is a prefix of another sorts first; bytes from 0x80 sort after ASCII.
  EXPECT_EQ(FormatFields({{"\xC3KEY", "u"}, {"AB", "2"}, {"A", "1"}}), "A=1\nAB=2\n\xC3KEY=u\n\0"s);
}

TEST(LobbyFields, ParseReadsLinesLeniently) {
  const FieldMap fields = ParseFields("A=1\r\nB=x=y\n\nC\n=v\nA=3\n\0"s);
  EXPECT_EQ(fields, (FieldMap{{"", "v"}, {"A", "3"}, {"B", "x=y"}}));
  EXPECT_EQ(ParseFields("NAME=\"two words\"\n\0"s), (FieldMap{{"NAME", "\"two words\""}}));
  // Trailing zero bytes and carriage returns in any mixture go; inner ones and blanks stay.
  EXPECT_EQ(ParseFields("K= a\rb \r\0\r\0"s), (FieldMap{{"K", " a\rb "}}));
  EXPECT_EQ(ParseFields("LAST=no line feed"), (FieldMap{{"LAST", "no line feed"}}));
  EXPECT_TRUE(ParseFields("\0\0\0"s).empty());
}

TEST(LobbyFields, FormatThenParseKeepsPlainFields) {
  const FieldMap fields{{"ADDR", "192.168.1.5"}, {"NAME", "Ann = Bob"}, {"EMPTY", ""}};
  EXPECT_EQ(ParseFields(FormatFields(fields)), fields);
}

TEST(LobbyFields, PrintableShowsControlBytes) {
  EXPECT_EQ(Printable("\r\n\xFF"), "\\x0D|\\xFF");
  EXPECT_EQ(Printable("NAME=a\n\0"s), "NAME=a|\\x00");
  EXPECT_EQ(Printable("\x1F \x7E\x7F\x80"), "\\x1F ~\\x7F\\x80");
}

}  // namespace
}  // namespace vexalobby
