// The presence setter, the on-screen keyboard and its poll, the save name and its check, the
// thumbnail, and the date and play-time texts of a save.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/core/framework/framework_fixture.h"
#include "game/core/storage_system.h"

namespace {

using namespace framework_test;

constexpr uint32_t G = 0x828465E0;
constexpr uint32_t W = 0x828B9E80;  // the sign-in record
constexpr uint32_t K = 0x828BA1B8;  // the keyboard request
constexpr uint32_t S = storage::kStorageSystem.address();
constexpr uint32_t kActiveUser = W + 219;
constexpr uint32_t kFailedText = 0x82013F00;
constexpr uint32_t kRoutine = 0x82500400;

class KeyboardRequestTest : public FrameworkTest {};

TEST_F(KeyboardRequestTest, PresenceIsSetForEachSignedInOnlinePlayer) {
  Quiet({0x82361460});
  struct Case {
    int8_t active;
    uint8_t slot1_bound;
    int8_t slot1_controller;
    std::vector<uint32_t> users;
  };
  // Users 0 and 2 are signed in online, user 1 only locally, user 3 is not present.
  for (uint32_t u = 0; u < 4; ++u) {
    PlaceU8(W + 48 * u + 41, u == 3 ? 0 : 1);
    PlaceU32(W + 48 * u + 24, u == 1 ? 1 : 2);
  }
  const Case cases[] = {
      {0, 0, 2, {0}}, {-1, 0, 2, {}}, {-1, 1, 2, {2}},
      {1, 1, 0, {0}}, {3, 1, 3, {}},  {2, 1, 0, {2, 0}},
  };
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.active);
    PlaceU8(kActiveUser, static_cast<uint8_t>(c.active));
    PlaceU8(G + 0xA1C, c.slot1_bound);
    PlaceU8(G + 0xA1A, static_cast<uint8_t>(c.slot1_controller));
    Run(sub_8210E8E0);
    const auto& calls = Calls(0x82361460);
    ASSERT_EQ(calls.size() - seen, c.users.size());
    for (size_t i = 0; i < c.users.size(); ++i) {
      const GuestCall& call = calls[seen + i];
      EXPECT_EQ(call.u32(4), c.users[i]);
      EXPECT_EQ(call.u32(5), 0x8001u);
      EXPECT_EQ(call.u32(6), 9u);
    }
    seen = calls.size();
  }
}

TEST_F(KeyboardRequestTest, KeyboardOpensAndItsPollDeliversOnce) {
  Quiet({0x825AF678});
  PlaceU8(kActiveUser, 1);
  for (uint32_t i = 0; i < 28; i += 4) PlaceU32(K + 512 + i, 0xEEEEEEEE);
  Run(sub_8210D978, K, 0x30000064u, 9u, 0x40000100u, 0x40000200u, 0x40000300u, kRoutine, 0x77u);
  const GuestCall& open = Calls(0x825AF678)[0];
  EXPECT_EQ(open.u32(3), 1u);
  EXPECT_EQ(open.u32(4), 0x30000064u);
  EXPECT_EQ(open.u32(5), 0x40000100u);
  EXPECT_EQ(open.u32(6), 0x40000200u);
  EXPECT_EQ(open.u32(7), 0x40000300u);
  EXPECT_EQ(open.u32(8), K);
  EXPECT_EQ(open.u32(9), 9u);
  EXPECT_EQ(open.u32(10), K + 512);
  for (uint32_t i = 0; i < 28; i += 4) EXPECT_EQ(U32(K + 512 + i), 0u) << i;
  EXPECT_EQ(U32(K + 540), kRoutine);
  EXPECT_EQ(U32(K + 544), 0x77u);

  struct Case {
    uint32_t status, error, text, failed;
  };
  for (const Case& c : {Case{0, 0, K, 0}, Case{0, 1223, kFailedText, 1}}) {
    SCOPED_TRACE(c.error);
    On(kRoutine, nullptr);
    PlaceU32(K + 540, kRoutine);
    PlaceU32(K + 544, 0x77);
    PlaceU32(K + 512, 997);
    Returns(0x825AF7B8, c.error);
    Run(sub_8210D8F8, K);
    EXPECT_EQ(Calls(kRoutine).size(), 0u) << "still pending";
    EXPECT_EQ(U32(K + 540), kRoutine);
    PlaceU32(K + 512, c.status);
    Run(sub_8210D8F8, K);
    ASSERT_EQ(Calls(kRoutine).size(), 1u);
    EXPECT_EQ(Calls(0x825AF7B8).back().u32(3), K + 512);
    EXPECT_EQ(Calls(kRoutine)[0].u32(3), c.text);
    EXPECT_EQ(Calls(kRoutine)[0].u32(4), c.failed);
    EXPECT_EQ(Calls(kRoutine)[0].u32(5), 0x77u);
    EXPECT_EQ(U32(K + 540), 0u);
    EXPECT_EQ(U32(K + 544), 0u);
    Run(sub_8210D8F8, K);
    EXPECT_EQ(Calls(kRoutine).size(), 1u) << "delivered once";
  }
}

