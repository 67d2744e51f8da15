// The state image's entry points for the rest of the game: save and load of the image, its
// buffer and the title text. Each passes the store on to the store's own routine, so callers
// never hold the store's address.
#include "game/core/state_image_control_fields.h"
#include "game/world/data/state_image_store.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;
using state_image::kStateImageStore;

// r3 = the playback control: saves the frames from its start frame to its end frame of its slot.
// r3 = 1 when the image was written completely.
PPC_FUNC_IMPL(__imp__sub_820FA150) {
  const auto* control = GuestRef<state_image::StateImageControl>(ctx.r3.u32).get(base);
  const uint32_t frames = uint32_t(int32_t(control->word1C)) - uint32_t(int32_t(control->word10));
  ctx.r3.u64 =
      Call(ctx, base, sub_823368A8, kStateImageStore, int32_t(control->word14), frames).u32();
}

// Loads the image in the buffer back into the store. r3 = 1 when it read completely and is of
// the current version.
PPC_FUNC_IMPL(__imp__sub_820FA138) {
  ctx.r3.u64 = Call(ctx, base, sub_82336990, kStateImageStore).u32();
}

// r4 = address of a word that receives the buffer's size; r3 = the image buffer.
PPC_FUNC_IMPL(__imp__sub_820FA120) {
  ctx.r3.u64 = Call(ctx, base, sub_823247B0, kStateImageStore, ctx.r4.u32).u32();
}

// r4 = a UTF-16 text: the image's title, at most 31 characters.
PPC_FUNC_IMPL(__imp__sub_820F9F78) { Call(ctx, base, sub_823241A8, kStateImageStore, ctx.r4.u32); }
