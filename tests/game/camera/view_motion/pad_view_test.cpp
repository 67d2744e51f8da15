// The pad-driven view's per-frame update with a double of the pad.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr float kMin = 0.25f, kMax = 2.5f;

struct Pose {
  float q[4];
  float p[3];
};

class PadViewTest : public GuestTest {
 protected:
  PadViewTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820443B4, std::sqrt(2.0f));
    PlaceF32(0x820063D4, 0.5f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x820443A0, 0.01f);
    PlaceF32(0x8202C4D4, 1.5f);
    PlaceF32(0x8200F984, 4.0f);
    PlaceF32(0x820117C0, 0.5f);
    PlaceF32(0x8200F9A8, 3.0f);
    PlaceF32(0x82044CAC, 2.0f);
    PlaceF32(0x82009594, kMin);
    PlaceF32(0x820446B0, kMax);
    PlaceVec3(0x82695670, 0, 1, 0);
    b = Alloc(224);
    pose = Alloc(80);
    entity = Alloc(1024);
    target = Alloc(64);
    PlaceU32(entity + 516, target);
    PlaceU32(b + 176, 0x00000102);  // low byte 2: pad 2
    PlaceU32(b + 184, 5);
    PlaceU32(b + 188, 5);
    PlaceU8(b + 216, 1);
    SetTarget({0, 0, 0, 1}, 0, 0, 0);
    PlaceTransform(b + 32, ReadTransform(target));
  }
  using Rows = std::vector<float>;  // 16 floats
  // The target transform from a quaternion and a position (rows from the textbook formula).
  void SetTarget(const float q[4], float x, float y, float z) {
    PlaceTransform(target, RowsOf(q, x, y, z));
  }
  void SetTarget(std::initializer_list<float> q, float x, float y, float z) {
    const std::vector<float> v(q);
    SetTarget(v.data(), x, y, z);
  }
  static Rows RowsOf(const float q[4], float px, float py, float pz) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    return {float(1 - 2 * (y * y + z * z)),
            float(2 * (x * y + z * w)),
            float(2 * (x * z - y * w)),
            0,
            float(2 * (x * y - z * w)),
            float(1 - 2 * (x * x + z * z)),
            float(2 * (y * z + x * w)),
            0,
            float(2 * (x * z + y * w)),
            float(2 * (y * z - x * w)),
            float(1 - 2 * (x * x + y * y)),
            0,
            px,
            py,
            pz,
            1};
  }
  void PlaceTransform(uint32_t a, const Rows& r) {
    for (int i = 0; i < 16; ++i) PlaceF32(a + 4 * i, r[i]);
  }
  Rows ReadTransform(uint32_t a) const {
    Rows r(16);
    for (int i = 0; i < 16; ++i) r[i] = F32(a + 4 * i);
    return r;
  }
  void PlacePose(const Pose& p, float value = 1.0f) {
    PlaceF32(pose + 16, value);
    for (int i = 0; i < 4; ++i) PlaceF32(pose + 32 + 4 * i, p.q[i]);
    PlaceVec3(pose + 48, p.p[0], p.p[1], p.p[2]);
    PlaceU32(pose + 60, 0x600D);
  }
  Rows PoseRows() const {
    const float q[4] = {F32(pose + 32), F32(pose + 36), F32(pose + 40), F32(pose + 44)};
    return RowsOf(q, F32(pose + 48), F32(pose + 52), F32(pose + 56));
  }
  void ExpectPose(const Rows& expected, float tolerance = 2e-5f) const {
    const Rows got = PoseRows();
    for (int i = 0; i < 15; ++i) {
      if (i % 4 == 3) continue;
      EXPECT_NEAR(got[i], expected[i], tolerance) << i;
    }
  }
  void Run(float dt = 0.5f) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = pose;
    ctx.f1.f64 = dt;
    sub_822DDFA8(ctx, base());
  }
  std::map<uint32_t, float> inputs;
  std::vector<uint32_t> read_inputs;
  uint32_t b = 0, pose = 0, entity = 0, target = 0;
  CallOrder order;
  GuestDouble pad{0x8210B580, order.Recorder("pad", [this](PPCContext& c, uint8_t*) {
                    EXPECT_EQ(c.r3.u32, 0x82846A58u + 360 * 2);
                    read_inputs.push_back(c.r4.u32);
                    const auto it = inputs.find(c.r4.u32);
                    SetFloatResult(c, it == inputs.end() ? 0.0f : it->second);
                  })};
  GuestDouble find{0x8223D0B0, [this](PPCContext& c, uint8_t*) {
                     EXPECT_EQ(c.r3.u32, 0x82AFE6E0u);
                     EXPECT_EQ(c.r4.u32, U32(b + 184));
                     SetResult(c, entity);
                   }};
  std::function<void(PPCContext&, uint8_t*)> on_rebase;
  GuestDouble rebase{0x822DD680, order.Recorder("rebase", [this](PPCContext& c, uint8_t* m) {
                       if (on_rebase) on_rebase(c, m);
                     })};
  GuestDouble orbit_setup{0x822DD180};
};

