// The shared view tuning block: claim, the named variables of its view tuning set and of its
// six keyed tuning sets, their names and their release.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kBlockWord = 0x82AB1E40;
constexpr uint32_t kClaimedByte = 0x82AB1F93;
constexpr uint32_t kRegistryWord = 0x82D14EC0;
constexpr uint32_t kStateSlots = 0x825EACE8;

class ViewTuningTest : public GuestTest {
 protected:
  ViewTuningTest() {
    holder = Alloc(16);
    PlaceU32(kRegistryWord, holder);
    block = Alloc(36864);
    PlaceText(0x820444BC, "cam_");
    PlaceText(0x82044BD0, "view");
    PlaceText(0x82010C10, "_set");
  }
  void PlaceText(uint32_t a, const std::string& s) { PlaceBytes(a, s.c_str(), s.size() + 1); }
  std::string Text(uint32_t a) const {
    std::string s;
    for (uint8_t c = U8(a); c != 0; c = U8(++a)) s.push_back(static_cast<char>(c));
    return s;
  }
  static std::multiset<uint32_t> Addresses(const GuestDouble& d) {
    std::multiset<uint32_t> s;
    for (const GuestCall& c : d.calls()) s.insert(c.u32(4));
    return s;
  }
  void Call(PPCFunc* f, uint32_t r3 = 0) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = r3;
    f(ctx, base());
  }
  uint32_t holder = 0, block = 0;
  GuestDouble vector_registrations{0x82351848};
  GuestDouble scalar_registrations{0x82351720};
  GuestDouble withdrawals{0x82350C88};
};

TEST_F(ViewTuningTest, ClaimRegistersTheViewSetOnceAndWithdrawalMatches) {
  GuestDouble claim(0x8210CF48, [&](PPCContext& c, uint8_t*) { SetResult(c, block); });
  for (uint32_t k = 0; k < 6; ++k) PlaceU32(block + 160 + 432 * k, 0x1234);
  PlaceF32(0x82000B30, 0.0625f);
  PlaceF32(0x82018488, 3.5f);   // D1
  PlaceF32(0x8200F984, -2.5f);  // D4
  PlaceF32(0x8200ED80, 7.25f);  // D8
  Call(sub_822D9BE0);
  EXPECT_EQ(ctx.r3.u32, 1u);
  ASSERT_EQ(claim.count(), 1u);
  EXPECT_EQ(claim.calls()[0].u32(3), kStateSlots);
  EXPECT_EQ(claim.calls()[0].u32(4), 0u);
  EXPECT_EQ(claim.calls()[0].u32(5), 0u);
  EXPECT_EQ(U32(kBlockWord), block);
  EXPECT_EQ(U8(kClaimedByte), 1);
  for (uint32_t k = 0; k < 6; ++k) {
    EXPECT_EQ(U32(block + 160 + 432 * k), 0u) << k;
    EXPECT_EQ(U32(block + 164 + 432 * k), 0u) << k;
  }

  const uint32_t set = block + 2592;
  EXPECT_EQ(Text(set + 576), "cam_view");
  ASSERT_EQ(vector_registrations.count(), 32u);
  ASSERT_EQ(scalar_registrations.count(), 2u);
  for (const GuestCall& c : vector_registrations.calls()) {
    EXPECT_EQ(c.u32(3), holder + 4);
    EXPECT_EQ(c.u32(7), set + 576);
  }
  // First and last of the table, and a group's offset vector with its own third start value.
  EXPECT_EQ(vector_registrations.calls()[0].u32(4), set);
  EXPECT_EQ(vector_registrations.calls()[0].u32(5), 0x820449ECu);
  EXPECT_EQ(vector_registrations.calls()[0].u32(6), 0x82044BC0u);
  EXPECT_EQ(vector_registrations.calls()[31].u32(4), set + 0x200);
  EXPECT_EQ(vector_registrations.calls()[31].u32(6), 0x82044A54u);
  EXPECT_EQ(F32(set), 3.5f);
  EXPECT_EQ(F32(set + 0x50), 0.0625f);
  EXPECT_EQ(F32(set + 0x58), -2.5f);
  // The scalars: no range (both limits the image zero), flag byte and stack byte 0.
  const GuestCall& scalar = scalar_registrations.calls()[0];
  EXPECT_EQ(scalar.u32(4), set + 0x20);
  EXPECT_EQ(scalar.u32(5), 0x82044BA8u);
  EXPECT_EQ(scalar.u32(8) & 0xFF, 0u);
  EXPECT_EQ(scalar.f[1], 0.0625);
  EXPECT_EQ(scalar.f[2], 0.0625);
  EXPECT_EQ(scalar_registrations.calls()[1].u32(4), set + 0x24);
  EXPECT_EQ(F32(set + 0x20), 7.25f);

  // A second claim changes only the byte and answers 1.
  PlaceU8(kClaimedByte, 0);
  PlaceF32(set, 9.0f);
  Call(sub_822D9BE0);
  EXPECT_EQ(ctx.r3.u32, 1u);
  EXPECT_EQ(U8(kClaimedByte), 1);
  EXPECT_EQ(claim.count(), 1u);
  EXPECT_EQ(vector_registrations.count(), 32u);
  EXPECT_EQ(F32(set), 9.0f);

  // Releasing the block withdraws exactly the registered addresses and gives slot 0 back.
  GuestDouble give_back(0x8210D230);
  std::multiset<uint32_t> registered = Addresses(vector_registrations);
  for (uint32_t a : Addresses(scalar_registrations)) registered.insert(a);
  Call(sub_822D9CF0);
  EXPECT_EQ(Addresses(withdrawals), registered);
  EXPECT_EQ(withdrawals.calls()[0].u32(4), set + 0x30);  // the ten groups first
  EXPECT_EQ(withdrawals.calls()[33].u32(4), set + 0x24);
  ASSERT_EQ(give_back.count(), 1u);
  EXPECT_EQ(give_back.calls()[0].u32(3), kStateSlots);
  EXPECT_EQ(U32(kBlockWord), 0u);
}

