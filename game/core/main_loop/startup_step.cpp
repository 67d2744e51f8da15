// The start-up step: one call per loading-screen frame carries the game from its initialisation
// to its first frame, loading the start-up files, fonts and texts and bringing up the services
// phase by phase. A phase that must wait returns 0 and runs again on the next call.
#include <initializer_list>

#include "game/core/main_game_object.h"
#include "game/core/profile_save_fields.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace main_game;

namespace {
using GameRef = GuestRef<MainGameObject>;
using ppc::Call;

// Start-up file names of the game image.
constexpr uint32_t kFile1Name = 0x820171EC;
constexpr uint32_t kFile2Name = 0x820171DC;
constexpr uint32_t kFile3Name = 0x820171CC;
constexpr uint32_t kFile4Name = 0x820171B8;
constexpr uint32_t kFile5Name = 0x820171A4;
// Per-code memory regions of the framework.
constexpr uint32_t kFile1Code = 39;
constexpr uint32_t kFile2Code = 14;
constexpr uint32_t kFile5Code = 12;
// Loading-screen levels of the game image.
constexpr uint32_t kLevelPhase12 = 0x8200ED80;
constexpr uint32_t kLevelPhase14 = 0x8201309C;
constexpr uint32_t kLevelFinal = 0x8202C4F8;

constexpr uint32_t kAudioStartedWord = 0x826798DC;
constexpr uint32_t kRegistryEntryName = 0x82017194;
constexpr uint32_t kRaceWorldVariables = 0x8276F8E8;

// Online manager start-up.
constexpr uint32_t kOnlineManagerObject = 0x825EAAA8;
constexpr uint32_t kOnlineManagerSecond = 0x825EABD4;

enum : uint32_t { kPhaseFinished = 28, kPhaseAlias = 56 };

template <typename Arg>
bool Ready(PPCContext& ctx, uint8_t* base, PPCFunc* f, Arg r3) {
  return Call(ctx, base, f, r3).boolean();
}

bool NoCachingTest(PPCContext& ctx, uint8_t* base) {
  sub_8210B358(ctx, base);  // no arguments
  return ctx.r3.u8 == 0;
}

uint32_t Region(PPCContext& ctx, uint8_t* base, uint32_t code) {
  return Call(ctx, base, sub_8210CF48, kFrameworkServices, code).u32();
}

uint32_t RegionSize(PPCContext& ctx, uint8_t* base, uint32_t code) {
  return Call(ctx, base, sub_8210D3F0, kFrameworkServices, code).u32();
}

void LoadFile(PPCContext& ctx, uint8_t* base, uint32_t name, uint32_t done, uint32_t dest,
              uint32_t size) {
  Call(ctx, base, sub_8210E1F0, kGame + kFileReader, name, done, dest, size, 0u);
}

// Loads a file into the region of a code, recording the region in `field`; false while the
// region is not available (its 0 is recorded all the same).
template <typename Record>
bool LoadIntoRegion(PPCContext& ctx, uint8_t* base, uint32_t code, GuestRef<Record> record,
                    Field<Record, uint32_t> field, uint32_t name, uint32_t done) {
  const uint32_t region = Region(ctx, base, code);
  field.Store(base, record, region);
  if (region == 0) return false;
  LoadFile(ctx, base, name, done, region, RegionSize(ctx, base, code));
  return true;
}

void DrawLoadingScreen(PPCContext& ctx, uint8_t* base, uint32_t level) {
  Call(ctx, base, sub_82181AB8, kFrameRenderer, static_cast<double>(LoadF32(base, level)));
}

void FinalStage(PPCContext& ctx, uint8_t* base, GameRef g) {
  Call(ctx, base, sub_82361078, LoadU8(base, kFiftyHertz) == 0 ? 1u : 0u,
       LoadU32(base, kDisplayValueWord));
  Call(ctx, base, sub_82363C80, g + kFrameTimeRecord);
  Call(ctx, base, sub_82370C88, g + kFrameTimeRecord);
  Call(ctx, base, sub_82101C38, kModeFlags);
  Call(ctx, base, sub_821737A8, kHudPassRecord);
  Call(ctx, base, sub_82114780, kSignInWatcherRecord.In(g));

  Call(ctx, base, sub_8259D300, g + kKeyboardRequest, 0u, kKeyboardTextSize);
  kKeyboardCallback.Store(base, g, 0);
  kKeyboardContext.Store(base, g, 0);

  Call(ctx, base, sub_82112580, g + kReplayManager);
  Call(ctx, base, sub_82222858, g + kNetSessionMember);

  for (GuestRef<PlayerInputRecord> record :
       {kPlayerInputRecord0.In(g), kPlayerInputRecord1.In(g)}) {
    kInputController.Store(base, record, PlayerControllerRecord(base, g, record));
    kInputTime.Store(base, record, kActivityTime.Load(base, g));
  }

  kPauseRequest.Store(base, g, -1);
  kResumeRequest.Store(base, g, -1);
  kPausedPlayer.Store(base, g, -1);
  Call(ctx, base, sub_82115650, kControllers.In(g));

  kWorldReady.Store(base, g, 0);
  kWorldUpdateArg.Store(base, g, 0);
  kInterfaceFill.Store(base, g, 0);
  kOverlayWanted.Store(base, g, 0);
  kSoundSuspended.Store(base, g, 0);
  kOverlayReported.Store(base, g, 0);
  kTimerModeAlt.Store(base, g, 1);
  kTimerMode.Store(base, g, 3);

  Call(ctx, base, sub_82350FD0, g + kRegistryRecord, kOnlineManager.Load(base, g));
  Call(ctx, base, sub_82351220, g + kRegistryRecord, kRegistryEntryName, 0u, g + kRegistryBuffer,
       kRegistryBufferSize);

  Call(ctx, base, sub_820A63B8, kRaceWorldVariables);
  sub_820AC4F0(ctx, base);
  sub_82109AF0(ctx, base);
  sub_82123618(ctx, base);

  kStepCount.Store(base, g, 1);
  Call(ctx, base, sub_82113A78, g);
  Call(ctx, base, sub_822C1388, kAudioManager, g);
  Call(ctx, base, sub_820FC018, g + kTailRecord);

  kPendingGameMode.Store(base, g, GuestRef<GameMode>(g + kFirstGameMode));
  DrawLoadingScreen(ctx, base, kLevelFinal);
  Call(ctx, base, sub_82114318, g);

  kStartupPhase.Store(base, g, kPhaseFinished);
  kState.Store(base, g, kStateFirst);
  kPendingState.Store(base, g, kStateFirst);
}

// Runs the phases from the current one; false when a phase must wait.
bool RunPhases(PPCContext& ctx, uint8_t* base, GameRef g) {
  uint32_t phase = kStartupPhase.Load(base, g);
  if (phase == kPhaseAlias) phase = 1;
  if (phase < 1 || phase > 15) return true;
  auto next = [&](uint32_t n) {
    phase = n;
    kStartupPhase.Store(base, g, n);
  };
  switch (phase) {
    case 1:
      Call(ctx, base, sub_8211A158, g);
      sub_8218D128(ctx, base);
      next(2);
      kStartupPhase1Done.Store(base, g, 1);
      [[fallthrough]];
    case 2:
      if (!LoadIntoRegion(ctx, base, kFile1Code, g, kStartupFile1Region, kFile1Name,
                          kStartupFile1Done.at(g)))
        return false;
      next(3);
      [[fallthrough]];
    case 3:
      if (kStartupFile1Done.Load(base, g) == 0) return false;
      Call(ctx, base, sub_8210DC18, kStartupFile1Region.Load(base, g));
      next(4);
      [[fallthrough]];
    case 4:
      if (!Ready(ctx, base, sub_82115D10, kTextTableRef)) return false;
      next(5);
      [[fallthrough]];
    case 5:
      if (!LoadIntoRegion(ctx, base, kFile2Code, g, kStartupFile2Region, kFile2Name,
                          kStartupFile2Done.at(g)))
        return false;
      next(6);
      [[fallthrough]];
    case 6:
      if (kStartupFile2Done.Load(base, g) == 0) return false;
      Call(ctx, base, sub_8210DC18, kStartupFile2Region.Load(base, g));
      if (NoCachingTest(ctx, base)) {
        sub_82187688(ctx, base);
        sub_82189630(ctx, base);
        sub_821F8400(ctx, base);
      }
      LoadFile(ctx, base, kFile3Name, kStartupFile3Done.at(g), g + kStartupFile3Buffer,
               kStartupFile3Size);
      next(7);
      [[fallthrough]];
    case 7:
      if (kStartupFile3Done.Load(base, g) == 0) return false;
      LoadFile(ctx, base, kFile4Name, kStartupFile4Done.at(g), g + kStartupFile4Buffer,
               kStartupFile4Size);
      next(8);
      [[fallthrough]];
    case 8:
      if (kStartupFile4Done.Load(base, g) == 0) return false;
      if (!LoadIntoRegion(ctx, base, kFile5Code, g, kStartupFile5Region, kFile5Name,
                          kStartupFile5Done.at(g)))
        return false;
      next(9);
      [[fallthrough]];
    case 9:
      if (kStartupFile5Done.Load(base, g) == 0) return false;
      kStartupFile5Copy.Store(base, g, kStartupFile5Region.Load(base, g));
      Call(ctx, base, sub_822D4488, kStartupFile5Copy.Load(base, g));
      next(10);
      [[fallthrough]];
    case 10:
      if (!Ready(ctx, base, sub_82184970, kFrameRenderer)) return false;
      if (NoCachingTest(ctx, base)) {
        Call(ctx, base, sub_821016C8, profile_save::kProfileSave);
        profile_save::kCurrentProgressBlock.Store(base, profile_save::kProfileHolder,
                                                  profile_save::kProfileSave);
      }
      next(11);
      DrawLoadingScreen(ctx, base, image::kZeroFloat);
      [[fallthrough]];
    case 11:
      if (static_cast<int32_t>(LoadU32(base, kAudioStartedWord)) <= 0)
        Call(ctx, base, sub_822CBEB8, kAudioManager);
      if (!Ready(ctx, base, sub_822CC288, kAudioManager)) return false;
      next(12);
      [[fallthrough]];
    case 12:
      DrawLoadingScreen(ctx, base, kLevelPhase12);
      if (!Call(ctx, base, sub_8222E590, kNetSession, 1u).boolean()) return false;
      next(13);
      [[fallthrough]];
    case 13:
      Call(ctx, base, sub_821FF2D0, kFrontEndData);
      Call(ctx, base, sub_821FFAD0, kFrontEnd);
      next(14);
      [[fallthrough]];
    case 14:
      if (!Ready(ctx, base, sub_822006B0, kFrontEndManager)) return false;
      DrawLoadingScreen(ctx, base, kLevelPhase14);
      next(15);
      [[fallthrough]];
    case 15:
      if (NoCachingTest(ctx, base) && !Ready(ctx, base, sub_82116440, kStorageSystem.address()))
        return false;
      next(16);
      break;
  }
  return true;
}
}  // namespace