const Pose kPose{{0.1f, 0.7f, -0.1f, -0.7f}, {3, 4, 5}};  // w negative

TEST_F(PadViewTest, NoInputInFreeFlightWritesBackThePose) {
  PlacePose(kPose);
  Run();
  ExpectPose(RowsOf(kPose.q, 3, 4, 5));
  const float dot = F32(pose + 32) * kPose.q[0] + F32(pose + 36) * kPose.q[1] +
                    F32(pose + 40) * kPose.q[2] + F32(pose + 44) * kPose.q[3];
  EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
  EXPECT_EQ(U32(pose + 60), 0x600Du);
  EXPECT_EQ(F32(pose + 16), 1.0f);
  EXPECT_EQ(rebase.count(), 0u);
  EXPECT_EQ(read_inputs, (std::vector<uint32_t>{25, 24, 27, 26, 23, 22, 14, 15}));
  EXPECT_EQ(pad.calls()[5].u32(5), 1u);
  EXPECT_EQ(pad.calls()[4].u32(5), 0u);
}

TEST_F(PadViewTest, RigidFollowCarriesTheViewWithTheTarget) {
  PlaceU32(b + 196, 1);
  PlacePose(kPose);
  Run();  // a target that stays where it was
  ExpectPose(RowsOf(kPose.q, 3, 4, 5));

  // The target turns a quarter about y and moves to (10, 0, 0): the view point (3, 4, 5) in the
  // target's frame turns to (5, 4, -3) and moves with it.
  const float h = std::sqrt(0.5f);
  SetTarget({0, h, 0, h}, 10, 0, 0);
  Run();
  const Rows turn = RowsOf(std::vector<float>{0, h, 0, h}.data(), 10, 0, 0);
  const Rows before = RowsOf(kPose.q, 3, 4, 5);
  Rows expected(16, 0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = i == 3 ? turn[12 + j] : 0;
      for (int m = 0; m < 3; ++m) s += before[4 * i + m] * turn[4 * m + j];
      expected[4 * i + j] = float(s);
    }
  ExpectPose(expected);
  EXPECT_NEAR(F32(pose + 48), 15.0f, 1e-5f);
  EXPECT_NEAR(F32(pose + 56), -3.0f, 1e-5f);
  EXPECT_EQ(ReadTransform(b + 32), ReadTransform(target));
}

TEST_F(PadViewTest, PositionFollowMovesByTheDisplacementAndKeepsOrientation) {
  PlaceU32(b + 196, 2);
  PlacePose(kPose);
  const float h = std::sqrt(0.5f);
  SetTarget({0, h, 0, h}, 1, 2, -3);
  Run();
  ExpectPose(RowsOf(kPose.q, 4, 6, 2));
}

