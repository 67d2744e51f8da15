// A racer's three values by its name: from the named record of the name where there is one,
// otherwise from tuning variables registered for a moment under the name's text; the speed in
// the chosen units.
#include "game/world/common/racer_name_text.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kRegistryWord = 0x82D14EC0;  // the registry is at this word + 4
constexpr uint32_t kNamedStatsTable = 0x82AA4020;
constexpr uint32_t kUnitsWord = 0x82825BCC;  // 0 and 1: stored as they are
constexpr uint32_t kUnitScale1 = 0x8200D554, kUnitScale2 = 0x8200FBF0;
constexpr uint32_t kNameTextSize = 256;

// RacerRecord fields.
constexpr uint32_t kRacerName = 0x220;
constexpr uint32_t kRacerWord = 0x3FC, kRacerValue = 0x408, kRacerSpeed = 0x40C;
// Named record fields.
constexpr uint32_t kNamedValue = 0x08, kNamedValueClass3 = 0x0C, kNamedSpeed = 0x1C0,
                   kNamedWord = 0x1EC;
constexpr uint32_t kSpecialClass = 3;

// Names of the temporary variables.
constexpr uint32_t kValueName = 0x8200FC54, kValueNameClass3 = 0x8200FC68, kValueGroup = 0x8200FC44;
constexpr uint32_t kSpeedName = 0x8200FC18, kSpeedGroup = 0x8200FC2C;
constexpr uint32_t kWordName = 0x8200FBF4, kWordGroup = 0x8200FC04;

}  // namespace

// r3 = RacerRecord.
PPC_FUNC_IMPL(__imp__sub_820AD618) {
  const uint32_t racer = ctx.r3.u32;
  const uint64_t name = LoadU64(base, racer + kRacerName);
  const uint32_t named = ppc::Call(ctx, base, sub_8224D5E8, kNamedStatsTable, name).u32();
  const uint32_t name_class = ppc::Call(ctx, base, sub_822D2930, name).u32();
  const bool special = name_class == kSpecialClass;
  float value, speed;
  uint32_t word;
  if (named != 0) {
    value = LoadF32(base, named + (special ? kNamedValueClass3 : kNamedValue));
    speed = LoadF32(base, named + kNamedSpeed);
    word = LoadU32(base, named + kNamedWord);
  } else {
    ppc::GuestStackFrame frame(ctx, base, racer_names::kDecodedNameSize + kNameTextSize + 16);
    const uint32_t decoded = frame.local(), text = frame.local(racer_names::kDecodedNameSize);
    const uint32_t temps = frame.local(racer_names::kDecodedNameSize + kNameTextSize);
    const uint32_t value_at = temps, speed_at = temps + 4, word_at = temps + 8;
    // The registry fills a variable only from a stored value: start from the defaults.
    const float zero = LoadF32(base, kZero);
    StoreF32(base, value_at, zero);
    StoreF32(base, speed_at, zero);
    StoreU32(base, word_at, 0);
    racer_names::FormatNameText(ctx, base, name, decoded, text);
    const uint32_t registry = LoadU32(base, kRegistryWord) + 4;
    ppc::Call(ctx, base, sub_82351720, registry, value_at, special ? kValueNameClass3 : kValueName,
              kValueGroup, text, 0u, zero, zero, 0u);
    ppc::Call(ctx, base, sub_82351720, registry, speed_at, kSpeedName, kSpeedGroup, text, 0u, zero,
              zero, 0u);
    ppc::Call(ctx, base, sub_823514F8, registry, word_at, kWordName, kWordGroup, text, 0u, 0u, 0u,
              0u);
    for (uint32_t variable : {value_at, speed_at, word_at}) {
      ppc::Call(ctx, base, sub_82350C88, LoadU32(base, kRegistryWord) + 4, variable);
    }
    value = LoadF32(base, value_at);
    speed = LoadF32(base, speed_at);
    word = LoadU32(base, word_at);
  }
  const uint32_t units = LoadU32(base, kUnitsWord);
  if (units != 0 && units != 1) {
    speed = speed * LoadF32(base, kUnitScale1) * LoadF32(base, kUnitScale2);
  }
  StoreF32(base, racer + kRacerSpeed, speed);
  StoreU32(base, racer + kRacerWord, word);
  StoreF32(base, racer + kRacerValue, value);
}
