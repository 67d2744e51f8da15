// Save and restore of the simulation's state and of the bindable objects through the state
// stream: a write pass, a scrambled state and a read pass must give back every listed field and
// pointer.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"
#include "support/pointer_field_double.h"

namespace {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::PointerFieldDouble;

constexpr uint32_t kWorld = 0x82AFE6E0;
constexpr uint32_t kStream = 0x82CDFF8C;
constexpr uint32_t kKindA = kWorld + 355312, kKindB = kWorld + 430000, kKindC = kWorld + 503600;
constexpr uint32_t kKindD = kWorld + 576960, kKindE = kWorld + 1523136;
constexpr uint32_t kRecords = 0x82CE0030, kRecordsB = 0x82CE9630;
constexpr uint32_t kSharedWord = 0x82AA53E8;

// The scalar spans of RaceWorldState that the program moves.
struct Span {
  uint32_t offset, bytes;
};
constexpr Span kScalars[] = {
    {100112, 4},   {100116, 4},   {355304, 4},   {1874400, 4}, {1874404, 4}, {1874412, 4},
    {1874416, 4},  {1874420, 4},  {1874424, 1},  {1874425, 1}, {1874776, 4}, {1874780, 4},
    {1876564, 1},  {100120, 15},  {355200, 96},  {355296, 6},  {1876560, 4}, {1874432, 8},
    {1874440, 16}, {1874456, 64}, {1874520, 256}};
// Fields of a kind-2 body that its program moves (offset, bytes), pointers apart.
constexpr Span kBodyFields[] = {{6920, 1},   {6928, 16}, {6944, 4},   {14608, 16}, {14624, 16},
                                {14640, 12}, {14652, 3}, {6916, 4},   {14592, 16}, {14656, 7},
                                {14664, 2},  {14672, 4}, {14688, 24}, {14676, 8},  {14668, 4}};
// Further fields of the kind-1 body.
constexpr Span kKindAFields[] = {{24224, 24}, {37280, 8}, {37288, 4},
                                 {37312, 12}, {37324, 5}, {37292, 20}};

class SimulationStateTest : public GuestTest {
 protected:
  SimulationStateTest() {
    buffer_ = Alloc(kCapacity);
    for (uint32_t address :
         {0x82287048u, 0x8228A3F8u, 0x8228D378u, 0x8228D3E0u, 0x822603F0u, 0x8226B4E0u, 0x8228B7C8u,
          0x8228AEE0u, 0x8228C298u, 0x82254050u, 0x82336468u, 0x82283AF8u, 0x8228D728u}) {
      doubles_[address] = std::make_unique<GuestDouble>(address);
    }
  }
  // Fills a span with a pattern that differs by address.
  void Pattern(uint32_t address, uint32_t bytes, uint8_t seed) {
    for (uint32_t k = 0; k < bytes; ++k) PlaceU8(address + k, static_cast<uint8_t>(seed + k * 7));
  }
  std::vector<uint8_t> Bytes(uint32_t address, uint32_t bytes) const {
    std::vector<uint8_t> out;
    for (uint32_t k = 0; k < bytes; ++k) out.push_back(U8(address + k));
    return out;
  }
  void Pass(uint32_t mode, uint32_t mask) {
    ctx.r3.u64 = kStream;
    ctx.r4.u64 = buffer_;
    ctx.r5.u64 = kCapacity;
    ctx.r6.u64 = mode;
    ctx.r7.u64 = mask;
    sub_820BF278(ctx, base());
    ctx.r3.u64 = kWorld;
    sub_82296300(ctx, base());
  }
  uint32_t Requested() const { return U32(kStream + 20); }
  uint32_t Moved() const { return U32(kStream + 12); }
  const GuestDouble& Callee(uint32_t address) const { return *doubles_.at(address); }