TEST_F(KeyboardRequestTest, SaveNameKeyboardAndItsCheck) {
  Returns(0x8210FCF8, 0x40000500);
  Quiet({0x825AF678});
  PlaceU8(kActiveUser, 2);
  Run(sub_82111400, 4u, S);
  EXPECT_EQ(Calls(0x8210FCF8)[0].u32(3), 0x82825BD0u);
  EXPECT_EQ(Calls(0x8210FCF8)[0].u32(4), 0x8201306Cu);
  const GuestCall& open = Calls(0x825AF678)[0];
  EXPECT_EQ(open.u32(3), 2u);
  EXPECT_EQ(open.u32(4), 0x30000064u);
  EXPECT_EQ(open.u32(5), kFailedText);
  EXPECT_EQ(open.u32(6), 0x40000500u);
  EXPECT_EQ(open.u32(7), kFailedText);
  EXPECT_EQ(open.u32(8), K);
  EXPECT_EQ(open.u32(9), 32u);
  EXPECT_EQ(open.u32(10), K + 512);
  EXPECT_EQ(U32(K + 540), 0x82111378u);
  EXPECT_EQ(U32(K + 544), S);

  // Cancelled: the save goes to its step 16 and the name is untouched.
  PlaceText16(S + 2200, "OLD");
  PlaceU32(S + 36, 6);
  Run(sub_82111378, kFailedText, 1u, S);
  EXPECT_EQ(U32(S + 36), 16u);
  EXPECT_EQ(Read16(S + 2200), "OLD");

  // Entered: copied (bounded) and checked.
  On(0x82361F88, [](PPCContext& c, uint8_t* b) {
    uint32_t i = 0;
    for (; i + 1 < c.r4.u32 && rex::LoadU16(b, c.r5.u32 + 2 * i) != 0; ++i)
      rex::StoreU16(b, c.r3.u32 + 2 * i, rex::LoadU16(b, c.r5.u32 + 2 * i));
    rex::StoreU16(b, c.r3.u32 + 2 * i, 0);
  });
  On(0x82361F20, [](PPCContext& c, uint8_t* b) {
    uint32_t n = 0;
    while (rex::LoadU16(b, c.r3.u32 + 2 * n) != 0) ++n;
    SetResult(c, n);
  });
  Quiet({0x82222908});
  Run(sub_82111378, Text16("MY SAVE"), 0x100u, S);
  EXPECT_EQ(Read16(S + 2200), "MY SAVE") << "only the low byte of r4 is the flag";
  EXPECT_EQ(Calls(0x82361F88)[0].u32(4), 32u);
  const GuestCall& check = Calls(0x82222908)[0];
  EXPECT_EQ(check.u32(3), 0x8284B560u);
  EXPECT_EQ(check.u32(4), S + 2200);
  EXPECT_EQ(check.u32(5), 7u);
  EXPECT_EQ(check.u32(6), 0x821061D0u);
  EXPECT_EQ(check.u32(7), S);

  // Refused: the popup asks again through the keyboard.
  Quiet({0x821E6928, 0x820F9F78});
  Run(sub_821061D0, 1u, S);
  ASSERT_EQ(Calls(0x821E6928).size(), 1u);
  const GuestCall& popup = Calls(0x821E6928)[0];
  EXPECT_EQ(popup.u32(3), 0x82A528B0u);
  EXPECT_EQ(popup.u32(4), 0x82010E58u);
  EXPECT_EQ(popup.u32(5), 0x82013810u);
  EXPECT_EQ(popup.u32(6), 1u);
  EXPECT_EQ(popup.u32(7), 0x82111400u);
  EXPECT_EQ(popup.u32(8), S);
  EXPECT_EQ(popup.u32(9), 12u);
  EXPECT_EQ(popup.u32(10), 0u);
  EXPECT_EQ(U32(popup.r[1] + 0x54), 0u) << "the first stack word";
  EXPECT_EQ(U32(S + 36), 16u);
  // Accepted (2: the user is not online, the name goes unchecked).
  for (uint32_t result : {0u, 2u}) {
    PlaceU32(S + 36, 6);
    Run(sub_821061D0, result, S);
    EXPECT_EQ(U32(S + 36), 7u);
    EXPECT_EQ(Calls(0x820F9F78).back().u32(3), 0x8281FA54u);
    EXPECT_EQ(Calls(0x820F9F78).back().u32(4), S + 2200);
  }
  EXPECT_EQ(Calls(0x821E6928).size(), 1u);
}

