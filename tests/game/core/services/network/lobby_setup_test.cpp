// Lobby set-up and tear-down: the creation parameters with the language code, the callbacks,
// lists, user set, buffer block and tag buffer, and their release, also a second time.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kInterfaceSize = 4700;
constexpr uint32_t kRelease = 0x82500A00;
constexpr uint32_t kLobby = 0x82B20000;
constexpr uint32_t kTagBuffer = 0x82D2A9E0;

class LobbySetupTest : public GuestTest {
 protected:
  LobbySetupTest()
      : create_(0x8240F450, [](PPCContext& c, uint8_t*) { SetResult(c, kLobby); }),
        setter_(0x82405FE0),
        code_setter_(0x824041D8),
        hardware_(0x82414870, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82B30000); }),
        register_(0x8240E1B8, [this](PPCContext& c, uint8_t*) { SetResult(c, next_handle_++); }),
        open_list_(0x82414D60,
                   [](PPCContext& c, uint8_t*) { SetResult(c, 0x82B40000 + c.r4.u32); }),
        user_set_(0x82410620, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82B50000); }),
        block_(0x823695F8, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82B60000); }),
        allocate_(0x823478D8, [this](PPCContext& c, uint8_t*) { SetResult(c, tag_answer_); }),
        trim_(0x82347900),
        free_(0x823478E8),
        option_(0x8240E8C0),
        release_(kRelease),
        remove_(0x8240E220),
        destroy_(0x8240F5E8),
        release_set_(0x824106D8),
        release_list_(0x82414E00) {
    m_ = Alloc(kInterfaceSize);
    for (uint32_t i = 0; i < kInterfaceSize; ++i) PlaceU8(m_ + i, 0xDB);
    const uint32_t table = Alloc(4 * 80);
    PlaceU32(m_, table);
    PlaceU32(table + 4 * 69, kRelease);
    for (uint32_t w : {4456u, 4460u, 4464u, 4468u, 4472u, 4640u, 4660u}) PlaceU32(m_ + w, 0);
    PlaceU32(0x82046938 + 4 * 2, 0x1234);
    PlaceBytes(0x82046970 + 2 * 2, "DE", 2);
    PlaceBytes(0x82046970 + 2 * 3, "e1", 2);
  }
  void SetUp(uint32_t language, int32_t buffer_request) {
    Call(ctx, base(), sub_8236CD08, m_, 0, 11, 22, 0x82500B00, 44, language, buffer_request,
         0x82C00000, 0x82C00100, 0x82C00200);
  }
  uint32_t next_handle_ = 0x1000;
  uint32_t tag_answer_ = 0x40100000;
  GuestDouble create_, setter_, code_setter_, hardware_, register_, open_list_, user_set_, block_,
      allocate_, trim_, free_, option_, release_, remove_, destroy_, release_set_, release_list_;
  uint32_t m_ = 0;
};

TEST_F(LobbySetupTest, SetUpCreatesTheLobbyWithItsParts) {
  SetUp(2, 1);
  EXPECT_EQ(U32(m_ + 4644), 0x1234u);
  ASSERT_EQ(setter_.count(), 4u);
  const uint32_t params = setter_.calls()[0].u32(3);
  std::vector<std::pair<uint32_t, uint32_t>> fields;
  for (const auto& c : setter_.calls()) {
    EXPECT_EQ(c.u32(3), params);
    EXPECT_EQ(c.u32(4), 256u);
    fields.emplace_back(c.u32(5), c.u32(6));
  }
  EXPECT_EQ(fields, (std::vector<std::pair<uint32_t, uint32_t>>{{0x82046BB4, 0x82C00000},
                                                                {0x8203AFE4, 0x82C00100},
                                                                {0x82046BAC, 0x82C00200},
                                                                {0x82046BA4, 0x82B30000}}));
  ASSERT_EQ(code_setter_.count(), 1u);
  EXPECT_EQ(code_setter_.calls()[0].u32(5), 0x82046BA8u);
  EXPECT_EQ(code_setter_.calls()[0].u32(6), 0x64655A5Au) << "deZZ";
  ASSERT_EQ(create_.count(), 1u);
  EXPECT_EQ(create_.calls()[0].u32(3), params);
  EXPECT_EQ(U32(m_ + 4), kLobby);

  std::vector<std::pair<uint32_t, uint32_t>> callbacks;
  for (const auto& c : register_.calls()) {
    EXPECT_EQ(c.u32(3), kLobby);
    EXPECT_EQ(c.u32(6), m_);
    callbacks.emplace_back(c.u32(4), c.u32(5));
  }
  EXPECT_EQ(callbacks, (std::vector<std::pair<uint32_t, uint32_t>>{
                           {0, 0x82366720}, {1, 0x823667E0}, {3, 0x8236C658}, {4, 0x8236C700}}));
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(U32(m_ + 4560 + 4 * i), 0x1000 + i);
  const uint32_t words[] = {11, 22, 0x82500B00, 44};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(U32(m_ + 4416 + 4 * i), words[i]);
  EXPECT_EQ(U32(m_ + 4464), 0x82B40003u);
  EXPECT_EQ(U32(m_ + 4472), 0x82B4000Au);
  EXPECT_EQ(open_list_.calls()[1].u32(5), 0x82369F80u);
  EXPECT_EQ(open_list_.calls()[1].u32(6), m_);
  EXPECT_EQ(U32(m_ + 4640), 0x82B50000u);
  EXPECT_EQ(user_set_.calls()[0].u32(4), 10u);
  EXPECT_EQ(U32(m_ + 4660), 0x82B60000u);
  EXPECT_EQ(U32(kTagBuffer), 0x40100000u);
  EXPECT_EQ(allocate_.calls()[0].u32(3), 0x82D2AE88u);
  EXPECT_EQ(allocate_.calls()[0].u32(4), 4096u);
  EXPECT_EQ(allocate_.calls()[0].u32(5), 4u);
  EXPECT_EQ(trim_.count(), 0u);
  ASSERT_EQ(option_.count(), 2u);
  EXPECT_EQ(option_.calls()[0].u32(4), 0x646F626Au);  // "dobj"
  EXPECT_EQ(option_.calls()[0].u32(5), 1u);
  EXPECT_EQ(option_.calls()[1].u32(4), 0x7274696Du);  // "rtim"
  EXPECT_EQ(option_.calls()[1].u32(5), 120000u);
  struct Word {
    uint32_t offset, value;
  };
  for (const Word w :
       {Word{3356, 0xFFFFFFFF}, Word{3364, 0xFFFFFFFF}, Word{3656, 0xFFFFFFFF},
        Word{3672, 0xFFFFFFFF}, Word{4676, 0xFFFFFFFF}, Word{4536, 0xFFFFFFFF},
        Word{4540, 0xFFFFFFFF}, Word{4524, 0}, Word{12, 0}, Word{24, 0}, Word{28, 0}, Word{3348, 0},
        Word{3360, 0}, Word{4432, 0}, Word{4436, 0}, Word{4648, 0}, Word{4668, 1}}) {
    EXPECT_EQ(U32(m_ + w.offset), w.value) << w.offset;
  }
  for (uint32_t b :
       {16u,   17u,   3336u, 3337u, 3340u, 3341u, 3342u, 3345u,          3660u, 4020u,
        4280u, 4601u, 4602u, 4603u, 4672u, 4680u, 3368u, 3368u + 7 * 36, 3940u, 3940u + 4 * 16}) {
    EXPECT_EQ(U8(m_ + b), 0) << b;
  }
  EXPECT_EQ(U8(m_ + 4673), 1);
  EXPECT_EQ(U8(m_ + 18), 0xDB) << "failed is left as it was";
}

