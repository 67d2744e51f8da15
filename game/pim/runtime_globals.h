// MovieRuntimeGlobals: the movie runtime's global state, one block of the data image from
// 0x82D397D8 to 0x82D3A660, zero at start-up except where a set-up routine fills it. Every word
// of it is declared here, once, by its guest address.
#pragma once

#include <cstdint>

namespace pim {

constexpr uint32_t kMovieRuntimeGlobals = 0x82D397D8;
constexpr uint32_t kMovieRuntimeGlobalsEnd = 0x82D3A660;

constexpr uint32_t kFrontEndWord = 0x82D397D8;         // u32, set by the front end
constexpr uint32_t kLoadedMovieRegistry = 0x82D397DC;  // u32: address of the LoadedMovieRegistry
constexpr uint32_t kMovieStage = 0x82D397E0;           // u32: address of the MovieStage
// EventPlayback, 5 words: stream address (0 = none), read position, length, ..., frame number.
constexpr uint32_t kEventPlayback = 0x82D397E4;
constexpr uint32_t kEventPlaybackWords = 5;
constexpr uint32_t kGeneralHeapWord = 0x82D397F8;       // u32: address of the GeneralHeap
constexpr uint32_t kLoadStateTable = 0x82D397FC;        // u32: address of the LoadStateTable
constexpr uint32_t kFrameDriverTimeTotal = 0x82D39800;  // u32; first word of each link message
constexpr uint32_t kObjectHeapWord = 0x82D39804;        // u32: address of the ObjectHeap
constexpr uint32_t kMoviePlacementList = 0x82D39808;    // u32: address of the MoviePlacementList
constexpr uint32_t kMovieRequestFlag = 0x82D3980C;      // u8, cleared by a movie request
constexpr uint32_t kInputEnableWord = 0x82D39810;       // u32
constexpr uint32_t kInspectionLinkEnable = 0x82D39818;  // u32
constexpr uint32_t kCollectionRequest = 0x82D3981C;     // u8
constexpr uint32_t kStartupSettingsBytes = 0x82D3981D;  // 2 x u8, copied at start-up
constexpr uint32_t kZeroCountTableWord = 0x82D39820;    // u32: address of the ZeroCountTable
constexpr uint32_t kLoadedClipList = 0x82D39824;        // u32: address of the LoadedClipList
constexpr uint32_t kFrontEndNonZeroWord = 0x82D3982C;   // u32, set by the front end when non-zero
constexpr uint32_t kScriptVersion = 0x82D39830;         // u32

// MovieHostCallbacks, 38 words filled by the front end: +0 allocate(size), +4 release(block),
// +8 release(block, size), +0x30 host command, +0x3C and further host entries.
constexpr uint32_t kMovieHostCallbacks = 0x82D39838;
constexpr uint32_t kMovieHostCallbackWords = 38;
constexpr uint32_t kHostAllocate = kMovieHostCallbacks + 0;
constexpr uint32_t kHostRelease = kMovieHostCallbacks + 4;
constexpr uint32_t kHostReleaseSized = kMovieHostCallbacks + 8;
constexpr uint32_t kHostCommand = kMovieHostCallbacks + 0x30;
// Movie loading and input entries of the host callbacks.
constexpr uint32_t kHostSendMessage = kMovieHostCallbacks + 24;  // (message, length)
constexpr uint32_t kHostRequestLoad = kMovieHostCallbacks + 32;  // (name text, reference word)
constexpr uint32_t kHostReleaseFile = kMovieHostCallbacks + 36;  // (file record)
constexpr uint32_t kHostAfterParse = kMovieHostCallbacks + 40;
constexpr uint32_t kHostMovieAttached = kMovieHostCallbacks + 44;
constexpr uint32_t kHostLoadKind7 = kMovieHostCallbacks + 84;  // (file record, slot)
constexpr uint32_t kHostReleaseKind7 = kMovieHostCallbacks + 88;
constexpr uint32_t kHostLinkKind7 = kMovieHostCallbacks + 92;  // (file record, index, handle)
constexpr uint32_t kHostLoadKind1 = kMovieHostCallbacks + 96;  // (file record, slot)
constexpr uint32_t kHostReleaseKind1 = kMovieHostCallbacks + 100;

constexpr uint32_t kKindTextBuffer = 0x82D398D4;  // 8 bytes
// ObjectHeapParameters.
constexpr uint32_t kObjectTagOffset = 0x82D398DC;       // u8
constexpr uint32_t kObjectMinimumSize = 0x82D398DD;     // u8
constexpr uint32_t kObjectNextLinkOffset = 0x82D398DE;  // u8
constexpr uint32_t kObjectBackLinkOffset = 0x82D398DF;  // u8
constexpr uint32_t kObjectHeapLimit = 0x82D398E0;       // u32
constexpr uint32_t kNextObjectSize = 0x82D398E4;        // u32

// RuntimeNativeSlots: the runtime's native-function objects, one word each.
constexpr uint32_t kRuntimeNativeSlots[] = {0x82D398E8, 0x82D398EC, 0x82D398F4, 0x82D39900,
                                            0x82D39904, 0x82D39928, 0x82D39934, 0x82D39968};
constexpr uint32_t kSingletonObject23 = 0x82D398F0;
constexpr uint32_t kUndefinedValueWord = 0x82D398F8;  // u32: address of the UndefinedValue
constexpr uint32_t kBuiltinName94Prototype = 0x82D398FC;
constexpr uint32_t kIdentityColourTransform = 0x82D39908;  // 8 floats
constexpr uint32_t kEmptyStringValue = 0x82D3992C;
constexpr uint32_t kRootPrototypeSecondHolder = 0x82D39930;
constexpr uint32_t kSingletonObject24 = 0x82D39938;
constexpr uint32_t kSingletonObject39 = 0x82D3993C;
constexpr uint32_t kDisplayStateRecord = 0x82D39940;  // u32: address of a 960-byte record
constexpr uint32_t kIdentityAffine = 0x82D39944;      // 6 floats
constexpr uint32_t kNullValueWord = 0x82D3995C;       // u32: address of the NullValue (kind 11)
constexpr uint32_t kRegistryTable = 0x82D39964;
constexpr uint32_t kCollectorSweepFlag = 0x82D3996C;  // u8
constexpr uint32_t kRootPrototype = 0x82D39970;
constexpr uint32_t kStringMethodCache = 0x82D39974;  // 12 words
constexpr uint32_t kFormatBuffer = 0x82D399A8;       // 2048 bytes
constexpr uint32_t kFormatBufferSize = 2048;
constexpr uint32_t kHostCallbacksInUse = 0x82D3A1A8;  // u32: the MovieHostCallbacks table in use
// InterpreterContext; its first three words are the ActionValueStack (depth, capacity, entries).
constexpr uint32_t kInterpreterContext = 0x82D3A1B0;
// ArrayMethodRecordSlots: one NativeFunctionRecord per array method, made on first read; the two
// words at 0x82D3A228 and 0x82D3A22C among them carry the script compare function of a sort.
constexpr uint32_t kArrayMethodRecordSlots = 0x82D3A210;
constexpr uint32_t kSortCompareFunction = 0x82D3A228;  // u32: function value of the last sort
constexpr uint32_t kSortCompareThis = 0x82D3A22C;      // u32: its word +32, the calls' this
// MovieNameRegistry: chains of shared StringValues by name hash.
constexpr uint32_t kNameRegistryBuckets = 0x82D3A248;      // u32: bucket array address
constexpr uint32_t kNameRegistryBucketCount = 0x82D3A24C;  // u32
constexpr uint32_t kStringValuePool = 0x82D3A250;          // recycled kind-1 objects, linked by +12
constexpr uint32_t kBuiltinNameSlots = 0x82D3A258;         // 178 MovieStringRef slots
constexpr uint32_t kBuiltinNameSlotCount = 178;
constexpr uint32_t kConstantType3Value = 0x82D3A2F8;
constexpr uint32_t kBooleanValuePool = 0x82D3A520;  // recycled kind-5 objects, linked by +8
constexpr uint32_t kIntegerValuePool = 0x82D3A524;  // kind 7
constexpr uint32_t kNumberValuePool = 0x82D3A528;   // kind 6
// MovieTransformStack: element base, block, capacity (u16), depth (u16).
constexpr uint32_t kMovieTransformStack = 0x82D3A52C;
// MovieRegisterStack: the register array (C runtime heap), the running frame's base, its s32
// register count and the capacity in registers.
constexpr uint32_t kRegisterArray = 0x82D3A53C;
constexpr uint32_t kRegisterFrameBase = 0x82D3A540;
constexpr uint32_t kRegisterFrameCount = 0x82D3A544;
constexpr uint32_t kRegisterCapacity = 0x82D3A548;
constexpr uint32_t kMovieActivationWord = 0x82D3A54C;  // u32: the current MovieActivation
constexpr uint32_t kTearDownObject = 0x82D3A5D0;
constexpr uint32_t kServiceRegistryObject = 0x82D3A658;
constexpr uint32_t kGlobalObject = 0x82D3A65C;

}  // namespace pim
