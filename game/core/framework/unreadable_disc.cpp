// Unreadable-disc screen: the console's own message and exit on a thread of their own, and on
// the game thread a two-line localised notice drawn every frame for ever.
#include "game/core/framework/text_tables.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace framework;
using rex::ppc::Call;

namespace {

constexpr uint32_t kNoticeThread = 0x82825DB8;
constexpr uint32_t kFrameRecord = main_game::kFrameRenderer;
constexpr uint32_t kWideFormat = 0x82013EF0;
constexpr uint32_t kFirstLineSize = 512;
constexpr uint32_t kSecondLineSize = 576;

struct NoticeTexts {
  uint32_t language;
  uint32_t first, second;
};
constexpr NoticeTexts kTexts[] = {
    {3, 0x82013218, 0x8201324C}, {4, 0x82013280, 0x820132AC},  {5, 0x82013320, 0x82013350},
    {6, 0x820132D0, 0x820132F8}, {10, 0x8201336C, 0x820133A0}, {11, 0x820131D0, 0x820131F4},
};
constexpr NoticeTexts kDefaultTexts = {0, 0x82013184, 0x820131B4};

}  // namespace

// Notice thread: shows the console's unreadable-disc message for the active user, which then
// leaves the game.
PPC_FUNC_IMPL(__imp__sub_8210BD20) {
  Call(ctx, base, sub_825AF6A0, static_cast<uint32_t>(LoadU8(base, 0x828B9F5B)));
}

// Unreadable disc: r3, r4 not used. Does not return.
PPC_FUNC_IMPL(__imp__sub_8210BD40) {
  if (LoadU32(base, kNoticeThread) == 0) {
    StoreU32(base, kNoticeThread,
             Call(ctx, base, sub_825AF158, 0u, 0u, 0x8210BD20u, 0u, 0u, 0u).u32());
  }
  ppc::GuestStackFrame frame(ctx, base, 16 + kFirstLineSize + kSecondLineSize);
  const uint32_t colour = frame.local();
  const uint32_t first = frame.local(16);
  const uint32_t second = frame.local(16 + kFirstLineSize);
  const float v = LoadF32(base, 0x82010CBC);
  StoreF32(base, colour, v);
  StoreF32(base, colour + 4, v);
  StoreF32(base, colour + 8, v);
  StoreF32(base, colour + 12, LoadF32(base, 0x82000B34));
  NoticeTexts texts = kDefaultTexts;
  const uint32_t language = LoadU32(base, kCurrentLanguage);
  for (const NoticeTexts& t : kTexts) {
    if (t.language == language) texts = t;
  }
  Call(ctx, base, sub_825AF6C8, first, kWideFormat, texts.first);
  Call(ctx, base, sub_825AF6C8, second, kWideFormat, texts.second);
  const float x = LoadF32(base, 0x820117A8);
  const float first_y = LoadF32(base, 0x8200F99C);
  const float second_y = LoadF32(base, 0x82013EEC);
  const float scale = LoadF32(base, 0x8200F9A0);
  const float align = LoadF32(base, 0x820063D4);
  for (;;) {
    Call(ctx, base, sub_821508C0, kFrameRecord);
    Call(ctx, base, sub_8217EA50, kFrameRecord, 1u);
    Call(ctx, base, sub_82356350);
    Call(ctx, base, sub_82356420, 0u);
    const uint32_t font = kFontWord.Load(base, main_game::kTextTableRef);
    Call(ctx, base, sub_8235D9D0, font, first, 0u, 0u, 0u, colour, x, first_y, scale, align);
    Call(ctx, base, sub_8235D9D0, font, second, 0u, 0u, 0u, colour, x, second_y, scale, align);
    Call(ctx, base, sub_82356408);
    Call(ctx, base, sub_82150858, kFrameRecord);
    Call(ctx, base, sub_821508A0, kFrameRecord);
  }
}