TEST_F(PadViewTest, ViewValueStepsAndStopsAtItsLimits) {
  const struct {
    const char* name;
    float value, step, expected;
  } cases[] = {
      {"inside", 1.0f, 0.5f, 0.5f},
      {"stops at the lower limit", 0.5f, 0.375f, kMin},
      {"stops at the upper limit", 2.0f, -1.0f, kMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlacePose(kPose, c.value);
    inputs = {{23, 1.0f}, {27, c.step}};  // the pitch input with the shift held
    Run();
    EXPECT_EQ(F32(pose + 16), c.expected);
    ExpectPose(RowsOf(kPose.q, 3, 4, 5));  // no pitch turn while shifted
  }
}

TEST_F(PadViewTest, PressesSwitchModesInOrder) {
  const struct {
    const char* name;
    uint32_t from;
    bool orbit, follow;
    uint32_t to;
    size_t setups;
  } cases[] = {
      {"free to orbit", 0, true, false, 3, 1},
      {"orbit back to free", 3, true, false, 0, 0},
      {"rigid to orbit", 1, true, false, 3, 1},
      {"free to position", 0, false, true, 2, 0},
      {"position to rigid", 2, false, true, 1, 0},
      {"orbit to position", 3, false, true, 2, 0},
      {"both: orbit, then position", 0, true, true, 2, 1},
  };
  PlacePose(kPose);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = orbit_setup.count();
    PlaceU32(b + 196, c.from);
    inputs = {{14, c.orbit ? 1.0f : 0.0f}, {15, c.follow ? 1.0f : 0.0f}};
    Run();
    EXPECT_EQ(U32(b + 196), c.to);
    EXPECT_EQ(orbit_setup.count() - before, c.setups);
  }
  // Input 22 toggles the world-orbit flag.
  inputs = {{22, 1.0f}};
  Run();
  EXPECT_EQ(U8(b + 218), 1);
  Run();
  EXPECT_EQ(U8(b + 218), 0);
}

TEST_F(PadViewTest, ATargetChangeRebasesOnceBeforeThePadIsRead) {
  PlacePose(kPose);
  PlaceU32(b + 184, 7);
  on_rebase = [this](PPCContext& c, uint8_t* m) {
    EXPECT_EQ(c.r3.u32, b);
    EXPECT_EQ(c.r4.u32, 7u);
    EXPECT_EQ(c.r5.u32, pose);
    EXPECT_EQ(static_cast<float>(c.f1.f64), 0.5f);
    rex::StoreU32(m, b + 188, 7);  // the re-basing records the new target
  };
  Run();
  Run();
  ASSERT_EQ(order.names.size(), 17u);
  EXPECT_EQ(order.names[0], "rebase");
  for (size_t i = 1; i < order.names.size(); ++i) EXPECT_EQ(order.names[i], "pad") << i;
}

TEST_F(PadViewTest, FreeFlightMovesAlongTheViewAxes) {
  // Identity view at the origin: forward input moves along z by Kf * a * dt, the shifted
  // forward input along y by a' * dt * Ku.
  const Pose identity{{0, 0, 0, 1}, {0, 0, 0}};
  PlacePose(identity);
  inputs = {{25, 0.5f}};
  Run(0.5f);
  ExpectPose(RowsOf(identity.q, 0, 0, 1.0f));
  PlacePose(identity);
  inputs = {{23, 1.0f}, {25, 0.5f}};
  Run(0.5f);
  ExpectPose(RowsOf(identity.q, 0, 0.75f, 0));
  // With the roll input held too the climb is suppressed.
  PlacePose(identity);
  inputs = {{23, 1.0f}, {25, 0.5f}, {24, 0.5f}};
  Run(0.5f);
  EXPECT_NEAR(F32(pose + 52), 0.0f, 1e-6f);
}

TEST_F(PadViewTest, OrbitStandsBackFromTheTargetAlongItsAxis) {
  // Target at (1, 2, 3) with identity rows; no angles: the view stands the distance back along
  // the target's z axis. The steered orbit's distance takes the forward input raw (no dt); the
  // automatic orbit ignores it and advances its own angle.
  const struct {
    const char* name;
    uint8_t automatic;
    float forward, distance, angle;
  } cases[] = {
      {"steered", 0, 2.0f, 8.0f, 0.0f},
      {"automatic", 1, 2.0f, 10.0f, 1.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetTarget({0, 0, 0, 1}, 1, 2, 3);
    PlacePose(kPose);
    PlaceU32(b + 196, 3);
    PlaceU8(b + 217, c.automatic);
    PlaceF32(b + 160, 10.0f);
    for (uint32_t o : {164u, 168u, 172u}) PlaceF32(b + o, 0.0f);
    PlaceF32(0x8202C4D4, 1.5f);
    PlaceF32(0x820443A0, 0.0f);  // angles turn by nothing
    inputs = {{25, c.forward}};
    Run();
    EXPECT_EQ(F32(b + 160), c.distance);
    EXPECT_EQ(F32(b + 168), c.angle);
    const float identity[4] = {0, 0, 0, 1};
    ExpectPose(RowsOf(identity, 1, 2, 3 - c.distance));
  }
}

}  // namespace