TEST_F(LobbySetupTest, LanguageCodesBufferRequestAndFailedTagBuffer) {
  tag_answer_ = 0;
  SetUp(3, 0);
  EXPECT_EQ(code_setter_.calls()[0].u32(6), 0x65315A5Au) << "e1ZZ: copied unchanged";
  EXPECT_EQ(block_.count(), 0u);
  EXPECT_EQ(U32(m_ + 4660), 0u);
  ASSERT_EQ(trim_.count(), 1u);
  EXPECT_EQ(trim_.calls()[0].u32(3), 0x82D2AE88u);
  EXPECT_EQ(U32(kTagBuffer), 0u);
  // Opening again opens nothing new; a buffer request of at least 1 opens exactly one block.
  PlaceU32(m_ + 4668, 2);
  Call(ctx, base(), sub_8236CB00, m_);
  Call(ctx, base(), sub_8236CB00, m_);
  EXPECT_EQ(open_list_.count(), 2u);
  EXPECT_EQ(user_set_.count(), 1u);
  EXPECT_EQ(block_.count(), 1u);
}

TEST_F(LobbySetupTest, TearDownReleasesWhatIsThereOnce) {
  SetUp(2, 1);
  PlaceU32(m_ + 4456, 0x82B40000);
  PlaceU32(m_ + 4468, 0x82B40001);
  PlaceU32(m_ + 4564, 0xFFFFFFFF);  // the lobby had no free callback slot
  PlaceU8(m_ + 3340, 1);
  CallOrder order;
  GuestDouble release(kRelease, order.Recorder("release"));
  GuestDouble free_block(0x823478E8, order.Recorder("free"));
  GuestDouble release_list(0x82414E00, order.Recorder("list"));
  GuestDouble remove(0x8240E220, order.Recorder("remove"));
  GuestDouble destroy(0x8240F5E8, order.Recorder("destroy"));
  Call(ctx, base(), sub_8236D030, m_);
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"release", "free", "list", "list", "list", "list", "free",
                                      "release", "remove", "remove", "remove", "destroy"}));
  EXPECT_EQ(free_block.calls()[0].u32(3), 0x82D2AE88u);
  EXPECT_EQ(free_block.calls()[0].u32(4), 0x40100000u);
  EXPECT_EQ(free_block.calls()[1].u32(3), 0x82D2B3A0u);
  EXPECT_EQ(free_block.calls()[1].u32(4), 0x82B60000u);
  std::vector<std::pair<uint32_t, uint32_t>> lists;
  for (const auto& c : release_list.calls()) lists.emplace_back(c.u32(4), c.u32(5));
  EXPECT_EQ(lists, (std::vector<std::pair<uint32_t, uint32_t>>{
                       {0, 0x82B40000}, {3, 0x82B40003}, {1, 0x82B40001}, {10, 0x82B4000A}}));
  EXPECT_EQ(remove.calls()[0].u32(4), 0x1000u);
  EXPECT_EQ(remove.calls()[1].u32(4), 0x1002u);
  EXPECT_EQ(destroy.calls()[0].u32(3), kLobby);
  EXPECT_EQ(release_set_.count(), 1u);
  for (uint32_t w : {4, 4456, 4464, 4468, 4472, 4640, 4660}) EXPECT_EQ(U32(m_ + w), 0u) << w;
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(U32(m_ + 4560 + 4 * i), 0xFFFFFFFFu);
  EXPECT_EQ(U32(kTagBuffer), 0u);
  EXPECT_EQ(U8(m_ + 3340), 0);

  order.names.clear();
  Call(ctx, base(), sub_8236D030, m_);
  EXPECT_EQ(order.names, (std::vector<std::string>{"release", "release"}));
}

}  // namespace
