// The download body step: waiting for the size, receiving into a buffer one byte larger, the
// text taken as finished one byte early, rejected prefixes in any letter case, and give-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
constexpr uint32_t kModule = 0x82B70000;

class DownloadBodyTest : public GuestTest {
 protected:
  DownloadBodyTest()
      : update_(0x824140B0),
        query_(0x82413E38,
               [this](PPCContext& c, uint8_t*) {
                 SetResult(c, c.r4.u32 == 0x626F6479 ? body_answer_ : done_answer_);
               }),
        allocate_(0x823695F8,
                  [this](PPCContext& c, uint8_t*) {
                    allocated_size_ = c.r4.u32;
                    SetResult(c, buffer_);
                  }),
        copy_(0x82414408, [this](PPCContext& c, uint8_t* b) {
          // Delivers the next piece of the body, at most the maximum asked for.
          EXPECT_EQ(c.r3.u32, kModule);
          EXPECT_EQ(c.r5.u32, 1u);
          if (pieces_.empty()) {
            SetResult(c, static_cast<uint32_t>(-1));
            return;
          }
          const std::string piece = pieces_.front().substr(0, c.r6.u32);
          pieces_.erase(pieces_.begin());
          for (size_t i = 0; i < piece.size(); ++i) rex::StoreU8(b, c.r4.u32 + i, piece[i]);
          SetResult(c, piece.size());
        }) {
    m_ = Alloc(kInterfaceSize);
    buffer_ = Alloc(256);
    for (uint32_t i = 0; i < 256; ++i) PlaceU8(buffer_ + i, 0xDB);
    PlaceU32(m_ + 4648, kModule);
    PlaceU32(m_ + 4652, 0);
    PlaceU32(m_ + 4656, 0);
    PlaceU32(m_ + 4660, 0);
    PlaceU16(m_ + 4664, 50);
    PlaceBytes(0x82046C88, "<html", 6);
    PlaceBytes(0x82046C80, "error", 6);
  }
  int32_t Step() { return Call(ctx, base(), sub_8236F258, m_).s32(); }
  GuestDouble update_, query_, allocate_, copy_;
  int32_t body_answer_ = 0, done_answer_ = 0;
  uint32_t allocated_size_ = 0, buffer_ = 0, m_ = 0;
  std::vector<std::string> pieces_;
};

TEST_F(DownloadBodyTest, ReceivesUntilOneByteShortOfTheSize) {
  EXPECT_EQ(Step(), 0) << "size not known yet";
  EXPECT_EQ(allocate_.count(), 0u);
  body_answer_ = 12;
  pieces_ = {"Hello", " world"};
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(allocated_size_, 13u);
  EXPECT_EQ(U32(m_ + 4660), buffer_);
  EXPECT_EQ(Step(), 11) << "11 + 1 reaches the size";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(base() + buffer_)), "Hello world");
  EXPECT_EQ(U16(m_ + 4664), 47);
  EXPECT_EQ(update_.count(), 3u);
  EXPECT_EQ(allocate_.count(), 1u);
}

TEST_F(DownloadBodyTest, EndOfDataRejectedPrefixesAndGiveUp) {
  body_answer_ = 20;
  pieces_ = {"ERROR: no"};
  EXPECT_EQ(Step(), 0);
  done_answer_ = 0;
  EXPECT_EQ(Step(), 0) << "module not done: its answer";
  done_answer_ = -3;
  EXPECT_EQ(Step(), -3);
  done_answer_ = 1;
  EXPECT_EQ(Step(), -1) << "a rejected prefix in another case";

  for (uint32_t i = 0; i < 256; ++i) PlaceU8(buffer_ + i, 0xDB);
  PlaceU32(m_ + 4652, 0);
  pieces_ = {"fine"};
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Step(), 4) << "ended early by the module";
  EXPECT_EQ(U8(buffer_ + 4), 0);

  PlaceU16(m_ + 4664, 2);
  done_answer_ = 0;
  EXPECT_EQ(Step(), 0);
  const size_t updates = update_.count();
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(update_.count(), updates) << "an exhausted countdown does nothing more";

  PlaceU16(m_ + 4664, 9);
  PlaceU32(m_ + 4660, 0);
  buffer_ = 0;
  EXPECT_EQ(Step(), -1) << "no buffer: nothing received";
}

}  // namespace
