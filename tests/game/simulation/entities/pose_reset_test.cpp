// Pose reset of a model instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kResetRows[] = {0x825F90B0, 0x825F90C0, 0x825F90D0, 0x82AA54A0};

class PoseResetTest : public GuestTest {
 protected:
  PoseResetTest() {
    PlaceF32(0x82000B30, -0.5f);  // B30, inexact so a missing reset shows
    for (uint32_t r = 0; r < 4; ++r)
      for (uint32_t k = 0; k < 4; ++k) PlaceF32(kResetRows[r] + 4 * k, 10.0f * r + k);
    section_ = Alloc(640);
    pose_ = Alloc(13024);
    model_ = Alloc(256);
    owner_ = Alloc(640);
    PlaceU32(section_ + 576, model_);
    PlaceU32(section_ + 580, pose_);
    PlaceU32(section_ + 588, owner_);
    for (uint32_t a = 0; a < 13024; a += 4) PlaceU32(pose_ + a, 0x7F7F7F7F);
    PlaceU32(0x82AA522C, 0x1234);
    PlaceU32(0x82AA5228, 9);
  }
  // Template pose data whose word at offset a is a + 1.
  uint32_t PoseData() {
    const uint32_t data = Alloc(8704);
    for (uint32_t a = 0; a < 8704; a += 4) PlaceU32(data + a, a + 1);
    PlaceU32(model_ + 128, data);
    return data;
  }
  void Reset() {
    ctx.r3.u64 = section_;
    sub_82288430(ctx, base());
  }
  void ExpectReset(uint32_t at) {
    for (uint32_t r = 0; r < 4; ++r)
      for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(F32(at + 16 * r + 4 * k), 10.0f * r + k) << at;
  }
  void ExpectIdentity(uint32_t at) {
    for (uint32_t r = 0; r < 4; ++r)
      for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(F32(at + 16 * r + 4 * k), r == k ? 1.0f : 0.0f);
  }
  uint32_t section_, pose_, model_, owner_;
  CallOrder order_;
  GuestDouble render_{0x820B5848, order_.Recorder("render")};
  GuestDouble bind_{0x8227BF28, order_.Recorder("bind")};
};

TEST_F(PoseResetTest, WithoutPoseDataOnlyResetsAndClears) {
  Reset();
  for (uint32_t i : {0u, 18u}) {
    ExpectReset(pose_ + 2784 + 64 * i);
    ExpectIdentity(pose_ + 8288 + 64 * i);
    EXPECT_EQ(F32(pose_ + 11900 + 28 * i + 24), -0.5f);
    EXPECT_EQ(U32(pose_ + 4000 + 64 * i), 0x7F7F7F7Fu);  // no template matrix
  }
  for (uint32_t b : {0u, 23u}) {
    ExpectReset(pose_ + 5216 + 64 * b);
    ExpectIdentity(pose_ + 9504 + 64 * b);
    EXPECT_EQ(F32(pose_ + 12432 + 4 * b), -0.5f);
    EXPECT_EQ(U32(pose_ + 6752 + 64 * b), 0x7F7F7F7Fu);
    EXPECT_EQ(U32(pose_ + 12528 + 4 * b), 0x7F7F7F7Fu);
  }
  EXPECT_EQ(U32(pose_), 0x7F7F7F7Fu);        // fixed matrices not loaded
  EXPECT_EQ(U32(pose_ + 768), 0x7F7F7F7Fu);  // nor group matrices
  EXPECT_EQ(U32(pose_ + 1792), 0x7F7F7F7Fu);
  EXPECT_EQ(U32(0x82AA522C), 0x1234u);
  for (uint32_t a : {2684u, 2689u, 2690u, 2697u, 12892u, 12910u, 12915u, 12916u, 12923u})
    EXPECT_EQ(U8(pose_ + a), 0u) << a;
  EXPECT_EQ(U8(pose_ + 12911), 0x7Fu);
  for (uint32_t a : {2700u, 2720u, 12656u, 12676u, 12680u, 12708u, 12712u, 12740u, 12880u})
    EXPECT_EQ(F32(pose_ + a), -0.5f) << a;
  EXPECT_EQ(order_.names, (std::vector<std::string>{"render", "bind"}));
  EXPECT_EQ(render_.calls()[0].u32(3), 0x827A7DD0u);
  EXPECT_EQ(render_.calls()[0].u32(4), pose_);
  EXPECT_EQ(bind_.calls()[0].u32(3), section_);
  EXPECT_EQ(U32(0x82AA5228), 0u);
  EXPECT_EQ(U32(0x82AA5454), 4u);
}

