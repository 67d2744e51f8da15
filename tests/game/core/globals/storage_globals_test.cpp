// Start values of the storage records and the construction of the main game object and the
// framework object.
#include <gtest/gtest.h>

#include "game/core/globals/start_values_fixture.h"

namespace {

using namespace globals_test;

class StorageGlobalsTest : public StartValueTest {
 protected:
  // `count` words from `first` set to `value` by `init`.
  static void Words(std::vector<Row>& rows, PPCFunc* init, uint32_t first, uint32_t count,
                    uint32_t value) {
    for (uint32_t k = 0; k < count; ++k) rows.push_back({init, first + 4 * k, Op::kWord, value, 0});
  }
};

TEST_F(StorageGlobalsTest, StartValuesOfTheStorageRecords) {
  std::vector<Row> rows = {{sub_825C01B8, 0, Op::kExit, 0x825C66F8, 0},
                           {sub_825C01C8, 0, Op::kExit, 0x825C6700, 0}};
  Words(rows, sub_825C01D8, 0x826B0908, 12, 0);
  Words(rows, sub_825C0268, 0x826B0A80, 1, 0);
  rows.push_back({sub_825C0268, 0x826B0AC8, Op::kByte, 0, 0});
  Words(rows, sub_825C0268, 0x826B0ACC, 5, 0);
  rows.push_back({sub_825C0298, 0x826B0B10, Op::kByte, 0, 0});
  Words(rows, sub_825C0298, 0x826B0B14, 6, 0);
  Words(rows, sub_825C02C8, 0x826B0B98, 6, 0);
  rows.push_back({sub_825C02C8, 0x826B0BB8, Op::kByte, 0, 0});
  rows.push_back({sub_825C02C8, 0x826B0BB9, Op::kByte, 0, 0});
  Words(rows, sub_825C02F8, 0x826B0BF0, 6, 0);
  Words(rows, sub_825C02F8, 0x826B0C08, 1, 1);
  Words(rows, sub_825C02F8, 0x826B0C14, 12, 0);
  Words(rows, sub_825C02F8, 0x826B0C44, 1, 12);
  Words(rows, sub_825C02F8, 0x826B0C48, 6, 0);
  rows.push_back({sub_825C02F8, 0x826B0CA8, Op::kByte, 0, 0});
  rows.push_back({sub_825C02F8, 0x826B0CA9, Op::kByte, 0, 0});
  rows.push_back({sub_825C02F8, 0x826B0CAA, Op::kByte, 1, 0});
  Words(rows, sub_825C0378, 0x826B0DEC, 29, 0);
  Words(rows, sub_825C03C8, 0x826B0ECC, 18, 0);
  Words(rows, sub_825C03F0, 0x826B0F40, 18, 0);
  Words(rows, sub_825C0418, 0x826B0FB4, 5, 0);
  Words(rows, sub_825C0418, 0x826B0FC8, 1, 1);
  Words(rows, sub_825C04E0, 0x82D40F34, 39, 0);
  rows.push_back({sub_825C04E0, 0, Op::kExit, 0x825C6718, 0});

  // Neighbours of the written fields keep the image's values.
  const uint32_t untouched[] = {0x826B0860, 0x826B0904, 0x826B0938, 0x826B0AC9, 0x826B0ACA,
                                0x826B0ACB, 0x826B0B11, 0x826B0B12, 0x826B0B13, 0x826B0C0C,
                                0x826B0CAB, 0x826B0FCC, 0x82D40FD0};
  for (uint32_t a : untouched) PlaceU8(a, 0x5A);
  RunAndCheck(rows);
  for (uint32_t a : untouched) EXPECT_EQ(U8(a), 0x5A) << std::hex << a;
}

TEST_F(StorageGlobalsTest, MainGameObjectIsConstructedBeforeItsHeapIsRegisteredForExit) {
  GuestDouble construct(0x8211CAC0,
                        [this](PPCContext&, uint8_t*) { EXPECT_TRUE(registered_.empty()); });
  sub_825C1398(ctx, base());
  ASSERT_EQ(construct.count(), 1u);
  EXPECT_EQ(construct.calls()[0].u32(3), 0x828465E0u);
  EXPECT_EQ(registered_, (std::vector<uint32_t>{0x825C6748}));

  GuestDouble framework(0x821163C0);
  sub_825C13D0(ctx, base());
  ASSERT_EQ(framework.count(), 1u);
  EXPECT_EQ(framework.calls()[0].u32(3), 0x828D1DA4u);
  EXPECT_EQ(registered_.size(), 1u);  // the framework object has no exit destructor
}

}  // namespace
