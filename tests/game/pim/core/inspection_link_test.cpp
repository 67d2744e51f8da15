// The inspection link: nothing is sent while it is off; the frame report carries the time total
// as text and as a 5-byte message; a payload follows its 8-byte header.
#include <string>
#include <vector>

#include "pim_fixture.h"

namespace {

using pim_test::GuestDouble;
using pim_test::PimTest;
using rex::ppc::Call;

constexpr uint32_t kSendEntry = 0x82480B00;
constexpr uint32_t kTextEntry = 0x82480B10;

class InspectionLinkTest : public PimTest {
 protected:
  void SetUp() override {
    PimTest::SetUp();
    PlaceU32(pim::kMovieHostCallbacks + 0x18, kSendEntry);
    PlaceU32(pim::kMovieHostCallbacks + 0x1C, kTextEntry);
    PlaceBytes(0x8205413C, "t=%u", 5);
  }
  std::vector<std::vector<uint8_t>> sent;
  std::vector<std::string> texts;
  GuestDouble send{kSendEntry, [this](PPCContext& c, uint8_t*) {
                     std::vector<uint8_t> bytes;
                     for (uint32_t i = 0; i < c.r4.u32; ++i) bytes.push_back(U8(c.r3.u32 + i));
                     sent.push_back(bytes);
                   }};
  GuestDouble text{kTextEntry, [this](PPCContext& c, uint8_t*) {
                     std::string s;
                     for (uint32_t p = c.r3.u32; U8(p) != 0; ++p)
                       s.push_back(static_cast<char>(U8(p)));
                     texts.push_back(s);
                   }};
};

TEST_F(InspectionLinkTest, ReportsAndPayloadsOnlyWhileEnabled) {
  const uint32_t payload = Alloc(3);
  PlaceBytes(payload, "abc", 3);
  PlaceU32(pim::kFrameDriverTimeTotal, 77);
  Call(ctx, base(), sub_824270C0, 0);
  Call(ctx, base(), sub_82426EC8);
  Call(ctx, base(), sub_82426DE0, payload, 3);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(texts.empty());
  EXPECT_EQ(U32(pim::kFrameDriverTimeTotal), 0u);

  Call(ctx, base(), sub_824270C0, 1);
  PlaceU32(pim::kFrameDriverTimeTotal, 0x01020304);
  Call(ctx, base(), sub_82426EC8);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "t=16909060");
  Call(ctx, base(), sub_82426DE0, payload, 0x10003);
  using Bytes = std::vector<uint8_t>;
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], (Bytes{1, 2, 3, 4, 0}));
  EXPECT_EQ(sent[1], (Bytes{1, 2, 3, 4, 0, 7, 0, 3}));  // the length's low 16 bits
  EXPECT_EQ(sent[2].size(), 0x10003u);
}

}  // namespace