TEST_F(PoseResetTest, PoseDataLoadsTemplatesGroupsAndSkin) {
  const uint32_t data = PoseData();
  const uint32_t skin = Alloc(32), entries = Alloc(64), from = Alloc(64);
  PlaceU32(owner_ + 592, skin);
  PlaceU32(skin + 8, entries);
  PlaceU8(skin + 24, 2);
  PlaceU32(data + 7768, from);
  for (uint32_t k = 0; k < 16; ++k) PlaceU32(from + 4 * k, 0xC0DE0000 + k);
  Reset();
  EXPECT_EQ(U32(pose_ + 4000 + 64 * 18 + 4), 256u + 64 * 18 + 4 + 1);
  EXPECT_EQ(U32(pose_ + 6752 + 64 * 23 + 8), 64u * 46 + 8 + 1);
  EXPECT_EQ(U32(pose_ + 12528 + 4 * 23), 6092u + 92 + 1);
  EXPECT_EQ(U32(pose_ + 320 + 60), 6896u + 60 + 1);  // last fixed matrix
  EXPECT_EQ(U32(pose_ + 768 + 64 * 7), 6960u + 448 + 1);
  EXPECT_EQ(U32(pose_ + 1792 + 32 * 7 + 28), 3968u + 224 + 28 + 1);
  EXPECT_EQ(U32(0x82AA522C), skin);
  EXPECT_EQ(U32(entries + 28), 0xC0DE0007u);  // two 16-byte entries
  EXPECT_EQ(U32(entries + 32), 0u);
  ExpectReset(pose_ + 2784);
}

// Reset of the simulation object itself, around the pose reset.
TEST_F(PoseResetTest, ObjectReset) {
  PlaceF32(0x82000B34, 2.5f);
  PlaceF32(0x820063D4, 0.375f);
  PlaceF32(0x8203E544, 6.25f);
  const uint32_t object = Alloc(6400), tmpl = Alloc(256), block = Alloc(13024);
  const uint32_t data = PoseData();  // also the pose data of the section below
  for (uint32_t a = 0; a < 6400; a += 4) PlaceU32(object + a, 0x7F7F7F7F);
  PlaceU32(object + 2660, tmpl);
  PlaceU32(tmpl + 128, data);
  PlaceU8(data + 8, 2);  // two 208-byte entries
  PlaceU32(object + 2664, block);
  PlaceU32(block + 2048 + 576, model_);
  PlaceU32(block + 2048 + 580, pose_);
  PlaceU32(block + 2048 + 588, owner_);
  PlaceF32(object + 4500, 3.0f);
  PlaceU8(object + 4378, 3);
  PlaceF32(object + 2624, 4.0f);
  PlaceF32(object + 2640, 5.0f);
  GuestDouble a{0x8226E7D8, order_.Recorder("object")};
  GuestDouble b{0x82277788, order_.Recorder("world")};
  GuestDouble c{0x822D5870, order_.Recorder("template")};
  GuestDouble d{0x82246408, order_.Recorder("pose factor")};
  ctx.r3.u64 = object;
  sub_8228BEB8(ctx, base());
  EXPECT_EQ(order_.names, (std::vector<std::string>{"object", "world", "render", "bind", "template",
                                                    "render", "pose factor"}));
  EXPECT_EQ(F32(object + 496), 3.0f);
  EXPECT_EQ(U8(object + 627), 15u);
  EXPECT_EQ(U8(object + 599), 0u);
  EXPECT_EQ(U8(object + 597), 0u);
  for (uint32_t off : {352u, 376u, 404u, 336u, 344u, 6340u, 6360u})
    EXPECT_EQ(F32(object + off), -0.5f) << off;
  for (uint32_t off : {364u, 380u, 444u, 408u}) EXPECT_EQ(U32(object + off), 0u) << off;
  EXPECT_EQ(F32(object + 1588), 4.0f);
  EXPECT_EQ(F32(object + 1588 + 192), 4.0f);
  EXPECT_EQ(F32(object + 1588 + 384), 5.0f);
  EXPECT_EQ(U32(object + 1588 + 576), 0x7F7F7F7Fu);
  EXPECT_EQ(U32(object + 640 + 828), 7760u + 828 + 1);
  EXPECT_EQ(U32(object + 640 + 832), 0x7F7F7F7Fu);
  EXPECT_EQ(F32(object + 2704 + 208 + 184), -0.5f);
  EXPECT_EQ(U32(object + 2704 + 208 + 192), 0xFFFFFFFFu);
  EXPECT_EQ(U32(object + 2704 + 208 + 188), 0x7F7F7F7Fu);
  EXPECT_EQ(U32(object + 2704 + 416 + 192), 0x7F7F7F7Fu);
  EXPECT_EQ(F32(object + 4388), 6.25f);
  EXPECT_EQ(F32(object + 4528), 2.5f);
  EXPECT_EQ(F32(object + 4532), 2.5f);
  EXPECT_EQ(b.calls()[0].u32(3), 0x82AFE6E0u);
  EXPECT_EQ(b.calls()[0].u32(4), object);
  EXPECT_EQ(bind_.calls()[0].u32(3), block + 2048);
  EXPECT_EQ(c.calls()[0].u32(3), object + 640);
  EXPECT_EQ(render_.calls()[1].u32(4), block);
  EXPECT_EQ(static_cast<float>(d.calls()[0].f[1]), 0.375f);
}

}  // namespace
