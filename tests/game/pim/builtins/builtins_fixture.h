// Tests of the movie runtime's built-in layer: counted value objects whose class table takes and
// drops references through the runtime's own header counting, a zero-count table, the
// UndefinedValue, the object heap as a double, and readers of member tables and arrays.
#pragma once

#include <string>
#include <vector>

#include "../core/string_fixture.h"
#include "game/pim/builtins/builtin_records.h"

namespace pim_test {

using morvane::test::GuestCall;

// Test doubles of class-table slots and callees without a body of their own here.
constexpr uint32_t kDestroyEntry = 0x82480010;
constexpr uint32_t kTraceEntry = 0x82480020;
constexpr uint32_t kPoolEndEntry = 0x82480030;
constexpr uint32_t kPoolReleaseEntry = 0x82480040;
constexpr uint32_t kLookupEntry = 0x82480050;
constexpr uint32_t kHasTableEntry = 0x82480060;
constexpr uint32_t kTableOfEntry = 0x82480070;
constexpr uint32_t kObjectHeap = 0x40FE0000;  // the object heap's record, only passed on
constexpr uint32_t kZeroCapacity = 64;
constexpr uint32_t kValueClassSlots = 24;

class BuiltinsTest : public MovieStringTest {
 protected:
  void SetUp() override {
    MovieStringTest::SetUp();
    PlaceU32(pim::kObjectHeapWord, kObjectHeap);
    zero_table = Alloc(12, 4);
    zero_entries = Alloc(4 * kZeroCapacity, 4);
    PlaceU32(pim::kZeroCountTableWord, zero_table);
    PlaceU32(zero_table, kZeroCapacity);
    PlaceU32(zero_table + 4, 0);
    PlaceU32(zero_table + 8, zero_entries);
    PlaceU8(pim::kCollectorSweepFlag, 0);
    value_class = Alloc(4 * kValueClassSlots, 4);
    for (uint32_t slot = 0; slot < kValueClassSlots; ++slot) {
      PlaceU32(value_class + 4 * slot, 0x82480F00 + 4 * slot);
    }
    PlaceU32(value_class + 0, 0x8242E2C8);  // the runtime's take and drop of references
    PlaceU32(value_class + 4, 0x8242E2F8);
    PlaceU32(value_class + 8, kDestroyEntry);
    PlaceU32(value_class + 12, kTableOfEntry);
    PlaceU32(value_class + 16, kHasTableEntry);
    PlaceU32(value_class + 28, kLookupEntry);
    PlaceU32(value_class + 44, kPoolEndEntry);
    PlaceU32(value_class + 52, kTraceEntry);
    PlaceU32(value_class + 56, kPoolReleaseEntry);
    // Arrays are counted like the test's values.
    for (uint32_t slot = 0; slot < kValueClassSlots; ++slot) {
      PlaceU32(pim::kArrayClass + 4 * slot, U32(value_class + 4 * slot));
    }
    undefined = Value(0);
    PlaceU32(pim::kUndefinedValueWord, undefined);
  }

  // A counted value of a kind (count 0, constructed, deferred release) holding `n` at +8.
  uint32_t Value(uint32_t kind = pim::kIntegerKind, uint32_t n = 0) {
    const uint32_t v = Alloc(16, 4);
    PlaceU32(v, value_class);
    PlaceU32(v + 4, pim::kConstructedBit | pim::kDeferredReleaseBit | kind);
    PlaceU32(v + 8, n);
    PlaceU32(v + 12, 0);
    return v;
  }
  uint32_t Refs(uint32_t object) const { return pim::RefCountOf(U32(object + 4)); }
  // A value with `refs` references already held elsewhere.
  uint32_t HeldValue(uint32_t refs, uint32_t n = 0) {
    const uint32_t v = Value(pim::kIntegerKind, n);
    PlaceU32(v + 4, pim::WithRefCount(U32(v + 4), refs));
    return v;
  }

  // A fresh 20-byte member table of a capacity, with its +8..+16 words at 0.
  uint32_t Table(int32_t capacity) {
    const uint32_t t = Alloc(20, 4);
    PlaceU32(t + 4, 0xDDDDDDDDu);
    Call(ctx, base(), sub_82455AA0, t, capacity);
    return t;
  }
  uint32_t Get(uint32_t table, uint32_t key) {
    return Call(ctx, base(), sub_82456D90, table, key).u32();
  }
  void Set(uint32_t table, uint32_t key, uint32_t value) {
    Call(ctx, base(), sub_82456ED8, table, key, value);
  }
  uint32_t EntryKey(uint32_t table, uint32_t i) { return U32(U32(table + 4) + 8 * i); }
  uint32_t EntryValue(uint32_t table, uint32_t i) { return U32(U32(table + 4) + 8 * i + 4); }
  uint16_t EmptyCount() { return U16(kEmpty); }

  // A C text placed in the test heap.
  uint32_t CText(const std::string& text) {
    const uint32_t t = Alloc(static_cast<uint32_t>(text.size() + 1));
    PlaceBytes(t, text.c_str(), text.size() + 1);
    return t;
  }
  std::string ReadText(uint32_t a) const {
    std::string s;
    for (; U8(a) != 0; ++a) s.push_back(static_cast<char>(U8(a)));
    return s;
  }

  // A new empty array, taken with one reference by the test.
  uint32_t Array() {
    const uint32_t a = Alloc(pim::kMovieArraySize, 4);
    Call(ctx, base(), sub_824519F8, a);
    return a;
  }
  uint32_t Element(uint32_t array, uint32_t i) { return U32(U32(array + 32) + 4 * i); }
  int32_t Length(uint32_t array) { return static_cast<int32_t>(U32(array + 40)); }
  int32_t Capacity(uint32_t array) { return static_cast<int32_t>(U32(array + 36)); }
  void Put(uint32_t array, int32_t index, uint32_t value) {
    Call(ctx, base(), sub_82450718, array, index, value);
  }
  // An array of the given values, in order.
  uint32_t ArrayOf(const std::vector<uint32_t>& values) {
    const uint32_t a = Array();
    for (size_t i = 0; i < values.size(); ++i) Put(a, static_cast<int32_t>(i), values[i]);
    return a;
  }

  uint32_t zero_table = 0, zero_entries = 0, value_class = 0, undefined = 0;
  GuestDouble destroy{kDestroyEntry};
  GuestDouble trace{kTraceEntry};
  GuestDouble object_allocate{0x8242B338, [this](PPCContext& c, uint8_t*) {
                                EXPECT_EQ(c.r3.u32, kObjectHeap);
                                SetResult(c, JunkBlock(c.r4.u32));
                              }};
  GuestDouble object_release{0x8242B398};
};

}  // namespace pim_test
