// Tests of the natives' value model: the runtime's general and object heaps as doubles that hand
// out junk blocks (or none once exhausted) and record what comes back, a zero-count table of a
// chosen capacity, the shared empty string and the interpreter's value stack.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/pim/runtime_globals.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace value_model_test {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kGeneralHeap = 0x40FF0000;  // the heaps' records, only passed on
constexpr uint32_t kObjectHeap = 0x40FE0000;
constexpr uint32_t kEmpty = 0x826A2098;
constexpr uint16_t kEmptyCount = 7;
constexpr uint32_t kZeroCapacity = 8;
constexpr uint32_t kBaseClass = 0x8202D844;
constexpr uint32_t kObjectBit = 1u << 27;
constexpr uint32_t kQueued = 1u << 29;

class ValueModelTest : public GuestTest {
 protected:
  ValueModelTest() {
    PlaceU32(pim::kGeneralHeapWord, kGeneralHeap);
    PlaceU32(pim::kObjectHeapWord, kObjectHeap);
    PlaceU16(kEmpty, kEmptyCount);
    PlaceU16(kEmpty + 2, 0);
    PlaceU16(kEmpty + 4, 0);
    PlaceU16(kEmpty + 6, 0);
    PlaceU8(kEmpty + 8, 0);
    zero_table = Alloc(12, 4);
    zero_entries = Alloc(4 * kZeroCapacity, 4);
    PlaceU32(pim::kZeroCountTableWord, zero_table);
    PlaceU32(zero_table, kZeroCapacity);
    PlaceU32(zero_table + 4, 0);
    PlaceU32(zero_table + 8, zero_entries);
    for (uint32_t pool : {pim::kStringValuePool, pim::kBooleanValuePool, pim::kIntegerValuePool,
                          pim::kNumberValuePool}) {
      PlaceU32(pool, 0);
    }
  }

  // A block of `size` bytes filled with junk.
  uint32_t Junk(uint32_t size) {
    const uint32_t a = Alloc(size + 4, 4);
    std::memset(rex::GuestToHost(base(), a), 0xA5, size + 4);
    return a;
  }
  uint32_t Queued() const { return U32(zero_table + 4); }
  std::vector<uint32_t> QueuedObjects() const {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < Queued(); ++i) v.push_back(U32(zero_entries + 4 * i));
    return v;
  }
  void FillZeroTable() { PlaceU32(zero_table + 4, kZeroCapacity); }

  // A MovieString of a text with a count, on the test heap.
  uint32_t String(const std::string& text, uint16_t count) {
    const uint32_t s = Junk(static_cast<uint32_t>(text.size()) + 12);
    PlaceU16(s, count);
    PlaceU16(s + 2, static_cast<uint16_t>(text.size()));
    PlaceU16(s + 4, static_cast<uint16_t>(text.size() + 3));
    PlaceU16(s + 6, 0);
    PlaceBytes(s + 8, text.c_str(), text.size() + 1);
    return s;
  }
  uint32_t CText(const std::string& text) {
    const uint32_t t = Alloc(static_cast<uint32_t>(text.size() + 1));
    PlaceBytes(t, text.c_str(), text.size() + 1);
    return t;
  }
  std::string Text(uint32_t a) const {
    std::string s;
    for (; U8(a) != 0; ++a) s.push_back(static_cast<char>(U8(a)));
    return s;
  }
  // A value object of a kind (header with the object bit unless `object` is false).
  uint32_t Value(uint32_t kind, uint32_t payload = 0, bool object = true) {
    const uint32_t v = Junk(44);
    PlaceU32(v, 0x82470000);
    PlaceU32(v + 4, (object ? kObjectBit : 0) | (1u << 26) | kind);
    PlaceU32(v + 8, payload);
    return v;
  }
  // The value stack holding `entries`, bottom first.
  void Stack(const std::vector<uint32_t>& entries) {
    const uint32_t array = Alloc(4 * static_cast<uint32_t>(entries.size() + 1), 4);
    PlaceU32(array, 0x0BAD0BAD);  // below the stack: never an argument
    for (size_t i = 0; i < entries.size(); ++i) PlaceU32(array + 4 + 4 * i, entries[i]);
    PlaceU32(pim::kInterpreterContext, static_cast<uint32_t>(entries.size()));
    PlaceU32(pim::kInterpreterContext + 8, array + 4);
  }

  bool general_exhausted = false;
  bool object_exhausted = false;
  uint32_t zero_table = 0, zero_entries = 0;
  GuestDouble general_allocate{0x8242BB48, [this](PPCContext& c, uint8_t*) {
                                 EXPECT_EQ(c.r3.u32, kGeneralHeap);
                                 SetResult(c, general_exhausted ? 0 : Junk(c.r4.u32));
                               }};
  GuestDouble general_release{0x8242BCD0,
                              [](PPCContext& c, uint8_t*) { EXPECT_EQ(c.r3.u32, kGeneralHeap); }};
  GuestDouble object_allocate{0x8242B338, [this](PPCContext& c, uint8_t*) {
                                EXPECT_EQ(c.r3.u32, kObjectHeap);
                                SetResult(c, object_exhausted ? 0 : Junk(c.r4.u32));
                              }};
  GuestDouble object_release{0x8242B398,
                             [](PPCContext& c, uint8_t*) { EXPECT_EQ(c.r3.u32, kObjectHeap); }};
};

}  // namespace value_model_test
