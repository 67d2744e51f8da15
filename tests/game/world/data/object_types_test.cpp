// Object types: loading their data files in turn, per-type values from the key table, and a
// world object's set-up from its kind and type.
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

constexpr uint32_t kPools = 0x82ABBF70;
constexpr uint32_t kState = kPools + 270476, kLoaded = kPools + 270448, kIndex = kPools + 270449;

class TypeTest : public GuestTest {
 protected:
  TypeTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceBytes(0x820451F8, ".typ", 5);
    image = Alloc(128);
    PlaceU32(0x82CDED04, image);
    PlaceU32(image + 68, 0x00000003);
  }
  uint32_t Step() { return Call(ctx, base(), sub_8232B5E8, kPools).u32(); }
  uint32_t image = 0;
  std::vector<std::string> names;
  GuestDouble find{0x822D2858, [](PPCContext& c, uint8_t*) { SetResult(c, c.r4.u32 & 0xFF); }};
  GuestDouble text{0x822D2700, [](PPCContext& c, uint8_t* b) {
                     const std::string t = "TYPE" + std::to_string(c.r4.u32);
                     std::memcpy(b + c.r5.u32, t.c_str(), t.size() + 1);
                   }};
  GuestDouble size{0x8210D3F0, [](PPCContext& c, uint8_t*) { SetResult(c, 0x2000); }};
  uint32_t request = 5;
  GuestDouble load{0x8210E1F0, [this](PPCContext& c, uint8_t* b) {
                     names.push_back(reinterpret_cast<const char*>(b + c.r4.u32));
                     SetResult(c, request);
                   }};
  GuestDouble relocate{0x82173AF8};
};

TEST_F(TypeTest, DataFilesLoadOneAfterTheOther) {
  PlaceU8(kPools + 249168, 2);
  const uint32_t data0 = Alloc(0x2200), data1 = Alloc(0x2200), subs = Alloc(160);
  PlaceU32(kPools + 249072, data0);
  PlaceU32(kPools + 249072 + 4, data1);
  for (uint32_t i = 0; i < 2; ++i) rex::StoreU64(base(), kPools + 248976 + 8 * i, 0x10 + i);
  PlaceU32(data0 + 8692, subs);
  PlaceU8(data0 + 8697, 2);
  PlaceU8(subs + 12, 0xFE);
  PlaceU8(subs + 80 + 12, 7);
  PlaceU32(kState, 56);
  PlaceU32(0x826959E4, 0xFFFFFFFF);

  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(U32(0x826959E4), 0u);
  EXPECT_EQ(U32(kState), 3u);
  ASSERT_EQ(load.count(), 1u);
  EXPECT_EQ(names[0], "TYPE16.typ");
  EXPECT_EQ(load.calls()[0].u32(5), kLoaded);
  EXPECT_EQ(load.calls()[0].u32(6), data0);
  EXPECT_EQ(load.calls()[0].u32(7), 0x2000u);
  EXPECT_EQ(Step(), 0u) << "still loading";
  EXPECT_EQ(relocate.count(), 0u);
  PlaceU8(kLoaded, 1);
  EXPECT_EQ(Step(), 0u);
  ASSERT_EQ(relocate.count(), 1u);
  EXPECT_EQ(U8(subs + 12), 1u) << "0xFE + 3 wraps";
  EXPECT_EQ(U8(subs + 80 + 12), 10u);
  EXPECT_EQ(U32(kState), 2u);
  request = 0;  // the second load is not post-processed
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(names[1], "TYPE17.typ");
  PlaceU8(kLoaded, 1);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(relocate.count(), 1u);
  EXPECT_EQ(U32(kState), 28u);
  EXPECT_EQ(Step(), 1u) << "done stays done";

  PlaceU8(kPools + 249168, 0);
  PlaceU32(kState, 1);
  EXPECT_EQ(Step(), 1u) << "no types";
  EXPECT_EQ(U32(kState), 28u);
  EXPECT_EQ(U8(kIndex), 0u);
}

