// The player's options (`GameOptions`, the first 92 bytes of `MainGameObject`) and the saved
// profile record built from them: defaults, applying them to the views, the render object, the
// sound levels and vibration, building a record with its checksum, checking a loaded one and
// applying it. Also the level steppers and the two list checks of a loaded record.
#include <cstring>

#include "game/core/main_game_object.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
constexpr uint32_t kVersion = 31;
constexpr uint32_t kOptionWords = 23;
constexpr uint32_t kProgressSize = 0x1B10;
constexpr uint32_t kSumWords = 1756;
// `ProfileRecord`.
constexpr uint32_t kRecordInBuffer = 0x18;
constexpr uint32_t kOptionsCopy = 4;
constexpr uint32_t kProgressCopy = 0x60;
constexpr uint32_t kChecksum = 0x1B70;
constexpr uint32_t kSavedIds = 888;
constexpr uint32_t kSavedValues = 4288;
// Globals.
constexpr uint32_t kPalFlag = 0x82821794;
constexpr uint32_t kPalFlag2 = 0x82821795;
constexpr uint32_t kLanguageCode = 0x82825BCC;
constexpr uint32_t kProgressWord = 0x82824E40;
constexpr uint32_t kRenderObject = 0x82923170;
constexpr uint32_t kAudioOutput = 0x825FB780;
constexpr uint32_t kSongRecord = 0x8268748C;
constexpr uint32_t kSongDisplay = 0x82687490;
constexpr uint32_t kLevelScale = 0x8200F9D8;
constexpr uint32_t kRefreshBase = 0x8200F984, kBandLow = 0x8200ED28, kBandHigh = 0x82012D80;
constexpr uint32_t kStepScaleX = 0x820145B4, kStepScaleY = 0x820145B8;
constexpr uint32_t kViewChoice0 = 0x301DC, kViewChoice1 = 0x3306C;
constexpr uint32_t kPal = 3;
// `GameOptions` bytes.
constexpr uint32_t kVibration = 0x29;  // slots 0 and 1
constexpr uint32_t kStepX = 0x2B, kStepY = 0x2C;
constexpr uint32_t kFirstLevel = 0x2F, kSecondLevel = 0x30;
constexpr uint32_t kViewChoices = 0x38;
constexpr uint32_t kOptionText = 0x4B;
constexpr uint32_t kOptionTextSize = 16;
// `ControllerManager` (at `MainGameObject` +144).
constexpr uint32_t kControllers = 144;
constexpr uint32_t kSlotPort = 2441, kSlotBound = 2443, kVibrationOn = 2445;
// The catalogue and the current value list.
constexpr uint32_t kCatalogue = 0x330A0;
constexpr uint32_t kValueCount = 0x350B4;
constexpr uint32_t kValues = 0x35328;
constexpr uint32_t kGroupSize = 40, kItemSize = 72, kItemId = 24, kItemFlags = 64;
constexpr uint32_t kNotSaved = 0x8;

float Level(const uint8_t* base, uint32_t g, uint32_t field) {
  const float level = static_cast<float>(static_cast<int8_t>(LoadU8(base, g + field)));
  return level * LoadF32(base, kLevelScale);
}
void FirstLevelToAudio(PPCContext& ctx, uint8_t* base, uint32_t g) {
  ppc::Call(ctx, base, sub_822AEA28, kAudioOutput, Level(base, g, kFirstLevel));
}
void SecondLevelToAudio(PPCContext& ctx, uint8_t* base, uint32_t g) {
  ppc::Call(ctx, base, sub_822AD7F0, kSongRecord, Level(base, g, kSecondLevel));
}
uint32_t Sum(const uint8_t* base, uint32_t record) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < kSumWords; ++i) sum += LoadU32(base, record + 4 * i);
  return sum;
}
// Steps a level byte, keeps it in 0..100 and answers it.
uint32_t StepLevel(uint8_t* base, uint32_t g, uint32_t field, uint32_t step) {
  const uint8_t sum = static_cast<uint8_t>(LoadU8(base, g + field) + (step & 0xFF));
  StoreU8(base, g + field, sum);
  const int8_t level = static_cast<int8_t>(sum);
  if (level < 0) {
    StoreU8(base, g + field, 0);
  } else if (level >= 101) {
    StoreU8(base, g + field, 100);
  }
  return LoadU8(base, g + field);
}
}  // namespace

