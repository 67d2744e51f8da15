// Storage start-up: one step per call brings the storage record from its initial state to a
// working one (content strings, the manager's own start-up, the localised texts, the manager's
// content records, an optional first device operation) and creates the storage worker thread.
// Also the text reload request of the language component.
#include "game/core/main_game_object.h"
#include "game/core/main_loop/storage_messages.h"
#include "game/core/storage_system.h"
#include "game/image_constants.h"
#include "rex/kernel/critical_section.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage;

namespace {
enum StartState : uint32_t {
  kBegin = 1,
  kManagerStartup = 2,
  kTexts = 3,
  kFirstOperation = 4,
  kWaitIdle = 5,
  kWorker = 6,
  kWorkerMade = 7,
  kFinished = 28,
  kReset = 56
};

// Id strings of the 77 texts, in lookup order.
constexpr uint32_t kTextIds[77] = {
    0x82016AB0, 0x82016AA0, 0x82016A94, 0x82016A84, 0x82016A70, 0x82016A5C, 0x82016A44, 0x82016A30,
    0x82016A24, 0x82016A14, 0x82016A04, 0x820169F4, 0x820169DC, 0x820169CC, 0x820169B4, 0x8201699C,
    0x82016988, 0x8201696C, 0x82016950, 0x8201693C, 0x82016924, 0x8201690C, 0x820168F4, 0x820168DC,
    0x820168C4, 0x820168AC, 0x82016894, 0x82016880, 0x8201686C, 0x82016858, 0x82016844, 0x82016830,
    0x82016818, 0x82016804, 0x820167EC, 0x820167D4, 0x820167BC, 0x820167A4, 0x8201678C, 0x82016778,
    0x8201675C, 0x8201674C, 0x8201673C, 0x82016730, 0x8201671C, 0x82016704, 0x820166E8, 0x820166D0,
    0x820166C4, 0x820166B8, 0x820166AC, 0x82016698, 0x82016684, 0x82016674, 0x82016660, 0x8201664C,
    0x82016634, 0x82016620, 0x82016610, 0x820165F8, 0x820165E8, 0x820165D4, 0x820165C0, 0x820165AC,
    0x82016594, 0x8201657C, 0x82016560, 0x82016540, 0x82016520, 0x82016500, 0x820164F0, 0x820164D8,
    0x820164C4, 0x820164AC, 0x820164A0, 0x82016484, 0x82016470};

// The table slot of text key k: slot 36 is skipped and key 18 goes to slot 47.
constexpr uint32_t SlotOfKey(uint32_t k) {
  if (k <= 17) return k;
  if (k == 18) return 47;
  if (k <= 36) return k - 1;
  if (k <= 46) return k;
  return k + 1;
}

// File-name bases of saved content and the content display names by language.
constexpr uint32_t kBase1Source = 0x82016ACC;
constexpr uint32_t kBase2Source = 0x82016AC0;
struct NameSource {
  uint32_t language, address, size;
};
constexpr NameSource kDisplayNames[] = {
    {3, 0x8201644C, 15}, {4, 0x82016438, 17}, {5, 0x82016428, 16}, {6, 0x8201645C, 19}};
constexpr uint32_t kDefaultDisplayName = 0x82016418;
constexpr uint32_t kDefaultDisplayNameSize = 13;
constexpr uint32_t kLanguageWord = kTextTable + 48;

// The profile image record's start-up block.
constexpr uint32_t kImageWord0 = kProfileImageRecord;
constexpr uint32_t kImageByte8 = kProfileImageRecord + 8;
constexpr uint32_t kImageWord12 = kProfileImageRecord + 12;
constexpr uint32_t kImageWord16 = kProfileImageRecord + 16;

constexpr uint32_t kWorkerEntry = 0x82110A80;
constexpr uint32_t kCreateSuspended = 4;
constexpr uint32_t kWorkerHardwareThread = 5;

// The text table's loader restart.
constexpr uint32_t kLoaderRestart = 10;
constexpr uint32_t kTextCodes = 0x82012F68;

void CopyBytes(uint8_t* base, uint32_t dest, uint32_t src, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) StoreU8(base, dest + i, LoadU8(base, src + i));
}

