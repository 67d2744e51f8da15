// Element effect instances: creation under the mask and thresholds, the frame handed to each
// instance every frame, and the release of finished instances.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kContext = 0x827A7DD0;
constexpr uint32_t kTemplateFunction = 0x82400900;

class ElementEffectsTest : public GuestTest {
 protected:
  ElementEffectsTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200D5F0, 10.0f);  // threshold A
    PlaceF32(0x8200DB70, 20.0f);  // threshold B
    PlaceF32(0x82010C98, 0.5f);   // axis test
    PlaceF64(0x8200ED20, 0.5);
    PlaceF64(0x8200ED18, 1.0);
    PlaceVec3(0x8268E620, 1, 0, 0);  // axis below the test value
    PlaceVec3(0x8268E610, 0, 0, 1);
    object = Alloc(2672);
    model = Alloc(160);
    definition = Alloc(8704);
    aux = Alloc(13024);
    elements = Alloc(48 * 12);
    const uint32_t table = Alloc(64);
    PlaceU32(object, table);
    PlaceU32(table + 40, kTemplateFunction);
    PlaceU32(object + 2660, model);
    PlaceU32(object + 2664, aux);
    PlaceU32(model + 128, definition);
    PlaceU32(definition + 8640, elements);
    // Identity frame at (1, 2, 3).
    PlaceVec3(model, 1, 0, 0);
    PlaceVec3(model + 16, 0, 1, 0);
    PlaceVec3(model + 32, 0, 0, 1);
    PlaceVec3(model + 48, 1, 2, 3);
    PlaceF32(model + 148, 5.0f);
    PlaceF32(aux + 2668, 5.0f);
    // Element 0: point (1, 0, 0), direction (0, 0, 1); element 1: origin, direction (0, 2, 0).
    PlaceVec3(elements, 1, 0, 0);
    PlaceVec3(elements + 16, 0, 0, 1);
    PlaceVec3(elements + 48 + 16, 0, 2, 0);
  }
  void Run(uint8_t n, uint8_t mask) {
    PlaceU8(definition + 8679, n);
    PlaceU8(aux + 12894, mask);
    ctx.r3.u64 = kContext;
    ctx.r4.u64 = object;
    ctx.f2.f64 = 0.625;
    sub_820C9CC0(ctx, base());
  }
  uint32_t Handle(uint32_t j) const { return U32(aux + 12972 + 4 * j); }
  uint16_t Created() const { return U16(aux + 13012); }

  uint32_t object = 0, model = 0, definition = 0, aux = 0, elements = 0;
  uint32_t request = 0x5100, next_handle = 0xA0;
  std::map<uint32_t, uint8_t> finished_handles;
  std::vector<std::vector<float>> matrices;
  GuestDouble template_of{kTemplateFunction, [](PPCContext& c, uint8_t*) { SetResult(c, 0x7700); }};
  GuestDouble request_of{0x820B1C08, [this](PPCContext& c, uint8_t*) { SetResult(c, request); }};
  GuestDouble create{0x821834C8, [this](PPCContext& c, uint8_t*) { SetResult(c, next_handle++); }};
  GuestDouble finished{0x8216E4B0, [this](PPCContext& c, uint8_t*) {
                         SetResult(c, 0xFFFFFF00u | finished_handles[c.r3.u32]);
                       }};
  GuestDouble release{0x82184AF0};
  GuestDouble place{0x8216E4A0, [this](PPCContext& c, uint8_t* b) {
                      std::vector<float> m;
                      for (uint32_t i = 0; i < 16; ++i)
                        m.push_back(rex::LoadF32(b, c.r4.u32 + 4 * i));
                      matrices.push_back(m);
                    }};
};

