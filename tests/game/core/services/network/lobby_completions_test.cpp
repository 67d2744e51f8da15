// Lobby request status: requests completed with and without a lobby error, the numbers a reply
// carries, the news sequence and one-shot callbacks, and a connection lost mid-request, each
// closed through the request close.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kInterfaceSize = 4700;
constexpr uint32_t kDisconnectHandler = 0x82500900;

constexpr uint32_t Code(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

class LobbyCompletionsTest : public GuestTest {
 protected:
  LobbyCompletionsTest()
      : map_code_(0x82368710,
                  [](PPCContext& c, uint8_t*) {
                    // The lobby error table: a few known codes, 0 for the rest.
                    const uint32_t code = c.r3.u32;
                    SetResult(c, static_cast<uint32_t>(code == Code("serv")   ? -1007
                                                       : code == Code("full") ? -1012
                                                                              : 0));
                  }),
        // Tag fields: KEY=VALUE pairs separated by blanks; the value address or 0.
        find_(0x82403840,
              [](PPCContext& c, uint8_t* b) {
                const std::string text(reinterpret_cast<const char*>(b + c.r3.u32));
                const std::string key(reinterpret_cast<const char*>(b + c.r4.u32));
                const size_t at = (" " + text).find(" " + key + "=");
                SetResult(c, at == std::string::npos ? 0 : c.r3.u32 + at + key.size() + 1);
              }),
        number_(0x82403C00,
                [](PPCContext& c, uint8_t* b) {
                  SetResult(c, c.r3.u32 == 0 ? c.r4.u32
                                             : static_cast<uint32_t>(std::strtol(
                                                   reinterpret_cast<const char*>(b + c.r3.u32),
                                                   nullptr, 10)));
                }),
        text_(0x82404528,
              [](PPCContext& c, uint8_t* b) {
                const uint32_t from = c.r3.u32 != 0 ? c.r3.u32 : c.r6.u32;
                uint32_t i = 0;
                for (; i + 1 < c.r5.u32; ++i) {
                  const uint8_t ch = rex::LoadU8(b, from + i);
                  if (ch == 0 || (c.r3.u32 != 0 && ch == ' ')) break;
                  rex::StoreU8(b, c.r4.u32 + i, ch);
                }
                rex::StoreU8(b, c.r4.u32 + i, 0);
              }),
        disconnected_(kDisconnectHandler) {
    m_ = Alloc(kInterfaceSize);
    for (uint32_t i = 0; i < kInterfaceSize; ++i) PlaceU8(m_ + i, 0xDB);
    const uint32_t table = Alloc(4 * 120);
    PlaceU32(m_, table);
    PlaceU32(table + 4 * 116, kDisconnectHandler);
    PlaceText(0x82046BBC, "num");
    PlaceText(0x82046B10, "room");
    PlaceText(0x82046C34, "count");
    PlaceText(0x8201AD70, "name");
    PlaceText(0x82046BD0, "game");
    PlaceText(0x82010E58, "-");
  }
  void PlaceText(uint32_t a, const std::string& s) { PlaceBytes(a, s.c_str(), s.size() + 1); }
  // A request in flight, as every request start leaves the status block.
  void Start() {
    PlaceU8(m_ + 16, 1);
    PlaceU8(m_ + 17, 0);
    PlaceU8(m_ + 18, 0);
    PlaceU32(m_ + 20, 0);
    PlaceU8(m_ + 3342, 0);
  }
  uint32_t Reply(uint32_t event, uint32_t code, const std::string& text) {
    const uint32_t r = Alloc(24);
    const uint32_t t = Alloc(static_cast<uint32_t>(text.size()) + 1);
    PlaceText(t, text);
    PlaceU32(r + 8, event);
    PlaceU32(r + 12, code);
    PlaceU32(r + 16, t);
    return r;
  }
  void Complete(uint32_t function, uint32_t reply) {
    rex::ppc::CallAddress(ctx, base(), function, 0x82B00000u, reply, m_);
  }
  int32_t Close() { return Call(ctx, base(), sub_82367A40, m_).s32(); }
  struct Status {
    uint8_t busy, done, failed;
    int32_t result;
    bool operator==(const Status&) const = default;
  };
  Status Now() const { return {U8(m_ + 16), U8(m_ + 17), U8(m_ + 18), int32_t(U32(m_ + 20))}; }

  GuestDouble map_code_, find_, number_, text_, disconnected_;
  uint32_t m_ = 0;
};

TEST_F(LobbyCompletionsTest, CompletionsWriteTheAnswerOrTheMappedError) {
  struct Case {
    const char* what;
    uint32_t function;
    uint32_t code;
    const char* text;
    uint32_t field;
    int32_t field_after;
    Status status;
  };
  const Case cases[] = {
      {"generic", 0x8236E188, 0, "", 0, 0, {1, 1, 0, 0}},
      {"generic failing", 0x8236E188, Code("full"), "", 0, 0, {0, 0, 1, -1012}},
      {"unknown code", 0x8236E188, Code("zzzz"), "", 0, 0, {0, 0, 1, 0}},
      {"number", 0x8236D3A0, 0, "a=1 num=42", 3672, 42, {1, 1, 0, 0}},
      {"number missing", 0x8236D3A0, 0, "a=1", 3672, -1, {1, 1, 0, 0}},
      {"user room", 0x82369770, 0, "room=7", 4676, 7, {1, 1, 0, 0}},
      {"user room failing",
       0x82369770,
       Code("full"),
       "room=7",
       4676,
       int32_t(0xDBDBDBDB),
       {0, 0, 1, -1012}},
      {"search", 0x8236E0A8, 0, "count=12", 4540, 12, {1, 1, 0, 0}},
      {"search missing", 0x8236E0A8, 0, "", 4540, 0, {1, 1, 0, 0}},
      {"search failing", 0x8236E0A8, Code("full"), "count=12", 4540, 0, {0, 0, 1, -1012}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    if (c.field) PlaceU32(m_ + c.field, 0xDBDBDBDB);
    Complete(c.function, Reply(0, c.code, c.text));
    EXPECT_EQ(Now(), c.status);
    if (c.field) {
      EXPECT_EQ(int32_t(U32(m_ + c.field)), c.field_after);
    }
    EXPECT_EQ(Close(), c.status.result);
    EXPECT_EQ(Now(), (Status{0, 1, 0, c.status.result}));
    EXPECT_EQ(Close(), c.status.result) << "closing twice gives the same result";
  }

  Start();
  PlaceU8(m_ + 3660, 0);
  Complete(0x823693D8, Reply(0, 0, ""));
  EXPECT_EQ(U8(m_ + 3660), 1);
  EXPECT_EQ(U8(m_ + 17), 1);
}

TEST_F(LobbyCompletionsTest, GameRepliesNameNumberAndListItem) {
  Start();
  PlaceU8(m_ + 3337, 1);
  PlaceU8(m_ + 3343, 1);
  PlaceU32(m_ + 3352, 9);
  Complete(0x8236DB90, Reply(0, 0, "game=31 name=Harbour"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(base() + m_ + 4152)), "Harbour");
  EXPECT_EQ(U32(m_ + 3356), 31u);
  EXPECT_EQ(U8(m_ + 3337), 0);
  EXPECT_EQ(U8(m_ + 3343), 0);
  EXPECT_EQ(U32(m_ + 3352), 0u);
  EXPECT_EQ(U8(m_ + 17), 0) << "done is left as it was";
  Complete(0x8236DB90, Reply(0, 0, "other=1"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(base() + m_ + 4152)), "-");
  EXPECT_EQ(int32_t(U32(m_ + 3356)), -1);

  // The game-number reply finds the list item carrying the number, unless one is held.
  const uint32_t items[] = {Alloc(8), Alloc(8), Alloc(8)};
  for (uint32_t i = 0; i < 3; ++i) PlaceU32(items[i], 30 + i);
  GuestDouble item(0x82410F98, [&](PPCContext& c, uint8_t*) {
    SetResult(c, c.r4.u32 < 3 ? items[c.r4.u32] : 0);
  });
  PlaceU32(m_ + 4456, 0x82B10000);
  PlaceU32(m_ + 3668, 0);
  Start();
  Complete(0x8236E2C8, Reply(0, 0, "game=32"));
  EXPECT_EQ(U32(m_ + 3668), items[2]);
  EXPECT_EQ(U32(m_ + 3672), 32u);
  EXPECT_EQ(item.calls()[0].u32(3), 0x82B10000u);
  EXPECT_EQ(U8(m_ + 17), 1);
  const size_t walked = item.count();
  Complete(0x8236E2C8, Reply(0, 0, "game=30"));
  EXPECT_EQ(item.count(), walked) << "an item already held: no search";
  EXPECT_EQ(U32(m_ + 3668), items[2]);
  PlaceU32(m_ + 3668, 0);
  Complete(0x8236E2C8, Reply(0, 0, "game=99"));
  EXPECT_EQ(U32(m_ + 3668), 0u);
}

TEST_F(LobbyCompletionsTest, NewsSequenceAndOneShotCallbacks) {
  constexpr uint32_t kNewsDone = 0x82500904;
  GuestDouble news_done(kNewsDone);
  struct Case {
    uint32_t number, code;
    bool ok;
  };
  for (const Case c :
       {Case{0, Code("new0"), true}, Case{2, Code("new2"), true}, Case{2, Code("new1"), false}}) {
    Start();
    PlaceU32(m_ + 4524, c.number);
    PlaceU32(m_ + 4528, kNewsDone);
    PlaceU32(m_ + 4532, 0x5150);
    const uint32_t reply = Reply(0, c.code, "body");
    Complete(0x8236E4E8, reply);
    EXPECT_EQ(U8(m_ + 17), c.ok ? 1 : 0);
    EXPECT_EQ(U8(m_ + 18), c.ok ? 0 : 1);
    const auto& call = news_done.calls().back();
    EXPECT_EQ(call.u32(3), c.ok ? 1u : 0u);
    EXPECT_EQ(call.u32(4), U32(reply + 16));
    EXPECT_EQ(call.u32(5), 0x5150u);
    EXPECT_EQ(U32(m_ + 4528), 0u);
    EXPECT_EQ(U32(m_ + 4532), 0u);
  }
  Complete(0x8236E4E8, Reply(0, Code("new0"), ""));
  EXPECT_EQ(news_done.count(), 3u) << "called once per request";

  constexpr uint32_t kOneShot = 0x82500908;
  GuestDouble one_shot(kOneShot);
  PlaceU32(m_ + 4508, kOneShot);
  PlaceU32(m_ + 4512, 0xAA);
  Start();
  Complete(0x82369528, Reply(0, Code("full"), ""));
  ASSERT_EQ(one_shot.count(), 1u);
  EXPECT_EQ(one_shot.calls()[0].u32(3), 0u);
  EXPECT_EQ(one_shot.calls()[0].u32(4), 0xAAu);
  EXPECT_EQ(U32(m_ + 4508), 0u);
  EXPECT_EQ(Now(), (Status{1, 0, 0, 0})) << "the status block is not touched";
  Complete(0x82369528, Reply(0, 0, ""));
  EXPECT_EQ(one_shot.count(), 1u);
}

TEST_F(LobbyCompletionsTest, ConnectionLostMidRequest) {
  auto flags_set = [&] {
    for (uint32_t f : {3336u, 3337u, 3339u, 3340u, 3341u, 3343u, 4680u, 4681u}) PlaceU8(m_ + f, 1);
    for (uint32_t w : {3348u, 3352u, 3360u}) PlaceU32(m_ + w, 5);
    PlaceU32(m_ + 3356, 12);
  };
  auto expect_dropped = [&](int32_t result) {
    EXPECT_EQ(Now(), (Status{0, 0, 1, result}));
    EXPECT_EQ(U8(m_ + 3342), 1) << "connection lost";
    for (uint32_t f : {3336u, 3337u, 3339u, 3340u, 3341u, 3343u, 4680u}) {
      EXPECT_EQ(U8(m_ + f), 0) << f;
    }
    for (uint32_t w : {3348u, 3352u, 3360u}) EXPECT_EQ(U32(m_ + w), 0u) << w;
    EXPECT_EQ(int32_t(U32(m_ + 3356)), -1);
    EXPECT_EQ(Close(), result);
    EXPECT_EQ(U8(m_ + 18), 0);
  };

  // The lobby's event while a request waits: other events change nothing.
  flags_set();
  Start();
  Complete(0x8236C658, Reply(Code("chat"), Code("serv"), ""));
  EXPECT_EQ(Now(), (Status{1, 0, 0, 0}));
  EXPECT_EQ(U8(m_ + 3340), 1);
  EXPECT_EQ(disconnected_.count(), 0u);
  const uint32_t event = Reply(Code("disc"), Code("serv"), "");
  Complete(0x8236C658, event);
  ASSERT_EQ(disconnected_.count(), 1u);
  EXPECT_EQ(disconnected_.calls()[0].u32(3), m_);
  EXPECT_EQ(disconnected_.calls()[0].u32(4), event);
  EXPECT_EQ(U8(m_ + 4681), 1) << "kept by the lobby's event";
  expect_dropped(-1007);

  // Found dropped by the dispatcher: a local "disc"/"serv" record.
  flags_set();
  Start();
  GuestDouble record(kDisconnectHandler, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(rex::LoadU32(b, c.r4.u32 + 8), Code("disc"));
    EXPECT_EQ(rex::LoadU32(b, c.r4.u32 + 12), Code("serv"));
    EXPECT_EQ(rex::LoadU32(b, c.r4.u32 + 16), 0u);
    EXPECT_EQ(rex::LoadU32(b, c.r4.u32 + 20), 0u);
  });
  Call(ctx, base(), sub_8236C5B0, m_);
  EXPECT_EQ(record.count(), 1u);
  EXPECT_EQ(U8(m_ + 4681), 0);
  expect_dropped(-1007);

  // A completion arriving after the drop still closes cleanly.
  Complete(0x8236E188, Reply(0, Code("serv"), ""));
  EXPECT_EQ(Close(), -1007);
}

}  // namespace
