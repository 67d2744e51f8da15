// The world data slot's step: start with the tuning variables, memory and read request, the wait
// for the read, one relocation, the listed entries reset while in use, and the inert states.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

constexpr uint32_t kSlot = 0x82CDED00, kWorldName = 0x82CDFFD8;
constexpr uint32_t kGroupText = 0x82AB6EE8, kGroupHeadWord = 0x826959D8, kGroupTail = 0x82010C10;
constexpr uint32_t kSuffix = 0x82045248, kName1 = 0x82045260, kName2 = 0x82045254;
constexpr uint32_t kCommon = 0x8204526C, kStart1 = 0x82044E74, kRegistryHolder = 0x82D14EC0;
constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;
constexpr uint32_t kNameList = 0x8287B690, kPool = 0x825EACE8, kReader = 0x82847090;
constexpr uint64_t kDefaultName = 0xC4BDB8C090DD4000ull;

class WorldDataSlotTest : public GuestTest {
 protected:
  WorldDataSlotTest() {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kOne, 1.0f);
    PlaceF32(kStart1, 0.37f);
    PlaceU32(kRegistryHolder, 0x82900000);
    head = Alloc(32);
    PlaceText(head, "world.");
    PlaceU32(kGroupHeadWord, head);
    PlaceText(kGroupTail, ".tune");
    PlaceText(kSuffix, ".wld");
    for (uint32_t i = 0; i < 24; i += 4) PlaceU32(kSlot + i, 0xA5A5A5A5);
    image = Alloc(0x400);
  }
  void PlaceText(uint32_t a, const std::string& s) { PlaceBytes(a, s.c_str(), s.size() + 1); }
  std::string Text(uint32_t a) const { return reinterpret_cast<const char*>(base() + a); }
  void SetSlot(uint8_t loaded, uint8_t relocated, uint32_t block, uint32_t state,
               uint32_t request) {
    PlaceU8(kSlot, loaded);
    PlaceU8(kSlot + 1, relocated);
    PlaceU32(kSlot + 4, block);
    PlaceU32(kSlot + 8, state);
    PlaceU32(kSlot + 12, request);
  }
  uint32_t Step() { return Call(ctx, base(), sub_8232FDC0, kSlot).u32(); }
  uint64_t Pack(const char* text) {
    const uint32_t t = Alloc(16);
    PlaceText(t, text);
    return Call(ctx, base(), sub_823471D8, t).u64();
  }

  uint32_t head = 0, image = 0;
  uint32_t granted = 0;  // the block the memory query answers
  GuestDouble claim{0x8210CF48, [this](PPCContext& c, uint8_t*) { SetResult(c, granted); }};
  GuestDouble size{0x8210D3F0, [](PPCContext& c, uint8_t*) { SetResult(c, 0x300); }};
  GuestDouble load{0x8210E1F0, [](PPCContext& c, uint8_t* b) {
                     rex::StoreU8(b, c.r5.u32, 0);  // the loader clears the done byte
                     SetResult(c, 7);
                   }};
  GuestDouble variable{0x82351720, [this](PPCContext& c, uint8_t* b) {
                         stack_words.push_back(rex::LoadU32(b, c.r1.u32 + 84));
                       }};
  GuestDouble name_text{0x822D29D0, [this](PPCContext& c, uint8_t*) {
                          names.push_back(c.r4.u64);
                          PlaceText(c.r5.u32, "default");
                        }};
  GuestDouble find{0x822D2BA0, [](PPCContext& c, uint8_t*) { SetResult(c, 3); }};
  GuestDouble slot_text{0x822D2AF0, [this](PPCContext& c, uint8_t*) {
                          PlaceText(c.r5.u32, "listed" + std::to_string(c.r4.u32));
                        }};
  GuestDouble relocate{0x82326078};
  GuestDouble entry_reset{0x8214E270};
  std::vector<uint64_t> names;
  std::vector<uint32_t> stack_words;  // the ninth argument of each registration
};

TEST_F(WorldDataSlotTest, InertStatesAnswerZeroAndChangeNothing) {
  for (uint32_t state : {0u, 4u, 26u, 29u, 55u, 57u, 0xFFFFFFFFu}) {
    SetSlot(0, 0, image, state, 0);
    EXPECT_EQ(Step(), 0u) << state;
    EXPECT_EQ(U32(kSlot + 8), state);
  }
  EXPECT_EQ(claim.count() + variable.count() + relocate.count() + entry_reset.count(), 0u);
}

TEST_F(WorldDataSlotTest, StartIsSkippedWhileLoadedOrPending) {
  struct Case {
    uint32_t state;
    uint8_t loaded;
    uint32_t request;
    uint32_t result;
    bool starts;
  } cases[] = {{1, 0, 9, 1, false},  {56, 0, 9, 1, false}, {1, 1, 0, 1, false},
               {56, 1, 0, 1, false}, {1, 2, 0, 0, true},   {56, 0, 0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " loaded " << int(c.loaded));
    const size_t before = variable.count();
    SetSlot(c.loaded, 1, 0x12345678, c.state, c.request);
    EXPECT_EQ(Step(), c.result);
    EXPECT_EQ(variable.count() - before, c.starts ? 2u : 0u);
    if (!c.starts) {
      EXPECT_EQ(U32(kSlot + 8), c.state);
      EXPECT_EQ(U32(kSlot + 4), 0x12345678u);
      EXPECT_EQ(U8(kSlot + 1), 1u);
    }
  }
}