TEST_F(ViewTuningTest, ClaimWithoutASlotRegistersNothingAndTriesAgain) {
  GuestDouble claim(0x8210CF48, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  Call(sub_822D9BE0);
  EXPECT_EQ(ctx.r3.u32, 0u);
  Call(sub_822D9BE0);
  EXPECT_EQ(claim.count(), 2u);
  EXPECT_EQ(U32(kBlockWord), 0u);
  EXPECT_EQ(vector_registrations.count() + scalar_registrations.count(), 0u);
}

TEST_F(ViewTuningTest, ReleasesWithoutABlockDoNothing) {
  GuestDouble give_back(0x8210D230);
  Call(sub_822D9C98);
  Call(sub_822D9CF0);
  EXPECT_EQ(withdrawals.count(), 0u);
  EXPECT_EQ(give_back.count(), 0u);
}

class TuningSetTest : public ViewTuningTest {
 protected:
  // The decoder writes the name's characters with trailing blanks cut, then NUL.
  std::string decoded_name;
  GuestDouble decoder{0x82347540, [this](PPCContext& c, uint8_t* b) {
                        const uint32_t to = c.r4.u32;
                        for (size_t i = 0; i <= decoded_name.size(); ++i)
                          rex::StoreU8(b, to + static_cast<uint32_t>(i),
                                       i < decoded_name.size() ? decoded_name[i] : 0);
                      }};
};

TEST_F(TuningSetTest, NameIsPrefixDecodedNameAndSuffix) {
  const uint32_t set = block;
  const struct {
    const char* name;
    std::string decoded, prefix, expected;
  } cases[] = {
      {"short name", "CAR", "cam_", "cam_CAR_set"},
      {"twelve characters", "ABCDEFGHIJKL", "cam_", "cam_ABCDEFGHIJKL_set"},
      {"a long prefix is cut at the end of the set", "CAR", std::string(300, 'p'),
       std::string(263, 'p')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    decoded_name = c.decoded;
    PlaceText(0x820444BC, c.prefix);
    PlaceU32(set + 160, 0x01020304);
    PlaceU32(set + 164, 0x05060708);
    PlaceU8(set + 432, 0x5A);  // the next set's first byte
    Call(sub_822D8F48, set);
    EXPECT_EQ(Text(set + 168), c.expected);
    EXPECT_EQ(U8(set + 432), 0x5A);
    EXPECT_EQ(decoder.calls().back().r[3], 0x0102030405060708ull);
  }
}

TEST_F(TuningSetTest, SetUpStartsFromStartValuesAndReleaseWithdrawsTheSameAddresses) {
  decoded_name = "CAR";
  PlaceU32(kBlockWord, block);
  const uint32_t set = block + 432 * 2;
  PlaceU32(set + 160, 0x1111);
  PlaceU32(set + 164, 0x2222);
  PlaceF32(0x82000B30, 0.0625f);
  PlaceF32(0x8200F980, 1.5f);
  PlaceF32(0x82009594, 2.5f);
  PlaceF32(0x820163A4, 3.5f);
  PlaceF32(0x8203EFB4, 4.5f);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Values edited in between do not survive a new set-up.
    for (uint32_t o : {0u, 20u, 48u, 68u, 100u, 120u, 128u, 144u}) PlaceF32(set + o, -9.0f);
    Call(sub_822D9010, set);
    for (uint32_t o : {0u, 4u, 8u, 16u, 20u, 24u, 48u, 52u, 56u, 64u, 68u, 72u, 96u, 112u})
      EXPECT_EQ(F32(set + o), 0.0625f) << o;
    EXPECT_EQ(F32(set + 100), 1.5f);
    EXPECT_EQ(F32(set + 120), 2.5f);
    EXPECT_EQ(F32(set + 128), 3.5f);
    EXPECT_EQ(F32(set + 144), 4.5f);
  }
  EXPECT_EQ(Text(set + 168), "cam_CAR_set");
  ASSERT_EQ(vector_registrations.count(), 10u);
  ASSERT_EQ(scalar_registrations.count(), 2u);
  const uint32_t vectors[] = {48, 0, 96, 112, 128};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(vector_registrations.calls()[i].u32(4), set + vectors[i]) << i;
    EXPECT_EQ(vector_registrations.calls()[i].u32(7), set + 168) << i;
  }
  EXPECT_EQ(vector_registrations.calls()[0].u32(6), 0x82044A44u);
  EXPECT_EQ(vector_registrations.calls()[1].u32(6), 0x82044A20u);
  EXPECT_EQ(scalar_registrations.calls()[0].u32(4), set + 144);
  EXPECT_EQ(scalar_registrations.calls()[0].f[1], 0.0625);

  // Releasing all six sets frees each and withdraws its six variables, free or not.
  Call(sub_822D9C98);
  EXPECT_EQ(withdrawals.count(), 36u);
  std::multiset<uint32_t> this_set;
  for (const GuestCall& c : withdrawals.calls())
    if (c.u32(4) >= set && c.u32(4) < set + 432) this_set.insert(c.u32(4));
  std::multiset<uint32_t> registered = Addresses(vector_registrations);
  for (uint32_t a : Addresses(scalar_registrations)) registered.insert(a);
  EXPECT_EQ(std::set<uint32_t>(this_set.begin(), this_set.end()),
            std::set<uint32_t>(registered.begin(), registered.end()));
  EXPECT_EQ(this_set.size(), 6u);
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(U32(block + 160 + 432 * k + 4), 0u) << k;
}

}  // namespace
