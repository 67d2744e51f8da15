// The course record (0x82CC8940): two lists of trigger entries worked through every frame, small
// sub-records, the course's name and key, and the course data block most course values come from.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace course {

struct CourseRecord;
using CourseRef = rex::GuestRef<CourseRecord>;
template <typename T>
using CourseField = rex::Field<CourseRecord, T>;
constexpr CourseRef kCourseRecord{0x82CC8940};

constexpr uint32_t kTriggerEntrySize = 24;
constexpr uint32_t kTriggerEntryCapacity = 20;
constexpr uint32_t kSecondList = 480;
constexpr uint32_t kSecondEntrySize = 112;
constexpr uint32_t kSecondEntryCapacity = 5;
constexpr uint32_t kClearedWords = 1040;    // six words
constexpr uint32_t kSubRecordsA = 1064;     // four of 16 bytes
constexpr uint32_t kSubRecordsB = 1128;     // four of 16 bytes
constexpr uint32_t kPairSubRecords = 1192;  // twelve of 8 bytes
constexpr uint32_t kPlayerResults = 1288;   // a word per player
// Non-zero: the streaming loader takes the variant record by index instead of the default one.
constexpr CourseField<uint8_t> kUseVariantTable{1340};
constexpr uint32_t kKindSubRecord = 1344;
constexpr uint32_t kName = 1488;
constexpr uint32_t kNameSize = 256;
constexpr CourseField<uint64_t> kKey{1744};
constexpr CourseField<uint32_t> kEnabled{1752};
constexpr CourseField<uint32_t> kDataBlock{1756};
constexpr CourseField<uint32_t> kVariantBlock{1760};
constexpr CourseField<uint32_t> kDataSecondHalf{1764};  // the block + 2048
// The streaming loader's state: the section addresses (0 when absent), the stream object, the
// bytes read into the buffer, the variant index and a byte it clears.
constexpr CourseField<uint32_t> kSectionC{1768};
constexpr CourseField<uint32_t> kSectionD{1772};
constexpr CourseField<uint32_t> kSectionF{1776};
constexpr CourseField<uint32_t> kStreamObject{1780};
constexpr CourseField<uint32_t> kBytesRead{1784};
constexpr CourseField<uint32_t> kVariantIndex{1788};
constexpr CourseField<uint32_t> kResetMark{1796};
constexpr CourseField<uint8_t> kLoadByte1800{1800};
constexpr CourseField<uint8_t> kNameGiven{1801};
constexpr CourseField<uint8_t> kKeyGiven{1802};
constexpr CourseField<uint8_t> kTriggerCount{1803};

// Course data block values, from the block (A) and from its second half (B).
constexpr uint32_t kBlockValues3 = 928;  // three floats, the last at +936
constexpr uint32_t kBlockValue940 = 940;
constexpr uint32_t kBlockWord948 = 948;
constexpr uint32_t kBlockByte1001 = 1001;
constexpr uint32_t kBlockWord1004 = 1004;
constexpr uint32_t kHalfPairs = 1120;  // pairs of signed words
constexpr uint32_t kHalfBoxes = 1136;  // 80-byte oriented boxes
constexpr uint32_t kHalfWords = 1152;
constexpr uint32_t kHalfBoxCount = 1172;
constexpr uint32_t kHalfSecondCount = 1180;  // entries of the second trigger list in use

}  // namespace course
