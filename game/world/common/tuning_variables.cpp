// The race world's further tuning variables: six global floats (the charge meter's cool-down and
// thresholds among them) registered at start-up and released at shutdown, and three floats of
// each local player's object registered under a text made from the player's name.
#include "game/world/common/racer_name_text.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kRegistryWord = 0x82D14EC0;  // the registry is at this word + 4
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kNameFormat = 0x8200FB88;
constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kPlayerCount = 0x82CDFFE8;
constexpr uint32_t kRegistrationsOn = 0x828BA56F;  // MainGameObject +0x73F8F

struct GlobalVariable {
  uint32_t variable, name1, name2, name3, second_float;  // second_float 0: K0
  uint32_t elements;
};
constexpr GlobalVariable kGlobals[] = {
    {0x825E1F30, 0x8200FAD4, 0x8200FAF4, 0x8200D8E0, 0, 0},
    {0x825E1F34, 0x8200FAAC, 0x8200FAF4, 0x8200D8E0, 0, 0},
    {0x825E1F38, 0x8200FA84, 0x8200FAF4, 0x8200D8E0, 0, 0},
    {0x825E1F3C, 0x8200FA60, 0x8200FAF4, 0x8200D8E0, 0x8200FA80, 4},
    {0x825E1F4C, 0x8200FA44, 0x8200FAF4, 0x8200D8E0, 0x8200F990, 4},
    {0x825E1F5C, 0x8200FA1C, 0x8200FAF4, 0x8200D8E0, 0x8200FA40, 4},
};

// The per-player object's block of nine words, its three registered floats and the flag.
constexpr uint32_t kPlayerBlock = 0x90;
constexpr uint32_t kPlayerBlockWords = 9;
struct PlayerVariable {
  uint32_t offset, name1;
};
constexpr PlayerVariable kPlayerVariables[] = {
    {0x94, 0x8200FB48}, {0x98, 0x8200FB24}, {0xA0, 0x8200FB00}};
constexpr uint32_t kPlayerGroupName = 0x8200FB6C;
constexpr uint32_t kRegistered = 0xC1;
constexpr uint32_t kTextSize = 128;

uint32_t Registry(const uint8_t* base) { return LoadU32(base, kRegistryWord) + 4; }

void RegisterFloat(PPCContext& ctx, uint8_t* base, uint32_t variable, uint32_t name1,
                   uint32_t name2, uint32_t name3, float second, uint32_t elements) {
  const float zero = LoadF32(base, kZero);
  ppc::Call(ctx, base, sub_82351720, Registry(base), variable, name1, name2, name3, 0u, zero,
            second, elements);
}

}  // namespace

namespace racer_names {

void FormatNameText(PPCContext& ctx, uint8_t* base, uint64_t name, uint32_t decoded,
                    uint32_t text) {
  ppc::Call(ctx, base, sub_82347540, name, decoded);
  ppc::Call(ctx, base, sub_8259D1B0, text, kNameFormat, decoded);
}

}  // namespace racer_names

// Registers the six global variables.
PPC_FUNC_IMPL(__imp__sub_820AC4F0) {
  for (const GlobalVariable& v : kGlobals) {
    const float second = LoadF32(base, v.second_float != 0 ? v.second_float : kZero);
    RegisterFloat(ctx, base, v.variable, v.name1, v.name2, v.name3, second, v.elements);
  }
}

// Unregisters the six global variables.
PPC_FUNC_IMPL(__imp__sub_820AC678) {
  for (const GlobalVariable& v : kGlobals) {
    ppc::Call(ctx, base, sub_82350C88, Registry(base), v.variable);
  }
}

// r3 = the player's object, r4 = its PlayerRecord: registers the object's three variables under
// the player's name. A second local player with the first one's name shares the first one's
// values instead.
PPC_FUNC_IMPL(__imp__sub_820AC9F0) {
  const uint32_t object = ctx.r3.u32;
  const race_world::PlayerRef player(ctx.r4.u32);
  if (LoadU8(base, kRegistrationsOn) == 0) return;
  if (static_cast<int32_t>(LoadU32(base, kPlayerCount)) >= 2 &&
      race_world::kRacerSlot.Load(base, player) != 0) {
    const race_world::PlayerRef first(ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, 0).u32());
    const race_world::PlayerRef second(ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, 1).u32());
    if (race_world::kPlayerName.Load(base, first) == race_world::kPlayerName.Load(base, second)) {
      for (uint32_t k = 0; k < kPlayerBlockWords; ++k) {
        StoreU32(base, object + kPlayerBlock + 4 * k,
                 LoadU32(base, first + race_world::kSharedTuningValues + 4 * k));
      }
      return;
    }
  }
  {
    ppc::GuestStackFrame frame(ctx, base, racer_names::kDecodedNameSize + kTextSize);
    const uint32_t decoded = frame.local(), text = frame.local(racer_names::kDecodedNameSize);
    racer_names::FormatNameText(ctx, base, race_world::kPlayerName.Load(base, player), decoded,
                                text);
    const float zero = LoadF32(base, kZero);
    for (const PlayerVariable& v : kPlayerVariables) {
      RegisterFloat(ctx, base, object + v.offset, v.name1, kPlayerGroupName, text, zero, 0);
    }
  }
  StoreU8(base, object + kRegistered, 1);
}

// r3 = the player's object: unregisters its three variables when they are registered.
PPC_FUNC_IMPL(__imp__sub_820ACB98) {
  const uint32_t object = ctx.r3.u32;
  if (LoadU8(base, object + kRegistered) != 0) {
    for (const PlayerVariable& v : kPlayerVariables) {
      ppc::Call(ctx, base, sub_82350C88, Registry(base), object + v.offset);
    }
  }
  StoreU8(base, object + kRegistered, 0);
}