  static constexpr uint32_t kCapacity = 65536;
  uint32_t buffer_;
  std::map<uint32_t, std::unique_ptr<GuestDouble>> doubles_;
  PointerFieldDouble pointers_;
};

struct Snapshot {
  std::vector<std::vector<uint8_t>> parts;
  bool operator==(const Snapshot&) const = default;
};

TEST_F(SimulationStateTest, WriteThenReadRestoresEveryFieldAndPointer) {
  // State to save.
  uint8_t seed = 1;
  for (const Span& s : kScalars) Pattern(kWorld + s.offset, s.bytes, seed += 13);
  const uint32_t slots[6] = {kKindA, kKindB + 2 * 14720, 0, kKindA + 37344, kKindB + 4 * 14720, 0};
  for (uint32_t k = 0; k < 6; ++k) PlaceU32(kWorld + 1874112 + 4 * k, slots[k]);
  for (uint32_t k = 0; k < 48; ++k)
    PlaceU32(kWorld + 1874136 + 4 * k, k % 3 ? kKindD + 19712 * k : 0);
  PlaceU32(kWorld + 1874328, kKindE + 20368);
  PlaceU32(kWorld + 1874332, kKindE);
  const uint32_t refs[4] = {kKindD + 3 * 19712, kKindE + 20368, kKindA + 37344, kKindB};
  for (uint32_t k = 0; k < 16; ++k) PlaceU32(kWorld + 1874336 + 4 * k, k < 4 ? refs[k] : 0);
  std::vector<uint32_t> bodies = {kKindA};
  for (uint32_t i = 0; i < 5; ++i) bodies.push_back(kKindB + 14720 * i);
  for (uint32_t body : bodies) {
    for (const Span& s : kBodyFields) Pattern(body + s.offset, s.bytes, seed += 5);
  }
  for (const Span& s : kKindAFields) Pattern(kKindA + s.offset, s.bytes, seed += 3);
  // Participant records: kind 1 bound to PlayerRecord 1, kind-2 bodies to records of both arrays.
  PlaceU32(kKindA + 6912, kRecords + 19200);
  PlaceU32(kKindA + 14720, 0);
  PlaceU32(kKindA + 14684, kRecords + 19200 + 8);
  for (uint32_t i = 0; i < 5; ++i) {
    PlaceU32(kKindB + 14720 * i + 6912, i % 2 ? kRecordsB + 18288 * i : kRecords);
    PlaceU32(kKindB + 14720 * i + 14684, i % 2 ? kRecords + 19200 : kRecordsB + 18288 * i + 40);
  }
  PlaceU32(kSharedWord, 0x11223344);
  PlaceU32(kSharedWord + 4, 0x55667788);
  Pattern(kKindC, 64, 99);

  auto capture = [&] {
    Snapshot s;
    for (const Span& span : kScalars) s.parts.push_back(Bytes(kWorld + span.offset, span.bytes));
    s.parts.push_back(Bytes(kWorld + 1874112, 4 * (6 + 48 + 2 + 16)));
    for (uint32_t body : bodies) {
      for (const Span& span : kBodyFields) s.parts.push_back(Bytes(body + span.offset, span.bytes));
      s.parts.push_back(Bytes(body + 6912, 4));
      s.parts.push_back(Bytes(body + 14684, 4));
    }
    for (const Span& span : kKindAFields)
      s.parts.push_back(Bytes(kKindA + span.offset, span.bytes));
    s.parts.push_back(Bytes(kKindA + 14720, 4));
    s.parts.push_back(Bytes(kSharedWord, 8));
    return s;
  };
  const Snapshot saved = capture();

  Pass(1, 2);
  EXPECT_EQ(U32(kStream + 16), 0u);  // no overflow
  const uint32_t written = Moved();

  // Scramble everything, then read it back.
  for (const Span& span : kScalars) Pattern(kWorld + span.offset, span.bytes, 0xEE);
  Pattern(kWorld + 1874112, 4 * 72, 0xEE);
  for (uint32_t body : bodies) {
    for (const Span& span : kBodyFields) Pattern(body + span.offset, span.bytes, 0xEE);
    Pattern(body + 6912, 4, 0xEE);
    Pattern(body + 14684, 4, 0xEE);
  }
  for (const Span& span : kKindAFields) Pattern(kKindA + span.offset, span.bytes, 0xEE);
  Pattern(kKindA + 14720, 4, 0xEE);
  Pattern(kSharedWord, 8, 0xEE);
  Pattern(kKindC, 64, 0x33);
  const std::vector<uint8_t> kind_c = Bytes(kKindC, 64);

  Pass(0, 2);
  EXPECT_EQ(Moved(), written);
  EXPECT_TRUE(capture() == saved);
  // The kind-3 bodies only count.
  EXPECT_EQ(Bytes(kKindC, 64), kind_c);

  // The participant pointer of +14684 names the second array first; +6912 the first.
  const auto b_arrays = pointers_.ArraysOf(kKindB + 14684);
  ASSERT_EQ(b_arrays.size(), 2u);
  EXPECT_EQ(b_arrays[0].base, kRecordsB);
  EXPECT_EQ(b_arrays[0].size, 91440u);
  EXPECT_EQ(b_arrays[1].base, kRecords);
  EXPECT_EQ(b_arrays[1].size, 38400u);
  const auto bound = pointers_.ArraysOf(kKindB + 6912);
  ASSERT_EQ(bound.size(), 2u);
  EXPECT_EQ(bound[0].base, kRecords);
  EXPECT_EQ(bound[1].base, kRecordsB);
  const auto refs_arrays = pointers_.ArraysOf(kWorld + 1874336);
  ASSERT_EQ(refs_arrays.size(), 4u);
  EXPECT_EQ(refs_arrays[0].base, kKindD);
  EXPECT_EQ(refs_arrays[0].size, 946176u);
  EXPECT_EQ(refs_arrays[1].base, kKindE);
  EXPECT_EQ(refs_arrays[2].base, kKindA);
  EXPECT_EQ(refs_arrays[2].size, 74688u);
  EXPECT_EQ(refs_arrays[3].base, kKindB);
  EXPECT_EQ(refs_arrays[3].size, 73600u);

  // The sub-serialisers, each once per pass.
  EXPECT_EQ(Callee(0x82287048).calls()[0].u32(3), kWorld);
  EXPECT_EQ(Callee(0x822603F0).calls()[0].u32(3), kWorld + 1874784);
  EXPECT_EQ(Callee(0x8226B4E0).calls()[0].u32(3), kWorld + 100144);
  EXPECT_EQ(Callee(0x8228B7C8).count(), 96u);
  EXPECT_EQ(Callee(0x8228D728).count(), 4u);
  EXPECT_EQ(Callee(0x8228D728).calls()[1].u32(3), kKindE + 20368);
  EXPECT_EQ(Callee(0x8228AEE0).count(), 12u);  // one kind-1 and five kind-2 bodies, twice
  EXPECT_EQ(Callee(0x8228C298).calls()[1].u32(3), kKindB + 6960);
  EXPECT_EQ(Callee(0x82336468).calls()[0].u32(3), kKindA + 14736);
  EXPECT_EQ(Callee(0x82283AF8).calls()[0].u32(3), kKindA + 24256);
  const GuestCall& section = Callee(0x8228D378).calls()[0];
  EXPECT_EQ(section.u32(3), kStream);
  EXPECT_EQ(section.u32(5), kWorld);
  EXPECT_EQ(section.u32(6), kWorld + 1809632);
  EXPECT_EQ(section.u32(7), 2u);
}

TEST_F(SimulationStateTest, WithoutTheStateCategoryOnlyTheRequestedTotalGrows) {
  Pattern(kWorld + 100112, 4, 1);
  Pass(1, 1);
  // 508 bytes of scalars, 72 pointer offsets, and the counted word and kind-3 bodies.
  EXPECT_EQ(Requested(), 508u + 72 * 4 + 4 + 73360);
  EXPECT_EQ(Moved(), 0u);
  for (uint32_t address :
       {0x82287048u, 0x822603F0u, 0x8226B4E0u, 0x8228B7C8u, 0x8228D728u, 0x8228AEE0u}) {
    EXPECT_EQ(Callee(address).count(), 0u) << std::hex << address;
  }
  // The section serialisers of the other pools still run; they test the mask themselves.
  EXPECT_EQ(Callee(0x8228A3F8).count(), 1u);
  EXPECT_EQ(Callee(0x8228D3E0).count(), 1u);
}

// Every body program moves the same eight global bytes; a read leaves the last body's copy.
TEST_F(SimulationStateTest, SharedGlobalKeepsTheLastBodysCopy) {
  uint32_t program = 0;
  GuestDouble vehicle_part(0x8228AEE0, [&](PPCContext&, uint8_t* b) {
    if (rex::LoadU32(b, kStream + 52) == 1) rex::StoreU32(b, kSharedWord, 100 + program++);
  });
  Pass(1, 2);
  EXPECT_EQ(program, 6u);
  PlaceU32(kSharedWord, 0);
  Pass(0, 2);
  EXPECT_EQ(U32(kSharedWord), 105u);
}

TEST_F(SimulationStateTest, AnUnboundKindOneObjectStoresIndexZeroAndNoOffset) {
  PlaceU32(kKindA + 14720, 0);
  PlaceU32(kKindA + 6912, kRecordsB + 18288 * 3 + 12);
  ctx.r3.u64 = kStream;
  ctx.r4.u64 = buffer_;
  ctx.r5.u64 = kCapacity;
  ctx.r6.u64 = 1;
  ctx.r7.u64 = 2;
  sub_820BF278(ctx, base());
  ctx.r3.u64 = kKindA;
  sub_82290668(ctx, base());
  // The last two pointers of the program: +6912 of the shared part and +14720, then 20 bytes.
  const uint32_t end = U32(kStream + 4);
  EXPECT_EQ(U32(buffer_ + end - 20 - 4), 0xFFFFFFFFu);
  EXPECT_EQ(U32(buffer_ + end - 20 - 8), 0u);
  const auto arrays = pointers_.ArraysOf(kKindA + 14720);
  ASSERT_EQ(arrays.size(), 1u);
  EXPECT_EQ(arrays[0].base, kRecords);
  EXPECT_EQ(arrays[0].size, 38400u);
  EXPECT_EQ(pointers_.calls()[pointers_.calls().size() - 1].owner, kKindA);
}

}  // namespace
