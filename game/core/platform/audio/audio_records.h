// Records of the audio output layer: the output system at 0x825FB780 with its sound banks, its
// pool of sound slots, its audio memory, listener list and stream player table; the slot, handle,
// request and definition records the sound objects hand in; listeners, stream files, stream
// players and the small ramp records. Guest memory, big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/core/platform/containers.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"
#include "sdk/audio/audio_library.h"
#include "skarvel_pch.h"

namespace audio {

using rex::Field;
using rex::GuestRef;
using rex::SubRecord;
using rex::Vec3Field;

// ---- Audio library lock --------------------------------------------------------------------

// Holds the audio library's lock for a scope (nests freely); the lock is left before the
// holder's result counts.
class LibraryLock {
 public:
  LibraryLock(PPCContext& ctx, uint8_t* base) : ctx_(ctx), base_(base) {
    rex::ppc::Call(ctx_, base_, sub_82565408, sdk::audio::kLockEnter);
  }
  // Leaves the lock; the result registers the holder set (r3, f1) stay as they are.
  ~LibraryLock() {
    const uint64_t r3 = ctx_.r3.u64;
    const double f1 = ctx_.f1.f64;
    rex::ppc::Call(ctx_, base_, sub_82565408, sdk::audio::kLockLeave);
    ctx_.r3.u64 = r3;
    ctx_.f1.f64 = f1;
  }
  LibraryLock(const LibraryLock&) = delete;
  LibraryLock& operator=(const LibraryLock&) = delete;

