// `StateImageStore` (guest 0x82AFE440): the race-state recording, a list of keyframe entries
// and a stream of per-frame records, from which a stretch can be played back or kept as a 4 MB
// state image. Its fields, by the routines that use them.
#pragma once

#include <cstdint>

#include "game/core/platform/containers.h"
#include "rex/memory/field.h"

namespace state_image {

struct StateImageStore;
struct StateImageEntry;  // a 76-byte keyframe header followed by its data block
using StoreRef = rex::GuestRef<StateImageStore>;
using EntryRef = rex::GuestRef<StateImageEntry>;
template <typename T>
using StoreField = rex::Field<StateImageStore, T>;
template <typename T>
using EntryField = rex::Field<StateImageEntry, T>;

constexpr StoreRef kStateImageStore{0x82AFE440};

constexpr uint32_t kHeaderBlockSize = 112;  // +0..+111, kept whole in the image
constexpr StoreField<int32_t> kHeaderRegion{104};
constexpr StoreField<uint8_t> kSuspended{112};
// `ByteBufferCursor`s over the frame records and over the entries with their data.
constexpr uint32_t kFrameRecordCursor = 116;
constexpr uint32_t kEntryCursor = 140;
constexpr uint32_t kEntrySlots = 164;  // u32 entry addresses
constexpr uint32_t kEntrySlotCount = 18;
constexpr StoreField<uint32_t> kImageBuffer{240};
constexpr uint32_t kImageBufferSize = 0x400000;
constexpr uint32_t kFrameCoder = 256;  // the per-frame record coder
constexpr StoreField<uint32_t> kPlaybackFrame{528};
constexpr StoreField<uint32_t> kRecordFrame{532};
constexpr StoreField<uint32_t> kPlaybackMark{536};
constexpr StoreField<uint32_t> kEntryCount{540};
constexpr StoreField<uint32_t> kWord544{544};
constexpr StoreField<uint8_t> kActive{548};
constexpr StoreField<uint8_t> kPlayback{549};
constexpr StoreField<uint8_t> kSuspendedCopy{550};
constexpr StoreField<uint8_t> kByte551{551};
constexpr StoreField<uint8_t> kStartRequested{552};
constexpr StoreField<uint32_t> kStartEntry{556};
constexpr StoreField<uint8_t> kByte560{560};
constexpr StoreField<uint32_t> kWord564{564};
constexpr StoreField<uint32_t> kSavedSectionKey{568};  // forced section key kept over a reload
constexpr StoreField<float> kFloat572{572};
constexpr StoreField<float> kSnapshotPeriod{576};  // game-clock time between automatic entries
constexpr StoreField<float> kTimeMark{580};
constexpr StoreField<float> kFloat584{584};
constexpr StoreField<float> kFloat588{588};
constexpr StoreField<uint32_t> kWord592{592};
constexpr uint32_t kNameText = 596;  // 32 UTF-16 units
constexpr uint32_t kNameTextUnits = 32;

constexpr uint32_t kEntryHeaderSize = 76;
constexpr EntryField<uint32_t> kEntryData{0};
constexpr EntryField<uint32_t> kEntryDataSize{4};
constexpr EntryField<uint32_t> kEntryLoadCount{8};
constexpr EntryField<uint32_t> kEntryFrame{12};
constexpr EntryField<uint32_t> kEntryRecordOffset{16};
constexpr EntryField<float> kEntryTime{56};
constexpr EntryField<int32_t> kEntrySectionKey{72};  // streaming ring position when written

}  // namespace state_image
