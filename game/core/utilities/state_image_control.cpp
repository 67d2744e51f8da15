// Reset and set-up of the state-image control record that goes with the state-image store.
#include "game/core/main_game_object.h"
#include "game/core/state_image_control_fields.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;

namespace {

constexpr uint32_t kFrontEndRaceByte = 0x82A52FD4;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kStateImageStore = 0x82AFE440;
constexpr uint32_t kChainedWord = 0xC4;  // word of the game-mode host's sub-object

}  // namespace

// Reset: disabled and not active.
PPC_FUNC_IMPL(__imp__sub_820F9520) {
  auto* control = GuestRef<state_image::StateImageControl>(ctx.r3.u32).get(base);
  control->enabled = 0;
  control->active = 0;
}

// Set-up for a new run; keeps or clears the enable state and hands the active byte to the store.
PPC_FUNC_IMPL(__imp__sub_820F9530) {
  const GuestRef<state_image::StateImageControl> ref(ctx.r3.u32);
  auto* control = ref.get(base);
  control->float18 = LoadF32(base, kZero);
  control->byte09 = 0;
  control->byte0A = 0;
  control->byte0B = 0;
  control->word10 = -1;
  control->word14 = -1;
  control->word1C = -1;
  if (LoadU8(base, kFrontEndRaceByte) == 0) {
    const uint32_t host = main_game::kCurrentGameMode.Load(base, main_game::kGame).address();
    const uint32_t object = LoadU32(base, host + 4);
    if (LoadU32(base, object + kChainedWord) == 0) {
      control->active = 0;
      control->enabled = 0;
    }
  }
  Call(ctx, base, sub_823241B8, kStateImageStore, static_cast<uint8_t>(ref.get(base)->active));
  ref.get(base)->rate = LoadU8(base, main_game::kFiftyHertz) != 0 ? 50 : 60;
  ctx.r3.u64 = 1;
}
