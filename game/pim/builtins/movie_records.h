// Records of script calls and of the movie stage: the function objects with their definition
// records and call save area, the activation object of a call, the stage with its action queue
// and interval timers.
#pragma once

#include <cstdint>

#include "game/pim/builtins/builtin_records.h"

namespace pim {

// MovieFunction: a MovieObject (member table of 8 slots) with the code it runs; 48 bytes, then the
// words of its kind.
struct MovieFunction;
constexpr uint32_t kMovieFunctionSize = 48;
constexpr uint32_t kFunctionTarget = 32;      // u32, one reference
constexpr uint32_t kFunctionClip = 36;        // u32 owning clip, one reference and one use
constexpr uint32_t kFunctionActivation = 40;  // u32 captured MovieActivation or 0
constexpr uint32_t kActivationSizeHint = 44;  // u16 member-table capacity for the next call
constexpr uint32_t kFunctionDefinition = 48;  // u32 (kinds 43, 44); word A of kind 45
constexpr uint32_t kCodeRangeWordB = 52;      // kind 45
constexpr uint32_t kCodeRangeWordC = 56;      // kind 45
constexpr uint32_t kCodeRangeContext = 60;    // kind 45: the context pair, two words
constexpr uint32_t kPrototypeLinkField = kMemberTable + kPrototypeLinkValue.offset;
constexpr uint32_t kPrototypeField = kMemberTable + kPrototypeValue.offset;
constexpr uint32_t kDefinitionFunctionSize = 52;  // kinds 43 and 44
constexpr uint32_t kCodeRangeFunctionSize = 68;   // kind 45
constexpr int32_t kFunctionTableSize = 8;

constexpr uint32_t kScriptFunctionKind = 43;     // MovieScriptFunction
constexpr uint32_t kRegisterFunctionKind = 44;   // MovieRegisterFunction
constexpr uint32_t kCodeRangeFunctionKind = 45;  // MovieCodeRangeFunction
constexpr uint32_t kMovieFunctionClass = 0x820554E8;
constexpr uint32_t kScriptFunctionClass = 0x82055550;
constexpr uint32_t kRegisterFunctionClass = 0x820555B8;
constexpr uint32_t kCodeRangeFunctionClass = 0x82055620;
constexpr uint32_t kPrototypeObjectKind = 28;
constexpr uint32_t kPrototypeObjectSize = 32;
constexpr uint32_t kPrototypeObjectLink = 28;  // u32: the prototype link, one reference

// Class-table slots of the function family.
constexpr uint32_t kSlotParameterCount = 17;
constexpr uint32_t kSlotCodeStart = 18;
constexpr uint32_t kSlotCodeLength = 19;
constexpr uint32_t kSlotContextPair = 20;
constexpr uint32_t kSlotEnterCall = 21;
constexpr uint32_t kSlotBindParameter = 22;
constexpr uint32_t kSlotLeaveCall = 23;
constexpr uint32_t kSlotEnsureActivation = 24;

// MovieFunctionDefinition (kind 43), in the movie data.
struct MovieFunctionDefinition;
constexpr uint32_t kDefinitionName = 0;            // u32 name text
constexpr uint32_t kDefinitionParameterCount = 4;  // u32
constexpr uint32_t kDefinitionParameterNames = 8;  // u32: one name text address per parameter
constexpr uint32_t kDefinitionCodeLength = 12;
constexpr uint32_t kDefinitionContext = 16;  // two words
constexpr uint32_t kDefinitionCode = 24;

// MovieRegisterFunctionDefinition (kind 44), in the movie data.
struct MovieRegisterFunctionDefinition;
constexpr uint32_t kRegisterDefinitionPreloads = 10;    // u16 preload flags
constexpr uint32_t kRegisterDefinitionParameters = 12;  // u32: 8-byte {register, name text}
constexpr uint32_t kRegisterDefinitionCodeLength = 16;
constexpr uint32_t kRegisterDefinitionContext = 20;  // two words
constexpr uint32_t kRegisterDefinitionCode = 28;
constexpr uint32_t kRegisterParameterSize = 8;

// MovieCallSave: what a call keeps of its caller.
struct MovieCallSave;
constexpr uint32_t kSavedActivation = 0;
constexpr uint32_t kSavedFrameBase = 4;

// MovieActivation: the locals of a call; 32 bytes of kind 20, member table at +8, the captured
// activation of its function at +28. (Also called ScopeRecord and KeyedObject.)
struct MovieActivation;
constexpr uint32_t kActivationKind = 20;
constexpr uint32_t kActivationCaptured = 28;

// Clip fields the runtime reads here (the clip records belong to the timeline).
constexpr uint32_t kClipName = 8;  // MovieString reference
constexpr uint32_t kClipParent = 68;
constexpr uint32_t kClipTimeline = 72;
constexpr uint32_t kClipUseCount = 88;   // u16
constexpr uint32_t kClipMatrix = 12;     // 6 floats: a, b, c, d, tx, ty
constexpr uint32_t kClipColour = 36;     // 8 floats: multipliers r, g, b, a, then offsets
constexpr uint32_t kClipDepthWord = 84;  // bits 15-31 signed depth, bits 0-14 flags
constexpr uint32_t kClipFlags = 88;      // u32: bits 16-31 the use count, bit 14 a property
constexpr uint32_t kClipLastWord = 92;
constexpr uint32_t kDisplayObjectSize = 96;
constexpr uint32_t kTimelineFrame = 24;  // s32, -1 until the first tick
constexpr uint32_t kTimelineStamp = 40;  // s32 frame stamp
constexpr uint32_t kFirstClipKind = 12;
constexpr uint32_t kPlayingClipKind = 13;
constexpr uint32_t kReplacedClipKind = 19;
constexpr uint32_t kLastClipKind = 19;
constexpr uint32_t kNativeFunctionKind = 9;

// MovieStage: 144 bytes in the MovieHeap, its address in the word at kMovieStage. (Also called
// StageRecord, InputStateRecord and MovieRuntimeRecord.)
struct MovieStage;
constexpr uint32_t kMovieStageSize = 144;
constexpr uint32_t kStagePendingClips = 0;      // u32 array of clip references
constexpr uint32_t kStagePendingCount = 4;      // s32
constexpr uint32_t kStageFirstSlotTable = 8;    // u16 live, u16 capacity, u32 array
constexpr uint32_t kStageSecondSlotTable = 16;  // the same
constexpr uint32_t kStageDisplayList = 24;      // u32 head of the top-level clips
constexpr uint32_t kStageTimers = 28;           // u32 address of IntervalTimer slot 0, or 0
constexpr uint32_t kStageActiveTimers = 32;     // s32
constexpr uint32_t kStageEventCount = 36;       // s32
constexpr uint32_t kStageEvents = 40;           // u32 array of event words
constexpr uint32_t kStageValueWords[] = {44, 72, 76, 80};
constexpr uint32_t kStageClearedWords[] = {84, 88};
constexpr uint32_t kStagePointer501 = 92;  // float x, float y, u8 flag at +8
constexpr uint32_t kStagePointer502 = 108;
constexpr uint32_t kStageScopeClip = 124;        // u32, no reference
constexpr uint32_t kStageActionQueue = 128;      // u32 ActionQueue or 0
constexpr uint32_t kStagePendingCapacity = 132;  // u32
constexpr uint32_t kStageTimerSlots = 136;       // u32
constexpr uint32_t kStageEventCapacity = 140;    // u32

// Slot table of the stage: u16 live count, u16 capacity, u32 array of object references.
constexpr uint32_t kSlotTableLive = 0;
constexpr uint32_t kSlotTableCapacity = 2;
constexpr uint32_t kSlotTableArray = 4;

// MovieStageConfig is the runtime set-up's RuntimeSettings; the words the stage reads.
constexpr uint32_t kConfigSecondSlotTable = 4;
constexpr uint32_t kConfigFirstSlotTable = 8;
constexpr uint32_t kConfigQueueCapacity = 12;
constexpr uint32_t kConfigTimerSlots = 16;
constexpr uint32_t kConfigPendingCapacity = 24;
constexpr uint32_t kConfigEventCapacity = 28;

// ActionQueue: a ring of 20-byte entries; positions are entry addresses.
struct ActionQueue;
constexpr uint32_t kActionQueueSize = 20;
constexpr uint32_t kQueueBase = 0;
constexpr uint32_t kQueueRead = 4;
constexpr uint32_t kQueueWrite = 8;
constexpr uint32_t kQueueRunning = 12;
constexpr uint32_t kQueueCapacity = 16;
constexpr uint32_t kQueueEntrySize = 20;
// ActionQueueEntry: kind, event word, then kind 1: stamp, code record, clip; kind 2: this,
// function value, argument count.
constexpr uint32_t kEntryKind = 0;
constexpr uint32_t kEntryEvent = 4;
constexpr uint32_t kEntryStamp = 8;
constexpr uint32_t kEntryThis = 8;
constexpr uint32_t kEntryCode = 12;
constexpr uint32_t kEntryFunction = 12;
constexpr uint32_t kEntryClip = 16;
constexpr uint32_t kEntryArgumentCount = 16;
constexpr uint32_t kCodeEntryKind = 1;
constexpr uint32_t kCallEntryKind = 2;

// IntervalTimer: 32-byte slots after the slot count word of their block.
struct IntervalTimer;
constexpr uint32_t kIntervalTimerSize = 32;
constexpr uint32_t kTimerActive = 0;
constexpr uint32_t kTimerFunction = 4;
constexpr uint32_t kTimerInterval = 8;    // float
constexpr uint32_t kTimerRemaining = 12;  // float
constexpr uint32_t kTimerThis = 16;
constexpr uint32_t kTimerArgumentCount = 20;  // s32
constexpr uint32_t kTimerArgumentCapacity = 24;
constexpr uint32_t kTimerArguments = 28;
constexpr uint32_t kTimerInitialCapacity = 6;

// LoadedMovieRecord: one movie known by name, counted; 24 bytes in the MovieHeap.
struct LoadedMovieRecord;
constexpr uint32_t kLoadedMovieSize = 24;
constexpr uint32_t kMovieRefCount = 0;  // u32
constexpr uint32_t kMovieName = 4;      // MovieString reference
constexpr uint32_t kMovieLoadState = 8;
constexpr uint32_t kMovieDataBlock = 12;
constexpr uint32_t kMovieRoot = 16;  // the MovieDefinition starts 8 bytes in
constexpr uint32_t kMovieFileRecord = 20;
enum MovieLoadState : uint32_t {
  kMovieNamed = 1,
  kMovieRequested = 2,
  kMovieParsed = 3,
  kMovieReady = 4,
  kMovieDisplaced = 5,
};

// MovieListNode: value, next. A list record's word +0 heads it. The LoadedMovieRegistry holds
// its records uncounted (also called LoadedMovieList); the MoviePlacementList counts its
// placements and keeps a MovieRefVector at +4 (also called MovieLoadQueue).
struct MovieListNode;
constexpr uint32_t kListNodeSize = 8;
constexpr uint32_t kNodeValue = 0;
constexpr uint32_t kNodeNext = 4;
constexpr uint32_t kPlacementKeptMovies = 4;

// MoviePlacement: which movie a clip shows; 16 bytes.
struct MoviePlacement;
constexpr uint32_t kMoviePlacementSize = 16;
constexpr uint32_t kPlacementCount = 0;
constexpr uint32_t kPlacementMovie = 4;  // counted LoadedMovieRecord reference
constexpr uint32_t kPlacementClip = 8;   // not counted
constexpr uint32_t kPlacementFlag = 12;  // u8

// MovieRefVector (LoadedMovieRecord references) and MovieNameCodeVector ({MovieString, code}
// pairs): size, capacity, data, and room for two elements inline. (Also called RecordRefVector
// and NamedPairVector.)
struct MovieRefVector;
struct MovieNameCodeVector;
constexpr uint32_t kVectorSize = 0;
constexpr uint32_t kVectorCapacity = 4;
constexpr uint32_t kVectorData = 8;
constexpr uint32_t kVectorInline = 12;
constexpr uint32_t kNameCodePairSize = 8;

// MovieDefinition: 8 bytes into a movie root. (The movie data records are the loader's.)
struct MovieDefinition;
constexpr uint32_t kDefinitionOffset = 8;
constexpr uint32_t kCharacterCount = 12;  // s32
constexpr uint32_t kCharacterTable = 16;
constexpr uint32_t kImportCount = 32;  // s32
constexpr uint32_t kImportTable = 36;  // MovieImportEntry, 16 bytes each
constexpr uint32_t kPairCount = 40;    // s32
constexpr uint32_t kPairTable = 44;    // MoviePairEntry, 8 bytes each: the export table
constexpr uint32_t kDefinitionRunWord = 48;
constexpr uint32_t kImportEntrySize = 16;
constexpr uint32_t kImportMovieName = 0;
constexpr uint32_t kImportSymbolName = 4;
constexpr uint32_t kImportSlot = 8;
constexpr uint32_t kImportMovie = 12;  // counted LoadedMovieRecord reference
constexpr uint32_t kPairEntrySize = 8;
constexpr uint32_t kPairAddress = 0;
constexpr uint32_t kPairWord = 4;  // s32: the character index of an export
// MovieCharacter: kind, owner word (character 0), then the words of its kind.
constexpr uint32_t kCharacterKind = 0;
constexpr uint32_t kCharacterOwner = 4;
constexpr uint32_t kRestoredOwnerMarker = 0x09876543;

// MovieRootTimeline: the clip timeline record (48 bytes, the timeline's TimelineState) of a clip
// that shows a loaded movie, extended to 56. (Also called LevelRecord.)
struct MovieRootTimeline;
constexpr uint32_t kMovieRootTimelineSize = 56;
constexpr uint32_t kRootTimelineRoot = 12;     // the movie root
constexpr uint32_t kTimelineMembers = 16;      // MovieHashTable address
constexpr uint32_t kTimelineClearedFlag = 20;  // u8
constexpr uint32_t kRootTimelineReserved = 48;
constexpr uint32_t kRootTimelineMovie = 52;  // counted LoadedMovieRecord reference

// The MovieConstantsBlock words the parse turns into addresses for its duration.
constexpr uint32_t kConstantsRootOffset = 20;
constexpr uint32_t kConstantsSecondTable = 28;

// Float constants of the image.
constexpr uint32_t kFloatZero = 0x82000B30;  // also the timers' firing threshold
constexpr uint32_t kFloatOne = 0x82000B34;

namespace builtins {

// Marks an object visited in this trace pass and traces it, once per pass.
inline void Visit(PPCContext& ctx, uint8_t* base, uint32_t object) {
  const uint32_t header = Header(base, object);
  if (header & kReachedBit) return;
  rex::StoreU32(base, object + 4, header | kReachedBit);
  CallVirtualSlot(ctx, base, object, kSlotMarkChildren);
}

inline bool IsClip(const uint8_t* base, uint32_t object) {
  const uint32_t header = Header(base, object);
  const uint32_t kind = header & kKindMask;
  return kind >= kFirstClipKind && kind <= kLastClipKind && (header & kConstructedBit) != 0;
}

inline bool IsScriptFunction(const uint8_t* base, uint32_t object) {
  const uint32_t header = Header(base, object);
  const uint32_t kind = header & kKindMask;
  return kind >= kScriptFunctionKind && kind <= kCodeRangeFunctionKind &&
         (header & kConstructedBit) != 0;
}

// The script call bracket: runs action code on a clip (0 for none) in a register frame of its
// own, with the timeline of the clip's movie root as the movie context.
void RunScriptCode(PPCContext& ctx, uint8_t* base, uint32_t code, uint32_t clip);

// Drops one count of a LoadedMovieRecord (none for 0); the last one tears it down and frees it.
inline void ReleaseMovie(PPCContext& ctx, uint8_t* base, uint32_t record) {
  if (record == 0) return;
  if (Call(ctx, base, sub_82452CF0, record + kMovieRefCount).u32() == 0) {
    Call(ctx, base, sub_82452E18, record);
  }
}
// Whether two MovieStrings are one or hold the same bytes (letter case counts).
inline bool SameString(uint8_t* base, uint32_t a, uint32_t b) {
  if (a == b) return true;
  const uint16_t length = rex::LoadU16(base, a + kStringLength.offset);
  return length == rex::LoadU16(base, b + kStringLength.offset) &&
         std::memcmp(rex::GuestToHost(base, a + kStringText),
                     rex::GuestToHost(base, b + kStringText), length) == 0;
}

inline void RaiseMovie(PPCContext& ctx, uint8_t* base, uint32_t record) {
  Call(ctx, base, sub_82452CD8, record + kMovieRefCount);
}

// A word of a frame holding a new counted reference to a movie, to pass by value.
class ByValue {
 public:
  ByValue(PPCContext& ctx, uint8_t* base, uint32_t record)
      : frame_(ctx, base, 4), word_(frame_.local()) {
    rex::StoreU32(base, word_, record);
    if (record != 0) RaiseMovie(ctx, base, record);
  }
  uint32_t word() const { return word_; }

