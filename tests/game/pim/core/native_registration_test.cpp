// A native registered under its name is found in the target's member table, and the name's
// local string is given back.
#include "../builtins/builtins_fixture.h"

namespace {

using pim_test::BuiltinsTest;
using rex::ppc::Call;

class NativeRegistrationTest : public BuiltinsTest {};

TEST_F(NativeRegistrationTest, RecordIsFoundUnderItsName) {
  const uint32_t target = JunkBlock(32);
  Call(ctx, base(), sub_82455AA0, target + 8, 8);
  const uint32_t record = HeldValue(1);
  Call(ctx, base(), sub_8242BDB0, target, CText("IncreaseMusicVolume"), record);
  EXPECT_EQ(Get(target + 8, FromText("IncreaseMusicVolume")), record);
  EXPECT_EQ(Refs(record), 2u);
}

}  // namespace
