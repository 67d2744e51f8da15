// Achievements: the write message unlocks the signed-in player's achievements in the runtime's
// achievement manager and completes its record; the enumerator lists the title's achievements
// with the time earned only for those unlocked.
#include <gtest/gtest.h>

#include <vector>

#include "rex/ppc/call.h"
#include "rex/system/achievement_manager.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"

namespace {

using morvane::test::KernelTest;
using rex::ppc::Call;

constexpr uint32_t kPending = 997;
constexpr uint32_t kDetails = 36;

class AchievementsTest : public KernelTest {
 protected:
  AchievementsTest() {
    kernel().set_title_id(0x4B530001);
    kernel().achievement_manager()->SetTitleAchievements(0x4B530001,
                                                         {{58, "First", "", 10, false},
                                                          {59, "Second", "", 20, false},
                                                          {62, "Third", "", 30, false}});
  }
  uint32_t Entries(const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
    const uint32_t a = Alloc(8 * uint32_t(entries.size()) + 8);
    for (size_t i = 0; i < entries.size(); ++i) {
      PlaceU32(a + 8 * uint32_t(i), entries[i].first);
      PlaceU32(a + 8 * uint32_t(i) + 4, entries[i].second);
    }
    return a;
  }
};

TEST_F(AchievementsTest, AWriteUnlocksThePlayersAchievementsAndTheEnumeratorShowsThemEarned) {
  std::vector<uint32_t> told;
  kernel().achievement_manager()->RegisterNotificationCallback(
      [&](const rex::system::AchievementEvent& e) { told.push_back(e.achievement_id); });
  const uint32_t overlapped = Alloc(28);
  PlaceU32(overlapped, 0xDBDBDBDB);
  // User 1 is not signed in; 99 is no achievement of the title.
  const uint32_t entries = Entries({{0, 62}, {1, 58}, {0, 99}, {0, 62}});
  EXPECT_EQ(Call(ctx, base(), sub_825AEA08, 4u, entries, overlapped).u32(), kPending);
  EXPECT_EQ(U32(overlapped), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_825AED68, overlapped, 0u, 0u).u32(), 0u);
  EXPECT_EQ(told, std::vector<uint32_t>{62});

  const uint32_t size_out = Alloc(4), handle_out = Alloc(4);
  ASSERT_EQ(
      Call(ctx, base(), sub_825AEC58, 0u, 0u, uint64_t{0}, 0x20u, 1u, 36u, size_out, handle_out)
          .u32(),
      0u);
  EXPECT_EQ(U32(size_out), 36u * kDetails);
  const uint32_t buffer = Alloc(36 * kDetails);
  for (uint32_t i = 0; i < 36 * kDetails; i += 4) PlaceU32(buffer + i, 0xDBDBDBDB);
  const uint32_t enumerated = Alloc(28);
  EXPECT_EQ(
      Call(ctx, base(), sub_825AE950, U32(handle_out), buffer, 36 * kDetails, 0u, enumerated).u32(),
      kPending);
  EXPECT_EQ(U32(enumerated), 0u);
  EXPECT_EQ(U32(enumerated + 4), 2u);  // from the second achievement on
  EXPECT_EQ(U32(buffer), 59u);
  EXPECT_EQ(U32(buffer + 20), 20u);
  EXPECT_EQ(U32(buffer + 24) | U32(buffer + 28), 0u);  // not earned
  EXPECT_EQ(U32(buffer + kDetails), 62u);
  EXPECT_EQ(U32(buffer + kDetails + 4), 0u);  // no texts
  EXPECT_EQ(U32(buffer + kDetails + 20), 30u);
  EXPECT_NE(U32(buffer + kDetails + 24), 0u);  // earned: a time stamp
  EXPECT_EQ(U32(buffer + 2 * kDetails), 0xDBDBDBDBu);

  EXPECT_EQ(
      Call(ctx, base(), sub_825AEC58, 0u, 2u, uint64_t{0}, 0x20u, 0u, 36u, size_out, handle_out)
          .u32(),
      1317u);
}

}  // namespace
