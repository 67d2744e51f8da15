// Start-up, shut-down and reset of the movie runtime: the settings and their copy, the global
// tables and lists, the global objects, the interpreter context and the stage, built and torn
// down in a fixed order.
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/builtins/movie_records.h"
#include "game/pim/core/string_core.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;

namespace {

// RuntimeSettings: fifteen words (the last one two bytes and padding); the same record's first
// words are what the stage reads (MovieStageConfig).
constexpr uint32_t kSettingsWords = 15;
constexpr uint32_t kSettingsCopy = 0x826A1E88;
constexpr uint32_t kZeroCountCapacity = 40;
constexpr uint32_t kNameTableSize = 44;
constexpr uint32_t kLoadedClipCapacity = 52;
constexpr uint32_t kStartupByte = 57;
constexpr uint32_t kDefaultSettings[kSettingsWords] = {512, 512, 64,  256,  64,  256, 384, 64,
                                                       384, 32,  256, 1024, 128, 8,   0};

constexpr uint32_t kStartupNameWord = 0x826A1E84;  // a MovieStringRef kept across start-ups
constexpr uint32_t kStartupByteCopy = kStartupSettingsBytes + 1;
constexpr uint32_t kTearDownFlag = kInterpreterContext + 92;  // u8
constexpr uint32_t kOversizeReleaseForwarder = 0x824269D0;

constexpr uint32_t kWordArraySize = 12;
constexpr uint32_t kLoadedMovieListSize = 4;
constexpr uint32_t kLoadQueueSize = 24;
constexpr uint32_t kLoadQueueVector = 4;
constexpr uint32_t kLoadStateTableSize = 28;
constexpr uint32_t kScopeTemporaries = 128;
constexpr uint32_t kRootHolderSize = 4;

uint32_t Allocate(PPCContext& ctx, uint8_t* base, uint32_t size) {
  return Call(ctx, base, sub_8242BB48, LoadU32(base, kGeneralHeapWord), size).u32();
}
void Free(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t size) {
  Call(ctx, base, sub_8242BCD0, LoadU32(base, kGeneralHeapWord), block, size);
}

// A word table of a capacity in a new 12-byte record, or 0.
uint32_t NewWordTable(PPCContext& ctx, uint8_t* base, uint32_t capacity) {
  const uint32_t table = Allocate(ctx, base, kWordArraySize);
  if (table != 0) Call(ctx, base, sub_82462148, table, capacity);
  return table;
}

// The loaded-movie list, the load queue and the load-state table, each 0 when its block failed.
void CreateMovieTables(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = Allocate(ctx, base, kLoadedMovieListSize);
  if (list != 0) StoreU32(base, list, 0);
  StoreU32(base, kLoadedMovieRegistry, list);

  const uint32_t queue = Allocate(ctx, base, kLoadQueueSize);
  if (queue != 0) {
    const uint32_t vector = queue + kLoadQueueVector;
    StoreU32(base, queue, 0);
    StoreU32(base, vector + kVectorSize, 0);
    StoreU32(base, vector + kVectorCapacity, 0);
    StoreU32(base, vector + kVectorData, vector + kVectorInline);
    StoreU32(base, vector + kVectorInline, 0);
    StoreU32(base, vector + kVectorInline + 4, 0);
  }
  StoreU32(base, kMoviePlacementList, queue);

  const uint32_t table = Allocate(ctx, base, kLoadStateTableSize);
  if (table != 0) {
    StoreU32(base, table + kVectorSize, 0);
    StoreU32(base, table + kVectorCapacity, 0);
    StoreU32(base, table + kVectorData, table + kVectorInline);
    for (uint32_t i = 0; i < 2; ++i) {
      const uint32_t pair = table + kVectorInline + kNameCodePairSize * i;
      strings::StoreEmpty(base, strings::Ref(pair));
      StoreU32(base, pair + 4, 0);
    }
  }
  StoreU32(base, kLoadStateTable, table);
}

// The movie tables torn down and their blocks returned (the globals keep their values).
void DestroyMovieTables(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = LoadU32(base, kLoadedMovieRegistry);
  if (list != 0) {
    Call(ctx, base, sub_824535C0, list);
    Free(ctx, base, list, kLoadedMovieListSize);
  }
  const uint32_t queue = LoadU32(base, kMoviePlacementList);
  if (queue != 0) {
    Call(ctx, base, sub_8242AC58, queue + kLoadQueueVector);
    Call(ctx, base, sub_8242B060, queue);
    Free(ctx, base, queue, kLoadQueueSize);
  }
  const uint32_t table = LoadU32(base, kLoadStateTable);
  if (table != 0) {
    Call(ctx, base, sub_8242AD28, table);
    Free(ctx, base, table, kLoadStateTableSize);
  }
}

// The global objects dropped and the built-in release steps, shared by shut-down and reset.
void ReleaseGlobalObjects(PPCContext& ctx, uint8_t* base) {
  Call(ctx, base, sub_8242D788);
  Call(ctx, base, sub_82450330);
  Call(ctx, base, sub_82475FC8);
  Call(ctx, base, sub_82462C98);
  Call(ctx, base, sub_82462F90);
  Call(ctx, base, sub_824630F8);
  Call(ctx, base, sub_824749D8);
  Call(ctx, base, sub_824749D0);
  Call(ctx, base, sub_82474970);
  Call(ctx, base, sub_8246BE20);
  Call(ctx, base, sub_824313C8);
  Call(ctx, base, sub_824633C0);
  Call(ctx, base, sub_82462420);
  Call(ctx, base, sub_8242DAD0);
}

void FlushZeroCountTable(PPCContext& ctx, uint8_t* base) {
  Call(ctx, base, sub_824621C0, LoadU32(base, kZeroCountTableWord));
}

}  // namespace

