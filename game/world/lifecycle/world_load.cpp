// The race world's load sequence and its reset: numbered phases run as far as their dependencies
// are ready in each call (keyed files, the music service, racer records, modules, cameras), then
// the racers' display names, the race random seed and the world bounds. Returns 1 once the world is
// ready.
#include "game/core/main_game_object.h"
#include "game/world/data/world_records.h"
#include "game/world/lifecycle/race_world.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;
using ppc::Call;
using ppc::CallVirtualOffset;

namespace {

constexpr uint32_t kGame = main_game::kMainGameObject;
constexpr uint32_t kRunningTime = kGame + 128;
constexpr uint32_t kCurrentMode = kGame + 0x73F58;
constexpr uint32_t kTwoSlotsByte = kGame + 0x73F8F;
constexpr uint32_t kNoTrackMode = kGame + main_game::kFirstGameMode;
constexpr uint32_t kViewMachine0 = kGame + main_game::kViewStateMachine0;
constexpr uint32_t kViewMachine1 = kGame + main_game::kViewStateMachine1;
constexpr uint32_t kViewMachineSize = main_game::kViewStateMachineSize;
constexpr uint32_t kViewSetState = 12;  // class-table byte offset: set state (code, 0)
constexpr uint32_t kViewStateLoading = 16, kViewStateStart = 17;

// Session slot list of the current mode: index word at +8, 584-byte entries from +16, each with a
// count at +296 and that many u64 ids from +136.
constexpr uint32_t kSlotIndex = 8, kSlotEntries = 16, kSlotSize = 584;
constexpr uint32_t kSlotIds = 136, kSlotIdCount = 296, kSlotListWord = 0xB4BC;
constexpr uint32_t kModeRecordMethod = 432;  // mode record: +4 float, +74 byte, +78 byte

constexpr uint32_t kOnlinePlayers = 0x82A66898, kOnlinePlayerCount = 0x82A668B8;
constexpr uint32_t kLoadingMark = 1650;
constexpr uint32_t kAudio = 0x826798F0;
constexpr uint32_t kPathData = 0x8281E280;
constexpr uint32_t kViewports = 0x826B2318, kViewportSize = 3672, kViewportIdCount = 3436;
constexpr uint32_t kSessionPresent = 0x82A52FD4;
constexpr uint32_t kStateImageIds = 0x474D8;
constexpr uint32_t kWaitByte = 0x825EAA9C;
constexpr uint32_t kFrontEndWait = 0x82044E50;
constexpr uint32_t kOtherRacer0 = 0x2326B0, kOtherRacer1 = 0x236E20;
constexpr uint32_t kOnlineRecord = 0x82A66880, kOnlineNamed = 0x3CB01, kOnlineName = 0x16724;
constexpr uint32_t kProfileName = 0x82824E40;
constexpr uint32_t kPlayerTextId0 = 0x82045854, kPlayerTextId1 = 0x82045864;
constexpr uint32_t kRacerTextIds = 0x826959F0;
constexpr uint32_t kGuestName = 0x82045874;
constexpr uint32_t kFloatA = 0x82000B30, kFloatB = 0x82000B34;
constexpr uint32_t kRandomSeed = 0x02B9D6F8;

struct Loader {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t world;
  uint8_t mode;

  uint32_t U32(uint32_t a) const { return LoadU32(base, a); }
  uint32_t W(uint32_t offset) const { return LoadU32(base, world + offset); }
  template <typename T>
  T Get(RaceWorldField<T> f) const {
    return f.Load(base, RaceWorldRef(world));
  }
  template <typename T>
  void Set(RaceWorldField<T> f, T v) const {
    f.Store(base, RaceWorldRef(world), v);
  }
  void SetPhase(int32_t p) const { Set(kLoadPhase, p); }
  bool Ready(uint64_t r3) const { return uint32_t(r3) != 0; }

