// The loader of a named world data file step by step, and its release.
#include <gtest/gtest.h>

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

class NamedFileLoaderTest : public GuestTest {
 protected:
  NamedFileLoaderTest() {
    r = Alloc(32);
    PlaceU32(r + 20, 1);
    PlaceU32(0x82D12EE0, 10);
    const char suffix[] = ".wld";
    for (uint32_t i = 0; i < 5; ++i) PlaceU8(0x82010C60 + i, static_cast<uint8_t>(suffix[i]));
  }
  uint32_t Step() { return Call(ctx, base(), sub_820C88C0, r).u32(); }
  uint32_t State() const { return U32(r + 20); }

  uint32_t r = 0;
  uint8_t count = 1;
  uint32_t buffer = 0;
  std::string name;
  GuestDouble set_up{0x820B02F8, [this](PPCContext& c, uint8_t* b) {
                       rex::StoreU64(b, c.r3.u32, 0x1234);
                       rex::StoreU8(b, c.r3.u32 + 29, count);
                     }};
  GuestDouble claim{0x8210CF48, [this](PPCContext& c, uint8_t*) { SetResult(c, buffer); }};
  GuestDouble position{0x822D2858, [](PPCContext& c, uint8_t*) { SetResult(c, 3); }};
  GuestDouble text{0x822D2700, [](PPCContext& c, uint8_t* b) {
                     const char t[] = "VERYLONGNAMEOFTHEWORLDFILE1234567890ABC";
                     for (uint32_t i = 0; i < sizeof(t); ++i) rex::StoreU8(b, c.r5.u32 + i, t[i]);
                   }};
  GuestDouble size{0x8210D3F0, [](PPCContext& c, uint8_t*) { SetResult(c, 0x100); }};
  GuestDouble read{0x8210E1F0, [this](PPCContext& c, uint8_t* b) {
                     name.clear();
                     for (uint32_t a = c.r4.u32; rex::LoadU8(b, a) != 0; ++a)
                       name.push_back(static_cast<char>(rex::LoadU8(b, a)));
                     SetResult(c, 0x99);
                   }};
  GuestDouble relocate{0x82173AF8};
  GuestDouble cancel{0x821019E8};
  GuestDouble give_back{0x8210D230};
};

TEST_F(NamedFileLoaderTest, StepsThroughOneFile) {
  EXPECT_EQ(Step(), 0u) << "no buffer yet";
  EXPECT_EQ(State(), 2u);
  EXPECT_EQ(claim.calls()[0].u32(5), 9u) << "slot number base - count + i";
  buffer = 0x400B0000;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(State(), 4u);
  EXPECT_EQ(name.size(), 39u) << "the suffix does not write past the 40 bytes";
  EXPECT_EQ(read.calls()[0].u32(3), 0x82847090u);
  EXPECT_EQ(read.calls()[0].u32(5), r + 28);
  EXPECT_EQ(read.calls()[0].u32(6), 0x400B0000u);
  EXPECT_EQ(read.calls()[0].u32(7), 0x100u);
  EXPECT_EQ(U32(r + 16), 0x99u);
  EXPECT_EQ(Step(), 0u) << "waiting for the read";
  PlaceU8(r + 28, 1);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(State(), 28u);
  EXPECT_EQ(relocate.calls()[0].u32(3), 0x400B0000u);
  EXPECT_EQ(U8(r + 30), 1u);
  EXPECT_EQ(Step(), 1u) << "finished";

  Call(ctx, base(), sub_820C8C18, r);
  EXPECT_EQ(cancel.count(), 0u) << "no pending read";
  ASSERT_EQ(give_back.count(), 1u);
  EXPECT_EQ(give_back.calls()[0].u32(5), 9u);
  EXPECT_EQ(give_back.calls()[0].u32(6), 0x400B0000u);
  EXPECT_EQ(U32(r + 24), 0u);
  EXPECT_EQ(rex::LoadU64(base(), r), 0u);
  EXPECT_EQ(State(), 56u);
  EXPECT_EQ(U8(r + 29), 0u);
}

TEST_F(NamedFileLoaderTest, NoFilesAndAZeroHandle) {
  count = 0;
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(State(), 28u) << "a count of 0 finishes in one call";
  count = 1;
  buffer = 0x400B0000;
  PlaceU32(r + 20, 56);
  Step();
  PlaceU32(r + 16, 0);
  PlaceU8(r + 28, 1);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(relocate.count(), 0u) << "a zero handle skips the relocation";
  // A pending read is cancelled by the release; the handle word stays.
  PlaceU32(r + 16, 0x55);
  Call(ctx, base(), sub_820C8C18, r);
  EXPECT_EQ(cancel.calls()[0].u32(4), 0x55u);
  EXPECT_EQ(U32(r + 16), 0x55u);
  for (uint32_t s : {0u, 5u, 30u, 55u, 57u}) {
    PlaceU32(r + 20, s);
    EXPECT_EQ(Step(), 1u) << s;
  }
}

}  // namespace