// The thumbnail: buffer objects whose class table has release, data and size in slots 2, 3, 4.
class ThumbnailTest : public FrameworkTest {
 protected:
  static constexpr uint32_t kRelease = 0x82500500, kData = 0x82500504, kSize = 0x82500508;
  ThumbnailTest() {
    table_ = Alloc(32);
    PlaceU32(table_ + 8, kRelease);
    PlaceU32(table_ + 12, kData);
    PlaceU32(table_ + 16, kSize);
    buffers_[0] = Alloc(16);
    buffers_[1] = Alloc(16);
    PlaceU32(buffers_[0], table_);
    PlaceU32(buffers_[1], table_);
    Returns(kData, 0x40100000);
    Returns(kSize, 5000);
    PlaceU32(0x826971C4, 0x40200000);
    Quiet({kRelease, 0x823843E8});
  }
  // Buffer creation n (0, 1) answers `result`, handing out its buffer on success.
  void Results(int32_t create_a, int32_t save_a, int32_t load, int32_t create_b, int32_t save_b) {
    int32_t creates[2] = {create_a, create_b}, saves[2] = {save_a, save_b};
    created_ = 0;
    saved_ = 0;
    On(0x823BF4F8, [this, creates](PPCContext& c, uint8_t* b) {
      const int n = created_++;
      if (creates[n] >= 0) rex::StoreU32(b, c.r4.u32, buffers_[n]);
      SetResult(c, static_cast<uint32_t>(creates[n]));
    });
    On(0x823BE4E8, [this, saves](PPCContext& c, uint8_t*) {
      SetResult(c, static_cast<uint32_t>(saves[saved_++]));
    });
    On(0x823BF160, [load](PPCContext& c, uint8_t* b) {
      if (load >= 0) rex::StoreU32(b, rex::ppc::StackArgU32(c, b, 15), 0x40300000);
      SetResult(c, static_cast<uint32_t>(load));
    });
  }
  std::vector<uint32_t> Released() {
    std::vector<uint32_t> r;
    for (const GuestCall& c : Calls(kRelease)) r.push_back(c.u32(3));
    return r;
  }
  uint32_t table_ = 0, buffers_[2] = {0, 0};
  int created_ = 0, saved_ = 0;
};