  uint32_t ModeObject() const { return U32(kCurrentMode); }
  // The current mode's session slot entry, or 0 when there is no mode or slot list.
  uint32_t SlotEntry() const {
    const uint32_t m = ModeObject();
    if (m == 0) return 0;
    const uint32_t list = U32(m + 8);
    if (list == 0) return 0;
    return list + kSlotEntries + kSlotSize * U32(list + kSlotIndex);
  }
  uint32_t SlotIdCount(uint32_t entry) const { return U32(entry + kSlotIdCount); }
  uint32_t KeyedFileSlot(int32_t s) const { return world + kKeyedFiles + 24 * uint32_t(s); }
  // The keyed file slot holding the id among the counted slots (never past the six), or -1.
  int32_t FindKeyedFile(uint64_t id) const {
    const int32_t count = Get(kKeyedFileCount);
    for (int32_t s = 0; s < count && s < int32_t(kKeyedFileSlots); ++s) {
      if (LoadU64(base, KeyedFileSlot(s)) == id) return s;
    }
    return -1;
  }

  void MarkOnlinePlayers(uint8_t value) {
    for (uint32_t i = 0; i < U32(kOnlinePlayerCount); ++i) {
      const uint32_t p = Call(ctx, base, sub_82365758, kOnlinePlayers, i).u32();
      if (p != 0) StoreU8(base, p + kLoadingMark, value);
    }
  }

