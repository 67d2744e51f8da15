// The front end's small routines for other subsystems: `GameSetup` accessors, the race set-up by
// set-up kind, component activation records and the registry's notification, the music switch
// around a movie, a box drawing, the lobby connection step, the movie dialog query, the menu list
// texts and the mode-text check.
#include <cstdint>

#include "game/core/main_game_object.h"
#include "game/frontend/front_end_manager_fields.h"
#include "game/frontend/game_setup.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace game_setup;
using rex::ppc::Call;

namespace {

constexpr uint32_t kRegistryWord = 10576;
constexpr uint32_t kComponentKeyTable = 0x820385B0;
// Component activation record.
constexpr uint32_t kActKey = 8, kActState = 16, kActThird = 20, kActFourth = 24, kActText1 = 28,
                   kActText2 = 32, kActFlag = 36, kActNumber = 37;
// Music player record.
constexpr uint32_t kMusicTrack = 768, kMusicPause = 776, kMusicMode = 780;
constexpr uint32_t kMusicTrackMode = 2, kMusicNoResume = 3;
// Box drawing half sizes.
constexpr uint32_t kBoxHalfWidth = 0x82039420, kBoxHalfHeight = 0x82039424;
// Movie dialog texts.
constexpr uint32_t kDefaultText = 0x82010E58;
constexpr uint32_t kFalseText = 0x8200FCF0, kTrueText = 0x8200FCF8;
constexpr uint32_t kNumberFormat = 0x82013424;
constexpr uint32_t kDialogFunction = 0x82033D34, kDialogTarget = 0x8200FCD4;
constexpr uint32_t kDialogNumberSize = 16, kDialogResultSize = 256;
// Menu list texts.
constexpr uint32_t kMenuListIds = 0x825F7428;
constexpr uint32_t kTextTable = 0x82825BD0;
constexpr uint32_t kMenuListOwner = 0x82879680;  // `MainGameObject` +0x330A0
constexpr uint32_t kMenuListCount = 11, kMenuListRecord = 68, kMenuListText = 64;

void Switch(PPCContext& ctx, uint8_t* base, uint32_t rec) {
  Call(ctx, base, sub_820A38E8, front_end_manager::kComponentRegistry,
       rex::LoadU64(base, rec + kActKey), rex::LoadU32(base, rec + kActState), 1u);
}

}  // namespace

// `GameSetup` words of the menus and the online flow: r3 = the record (r4 = value to store).
PPC_FUNC_IMPL(__imp__sub_821F8280) { kMenuWord516.Store(base, kGameSetup, ctx.r4.u32); }
PPC_FUNC_IMPL(__imp__sub_821F8288) { ctx.r3.u64 = kMenuWord516.Load(base, kGameSetup); }
PPC_FUNC_IMPL(__imp__sub_821F8290) { kMenuWord528.Store(base, kGameSetup, ctx.r4.u32); }
PPC_FUNC_IMPL(__imp__sub_821F8298) { ctx.r3.u64 = kMenuWord528.Load(base, kGameSetup); }
PPC_FUNC_IMPL(__imp__sub_821F82A0) { kMenuWord520.Store(base, kGameSetup, ctx.r4.u32); }
PPC_FUNC_IMPL(__imp__sub_821F82A8) { ctx.r3.u64 = kMenuWord520.Load(base, kGameSetup); }

// Race set-up: r3 = `GameSetup`. The set-up routine of the record's kind fills the series and
// answers the game-mode object, which is then installed; kinds above 4 do nothing.
PPC_FUNC_IMPL(__imp__sub_82203578) {
  const rex::GuestRef<GameSetup> setup(ctx.r3.u32);
  PPCFunc* routine = nullptr;
  switch (kSetupKind.Load(base, setup)) {
    case 0:
      routine = sub_821FDC20;
      break;
    case 1:
      routine = sub_821FE188;
      break;
    case 2: {
      const uint32_t second = kSecondKind.Load(base, setup);
      routine = (second == 2 || second == 4) ? sub_821F7B58 : sub_821F7810;
      break;
    }
    case 3:
      routine = sub_82201220;
      break;
    case 4:
      routine = sub_821F7D90;
      break;
    default:
      return;
  }
  const uint32_t mode = Call(ctx, base, routine, setup).u32();
  Call(ctx, base, sub_820FE900, rex::LoadU32(base, mode + 8), mode);
  Call(ctx, base, sub_8210AE30, main_game::kMainGameObject, mode);
}

