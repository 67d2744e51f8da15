// A Quillnet interface for tests of its lobby requests: the interface filled with junk and a
// class table whose slots are doubles on demand, the shared tag buffer, the tag-field writers
// recording each field they are given, and the lobby send recording each command with the
// request status it found.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace morvane::test {

constexpr uint32_t FourCC(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// One field a tag writer was asked to write.
struct TagField {
  char kind;  // 'T' text, 'N' number, 'F' flag set, 'S' structure, 'D' date
  uint32_t text, size, key, value;
  std::string value_text;              // the value's text for 'T' (read when written)
  uint32_t data_size = 0, format = 0;  // 'S' only
};

// One lobby command as the send saw it.
struct SentCommand {
  uint32_t lobby, command, text, completion, context;
  uint8_t busy;                  // the request's busy byte when it was sent
  std::vector<TagField> fields;  // the fields written into its text so far
};

class LobbyRequestTest : public GuestTest {
 protected:
  static constexpr uint32_t kInterfaceSize = 5600;
  static constexpr uint32_t kLobby = 0x82B20000;
  static constexpr uint32_t kTagBufferWord = 0x82D2A9E0;
  static constexpr uint32_t kSlotBase = 0x82510000;
  static constexpr uint32_t kStatus = 0x5A5A0003;  // what slot 3 answers

  LobbyRequestTest()
      : text_(0x82405FE0, Writer('T')),
        number_(0x82403A90, Writer('N')),
        flags_(0x82403C98, Writer('F')),
        date_(0x824051B8, Writer('D')),
        structure_(0x82404AD0,
                   [this](PPCContext& c, uint8_t*) {
                     TagField f{'S', c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32, {}};
                     f.data_size = c.r7.u32;
                     f.format = c.r8.u32;
                     fields_.push_back(f);
                   }),
        send_(0x8240E350, [this](PPCContext& c, uint8_t*) {
          sent_.push_back({c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32, c.r7.u32, U8(m_ + 16), fields_});
          SetResult(c, send_answer_);
        }) {
    m_ = Alloc(kInterfaceSize);
    for (uint32_t i = 0; i < kInterfaceSize; ++i) PlaceU8(m_ + i, 0xDB);
    table_ = Alloc(4 * 128);
    PlaceU32(m_, table_);
    for (uint32_t k = 0; k < 128; ++k) PlaceU32(table_ + 4 * k, kSlotBase + 16 * k);
    PlaceU32(m_ + 4, kLobby);
    tags_ = Alloc(4096);
    PlaceU32(kTagBufferWord, tags_);
    PlaceU8(tags_, 0xDB);
    Slot(3, [this](PPCContext& c, uint8_t*) {
      status_busy_.push_back(U8(m_ + 16));
      SetResult(c, kStatus);
    });
  }

  // Replaces class-table slot k of the interface.
  GuestDouble& Slot(uint32_t k, GuestDouble::Action action = nullptr) {
    slots_.push_back(std::make_unique<GuestDouble>(kSlotBase + 16 * k, std::move(action)));
    return *slots_.back();
  }

  // A text in guest memory.
  uint32_t PlaceText(const std::string& s) {
    const uint32_t a = Alloc(static_cast<uint32_t>(s.size()) + 1);
    PlaceBytes(a, s.c_str(), s.size() + 1);
    return a;
  }
  std::string Text(uint32_t a) const {
    const char* p = reinterpret_cast<const char*>(base() + a);
    return std::string(p, strnlen(p, 4096));
  }

  // The request status as a starting request leaves it, to be compared after a call.
  void ExpectStarted() const {
    EXPECT_EQ(U8(m_ + 16), 1) << "busy";
    EXPECT_EQ(U8(m_ + 17), 0) << "done";
    EXPECT_EQ(U8(m_ + 18), 0) << "failed";
    EXPECT_EQ(U8(m_ + 3342), 0) << "connection lost";
    EXPECT_EQ(U32(m_ + 20), 0u) << "result";
    EXPECT_EQ(U32(m_ + 3664), 0x82010E58u) << "status text";
  }
  void ExpectStatusUntouched() const {
    for (uint32_t b : {16u, 17u, 18u, 3342u}) EXPECT_EQ(U8(m_ + b), 0xDB) << b;
    EXPECT_EQ(U32(m_ + 20), 0xDBDBDBDBu);
  }

  // The fields written into `text`, as (kind, key, value) with text values by content.
  struct Written {
    char kind;
    uint32_t key;
    uint32_t value;
    bool operator==(const Written&) const = default;
  };
  std::vector<Written> FieldsOf(const std::vector<TagField>& fields, uint32_t text) const {
    std::vector<Written> out;
    for (const TagField& f : fields) {
      if (f.text == text) out.push_back({f.kind, f.key, f.value});
    }
    return out;
  }

  uint32_t m_ = 0, table_ = 0, tags_ = 0;
  int32_t send_answer_ = 0;
  std::vector<TagField> fields_;
  std::vector<SentCommand> sent_;
  std::vector<uint8_t> status_busy_;
  GuestDouble text_, number_, flags_, date_, structure_, send_;
  std::vector<std::unique_ptr<GuestDouble>> slots_;

 private:
  GuestDouble::Action Writer(char kind) {
    return [this, kind](PPCContext& c, uint8_t*) {
      TagField f{kind, c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32, {}};
      // Texts of the game data are junk here: only placed texts are read.
      const bool placed =
          f.value != 0 && (f.value < kImageConstantsBase || f.value >= kImageConstantsEnd);
      if (kind == 'T' && placed) f.value_text = Text(f.value);
      fields_.push_back(f);
    };
  }
};

}  // namespace morvane::test
