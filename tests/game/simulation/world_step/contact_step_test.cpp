// The contact step of a body and the three per-body steps around it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kOwnCheck = 0x82400800;  // slot 5 of the test bodies' class table

class ContactStepTest : public GuestTest {
 protected:
  ContactStepTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200F9C0, 0.0);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200F980, 0.5f);
    PlaceF32(0x820117C8, 0.25f);
    PlaceF32(0x8200D098, 2.0f);
    PlaceF32(0x82029FA4, 1.0f);
    PlaceF32(0x82010CBC, 0.75f);
    PlaceF32(0x8203BEE4, 0.25f);
    PlaceF32(0x8200FD88, 0.125f);
    PlaceF32(0x8200F9B8, -100.0f);  // no rest test unless a case lowers it
    PlaceF32(0x8203F228, 0.5f);
    PlaceF32(0x825F9454, 2.0f);
    PlaceF32(0x825F9218, 1.0f);
    PlaceF32(0x825F9210, 1.0f);
    PlaceU8(0x825E8B06, 0);
    body = Alloc(20480);
    const uint32_t table = Alloc(64), transform = Alloc(64);
    PlaceU32(body, table);
    PlaceU32(table + 20, kOwnCheck);
    PlaceU32(body + 516, transform);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int k = 0; k < 16; ++k) PlaceF32(transform + 4 * k, identity[k]);
    source = Alloc(64);
    PlaceU32(body + 512, source);
    PlaceU32(source, 1);
    state = Alloc(4096);
    PlaceU32(body + 2664, state);
    PlaceU8(body + 624, 4);
    PlaceU8(body + 599, 0);
    PlaceF32(body + 496, 2.0f);
    PlaceF32(body + 504, 3.0f);
    PlaceVec3(body + 304, 1, 1, 1);
    PlaceU8(body + 604, 0);
  }
  // The contact query finds a contact at (1, 0, 0) with normal (0, 1, 0) and correction
  // (0, 0.5, 0), surface `surface`.
  void Contact(bool found, uint8_t surface = 0) {
    query_.reset();
    query_ = std::make_unique<GuestDouble>(0x8228A740, [=](PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, c.r3.u32 + 176, 1.0f);
      rex::StoreF32(b, c.r3.u32 + 196, 1.0f);
      rex::StoreF32(b, c.r3.u32 + 212, 0.5f);
      rex::StoreU16(b, c.r3.u32 + 224, surface);
      SetResult(c, found);
    });
  }
  // The body's point velocity at the contact: (3, -4, 0); the impulse routine answers r and
  // the direction D = (0, r, 0).
  void Response(double r) {
    impulse_.reset();
    impulse_ = std::make_unique<GuestDouble>(0x822357D0, [r](PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, c.r8.u32, 0);
      rex::StoreF32(b, c.r8.u32 + 4, static_cast<float>(r));
      rex::StoreF32(b, c.r8.u32 + 8, 0);
      SetFloatResult(c, r);
    });
  }
  void Step() {
    ctx.r3.u64 = body;
    sub_82291188(ctx, base());
  }
  uint32_t body, source, state;
  std::unique_ptr<GuestDouble> query_, impulse_;
  GuestDouble own_{kOwnCheck, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble velocity_{0x820A5CE0, [](PPCContext& c, uint8_t* b) {
                          rex::StoreF32(b, c.r3.u32, 3);
                          rex::StoreF32(b, c.r3.u32 + 4, -4);
                          rex::StoreF32(b, c.r3.u32 + 8, 0);
                        }};
  std::vector<std::vector<float>> forces_;
  GuestDouble normal_{
      0x8224E158, [this](PPCContext& c, uint8_t* b) {
        EXPECT_EQ(c.r6.u32, 30u);
        forces_.push_back({rex::LoadF32(b, c.r5.u32), rex::LoadF32(b, c.r5.u32 + 4)});
      }};
  std::vector<std::vector<float>> slides_;
  GuestDouble slide_{
      0x8226AD58, [this](PPCContext& c, uint8_t* b) {
        EXPECT_EQ(c.r6.u32, 29u);
        slides_.push_back({rex::LoadF32(b, c.r5.u32), rex::LoadF32(b, c.r5.u32 + 4)});
      }};
};

TEST_F(ContactStepTest, NoContactSourcesOrNoContactLeavesTheBodyAsItWas) {
  for (uint32_t count : {0u, 0x80000000u}) {
    PlaceU32(source, count);
    Contact(true);
    Step();
    EXPECT_EQ(query_->count(), 0u);
    EXPECT_EQ(U8(body + 601), 0);
    EXPECT_EQ(U32(body + 408), 0u);
    EXPECT_EQ(F32(body + 304), 1.0f);
  }
  PlaceU32(source, 1);
  Contact(false);
  Step();
  EXPECT_EQ(own_.count(), 0u);
  EXPECT_EQ(F32(body + 404), 0.0f);
  EXPECT_TRUE(forces_.empty());
}