// Fills a component activation record: r3 = record, r4 = 64-bit key, r5 = state, r6 = third
// value, r7 = small number, r8 = first text, r9 = second text, r10 = flag, ninth = fourth value.
PPC_FUNC_IMPL(__imp__sub_822038C8) {
  rex::ppc::ArgReader args(ctx, base);
  const uint32_t rec = args.u32();
  const uint64_t key = args.u64();
  const uint32_t state = args.u32(), third = args.u32();
  const uint8_t number = args.u8();
  const uint32_t text1 = args.u32(), text2 = args.u32();
  const uint8_t flag = args.u8();
  const uint32_t fourth = args.u32();
  rex::StoreU64(base, rec + kActKey, key);
  rex::StoreU32(base, rec + kActState, state);
  rex::StoreU32(base, rec + kActThird, third);
  rex::StoreU32(base, rec + kActFourth, fourth);
  rex::StoreU32(base, rec + kActText1, text1);
  rex::StoreU32(base, rec + kActText2, text2);
  rex::StoreU8(base, rec + kActFlag, flag);
  rex::StoreU8(base, rec + kActNumber, number);
}

// Activation: r3 = record; the registry's component of the record's key goes to its state.
PPC_FUNC_IMPL(__imp__sub_822038F0) { Switch(ctx, base, ctx.r3.u32); }

// Activation after the race set-up: r3 = record; r3 = the switch's result.
PPC_FUNC_IMPL(__imp__sub_82203910) {
  const uint32_t rec = ctx.r3.u32;
  Call(ctx, base, sub_82203578, kGameSetup);
  Switch(ctx, base, rec);
}

// Registry set-up: r3 = registry, r4 = context, r5 = key table, r6 = frame timer.
PPC_FUNC_IMPL(__imp__sub_82203848) {
  const uint32_t registry = ctx.r3.u32, context = ctx.r4.u32, table = ctx.r5.u32,
                 timer = ctx.r6.u32;
  rex::StoreU32(base, registry + kRegistryWord, 0);
  Call(ctx, base, sub_82362980, registry, context, table, timer);
}

PPC_FUNC_IMPL(__imp__sub_82203860) { ctx.r3.u64 = kComponentKeyTable; }