// Option defaults (r3 = `MainGameObject`); also the display's 50 Hz flag.
PPC_FUNC_IMPL(__imp__sub_82113760) {
  const uint32_t g = ctx.r3.u32;
  {
    ppc::GuestStackFrame frame(ctx, base, 64);
    const uint32_t mode = frame.local();
    ppc::Call(ctx, base, sub_825C6B6C, mode);
    const float d = LoadF32(base, kRefreshBase) - LoadF32(base, mode + 0x14);
    const bool pal = LoadU32(base, mode + 0x18) == kPal && LoadF32(base, kBandLow) <= d &&
                     d <= LoadF32(base, kBandHigh);
    StoreU8(base, kPalFlag, pal ? 1 : 0);
    StoreU8(base, kPalFlag2, 0);
  }
  for (uint32_t i = 0; i <= 0x28; ++i) StoreU8(base, g + i, 1);
  struct Byte {
    uint32_t offset;
    uint8_t value;
  };
  static constexpr Byte kBytes[] = {
      {0x29, 1}, {0x2A, 1}, {0x2B, 0}, {0x2C, 0}, {0x2E, 0}, {0x2F, 90}, {0x30, 65}, {0x31, 90},
      {0x32, 0}, {0x33, 0}, {0x34, 1}, {0x35, 1}, {0x36, 1}, {0x37, 1},  {0x38, 1},  {0x39, 1},
      {0x3A, 0}, {0x3B, 0}, {0x3C, 0}, {0x3D, 0}, {0x3E, 1}, {0x3F, 0},  {0x48, 1},  {0x49, 0}};
  for (const Byte& b : kBytes) StoreU8(base, g + b.offset, b.value);
  StoreU32(base, g + 0x40, 0);
  StoreU32(base, g + 0x44, 0);
  StoreU32(base, kLanguageCode, 0);
}

// Applies the options to the two view state machines, the render object, sound and vibration.
PPC_FUNC_IMPL(__imp__sub_82113A78) {
  const uint32_t g = ctx.r3.u32;
  StoreU32(base, g + kViewChoice0, LoadU8(base, g + kViewChoices) != 0 ? 9 : 12);
  StoreU32(base, g + kViewChoice1, LoadU8(base, g + kViewChoices + 1) != 0 ? 9 : 12);
  const float x = static_cast<float>(static_cast<int8_t>(LoadU8(base, g + kStepX)));
  const float y = static_cast<float>(static_cast<int8_t>(LoadU8(base, g + kStepY)));
  StoreF32(base, kRenderObject + 0x28, x * LoadF32(base, kStepScaleX));
  StoreF32(base, kRenderObject + 0x2C, y * LoadF32(base, kStepScaleY));
  ppc::Call(ctx, base, sub_8210AE30, g);
}

// Builds the profile record into a save buffer: r3 = buffer, r4 = player name or 0, r5 = mode.
PPC_FUNC_IMPL(__imp__sub_821133E8) {
  const uint32_t buffer = ctx.r3.u32, name = ctx.r4.u32, mode = ctx.r5.u32;
  const uint32_t g = main_game::kMainGameObject;
  const uint32_t record = buffer + kRecordInBuffer;
  const uint32_t progress = record + kProgressCopy;
  StoreU32(base, record, kVersion);
  for (uint32_t i = 0; i < kOptionWords; ++i) {
    StoreU32(base, record + kOptionsCopy + 4 * i, LoadU32(base, g + 4 * i));
  }
  if (mode == 0) {
    const uint32_t block = LoadU32(base, kProgressWord);
    ppc::Call(ctx, base, sub_82100468, block);
    std::memmove(base + progress, base + block, kProgressSize);
    const float played = LoadF32(base, buffer + 0x10) - LoadF32(base, buffer + 0xC);
    ppc::Call(ctx, base, sub_820FB590, progress, played);
  } else {
    ppc::Call(ctx, base, sub_820FFA90, progress);
  }
  if (name != 0) ppc::Call(ctx, base, sub_820FB5A0, progress, name);
  ppc::Call(ctx, base, sub_820FB540, progress);
  StoreU32(base, record + kChecksum, Sum(base, record));
}