  bool Phase1();
  bool Phase7();
  bool Phase8();  // false: the final step follows
  void Phase22();
  bool Phase23(bool& final_step);
  void NumberPaths();
  void SetDisplayName(uint32_t k, uint32_t record);
  void Finish();
};

bool Loader::Phase1() {
  CallVirtualOffset(ctx, base, kViewMachine0, kViewSetState, kViewStateLoading, 0u);
  CallVirtualOffset(ctx, base, kViewMachine1, kViewSetState, kViewStateLoading, 0u);
  Call(ctx, base, sub_82363C80, world);
  Set(kNextRacer, 0);
  Set(kLoadCounterStart,
      U32(main_game::kFrameCounter) - Get(kStepTimerSnapshot) - Get(kStepTimerCount));
  int32_t slots = int32_t(kKeyedFileSlots);
  if (Get(kLocalPlayerCount) == 2) slots = LoadU8(base, kTwoSlotsByte) != 0 ? 3 : 2;
  Set(kKeyedFileCount, slots);
  Set(kLoadStartTime, LoadF32(base, kRunningTime));
  return true;
}

bool Loader::Phase7() {
  MarkOnlinePlayers(1);
  const uint32_t entry = SlotEntry();
  if (entry != 0) {
    for (uint32_t i = 0; i < SlotIdCount(entry); ++i) {
      const uint64_t id = LoadU64(base, entry + kSlotIds + 8 * i);
      const int32_t found = FindKeyedFile(id);
      if (found < 0) return false;
      if (!Ready(Call(ctx, base, sub_8232CEE0, KeyedFileSlot(found)).r3)) return false;
    }
  }
  while (Get(kNextRacer) < Get(kRacerCountField)) {
    const int32_t k = Get(kNextRacer);
    // The pointer table holds six racers; a count beyond it would index past the table.
    if (k >= 6) break;
    const uint32_t racer = W(kRacerPointers + 4 * uint32_t(k));
    const uint32_t m = ModeObject() != 0 ? U32(ModeObject() + 4) : 0;
    if (m != 0) {
      const uint32_t r = CallVirtualOffset(ctx, base, m, kModeRecordMethod).u32();
      if (r != 0 && LoadU8(base, r + 74) != 0 && U32(racer + kRacerKind) == 0) {
        const uint32_t v = U32(racer + kRacerViewport);
        const uint32_t viewport = kViewports + kViewportSize * v;
        Call(ctx, base, sub_820D3020, viewport);
        if (LoadU8(base, kSessionPresent) != 0) {
          const uint64_t id = LoadU64(base, world + kStateImageIds + 8 * v);
          const int32_t count = int32_t(U32(viewport + kViewportIdCount));
          int32_t index = -1;
          for (int32_t j = 0; j < count && index < 0; ++j) {
            if (LoadU64(base, viewport + 8 * uint32_t(j)) == id) index = j;
          }
          Call(ctx, base, sub_820BBEB8, viewport, index);
        }
      }
    }
    if (mode == 0) {
      if (!Ready(CallVirtualOffset(ctx, base, racer, 0).r3)) return false;
    } else {
      Call(ctx, base, sub_820BDA98, racer, LoadU64(base, racer + kRacerId),
           U32(racer + kRacerWord144), 0u);
    }
    Set(kNextRacer, k + 1);
  }
  return true;
}

bool Loader::Phase8() {
  if (Get(kTrackKeyField) == 0) {
    if (ModeObject() == kNoTrackMode) return false;
    const uint32_t first = world + kOtherRacer0, second = world + kOtherRacer1;
    StoreU32(base, world + kRacerPointers, first);
    StoreU32(base, world + kRacerPointers + 4, second);
    StoreU8(base, first + kRacerIndexByte, 0);
    StoreU8(base, second + kRacerIndexByte, 1);
    return false;
  }
  Call(ctx, base, sub_820D41B0, world + 0x2120D0);
  if (Get(kByte25C060) != 0) {
    StoreU8(base, world + 0x22DB9B, 1);
    StoreU8(base, world + 0x23269B, 1);
  }
  return true;
}

void Loader::NumberPaths() {
  uint32_t sum = 0;
  for (int32_t i = 0; i < Get(kPathCount); ++i) {
    const uint32_t entry = world + kPathEntries + world_records::kPathTableEntrySize * uint32_t(i);
    StoreU16(base, entry + 4, uint16_t(sum));
    StoreU8(base, entry + 70, 0xFF);
    StoreU8(base, entry + 71, uint8_t(i));
    StoreU8(base, entry + 72, 0);
    StoreU8(base, entry + 73, 0);
    sum += U32(U32(entry) + 16);
  }
}

void Loader::SetDisplayName(uint32_t k, uint32_t racer) {
  const uint32_t name = racer + kRacerName;
  const uint32_t kind = U32(racer + kRacerKind);
  auto copy_text_id = [&](uint32_t id) {
    const uint32_t text = Call(ctx, base, sub_8210FCF8, main_game::kTextTable, id).u32();
    Call(ctx, base, sub_82361F88, name, kRacerNameUnits, text);
  };
  switch (kind) {
    case 0:
      if (LoadU8(base, kOnlineRecord + kOnlineNamed) != 0) {
        Call(ctx, base, sub_82361D08, kOnlineRecord + kOnlineName, name, kRacerNameUnits);
      } else if (!Ready(Call(ctx, base, sub_821041D8, kGame).r3)) {
        Call(ctx, base, sub_82361F88, name, kRacerNameUnits, U32(kProfileName) + 8);
      } else {
        copy_text_id(U32(U32(racer + kRacerViewport) == 0 ? kPlayerTextId0 : kPlayerTextId1));
      }
      break;
    case 1:
      copy_text_id(U32(kRacerTextIds + 4 * (k - uint32_t(Get(kLocalPlayerCount)))));
      break;
    case 2: {
      const uint32_t text = CallVirtualOffset(ctx, base, U32(racer + kRacerSource), 8).u32();
      Call(ctx, base, sub_82361D08, text, name, kRacerNameUnits);
      break;
    }
    case 3:
      Call(ctx, base, sub_82361D08, kGuestName, name, kRacerNameUnits);
      break;
    default:
      break;
  }
}

void Loader::Phase22() {
  Call(ctx, base, sub_820BE7F0, 0x8276FB10u);
  Call(ctx, base, sub_820C8758, 0x826B2160u);
  const uint32_t mode_object = ModeObject();
  const uint32_t m = mode_object != 0 ? U32(mode_object + 4) : 0;
  if (m == 0) {
    if (Get(kPlaybackRequest) == 0) {
      const float f = LoadF32(base, kFloatB);
      Call(ctx, base, sub_820B78F0, 0x826B4040u, 0u, 0u, f, f);
    }
  } else {
    const uint32_t r = CallVirtualOffset(ctx, base, m, kModeRecordMethod).u32();
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t slot = frame.local();
    Call(ctx, base, sub_820B7630, world + 0x2119C0, slot, slot + 4, slot + 8);
    const uint32_t list = U32(mode_object + 8);
    if (Ready(Call(ctx, base, sub_820FA4B0, list).r3)) {
      Call(ctx, base, sub_820B76C0, world + 0x2119C0, slot + 12, slot + 8);
    }
    const int32_t third = int32_t(U32(slot + 8));
    Call(ctx, base, sub_820B78F0, 0x826B4040u, uint32_t(LoadU8(base, r + 78)),
         U32(list + kSlotListWord), double(LoadF32(base, r + 4)), double(float(third)));
  }
  const uint8_t request = Get(kPlaybackRequest);
  Call(ctx, base, sub_8232E248, world + kStateImageStore, uint32_t(request));
  CallVirtualOffset(ctx, base, world + 0x228428, 4);
  CallVirtualOffset(ctx, base, world + 0x228BB0, 4);
  const uint8_t b = Get(kPlaybackRequest);
  Set(kPlaybackRequest, uint8_t(0));
  Set(kPlaybackCopy, b);
  Set(kPlaybackFlag, b);
  if (Get(kTrackKeyField) != 0 && mode != 0) {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t text = frame.local();
    Call(ctx, base, sub_82347480, Get(kTrackKeyField), text);
    StoreU8(base, text + 8, 0);
    Call(ctx, base, sub_820CD1F8, text);
  }
  Call(ctx, base, sub_821439E8, 0x82A49A30u, 0u);
  Call(ctx, base, sub_821439E8, 0x82A49A30u + 144, 1u);
  Set(kWord229048, 0u);
  Set(kRandomState, kRandomSeed);
  Set(kRandomComplement, ~kRandomSeed);
  Set(kFloat25C01C, LoadF32(base, kFloatA));
  Set(kFloat25C020, LoadF32(base, kFloatB));
  for (int32_t k = 0; k < Get(kRacerCountField) && k < 6; ++k) {
    SetDisplayName(uint32_t(k), W(kRacerPointers + 4 * uint32_t(k)));
  }
  if (Get(kTrackKeyField) != 0) {
    Call(ctx, base, sub_8229B8B8, world + kWorldStateMember);
    Call(ctx, base, sub_820D31E0, world + 0x214230);
    Call(ctx, base, sub_821A8EB0, 0x82A51300u);
  }
  MarkOnlinePlayers(0);
}

// False with final_step unset: wait. False with final_step set: no track, finish now.
bool Loader::Phase23(bool& final_step) {
  if (LoadU8(base, kWaitByte) != 0) return false;
  if (Get(kTrackKeyField) == 0) {
    SetPhase(kLoadPhaseDone);
    final_step = true;
    return false;
  }
  if (!Ready(Call(ctx, base, sub_8232B108, world + kWorldModule).r3)) return false;
  const uint32_t x = Call(ctx, base, sub_820B7590, world + 0x2119C0).u32();
  Call(ctx, base, sub_82344000, world + kWorldModule, world + 0x211DE8, x);
  return true;
}

void Loader::Finish() {
  Call(ctx, base, sub_820DDFC8, 0x827A7DD0u);
  const uint32_t h = Call(ctx, base, sub_820B6778, kPathData).u32();
  Call(ctx, base, sub_8217CEB0, main_game::kFrameRenderer, h, uint32_t(mode));
  for (uint32_t i = 0; i < 5; ++i) {
    if (int32_t(W(kUnsetWords + 4 * i)) == -1) StoreU32(base, world + kUnsetWords + 4 * i, 0);
  }
  if (Get(kTrackKeyField) != 0) {
    for (int32_t i = 0; i < Get(kLocalPlayerCount) && i < 2; ++i) {
      const uint32_t machine = kViewMachine0 + kViewMachineSize * uint32_t(i);
      CallVirtualOffset(ctx, base, machine, kViewSetState, kViewStateStart, 0u);
      Call(ctx, base, sub_82305378, machine);
    }
  }
  Set(kExtraRacersCopy, Get(kExtraRacers));
  Call(ctx, base, sub_8232D5A8, world);
  if (Get(kTrackKeyField) != 0 && Get(kPlaybackFlag) == 0) {
    Call(ctx, base, sub_821F6A20, main_game::kFrontEndManager);
  }
  SetPhase(kLoadPhaseDone);
}

}  // namespace

