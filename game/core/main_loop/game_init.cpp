// Game initialisation: puts the members of the main game object and the game's global services
// into a known state before the start-up step, and the text table's first set-up.
#include <initializer_list>

#include "game/core/main_game_object.h"
#include "game/core/profile_save_fields.h"
#include "game/core/state_image_control_fields.h"
#include "game/core/storage_system.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace main_game;

namespace {
// Image constants.
constexpr uint32_t kStepLength50Hz = 0x8200F9A8;
constexpr uint32_t kStepLength60Hz = 0x8201346C;
constexpr uint32_t kStartupTextFormat = 0x82013410;

// Global records set up here.
constexpr uint32_t kGlobalZeroWordsA = 0x82821718;     // 12 words := 0
constexpr uint32_t kGlobalMinusOneWords = 0x82821748;  // 19 words := -1
constexpr uint32_t kGlobalZeroWordsB = 0x82825B88;     // 16 words := 0

// The game-mode objects in the order their set-up methods run; the fifth is set up twice.
constexpr uint32_t kGameModeSetupOrder[] = {
    0x360B8, 0x36108, 0x3611C, 0x36138, 0x36170, 0x36D20, 0x37AC0, 0x39F10, 0x3AAE0,
    0x36170, 0x386B0, 0x392F0, 0x3C460, 0x3B6C0, 0x3D200, 0x40540, 0x3DFA0, 0x41BB0,
    0x431A0, 0x44690, 0x3F940, 0x45B80, 0x46500, 0x519C8, 0x5CE90, 0x68368,
};

// `TextTableObject` fields.
constexpr Field<TextTableObject, uint32_t> kTextLoaderState{0x00};
constexpr Field<TextTableObject, uint32_t> kTextWord04{0x04};
constexpr uint32_t kTextDefaultLanguage = 14;
constexpr Field<TextTableObject, uint32_t> kTextLanguage{0x30};
constexpr Field<TextTableObject, uint8_t> kTextByte36{0x36};
constexpr Field<TextTableObject, uint8_t> kTextByte37{0x37};
constexpr Field<TextTableObject, uint32_t> kTextWord3C{0x3C};

using ppc::Call;

void StoreWords(uint8_t* base, uint32_t first, uint32_t count, uint32_t value) {
  for (uint32_t i = 0; i < count; ++i) StoreU32(base, first + 4 * i, value);
}
}  // namespace

