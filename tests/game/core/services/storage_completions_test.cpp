// Storage completion callbacks: finished and success flags, completion values, the follow-up of
// a device choice, the operation's buffers from the memory service's heap, and list texts cut to
// their areas.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kContext = 0x40770000;
constexpr uint32_t kFollowUp = 0x82500054;

class StorageCompletionsTest : public GuestTest {
 protected:
  StorageCompletionsTest() {
    manager_ = Alloc(36000);
    for (uint32_t i = 0; i < 36000; i += 4) PlaceU32(manager_ + i, 0xDBDBDBDB);
    const uint32_t table = Alloc(128);
    PlaceU32(manager_, table);
    PlaceU32(table + 84, kFollowUp);
    PlaceU32(manager_ + 144, kContext);
  }
  void ExpectAllCleared(size_t calls) {
    ASSERT_EQ(permit_.count(), calls);
    EXPECT_EQ(permit_.calls().back().u32(3), kContext);
    EXPECT_EQ(permit_.calls().back().u32(4), 0u);
    EXPECT_EQ(permit_.calls().back().u32(5), 0xFFFFFFFFu);
  }
  void PlaceText(uint32_t at, const std::u16string& s) {
    for (size_t i = 0; i < s.size(); ++i) PlaceU16(at + 2 * i, s[i]);
    PlaceU16(at + 2 * s.size(), 0);
  }
  std::u16string Text(uint32_t at) const {
    std::u16string s;
    while (U16(at + 2 * s.size()) != 0) s.push_back(U16(at + 2 * s.size()));
    return s;
  }
  uint32_t manager_ = 0;
  GuestDouble permit_{0x82090550};
};

TEST_F(StorageCompletionsTest, CompletionValuesAndFlags) {
  Call(ctx, base(), sub_823638F0, manager_);
  EXPECT_EQ(U32(manager_ + 20), 0u);
  ExpectAllCleared(1);

  const uint32_t source = Alloc(44);
  for (uint32_t k = 0; k < 11; ++k) PlaceU32(source + 4 * k, 0x100 + k);
  Call(ctx, base(), sub_82363918, manager_, source);
  for (uint32_t k = 0; k < 11; ++k) EXPECT_EQ(U32(manager_ + 96 + 4 * k), 0x100 + k);
  EXPECT_EQ(U32(manager_ + 140), 0xDBDBDBDBu);
  EXPECT_EQ(U8(manager_ + 194), 1);

  PlaceU8(manager_ + 194, 0);
  Call(ctx, base(), sub_82363978, manager_, 0x55u);
  EXPECT_EQ(U32(manager_ + 16), 0x55u);
  EXPECT_EQ(U8(manager_ + 194), 1);

  Call(ctx, base(), sub_82363988, manager_, 7u, 8u);
  EXPECT_EQ(U32(manager_ + 20), 7u);
  EXPECT_EQ(U32(manager_ + 16), 8u);
  ExpectAllCleared(2);

  const uint32_t record = Alloc(8);
  PlaceU32(record + 4, 0x99);
  Call(ctx, base(), sub_823639B8, manager_, record);
  EXPECT_EQ(U32(manager_ + 16), 0x99u);
  ExpectAllCleared(3);
}

TEST_F(StorageCompletionsTest, OperationEndSetsSuccessByKindAndError) {
  GuestDouble follow_up(kFollowUp);
  PlaceU32(manager_ + 35692, 0x4321);
  struct Case {
    uint32_t error, kind;
    uint8_t option, before, success;
    size_t follow_ups;
  };
  const Case cases[] = {
      {0, 1, 1, 0, 1, 1}, {0, 1, 0, 0, 1, 1}, {0, 2, 1, 1, 0, 1},
      {5, 1, 1, 7, 7, 1}, {5, 2, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.error << " " << c.kind);
    PlaceU8(manager_ + 196, c.option);
    PlaceU8(manager_ + 193, c.before);
    PlaceU8(manager_ + 194, 0);
    PlaceU8(manager_ + 92, 1);
    const size_t clears = permit_.count();
    Call(ctx, base(), sub_82363A10, manager_, c.error, 0x66u, c.kind);
    EXPECT_EQ(permit_.count(), clears + 1);
    EXPECT_EQ(U8(manager_ + 193), c.success);
    EXPECT_EQ(U32(manager_ + 16), 0x66u);
    EXPECT_EQ(U32(manager_ + 20), c.error);
    EXPECT_EQ(U32(manager_ + 24), c.kind);
    EXPECT_EQ(U8(manager_ + 194), 1);
    EXPECT_EQ(U8(manager_ + 92), 0);
    EXPECT_EQ(follow_up.count(), c.follow_ups);
  }
  const auto& f = follow_up.calls()[0];
  EXPECT_EQ(f.u32(3), manager_);
  EXPECT_EQ(f.u32(4), 0x4321u);
  EXPECT_EQ(f.u32(5), 0u);
  EXPECT_EQ(f.u32(6), 1u);
}