// Start the runtime: r3 = RuntimeSettings, or 0 for the built-in defaults.
PPC_FUNC_IMPL(__imp__sub_82428A40) {
  rex::ppc::GuestStackFrame frame(ctx, base, 4 * kSettingsWords);
  uint32_t settings = ctx.r3.u32;
  if (settings == 0) {
    settings = frame.local();
    for (uint32_t i = 0; i < kSettingsWords; ++i) {
      StoreU32(base, settings + 4 * i, kDefaultSettings[i]);
    }
  }
  for (uint32_t i = 0; i < kSettingsWords; ++i) {
    StoreU32(base, kSettingsCopy + 4 * i, LoadU32(base, settings + 4 * i));
  }
  if (LoadU32(base, kStartupNameWord) == 0) {
    strings::StoreEmpty(base, strings::Ref(kStartupNameWord));
  }
  StoreU8(base, kStartupSettingsBytes, 0);
  StoreU8(base, kStartupByteCopy, LoadU8(base, settings + kStartupByte));
  if (LoadU32(base, kHostReleaseSized) == 0) {
    StoreU32(base, kHostReleaseSized, kOversizeReleaseForwarder);
  }
  Call(ctx, base, sub_82462248);
  StoreU32(base, kHostCallbacksInUse, kMovieHostCallbacks);
  Call(ctx, base, sub_82457530, LoadU32(base, settings + kNameTableSize));
  StoreU32(base, kZeroCountTableWord,
           NewWordTable(ctx, base, LoadU32(base, settings + kZeroCountCapacity)));
  const uint32_t clip_capacity = LoadU32(base, settings + kLoadedClipCapacity);
  StoreU32(base, kLoadedClipList, clip_capacity != 0 ? NewWordTable(ctx, base, clip_capacity) : 0);
  Call(ctx, base, sub_8242F6F0);
  Call(ctx, base, sub_824383F0, kInterpreterContext, settings);
  CreateMovieTables(ctx, base);
  const uint32_t stage = Allocate(ctx, base, kMovieStageSize);
  if (stage != 0) Call(ctx, base, sub_82461750, stage, settings);
  StoreU32(base, kMovieStage, stage);
  Call(ctx, base, sub_8245E0B8, kScopeTemporaries);
  StoreU32(base, kInputEnableWord, 1);
}

// Shut the runtime down.
PPC_FUNC_IMPL(__imp__sub_82428D28) {
  StoreU8(base, kTearDownFlag, 1);
  Call(ctx, base, sub_8245E140);
  Call(ctx, base, sub_8245FE38, LoadU32(base, kMovieStage));
  Call(ctx, base, sub_82428458, 1);
  DestroyMovieTables(ctx, base);
  ReleaseGlobalObjects(ctx, base);
  FlushZeroCountTable(ctx, base);
  const uint32_t stage = LoadU32(base, kMovieStage);
  if (stage != 0) {
    Call(ctx, base, sub_82461978, stage);
    Free(ctx, base, stage, kMovieStageSize);
    StoreU32(base, kMovieStage, 0);
  }
  const uint32_t clips = LoadU32(base, kLoadedClipList);
  if (clips != 0) {
    Call(ctx, base, sub_824621A0, clips);
    Free(ctx, base, clips, kWordArraySize);
    StoreU32(base, kLoadedClipList, 0);
  }
  strings::Release(ctx, base, strings::StringOf(base, strings::Ref(kStartupNameWord)));
  strings::StoreEmpty(base, strings::Ref(kStartupNameWord));
  Call(ctx, base, sub_8245D1E8);
  FlushZeroCountTable(ctx, base);
  const uint32_t zero = LoadU32(base, kZeroCountTableWord);
  if (zero != 0) {
    Call(ctx, base, sub_824621A0, zero);
    Free(ctx, base, zero, kWordArraySize);
    StoreU32(base, kZeroCountTableWord, 0);
  }
  StoreU32(base, kHostCallbacksInUse, 0);
  Call(ctx, base, sub_82438488, kInterpreterContext);
  Call(ctx, base, sub_8245D868);
  Call(ctx, base, sub_8245D918);
  Call(ctx, base, sub_8245D9C8);
  Call(ctx, base, sub_8245D470);
  StoreU32(base, kInputEnableWord, 0);
}

// Reset the runtime in place: the stage, the zero-count table, the clip list, the interpreter
// context and the settings copy survive.
PPC_FUNC_IMPL(__imp__sub_82428F40) {
  StoreU8(base, kTearDownFlag, 1);
  Call(ctx, base, sub_8245E250);
  Call(ctx, base, sub_8245FE38, LoadU32(base, kMovieStage));
  Call(ctx, base, sub_82428458, 1);
  DestroyMovieTables(ctx, base);
  ReleaseGlobalObjects(ctx, base);
  FlushZeroCountTable(ctx, base);
  const uint32_t holder = Allocate(ctx, base, kRootHolderSize);
  if (holder != 0) Call(ctx, base, sub_82478538, holder);
  const uint32_t stage = LoadU32(base, kMovieStage);
  if (stage != 0) StoreU32(base, stage + kStageDisplayList, holder);
  Call(ctx, base, sub_8242F6F0);
  Call(ctx, base, sub_8245E1A8, kSettingsCopy);
  CreateMovieTables(ctx, base);
  Call(ctx, base, sub_8245F4C0, stage);
  StoreU8(base, kTearDownFlag, 0);
}