TEST_F(ElementEffectsTest, CreatesInstancesIntoReversedSlotsAndHandsThemTheirFrames) {
  Run(2, 0x30);
  ASSERT_EQ(request_of.count(), 2u);
  EXPECT_EQ(template_of.calls()[0].u32(3), object);
  EXPECT_EQ(request_of.calls()[0].u32(3), kContext);
  EXPECT_EQ(request_of.calls()[0].u32(4), 0x7700u);
  EXPECT_EQ(request_of.calls()[0].f[1], 0.625);
  EXPECT_EQ(create.calls()[0].u32(3), request);
  EXPECT_EQ(create.calls()[0].u32(4), 0u);
  EXPECT_EQ(Handle(1), 0xA0u) << "element 0 uses the last slot";
  EXPECT_EQ(Handle(0), 0xA1u);
  EXPECT_EQ(Created(), 3u);
  ASSERT_EQ(matrices.size(), 2u);
  EXPECT_EQ(place.calls()[0].u32(3), 0xA0u);
  // Element 0: direction along z picks the low axis (1, 0, 0); element 1: direction (0, 2, 0)
  // picks (0, 0, 1), and its side axes (2, 0, 0) and (0, 0, -4) come out normalised.
  const std::vector<float> first = {0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 2, 2, 3, 1};
  const std::vector<float> second = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, 1, 2, 3, 1};
  EXPECT_EQ(matrices[0], first);
  for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(matrices[1][i], second[i], 1e-6) << i;
}

TEST_F(ElementEffectsTest, CreationNeedsTheMaskBitBothThresholdsAndAClearCreatedBit) {
  struct Case {
    const char* what;
    uint8_t mask;
    float model_value, aux_value;
    uint16_t created;
    uint32_t request;
    bool handle, created_after;
  };
  const Case cases[] = {
      {"created", 0x10, 5, 5, 0, 0x5100, true, true},
      {"mask bit clear", 0x20, 5, 5, 0, 0x5100, false, false},
      {"model value at threshold", 0x10, 10, 5, 0, 0x5100, false, false},
      {"aux value at threshold", 0x10, 5, 20, 0, 0x5100, false, false},
      {"model value NaN", 0x10, std::nanf(""), 5, 0, 0x5100, false, false},
      {"already created once", 0x10, 5, 5, 1, 0x5100, false, true},
      {"no request", 0x10, 5, 5, 0, 0, false, false},
  };
  for (const Case& k : cases) {
    PlaceU32(aux + 12972, 0);
    PlaceU16(aux + 13012, k.created);
    PlaceF32(model + 148, k.model_value);
    PlaceF32(aux + 2668, k.aux_value);
    request = k.request;
    Run(1, k.mask);
    EXPECT_EQ(Handle(0) != 0, k.handle) << k.what;
    EXPECT_EQ((Created() & 1) != 0, k.created_after) << k.what;
  }
}

TEST_F(ElementEffectsTest, AZeroInstanceStillMarksTheElementCreated) {
  next_handle = 0;
  Run(1, 0x10);
  EXPECT_EQ(Handle(0), 0u);
  EXPECT_EQ(Created(), 1u);
  EXPECT_EQ(finished.count(), 0u);
}

TEST_F(ElementEffectsTest, InstancesMoveWithoutTheirMaskBitUntilTheyFinish) {
  PlaceU32(aux + 12972, 0xB0);  // element 1's slot
  PlaceU32(aux + 12976, 0xB1);  // element 0's slot
  PlaceU16(aux + 13012, 3);
  finished_handles[0xB0] = 1;
  Run(2, 0x00);
  EXPECT_EQ(request_of.count(), 0u);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.calls()[0].u32(3), 0xB0u);
  EXPECT_EQ(Handle(0), 0u);
  EXPECT_EQ(Handle(1), 0xB1u);
  EXPECT_EQ(Created(), 3u) << "a finished element is not re-armed";
  ASSERT_EQ(place.count(), 1u);
  EXPECT_EQ(place.calls()[0].u32(3), 0xB1u);
}

TEST_F(ElementEffectsTest, ElementsPastTheFourthOrPastTheSlotsCreateNothing) {
  // Six elements: elements 4 and 5 (slots 1 and 0) have no mask bit, but a present instance
  // is still moved.
  PlaceU32(aux + 12972, 0xC0);
  Run(6, 0xFF);
  EXPECT_EQ(request_of.count(), 4u);
  EXPECT_EQ(Handle(1), 0u);
  EXPECT_EQ(Created(), 0x3C);
  EXPECT_EQ(place.calls().back().u32(3), 0xC0u);

  // Twelve elements: elements 0 and 1 would need slots 11 and 10, past the ten handle slots;
  // the created bits and what follows them are left alone.
  PlaceU16(aux + 13012, 0);
  for (uint32_t j = 0; j < 10; ++j) PlaceU32(aux + 12972 + 4 * j, 0);
  PlaceU32(aux + 13016, 0x12345678);
  Run(12, 0x30);
  EXPECT_EQ(Created(), 0u);
  EXPECT_EQ(U32(aux + 13016), 0x12345678u);
}

}  // namespace
