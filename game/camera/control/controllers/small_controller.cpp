// The smallest camera controller: it keeps the key of the controller it took over from, looks up
// the script for key 4 when entered, and steps the camera script in the race's script phases.
#include "game/camera/camera_script.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct SmallController;
constexpr rex::Field<SmallController, uint64_t> kPreviousKey{24};
constexpr uint32_t kRaceCameraTableAddress = 0x82CC8E80;
constexpr uint32_t kIntroScriptKey = 4;
constexpr uint32_t kScriptPhase = 0x82AB1E44;
constexpr uint32_t kBlendBit = 23;
}  // namespace

// Message handler. r3 = controller, r4 = message code, r5 = view machine, r6 = the object handed
// over with the message, r7 = message data.
PPC_FUNC_IMPL(__imp__sub_82321410) {
  const GuestRef<SmallController> controller(ctx.r3.u32);
  const uint32_t code = ctx.r4.u32;
  const MachineRef record(ctx.r5.u32);
  const uint32_t handed_over = ctx.r6.u32;
  if (code == kMessageEnter) {
    // The object handed over is the previous controller; without one there is no key.
    const uint64_t key =
        handed_over ? kControllerKey.Load(base, GuestRef<CameraController>(handed_over)) : 0;
    kPreviousKey.Store(base, controller, key);
    StoreU32(base, kVantageList,
             ppc::Call(ctx, base, sub_822EC040, kRaceCameraTableAddress, kIntroScriptKey).u32());
  } else if (code == kMessageFrame) {
    const uint32_t phase = LoadU32(base, kScriptPhase);
    if (phase != 2 && phase != 3) return;
    const bool loaded = LoadU32(base, record + kScriptPlayer + kLoadedScript.offset) != 0;
    if (loaded || ((kActiveMask.Load(base, record) >> kBlendBit) & 1)) {
      ppc::Call(ctx, base, sub_82320C88, record + kScriptPlayer);
    }
  }
}