// r3 = `RaceWorld`, r4 = mode byte: runs the load phases that are ready. r3 = 1 when the world
// is ready (phase 28), 0 to be called again.
PPC_FUNC_IMPL(__imp__sub_82344708) {
  Loader l{ctx, base, ctx.r3.u32, uint8_t(ctx.r4.u32)};
  const uint32_t world = l.world;
  int32_t phase = l.Get(kLoadPhase);
  // 28 (done) and 56 (rewound) restart; 25 to 27, 29 to 55 and values outside 1..56 finish.
  if (phase == kLoadPhaseDone || phase == kLoadPhaseRestart) phase = 1;
  if (phase < 1 || phase > 24) phase = 25;
  auto wait = [&] { ctx.r3.u64 = 0; };
  for (;;) {
    switch (phase) {
      case 1:
        l.Phase1();
        break;
      case 2:
      case 3:
        break;
      case 4:
        if (!l.Ready(Call(ctx, base, sub_822D9BE0).r3)) return wait();
        Call(ctx, base, sub_8214EFA0);
        break;
      case 5: {
        if (!l.Ready(Call(ctx, base, sub_820CF050, world + 0x2119C0).r3)) return wait();
        const uint32_t m = l.ModeObject();
        if (m != 0 && l.U32(m + 8) != 0) {
          Call(ctx, base, sub_820FA420, l.U32(m + 8), world + 0x2119C0);
        }
        break;
      }
      case 6: {
        if (!l.Ready(Call(ctx, base, sub_822CB488, kAudio).r3)) return wait();
        const uint32_t entry = l.SlotEntry();
        if (l.mode == 0 && entry != 0) {
          for (uint32_t i = 0; i < l.SlotIdCount(entry); ++i) {
            Call(ctx, base, sub_8232DAA8, world, LoadU64(base, entry + kSlotIds + 8 * i), -1);
          }
        }
        break;
      }
      case 7:
        if (!l.Phase7()) return wait();
        break;
      case 8:
        if (!l.Phase8()) {
          phase = 25;
          continue;
        }
        break;
      case 9:
        if (!l.Ready(Call(ctx, base, sub_820CD4B8, kPathData).r3)) return wait();
        l.NumberPaths();
        break;
      case 10:
        if (!l.Ready(CallVirtualOffset(ctx, base, world + 0x25C068, 4).r3)) return wait();
        break;
      case 11:
        if (!l.Ready(Call(ctx, base, sub_8232FDC0, world + 0x227D80).r3)) return wait();
        break;
      case 12:
      case 13:
        if (!l.Ready(Call(ctx, base, sub_820FC018, world + 0x47090).r3)) return wait();
        break;
      case 14:
        if (!l.Ready(Call(ctx, base, sub_82257960, world + 0x47098).r3)) return wait();
        break;
      case 15:
        if (!l.Ready(Call(ctx, base, sub_82343238, world + kWorldModule).r3)) return wait();
        break;
      case 16:
        if (!l.Ready(Call(ctx, base, sub_820E9BC8, kViewports).r3)) return wait();
        break;
      case 17:
        l.Set(kWord229064, 0u);
        break;
      case 18:
        if (!l.Ready(Call(ctx, base, sub_8232CF58, world).r3)) return wait();
        break;
      case 19:
        if (!l.Ready(Call(ctx, base, sub_82331C00, world + 0x228320, l.Get(kTrackKeyField)).r3)) {
          return wait();
        }
        break;
      case 20:
        if (l.mode == 0) {
          const uint32_t two = l.Get(kLocalPlayerCount) == 2 ? 1 : 0;
          if (!l.Ready(Call(ctx, base, sub_82336E28, world + 0x227DA0, two, 0u).r3)) {
            return wait();
          }
        }
        break;
      case 21:
        if (l.mode != 0) {
          if (l.Get(kLocalPlayerCount) == 2 &&
              !l.Ready(Call(ctx, base, sub_82336E28, world + 0x228060, 1u, 1u).r3)) {
            return wait();
          }
          StoreU8(base, world + 0x228324, 0);
        }
        break;
      case 22:
        l.Phase22();
        break;
      case 23: {
        bool final_step = false;
        if (!l.Phase23(final_step)) {
          if (!final_step) return wait();
          phase = 25;
          continue;
        }
        break;
      }
      case 24: {
        const float t = LoadF32(base, kRunningTime) - l.Get(kLoadStartTime);
        if (l.Ready(Call(ctx, base, sub_821FD810, main_game::kFrontEndManager).r3) &&
            LoadF32(base, kFrontEndWait) > t) {
          return wait();
        }
        break;
      }
      default:
        l.Finish();
        ctx.r3.u64 = 1;
        return;
    }
    ++phase;
    l.SetPhase(phase);
  }
}

