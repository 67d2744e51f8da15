// The network manager's set-up and reset, the player list's lookups, rebuild and release, the
// network heaps' entry points, and the clock pause with the small services beside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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
using rex::ppc::Call;

constexpr uint32_t kManagerSize = 2448;
constexpr uint32_t kNat = 1988;

class NetworkManagerTest : public GuestTest {
 protected:
  NetworkManagerTest() {
    manager_ = Alloc(kManagerSize);
    for (uint32_t i = 0; i < kManagerSize; ++i) PlaceU8(manager_ + i, 0xDB);
    // Players: a class table whose slot 2 answers the name at +16 of the record.
    table_ = Alloc(16);
    PlaceU32(table_ + 4, kReleased);
    PlaceU32(table_ + 8, kName);
  }
  uint32_t NewPlayer(uint32_t id, const char* name) {
    const uint32_t p = Alloc(64);
    PlaceU32(p, table_);
    PlaceU32(p + 8, id);
    PlaceBytes(p + 16, name, std::strlen(name) + 1);
    return p;
  }
  void SetList(const std::vector<uint32_t>& slots, uint32_t local_id) {
    for (size_t i = 0; i < slots.size(); ++i) PlaceU32(manager_ + 8 + 4 * i, slots[i]);
    PlaceU32(manager_ + 32, static_cast<uint32_t>(slots.size()));
    PlaceU32(manager_ + 104, local_id);
  }
  static constexpr uint32_t kReleased = 0x82500100;
  static constexpr uint32_t kName = 0x82500200;
  uint32_t manager_ = 0;
  uint32_t table_ = 0;
};

TEST_F(NetworkManagerTest, InitialisationBuildsPoolQueueBuffersAndDuplicateTable) {
  GuestDouble nat_init(0x82361890);
  const uint32_t records = Alloc(20);
  for (uint32_t k = 0; k < 5; ++k) PlaceU32(records + 4 * k, 0x82A00000 + 0x100 * k);
  const uint32_t buffer = 0x82A5C898;
  const uint32_t slot = 300;
  Call(ctx, base(), sub_82364E48, manager_, records, 5, buffer, 8000, slot);
  for (uint32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(U32(manager_ + 36 + 4 * k), 0x82A00000 + 0x100 * k) << k;
    EXPECT_EQ(U32(manager_ + 8 + 4 * k), 0u);
    EXPECT_EQ(U32(manager_ + 64 + 4 * k), 0u);
  }
  EXPECT_EQ(U32(manager_ + 36 + 20), 0u) << "pool slot 5 cleared";
  EXPECT_EQ(U32(manager_ + 8 + 20), 0u);
  struct Word {
    uint32_t offset, value;
  };
  for (const Word w : {Word{0, 1}, Word{32, 0}, Word{60, 5}, Word{88, 0}, Word{100, 5},
                       Word{108, 0}, Word{112, 0xFFFFFFFF}, Word{116, slot}, Word{132, buffer},
                       Word{136, 8000}, Word{1540, 0}, Word{1664, 0}, Word{2444, 0}}) {
    EXPECT_EQ(U32(manager_ + w.offset), w.value) << w.offset;
  }
  EXPECT_EQ(U8(manager_ + 5), 1);
  for (uint32_t q = 0; q < 50; ++q) {
    const uint32_t e = manager_ + 140 + 28 * q;
    EXPECT_EQ(U32(e), 0xFFFFFFFFu);
    EXPECT_EQ(U32(e + 4), 0u);
    EXPECT_EQ(U32(e + 8), 0xFFFFFFFFu);
    EXPECT_EQ(U32(e + 12), 0xFFFFFFFFu);
    EXPECT_EQ(U32(e + 16), buffer + q * slot) << q;
    EXPECT_EQ(U16(e + 20), 0xFFFF);
    EXPECT_EQ(U8(e + 22), 0xFF);
    EXPECT_EQ(U8(e + 23), 1);
    EXPECT_EQ(U8(e + 24), 0);
  }
  for (uint32_t pool : {1668u, 1828u}) {
    for (uint32_t b = 0; b < 10; ++b) {
      const uint32_t m = manager_ + pool + 16 * b;
      const std::vector<uint8_t> head{U8(m), U8(m + 1), U8(m + 2), U8(m + 3)};
      EXPECT_EQ(head, (std::vector<uint8_t>{0, 1, 0, 0xFF})) << pool << " " << b;
      EXPECT_EQ(U16(m + 4), 0xFFFF);
      EXPECT_EQ(U16(m + 6), 0xDBDB) << "bytes +6 and +7 untouched";
      EXPECT_EQ(U32(m + 8), 0xFFFFFFFFu);
      EXPECT_EQ(U32(m + 12), 0xFFFFFFFFu);
    }
  }
  for (uint32_t w = 0; w < 30; ++w) EXPECT_EQ(U32(manager_ + 1544 + 4 * w), 0xFFFFFFFFu);
  ASSERT_EQ(nat_init.count(), 1u);
  EXPECT_EQ(nat_init.calls()[0].u32(3), manager_ + kNat);

  PlaceU32(manager_ + 1540, 17);
  Call(ctx, base(), sub_82365268, manager_);
  for (uint32_t w : {8u, 28u, 36u, 56u, 64u, 84u, 100u, 32u, 60u, 88u, 108u, 116u}) {
    EXPECT_EQ(U32(manager_ + w), 0u) << w;
  }
  EXPECT_EQ(U32(manager_ + 104), 0xFFFFFFFFu);
  EXPECT_EQ(U32(manager_), 57u);
  EXPECT_EQ(U32(manager_ + 1540), 17u) << "the queue is left as it is";
}

