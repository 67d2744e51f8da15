// Movie string tests: the empty string placed in the image, the general heap as doubles that hand
// out junk blocks of the size asked, and readers of a word's string.
#pragma once

#include <string>

#include "game/pim/movie_string.h"
#include "game/pim/runtime_globals.h"
#include "pim_fixture.h"

namespace pim_test {

using rex::ppc::Call;

constexpr uint32_t kEmpty = 0x826A2098;
constexpr uint32_t kHeap = 0x40FF0000;  // the general heap's record, only passed on
constexpr uint16_t kEmptyCount = 7;

class MovieStringTest : public PimTest {
 protected:
  void SetUp() override {
    PimTest::SetUp();
    PlaceU32(pim::kGeneralHeapWord, kHeap);
    PlaceU16(kEmpty, kEmptyCount);
    PlaceU16(kEmpty + 2, 0);
    PlaceU16(kEmpty + 4, 0);
    PlaceU16(kEmpty + 6, 0);
    PlaceU8(kEmpty + 8, 0);
  }
  // A fresh junk word to construct into.
  uint32_t Word() {
    const uint32_t w = Alloc(4, 4);
    PlaceU32(w, 0xDDDDDDDDu);
    return w;
  }
  uint32_t FromText(const std::string& text) {
    const uint32_t t = Alloc(static_cast<uint32_t>(text.size() + 1));
    PlaceBytes(t, text.c_str(), text.size() + 1);
    const uint32_t w = Word();
    Call(ctx, base(), sub_82434768, w, t);
    return w;
  }
  uint32_t Str(uint32_t word) { return U32(word); }
  std::string Text(uint32_t word) {
    std::string s;
    for (uint32_t p = Str(word) + 8; U8(p) != 0; ++p) s.push_back(static_cast<char>(U8(p)));
    return s;
  }
  uint16_t Count(uint32_t word) { return U16(Str(word)); }
  uint16_t Length(uint32_t word) { return U16(Str(word) + 2); }
  uint16_t Capacity(uint32_t word) { return U16(Str(word) + 4); }
  uint16_t Hash(uint32_t word) { return U16(Str(word) + 6); }

  // The general heap as its description has it: junk blocks of the size asked, releases recorded.
  GuestDouble heap_allocate{0x8242BB48, [this](PPCContext& c, uint8_t*) {
                              EXPECT_EQ(c.r3.u32, kHeap);
                              SetResult(c, JunkBlock(c.r4.u32));
                            }};
  GuestDouble heap_release{0x8242BCD0, [this](PPCContext& c, uint8_t*) {
                             EXPECT_EQ(c.r3.u32, kHeap);
                             SetResult(c, 1);
                           }};
};

}  // namespace pim_test
