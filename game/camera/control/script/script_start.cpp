// Camera script start: a race event names a script by key in the race camera table, and the
// viewport's script player starts it unless one is already playing.
#include "game/camera/camera_script.h"
#include "game/camera/view_state_machine.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kScriptClockSourceAtStart = 8;
// The block the script state set-up copies: entries, entry count, clock source, external clock.
constexpr uint32_t kStartBlockSize = 16;
}  // namespace

// Event start. r3 = race camera table, r4 = event key, r5 = view machine, r6 = start flag.
// Returns the script found for the key (0 when none).
PPC_FUNC_IMPL(__imp__sub_8231CD20) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t key = ctx.r4.u32;
  const MachineRef record(ctx.r5.u32);
  const uint8_t flag = ctx.r6.u8;
  ppc::Call(ctx, base, sub_8212BB98, LoadU32(base, table));
  const uint32_t script = ppc::Call(ctx, base, sub_822EC040, table, key).u32();
  if (script != 0) ppc::Call(ctx, base, sub_82316EA0, record + kScriptPlayer, script, flag);
  ctx.r3.u64 = script;
}

// Script start. r3 = script player, r4 = script, r5 = start flag. Returns 1 when the script was
// started, 0 when a script is already playing or this one has no entries.
PPC_FUNC_IMPL(__imp__sub_82316EA0) {
  const GuestRef<CameraScriptPlayer> player(ctx.r3.u32);
  const GuestRef<CameraScript> script(ctx.r4.u32);
  const uint8_t flag = ctx.r5.u8;
  if (kLoadedScript.Load(base, player) || kScriptEntryCount.Load(base, script) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  kStartFlag.Store(base, player, flag);
  kLoadedScript.Store(base, player, script);
  // A two-entry script is only its way out: it ends at once, and its set-up still follows.
  if (kScriptEntryCount.Load(base, script) == 2) ppc::Call(ctx, base, sub_82303028, player);

  const MachineRef owner = kPlayerOwner.Load(base, player);
  {
    ppc::GuestStackFrame frame(ctx, base, kStartBlockSize);
    const uint32_t block = frame.local();
    StoreU32(base, block, kScriptEntries.Load(base, script));
    StoreU32(base, block + 4, kScriptEntryCount.Load(base, script));
    StoreU32(base, block + 8, kScriptClockSourceAtStart);
    StoreU8(base, block + 12, 0);
    ppc::Call(ctx, base, sub_82301170, owner + kScriptState, block);
  }
  kPlayerStartTime.Store(base, player, LoadF32(base, kRaceClock));
  const uint32_t view_index = kViewIndex.Load(base, owner);
  ppc::Call(ctx, base, sub_820ED7A0,
            race_world::kPlayerRecords + race_world::kPlayerRecordSize * view_index, 1u, view_index,
            owner);
  ctx.r3.u64 = 1;
}