TEST_F(ThumbnailTest, PictureBecomesASmallPngOrNothing) {
  constexpr int32_t E = static_cast<int32_t>(0x8007000E);
  struct Case {
    const char* what;
    int32_t create_a, save_a, load, create_b, save_b;
    bool answer;
    size_t textures_released;
    std::vector<int> released;  // buffers released, by number
  };
  const Case cases[] = {
      {"made", 0, 0, 0, 0, 0, true, 1, {0}},
      {"no first buffer", E, 0, 0, 0, 0, false, 0, {}},
      {"picture not saved", 0, E, 0, 0, 0, false, 0, {0}},
      {"not loaded", 0, 0, E, 0, 0, false, 0, {0}},
      {"no second buffer", 0, 0, 0, E, 0, false, 1, {0}},
      {"thumbnail not saved", 0, 0, 0, 0, E, false, 1, {1, 0}},
  };
  const uint32_t picture = Alloc(256);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Quiet({});
    On(kRelease, nullptr);
    On(0x823843E8, nullptr);
    Results(c.create_a, c.save_a, c.load, c.create_b, c.save_b);
    const uint32_t answer = static_cast<uint32_t>(Run(sub_82105480, 9u, picture));
    EXPECT_EQ(answer, c.answer ? buffers_[1] : 0u);
    std::vector<uint32_t> expected;
    for (int n : c.released) expected.push_back(buffers_[n]);
    EXPECT_EQ(Released(), expected);
    EXPECT_EQ(Calls(0x823843E8).size(), c.textures_released);
  }
  // The calls of the successful path.
  Results(0, 0, 0, 0, 0);
  Run(sub_82105480, 9u, picture);
  EXPECT_EQ(Calls(0x823BF4F8)[0].u32(3), 49152u);
  EXPECT_EQ(Calls(0x823BE4E8)[0].u32(4), 3u);
  EXPECT_EQ(Calls(0x823BE4E8)[0].u32(5), picture + 52);
  EXPECT_EQ(Calls(0x823BE4E8)[0].u32(6), 0u);
  EXPECT_EQ(Calls(0x823BE4E8)[1].u32(5), 0x40300000u);
  const GuestCall& load = Calls(0x823BF160)[0];
  EXPECT_EQ(load.u32(3), 0x40200000u);
  EXPECT_EQ(load.u32(4), 0x40100000u);
  EXPECT_EQ(load.u32(5), 5000u);
  EXPECT_EQ(load.u32(6), 64u);
  EXPECT_EQ(load.u32(7), 64u);
  EXPECT_EQ(load.u32(10), 0xFFFFFFFFu) << "format";
  EXPECT_EQ(Calls(0x823843E8)[0].u32(3), 0x40300000u);

  // The release ends the image save whether or not there is a thumbnail.
  for (uint32_t thumbnail : {buffers_[1], 0u}) {
    On(kRelease, nullptr);
    PlaceU32(S + 2364, thumbnail);
    PlaceU8(S + 1416, 0);
    Run(sub_82105688, S);
    EXPECT_EQ(Calls(kRelease).size(), thumbnail ? 1u : 0u);
    EXPECT_EQ(U8(S + 1416), 1);
    EXPECT_EQ(U32(S + 2364), thumbnail);
  }
}

class SaveDetailsTest : public FrameworkTest {
 protected:
  SaveDetailsTest() {
    for (uint32_t i = 61; i <= 65; ++i) PlaceU32(S + 74932 + 4 * i, 0x83000000 + i);
    On(0x82364080, [](PPCContext& c, uint8_t* b) {
      const uint16_t fields[6] = {2007, 11, 23, 18, 5, 9};
      for (uint32_t i = 0; i < 6; ++i) rex::StoreU16(b, c.r3.u32 + 2 * i, fields[i]);
    });
    On(0x8210DA78, [this](PPCContext& c, uint8_t*) {
      date_ = {U32(c.r6.u32), U32(c.r7.u32), U32(c.r8.u32)};
    });
    On(0x8210DB60, [this](PPCContext& c, uint8_t*) { time_ = {U32(c.r6.u32), U32(c.r7.u32)}; });
  }
  std::vector<uint32_t> date_, time_;
};

