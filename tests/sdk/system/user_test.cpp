// The system library's user calls: the signed-in player's name cut to fit, the sign-in state of
// each user index (online with the online flag), a local id derived from the name, privileges,
// and the user contexts and properties the title sets.
#include "rex/kernel/user.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rex/cvar.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"

namespace {

using morvane::test::KernelTest;
using rex::ppc::Call;

constexpr uint32_t kNoSuchUser = 1317;

class UserTest : public KernelTest {
 protected:
  ~UserTest() override { rex::cvar::ResetForTesting(); }

  // XamUserGetName's answer and the bytes it left in a buffer of `size` (junk beyond).
  std::pair<uint32_t, std::string> Name(uint32_t user, uint32_t size) {
    const uint32_t buffer = Alloc(32);
    for (uint32_t i = 0; i < 32; ++i) PlaceU8(buffer + i, 0xDB);
    const uint32_t r = Call(ctx, base(), sub_825AEB40, user, buffer, size).u32();
    const char* p = reinterpret_cast<const char*>(rex::GuestToHost(base(), buffer));
    EXPECT_EQ(U8(buffer + size), 0xDB) << "written past the buffer";
    return {r, std::string(p, strnlen(p, size))};
  }
};

TEST_F(UserTest, TheNameIsTheGamertagCutToTheBufferAtACharacterBoundary) {
  struct Case {
    const char* gamertag;
    uint32_t size;
    std::string name;
  };
  const Case cases[] = {
      {"", 16, "PLAYER"},
      {"Ravel Kite", 16, "Ravel Kite"},
      {"ABCDEFGHIJKLMNOPQRST", 16, "ABCDEFGHIJKLMNO"},
      {"Ravel Kite", 6, "Ravel"},
      // "é" is two bytes; fifteen bytes would split the second one.
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 16,
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gamertag);
    ASSERT_TRUE(rex::cvar::SetFlag("gamertag", c.gamertag));
    const auto [r, name] = Name(0, c.size);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(name, c.name);
  }
  EXPECT_EQ(Name(1, 16).first, kNoSuchUser);
}

TEST_F(UserTest, OnlyUserIndexZeroIsSignedInOnlineWhenTheOnlineFlagIsSet) {
  for (bool online : {false, true}) {
    ASSERT_TRUE(rex::cvar::SetFlag("online", online ? "true" : "false"));
    EXPECT_EQ(Call(ctx, base(), sub_825AEB48, 0u).u32(), online ? 2u : 1u);
    for (uint32_t user : {1u, 2u, 3u, 0xFFu, 0xFFFFFFFFu})
      EXPECT_EQ(Call(ctx, base(), sub_825AEB48, user).u32(), 0u) << user;
  }
}

TEST_F(UserTest, TheIdIsALocalIdOfTheNameAndOtherSlotsHaveNone) {
  // The 64-bit FNV-1a hash of "a" is 0xAF63DC4C8601EC8C.
  EXPECT_EQ(rex::kernel::LocalXuid("a"), 0xE000DC4C8601EC8Cull);
  ASSERT_TRUE(rex::cvar::SetFlag("gamertag", "a"));
  const uint32_t out = Alloc(8);
  EXPECT_EQ(Call(ctx, base(), sub_825AECE0, 0u, out).u32(), 0u);
  EXPECT_EQ(rex::LoadU64(base(), out), 0xE000DC4C8601EC8Cull);

  ASSERT_TRUE(rex::cvar::SetFlag("gamertag", "b"));
  EXPECT_EQ(Call(ctx, base(), sub_825AECE0, 0u, out).u32(), 0u);
  EXPECT_NE(rex::LoadU64(base(), out), 0xE000DC4C8601EC8Cull);
  EXPECT_EQ(rex::LoadU64(base(), out) >> 48, 0xE000u);

  rex::StoreU64(base(), out, 0xDBDBDBDBDBDBDBDBull);
  EXPECT_EQ(Call(ctx, base(), sub_825AECE0, 1u, out).u32(), kNoSuchUser);
  EXPECT_EQ(rex::LoadU64(base(), out), 0xDBDBDBDBDBDBDBDBull);
}

TEST_F(UserTest, ThePlayerHasEveryPrivilegeAnEmptySlotNone) {
  const uint32_t answer = Alloc(4);
  for (uint32_t privilege : {246u, 247u, 254u}) {
    PlaceU32(answer, 0xDBDBDBDB);
    EXPECT_EQ(Call(ctx, base(), sub_825AEB50, 0u, privilege, answer).u32(), 0u);
    EXPECT_EQ(U32(answer), 1u);
    PlaceU32(answer, 0xDBDBDBDB);
    EXPECT_EQ(Call(ctx, base(), sub_825AEB50, 2u, privilege, answer).u32(), kNoSuchUser);
    EXPECT_EQ(U32(answer), 0u);
  }
}

TEST_F(UserTest, ContextsAndPropertiesReachTheUserService) {
  EXPECT_EQ(Call(ctx, base(), sub_825AEA88, 0u, 0x8001u, 9u).u32(), 0u);
  EXPECT_EQ(rex::kernel::UserContext(0, 0x8001), 9u);
  EXPECT_EQ(Call(ctx, base(), sub_825AEA88, 3u, 0x8001u, 4u).u32(), kNoSuchUser);
  EXPECT_FALSE(rex::kernel::UserContext(3, 0x8001).has_value());

  const uint32_t value = Alloc(4);
  PlaceU32(value, 0x01020304);
  EXPECT_EQ(Call(ctx, base(), sub_825AEAE0, 0u, 0x1000000Bu, 4u, value).u32(), 0u);
  EXPECT_EQ(rex::kernel::UserProperty(0, 0x1000000B), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(Call(ctx, base(), sub_825AEAE0, 1u, 0x1000000Du, 4u, value).u32(), kNoSuchUser);
  EXPECT_FALSE(rex::kernel::UserProperty(1, 0x1000000D).has_value());
}

}  // namespace