TEST_F(NetworkManagerTest, LookupsByIndexIdAndName) {
  GuestDouble name(kName, [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32 + 16); });
  const uint32_t p1 = NewPlayer(0x111, "Ari");
  const uint32_t p2 = NewPlayer(0x222, "Bo");
  const uint32_t p3 = NewPlayer(0x333, "Ari");
  const uint32_t wanted = Alloc(8);
  PlaceBytes(wanted, "Ari", 4);
  const uint32_t missing = Alloc(8);
  PlaceBytes(missing, "Cy", 3);

  struct Case {
    std::vector<uint32_t> slots;
    int32_t local_index;
    std::vector<std::pair<uint32_t, int32_t>> ids;
    uint32_t by_name;
  };
  const Case cases[] = {
      {{p1, 0, p2}, 1, {{0x999, 1}, {0x222, 2}, {0x111, 0}, {0x444, -1}}, p1},
      {{}, -1, {{0x999, -1}, {0x111, -1}}, 0},
      {{p2, p3, p1}, -1, {{0x999, -1}, {0x333, 1}}, p3},
  };
  for (const Case& c : cases) {
    SetList(c.slots, 0x999);
    EXPECT_EQ(Call(ctx, base(), sub_82365698, manager_).s32(), c.local_index);
    for (const auto& [id, index] : c.ids) {
      EXPECT_EQ(Call(ctx, base(), sub_82365B88, manager_, id).s32(), index) << std::hex << id;
    }
    EXPECT_EQ(Call(ctx, base(), sub_82365C40, manager_, wanted).u32(), c.by_name);
    EXPECT_EQ(Call(ctx, base(), sub_82365C40, manager_, missing).u32(), 0u);
  }
  SetList({p1, 0, p2}, 0x999);
  EXPECT_EQ(Call(ctx, base(), sub_82365C18, manager_, 1).u32(), 0x999u);
  EXPECT_EQ(Call(ctx, base(), sub_82365C18, manager_, 2).u32(), 0x222u);
  EXPECT_EQ(Call(ctx, base(), sub_82365758, manager_, 2).u32(), p2);
  Call(ctx, base(), sub_823656F0, manager_, 0x777);
  EXPECT_EQ(Call(ctx, base(), sub_823656E8, manager_).u32(), 0x777u);
  PlaceU32(manager_ + 20, p3);
  Call(ctx, base(), sub_823656D8, manager_);
  EXPECT_EQ(U32(manager_ + 32), 4u);
  PlaceU32(manager_ + 112, 0x5150);
  EXPECT_EQ(Call(ctx, base(), sub_82365D58, manager_).u32(), 0x5150u);
}

