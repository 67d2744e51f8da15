// The transform stack's storage: an aligned base inside the heap block, identity entries from the
// image's constants, pushes that leave the entries below alone, and one release of the block.
#include "builtins_fixture.h"
#include "game/pim/transform_state.h"

namespace {

using namespace pim;
using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::SetResult;
using rex::ppc::Call;

class TransformStackTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    PlaceF32(0x82000B34, 0.75f);  // the image's "one" and "zero", distinct from what junk gives
    PlaceF32(0x82000B30, -0.25f);
  }
  void ExpectIdentity(uint32_t entry) {
    for (uint32_t i = 0; i < 16; ++i) {
      EXPECT_EQ(F32(entry + 4 * i), i % 5 == 0 ? 0.75f : -0.25f) << "matrix element " << i;
    }
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(F32(entry + 64 + 4 * i), 0.75f) << "multiplier " << i;
      EXPECT_EQ(F32(entry + 80 + 4 * i), -0.25f) << "offset " << i;
    }
  }
};

TEST_F(TransformStackTest, EntriesStartAsTheIdentityAndPushesLeaveLowerEntriesAlone) {
  uint32_t block = 0;
  GuestDouble misaligned{0x8242BB48, [&](PPCContext& c, uint8_t*) {
                           block = Alloc(c.r4.u32 + 16, 16) + 8;  // an address ending in 8
                           std::memset(rex::GuestToHost(base(), block), 0xA5, c.r4.u32);
                           SetResult(c, block);
                         }};
  Call(ctx, base(), sub_8245E0B8, 0x10080u);  // only the low 16 bits count
  ASSERT_EQ(misaligned.count(), 1u);
  EXPECT_EQ(misaligned.calls()[0].u32(4), 96u * 0x10080u + 16u) << "the size of the whole value";
  EXPECT_EQ(U32(kTransformStackBlock), block);
  const uint32_t entry0 = U32(kTransformStackBase);
  EXPECT_EQ(entry0, block + 8);
  EXPECT_EQ(U16(kTransformStackCapacity), 0x80u);
  EXPECT_EQ(U16(kTransformStackDepth), 0u);
  ExpectIdentity(entry0);

  PlaceF32(entry0 + 4, 9.0f);  // a drawn entry
  Call(ctx, base(), sub_8245E0A0);
  EXPECT_EQ(U16(kTransformStackDepth), 1u);
  ExpectIdentity(entry0 + 96);
  EXPECT_EQ(F32(entry0 + 4), 9.0f);
  EXPECT_EQ(U32(entry0 + 96 * 2), 0xA5A5A5A5u) << "nothing above";

  Call(ctx, base(), sub_8245E140);
  Call(ctx, base(), sub_8245E140);
  ASSERT_EQ(heap_release.count(), 1u) << "destroying twice frees once";
  EXPECT_EQ(heap_release.calls()[0].u32(4), block);
  EXPECT_EQ(heap_release.calls()[0].u32(5), 96u * 0x80u + 16u);
  EXPECT_EQ(U32(kTransformStackBase), 0u);
}

TEST_F(TransformStackTest, TheBaseIsTheFirstSixteenByteBoundaryInTheBlock) {
  for (const uint32_t offset : {0u, 4u, 8u, 12u}) {
    uint32_t block = 0;
    GuestDouble allocate{0x8242BB48, [&](PPCContext& c, uint8_t*) {
                           block = Alloc(c.r4.u32 + 16, 16) + offset;
                           SetResult(c, block);
                         }};
    Call(ctx, base(), sub_8245E0B8, 2u);
    const uint32_t expected = offset == 0 ? block : block + 16 - offset;
    EXPECT_EQ(U32(kTransformStackBase), expected) << offset;
    ExpectIdentity(expected);
  }
}

}  // namespace
