// Movie runtime tests: the game's allocator behind MovieHostCallbacks as doubles that hand out
// junk-filled guest blocks and record what is given back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "game/pim/movie_heap.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace pim_test {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

// Addresses the doubles of the game's allocator live at (the front end's entries).
constexpr uint32_t kAllocateEntry = 0x821F5FF0;
constexpr uint32_t kReleaseEntry = 0x821F6008;
constexpr uint32_t kReleaseSizedEntry = 0x821F6010;

class PimTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    PlaceU32(pim::kHostAllocate, kAllocateEntry);
    PlaceU32(pim::kHostRelease, kReleaseEntry);
    PlaceU32(pim::kHostReleaseSized, kReleaseSizedEntry);
  }

  // A fresh guest block of `size` bytes, filled with junk.
  uint32_t JunkBlock(uint32_t size) {
    const uint32_t a = Alloc(size + 4, 4);
    std::memset(rex::GuestToHost(base(), a), 0xA5, size + 4);
    sizes[a] = size;
    return a;
  }

  std::map<uint32_t, uint32_t> sizes;  // every block the allocator double handed out
  GuestDouble allocate{kAllocateEntry,
                       [this](PPCContext& c, uint8_t*) { SetResult(c, JunkBlock(c.r3.u32)); }};
  GuestDouble release{kReleaseEntry};
  GuestDouble release_sized{kReleaseSizedEntry};
};

}  // namespace pim_test