 private:
  PPCContext& ctx_;
  uint8_t* base_;
};

// ---- Globals ---------------------------------------------------------------------------------

constexpr uint32_t kSlotIdCounter = 0x826970F0;          // u32
constexpr uint32_t kLastPassSecond = 0x826970F4;         // f32: second float of the last pool pass
constexpr uint32_t kLastPassFirst = 0x826970F8;          // f32: first float of the last pool pass
constexpr uint32_t kCategoryDefaultsTable = 0x82D13140;  // 24 `SoundCategoryDefaults`
constexpr uint32_t kCategoryCount = 24;
constexpr uint32_t kOutputChannels = 0x82D13328;   // u8: 2 or 6
constexpr uint32_t kPoolAddress = 0x82D13358;      // u32: the `SoundPool`
constexpr uint32_t kDefaultCategory = 0x82D13440;  // u8
constexpr uint32_t kStreamDevice = 0x82D13460;     // u32: device word of every bank's file
constexpr uint32_t kOutputStarted = 0x82D13464;    // u8
// The layer's random generator: a at 0x82D13320, b at 0x82D13324.
constexpr GuestRef<containers::RandomWordPair> kAudioRandom{0x82D13320};

// ---- Audio memory ----------------------------------------------------------------------------

// `AudioMemory` (88 bytes; the bank loader's "bank data area record"): one block of audio memory
// split into two child arenas (`AudioArena`s, laid out as `containers::LinearArena`).
struct AudioMemory {
  containers::LinearArena parent;
  containers::LinearArena first_child;   // sound banks (choice 0) and stream buffers
  containers::LinearArena second_child;  // sound banks (choice 1); erased by the check in state 1
  be<uint32_t> state;
};
static_assert(sizeof(AudioMemory) == 88 && offsetof(AudioMemory, first_child) == 28 &&
              offsetof(AudioMemory, second_child) == 56 && offsetof(AudioMemory, state) == 84);

// `StreamFile` (32 bytes): an asynchronous file over the file service. Class table: slot 1
// open(name), 2 close (finish), 3 read(buffer, size), 4 set position, 5 file size, 6 idle test.
struct StreamFile {
  be<uint32_t> class_table;
  be<uint32_t> state;   // 0 opened, 1 read issued, 2 seek issued with a read waiting, 4 closed
  be<uint32_t> handle;  // file service object, 0 when closed
  be<uint32_t> device;
  be<uint32_t> position;
  be<uint32_t> waiting_size;
  be<uint32_t> waiting_buffer;
  be<uint8_t> seek_pending;
  uint8_t unused29[3];
};
static_assert(sizeof(StreamFile) == 32 && offsetof(StreamFile, seek_pending) == 28);
constexpr uint32_t kFileStateOpened = 0, kFileStateRead = 1, kFileStateSeek = 2,
                   kFileStateClosed = 4;
// Class-table slots of a stream file and of the file service's handle.
constexpr uint32_t kFileOpen = 1, kFileClose = 2, kFileRead = 3, kFileSeek = 4, kFileSize = 5,
                   kFileIdle = 6;
constexpr uint32_t kHandleRelease = 1, kHandleRead = 2, kHandleSeek = 4, kHandleStatus = 7;
constexpr uint32_t kHandleBusy = 2;

// ---- Sound banks -----------------------------------------------------------------------------

struct SoundBank;
struct SoundBankEntry;
struct SoundDefinition;

// `SoundBankManager` (the bank loader's `SoundBankSet`): 64 `SoundBank`s and the path prefix.
struct SoundBankManager;
constexpr uint32_t kBankCount = 64;
constexpr uint32_t kBankSize = 5232;
constexpr Field<SoundBankManager, GuestRef<AudioMemory>> kBankMemory{334848};
constexpr Field<SoundBankManager, uint32_t> kOpenBankSlots{334852};
constexpr Field<SoundBankManager, uint32_t> kBankManagerReady{334856};
constexpr uint32_t kPathPrefix = 334860;  // 50-byte text
constexpr uint32_t kPathPrefixSize = 50;
inline GuestRef<SoundBank> BankAt(GuestRef<SoundBankManager> m, uint32_t j) {
  return GuestRef<SoundBank>(m + kBankSize * j);
}

// `SoundBank` (5232 bytes). Class table: slot 1 load(path, arena) answering a byte, slot 3 the
// unload step.
constexpr uint32_t kBankLoad = 1, kBankUnload = 3;
constexpr Field<SoundBank, uint32_t> kBankData{16};
constexpr Field<SoundBank, uint32_t> kBankDataSize{20};  // file size rounded up to 2048
constexpr uint32_t kBankEntries = 24;
constexpr uint32_t kBankEntrySize = 40;
constexpr uint32_t kBankEntryCapacity = 127;
constexpr uint32_t kBankPath = 5104;  // 52 bytes; empty when the slot holds no bank
constexpr uint32_t kBankPathLimit = 50;
constexpr Field<SoundBank, uint32_t> kExtraReferences{5156};
constexpr Field<SoundBank, uint32_t> kEntryCount{5160};
constexpr Field<SoundBank, uint8_t> kSearchFlag{5164};
constexpr Field<SoundBank, uint8_t> kBankInUse{5165};
constexpr Field<SoundBank, uint8_t> kBankLoaded{5166};
constexpr SubRecord<SoundBank, StreamFile> kBankFile{5168};
constexpr uint32_t kLoaderWords = 5200;  // six words
constexpr Field<SoundBank, uint32_t> kLoaderData{5200};
constexpr Field<SoundBank, uint32_t> kSectionA{5204};
constexpr Field<SoundBank, uint32_t> kLoaderData2{5208};
constexpr Field<SoundBank, uint32_t> kSectionB{5212};
constexpr Field<SoundBank, uint32_t> kSectionC{5216};
constexpr Field<SoundBank, uint32_t> kSectionD{5220};
constexpr Field<SoundBank, uint32_t> kLoadState{5228};
inline GuestRef<SoundBankEntry> EntryAt(GuestRef<SoundBank> bank, uint32_t i) {
  return GuestRef<SoundBankEntry>(bank + (kBankEntries + kBankEntrySize * i));
}

// `SoundBankEntry` (40 bytes).
constexpr Field<SoundBankEntry, uint64_t> kEntryName{8};  // packed name
constexpr Field<SoundBankEntry, uint32_t> kEntryWord16{16};
constexpr Field<SoundBankEntry, uint32_t> kEntrySound{24};  // the sound's 40-byte record
constexpr Field<SoundBankEntry, uint32_t> kEntrySampleData{28};
constexpr Field<SoundBankEntry, uint32_t> kEntryWord32{32};

// ---- Listeners -------------------------------------------------------------------------------

// `AudioListener` (192 bytes; the `AudioPose` of moving sounds has the same layout). Class
// table: slot 1 stop, slot 2 update(frame time).
struct AudioListener;
constexpr Field<AudioListener, float> kConversionTime{16};
constexpr Vec3Field<AudioListener> kTop{32};
constexpr Vec3Field<AudioListener> kFront{48};
constexpr Vec3Field<AudioListener> kPosition{64};
constexpr Vec3Field<AudioListener> kVelocity{80};
constexpr Vec3Field<AudioListener> kDisplacement{96};
constexpr Vec3Field<AudioListener> kAudioFront{112};
constexpr Vec3Field<AudioListener> kAudioTop{124};
constexpr Vec3Field<AudioListener> kAudioPosition{136};
constexpr Vec3Field<AudioListener> kAudioVelocity{148};
constexpr uint32_t kListenerStop = 1, kListenerUpdate = 2;

// `AudioUpdaterList` (16 bytes; the voice update's `ListenerPair`): the two listeners. Class
// table: slot 2 stores an element, slot 3 answers the listener nearest a position.
struct AudioUpdaterList {
  be<uint32_t> class_table;
  be<uint32_t> element[2];
  be<int32_t> count;
};
static_assert(sizeof(AudioUpdaterList) == 16);
constexpr uint32_t kNearestListener = 3;

// ---- Sound slots -----------------------------------------------------------------------------

// `SoundSlot` (696 bytes; the voice engine's `VoiceRecord`): one library voice and its
// parameters. Class table: slot 4 its own position, 5 set its world position, 6 free test.
struct SoundSlot;
constexpr uint32_t kSlotSize = 696;
constexpr uint32_t kSlotPosition = 4, kSlotSetPosition = 5, kSlotFreeTest = 6;
constexpr Field<SoundSlot, GuestRef<SoundDefinition>> kDefinition{4};
constexpr Field<SoundSlot, uint32_t> kSlotId{8};
constexpr Field<SoundSlot, uint32_t> kSlotWord12{12};
constexpr Field<SoundSlot, float> kVolume{16};
constexpr Field<SoundSlot, float> kSecondLevel{20};  // the frequency in Hz of the update
constexpr Field<SoundSlot, float> kThirdLevel{24};   // the frequency multiplier of the update
constexpr Field<SoundSlot, float> kFadeLeft{28};
constexpr Field<SoundSlot, float> kFadeTotal{32};
constexpr Field<SoundSlot, float> kDelayLeft{40};
constexpr Field<SoundSlot, uint8_t> kCategory{44};
constexpr Field<SoundSlot, uint16_t> kFlags{46};
constexpr Field<SoundSlot, uint32_t> kPlaybackBlockAddress{48};  // first word of the emitter
constexpr uint32_t kEmitter = 48;
constexpr Vec3Field<SoundSlot> kVectorB{52};
constexpr Vec3Field<SoundSlot> kVectorA{64};
constexpr Vec3Field<SoundSlot> kStoredVector{76};
constexpr Vec3Field<SoundSlot> kVectorC{88};
constexpr Field<SoundSlot, uint32_t> kSourceChannels{100};
constexpr uint32_t kParameterBlock = 104;
constexpr uint32_t kPlaybackBlock = 140;  // eight floats
constexpr Field<SoundSlot, float> kBaseRate{132};
constexpr Field<SoundSlot, float> kRateRatio{188};
constexpr Field<SoundSlot, float> kScaledRate{196};
constexpr uint32_t kVoiceFormat = 212;  // 56 bytes from the voice's template
constexpr Field<SoundSlot, uint8_t> kVoiceKind{212};
constexpr Field<SoundSlot, uint8_t> kOutputChannelCount{216};
constexpr Field<SoundSlot, uint32_t> kSampleRate{220};
constexpr Field<SoundSlot, uint8_t> kMixedChannels{224};
constexpr uint32_t kPacket = 268;
constexpr Field<SoundSlot, uint32_t> kPacketData{268};
constexpr Field<SoundSlot, uint32_t> kPacketLength{272};
constexpr Field<SoundSlot, uint32_t> kPacketLoopCount{276};
constexpr Field<SoundSlot, uint32_t> kPacketLoopStart{280};
constexpr Field<SoundSlot, uint32_t> kPacketLoopLength{284};
constexpr Field<SoundSlot, uint8_t> kPacketCode{288};
constexpr Field<SoundSlot, uint8_t> kPacketCodePlusOne{289};
constexpr Field<SoundSlot, uint32_t> kPacketContext{352};
constexpr uint32_t kOutputEntries = 356;  // two 8-byte entries
constexpr uint32_t kOutputBlocks = 372;   // two 48-byte blocks
constexpr uint32_t kRouting = 468;        // `VoiceRouting`, 24 bytes
constexpr uint32_t kSavedPosition = 492;
constexpr Field<SoundSlot, float> kFloat636{636};
constexpr uint32_t kGains = 640;  // four floats
constexpr Field<SoundSlot, uint32_t> kLibraryVoice{656};
constexpr Field<SoundSlot, uint32_t> kOwner{660};  // stream player + 308, or its end listener
constexpr Field<SoundSlot, uint8_t> kPacketQueued{664};
constexpr Field<SoundSlot, uint8_t> kPositioned{665};
constexpr Field<SoundSlot, uint8_t> kPaused{666};
constexpr Field<SoundSlot, float> kPlayback1{668};
constexpr Field<SoundSlot, float> kPlayback2{672};
constexpr Field<SoundSlot, float> kOutputLevel{676};
constexpr Field<SoundSlot, float> kGainA{680};
constexpr Field<SoundSlot, float> kGainB{684};
constexpr Field<SoundSlot, float> kCategoryLevel{688};  // the spread of speaker channel 2
constexpr Field<SoundSlot, uint32_t> kTemplate{692};

// Slot flags (u16 at 46).
constexpr uint16_t kFlagTaken = 0x0001;
constexpr uint16_t kFlagDelayed = 0x0002;
constexpr uint16_t kFlagFading = 0x0004;
constexpr uint16_t kFlagPausedPlaying = 0x0008;
constexpr uint16_t kFlagOption10 = 0x0010;  // the global frequency factor does not apply
constexpr uint16_t kFlagOption20 = 0x0020;  // the global volume factor does not apply
constexpr uint16_t kFlagStarted = 0x0100;
constexpr uint16_t kFlagAttached = 0x0400;
constexpr uint16_t kFlagListener0 = 0x0800;
constexpr uint16_t kFlagOtherListener = 0x1000;
constexpr uint16_t kFlagStartDeferred = 0x8000;

// `VoiceTemplate` (92 bytes): the library's voice creation descriptor, one per slot array.
struct VoiceTemplate;
constexpr uint32_t kTemplateSize = 92;
constexpr uint32_t kTemplateCopiedBytes = 56;
constexpr uint32_t kTemplateContext = 88;     // u32: the voice's own address in a voice's copy
constexpr uint32_t kTemplateCategory20 = 56;  // u8

// ---- Sound pool ------------------------------------------------------------------------------

// `SoundPool` (the voice engine's `VoiceEngine`): the slot arrays and their free stacks. Class
// table: slot 0 per-frame pass, slot 1 stop every sound, slot 2 pause or resume every sound.
struct SoundPool;
constexpr uint32_t kPoolPass = 0, kPoolStopAll = 1, kPoolPause = 2;
constexpr uint32_t kSpareRecord = 4;  // 400-byte record with a free test at class slot 6
constexpr uint32_t kArrayM = 404, kArrayMCount = 192;
constexpr uint32_t kCategoryRecords = 134036;
constexpr uint32_t kSpareStack = 134804;
constexpr uint32_t kStackM = 134805;
constexpr Field<SoundPool, uint32_t> kSetupWord134984{134984};
constexpr Field<SoundPool, uint32_t> kSetupWord134988{134988};
constexpr Field<SoundPool, GuestRef<AudioUpdaterList>> kListenerList{135000};
constexpr Field<SoundPool, uint32_t> kPoolWord135012{135012};
constexpr Field<SoundPool, uint32_t> kSpareCount{135004};
constexpr Field<SoundPool, uint32_t> kCountM{135008};
constexpr Field<SoundPool, uint32_t> kCountD{135016};
constexpr Field<SoundPool, uint32_t> kCountC{135020};
constexpr uint32_t kStackC = 135024, kStackD = 135056;
constexpr uint32_t kArrayS = 135060, kArraySCount = 32;
constexpr uint32_t kArrayC = 157332, kArrayCCount = 32;
constexpr uint32_t kArrayD = 179604, kArrayDCount = 2;
constexpr Field<SoundPool, uint32_t> kSubmixVoice{180996};
constexpr Field<SoundPool, float> kEngineLevel{181000};
constexpr uint32_t kTemplates = 181004;  // T0 (array M), T1 (C), T2 (S), T3 (D), 92 bytes each
inline GuestRef<SoundSlot> SlotAt(GuestRef<SoundPool> pool, uint32_t array, uint32_t i) {
  return GuestRef<SoundSlot>(pool + (array + kSlotSize * i));
}

// `SoundCategoryDefaults` (20 bytes, 24 at 0x82D13140; the voice engine's `RampSlot`).
struct SoundCategoryDefaults {
  be<float> frequency;  // ramp output: first current value
  be<float> volume;     // ramp output: second current value
  be<float> level;      // default per-category level
  be<float> third;      // level of speaker channel 3
  be<uint16_t> uses;
  uint8_t unused18[2];
};
static_assert(sizeof(SoundCategoryDefaults) == 20 && offsetof(SoundCategoryDefaults, uses) == 16);
inline GuestRef<SoundCategoryDefaults> CategoryDefaults(uint32_t n) {
  return GuestRef<SoundCategoryDefaults>(kCategoryDefaultsTable + 20 * n);
}

// `SoundCategoryRecord` (32 bytes, 24 in the pool; the engine's value ramp record): a ramp of the
// category's two factors toward a target pair, laid out as a `ParameterCrossFade`.
struct SoundCategoryRecord {
  be<float> start_first;
  be<float> start_second;
  be<float> word8;
  be<float> word12;
  be<uint16_t> uses;
  uint8_t unused18[2];
  be<uint32_t> target;  // two floats; 0 = none
  be<float> length;
  be<float> time_left;
};
static_assert(sizeof(SoundCategoryRecord) == 32 && offsetof(SoundCategoryRecord, target) == 20);

// ---- Sound definitions, requests and handles -------------------------------------------------

// `SoundRequest`: the parameters of a play or an update, with the mask at 140 naming the fields
// supplied. A `SoundDefinition` carries the same fields at the same offsets (from 48 to 163).
struct SoundRequest;
constexpr uint32_t kReqVectorA = 16, kReqVectorB = 32, kReqWorldPosition = 48, kReqVectorC = 64;
constexpr Field<SoundRequest, GuestRef<SoundDefinition>> kReqDefinition{80};
constexpr Field<SoundRequest, float> kReqVolume{84};
constexpr Field<SoundRequest, float> kReqOutputLevel{88};
constexpr Field<SoundRequest, float> kReqSecondLevel{92};
constexpr Field<SoundRequest, float> kReqPan{96};
constexpr Field<SoundRequest, float> kReqThirdLevel{100};
constexpr Field<SoundRequest, float> kReqDelay{104};
constexpr Field<SoundRequest, float> kReqFade{108};
constexpr Field<SoundRequest, float> kReqScaledRate{112};
constexpr Field<SoundRequest, float> kReqRate{116};
constexpr Field<SoundRequest, uint32_t> kReqMask{140};
constexpr Field<SoundRequest, uint8_t> kReqCategory{144};
constexpr Field<SoundRequest, uint8_t> kReqLoop{145};
constexpr Field<SoundRequest, uint8_t> kReqAttach{146};
constexpr Field<SoundRequest, float> kReqCategoryLevel{148};
constexpr Field<SoundRequest, uint8_t> kReqOption20{152};
constexpr Field<SoundRequest, uint8_t> kReqOption10{153};
constexpr Field<SoundRequest, float> kReqPlayback1{156};
constexpr Field<SoundRequest, float> kReqPlayback2{160};
// Mask bits.
constexpr uint32_t kMaskWorldPosition = 0x1, kMaskVectorC = 0x2, kMaskDefinition = 0x4,
                   kMaskVolume = 0x8, kMaskOutputLevel = 0x10, kMaskSecondLevel = 0x20,
                   kMaskPan = 0x40, kMaskDelay = 0x80, kMaskRate = 0x100, kMaskScaledRate = 0x200,
                   kMaskCategory = 0x800, kMaskLoop = 0x1000, kMaskFade = 0x2000,
                   kMaskThirdLevel = 0x4000, kMaskVectorsAB = 0x20000, kMaskAttach = 0x100000,
                   kMaskOption10 = 0x200000, kMaskOption20 = 0x400000, kMaskPlayback = 0x800000,
                   kMaskCategoryLevel = 0x2000000;
// The parameter fields of a definition, read through the request's field names.
inline GuestRef<SoundRequest> Parameters(GuestRef<SoundDefinition> d) {
  return GuestRef<SoundRequest>(d.address());
}

// `SoundDefinition` (the voice engine's "sound description"). Class table: slot 4 answers the
// default second level, slot 5 the byte count of one pass (stream definitions).
struct SoundFormat;
constexpr uint32_t kDefinitionLevel = 4, kDefinitionLength = 5;
constexpr Field<SoundDefinition, uint64_t> kDefinitionName{8};
constexpr Field<SoundDefinition, uint32_t> kDefinitionWord16{16};
constexpr Field<SoundDefinition, GuestRef<SoundFormat>> kFormatRecord{24};
constexpr Field<SoundDefinition, uint32_t> kSampleData{28};

// The format record of a sound.
constexpr Field<SoundFormat, uint32_t> kFormatWord{4};  // bit 0 loops / mixed down; bits 1-3
constexpr Field<SoundFormat, uint32_t> kDataLength{12};
constexpr Field<SoundFormat, uint32_t> kLoopStart{16};
constexpr Field<SoundFormat, uint32_t> kLoopWord{20};  // loop length << 4 | code << 2 | code
inline uint32_t ChannelField(uint32_t format_word) { return (format_word >> 1) & 7; }

// `SoundHandle` (16 bytes).
struct SoundHandle {
  be<uint32_t> class_table;
  be<uint32_t> slot;
  be<uint32_t> id;
  be<uint8_t> valid;
  uint8_t unused13[3];
};
static_assert(sizeof(SoundHandle) == 16 && offsetof(SoundHandle, valid) == 12);
constexpr uint32_t kHandleClassTable = 0x8200ED6C;

// ---- Stream players --------------------------------------------------------------------------

// `StreamPlayer` (496 bytes; the voice engine's `SoundStream`): a long sound read from a file in
// chunks and handed as packets to its slot. Three at 0x82AAEA80.
struct StreamPlayer;
constexpr uint32_t kPlayerSize = 496;
constexpr Field<StreamPlayer, uint32_t> kPlayerState{4};
constexpr uint32_t kPlayerFileName = 8;
constexpr Field<StreamPlayer, uint32_t> kFormatIndex{268};
constexpr Field<StreamPlayer, uint8_t> kDriverByte{284};
constexpr uint32_t kPlayerLevels = 288;
constexpr Field<StreamPlayer, float> kPlayerVolume{288};
constexpr Field<StreamPlayer, uint16_t> kPlayerFlags{296};
constexpr Field<StreamPlayer, uint8_t> kOpenDone{304};
constexpr Field<StreamPlayer, uint8_t> kPlayerLoop{306};
constexpr uint32_t kPlayerCallback = 308;  // what its slots point back to
constexpr SubRecord<StreamPlayer, StreamFile> kPlayerFile{312};
constexpr Field<StreamPlayer, uint32_t> kHeaderTables{344};
constexpr Field<StreamPlayer, uint32_t> kHeaderBase{348};
constexpr Field<StreamPlayer, uint32_t> kHeaderFormats{352};
constexpr SubRecord<StreamPlayer, SoundDefinition> kStreamDefinition{360};
constexpr Field<StreamPlayer, uint32_t> kStreamSound{384};  // the rewind reads its word +8
constexpr Field<StreamPlayer, GuestRef<SoundSlot>> kPlayerVoice{440};
constexpr uint32_t kPlayerSlots = 440;
constexpr Field<StreamPlayer, uint32_t> kHeaderBlock{448};
constexpr Field<StreamPlayer, uint32_t> kChunkRing{452};
constexpr Field<StreamPlayer, uint32_t> kChunkSize{456};
constexpr Field<StreamPlayer, uint32_t> kChunkCount{460};
constexpr Field<StreamPlayer, uint32_t> kFillIndex{464};
constexpr Field<StreamPlayer, uint32_t> kHandOverIndex{468};
constexpr Field<StreamPlayer, uint32_t> kBytesToRead{472};
constexpr Field<StreamPlayer, uint32_t> kBytesToHandOver{476};
constexpr Field<StreamPlayer, uint32_t> kPlayerSlotCount{480};
constexpr Field<StreamPlayer, uint8_t> kChunksRead{484};
constexpr Field<StreamPlayer, uint8_t> kPacketsOut{485};
constexpr Field<StreamPlayer, uint8_t> kReadPending{486};
constexpr Field<StreamPlayer, uint8_t> kReadNext{487};
constexpr Field<StreamPlayer, uint8_t> kStopping{488};
constexpr uint16_t kPlayerDriverFlag = 0x0200;
constexpr uint32_t kStreamChunkBytes = 0x40000;
constexpr uint32_t kStreamHeaderBytes = 2048;
constexpr uint32_t kStreamRingBytes = 0x100000;

// `StreamPlayerTable` entry (8 bytes, 16 of them).
struct StreamPlayerEntry {
  be<uint32_t> object;
  be<uint8_t> registration;
  be<uint8_t> active;
  uint8_t unused6[2];
};
static_assert(sizeof(StreamPlayerEntry) == 8);
constexpr uint32_t kStreamPlayerEntries = 16;
constexpr uint32_t kPlayerStop = 5, kPlayerPause = 6;

// ---- Output system ---------------------------------------------------------------------------

// `AudioOutputSystem` (the voice engine's `AudioOutput`), static at 0x825FB780. Class table:
// slots 4 and 5 are called by the stop.
struct AudioOutputSystem;
constexpr GuestRef<AudioOutputSystem> kAudioOutputSystem{0x825FB780};
constexpr SubRecord<AudioOutputSystem, SoundBankManager> kBankManager{8};
constexpr SubRecord<AudioOutputSystem, SoundPool> kPool{334920};
constexpr SubRecord<AudioOutputSystem, AudioUpdaterList> kUpdaterList{516292};
constexpr SubRecord<AudioOutputSystem, StreamPlayerEntry> kStreamPlayerTable{516308};
constexpr Field<AudioOutputSystem, uint32_t> kStartupWord{516436};
constexpr Field<AudioOutputSystem, uint32_t> kOutputMode{516444};
constexpr Field<AudioOutputSystem, uint8_t> kOutputByte516449{516449};
constexpr Field<AudioOutputSystem, uint8_t> kSystemPaused{516450};
constexpr SubRecord<AudioOutputSystem, AudioMemory> kAudioMemory{599136};
constexpr Field<AudioOutputSystem, uint32_t> kKeptBankA{599224};
constexpr Field<AudioOutputSystem, uint32_t> kKeptBankB{599228};

// ---- Ramps -----------------------------------------------------------------------------------

// `ParameterRamp` (24 bytes; the voice routines' `ValueRamp`): one value along a curve.
struct ParameterRamp {
  be<float> start;
  be<float> target;
  be<float> duration;
  be<uint32_t> shape;
  be<float> elapsed;
  be<float> current;
};
static_assert(sizeof(ParameterRamp) == 24);

// `ParameterCrossFade`: a pair of values moving toward a target pair.
struct ParameterCrossFade {
  be<float> start0;
  be<float> start1;
  uint8_t unused8[12];
  be<uint32_t> target;  // two floats; 0 = none
  be<float> duration;
  be<float> remaining;
};
static_assert(sizeof(ParameterCrossFade) == 32 && offsetof(ParameterCrossFade, target) == 20);

}  // namespace audio
