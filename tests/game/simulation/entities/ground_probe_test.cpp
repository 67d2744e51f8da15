// Ground probe of an entity: one probe against its own section block, or three against the global
// section records with the hits averaged.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kSections[] = {0x82AA54E0, 0x82AA6260, 0x82AA7280};

class GroundProbeTest : public GuestTest {
 protected:
  GroundProbeTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8203BE64, 0.01f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceU8(0x82AA5162, 9);
    probe_ = Alloc(416);
    entity_ = Alloc(640);
    matrix_ = Alloc(64);
    own_sections_ = Alloc(64);
    PlaceU32(entity_ + 516, matrix_);
    PlaceU32(entity_ + 592, own_sections_);
    PlaceU32(entity_ + 512, 0xABCD0123);
    for (uint32_t k = 0; k < 16; ++k) {
      PlaceF32(matrix_ + 4 * k, 1.0f + k);
      PlaceF32(entity_ + 112 + 4 * k, 100.0f + k);
    }
    PlaceVec3(entity_ + 176, 5.0f, 6.0f, 7.0f);
    for (uint32_t k = 0; k < 4; ++k) PlaceU32(entity_ + 192 + 4 * k, 0x11110000 + k);
    PlaceVec3(entity_ + 320, 0.25f, 0.5f, 0.75f);
  }
  uint32_t Probe(uint8_t kind) {
    PlaceU8(entity_ + 624, kind);
    ctx.r3.u64 = probe_;
    ctx.r4.u64 = entity_;
    sub_8228A740(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t probe_, entity_, matrix_, own_sections_;
  std::vector<uint32_t> probed_;
  // One hit per entry: its point, normal, further vector and flags; a section without an entry
  // misses.
  struct Hit {
    uint32_t sections;
    float point, nx, ny, nz;
    uint8_t flags;
  };
  std::vector<Hit> hits_;
  GuestDouble probe_routine_{0x822566C8, [this](PPCContext& c, uint8_t* b) {
                               const uint32_t o = c.r3.u32;
                               EXPECT_EQ(c.r4.u32, 0x82AA7920u);
                               EXPECT_EQ(rex::LoadU8(b, 0x82AA5162), 0u);
                               const uint32_t s = rex::LoadU32(b, o);
                               probed_.push_back(s);
                               for (const Hit& h : hits_) {
                                 if (h.sections != s) continue;
                                 rex::StoreVec3(b, o + 176, {h.point, 2 * h.point, 3 * h.point});
                                 rex::StoreVec3(b, o + 192, {h.nx, h.ny, h.nz});
                                 rex::StoreVec3(b, o + 208, {1.0f, 1.0f, 1.0f});
                                 rex::StoreU8(b, o + 337, h.flags);
                                 SetResult(c, 1);
                                 return;
                               }
                               SetResult(c, 0);
                             }};
  GuestDouble refresh_{0x82236BC8};
};

TEST_F(GroundProbeTest, RecordFilledFromTheEntity) {
  EXPECT_EQ(Probe(0), 0u);
  EXPECT_EQ(U32(probe_), own_sections_);
  for (uint32_t k = 0; k < 16; ++k) {
    EXPECT_EQ(F32(probe_ + 48 + 4 * k), 1.0f + k);
    EXPECT_EQ(F32(probe_ + 112 + 4 * k), 100.0f + k);
  }
  EXPECT_EQ(U32(probe_ + 304), 0xABCD0123u);
  EXPECT_EQ(F32(probe_ + 384), 5.0f);
  EXPECT_EQ(F32(probe_ + 392), 7.0f);
  EXPECT_EQ(U32(probe_ + 412), 0x11110003u);
  // Fallback: matrix row 2 negated (9, 10, 11).
  EXPECT_EQ(F32(probe_ + 320), -9.0f);
  EXPECT_EQ(F32(probe_ + 328), -11.0f);
  EXPECT_EQ(U8(probe_ + 336), 0u);
  PlaceU8(entity_ + 603, 1);
  Probe(7);
  EXPECT_EQ(F32(probe_ + 324), 0.5f);
  EXPECT_EQ(U8(probe_ + 336), 1u);
}

TEST_F(GroundProbeTest, KindChoosesOwnBlockOrThreeGlobalRecords) {
  for (uint8_t kind : {0, 7, 8, 1, 6, 9, 200}) {
    SCOPED_TRACE(int(kind));
    probed_.clear();
    const size_t refreshes = refresh_.count();
    Probe(kind);
    const bool own = kind == 0 || kind == 7 || kind == 8;
    if (own) {
      EXPECT_EQ(probed_, std::vector<uint32_t>{own_sections_});
      EXPECT_EQ(refresh_.count(), refreshes);
    } else {
      EXPECT_EQ(probed_, (std::vector<uint32_t>(std::begin(kSections), std::end(kSections))));
      ASSERT_EQ(refresh_.count(), refreshes + 1);
      EXPECT_EQ(refresh_.calls().back().u32(3), 0u);
      EXPECT_EQ(refresh_.calls().back().u32(4), own_sections_);
    }
  }
}

TEST_F(GroundProbeTest, HitsAveraged) {
  hits_ = {{kSections[0], 3.0f, 0.0f, 3.0f, 0.0f, 0x01},
           {kSections[2], 6.0f, 0.0f, 1.0f, 0.0f, 0x04}};
  EXPECT_EQ(Probe(2), 1u);
  // Points (3, 6, 9) and (6, 12, 18): mean (4.5, 9, 13.5).
  EXPECT_EQ(F32(probe_ + 176), 4.5f);
  EXPECT_EQ(F32(probe_ + 180), 9.0f);
  EXPECT_EQ(F32(probe_ + 184), 13.5f);
  EXPECT_NEAR(F32(probe_ + 196), 1.0f, 1e-6f);
  EXPECT_EQ(F32(probe_ + 192), 0.0f);
  EXPECT_EQ(F32(probe_ + 208), 2.0f);  // the further vectors summed, not divided
  EXPECT_EQ(U8(probe_ + 337), 0x05u);
}

TEST_F(GroundProbeTest, CancellingNormalsTakeTheFallback) {
  hits_ = {{kSections[0], 1.0f, 0.0f, 1.0f, 0.0f, 0}, {kSections[1], 1.0f, 0.0f, -1.0f, 0.05f, 0}};
  EXPECT_EQ(Probe(2), 1u);
  EXPECT_EQ(F32(probe_ + 192), -9.0f);
  EXPECT_EQ(F32(probe_ + 196), -10.0f);
  EXPECT_EQ(F32(probe_ + 200), -11.0f);
  EXPECT_EQ(F32(probe_ + 176), 1.0f);  // one point: itself
}

TEST_F(GroundProbeTest, NoHitClearsTheFlags) {
  PlaceU8(probe_ + 337, 0x7F);
  EXPECT_EQ(Probe(3), 0u);
  EXPECT_EQ(U8(probe_ + 337), 0u);
}

}  // namespace