// Notification: r3 = registry, r4 and r5 handed to its listener with event 5.
PPC_FUNC_IMPL(__imp__sub_82203858) {
  Call(ctx, base, sub_82362AD8, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
}

PPC_FUNC_IMPL(__imp__sub_82203870) { ctx.r3.u64 = rex::LoadU32(base, ctx.r3.u32 + kRegistryWord); }
PPC_FUNC_IMPL(__imp__sub_82203878) { rex::StoreU32(base, ctx.r3.u32 + kRegistryWord, ctx.r4.u32); }

// Music switch for a front-end movie: r3 = music player, r4 = track.
PPC_FUNC_IMPL(__imp__sub_822036F0) {
  const uint32_t player = ctx.r3.u32, track = ctx.r4.u32;
  rex::StoreU32(base, player + kMusicTrack, track);
  rex::StoreU32(base, player + kMusicMode, kMusicTrackMode);
  const uint32_t state = Call(ctx, base, sub_822ADD28, player).u32();
  const uint32_t kept = rex::LoadU32(base, player + kMusicPause);
  if (kept != state && kept != kMusicNoResume) Call(ctx, base, sub_822ADE70, player);
  rex::StoreU32(base, player + kMusicPause, state);
  Call(ctx, base, sub_822ADD90, player);
}

// Box of fixed size centred on a point: r3 = target, r4 = the point (x, y); r3 = the drawing's.
PPC_FUNC_IMPL(__imp__sub_82203760) {
  const uint32_t target = ctx.r3.u32, point = ctx.r4.u32;
  const float x = rex::LoadF32(base, point), y = rex::LoadF32(base, point + 4);
  const float kx = rex::LoadF32(base, kBoxHalfWidth), ky = rex::LoadF32(base, kBoxHalfHeight);
  rex::ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t low = frame.local(0), high = frame.local(8);
  rex::StoreF32(base, low, x - kx);
  rex::StoreF32(base, low + 4, y - ky);
  rex::StoreF32(base, high, x + kx);
  rex::StoreF32(base, high + 4, y + ky);
  Call(ctx, base, sub_82144A48, target, low, high);
}

// Lobby connection step: r3 = link; r3 = 8 without a connection, 7 when the step is finished,
// else the step index (step 6 also runs the link's pending work).
PPC_FUNC_IMPL(__imp__sub_822037C0) {
  const uint32_t link = ctx.r3.u32;
  const uint32_t connection = rex::LoadU32(base, link + 8);
  if (connection == 0) {
    ctx.r3.u64 = 8;
    return;
  }
  const uint32_t k = Call(ctx, base, sub_82408DA8, connection).u32();
  if (Call(ctx, base, sub_82408D80, connection, k).u32() != 0) {
    ctx.r3.u64 = 7;
    return;
  }
  if (k == 6 && rex::LoadU8(base, link + 3340) == 0) Call(ctx, base, sub_82361368, link);
  ctx.r3.u64 = k;
}

// Movie dialog query: r3 = owner (+32 its activation record); r3 = 1 when the dialog's script
// function answers the true text.
PPC_FUNC_IMPL(__imp__sub_82203960) {
  const uint32_t rec = rex::LoadU32(base, ctx.r3.u32 + 32);
  uint32_t a = rex::LoadU32(base, rec + kActText1);
  uint32_t b = rex::LoadU32(base, rec + kActText2);
  if (a == 0) a = kDefaultText;
  if (b == 0) b = kDefaultText;
  const uint32_t f = rex::LoadU8(base, rec + kActFlag) == 0 ? kFalseText : kTrueText;
  const uint32_t number = rex::LoadU8(base, rec + kActNumber);
  rex::ppc::GuestStackFrame frame(ctx, base, kDialogNumberSize + kDialogResultSize);
  const uint32_t n = frame.local(0), result = frame.local(kDialogNumberSize);
  rex::StoreU8(base, result, 0);
  Call(ctx, base, sub_8259DA78, n, kDialogNumberSize, kNumberFormat, number);
  Call(ctx, base, sub_82427C40, kDialogFunction, result, kDialogTarget, 4u, b, a, f, n);
  ctx.r3.u64 = Call(ctx, base, sub_8259CCE0, result, kTrueText).s32() == 0 ? 1 : 0;
}

// Menu list texts: r4 = eleven 68-byte records of a value and a UTF-8 text (r3 unused).
PPC_FUNC_IMPL(__imp__sub_821FD0C0) {
  const uint32_t out = ctx.r4.u32;
  const uint32_t list = rex::LoadU32(base, kMenuListOwner + 12);
  for (uint32_t k = 0; k < kMenuListCount; ++k) {
    const uint32_t record = out + kMenuListRecord * k;
    const uint32_t text =
        Call(ctx, base, sub_8210FCF8, kTextTable, rex::LoadU32(base, kMenuListIds + 4 * k)).u32();
    Call(ctx, base, sub_82361BD8, text, record + 4, kMenuListText);
    rex::StoreU32(base, record, rex::LoadU32(base, list + 24 * k + 12));
  }
}

// Mode-text check: r3 = manager.
PPC_FUNC_IMPL(__imp__sub_821FD698) {
  using namespace front_end_manager;
  const rex::GuestRef<FrontEndManager> m(ctx.r3.u32);
  kSetByte1052.Store(base, m, 1);
  kClearedWord.Store(base, m, 0);
  if (Call(ctx, base, sub_8259CCE0, m + kModeText, kDefaultText).s32() == 0)
    Call(ctx, base, sub_821F6AF0, m, 4u, 16u);
}

PPC_FUNC_IMPL(__imp__sub_82203334) {}
PPC_FUNC_IMPL(__imp__sub_822038C4) {}
PPC_FUNC_IMPL(__imp__sub_821FD708) {}
