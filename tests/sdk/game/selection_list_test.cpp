// The selection list's forward step: the gate, the entry step that recycles the first visible
// slot for the key after the last one (ring position modulo the key count), the variant step
// that wraps, the online cases, and the refresh after every step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using Names = std::vector<std::string>;

constexpr uint32_t kList = 0x825E5600, kArg = kList + 160;
constexpr uint32_t kEnabled = 0x825E686B, kOnline = 0x82AA3382, kHolder = 0x82A52F78;
constexpr uint32_t kZero = 0x82000B30, kFrameClock = 0x828465E0 + 128;
constexpr uint64_t kKeys[5] = {0xA000000000000001ull, 0xA000000000000002ull, 0xA000000000000003ull,
                               0xA000000000000004ull, 0xA000000000000005ull};
// List fields.
constexpr uint32_t kMode = 0, kKey = 544, kVariant = 624, kIndex = 625, kNotLoaded = 640,
                   kBusy = 641, kBlocker = 644, kIndexCopy = 1041, kVariantCount = 1043,
                   kAvailable = 1044, kHasVariants = 1045, kRing = 1048, kTable = 2256,
                   kCount = 4484, kTime = 4688, kCurrent = 4696, kFirst = 4700, kReleased = 4704,
                   kOnlineMode = 4792;

class SelectionStepTest : public GuestTest {
 protected:
  SelectionStepTest() {
    for (uint32_t i = 0; i < 4800; ++i) PlaceU8(kList + i, 0xA5);
    PlaceU32(kList + kMode, 1);
    PlaceU8(kList + kBusy, 0);
    PlaceU32(kList + kBlocker, 0x55);
    PlaceU32(kList + kOnlineMode, 1);
    PlaceU32(kList + kCount, 5);
    for (uint32_t i = 0; i < 5; ++i) PlaceU64(kList + kRing + 8 * i, kKeys[i]);
    PlaceU8(kEnabled, 1);
    PlaceU8(kOnline, 0);
    PlaceU32(kHolder, 0);
    PlaceF32(kZero, 0.25f);
    PlaceF32(kFrameClock, 12.5f);
    e0 = Alloc(256);
    // Visible slots a -> b -> c -> a, showing ring positions 2, 3 and 4; a is the first visible
    // slot and b the current one.
    for (uint32_t& s : slots) s = Alloc(32);
    for (uint32_t i = 0; i < 3; ++i) {
      const uint32_t s = slots[i];
      PlaceU64(s, kKeys[2 + i]);
      PlaceU32(s + 8, 2 + i);
      PlaceU32(s + 12, 0);
      PlaceU32(s + 16, slots[(i + 2) % 3]);
      PlaceU32(s + 20, slots[(i + 1) % 3]);
      PlaceU32(s + 24, 0x40700000 + i);
      PlaceU8(s + 28, 1);
    }
    PlaceU32(kList + kFirst, slots[0]);
    PlaceU32(kList + kCurrent, slots[1]);
    PlaceU8(kList + kIndex, 3);
  }
  void PlaceU64(uint32_t a, uint64_t v) {
    PlaceU32(a, static_cast<uint32_t>(v >> 32));
    PlaceU32(a + 4, static_cast<uint32_t>(v));
  }
  uint64_t U64(uint32_t a) const { return (uint64_t{U32(a)} << 32) | U32(a + 4); }
  void Step() { rex::ppc::Call(ctx, base(), sub_820E9318, kArg); }

  uint32_t e0 = 0;
  uint32_t slots[3] = {};
  uint32_t gate_answer = 1, variant_answer = 2, availability_answer = 0, variants = 3;
  CallOrder order;
  GuestDouble gate{0x820C6CF0, order.Recorder("gate", [this](PPCContext& c, uint8_t*) {
                     SetResult(c, gate_answer);
                   })};
  GuestDouble entry{0x8232DA90,
                    order.Recorder("e0", [this](PPCContext& c, uint8_t*) { SetResult(c, e0); })};
  GuestDouble release{0x821019E8, order.Recorder("release")};
  GuestDouble fill{0x820BBFA8, order.Recorder("fill")};
  GuestDouble drop{0x8210D230, order.Recorder("drop")};
  GuestDouble shown{0x820D3040, order.Recorder("shown")};
  GuestDouble sound{0x822C5960, order.Recorder("sound")};
  GuestDouble variant{0x822D28E0, order.Recorder("variant", [this](PPCContext& c, uint8_t*) {
                        SetResult(c, variant_answer);
                      })};
  GuestDouble loaded{0x820AD010, order.Recorder("loaded")};
  GuestDouble unloaded{0x820AD8F0, order.Recorder("unloaded")};
  GuestDouble available{0x820FCA90, order.Recorder("available", [this](PPCContext& c, uint8_t*) {
                          SetResult(c, availability_answer);
                        })};
  GuestDouble count{0x82142F10, order.Recorder("count", [this](PPCContext& c, uint8_t*) {
                      SetResult(c, 0xFF00 | variants);
                    })};
  GuestDouble refresh{0x820C6DE8, order.Recorder("refresh")};
};