TEST_F(StorageCompletionsTest, DeviceChoiceFollowUp) {
  GuestDouble select(0x82090400);
  Call(ctx, base(), sub_82363668, manager_, 0x77u, 0x0000000A0000000Bull, 0x0000000C00000000ull);
  EXPECT_EQ(U32(manager_ + 16), 0x77u);
  EXPECT_EQ(U32(manager_ + 204), 0xAu);
  EXPECT_EQ(U32(manager_ + 4), 0xAu);
  EXPECT_EQ(U32(manager_ + 8), 0xBu);
  EXPECT_EQ(U32(manager_ + 12), 0xCu);
  EXPECT_EQ(U8(manager_ + 194), 1);
  EXPECT_EQ(U32(manager_ + 20), 0u);
  const uint32_t args[8] = {kContext, 0xA, 0, 1, 0xC, 0xB, manager_ + 4, 0xA};
  const auto& s = select.calls()[0];
  for (int r = 0; r < 8; ++r) EXPECT_EQ(s.u32(3 + r), args[r]) << r;
}

TEST_F(StorageCompletionsTest, OperationBuffers) {
  std::vector<uint32_t> blocks = {Alloc(256), Alloc(64)};
  for (uint32_t i = 0; i < 256; ++i) PlaceU8(blocks[0] + i, 0xDB);
  size_t next = 0;
  GuestDouble allocate(0x823478D8, [&](PPCContext& c, uint8_t*) {
    SetResult(c, next < blocks.size() ? blocks[next++] : 0);
  });
  GuestDouble release(0x823478E8);
  const uint32_t outs = Alloc(8);
  PlaceU32(outs, 0xEEEEEEEE);
  PlaceU32(outs + 4, 0xEEEEEEEE);
  PlaceU32(manager_ + 184, 0x40001000);
  PlaceU32(manager_ + 188, 0x40002000);
  // Only the second buffer is asked for.
  EXPECT_EQ(Call(ctx, base(), sub_823636F8, manager_, 0u, 0u, 256u, outs, outs + 4).u32(), 0u);
  EXPECT_EQ(U32(manager_ + 184), 0x40001000u);
  EXPECT_EQ(U32(outs), 0xEEEEEEEEu);
  EXPECT_EQ(release.calls()[0].u32(3), 0x82697B98u);
  EXPECT_EQ(release.calls()[0].u32(4), 0x40002000u);
  EXPECT_EQ(allocate.calls()[0].u32(3), 0x82697B98u);
  EXPECT_EQ(allocate.calls()[0].u32(4), 256u);
  EXPECT_EQ(allocate.calls()[0].u32(5), 16u);
  EXPECT_EQ(U32(manager_ + 188), blocks[0]);
  EXPECT_EQ(U32(outs + 4), blocks[0]);
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(U8(blocks[0] + i), 0) << i;
  EXPECT_EQ(U32(manager_ + 20), 0u);

  // Both asked for, the second allocation fails.
  PlaceU32(manager_ + 20, 9);
  EXPECT_EQ(Call(ctx, base(), sub_823636F8, manager_, 0u, 64u, 32u, outs, outs + 4).u32(), 1u);
  EXPECT_EQ(U32(outs), blocks[1]);
  EXPECT_EQ(U32(manager_ + 188), 0u);
  EXPECT_EQ(U32(outs + 4), blocks[0]) << "no address for a failed buffer";
  EXPECT_EQ(U32(manager_ + 20), 9u);
}

TEST_F(StorageCompletionsTest, ListTextsAreCutToTheirAreas) {
  const std::u16string long_title(2000, u'T');
  const uint32_t title = Alloc(4200);
  PlaceText(title, long_title);
  const uint32_t names = Alloc(16);
  const std::u16string long_name(100, u'n');
  const uint32_t name_texts[2] = {Alloc(256), Alloc(256)};
  PlaceText(name_texts[0], u"Ada");
  PlaceText(name_texts[1], long_name);
  PlaceU32(names, name_texts[0]);
  PlaceU32(names + 4, name_texts[1]);
  PlaceU8(0x82D2AE3C, 0);
  PlaceU8(0x82D2AE3D, 0);
  PlaceU8(manager_ + 193, 0);
  Call(ctx, base(), sub_82363488, manager_, title, 2u, names);
  EXPECT_EQ(Text(manager_ + 32992), long_title.substr(0, 1023));
  EXPECT_EQ(U16(manager_ + 35038), 0);
  EXPECT_EQ(Text(manager_ + 35040), u"Ada");
  EXPECT_EQ(Text(manager_ + 35168), long_name.substr(0, 63));
  EXPECT_EQ(U16(manager_ + 35296), 0);
  EXPECT_EQ(U16(manager_ + 35424), 0);
  EXPECT_EQ(U32(manager_ + 35552), 0xDBDBDBDBu);
  EXPECT_EQ(U8(manager_ + 192), 1);
  EXPECT_EQ(U8(manager_ + 195), 1);

  // A pending flag after a success: moved into the held flag, texts kept.
  PlaceU8(manager_ + 193, 1);
  PlaceU8(0x82D2AE3D, 1);
  PlaceText(title, u"new");
  Call(ctx, base(), sub_82363488, manager_, title, 0u, names);
  EXPECT_EQ(U8(0x82D2AE3D), 0);
  EXPECT_EQ(U8(0x82D2AE3C), 1);
  EXPECT_EQ(U32(manager_ + 32984), 2u);
  EXPECT_EQ(Text(manager_ + 32992), long_title.substr(0, 1023));
  // A failure drops the held flag and copies again.
  PlaceU8(manager_ + 193, 0);
  Call(ctx, base(), sub_82363488, manager_, title, 0u, names);
  EXPECT_EQ(U8(0x82D2AE3C), 0);
  EXPECT_EQ(Text(manager_ + 32992), u"new");
  EXPECT_EQ(U16(manager_ + 35040), 0);
}

}  // namespace
