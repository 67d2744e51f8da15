// The loader consumes its by-value reference and hands the parse a counted copy; a request by
// name passes the target as a by-value string; the unloaded test reads the state and lets go.
#include <string>

#include "../builtins/builtins_fixture.h"
#include "game/pim/core/string_core.h"

namespace {

using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::SetResult;
using rex::ppc::Call;

class MovieLoadingEntriesTest : public BuiltinsTest {
 protected:
  uint32_t Record(uint32_t count, uint32_t state = 3) {
    const uint32_t r = JunkBlock(24);
    PlaceU32(r, count);
    PlaceU32(r + 8, state);
    return r;
  }
  GuestDouble destroy_movie{0x82452E18};
};

TEST_F(MovieLoadingEntriesTest, LoaderConsumesItsReference) {
  PlaceU32(pim::kLoadedMovieRegistry, 0x40E00000);
  const uint32_t record = Record(2);
  const uint32_t reference = JunkBlock(4);
  PlaceU32(reference, record);
  // The parse drops the copy it was handed, as its own description says.
  GuestDouble parse(0x824532A8, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(U32(record), 3u);  // the copy's reference on top of the caller's two
    EXPECT_EQ(U32(c.r4.u32), record);
    Call(c, b, sub_82452CF0, record);
  });
  Call(ctx, base(), sub_824277A0, reference, 0x41000000, 0x41100000, 0x41200000);
  ASSERT_EQ(parse.calls().size(), 1u);
  EXPECT_EQ(parse.calls()[0].u32(3), 0x40E00000u);
  EXPECT_EQ(parse.calls()[0].u32(5), 0x41000000u);
  EXPECT_EQ(parse.calls()[0].u32(6), 0x41100000u);
  EXPECT_EQ(parse.calls()[0].u32(7), 0x41200000u);
  EXPECT_EQ(U32(record), 1u);  // one fewer than the caller had
  EXPECT_TRUE(destroy_movie.calls().empty());
}

TEST_F(MovieLoadingEntriesTest, RequestAndUnloadedTest) {
  PlaceU32(pim::kMoviePlacementList, 0x40C00000);
  PlaceU8(pim::kMovieRequestFlag, 1);
  std::string movie, target;
  GuestDouble request(0x82454200, [&](PPCContext& c, uint8_t* b) {
    movie = Text(c.r4.u32);
    target = Text(c.r5.u32);
    EXPECT_EQ(U16(U32(c.r5.u32)), 2u);  // the by-value copy holds its own count
    pim::strings::Release(c, b, pim::strings::StringOf(b, pim::strings::Ref(c.r5.u32)));
  });
  const size_t releases = heap_release.calls().size();
  Call(ctx, base(), sub_82426D00, CText("shop"), CText("_level0.menu"));
  EXPECT_EQ(movie, "shop");
  EXPECT_EQ(target, "_level0.menu");
  EXPECT_EQ(request.calls()[0].u32(3), 0x40C00000u);
  EXPECT_EQ(U8(pim::kMovieRequestFlag), 0u);
  EXPECT_EQ(heap_release.calls().size(), releases + 2);  // both names given back

  const uint32_t unloaded = Record(1, 4), loaded = Record(2, 3);
  const uint32_t word = JunkBlock(4);
  PlaceU32(word, unloaded);
  EXPECT_EQ(Call(ctx, base(), sub_82427960, word).u32(), 1u);
  EXPECT_EQ(destroy_movie.calls().size(), 1u);
  PlaceU32(word, loaded);
  EXPECT_EQ(Call(ctx, base(), sub_82427960, word).u32(), 0u);
  EXPECT_EQ(U32(loaded), 1u);
  PlaceU32(word, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82427960, word).u32(), 0u);
}

}  // namespace