 private:
  rex::ppc::GuestStackFrame frame_;
  uint32_t word_;  // taken at once: local() follows the innermost frame
};

inline void RaisePlacement(PPCContext& ctx, uint8_t* base, uint32_t placement) {
  Call(ctx, base, sub_82452CD8, placement + kPlacementCount);
}
inline void ReleasePlacement(PPCContext& ctx, uint8_t* base, uint32_t placement) {
  if (Call(ctx, base, sub_82452D20, placement + kPlacementCount).u32() == 0) {
    Call(ctx, base, sub_82453628, placement);
  }
}

// Makes a placement of a movie in a clip and pushes it at the head of the list, which holds it.
// Without a block the clip stays without placement.
inline void PushPlacement(PPCContext& ctx, uint8_t* base, uint32_t list, uint32_t movie,
                          uint32_t clip) {
  const uint32_t block =
      Call(ctx, base, sub_8242BB48, GeneralHeap(base), kMoviePlacementSize).u32();
  if (block == 0) return;
  ByValue movie_word(ctx, base, movie);
  const uint32_t placement = Call(ctx, base, sub_82455130, block, movie_word.word(), clip).u32();
  rex::ppc::GuestStackFrame frame(ctx, base, 4);
  const uint32_t held = frame.local();
  rex::StoreU32(base, held, placement);
  RaisePlacement(ctx, base, placement);
  Call(ctx, base, sub_82455960, list, held);
  ReleasePlacement(ctx, base, placement);
}

// The first node of a placement list whose placement has `offset` equal to `value`, or 0.
inline uint32_t FindPlacementNode(const uint8_t* base, uint32_t list, uint32_t offset,
                                  uint32_t value) {
  for (uint32_t node = rex::LoadU32(base, list); node != 0;
       node = rex::LoadU32(base, node + kNodeNext)) {
    if (rex::LoadU32(base, rex::LoadU32(base, node + kNodeValue) + offset) == value) return node;
  }
  return 0;
}

}  // namespace builtins
}  // namespace pim