// r3 = the main game object. Returns 1 when start-up is complete, 0 to be called again.
PPC_FUNC_IMPL(__imp__sub_8211B168) {
  const GameRef g(ctx.r3.u32);
  kFilePumpByte.Store(base, g, 0);
  Call(ctx, base, sub_8210DE48, g + kFileReader);
  if (!RunPhases(ctx, base, g)) {
    ctx.r3.u64 = 0;
    return;
  }
  FinalStage(ctx, base, g);
  ctx.r3.u64 = 1;
}

// Controller and online set-up of the first phase. r3 = the main game object. Returns 1.
PPC_FUNC_IMPL(__imp__sub_8211A158) {
  const GameRef g(ctx.r3.u32);
  uint32_t sub_phase = kStartupSubPhase.Load(base, g);
  if (sub_phase == 1 || sub_phase == kPhaseAlias) {
    const GuestRef<ControllerManager> m = kControllers.In(g);
    Call(ctx, base, sub_82360BB8, m);
    for (uint32_t i = 0; i < 4; ++i) Call(ctx, base, sub_823607A0, m + (120 + 220 * i));
    Call(ctx, base, sub_8210F650, m);
    Call(ctx, base, sub_821143B0, m);
    sub_phase = 2;
    kStartupSubPhase.Store(base, g, sub_phase);
  }
  if (sub_phase == 2) {
    kOnlineManager.Store(base, g, kOnlineManagerObject);
    Call(ctx, base, sub_82370600, kOnlineManagerObject, 5u, 0x82825DD8u, 0x82825C1Cu, 0x82016B2Cu);
    Call(ctx, base, sub_82360510, kOnlineManagerObject, 0x8210BD40u, 0u);
    Call(ctx, base, sub_823624F0, kOnlineManagerObject);
    Call(ctx, base, sub_8236B4E8, kOnlineManagerObject);
    Call(ctx, base, sub_823704D8, kOnlineManagerSecond, 5u, 0x828264B8u, 0x82825C14u, 0x82016B28u);
    Call(ctx, base, sub_822CBEB8, kAudioManager);
    kStartupSubPhase.Store(base, g, 3);
  }
  ctx.r3.u64 = 1;
}

