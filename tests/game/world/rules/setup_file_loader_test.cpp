// The set-up file loader step by step with the file reader and the resource builders doubled,
// and the registration of the ten light variables under the built name.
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

constexpr uint32_t kRecord = 0x8281E280;
constexpr uint32_t kState = kRecord + 384;
constexpr uint32_t kRequest = kRecord + 388;
constexpr uint32_t kBuffer = kRecord + 392;
constexpr uint32_t kFinished = kRecord + 396;
constexpr uint32_t kNameId = 0x82CDFFD8;

class SetupFileTest : public GuestTest {
 protected:
  SetupFileTest() {
    buffer = Alloc(512);
    for (uint32_t i = 0; i < 192; ++i) PlaceU8(buffer + i, static_cast<uint8_t>(i));
    PlaceF32(buffer + 128, 1.5f);
    PlaceF32(buffer + 132, -2.0f);
    PlaceF32(buffer + 136, 0.0f);
    PlaceF32(buffer + 144, 0.75f);
    for (uint32_t k = 0; k < 8; ++k) PlaceU32(buffer + 152 + 4 * k, 0x40100000 + 0x100 * k);
    PlaceU32(0x82923170, 4);  // integer scale
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82010D4C, 3.5f);
    Text(0x82010D58, ".stp");
    Text(0x82010C10, "_v");
    const uint32_t head = Alloc(16);
    Text(head, "Lite_");
    PlaceU32(0x825E20A0, head);
    PlaceU32(0x82D14EC0, 0x40200000);
    for (uint32_t a = kRecord; a < kRecord + 400; a += 4) PlaceU32(a, 0x5A5A5A5A);
    PlaceU32(kState, 1);
    PlaceU32(kRequest, 0);
    PlaceU8(kFinished, 0);
    rex::StoreU64(base(), kNameId, 0);
  }
  void Text(uint32_t a, const std::string& s) {
    for (size_t i = 0; i <= s.size(); ++i)
      PlaceU8(a + static_cast<uint32_t>(i), i < s.size() ? s[i] : 0);
  }
  std::string ReadText(uint32_t a) const {
    std::string s;
    for (uint8_t c; (c = U8(a)) != 0; ++a) s.push_back(static_cast<char>(c));
    return s;
  }
  uint32_t Step() { return Call(ctx, base(), sub_820CD4B8, kRecord).u32(); }

  uint32_t buffer = 0;
  uint32_t granted = 0;
  bool ready = true;
  std::string read_name;
  std::vector<std::string> group_names;
  std::vector<uint32_t> stack_bytes;
  GuestDouble claim{0x8210CF48, [this](PPCContext& c, uint8_t*) { SetResult(c, granted); }};
  GuestDouble size{0x8210D3F0, [](PPCContext& c, uint8_t*) { SetResult(c, 0x8000); }};
  GuestDouble default_name{0x822D29D0, [this](PPCContext& c, uint8_t*) { Text(c.r5.u32, "def"); }};
  GuestDouble decode{0x82347480,
                     [this](PPCContext& c, uint8_t*) { Text(c.r4.u32, "ABCDEFGHIJKL"); }};
  GuestDouble find{0x822D2BA0,
                   [](PPCContext& c, uint8_t*) { SetResult(c, 0xFFFFFFFFFFFFFFFFull); }};
  GuestDouble listed_name{0x822D2AF0,
                          [this](PPCContext& c, uint8_t*) { Text(c.r5.u32, "listed"); }};
  GuestDouble read{0x8210E1F0, [this](PPCContext& c, uint8_t*) {
                     read_name = ReadText(c.r4.u32);
                     SetResult(c, 0x77);
                   }};
  GuestDouble fix_offsets{0x820B5CF8};
  GuestDouble unregister{0x82350C88};
  GuestDouble variable{0x82351720, [this](PPCContext& c, uint8_t* b) {
                         group_names.push_back(ReadText(c.r7.u32));
                         stack_bytes.push_back(rex::LoadU8(b, c.r1.u32 + 0x57));
                       }};
  GuestDouble resources{0x82148080, [this](PPCContext& c, uint8_t*) { SetResult(c, ready); }};
  GuestDouble named{0x820A58C8, [](PPCContext& c, uint8_t*) { SetResult(c, 0x40300000); }};
  GuestDouble named_resources{0x821483F8};
};