// The gate stops the step before anything runs: steps disabled, the list busy, no controller
// for the second player, or an online blocker.
TEST_F(SelectionStepTest, GateStopsEverything) {
  struct Case {
    const char* name;
    uint8_t enabled, busy, online;
    uint32_t gate;
    Names calls;
  };
  const Case cases[] = {
      {"disabled", 0, 0, 0, 1, {}},
      {"busy", 1, 1, 0, 1, {}},
      {"no controller", 1, 0, 0, 0, {"gate"}},
      {"online blocker", 1, 0, 1, 1, {"gate", "e0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    order.names.clear();
    PlaceU8(kEnabled, c.enabled);
    PlaceU8(kList + kBusy, c.busy);
    PlaceU8(kOnline, c.online);
    gate_answer = c.gate;
    Step();
    EXPECT_EQ(order.names, c.calls);
    EXPECT_EQ(U8(kList + kIndex), 3);
    EXPECT_EQ(U32(kList + kFirst), slots[0]);
    EXPECT_EQ(U8(kList + kHasVariants), 0xA5);
  }
  EXPECT_EQ(gate.calls()[0].u32(3), kArg);
}

// From entry 3 of 5: the first visible slot a is refilled with ring position (4 + 1) mod 5 = 0,
// releasing its unloaded resource and dropping its object; c becomes the current slot.
TEST_F(SelectionStepTest, EntryStepRefillsTheFirstVisibleSlot) {
  PlaceU8(slots[0] + 28, 0);
  PlaceU32(slots[0] + 12, 0x1234);
  Step();
  EXPECT_EQ(order.names, (Names{"gate", "e0", "release", "fill", "drop", "shown", "sound",
                                "variant", "loaded", "available", "refresh", "count", "count"}));
  const uint32_t a = slots[0], c = slots[2];
  EXPECT_EQ(entry.calls()[0].u32(3), 0x82AB6F80u);
  EXPECT_EQ(entry.calls()[0].u32(4), 0u);
  EXPECT_EQ(F32(kList + kTime), 12.5f);
  EXPECT_EQ(release.calls()[0].u32(3), kList + kTable);
  EXPECT_EQ(release.calls()[0].u32(4), 0x1234u);
  EXPECT_EQ(U32(kList + kReleased), 0u);
  EXPECT_EQ(U64(a), kKeys[0]);
  EXPECT_EQ(U32(a + 8), 0u);
  EXPECT_EQ(U32(a + 12), 0u);
  EXPECT_EQ(U8(a + 28), 0);
  EXPECT_EQ(U32(a + 24), 0u);
  EXPECT_EQ(fill.calls()[0].u32(3), kList + kRing);
  EXPECT_EQ(fill.calls()[0].u32(4), a);
  EXPECT_EQ(drop.calls()[0].u32(3), 0x825EACE8u);
  EXPECT_EQ(drop.calls()[0].u32(4), 1u);
  EXPECT_EQ(U32(kList + kCurrent), c);
  EXPECT_EQ(U32(kList + kFirst), slots[1]);
  EXPECT_EQ(shown.calls()[0].u32(3), kList + kRing);
  EXPECT_EQ(sound.calls()[0].u32(3), 0x82686BD0u);
  EXPECT_EQ(sound.calls()[0].u32(4), 55u);
  EXPECT_EQ(sound.calls()[0].f[1], 0.25);
  EXPECT_EQ(U64(kList + kKey), kKeys[4]);
  EXPECT_EQ(variant.calls()[0].u32(3), 0x82879690u);
  EXPECT_EQ(variant.calls()[0].arg(4), kKeys[4]);
  EXPECT_EQ(U8(kList + kVariant), 2);
  EXPECT_EQ(U8(e0 + 169), 2);
  EXPECT_EQ(loaded.calls()[0].u32(3), kArg);
  EXPECT_EQ(loaded.calls()[0].u32(4), e0);
  EXPECT_EQ(U8(kList + kNotLoaded), 0xA5);
  EXPECT_EQ(U8(kList + kIndex), 4);
  EXPECT_EQ(U8(kList + kIndexCopy), 4);
  EXPECT_EQ(available.calls()[0].u32(3), 0x8281FA78u);
  EXPECT_EQ(available.calls()[0].arg(4), kKeys[4]);
  EXPECT_EQ(U8(kList + kAvailable), 1);
  EXPECT_EQ(refresh.calls()[0].u32(3), kList);
  EXPECT_EQ(count.calls()[0].u32(3), 0x40700002u);
  EXPECT_EQ(U8(kList + kHasVariants), 1);
  EXPECT_EQ(U8(kList + kVariantCount), 3);
}

// A slot that already holds the key is not refilled; an unloaded current slot is shown empty;
// the variant answer 8 selects variant 0; a session record makes the entry unavailable; an index
// past the count starts again at 0.
TEST_F(SelectionStepTest, EntryStepOntoAnUnloadedSlotWithTheSameKey) {
  PlaceU64(slots[0], kKeys[0]);
  PlaceU8(slots[2] + 28, 0);
  PlaceU8(kList + kIndex, 7);
  variant_answer = 8;
  const uint32_t record = Alloc(16);
  PlaceU32(record + 4, 1);
  PlaceU32(kHolder, record);
  Step();
  EXPECT_EQ(order.names, (Names{"gate", "e0", "sound", "variant", "unloaded", "refresh"}));
  EXPECT_EQ(U32(slots[0] + 8), 2u) << "the slot keeps its ring position";
  EXPECT_EQ(U8(kList + kVariant), 0);
  EXPECT_EQ(U8(e0 + 169), 0);
  EXPECT_EQ(unloaded.calls()[0].u32(3), kArg);
  EXPECT_EQ(unloaded.calls()[0].u32(4), 0u);
  EXPECT_EQ(U8(kList + kNotLoaded), 1);
  EXPECT_EQ(U8(kList + kIndex), 0);
  EXPECT_EQ(U8(kList + kAvailable), 0);
  EXPECT_EQ(U8(kList + kHasVariants), 0);
  EXPECT_EQ(U8(kList + kVariantCount), 1);
}

// Online with the online mode 1: no variant lookup, nothing available, no variants.
TEST_F(SelectionStepTest, EntryStepOnlineLocked) {
  PlaceU8(kOnline, 1);
  PlaceU32(kList + kBlocker, 0);
  Step();
  EXPECT_EQ(order.names,
            (Names{"gate", "e0", "fill", "drop", "shown", "sound", "loaded", "refresh"}));
  EXPECT_EQ(U8(kList + kVariant), 0xA5);
  EXPECT_EQ(U8(e0 + 169), 0);
  EXPECT_EQ(U8(kList + kAvailable), 0);
  EXPECT_EQ(U8(kList + kHasVariants), 0);
  EXPECT_EQ(U8(kList + kVariantCount), 1);
}

// No entry step at the last entry, with no keys, or in another mode: only the refresh runs.
TEST_F(SelectionStepTest, OnlyTheRefreshWithoutAnEntryToStepTo) {
  struct Case {
    const char* name;
    uint32_t mode, count;
    uint8_t index;
  };
  const Case cases[] = {{"last entry", 1, 5, 4}, {"no keys", 1, 0, 3}, {"mode 2", 2, 5, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    order.names.clear();
    PlaceU32(kList + kMode, c.mode);
    PlaceU32(kList + kCount, c.count);
    PlaceU8(kList + kIndex, c.index);
    Step();
    EXPECT_EQ(order.names, (Names{"gate", "e0", "refresh", "count", "count"}));
    EXPECT_EQ(U8(kList + kIndex), c.index);
    EXPECT_EQ(U32(kList + kCurrent), slots[1]);
  }
}

// Variant step: one on, wrapping to 0 after the last variant; skipped when online-locked.
TEST_F(SelectionStepTest, VariantStep) {
  struct Case {
    uint8_t variant, count, online, expected;
    bool stepped;
  };
  const Case cases[] = {{0, 3, 0, 1, true}, {2, 3, 0, 0, true}, {1, 3, 1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.variant) + " of " + std::to_string(c.count));
    order.names.clear();
    PlaceU32(kList + kMode, 3);
    PlaceU8(kList + kVariant, c.variant);
    PlaceU8(kList + kVariantCount, c.count);
    PlaceU8(kOnline, c.online);
    PlaceU32(kList + kBlocker, 0);
    PlaceU8(e0 + 169, 0xEE);
    Step();
    EXPECT_EQ(U8(kList + kVariant), c.expected);
    if (c.stepped) {
      EXPECT_EQ(order.names, (Names{"gate", "e0", "sound", "refresh", "count", "count"}));
      EXPECT_EQ(U8(e0 + 169), c.expected);
      EXPECT_EQ(sound.calls().back().u32(3), 0x825FB450u);
      EXPECT_EQ(sound.calls().back().u32(4), 56u);
      EXPECT_EQ(sound.calls().back().f[1], 0.25);
    } else {
      EXPECT_EQ(order.names, (Names{"gate", "e0", "refresh"}));
      EXPECT_EQ(U8(e0 + 169), 0xEE);
    }
  }
}

}  // namespace