TEST_F(ContactStepTest, SurfaceThirtyEightCallsTheWorldOnce) {
  GuestDouble world(0x822468E0);
  Response(1.0);
  Contact(true, 38);
  Step();
  EXPECT_EQ(world.count(), 1u);
  EXPECT_EQ(world.calls()[0].u32(4), source);
  EXPECT_EQ(U8(body + 601), 0);
  EXPECT_TRUE(forces_.empty());
  Step();
  EXPECT_EQ(world.count(), 1u);
  EXPECT_EQ(U8(body + 601), 1);
  EXPECT_EQ(forces_.size(), 1u);
}

TEST_F(ContactStepTest, NormalForceIsScaledOnlyForAFullResponse) {
  struct Case {
    const char* what;
    int8_t kind;
    uint8_t held;
    double r;
    float force_y, value;
  } cases[] = {
      {"exactly zero: no force", 4, 1, 0.0, -1, 0.0f},
      {"kind 0 unscaled", 0, 1, 3.0, 3.0f, 3.0f},
      {"not held unscaled", 4, 0, 3.0, 3.0f, 3.0f},
      // r' = 6, D' = 12 * ... : k = 0.5 gives g = 0.5^16 * 0.5 + 0.25.
      {"full response", 4, 1, 3.0, 6.0f * (0.25f + 0.5f * 0x1p-16f),
       6.0f * (0.25f + 0.5f * 0x1p-16f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    forces_.clear();
    PlaceU8(body + 624, static_cast<uint8_t>(c.kind));
    PlaceU8(body + 599, c.held);
    PlaceVec3(body + 304, 1, 1, 1);
    Contact(true);
    Response(c.r);
    GuestDouble strength(0x82234C70, [](PPCContext& x, uint8_t*) { SetFloatResult(x, 7.0); });
    std::vector<float> pb;
    GuestDouble state_step(0x82290E58, [&](PPCContext& x, uint8_t* b) {
      for (uint32_t k = 0; k < 48; k += 4) pb.push_back(rex::LoadF32(b, x.r4.u32 + k));
      // The answer point: the probe point raised by 0.25.
      rex::StoreF32(b, x.r4.u32 + 48, rex::LoadF32(b, x.r4.u32));
      rex::StoreF32(b, x.r4.u32 + 52, rex::LoadF32(b, x.r4.u32 + 4) + 0.25f);
      rex::StoreF32(b, x.r4.u32 + 56, rex::LoadF32(b, x.r4.u32 + 8));
      SetFloatResult(x, 0.5);
    });
    Step();
    EXPECT_EQ(F32(body + 404), c.value);
    if (c.force_y < 0) {
      EXPECT_TRUE(forces_.empty());
      EXPECT_EQ(U8(body + 602), 0);
    } else {
      ASSERT_EQ(forces_.size(), 1u);
      EXPECT_EQ(forces_[0][1], c.force_y);
      EXPECT_EQ(U8(body + 602), 1);
    }
    const bool full = std::string(c.what) == "full response";
    ASSERT_EQ(state_step.count(), full ? 1u : 0u);
    if (full) {
      EXPECT_EQ(state_step.calls()[0].u32(3), state + 2048);
      EXPECT_EQ(pb[1], -0.5f);  // contact point minus V
      EXPECT_EQ(pb[5], 1.0f);   // the normal
      EXPECT_EQ(pb[8], 7.0f);   // m
      EXPECT_EQ(pb[9], 6.0f);   // r'
      // e = (0, -0.25, 0): p = 0.25 below s = 0.25? s = 0.5 * |V| = 0.25: q = s = 0.25; then V.
      EXPECT_FLOAT_EQ(F32(body + 308), 1.0f - 0.25f + 0.5f);
    } else {
      EXPECT_FLOAT_EQ(F32(body + 308), 1.5f);
    }
    EXPECT_EQ(U32(body + 408), 1u);
    EXPECT_EQ(F32(body + 388), 0.5f);
  }
}

TEST_F(ContactStepTest, SlidingIsPushedOrDampedByKind) {
  // Velocity (3, -4, 0) on normal (0, 1, 0): sliding T0 = (3, 0, 0), T = (6, 0, 0).
  struct Case {
    int8_t kind;
    float least;
    bool pushed;
    float push_x;
    float damping;
  } cases[] = {
      {1, 1.0f, true, 6.0f * 2.0f, 1.0f},  // |T0| = 3 caps to 1: k = 2
      {4, 1.0f, true, 6.0f, 1.0f},         {4, 100.0f, false, 0, 0.125f},
      {7, 100.0f, false, 0, 0.75f * 0.5f}, {8, 100.0f, false, 0, 0.25f * 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.kind} * 1000 + c.least);
    slides_.clear();
    PlaceU8(body + 624, static_cast<uint8_t>(c.kind));
    PlaceF32(0x825F9218, c.least);
    PlaceF32(body + 188, 8.0f);
    Contact(true);
    Response(0.0);
    Step();
    ASSERT_EQ(slides_.size(), c.pushed ? 1u : 0u);
    if (c.pushed) {
      EXPECT_EQ(slides_[0][0], c.push_x);
    }
    EXPECT_EQ(F32(body + 188), 8.0f * c.damping);
  }
}

TEST_F(ContactStepTest, AStillBodyOffAxisComesToRest) {
  PlaceF32(0x8200F9B8, 10.0f);
  PlaceF32(body + 188, 0.25f);
  PlaceVec3(body + 208, 0.5f, 0, 0);
  PlaceU8(body + 624, 8);
  PlaceF32(0x825F9218, 100.0f);
  struct Case {
    float spin_limit;
    uint8_t rest;
  } cases[] = {{1.0f, 1}, {0.25f, 0}};
  for (const Case& c : cases) {
    PlaceF32(0x825F9210, c.spin_limit);
    PlaceU8(body + 597, 0);
    PlaceF32(body + 188, 0.25f);
    Contact(true);
    Response(0.0);
    Step();
    EXPECT_EQ(U8(body + 597), c.rest);
  }
}

// The steps around the contact step.
class BodyStepsTest : public ContactStepTest {
 protected:
  BodyStepsTest() {
    PlaceU32(0x82D2AE48, 10);
    PlaceU32(0x82AB6F8C, 3);
    PlaceU32(0x82AB6F98, 1);  // D = 6: runs for staggers 2 and 6
    const uint32_t transform = U32(body + 516);
    PlaceVec3(transform + 48, 5, 0, 0);
    own_entries = Alloc(64 * 16);
    own_codes = Alloc(64);
    PlaceU32(source + 4, own_entries);
    PlaceU32(source + 8, own_codes);
  }
  uint32_t own_entries, own_codes;
};

TEST_F(BodyStepsTest, CachedQueryStepRunsOneFrameInFourAndCopiesSmallResults) {
  struct Case {
    uint32_t stagger;
    uint8_t wake;
    uint32_t found;
    bool runs, copied;
  } cases[] = {{3, 0, 2, false, false}, {2, 0, 2, true, true}, {1, 1, 13, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stagger);
    PlaceU8(body + 1904, c.wake);
    PlaceU16(body + 656, 0xFFFF);
    PlaceU8(body + 625, 0xFF);
    PlaceU32(source, 7);
    PlaceF32(body + 460, 1.0f);
    PlaceF32(0x825F8DD0, 2.0f);
    const uint32_t found = c.found;
    GuestDouble query(0x82256058, [=](PPCContext& x, uint8_t* b) {
      EXPECT_EQ(rex::LoadU32(b, x.r3.u32 + 512), 0x82AAB030u);
      EXPECT_EQ(rex::LoadF32(b, x.r4.u32 + 12), 3.0f);
      rex::StoreU32(b, 0x82AAB030, found);
      rex::StoreU16(b, 0x82AAB030 + 6160, 0x1234);
      rex::StoreU8(b, x.r3.u32 + 625, 2);
    });
    GuestDouble contact(0x82291188);
    ctx.r3.u64 = body;
    ctx.r4.u64 = c.stagger;
    sub_82292C70(ctx, base());
    EXPECT_EQ(query.count(), c.runs ? 1u : 0u);
    EXPECT_EQ(U32(body + 512), source);
    if (!c.runs) continue;
    EXPECT_EQ(contact.count(), 1u);
    EXPECT_EQ(F32(body + 1484), 3.0f);
    EXPECT_EQ(F32(body + 460), 1.0f);
    EXPECT_EQ(F32(body + 1472), 5.0f);
    EXPECT_EQ(U32(source), c.copied ? 2u : 7u);
    if (c.copied) {
      EXPECT_EQ(U16(own_codes), 0x1234u);
    }
    EXPECT_EQ(F32(body + 240), 0.0f);  // sums cleared on entering a region
  }
}

TEST_F(BodyStepsTest, HeldStepAddsThePlayersEntriesUpToCapacity) {
  struct Case {
    uint32_t count_before;
    uint32_t count_after;
  } cases[] = {{1, 4}, {4, 4}};
  for (const Case& c : cases) {
    GuestDouble held_check(0x82400900, [](PPCContext& x, uint8_t*) { SetResult(x, 1); });
    PlaceU32(U32(body) + 48, 0x82400900);
    PlaceU8(body + 599, 1);
    PlaceU8(body + 6336, 0);
    PlaceU8(body + 624, 1);
    PlaceU8(body + 636, 4);
    PlaceU32(body + 24192, 2);
    PlaceU32(body + 24200, 5);
    PlaceU32(source, c.count_before);
    PlaceU32(body + 14784, 0xE1E1E1E1);
    const uint32_t holder = Alloc(256), model = Alloc(16);
    PlaceU32(body + 2660, holder);
    PlaceU32(holder + 128, model);
    PlaceU8(model + 8, 0);
    PlaceU8(body + 4378, 0);
    GuestDouble contact(0x82291188);
    ctx.r3.u64 = body;
    sub_82293548(ctx, base());
    EXPECT_EQ(U32(source), c.count_after);
    if (c.count_before < 4) {
      EXPECT_EQ(U32(own_entries + 64 * c.count_before), 0xE1E1E1E1u);
      EXPECT_EQ(U16(own_codes + 2 * c.count_before), 0x21u);
    }
    EXPECT_EQ(contact.count(), 1u);
  }
}

}  // namespace