namespace {
// `TextTableObject` fields of the font and text loader.
using TextRef = GuestRef<TextTableObject>;
constexpr Field<TextTableObject, uint32_t> kLoaderState{0};
constexpr Field<TextTableObject, uint32_t> kLanguageTexts{8};
constexpr Field<TextTableObject, uint32_t> kFontBlock2{24};
constexpr Field<TextTableObject, uint32_t> kFontBlock1{28};
constexpr Field<TextTableObject, uint32_t> kFontBlock4{32};
constexpr Field<TextTableObject, uint32_t> kFontBlock3{36};
constexpr Field<TextTableObject, uint8_t> kFontLoadDone{53};
constexpr Field<TextTableObject, uint8_t> kFont2Through{54};
constexpr Field<TextTableObject, uint8_t> kFont1Prepared{55};
constexpr Field<TextTableObject, uint8_t> kFont3Through{56};

struct FontFile {
  uint32_t code, name;
  Field<TextTableObject, uint32_t> block;
};
// Fonts by loader state: 2 the first, 4 the second, 6 the third, 8 the fourth.
constexpr FontFile kFont1{33, 0x82011A64, kFontBlock1};
constexpr FontFile kFont2{31, 0x82011A80, kFontBlock2};
constexpr FontFile kFont3{32, 0x82011A40, kFontBlock3};
constexpr FontFile kFont4{34, 0x82011A24, kFontBlock4};
constexpr uint32_t kLanguageTextsCode = 11;

// Starts a font load into its region; false while the region is not available. The shared
// done byte is cleared first so that a flag left from the previous font cannot be taken for
// this one.
bool StartFont(PPCContext& ctx, uint8_t* base, TextRef t, const FontFile& f) {
  const uint32_t region = Region(ctx, base, f.code);
  f.block.Store(base, t, region);
  if (region == 0) return false;
  kFontLoadDone.Store(base, t, 0);
  LoadFile(ctx, base, f.name, kFontLoadDone.at(t), region, RegionSize(ctx, base, f.code));
  return true;
}

// Prepares a loaded block as a font; false while its load is not done.
bool PrepareFont(PPCContext& ctx, uint8_t* base, TextRef t, const FontFile& f) {
  if (kFontLoadDone.Load(base, t) == 0) return false;
  Call(ctx, base, sub_82359C90, f.block.Load(base, t));
  Call(ctx, base, sub_823522C0, f.block.Load(base, t));
  return true;
}
}  // namespace

