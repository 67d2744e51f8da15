// Controller choice for the menus, the players' controller assignment and the quit request.
#include "game/core/main_game_object.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace main_game;

namespace {
using ppc::Call;
using ManagerRef = GuestRef<ControllerManager>;
using ControllerRef = GuestRef<ControllerRecord>;

// `ControllerManager` fields (offsets from the manager).
constexpr uint32_t kControllerRecords = 1000;
constexpr uint32_t kControllerRecordSize = 360;
constexpr Field<ControllerManager, uint8_t> kChosenController{2440};
constexpr uint32_t kPlayerController = 2441;  // s8 per player
constexpr uint32_t kPlayerHolds = 2443;       // u8 per player
// Controller record fields.
constexpr Field<ControllerRecord, uint32_t> kPadRecord{4};
constexpr Field<ControllerRecord, uint16_t> kCountA{164};
constexpr Field<ControllerRecord, uint16_t> kCountB{212};
constexpr Field<ControllerRecord, float> kLastInputTime{356};
constexpr uint32_t kInputStart = 16;
constexpr uint32_t kInputSelect = 12;
constexpr uint8_t kNone = 0xFF;

ControllerRef Controller(ManagerRef m, uint32_t i) {
  return ControllerRef(m + (kControllerRecords + kControllerRecordSize * i));
}

bool Acting(PPCContext& ctx, uint8_t* base, ControllerRef c) {
  return Call(ctx, base, sub_8210B630, c).u32() != 0;
}

// A pad test on the controller's pad; false when the pad is not connected.
bool PadTest(PPCContext& ctx, uint8_t* base, ControllerRef c, PPCFunc* test, uint32_t input) {
  const uint32_t pad = kPadRecord.Load(base, c);
  if (!Call(ctx, base, sub_82360838, pad).boolean()) return false;
  return Call(ctx, base, test, pad, input).boolean();
}

// Notes the game time on a controller with an input beyond the dead zone.
void NoteActivity(PPCContext& ctx, uint8_t* base, ControllerRef c) {
  if (Acting(ctx, base, c)) kLastInputTime.Store(base, c, kActivityTime.Load(base, kGame));
}
}  // namespace

// Controller choice: the first controller a player has acted with. r3 = the controller
// manager, r4 = mode byte.
PPC_FUNC_IMPL(__imp__sub_821156B8) {
  const ManagerRef m(ctx.r3.u32);
  const uint8_t mode = ctx.r4.u8;
  sub_821145B8(ctx, base);  // r3 = the manager, as it came
  kChosenController.Store(base, m, kNone);
  for (uint32_t i = 0; i < 4; ++i) {
    const ControllerRef c = Controller(m, i);
    NoteActivity(ctx, base, c);
    bool chosen;
    if (mode == 1) {
      chosen = Acting(ctx, base, c);
    } else {
      chosen = PadTest(ctx, base, c, sub_823608C8, kInputStart) ||
               PadTest(ctx, base, c, sub_82360878, kInputStart) || kCountB.Load(base, c) != 0 ||
               PadTest(ctx, base, c, sub_823608C8, kInputSelect);
      if (!chosen) {
        chosen =
            Call(ctx, base, sub_8210B6D8, c, kInputSelect).boolean() || kCountA.Load(base, c) != 0;
      }
    }
    if (chosen) {
      kChosenController.Store(base, m, static_cast<uint8_t>(i));
      return;
    }
  }
}

// Player controller assignment. r3 = the controller manager, r4 = player (0 or 1), r5 = mode
// byte. Returns the controller given, -1 when none.
PPC_FUNC_IMPL(__imp__sub_82115850) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t k = ctx.r4.u32;
  const uint8_t mode = ctx.r5.u8;
  for (uint32_t i = 0; i < 4; ++i) {
    bool held = false;
    for (uint32_t p = 0; p < 2; ++p) {
      if (LoadU8(base, m + (kPlayerHolds + p)) != 0 &&
          static_cast<int8_t>(LoadU8(base, m + (kPlayerController + p))) ==
              static_cast<int8_t>(i)) {
        held = true;
      }
    }
    if (held) continue;
    const ControllerRef c = Controller(m, i);
    NoteActivity(ctx, base, c);
    const bool taken =
        mode != 0 ? Acting(ctx, base, c)
                  : PadTest(ctx, base, c, sub_82360878, kInputStart) || kCountB.Load(base, c) != 0;
    if (taken) {
      StoreU8(base, m + (kPlayerHolds + k), 1);
      StoreU8(base, m + (kPlayerController + k), static_cast<uint8_t>(i));
      ctx.r3.s64 = i;
      return;
    }
  }
  ctx.r3.s64 = -1;
}

// Quit request: optionally stores the relaunch data, then ends the frame loop.
// r3 = the main game object, r4 = relaunch byte.
PPC_FUNC_IMPL(__imp__sub_82115468) {
  const GuestRef<MainGameObject> g(ctx.r3.u32);
  if (ctx.r4.u8 != 0) Call(ctx, base, sub_82114230, g);
  kQuitByte.Store(base, g, 1);
}