// r3 = the main game object.
PPC_FUNC_IMPL(__imp__sub_8211A9F0) {
  const GuestRef<MainGameObject> g(ctx.r3.u32);

  kByte73F8C.Store(base, g, 0);
  kByte73F8D.Store(base, g, 0);
  kByte73F8E.Store(base, g, 0);
  kStateEnable.Store(base, g, 1);
  kStateEnableClear.Store(base, g, 0);
  kStateEnableSet.Store(base, g, 0);
  kByte73DFC.Store(base, g, 1);
  kByte73DFD.Store(base, g, 0);
  kByte73DFF.Store(base, g, 0);
  kStartupFile2Done.Store(base, g, 0);
  kStartupFile1Done.Store(base, g, 0);
  kStartupFile3Done.Store(base, g, 0);
  kStartupFile4Done.Store(base, g, 0);
  kStartupFile1Region.Store(base, g, 0);
  kStartupFile3Word4.Store(base, g, 0);
  kStartupFile4Word4.Store(base, g, 0);
  kStartupFile2Region.Store(base, g, 0);
  kWorldUpdateArg.Store(base, g, 0);
  kInterfaceFill.Store(base, g, 0);
  kMixWord0.Store(base, g, 0xFD462907);
  kMixWord1.Store(base, g, 0x02B9D6F8);

  Call(ctx, base, sub_8210BFD0, g);
  sub_82360FD0(ctx, base);
  sub_8212BB98(ctx, base);  // no arguments: the shared empty routine
  Call(ctx, base, sub_8210C060, kFrameworkServices);
  Call(ctx, base, sub_82113760, g);
  sub_82361058(ctx, base);

  // The step timer's step length follows the display rate the video-mode routine found.
  const bool fifty = LoadU8(base, kFiftyHertz) != 0;
  Call(ctx, base, sub_82363B40, fifty ? 50u : 60u);
  Call(ctx, base, sub_82363D80, kStepTimerRecord.In(g),
       static_cast<double>(LoadF32(base, fifty ? kStepLength50Hz : kStepLength60Hz)),
       static_cast<double>(LoadF32(base, image::kZeroFloat)));

  kByte8C.Store(base, g, 0);
  kFrameTimeByte31.Store(base, g, 0);
  Call(ctx, base, sub_82363C28, g + kFrameTimeRecord);

  StoreWords(base, kGlobalZeroWordsA, 12, 0);
  StoreWords(base, kGlobalMinusOneWords, 19, 0xFFFFFFFF);
  StoreWords(base, kGlobalZeroWordsB, 16, 0);

  storage::kTaskKind.Store(base, kStorageSystem, 0);
  Call(ctx, base, sub_82362D40, kStorageManager);
  storage::kSlotCopy.Store(base, kStorageSystem, -1);
  storage::kProfileFollowUp.Store(base, kStorageSystem, 0);
  storage::kStartupState.Store(base, kStorageSystem, 1);
  storage::kDeviceId.Store(base, kStorageSystem, 0);

  Call(ctx, base, sub_821159A8, kTextTableRef);

  Call(ctx, base, sub_823511D8, g + kRegistryRecord, 0u);
  Call(ctx, base, sub_82101890, g + kFileReader);
  Call(ctx, base, sub_8217E958, kFrameRenderer);
  Call(ctx, base, sub_8210E458, kModeFlags);
  Call(ctx, base, sub_8222E2E0, kNetSession);
  Call(ctx, base, sub_823413E8, kRaceWorld);
  Call(ctx, base, sub_82201ED0, kFrontEndRecord);
  Call(ctx, base, sub_82142A00, kHudPassRecord);
  const uint32_t flow_setup = Call(ctx, base, sub_82203860, kOnlineFlow).u32();
  Call(ctx, base, sub_82203848, kOnlineFlow, g, flow_setup, g + kFrameTimeRecord);
  Call(ctx, base, sub_821FD3D0, kFrontEndManager);
  Call(ctx, base, sub_82203630, kFrontEndData);
  Call(ctx, base, sub_821FF960, kFrontEnd);

  ppc::CallVirtualOffset(ctx, base, kSignInWatcherRecord.In(g).address(), 0);

  Call(ctx, base, sub_8259D300, g + kKeyboardRequest, 0u, kKeyboardTextSize);
  kKeyboardCallback.Store(base, g, 0);
  kKeyboardContext.Store(base, g, 0);
  kByte47ED.Store(base, g, 0);
  Call(ctx, base, sub_8212BB98, g + kNetSessionMember);

  Call(ctx, base, sub_820FED40, profile_save::kProfileSave);
  profile_save::kCurrentProgressBlock.Store(base, profile_save::kProfileHolder,
                                            profile_save::kProfileSave);
  Call(ctx, base, sub_820F9520, state_image::kStateImageControl);

  kStartupFile2Region.Store(base, g, 0);
  kQuitByte.Store(base, g, 0);
  kCurrentGameMode.Store(base, g, GuestRef<GameMode>());
  kPendingGameMode.Store(base, g, GuestRef<GameMode>());

  for (uint32_t member : kGameModeSetupOrder) {
    ppc::CallVirtualOffset(ctx, base, g + member, kGameModeSetupOffset);
  }

  Call(ctx, base, sub_82120CA8, g + kHudManager);

  kInputByte20.Store(base, kPlayerInputRecord0.In(g), 0);
  kInputPlayerIndex.Store(base, kPlayerInputRecord0.In(g), 0);
  kInputByte20.Store(base, kPlayerInputRecord1.In(g), 0);
  kInputPlayerIndex.Store(base, kPlayerInputRecord1.In(g), 1);

  Call(ctx, base, sub_82317748, g + kViewStateMachine0, 0u);
  Call(ctx, base, sub_82317748, g + kViewStateMachine1, 1u);

  kPauseRequest.Store(base, g, -1);
  kResumeRequest.Store(base, g, -1);
  kStartupPhase1Done.Store(base, g, 0);
  kPausedPlayer.Store(base, g, -1);
  kStartupPhase.Store(base, g, 1);
  kWorldReady.Store(base, g, 0);
  kStartupSubPhase.Store(base, g, 1);
  kByte73F91.Store(base, g, 0);
  kState.Store(base, g, 0);
  kPendingState.Store(base, g, 0);
  kByte73F92.Store(base, g, 0);
  kByte73F93.Store(base, g, 0);

  Call(ctx, base, sub_8212BB98, g + kTailRecord);
  Call(ctx, base, sub_8259DA78, g + kStartupText, kStartupTextSize, kStartupTextFormat,
       image::kEmptyText);
}

// Text table object: its loader and language fields. The language stays the default one: the
// console setting that would choose another is not read here.
PPC_FUNC_IMPL(__imp__sub_821159A8) {
  const GuestRef<TextTableObject> t(ctx.r3.u32);
  kTextLoaderState.Store(base, t, 1);
  kTextWord04.Store(base, t, 1);
  for (uint32_t off : {0x08u, 0x0Cu, 0x10u, 0x14u, 0x18u, 0x1Cu, 0x24u, 0x40u})
    StoreU32(base, t + off, 0);
  kTextLanguage.Store(base, t, kTextDefaultLanguage);
  kTextByte36.Store(base, t, 0);
  kTextByte37.Store(base, t, 0);
  kTextWord3C.Store(base, t, 0xFFFFFFFF);
}