TEST_F(TypeTest, PerTypeValuesFromTheKeyTable) {
  for (uint32_t m = 0; m < 150; ++m) {
    rex::StoreU64(base(), 0x82879B48 + 8 * m, 0x1000 + m);
    PlaceU32(0x82879FF8 + 4 * m, 0x5000 + m);
  }
  rex::StoreU64(base(), 0x82879B48 + 8 * 149, 0x1002);  // a second key 0x1002: the first wins
  const uint32_t table = Alloc(200), entries = Alloc(24 * 6);
  PlaceU32(kPools, table);
  PlaceU32(table + 92, entries);
  const uint64_t list_keys[] = {0x1002, 0x9999, 0x1005};
  for (uint32_t i = 0; i < 3; ++i) rex::StoreU64(base(), entries + 24 * i, list_keys[i]);
  for (uint32_t b = 0; b < 5; ++b) rex::StoreU64(base(), table + 8 * b, 0x1010 + b);
  PlaceU8(table + 189, 0x15);  // bits 0, 2 and 4
  PlaceU8(table + 190, 3);
  PlaceU8(kPools + 249168, 6);
  for (uint32_t c = 0; c < 12; ++c) PlaceU32(kPools + 249120 + 4 * c, 0xAAAA);
  Call(ctx, base(), sub_82332B08, kPools);
  const uint32_t expected[] = {0x5002, 0xAAAA, 0x5005, 0x5010, 0x5012, 0x5014, 0xAAAA};
  for (uint32_t c = 0; c < 7; ++c) EXPECT_EQ(U32(kPools + 249120 + 4 * c), expected[c]) << c;
  PlaceU8(table + 190, 0);
  PlaceU32(kPools + 249120 + 4 * 6, 0xAAAA);
  Call(ctx, base(), sub_82332B08, kPools);
  EXPECT_EQ(U32(kPools + 249120 + 4 * 6), 0x5014u - 0x5014u + 0xAAAAu) << "no head keys";
}

TEST_F(TypeTest, ObjectSetUpFromKindAndType) {
  PlaceF32(0x8200D098, -1.0f);
  PlaceF32(0x8200ED80, 2.0f);
  PlaceF32(0x8202C4E0, 7.0f);
  PlaceF32(0x8202C4F0, 12.0f);
  for (uint32_t k = 0; k < 16; ++k) PlaceF32(0x820450E4 + 4 * k, 100.0f + float(k));
  PlaceF32(0x82AA3478 + 248 * 1 + 8, 0.5f);
  rex::StoreU64(base(), kPools + 248976 + 8, 0x4321);
  GuestDouble decode{
      0x82347480, [](PPCContext& c, uint8_t* b) { std::memcpy(b + c.r4.u32, "ROCK PILE   ", 13); }};
  std::string looked_up;
  GuestDouble lookup{0x8210FCF8, [&](PPCContext& c, uint8_t* b) {
                       looked_up = reinterpret_cast<const char*>(b + c.r4.u32);
                       SetResult(c, 0x82001234);
                     }};
  const uint32_t o = Alloc(512), td = Alloc(0x2200), r1 = Alloc(16), r2 = Alloc(16);
  struct Case {
    bool with_type;
    float type_value;
    uint8_t enable_a;
    int8_t kind;
    float f400, f444, f452;
    uint8_t state;
  } cases[] = {
      {false, 0, 0, 3, 9.0f, 7.0f, 12.0f, 1},
      {true, 1.0f, 0, 7, 2.0f, 7.0f, 3.0f, 5},  // raised to the floor; no overrides: fallback
      {true, 3.0f, 1, -2, 3.0f, 0.25f, 3.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    PlaceU32(o + 240, c.with_type ? td : 0);
    PlaceU8(o + 490, 1);
    PlaceF32(o + 400, 9.0f);
    PlaceF32(td + 16, c.type_value);
    PlaceF32(td + 7472, 6.0f);
    PlaceF32(td + 7480, 4.0f);
    PlaceU8(td + 8683, c.enable_a);
    PlaceU32(td + 8656, r1);
    PlaceF32(r1 + 8, 0.25f);
    PlaceU8(td + 8682, 0);
    PlaceU8(td + 8684, 0);
    PlaceU8(td + 8685, 0);
    (void)r2;
    EXPECT_EQ(Call(ctx, base(), sub_82333AA8, o, uint32_t(uint8_t(c.kind))).u32(), 1u);
    EXPECT_EQ(F32(o + 400), c.f400);
    EXPECT_EQ(F32(o + 444), c.f444);
    EXPECT_EQ(F32(o + 452), c.f452);
    EXPECT_EQ(U8(o + 488), c.state);
    EXPECT_EQ(U8(o + 487), uint8_t(c.kind));
    if (c.kind >= 0) {
      EXPECT_EQ(F32(o + 460), 100.0f + float(c.kind));
    }
    EXPECT_EQ(F32(o + 476), 0.5f);
    EXPECT_EQ(U32(o + 480), 0x82001234u);
    EXPECT_EQ(F32(o + 396), -1.0f);
    EXPECT_EQ(U8(o + 484), 0xFFu);
  }
  EXPECT_EQ(looked_up, "ROCK") << "cut at the first blank";
}

}  // namespace