TEST_F(SetupFileTest, LoadsWithTheDefaultNameStepByStep) {
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(U32(kState), 2u);
  EXPECT_EQ(Step(), 0u) << "no buffer yet";
  EXPECT_EQ(U32(kState), 2u);
  granted = buffer;
  EXPECT_EQ(Step(), 0u) << "read started, waiting";
  EXPECT_EQ(U32(kState), 3u);
  EXPECT_EQ(U32(kRequest), 0x77u);
  EXPECT_EQ(read_name, "def.stp");
  EXPECT_EQ(read.calls()[0].u32(3), 0x82847090u);
  EXPECT_EQ(read.calls()[0].u32(5), kFinished);
  EXPECT_EQ(read.calls()[0].u32(6), buffer);
  EXPECT_EQ(read.calls()[0].u32(7), 0x8000u);
  EXPECT_EQ(read.calls()[0].u32(8), 0u);
  EXPECT_EQ(default_name.calls()[0].arg(4), 0xC4BDB8C090DD4000ull);
  EXPECT_EQ(decode.calls()[0].arg(3), 0xC4BDB8C090DD4000ull);

  // The light variables, registered once under the short name cut to eight characters.
  const uint32_t kNamesA[] = {0x82010D28, 0x82010D1C, 0x82010D0C, 0x82010CF8, 0x82010CE4};
  ASSERT_EQ(variable.count(), 10u);
  EXPECT_EQ(unregister.count(), 10u);
  for (uint32_t k = 0; k < 10; ++k) {
    const auto& c = variable.calls()[k];
    EXPECT_EQ(c.u32(3), 0x40200004u);
    EXPECT_EQ(c.u32(4), 0x826B2138u + 4 * k);
    EXPECT_EQ(c.u32(5), kNamesA[k % 5]);
    EXPECT_EQ(c.u32(6), k < 5 ? 0x82010D34u : 0x82010CC8u);
    EXPECT_EQ(c.u32(8), 0u);
    EXPECT_EQ(c.f[1], 0.0);
    EXPECT_EQ(c.f[2], 0.0);
    EXPECT_EQ(group_names[k], "Lite_ABCDEFGH_v");
    EXPECT_EQ(stack_bytes[k], 0u);
  }

  EXPECT_EQ(Step(), 0u) << "the read has not finished";
  PlaceU8(kFinished, 1);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(U32(kState), 28u);
  EXPECT_EQ(fix_offsets.calls()[0].u32(3), buffer);
  EXPECT_EQ(U32(kRequest), 0u);
  EXPECT_EQ(U32(kBuffer), 0u);
  EXPECT_EQ(U32(kRecord + 16), U32(buffer + 16));
  EXPECT_EQ(F32(kRecord + 128), -1.5f);
  EXPECT_EQ(F32(kRecord + 132), 2.0f);
  EXPECT_EQ(U32(kRecord + 136), 0x80000000u) << "negated zero";
  EXPECT_EQ(F32(kRecord + 144), 3.0f);
  EXPECT_EQ(resources.calls()[0].u32(3), 0x40100000u);
  EXPECT_EQ(resources.calls()[0].u32(4), 0x40100100u);
  EXPECT_EQ(resources.calls()[0].u32(5), 0x40100200u);
  EXPECT_EQ(named.calls()[0].u32(4), 0x82010D50u);
  EXPECT_EQ(named_resources.calls()[0].u32(3), 0x40300000u);
  EXPECT_EQ(named_resources.calls()[0].u32(4), 0x40100300u);
  EXPECT_EQ(named_resources.calls()[0].u32(5), 0x40100100u);
  EXPECT_EQ(U8(kRecord + 380), 1u);
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(U32(kRecord + 192 + 4 * k), 0x40100400u + 0x100 * k);
    EXPECT_EQ(U32(kRecord + 152 + 4 * k), 0u);
    EXPECT_EQ(U32(kRecord + 168 + 4 * k), 0x40100400u + 0x100 * k);
  }
  EXPECT_EQ(F32(kRecord + 372), 0.0f);
  EXPECT_EQ(F32(kRecord + 376), 3.5f);
  for (uint32_t copy : {208u, 288u}) {
    for (uint32_t i = 0; i < 48; i += 4) EXPECT_EQ(U32(kRecord + copy + i), U32(kRecord + i));
    for (uint32_t i = 0; i < 16; i += 4)
      EXPECT_EQ(U32(kRecord + copy + 48 + i), U32(kRecord + 128 + i));
  }

  EXPECT_EQ(Step(), 1u) << "finished: nothing changes";
  EXPECT_EQ(U32(kState), 28u);
  EXPECT_EQ(resources.count(), 1u);
}

