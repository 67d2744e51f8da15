// The register stack: creation with undefined registers, frames opened after the counted
// registers of the frame below and closed back to it exactly, reference counts of writes and
// closes, and register numbers outside the array.
#include "builtins_fixture.h"

namespace {

using namespace pim;
using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kRegisters = 16;

class RegisterStackTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    config = Alloc(64, 4);
    PlaceU32(config + 48, kRegisters);
    Call(ctx, base(), sub_8245E1A8, config);
    array = U32(kRegisterArray);
  }
  uint32_t Open() { return Call(ctx, base(), sub_8245E290).u32(); }
  void Close(uint32_t mark) { Call(ctx, base(), sub_8245E2C0, mark); }
  void Write(int32_t i, uint32_t v) { Call(ctx, base(), sub_8245E590, i, v); }
  uint32_t Read(int32_t i) { return Call(ctx, base(), sub_8245E578, i).u32(); }
  uint32_t FrameBase() { return U32(kRegisterFrameBase); }
  int32_t FrameCount() { return static_cast<int32_t>(U32(kRegisterFrameCount)); }

  uint32_t config = 0, array = 0;
  GuestDouble allocate{0x8259F370, [this](PPCContext& c, uint8_t*) {
                         SetResult(c, c.r3.u32 == 0xFFFFFFFFu ? 0 : JunkBlock(c.r3.u32));
                       }};
  GuestDouble free_block{0x8259E7C0};
};

TEST_F(RegisterStackTest, CreationGivesUndefinedRegistersAndAnEmptyFrame) {
  ASSERT_EQ(allocate.count(), 1u);
  EXPECT_EQ(allocate.calls()[0].u32(3), 4 * kRegisters);
  EXPECT_EQ(FrameBase(), array);
  EXPECT_EQ(FrameCount(), 0);
  EXPECT_EQ(U32(kRegisterCapacity), kRegisters);
  for (uint32_t i = 0; i < kRegisters; ++i) EXPECT_EQ(U32(array + 4 * i), undefined) << i;
  EXPECT_EQ(Open(), array) << "the first frame starts at the array";
  EXPECT_EQ(FrameBase(), array);

  Call(ctx, base(), sub_8245E250);
  ASSERT_EQ(free_block.count(), 1u);
  EXPECT_EQ(free_block.calls()[0].u32(3), array);
  EXPECT_EQ(U32(kRegisterArray), 0u);
  EXPECT_EQ(FrameBase(), 0u);

  // A capacity whose byte size does not fit 32 bits asks for an impossible block.
  PlaceU32(config + 48, 0x40000000u);
  Call(ctx, base(), sub_8245E1A8, config);
  EXPECT_EQ(allocate.calls().back().u32(3), 0xFFFFFFFFu);
  EXPECT_EQ(U32(kRegisterArray), 0u);
}

TEST_F(RegisterStackTest, ClosingAFrameReleasesItsRegistersAndRestoresTheFrameBelow) {
  const uint32_t below = Value();
  Write(2, below);  // the frame below counts 3 registers
  ASSERT_EQ(FrameCount(), 3);
  const uint32_t mark = Open();
  EXPECT_EQ(mark, array);
  EXPECT_EQ(FrameBase(), array + 12);
  EXPECT_EQ(FrameCount(), 0);

  const uint32_t v = Value();
  Write(5, v);
  EXPECT_EQ(FrameCount(), 6);
  EXPECT_EQ(Refs(v), 1u);
  EXPECT_EQ(Read(5), v);
  EXPECT_EQ(Refs(v), 1u) << "reading adds no reference";
  const uint32_t undefined_header = U32(undefined + 4);
  Close(mark);
  EXPECT_EQ(Refs(v), 0u);
  EXPECT_EQ(U32(array + 12 + 20), undefined);
  EXPECT_NE(U32(undefined + 4), undefined_header) << "five undefined registers were dropped";
  EXPECT_EQ(FrameBase(), array);
  EXPECT_EQ(FrameCount(), 3);
  EXPECT_EQ(Read(2), below);
  EXPECT_EQ(Refs(below), 1u);
}

TEST_F(RegisterStackTest, RewritingARegisterWithItsValueKeepsIt) {
  const uint32_t v = Value();
  Write(0, v);
  Write(0, v);
  EXPECT_EQ(Refs(v), 1u);
  EXPECT_EQ(U32(zero_table + 4), 0u) << "never dropped to 0 on the way";
  Write(0, undefined);
  EXPECT_EQ(Refs(v), 0u);
}

TEST_F(RegisterStackTest, RegistersOutsideTheArrayAreNeitherWrittenNorRead) {
  const uint32_t v = Value();
  const uint32_t mark = Open();
  Write(kRegisters - 1, v);  // the last register of the array
  EXPECT_EQ(Refs(v), 1u);
  const uint32_t inner = Open();  // a frame that starts past the array
  PlaceU32(array + 4 * kRegisters, 0x12345678u);
  Write(0, v);
  EXPECT_EQ(Refs(v), 1u);
  EXPECT_EQ(U32(array + 4 * kRegisters), 0x12345678u);
  EXPECT_EQ(Read(0), undefined);
  EXPECT_EQ(FrameCount(), 0);
  Close(inner);
  Write(-1, v);
  EXPECT_EQ(Read(-1), undefined);
  EXPECT_EQ(FrameCount(), static_cast<int32_t>(kRegisters));
  Close(mark);
  EXPECT_EQ(Refs(v), 0u);
}

}  // namespace