// 1 when a loaded profile record has the version, its checksum and lists that match the game.
PPC_FUNC_IMPL(__imp__sub_821136B0) {
  const uint32_t record = ctx.r3.u32;
  if (LoadU32(base, record) != kVersion || Sum(base, record) != LoadU32(base, record + kChecksum) ||
      ppc::Call(ctx, base, sub_8210AD08, record).u32() == 0 ||
      ppc::Call(ctx, base, sub_8210ADC8, record).u32() == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = 1;
}

// Applies a loaded profile record from a save buffer (r3).
PPC_FUNC_IMPL(__imp__sub_821134E8) {
  const uint32_t buffer = ctx.r3.u32;
  const uint32_t c = buffer + kRecordInBuffer + kOptionsCopy;
  const uint32_t g = main_game::kMainGameObject;
  auto byte = [&](uint32_t offset) { StoreU8(base, g + offset, LoadU8(base, c + offset)); };
  byte(0x3A);
  StoreU32(base, g + 0x40, LoadU32(base, c + 0x40));
  StoreU32(base, g + 0x44, LoadU32(base, c + 0x44));
  byte(0x48);
  ppc::Call(ctx, base, sub_8259D2A0, g + kOptionText, c + kOptionText, kOptionTextSize);
  byte(0x49);
  byte(0x29);
  byte(0x2A);
  byte(0x36);
  StoreU8(base, g + 0x37, 1);
  byte(kFirstLevel);
  FirstLevelToAudio(ctx, base, g);
  byte(kSecondLevel);
  SecondLevelToAudio(ctx, base, g);
  for (uint32_t offset : {0x2Eu, 0x38u, 0x39u, 0x32u, 0x33u, 0x35u}) byte(offset);
  std::memmove(base + g, base + c, 0x29);
  ppc::Call(ctx, base, sub_822BF618, kSongDisplay);
  const uint32_t block = LoadU32(base, kProgressWord);
  ppc::Call(ctx, base, sub_821016C8, block);
  for (uint32_t offset = 0x3B; offset <= 0x3F; ++offset) byte(offset);
  const uint32_t progress = buffer + kRecordInBuffer + kProgressCopy;
  std::memmove(base + block, base + progress, kProgressSize);
  ppc::Call(ctx, base, sub_82101680, block);
  StoreF32(base, buffer + 0xC, LoadF32(base, buffer + 0x10));
  StoreU32(base, buffer + 4, LoadU32(base, progress));
  StoreU8(base, buffer + 8, LoadU8(base, buffer + 0x1B84));
  StoreU32(base, buffer, LoadU32(base, buffer + 0x1B88));
}

// Hands on the first sound level and copies the vibration options of bound slots.
PPC_FUNC_IMPL(__imp__sub_8210AE30) {
  const uint32_t g = ctx.r3.u32;
  FirstLevelToAudio(ctx, base, g);
  const uint32_t m = g + kControllers;
  for (uint32_t slot = 0; slot < 2; ++slot) {
    if (LoadU8(base, m + kSlotBound + slot) == 0) continue;
    const uint8_t port = LoadU8(base, m + kSlotPort + slot);
    if (port == 0xFF) continue;
    StoreU8(base, m + kVibrationOn + port, LoadU8(base, g + kVibration + slot) != 0 ? 1 : 0);
  }
}

PPC_FUNC_IMPL(__imp__sub_8210AEF0) {
  const uint32_t g = ctx.r3.u32;
  const uint32_t level = StepLevel(base, g, kFirstLevel, ctx.r4.u32);
  FirstLevelToAudio(ctx, base, g);
  ctx.r3.u64 = level;
}

PPC_FUNC_IMPL(__imp__sub_8210AF90) {
  const uint32_t g = ctx.r3.u32;
  const uint32_t level = StepLevel(base, g, kSecondLevel, ctx.r4.u32);
  SecondLevelToAudio(ctx, base, g);
  ctx.r3.u64 = level;
}

PPC_FUNC_IMPL(__imp__sub_8210AF88) { ctx.r3.u64 = LoadU8(base, ctx.r3.u32 + kSecondLevel); }

// 1 when the record's saved ids are the catalogue's saved items, in order.
PPC_FUNC_IMPL(__imp__sub_8210AD08) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t catalogue = LoadU32(base, main_game::kMainGameObject + kCatalogue);
  const uint32_t groups = LoadU32(base, catalogue + 4);
  const uint32_t group_count = LoadU32(base, catalogue + 8);
  uint32_t k = 0;
  for (uint32_t gi = 0; gi < group_count; ++gi) {
    const uint32_t group = groups + kGroupSize * gi;
    const uint32_t items = LoadU32(base, group), item_count = LoadU32(base, group + 4);
    for (uint32_t ii = 0; ii < item_count; ++ii) {
      const uint32_t item = items + kItemSize * ii;
      if (LoadU32(base, item + kItemFlags) & kNotSaved) continue;
      if (LoadU64(base, item + kItemId) != LoadU64(base, record + kSavedIds + 8 * k)) {
        ctx.r3.u64 = 0;
        return;
      }
      ++k;
    }
  }
  ctx.r3.u64 = 1;
}

// 1 when the record's saved values are the current value list.
PPC_FUNC_IMPL(__imp__sub_8210ADC8) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t g = main_game::kMainGameObject;
  const int32_t n = static_cast<int32_t>(LoadU32(base, g + kValueCount));
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t at = 8 * static_cast<uint32_t>(i);
    if (LoadU64(base, record + kSavedValues + at) != LoadU64(base, g + kValues + at)) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  ctx.r3.u64 = 1;
}