// A whole load: start, a refused memory query, the read, its end and the relocation.
TEST_F(WorldDataSlotTest, LoadsAndRelocatesOnce) {
  const uint64_t world = Pack("RIVER");
  rex::StoreU64(base(), kWorldName, world);
  SetSlot(0, 1, 0x12345678, 1, 0);
  granted = 0;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(U32(kSlot + 8), 2u);
  EXPECT_EQ(U32(kSlot + 4), 0u);
  EXPECT_EQ(U8(kSlot + 1), 0u);
  EXPECT_EQ(F32(kSlot + 16), 0.37f);
  EXPECT_EQ(F32(kSlot + 20), 1.0f);
  EXPECT_EQ(Text(kGroupText), "world.RIVER.tune");
  ASSERT_EQ(variable.count(), 2u);
  const uint32_t names_expected[] = {kName1, kName2};
  for (int i = 0; i < 2; ++i) {
    const auto& call = variable.calls()[i];
    EXPECT_EQ(call.u32(3), 0x82900004u);
    EXPECT_EQ(call.u32(4), kSlot + 16 + 4u * i);
    EXPECT_EQ(call.u32(5), names_expected[i]);
    EXPECT_EQ(call.u32(6), kCommon);
    EXPECT_EQ(call.u32(7), kGroupText);
    EXPECT_EQ(call.u32(8), 2u);
    EXPECT_EQ(call.f[1], 0.0);
    EXPECT_EQ(call.f[2], 1.0);
    EXPECT_EQ(stack_words[i], 0u);
  }
  ASSERT_EQ(claim.count(), 1u);
  EXPECT_EQ(claim.calls()[0].u32(3), kPool);
  EXPECT_EQ(claim.calls()[0].u32(4), 6u);
  EXPECT_EQ(load.count(), 0u);

  granted = image;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(variable.count(), 2u) << "registered once per start";
  EXPECT_EQ(U32(kSlot + 4), image);
  EXPECT_EQ(U32(kSlot + 8), 3u);
  EXPECT_EQ(U32(kSlot + 12), 7u);
  ASSERT_EQ(find.count(), 1u);
  EXPECT_EQ(find.calls()[0].u32(3), kNameList);
  EXPECT_EQ(find.calls()[0].r[4], world);
  ASSERT_EQ(load.count(), 1u);
  const auto& read = load.calls()[0];
  EXPECT_EQ(read.u32(3), kReader);
  EXPECT_EQ(Text(read.u32(4)), "listed3.wld");
  EXPECT_EQ(read.u32(5), kSlot);
  EXPECT_EQ(read.u32(6), image);
  EXPECT_EQ(read.u32(7), 0x300u);
  EXPECT_EQ(read.u32(8), 1u);

  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(U32(kSlot + 8), 3u);
  PlaceU8(kSlot, 1);  // the reader is done
  EXPECT_EQ(Step(), 0u) << "the call that sees the read finished";
  EXPECT_EQ(U32(kSlot + 8), 27u);
  EXPECT_EQ(relocate.count(), 0u);
  EXPECT_EQ(Step(), 1u);
  ASSERT_EQ(relocate.count(), 1u);
  EXPECT_EQ(relocate.calls()[0].u32(3), image);
  EXPECT_EQ(U8(kSlot + 1), 1u);
  EXPECT_EQ(U32(kSlot + 12), 0u);
  EXPECT_EQ(U32(kSlot + 8), 28u);

  // Set back to 27, the image is not relocated a second time.
  PlaceU32(kSlot + 8, 27);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(relocate.count(), 1u);
}

TEST_F(WorldDataSlotTest, UnnamedWorldUsesTheFixedName) {
  rex::StoreU64(base(), kWorldName, 0);
  SetSlot(0, 0, 0, 56, 0);
  granted = image;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(Text(kGroupText), "world..tune") << "the 0 name decodes to blanks, removed";
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], kDefaultName);
  EXPECT_EQ(find.count(), 0u);
  ASSERT_EQ(load.count(), 1u);
  EXPECT_EQ(Text(load.calls()[0].u32(4)), "default.wld");
}

TEST_F(WorldDataSlotTest, JoinedTextsStayInsideTheirBuffers) {
  const std::string long_head(200, 'h');
  const uint32_t long_text = Alloc(512);
  PlaceText(long_text, long_head);
  PlaceU32(kGroupHeadWord, long_text);
  PlaceU32(kGroupText + 136, 0x600DF00D);  // the next global
  PlaceText(kSuffix, std::string(300, 's'));
  rex::StoreU64(base(), kWorldName, 0);
  SetSlot(0, 0, 0, 1, 0);
  granted = image;
  Step();
  EXPECT_EQ(Text(kGroupText), std::string(135, 'h'));
  EXPECT_EQ(U32(kGroupText + 136), 0x600DF00Du);
  ASSERT_EQ(load.count(), 1u);
  EXPECT_EQ(Text(load.calls()[0].u32(4)), "default" + std::string(248, 's'));
}

TEST_F(WorldDataSlotTest, InUseResetsTheListedEntries) {
  PlaceU32(image + 8, 0x5000);
  PlaceU32(image + 16, 0x6000);
  PlaceU16(0x6000, 4);
  PlaceU16(0x6002, 0);
  for (int16_t count : {int16_t(2), int16_t(0), int16_t(-3)}) {
    SCOPED_TRACE(count);
    PlaceU16(image + 14, uint16_t(count));
    const size_t before = entry_reset.count();
    SetSlot(1, 1, image, 28, 0);
    EXPECT_EQ(Step(), 1u);
    EXPECT_EQ(U32(kSlot + 8), 28u);
    if (count == 2) {
      ASSERT_EQ(entry_reset.count() - before, 2u);
      EXPECT_EQ(entry_reset.calls()[before].u32(3), 0x5000u + 160);
      EXPECT_EQ(entry_reset.calls()[before + 1].u32(3), 0x5000u);
    } else {
      EXPECT_EQ(entry_reset.count(), before);
    }
  }
}

}  // namespace