TEST_F(NetworkManagerTest, RebuildReleasesOnlyPlayersNotListedAgain) {
  CallOrder order;
  GuestDouble released(kReleased, order.Recorder("released"));
  const uint32_t p1 = NewPlayer(0x111, "a");
  const uint32_t p2 = NewPlayer(0x222, "b");
  const uint32_t p3 = NewPlayer(0x333, "c");
  SetList({p1, 0, p2, p3}, 0x999);
  PlaceU32(manager_ + 60, 1);
  PlaceU32(manager_ + 36, 0x82A00500);
  PlaceU8(manager_ + 6, 1);
  Call(ctx, base(), sub_82365CC8, manager_);
  EXPECT_EQ(U32(manager_ + 88), 4u);
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(U32(manager_ + 64 + 4 * k), (std::vector<uint32_t>{p1, 0, p2, p3})[k]);
    EXPECT_EQ(U32(manager_ + 8 + 4 * k), 0u);
  }
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(U8(manager_ + 92 + k), 0);
  EXPECT_EQ(U32(manager_ + 32), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82365D60, manager_).u32() & 0xFF, 0u);

  // p2 comes back; p1 and p3 go. p3 holds NAT slot 4, the current one; p1 has none.
  PlaceU8(manager_ + 92 + 2, 1);
  const uint32_t nat = manager_ + kNat;
  for (uint32_t j = 0; j < 6; ++j) PlaceU32(nat + 44 + 56 * j + 12, 0x1000 + j);
  PlaceU32(nat + 44 + 56 * 4 + 12, 0x333);
  PlaceU32(nat + 44 + 56 * 4 + 8, 2);
  PlaceU32(nat + 440, 4);
  PlaceU8(nat + 436, 1);
  Call(ctx, base(), sub_823655A0, manager_);
  EXPECT_EQ(order.names, (std::vector<std::string>{"released", "released"}));
  EXPECT_EQ(released.calls()[0].u32(3), p1);
  EXPECT_EQ(released.calls()[1].u32(3), p3);
  EXPECT_EQ(U32(manager_ + 60), 3u);
  EXPECT_EQ(U32(manager_ + 36 + 4), p1);
  EXPECT_EQ(U32(manager_ + 36 + 8), p3);
  EXPECT_EQ(U32(manager_ + 64), 0u);
  EXPECT_EQ(U32(manager_ + 64 + 8), p2) << "a kept player stays in the removed list";
  EXPECT_EQ(U32(manager_ + 64 + 12), 0u);
  const uint32_t slot = nat + 44 + 56 * 4;
  EXPECT_EQ(U32(slot + 12), 0xFFFFFFFFu);
  EXPECT_EQ(U32(slot + 8), 4u);
  EXPECT_EQ(U32(slot + 40), 0xFFFFFFFFu);
  EXPECT_EQ(U8(nat + 436), 0);
  EXPECT_EQ(U32(nat + 44 + 12), 0x1000u) << "other NAT slots untouched";

  Call(ctx, base(), sub_82365D38, manager_);
  EXPECT_EQ(U32(manager_ + 88), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82365D60, manager_).u32() & 0xFF, 1u);
}

TEST_F(NetworkManagerTest, ReleaseNeverWritesPastAFullPool) {
  GuestDouble released(kReleased);
  const uint32_t p1 = NewPlayer(0x111, "a");
  PlaceU32(manager_ + 64, p1);
  PlaceU32(manager_ + 88, 1);
  PlaceU8(manager_ + 92, 0);
  PlaceU32(manager_ + 60, 6);
  const uint32_t nat = manager_ + kNat;
  for (uint32_t j = 0; j < 6; ++j) PlaceU32(nat + 44 + 56 * j + 12, 0x1000 + j);
  Call(ctx, base(), sub_823655A0, manager_);
  EXPECT_EQ(released.count(), 1u);
  EXPECT_EQ(U32(manager_ + 60), 6u) << "the word after the sixth pool slot is the pool's count";
  EXPECT_EQ(U32(manager_ + 64), 0u);
}

class NetworkSmallServicesTest : public GuestTest {};

TEST_F(NetworkSmallServicesTest, NetworkHeapsPairTheirAllocateAndFree) {
  constexpr uint32_t kHeap0 = 0x82D2AE88;
  constexpr uint32_t kHeap1 = 0x82D2B3A0;
  uint32_t answer = 0x40001000;
  GuestDouble allocate(0x823478D8, [&](PPCContext& c, uint8_t*) { SetResult(c, answer); });
  GuestDouble trim(0x82347900);
  GuestDouble free_block(0x823478E8);
  EXPECT_EQ(Call(ctx, base(), sub_823665A0, 96).u32(), 0x40001000u);
  ASSERT_EQ(allocate.count(), 1u);
  EXPECT_EQ(allocate.calls()[0].u32(3), kHeap1);
  EXPECT_EQ(allocate.calls()[0].u32(4), 96u);
  EXPECT_EQ(allocate.calls()[0].u32(5), 4u);
  EXPECT_EQ(trim.count(), 0u);
  answer = 0;
  EXPECT_EQ(Call(ctx, base(), sub_823665A0, 1u << 30).u32(), 0u);
  ASSERT_EQ(trim.count(), 1u);
  EXPECT_EQ(trim.calls()[0].u32(3), kHeap1);

  Call(ctx, base(), sub_82366600, 0x40001000u);
  Call(ctx, base(), sub_82366600, 0u);
  Call(ctx, base(), sub_82366680, 0x40002000u);
  Call(ctx, base(), sub_82366680, 0u);
  ASSERT_EQ(free_block.count(), 2u);
  EXPECT_EQ(free_block.calls()[0].u32(3), kHeap1);
  EXPECT_EQ(free_block.calls()[0].u32(4), 0x40001000u);
  EXPECT_EQ(free_block.calls()[1].u32(3), kHeap0);
  EXPECT_EQ(free_block.calls()[1].u32(4), 0x40002000u);
  EXPECT_EQ(Call(ctx, base(), sub_8236661C, 0x1234).u32(), 0x1234u);
}