uint32_t Accessor(PPCContext& ctx, uint8_t* base, SystemRef s, PPCFunc* f, uint64_t r4 = 0) {
  return Manager(ctx, base, s, f, r4);
}

void BeginState(PPCContext& ctx, uint8_t* base, SystemRef s) {
  for (uint32_t dest : kContentStrings)
    CopyText(ctx, base, s + dest, image::kEmptyText, kContentStringSize);
  for (uint32_t i = 0; i < 3; ++i) StoreU8(base, s + kSlotInUse + i, 0);
  CopyBytes(base, s + kFileNameBase1, kBase1Source, 16);
  CopyBytes(base, s + kFileNameBase2, kBase2Source, 10);
  kFirstFreeSlot.Store(base, s, -1);
}

void ResetState(uint8_t* base, SystemRef s) {
  kTaskKind.Store(base, s, 0);
  StoreU32(base, kImageWord0, 0);
  StoreU8(base, kImageByte8, 1);
  const uint32_t start = LoadU32(base, image::kZeroFloat);
  StoreU32(base, kImageWord12, start);
  StoreU32(base, kImageWord16, start);
}

void TextsState(PPCContext& ctx, uint8_t* base, SystemRef s) {
  for (uint32_t k = 0; k < 77; ++k) {
    const uint32_t text = LookUpText(ctx, base, kTextIds[k]);
    StoreU32(base, s + kTextTableSlots + 4 * SlotOfKey(k), text);
  }

  const uint32_t language = LoadU32(base, kLanguageWord);
  uint32_t name = kDefaultDisplayName, size = kDefaultDisplayNameSize;
  for (const NameSource& n : kDisplayNames) {
    if (n.language == language) name = n.address, size = n.size;
  }
  CopyBytes(base, s + kContentDisplayName, name, size);

  ppc::Call(ctx, base, sub_82361BD8, SlotText(base, s, 44), s + kSlot44Utf8, 64u);

  kContentRequestAddr.Store(base, s, Accessor(ctx, base, s, sub_82362F48));
  kContentDescriptionAddr.Store(base, s, Accessor(ctx, base, s, sub_82362F58));
  kContentListAddr.Store(base, s, Accessor(ctx, base, s, sub_82362F68));
  kThumbnailRecordAddr.Store(base, s, Accessor(ctx, base, s, sub_82360600));
  kManager52384Addr.Store(base, s, Accessor(ctx, base, s, sub_82360610));
  kContentNameAddr.Store(base, s, Accessor(ctx, base, s, sub_82362F78));
  for (uint32_t i = 0; i < 3; ++i) {
    StoreU32(base, s + kDisplayNameAddrs + 4 * i, Accessor(ctx, base, s, sub_82362F88, i));
  }

  ppc::Call(ctx, base, sub_82361F50, s + kManagerText, SlotText(base, s, 0));

  const ManagerRef m = ManagerOf(s);
  const uint32_t name_addr = s + kContentDisplayName;
  const uint32_t slot1 = SlotText(base, s, 1);
  const uint32_t description = m + kManagerContentDescription;
  StoreU32(base, description + 88, 0xC0);
  StoreU32(base, description + 92, kProfileContentSize);
  StoreU32(base, description + 96, slot1);
  StoreU32(base, description + 100, slot1);
  StoreU32(base, description + 104, name_addr);

  const uint32_t list = m + kManagerContentList;
  StoreU32(base, list + 0, 1);
  StoreU32(base, list + 4, description);

  const uint32_t request = m + kManagerContentRequest;
  ppc::Call(ctx, base, sub_820905D8, request);
  StoreU32(base, request + 0, name_addr);
  StoreU32(base, request + 4, 1);
  StoreU32(base, request + 8, s + kContentListAddr.offset);
  StoreU32(base, request + 12, 0x10000);

  const uint32_t content_name = m + kManagerContentName;
  StoreU32(base, content_name + 0, name_addr);
  StoreU32(base, content_name + 4, slot1);

  for (uint32_t i = 0; i < 3; ++i) StoreU8(base, s + kSlotDamaged + i, 0);
  kMenuFlag1418.Store(base, s, 0);
  kButtonCount.Store(base, s, 0);
  kSkipQuestions.Store(base, s, 0);
  kMessageNumber.Store(base, s, 0);
  kMenuValue.Store(base, s, 0);
  kSlotChoiceOpen.Store(base, s, 0);
  kSaveAnswer.Store(base, s, 0);
  kKeyboardOpen.Store(base, s, 0);
  kBusy.Store(base, s, 0);
  kWord1404.Store(base, s, -1);
}

