// Tests of loaded movies: the registry and placement list in guest memory, the host callbacks of
// the front end as doubles that hand out recognisable handles, and readers of records and lists.
#pragma once

#include <string>
#include <vector>

#include "stage_fixture.h"

namespace pim_test {

constexpr uint32_t kReleaseFileEntry = 0x821F0010;
constexpr uint32_t kAfterParseEntry = 0x821F0020;
constexpr uint32_t kLoadKind7Entry = 0x821F63B0;
constexpr uint32_t kReleaseKind7Entry = 0x821F0030;
constexpr uint32_t kLinkKind7Entry = 0x821FCDE0;
constexpr uint32_t kLoadKind1Entry = 0x821FF500;
constexpr uint32_t kReleaseKind1Entry = 0x821F0040;
constexpr uint32_t kRequestLoadEntry = 0x821FF408;
constexpr uint32_t kAttachedEntry = 0x821FF4C0;

class MovieTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    registry = Alloc(4, 4);
    PlaceU32(pim::kLoadedMovieRegistry, registry);
    placements = Alloc(4 + 20, 4);
    PlaceU32(placements + 4, 0);                 // kept movies: size
    PlaceU32(placements + 8, 2);                 // capacity
    PlaceU32(placements + 12, placements + 16);  // the inline room
    PlaceU32(pim::kMoviePlacementList, placements);
    PlaceU32(pim::kHostReleaseFile, kReleaseFileEntry);
    PlaceU32(pim::kHostAfterParse, kAfterParseEntry);
    PlaceU32(pim::kHostLoadKind7, kLoadKind7Entry);
    PlaceU32(pim::kHostReleaseKind7, kReleaseKind7Entry);
    PlaceU32(pim::kHostLinkKind7, kLinkKind7Entry);
    PlaceU32(pim::kHostLoadKind1, kLoadKind1Entry);
    PlaceU32(pim::kHostReleaseKind1, kReleaseKind1Entry);
    PlaceU32(pim::kHostRequestLoad, kRequestLoadEntry);
    PlaceU32(pim::kHostMovieAttached, kAttachedEntry);
  }

  // The record of a name, found or created, with the test's reference.
  uint32_t Movie(const std::string& name) {
    const uint32_t out = Word();
    Call(ctx, base(), sub_82452F90, out, registry, FromText(name));
    return U32(out);
  }
  uint32_t MovieCount(uint32_t movie) const { return U32(movie + pim::kMovieRefCount); }
  std::string MovieName(uint32_t movie) {
    std::string s;
    for (uint32_t p = U32(movie + pim::kMovieName) + 8; U8(p) != 0; ++p) {
      s.push_back(static_cast<char>(U8(p)));
    }
    return s;
  }
  // The values of a list, head first.
  std::vector<uint32_t> ListValues(uint32_t list) const {
    std::vector<uint32_t> values;
    for (uint32_t node = U32(list); node != 0; node = U32(node + 4)) values.push_back(U32(node));
    return values;
  }
  // A word of the test's frame holding a reference passed by value (count raised).
  uint32_t ByValue(uint32_t movie) {
    const uint32_t w = Alloc(8, 4);
    PlaceU32(w, movie);
    if (movie != 0) Call(ctx, base(), sub_82452CD8, movie);
    return w;
  }
  void Release(uint32_t movie) {
    if (Call(ctx, base(), sub_82452CF0, movie).u32() == 0) {
      Call(ctx, base(), sub_82452E18, movie);
    }
  }
  // A placement of a movie in a clip, pushed on the placement list.
  uint32_t Place(uint32_t movie, uint32_t clip) {
    const uint32_t placement = JunkBlock(pim::kMoviePlacementSize);
    Call(ctx, base(), sub_82455130, placement, ByValue(movie), clip);
    const uint32_t w = Alloc(4, 4);
    PlaceU32(w, placement);
    Call(ctx, base(), sub_82455960, placements, w);
    return placement;
  }
  std::vector<uint32_t> Kept() const {
    std::vector<uint32_t> kept;
    for (uint32_t i = 0; i < U32(placements + 4); ++i)
      kept.push_back(U32(U32(placements + 12) + 4 * i));
    return kept;
  }

  uint32_t registry = 0, placements = 0;
  uint32_t next_handle = 0x4D000000;
  GuestDouble release_file{kReleaseFileEntry};
  GuestDouble after_parse{kAfterParseEntry};
  GuestDouble load_kind7{kLoadKind7Entry,
                         [this](PPCContext& c, uint8_t*) { SetResult(c, next_handle++); }};
  GuestDouble load_kind1{kLoadKind1Entry,
                         [this](PPCContext& c, uint8_t*) { SetResult(c, next_handle++); }};
  GuestDouble release_kind7{kReleaseKind7Entry};
  GuestDouble release_kind1{kReleaseKind1Entry};
  GuestDouble link_kind7{kLinkKind7Entry};
  // The runtime core's pop-front of a placement list.
  GuestDouble pop_front{0x8242ADE0, [](PPCContext& c, uint8_t* b) {
                          const uint32_t list = c.r3.u32;
                          const uint32_t node = rex::LoadU32(b, list);
                          if (node == 0) return;
                          rex::StoreU32(b, list, rex::LoadU32(b, node + 4));
                          const uint32_t placement = rex::LoadU32(b, node);
                          if (Call(c, b, sub_82452D20, placement).u32() == 0) {
                            Call(c, b, sub_82453628, placement);
                          }
                          Call(c, b, sub_8242BCD0, rex::LoadU32(b, pim::kGeneralHeapWord), node,
                               8u);
                        }};
  // The runtime core's array of counted references: the count word, then zeroed slots.
  GuestDouble ref_array{0x8242A6D0, [this](PPCContext& c, uint8_t*) {
                          EXPECT_EQ(c.r3.u32, 0u);
                          EXPECT_EQ(c.r5.u32, 0u);
                          const uint32_t n = c.r4.u32;
                          const uint32_t block = Alloc(4 * n + 4, 4);
                          PlaceU32(block, n);
                          SetResult(c, block + 4);
                        }};
  // Releases every non-zero slot from the last, then frees the block.
  GuestDouble release_array{0x821ACB28, [this](PPCContext& c, uint8_t* b) {
                              EXPECT_EQ(c.r4.u32, 3u);
                              const uint32_t first = c.r3.u32;
                              for (uint32_t n = U32(first - 4); n > 0; --n) {
                                const uint32_t movie = U32(first + 4 * (n - 1));
                                if (movie != 0 && Call(c, b, sub_82452CF0, movie).u32() == 0) {
                                  Call(c, b, sub_82452E18, movie);
                                }
                              }
                              freed_arrays.push_back(first);
                            }};
  std::vector<uint32_t> freed_arrays;
  // Counted assignment of a movie reference.
  GuestDouble assign_movie{0x82429A10, [](PPCContext& c, uint8_t* b) {
                             const uint32_t dest = c.r3.u32, source = c.r4.u32;
                             if (dest != source) {
                               const uint32_t old = rex::LoadU32(b, dest);
                               if (old != 0 && Call(c, b, sub_82452CF0, old).u32() == 0) {
                                 Call(c, b, sub_82452E18, old);
                               }
                               const uint32_t v = rex::LoadU32(b, source);
                               rex::StoreU32(b, dest, v);
                               if (v != 0) Call(c, b, sub_82452CD8, v);
                             }
                             SetResult(c, dest);
                           }};
  GuestDouble release_movie_word{0x821ACAE0, [](PPCContext& c, uint8_t* b) {
                                   const uint32_t v = rex::LoadU32(b, c.r3.u32);
                                   if (v != 0 && Call(c, b, sub_82452CF0, v).u32() == 0) {
                                     Call(c, b, sub_82452E18, v);
                                   }
                                 }};
};

}  // namespace pim_test
