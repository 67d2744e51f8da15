// Front-end service objects: made through the service table with their class's member capacity
// and class table, their data slot cleared by every construction and kept by every later request,
// index 10 made never, the static getters, the shared deleting destructor, and the deletion and
// end calls through a runtime object's class table.
#include "game/frontend/services/service_objects.h"

#include "game/frontend/value_model_fixture.h"

namespace {

using namespace value_model_test;
using morvane::test::CallOrder;

constexpr uint32_t kServiceTable = 0x82A555C8;

class ServiceObjectTest : public ValueModelTest {
 protected:
  ServiceObjectTest() {
    for (uint32_t i = 0; i < 28; ++i) PlaceU32(kServiceTable + 4 * i, 0);
    // Each class's ServiceKindInfo: a getter word and a member capacity of its own.
    for (uint32_t i = 0; i < 28; ++i) {
      const uint32_t info = front_end_services::kServiceClasses[i].kind_info;
      if (info == 0) continue;
      PlaceU32(info, 0x51000000 + i);
      PlaceU32(info + 4, 4 + i);
    }
  }
  uint32_t Request(uint32_t index) {
    return Call(ctx, base(), sub_821FBF68, kServiceTable, index).u32();
  }
  GuestDouble base_init{0x8242BF18};
  GuestDouble publish{0x824271A0};
  GuestDouble teardown{0x8242BEA8};
};

TEST_F(ServiceObjectTest, ARequestedServiceKeepsItsDataSlotUntilItIsConstructedAgain) {
  struct Case {
    uint32_t index;
    PPCFunc* setter;  // none for 17: the online flow stores the slot itself
    uint32_t class_table, data_slot;
  };
  const Case cases[] = {{1, sub_821A93F8, 0x8202D7B8, 0x82A52268},
                        {13, sub_821AAB88, 0x8202DD00, 0x82A52568},
                        {17, nullptr, 0x8202DD90, 0x82A525E4},
                        {18, sub_821A9B80, 0x8202D910, 0x82A522FC},
                        {22, sub_821A9C98, 0x8202D9A0, 0x82A52358}};
  for (const Case& c : cases) {
    PlaceU32(c.data_slot, 0xDDDDDDDD);
    const uint32_t service = Request(c.index);
    ASSERT_NE(service, 0u) << c.index;
    EXPECT_EQ(object_allocate.calls().back().u32(4), 16u);
    ASSERT_EQ(base_init.calls().back().u32(3), service);
    EXPECT_EQ(base_init.calls().back().u32(4), 4 + c.index) << "the class's member capacity";
    EXPECT_EQ(U32(service), c.class_table) << c.index;
    EXPECT_EQ(U32(c.data_slot), 0u) << c.index;

    const uint32_t record = 0x82B00000 + c.index;
    if (c.setter) {
      Call(ctx, base(), c.setter, record);
    } else {
      PlaceU32(c.data_slot, record);
    }
    const size_t constructions = base_init.count();
    EXPECT_EQ(Request(c.index), service) << c.index;
    EXPECT_EQ(U32(c.data_slot), record) << c.index;
    EXPECT_EQ(base_init.count(), constructions) << c.index;

    // A new construction clears the slot again.
    PlaceU32(kServiceTable + 4 * c.index, 0);
    EXPECT_NE(Request(c.index), 0u);
    EXPECT_EQ(U32(c.data_slot), 0u) << c.index;
  }
}

TEST_F(ServiceObjectTest, IndexTenIsNeverMadeAndIsTriedAgain) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(Request(10), 0u);
    EXPECT_EQ(U32(kServiceTable + 40), 0u);
  }
  EXPECT_EQ(base_init.count(), 0u);
  EXPECT_EQ(publish.count(), 0u);
}

TEST_F(ServiceObjectTest, GettersAnswerWordZeroOfTheirKindInfo) {
  struct Case {
    PPCFunc* get;
    uint32_t index;
  };
  for (const Case& c : {Case{sub_821A9B00, 0},
                        {sub_821A93E8, 1},
                        {sub_821AAC58, 17},
                        {sub_821AA7C8, 26},
                        {sub_821AAEE8, 27}}) {
    EXPECT_EQ(Call(ctx, base(), c.get).u32(), 0x51000000 + c.index) << c.index;
  }
}

TEST_F(ServiceObjectTest, TheDestructorReturnsTheSixteenBytesOnlyWithFlagBitZero) {
  for (uint32_t flags : {0u, 1u}) {
    const uint32_t service = Junk(16);
    EXPECT_EQ(Call(ctx, base(), sub_821AC130, service, flags).u32(), service);
    EXPECT_EQ(teardown.calls().back().u32(3), service);
    ASSERT_EQ(object_release.count(), flags);
  }
  EXPECT_EQ(object_release.calls()[0].u32(5), 16u);
}

TEST_F(ServiceObjectTest, ObjectsAreEndedAndDeletedThroughTheirClassTable) {
  CallOrder order;
  GuestDouble end10(0x82480110, order.Recorder("10"));
  GuestDouble end11(0x82480114, order.Recorder("11"));
  GuestDouble delete14(0x82480118,
                       order.Recorder("14", [](PPCContext& c, uint8_t*) { SetResult(c, 0x77); }));
  const uint32_t table = Alloc(64, 4);
  PlaceU32(table + 40, 0x82480110);
  PlaceU32(table + 44, 0x82480114);
  PlaceU32(table + 56, 0x82480118);
  const uint32_t object = Junk(16);
  PlaceU32(object, table);

  EXPECT_EQ(Call(ctx, base(), sub_821A93C8, 0u).u32(), 0u);
  EXPECT_TRUE(order.names.empty());
  EXPECT_EQ(Call(ctx, base(), sub_821A93C8, object).u32(), 0x77u);
  EXPECT_EQ(delete14.calls().back().u32(3), object);
  EXPECT_EQ(delete14.calls().back().u32(4), 1u);

  order.names.clear();
  EXPECT_EQ(Call(ctx, base(), sub_821A9360, object).u32(), 0x77u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"10", "11", "14"}));
  EXPECT_EQ(end10.calls().back().u32(3), object);
  EXPECT_EQ(end11.calls().back().u32(3), object);
  EXPECT_EQ(delete14.calls().back().u32(4), 1u);
}

}  // namespace