void WorkerState(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ctx.r3.u64 = s + kWorkerLock;
  __imp__RtlInitializeCriticalSection(ctx, base);

  const uint32_t thread =
      ppc::Call(ctx, base, sub_825AF158, 0u, 0u, kWorkerEntry, s, kCreateSuspended, 0u).u32();
  kWorkerThread.Store(base, s, thread);
  if (thread != 0) {
    ppc::Call(ctx, base, sub_825AF010, thread, kWorkerHardwareThread);
  }
}
}  // namespace

// Storage start-up step. r3 = the storage record; returns 1 when the start-up has finished.
PPC_FUNC_IMPL(__imp__sub_82116440) {
  const SystemRef s(ctx.r3.u32);
  uint32_t state = kStartupState.Load(base, s);
  if (state - 1 > 55 || (state - 1 >= 6 && state - 1 <= 54)) {
    kStartupState.Store(base, s, kFinished);
    ctx.r3.u64 = 1;
    return;
  }
  for (;;) {
    switch (state) {
      case kBegin:
        BeginState(ctx, base, s);
        state = kReset;
        break;
      case kReset:
        ResetState(base, s);
        state = kManagerStartup;
        break;
      case kManagerStartup:
        if (Manager(ctx, base, s, sub_8236BB20) == 0) {
          ctx.r3.u64 = 0;
          return;
        }
        state = kTexts;
        break;
      case kTexts:
        TextsState(ctx, base, s);
        state = kFirstOperation;
        break;
      case kFirstOperation:
        if (kProfileFollowUp.Load(base, s) != 0) {
          kProfileFollowUp.Store(base, s, 0);
          Manager(ctx, base, s, sub_82363348, 1, 0, 0);
        }
        state = kWaitIdle;
        break;
      case kWaitIdle:
        if (!ManagerIdle(ctx, base, s)) {
          ctx.r3.u64 = 0;
          return;
        }
        CopyOperationWords(ctx, base, s);
        state = kWorker;
        break;
      default:  // kWorker
        WorkerState(ctx, base, s);
        kStartupState.Store(base, s, kWorkerMade);
        kStartupState.Store(base, s, kFinished);
        ctx.r3.u64 = 1;
        return;
    }
    kStartupState.Store(base, s, state);
  }
}

// Text reload request. r3 = the text table.
PPC_FUNC_IMPL(__imp__sub_82116348) {
  const uint32_t table = ctx.r3.u32;
  sub_8210B358(ctx, base);
  if (ctx.r3.u32 == 0) return;
  StoreU32(base, table, kLoaderRestart);
  for (uint32_t i = 0; i < 2; ++i) {
    ppc::Call(ctx, base, sub_8210D230, main_game::kFrameworkServices,
              LoadU32(base, kTextCodes + 4 * i), 0u);
    StoreU32(base, table + 8 + 4 * i, 0);
    StoreU32(base, table + 16 + 4 * i, 0);
  }
}