// Font and text loader. r3 = the text table. Returns 1 when finished, 0 while it waits. The
// second and third fonts are loaded from their own files.
PPC_FUNC_IMPL(__imp__sub_82115D10) {
  const TextRef t(ctx.r3.u32);
  uint32_t state = kLoaderState.Load(base, t);
  if (state == 55) state = 1;
  if (state < 1 || state > 12) {
    ctx.r3.u64 = 1;
    return;
  }
  auto next = [&](uint32_t n) { kLoaderState.Store(base, t, n); };
  bool done = false;
  switch (state) {
    case 1:
      next(2);
      [[fallthrough]];
    case 2:
      if (!StartFont(ctx, base, t, kFont1)) break;
      next(3);
      [[fallthrough]];
    case 3:
      if (!PrepareFont(ctx, base, t, kFont1)) break;
      kFont1Prepared.Store(base, t, 1);
      next(4);
      [[fallthrough]];
    case 4:
      if (!StartFont(ctx, base, t, kFont2)) break;
      next(5);
      [[fallthrough]];
    case 5:
      if (!PrepareFont(ctx, base, t, kFont2)) break;
      kFont2Through.Store(base, t, 1);
      next(6);
      [[fallthrough]];
    case 6:
      if (!StartFont(ctx, base, t, kFont3)) break;
      next(7);
      [[fallthrough]];
    case 7:
      if (!PrepareFont(ctx, base, t, kFont3)) break;
      kFont3Through.Store(base, t, 1);
      next(8);
      [[fallthrough]];
    case 8:
      if (!StartFont(ctx, base, t, kFont4)) break;
      next(9);
      [[fallthrough]];
    case 9:
      if (!PrepareFont(ctx, base, t, kFont4)) break;
      next(10);
      [[fallthrough]];
    case 10:
      kLanguageTexts.Store(base, t, Region(ctx, base, kLanguageTextsCode));
      next(11);
      [[fallthrough]];
    case 11:
      if (!Call(ctx, base, sub_8210FD88, t, 0u).boolean()) break;
      next(12);
      [[fallthrough]];
    case 12:
      next(28);
      done = true;
      break;
  }
  ctx.r3.u64 = done ? 1 : 0;
}