namespace {

constexpr uint32_t kFiftyHertz = main_game::kFiftyHertz;
constexpr uint32_t kViewMachinesAbsolute = kViewMachine0;
constexpr uint32_t kRegionPool = 0x825EACE8;
constexpr uint32_t kStateCode = 9;

}  // namespace

// r3 = `RaceWorld`: rewinds the load sequence, sets the step length for the display rate, resets
// the drawing records and, when a track was loaded, tears down what the load set up and forgets
// the track.
PPC_FUNC_IMPL(__imp__sub_8233CB58) {
  Loader l{ctx, base, ctx.r3.u32, 0};
  const uint32_t world = l.world;
  l.SetPhase(kLoadPhaseRestart);
  Call(ctx, base, sub_82363B90, world, LoadU8(base, kFiftyHertz) != 0 ? 50u : 60u);
  Call(ctx, base, sub_82370CC0, world);
  Call(ctx, base, sub_820DDAE0, kViewports);
  Call(ctx, base, sub_820B72E0, world + 0x2119C0);
  Call(ctx, base, sub_82173A10, main_game::kFrameRenderer);
  Call(ctx, base, sub_820DE490, 0x827A7DD0u);
  if (l.Get(kTrackKeyField) == 0) return;

  for (int32_t i = 0; i < l.Get(kLocalPlayerCount) && i < 2; ++i) {
    Call(ctx, base, sub_823056D8, kViewMachinesAbsolute + kViewMachineSize * uint32_t(i));
  }
  Call(ctx, base, sub_822D9CF0);
  // The guest also calls an empty routine on +0x2120D0 before these and on +0x221560 after.
  Call(ctx, base, sub_820BC608, world + 0x214230);
  Call(ctx, base, sub_820BC9D8, world + 0x21DDC0);
  Call(ctx, base, sub_8232E248, world + kStateImageStore, 0u);
  Call(ctx, base, sub_8210D230, kRegionPool, kStateCode, 0u);
  Call(ctx, base, sub_823259C8, world + 0x227D80);
  Call(ctx, base, sub_82330710, world + 0x227DA0);
  Call(ctx, base, sub_82330710, world + 0x228060);
  Call(ctx, base, sub_82331E30, world + 0x228320);
  l.Set(kTrackKeyField, uint64_t(0));
  StoreU32(base, world + 0x228420, 0);
  StoreU32(base, world + 0x228424, 0);
  StoreU8(base, world + 0x229060, 0);
  StoreU8(base, world + 0x229061, 0);
  for (int32_t k = 0; k < l.Get(kRacerCountField) && k < 6; ++k) {
    CallVirtualOffset(ctx, base, l.W(kRacerPointers + 4 * uint32_t(k)), 8);
  }
  // One reference fewer on every keyed file the session's ids acquired.
  if (const uint32_t entry = l.SlotEntry(); entry != 0) {
    for (uint32_t i = 0; i < l.SlotIdCount(entry); ++i) {
      const int32_t slot = l.FindKeyedFile(LoadU64(base, entry + kSlotIds + 8 * i));
      if (slot >= 0) Call(ctx, base, sub_8232CE50, l.KeyedFileSlot(slot));
    }
  }
  for (uint32_t k = 0; k < 6; ++k) StoreU32(base, world + kRacerPointers + 4 * k, 0);
  l.Set(kRacerCountField, 0);
  StoreU32(base, world + 0x229070, 0);
  Call(ctx, base, sub_8225ABD8, world + kWorldStateMember);
  Call(ctx, base, sub_82338598, world + kWorldModule);
  for (int32_t i = 0; i < l.Get(kPathCount); ++i) {
    const uint32_t entry = world + kPathEntries + world_records::kPathTableEntrySize * uint32_t(i);
    StoreU8(base, entry + 72, 0);
    StoreU8(base, entry + 73, 0);
    StoreU8(base, entry + 70, 0xFF);
    StoreU8(base, entry + 71, 0xFF);
    StoreU16(base, entry + 4, 0);
  }
  Call(ctx, base, sub_820B5FB0, kPathData);
  Call(ctx, base, sub_8219C5D8, 0x82A51300u);
  Call(ctx, base, sub_822ACFF8, kAudio);
  CallVirtualOffset(ctx, base, world + 0x25C068, 8);
  Call(ctx, base, sub_820B5ED8);
  l.Set(kPlaybackFlag, uint8_t(0));
}
