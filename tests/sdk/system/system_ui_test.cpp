// Screens of the console's own open and close at once: the device selector chooses the one
// storage device, the keyboard answers its default text, the profile screens answer for the
// signed-in player, the player-picture read fails through its record; each screen tells the
// title the system interface was shown and hidden.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "rex/kernel/content.h"
#include "rex/kernel/notifications.h"
#include "rex/ppc/call.h"
#include "rex/system/xobject.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"
#include "support/temp_folder.h"

namespace {

using morvane::test::KernelTest;
using rex::ppc::Call;

constexpr uint32_t kPending = 997;

class SystemUiTest : public KernelTest {
 protected:
  SystemUiTest() : listener_(new rex::kernel::XNotifyListener(1)) {
    uint32_t id, param;
    listener_->Take(0, &id, &param);  // the start-up sign-in notification
  }
  ~SystemUiTest() override { rex::kernel::set_content_manager(nullptr); }

  // Whether exactly "shown" then "hidden" were posted since the last look.
  bool ShownAndHidden() {
    uint32_t id, param;
    const bool shown = listener_->Take(0, &id, &param) && id == 9 && param == 1;
    const bool hidden = listener_->Take(0, &id, &param) && id == 9 && param == 0;
    return shown && hidden && !listener_->Take(0, &id, &param);
  }
  bool NothingPosted() {
    uint32_t id, param;
    return !listener_->Take(0, &id, &param);
  }
  uint32_t Overlapped(uint32_t event = 0) {
    const uint32_t a = Alloc(28);
    for (uint32_t i = 0; i < 28; i += 4) PlaceU32(a + i, 0);
    PlaceU32(a + 12, event);
    return a;
  }
  uint32_t Wide(const std::u16string& text) {
    const uint32_t a = Alloc(2 * uint32_t(text.size()) + 2);
    for (size_t i = 0; i <= text.size(); ++i)
      PlaceU16(a + 2 * uint32_t(i), i < text.size() ? text[i] : 0);
    return a;
  }
  std::u16string WideAt(uint32_t a) {
    std::u16string s;
    for (uint32_t i = 0; U16(a + 2 * i); ++i) s += char16_t(U16(a + 2 * i));
    return s;
  }

  rex::system::ObjectRef<rex::kernel::XNotifyListener> listener_;
};

TEST_F(SystemUiTest, TheDeviceSelectorChoosesTheStorageDeviceOrEndsCancelledWithoutOne) {
  morvane::test::TempFolder folder;
  rex::kernel::ContentManager manager(folder.path());
  rex::kernel::set_content_manager(&manager);
  auto event = rex::system::ObjectRef<rex::system::XEvent>(new rex::system::XEvent(true, false));
  const uint32_t overlapped = Overlapped(objects().Add(event.get()));
  const uint32_t device = Alloc(4);
  PlaceU32(device, 0);
  EXPECT_EQ(
      Call(ctx, base(), sub_825AF690, 0u, 1u, 0x200u, uint64_t{0x400000}, device, overlapped).u32(),
      kPending);
  EXPECT_EQ(U32(device), rex::kernel::kContentDeviceId);
  EXPECT_EQ(U32(overlapped), 0u);
  EXPECT_EQ(U32(overlapped + 24), 0u);
  EXPECT_TRUE(event->is_signalled());
  EXPECT_TRUE(ShownAndHidden());

  rex::kernel::set_content_manager(nullptr);
  const uint32_t cancelled = Overlapped();
  PlaceU32(device, 0);
  EXPECT_EQ(Call(ctx, base(), sub_825AF690, 0u, 1u, 0u, uint64_t{0}, device, cancelled).u32(),
            kPending);
  EXPECT_EQ(Call(ctx, base(), sub_825AF7B8, cancelled).u32(), 1223u);
  EXPECT_EQ(U32(device), 0u);
}

TEST_F(SystemUiTest, TheKeyboardAnswersItsDefaultTextCutToTheResultBuffer) {
  struct Case {
    std::u16string default_text;
    bool no_default;
    uint32_t capacity;
    std::u16string result;
  };
  const Case cases[] = {
      {u"Slot name", false, 32, u"Slot name"},
      {u"Slot name", false, 5, u"Slot"},
      {u"", true, 32, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.capacity);
    const uint32_t result = Alloc(2 * c.capacity + 2);
    for (uint32_t i = 0; i <= c.capacity; ++i) PlaceU16(result + 2 * i, 0xDBDB);
    const uint32_t overlapped = Overlapped();
    const uint32_t default_text = c.no_default ? 0 : Wide(c.default_text);
    EXPECT_EQ(Call(ctx, base(), sub_825AF678, 0u, 0x30000064u, default_text, Wide(u"Title"),
                   Wide(u"Description"), result, c.capacity, overlapped)
                  .u32(),
              kPending);
    EXPECT_EQ(WideAt(result), c.result);
    EXPECT_EQ(U16(result + 2 * c.capacity), 0xDBDBu) << "written past the buffer";
    EXPECT_EQ(U32(overlapped), 0u);
    EXPECT_EQ(Call(ctx, base(), sub_825AF7B8, overlapped).u32(), 0u);
    EXPECT_TRUE(ShownAndHidden());
  }
}

TEST_F(SystemUiTest, ProfileScreensAnswerForTheSignedInPlayerOnly) {
  struct Case {
    const char* name;
    PPCFunc* screen;
  };
  const Case cases[] = {
      {"friends", sub_825AF670},
      {"gamer card", sub_825AF680},
      {"player review", sub_825AF688},
      {"message composer", sub_825AF698},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Call(ctx, base(), c.screen, 0u, 0xE000000000000001ull).u32(), 0u);
    EXPECT_TRUE(ShownAndHidden());
    EXPECT_EQ(Call(ctx, base(), c.screen, 1u, 0xE000000000000001ull).u32(), 1317u);
    EXPECT_TRUE(NothingPosted());
  }
  EXPECT_EQ(Call(ctx, base(), sub_825AF668, 1u, 2u).u32(), 0u);
  EXPECT_TRUE(ShownAndHidden());
}

TEST_F(SystemUiTest, APlayerPictureReadEndsNotFoundThroughItsRecord) {
  const uint32_t texels = Alloc(64);
  PlaceU32(texels, 0xDBDBDBDB);
  const uint32_t overlapped = Overlapped();
  PlaceU32(overlapped, 997);
  EXPECT_EQ(Call(ctx, base(), sub_825AEBE0, 0x1234u, 0u, texels, 16u, 4u, overlapped).u32(),
            kPending);
  const uint32_t result_word = Alloc(4);
  EXPECT_EQ(Call(ctx, base(), sub_825AED68, overlapped, result_word, 1u).u32(), 1168u);
  EXPECT_EQ(U32(result_word), 1168u);
  EXPECT_EQ(U32(texels), 0xDBDBDBDBu);
}

}  // namespace