TEST_F(SaveDetailsTest, DateAndPlayTimeTakeTheirFormats) {
  struct Case {
    double seconds;
    uint32_t hours, minutes, entry;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {3660.0, 1, 1, 62},    {7260.0, 2, 1, 64},     {3600.0, 1, 0, 63},
      {59.9, 0, 0, 65},      {3719.99, 1, 1, 62},    {-1.0, 1193046, 28, 65},
      {nan, 596523, 14, 65}, {1e10, 596523, 14, 65}, {-3e9, 596523, 14, 65},
  };
  const uint32_t packed = Alloc(4);
  PlaceU32(packed, 0x12345678);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    ctx.f1.f64 = c.seconds;
    ctx.r3.u64 = S;
    ctx.r4.u64 = packed;
    sub_82111258(ctx, base());
    EXPECT_EQ(Calls(0x82364080).back().u32(4), 0x12345678u);
    EXPECT_EQ(date_, (std::vector<uint32_t>{11, 23, 2007})) << "month, day, year";
    const GuestCall& d = Calls(0x8210DA78).back();
    EXPECT_EQ(d.u32(3), 32u);
    EXPECT_EQ(d.u32(4), S + 2072);
    EXPECT_EQ(d.u32(5), 0x83000000u + 61);
    EXPECT_EQ(time_, (std::vector<uint32_t>{c.hours, c.minutes}));
    const GuestCall& t = Calls(0x8210DB60).back();
    EXPECT_EQ(t.u32(3), 32u);
    EXPECT_EQ(t.u32(4), S + 2136);
    EXPECT_EQ(t.u32(5), 0x83000000u + c.entry);
  }
}

// The number texts, with a formatter that does what its description says.
class NumberTextsTest : public FrameworkTest {
 protected:
  NumberTextsTest() {
    PlaceText(0x82046710, "%d");
    PlaceText(0x82046714, "%i");
    WidenTexts();
    On(0x8236B2F8, [](PPCContext& c, uint8_t* b) {
      const uint32_t texts[4] = {c.r5.u32, c.r6.u32, c.r7.u32, c.r8.u32};
      uint32_t out = c.r3.u32, in = c.r4.u32;
      for (uint16_t u = rex::LoadU16(b, in); u != 0; u = rex::LoadU16(b, in)) {
        const uint16_t next = rex::LoadU16(b, in + 2);
        if (u == '%' && next >= '1' && next <= '4') {
          for (uint32_t t = texts[next - '1']; t != 0 && rex::LoadU16(b, t) != 0; t += 2, out += 2)
            rex::StoreU16(b, out, rex::LoadU16(b, t));
          in += 4;
        } else if (u == '%' && next == '%') {
          rex::StoreU16(b, out, '%'), out += 2, in += 4;
        } else {
          rex::StoreU16(b, out, u), out += 2, in += 2;
        }
      }
      rex::StoreU16(b, out, 0);
    });
  }
};

TEST_F(NumberTextsTest, ValuesFillTheirPlaceholders) {
  const uint32_t values = Alloc(12);
  const uint32_t out = Alloc(256);
  struct Case {
    PPCFunc* routine;
    const char* format;
    int32_t a, b, c;
    const char* expected;
  };
  const Case cases[] = {
      {sub_8210D9F8, "[%1|%2|%3|%4] 100%%", -5, 7, 9, "[-5|||] 100%"},
      {sub_8210DB60, "%2:%1 (%3)", 2147483647, -2147483647 - 1, 9, "-2147483648:2147483647 ()"},
      {sub_8210DA78, "%1/%2/%3", 11, 23, 2007, "11/23/2007"},
      {sub_8210D9F8, "LAP %1", 3, 0, 0, "LAP 3"},
      {sub_8210DB60, "LAP %1", 3, 0, 0, "LAP 3"},
      {sub_8210DA78, "LAP %1", 3, 0, 0, "LAP 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    PlaceU32(values, static_cast<uint32_t>(c.a));
    PlaceU32(values + 4, static_cast<uint32_t>(c.b));
    PlaceU32(values + 8, static_cast<uint32_t>(c.c));
    Run(c.routine, 64u, out, Text16(c.format), values, values + 4, values + 8);
    EXPECT_EQ(Read16(out), c.expected);
    const GuestCall& f = Calls(0x8236B2F8).back();
    EXPECT_EQ(f.u32(8), 0u);
    EXPECT_EQ(f.u32(9), 64u);
  }
  EXPECT_EQ(Calls(0x82361D08)[0].u32(5), 30u);
}

}  // namespace
