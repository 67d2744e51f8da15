// Console network address resolution gives the record's IPv4 address and refuses a record
// without one; the link-quality lookup reports that it is not offered and hands out nothing.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;
using rex::ppc::Call;

class NetworkQualityTest : public GuestTest {};

TEST_F(NetworkQualityTest, ResolvingAnAddressRecordGivesItsIPv4Address) {
  const uint32_t record = Alloc(36);
  const uint32_t key = Alloc(8);
  const uint32_t out = Alloc(4);
  PlaceU32(record, 0xC0A8000A);  // 192.168.0.10
  PlaceU32(out, 0xDBDBDBDB);
  EXPECT_EQ(Call(ctx, base(), sub_82420C30, record, key, out).u32(), 0u);
  EXPECT_EQ(U32(out), 0xC0A8000Au);
  EXPECT_EQ(U8(out), 192) << "first part in the first byte";

  struct Case {
    const char* name;
    uint32_t record, out;
  };
  PlaceU32(record, 0);
  for (const Case c : {Case{"no address in the record", record, out}, Case{"no record", 0, out},
                       Case{"no output", record, 0}}) {
    SCOPED_TRACE(c.name);
    PlaceU32(out, 0xDBDBDBDB);
    EXPECT_EQ(Call(ctx, base(), sub_82420C30, c.record, key, c.out).u32(), 10022u);
    EXPECT_EQ(U32(out), 0xDBDBDBDBu);
  }
}

TEST_F(NetworkQualityTest, LinkQualityLookupIsNotOffered) {
  const uint32_t result = Alloc(4);
  PlaceU32(result, 0xDBDBDBDB);
  EXPECT_EQ(
      Call(ctx, base(), sub_82420C90, 0, 0, 0, 0, 1, Alloc(4), Alloc(4), 1, 0, 0, 0, result).u32(),
      10045u);
  EXPECT_EQ(U32(result), 0xDBDBDBDBu) << "no result record is handed out";
  EXPECT_EQ(Call(ctx, base(), sub_82420D10, 0).u32(), 0u);
}

}  // namespace
