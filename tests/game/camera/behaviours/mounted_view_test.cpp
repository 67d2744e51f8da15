// The mounted view.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kView = 0x82873940 + 2736;
constexpr float kRoot2 = 0.70710678f;

class MountedViewTest : public GuestTest {
 protected:
  MountedViewTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceU32(0x82CDFFE8, 4);
    b = Alloc(32);
    mount = Alloc(32);
    PlaceU32(b + 20, mount);
    for (uint32_t i = 0; i < 4; ++i) {
      objects[i] = Alloc(528);
      matrices[i] = Alloc(64);
      PlaceU32(objects[i] + 516, matrices[i]);
    }
    // Object 0 at the origin; object 2 at (10, 0, 5) turned a quarter about y.
    PlaceVec3(matrices[0], 1, 0, 0);
    PlaceVec3(matrices[0] + 16, 0, 1, 0);
    PlaceVec3(matrices[0] + 32, 0, 0, 1);
    PlaceVec3(matrices[0] + 48, 0, 0, 0);
    PlaceVec3(matrices[2], 0, 0, -1);
    PlaceVec3(matrices[2] + 16, 0, 1, 0);
    PlaceVec3(matrices[2] + 32, 1, 0, 0);
    PlaceVec3(matrices[2] + 48, 10, 0, 5);
    // The mount's own frame: identity at (1, 2, 3), its fourth word marked.
    frame = Alloc(64);
    PlaceVec3(frame, 1, 0, 0);
    PlaceVec3(frame + 16, 0, 1, 0);
    PlaceVec3(frame + 32, 0, 0, 1);
    PlaceVec3(frame + 48, 1, 2, 3);
    PlaceU32(frame + 60, 0x4D4D);
  }
  void Pose() {
    for (uint32_t o = 16; o < 64; o += 4) PlaceU32(kView + o, 0x7F7F7F7F);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = kView;
    sub_822F7AC8(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 1u);
  }
  uint32_t b = 0, mount = 0, frame = 0, objects[4] = {}, matrices[4] = {};
  int32_t object_index = 2;
  uint32_t kind = 0;
  GuestDouble index{0x822E35C0, [this](PPCContext& c, uint8_t* m) {
                      rex::StoreU32(m, c.r3.u32 + 24, static_cast<uint32_t>(object_index));
                    }};
  GuestDouble find{0x8223D0B0,
                   [this](PPCContext& c, uint8_t*) { SetResult(c, objects[c.r4.u32 & 3]); }};
  GuestDouble kind_of{0x822D46A0, [this](PPCContext& c, uint8_t*) { SetResult(c, kind); }};
  GuestDouble frame_of{0x822D46D0, [this](PPCContext& c, uint8_t*) {
                         EXPECT_EQ(c.r4.u32, mount);
                         SetResult(c, frame);
                       }};
  GuestDouble field_of_view{0x822D4968, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.8); }};
};

TEST_F(MountedViewTest, PoseByAttachmentKind) {
  struct Case {
    const char* name;
    uint32_t kind;
    int32_t object;
    float q[4];
    float position[3];
  };
  const Case cases[] = {
      {"world-fixed", 0, 2, {0, 0, 0, 1}, {1, 2, 3}},
      {"carried by the object's position", 1, 2, {0, 0, 0, 1}, {11, 2, 8}},
      // Attached: the frame turns with the object; (1, 2, 3) turns to (3, 2, -1).
      {"attached to the object's frame", 2, 2, {0, kRoot2, 0, kRoot2}, {13, 2, 4}},
      {"an index past the objects uses object 0", 1, 4, {0, 0, 0, 1}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kind = c.kind;
    object_index = c.object;
    Pose();
    EXPECT_EQ(F32(kView + 16), 0.8f);
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(F32(kView + 32 + 4 * j), c.q[j], 1e-6f) << j;
    for (int j = 0; j < 3; ++j) EXPECT_EQ(F32(kView + 48 + 4 * j), c.position[j]) << j;
    if (c.kind != 2) {
      EXPECT_EQ(U32(kView + 60), 0x4D4Du);
    }
  }
}

TEST_F(MountedViewTest, UnknownKindsLeaveTheViewAndInitialiserMarksNoObject) {
  kind = 5;
  Pose();
  for (uint32_t o = 16; o < 64; o += 4) EXPECT_EQ(U32(kView + o), 0x7F7F7F7Fu) << o;

  GuestDouble common{0x822E6A78, [this](PPCContext& c, uint8_t*) {
                       EXPECT_EQ(U32(c.r3.u32 + 24), 0xFFFFFFFFu) << "set before the common part";
                     }};
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  ctx.r4.u64 = 0x82873940;
  sub_822F7AB8(ctx, base());
  EXPECT_EQ(common.count(), 1u);
  EXPECT_EQ(common.calls()[0].u32(4), 0x82873940u);
}

}  // namespace
