// The game's main routine: floating-point mode, initialisation, the start-up step under the
// loading screen, the frame loop until the quit byte is set, shutdown and the relaunch.
#include "game/core/main_game_object.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace main_game;

namespace {
constexpr uint32_t kLoadingScreenLevel = 0x8200D098;  // float of the game image
constexpr uint32_t kRelaunchImagePath = 0x8200D08C;   // image path text of the game image

// Floating-point control word requests: 24-bit precision, then flush denormals to zero.
constexpr uint32_t kPrecision24 = 0x00020000;
constexpr uint32_t kPrecisionMask = 0x00030000;
constexpr uint32_t kDenormalFlush = 0x01000000;
constexpr uint32_t kDenormalMask = 0x03000000;

// A step routine's result: its low byte, non-zero when finished.
bool StartupStep(PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = kMainGameObject;
  sub_8211B168(ctx, base);
  return ctx.r3.u8 != 0;
}
}  // namespace

PPC_FUNC_IMPL(__imp__sub_820A3AF0) {
  const GuestRef<MainGameObject> g = kGame;

  ctx.r3.u64 = kPrecision24;
  ctx.r4.u64 = kPrecisionMask;
  sub_8259BC88(ctx, base);
  ctx.r3.u64 = kDenormalFlush;
  ctx.r4.u64 = kDenormalMask;
  sub_8259BC88(ctx, base);

  ppc::Call(ctx, base, sub_8211A9F0, g);

  if (!StartupStep(ctx, base)) {
    // One loading-screen frame is drawn and presented before each further start-up step.
    const double level = LoadF32(base, kLoadingScreenLevel);
    do {
      ctx.r3.u64 = kFrameRenderer;
      ctx.f1.f64 = level;
      sub_82181AB8(ctx, base);
      ctx.r3.u64 = kFrameRenderer;
      sub_821508A0(ctx, base);
    } while (!StartupStep(ctx, base));
  }

  while (kQuitByte.Load(base, g) == 0) {
    ppc::Call(ctx, base, sub_8211FA28, g);
  }

  ppc::Call(ctx, base, sub_8210EA20, g);
  ppc::Call(ctx, base, sub_8210EB58, g);

  ctx.r3.u64 = kRelaunchImagePath;
  ctx.r4.u64 = 0;
  sub_825AE3F8(ctx, base);
}