TEST_F(NetworkSmallServicesTest, PauseAndResumeCountTheTimeBeforeTheChange) {
  const uint32_t clock = Alloc(48);
  std::vector<uint8_t> flag_at_update;
  GuestDouble update(0x8236BE50, [&](PPCContext& c, uint8_t* b) {
    flag_at_update.push_back(rex::LoadU8(b, c.r3.u32 + 44));
  });
  struct Step {
    uint32_t function;
    uint8_t flag_after;
  };
  for (const Step s :
       {Step{0x82370C88, 1}, Step{0x82370C88, 1}, Step{0x82370CC0, 0}, Step{0x82370CC0, 0}}) {
    rex::ppc::CallAddress(ctx, base(), s.function, clock);
    EXPECT_EQ(U8(clock + 44), s.flag_after);
  }
  EXPECT_EQ(flag_at_update, (std::vector<uint8_t>{0, 1})) << "one update per change, before it";
  PlaceU8(clock + 44, 7);
  Call(ctx, base(), sub_82370CC0, clock);
  EXPECT_EQ(U8(clock + 44), 0);
}

TEST_F(NetworkSmallServicesTest, StateResetEntryArrayAndLoader) {
  const uint32_t record = Alloc(256);
  for (uint32_t i = 0; i < 256; ++i) PlaceU8(record + i, 0xDB);
  EXPECT_EQ(Call(ctx, base(), sub_82370488, record, 5, 6).u32(), 1u);
  for (uint32_t b : {4u, 104u, 204u, 212u, 213u, 214u, 240u}) EXPECT_EQ(U8(record + b), 0) << b;
  for (uint32_t w : {208u, 216u, 220u, 224u, 228u, 232u, 236u, 244u}) {
    EXPECT_EQ(U32(record + w), 0u) << w;
  }
  EXPECT_EQ(U8(record + 5), 0xDB);
  EXPECT_EQ(U8(record + 248), 0xDB);

  GuestDouble base_init(0x8236B5D8, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  const uint32_t object = Alloc(280);
  const uint32_t entries = Alloc(56 * 3);
  for (uint32_t i = 0; i < 56 * 3; ++i) PlaceU8(entries + i, 0xDB);
  for (const uint32_t count : {3u, 0u}) {
    for (uint32_t e = 0; e < 3; ++e) PlaceU32(entries + 56 * e + 48, 9);
    EXPECT_EQ(Call(ctx, base(), sub_823704D8, object, count, entries, 0, 0x82016B28).u32(), 1u);
    EXPECT_EQ(U32(object + 272), entries);
    for (uint32_t e = 0; e < 3; ++e) {
      EXPECT_EQ(U32(entries + 56 * e + 48), e < count ? 0xFFFFFFFFu : 9u);
    }
    EXPECT_EQ(U32(entries + 44), 0xDBDBDBDBu);
    const auto& call = base_init.calls().back();
    EXPECT_EQ(call.u32(3), object);
    EXPECT_EQ(call.u32(4), count);
    EXPECT_EQ(call.u32(5), 0x82016B28u);
  }

  GuestDouble load(0x8236A5C8);
  const uint32_t loader = Alloc(35632);
  PlaceU32(0x82697950, 0x5EED);
  PlaceU32(loader + 35620, 1);
  Call(ctx, base(), sub_82370708, loader);
  EXPECT_EQ(load.count(), 0u);
  PlaceU32(loader + 35620, 0);
  Call(ctx, base(), sub_82370708, loader);
  ASSERT_EQ(load.count(), 1u);
  EXPECT_EQ(load.calls()[0].u32(3), loader);
  EXPECT_EQ(load.calls()[0].u32(4), loader + 35568);
  EXPECT_EQ(load.calls()[0].u32(5), 0x5EEDu);
  EXPECT_EQ(load.calls()[0].u32(6), 0u);
  Call(ctx, base(), sub_82370734, loader);
}

}  // namespace