TEST_F(SetupFileTest, ListedIdNamesTheFileWithoutRegistering) {
  rex::StoreU64(base(), kNameId, 0x1122334455667788ull);
  granted = buffer;
  Step();
  Step();
  EXPECT_EQ(find.calls()[0].u32(3), 0x8287B690u);
  EXPECT_EQ(find.calls()[0].arg(4), 0x1122334455667788ull);
  EXPECT_EQ(listed_name.calls()[0].u32(4), 0xFFFFFFFFu) << "a missing id passed on unchanged";
  EXPECT_EQ(listed_name.calls()[0].u32(6), 256u);
  EXPECT_EQ(read_name, "listed.stp");
  EXPECT_EQ(variable.count(), 0u);
}

TEST_F(SetupFileTest, ResourcesRetriedWithoutTakingTheHeaderAgain) {
  granted = buffer;
  Step();
  Step();
  PlaceU8(kFinished, 1);
  ready = false;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(U32(kState), 27u);
  EXPECT_EQ(Step(), 0u);
  ready = true;
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(fix_offsets.count(), 1u);
  EXPECT_EQ(F32(kRecord + 128), -1.5f) << "negated once";
}

TEST_F(SetupFileTest, PlainIdsAndMissingOffsetSkipTheNamedResources) {
  struct Case {
    uint64_t id;
    uint32_t offset;
  } cases[] = {{0xC4BDA62031BD4000ull, 1},
               {0xC4BDA62031E45000ull, 1},
               {0x67E63A1B0EBD4000ull, 1},
               {0x67E63A1B0EE45000ull, 1},
               {0x1122334455667788ull, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id);
    PlaceU32(buffer + 164, c.offset);
    rex::StoreU64(base(), kNameId, c.id);
    PlaceU32(kState, 3);
    PlaceU32(kBuffer, buffer);
    PlaceU8(kFinished, 1);
    PlaceU8(kRecord + 380, 7);
    EXPECT_EQ(Step(), 1u);
    EXPECT_EQ(U8(kRecord + 380), 0u);
  }
  EXPECT_EQ(named.count() + named_resources.count(), 0u);
}

TEST_F(SetupFileTest, IdleStates) {
  struct Case {
    uint32_t state, request;
    uint8_t finished;
  } cases[] = {{0, 0, 0}, {4, 0, 0}, {26, 0, 0}, {55, 0, 0}, {57, 0, 0}, {1, 0x55, 0}, {56, 0, 1}};
  for (const Case& c : cases) {
    PlaceU32(kState, c.state);
    PlaceU32(kRequest, c.request);
    PlaceU8(kFinished, c.finished);
    EXPECT_EQ(Step(), 1u) << c.state;
    EXPECT_EQ(U32(kState), c.state);
  }
  PlaceU32(kState, 56);
  PlaceU32(kRequest, 0);
  PlaceU8(kFinished, 3);
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(U32(kState), 2u);
  EXPECT_EQ(U8(kFinished), 0u);
}

}  // namespace
