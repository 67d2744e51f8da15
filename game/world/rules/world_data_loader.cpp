// The streaming loader of the race world's data file: one step per call over an asynchronous
// stream object. All pieces go, one after the other, into the buffer of state slot 10: the
// directory, the variant block, the section header, sections A to D and F (section E goes to the
// camera system); each piece is handed to its module and the course globals are published.
#include <algorithm>

#include "game/world/stream/course_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace course;

namespace {

constexpr uint32_t kStateSlots = 0x825EACE8;
constexpr uint32_t kBufferSlotCode = 10;
constexpr uint32_t kFileDevice = 0x82847050;
constexpr uint32_t kOpenFlags = 17;

constexpr uint32_t kDirectorySize = 4096;
constexpr uint32_t kVariantBlockSize = 10240;
constexpr uint32_t kHeaderSize = 2048;
// Directory: ids from +8 and offsets from +1608, room for 200 entries each.
constexpr uint32_t kDirectoryIds = 8;
constexpr uint32_t kDirectoryOffsets = 1608;
constexpr uint32_t kDirectoryCount = 2408;
constexpr int32_t kDirectoryCapacity = 200;
// Variant block: nine 912-byte records, then a word per variant.
constexpr uint32_t kVariantRecordSize = 912;
constexpr uint32_t kVariantWords = 8208;
// Section header: the default variant record at +0, its word, then (size, offset) per section.
constexpr uint32_t kDefaultVariantWord = 944;
constexpr uint32_t kSizeA = 952, kOffsetA = 956, kSizeB = 960, kOffsetB = 964;
constexpr uint32_t kSizeC = 968, kOffsetC = 972, kSizeD = 976, kOffsetD = 980;
constexpr uint32_t kOffsetE = 988, kSizeF = 992, kOffsetF = 996;
constexpr uint32_t kPairIndex = 1000;

// Globals the loader publishes.
constexpr uint32_t kCurrentVariant = 0x82CDFF70;
constexpr uint32_t kCurrentVariantWord = 0x82CDFF80;
constexpr uint32_t kNextFree = 0x82ABBF70;  // section B, then the next free address
constexpr uint32_t kSectionBPresent = 0x82AFAC04;
constexpr uint32_t kPathTable = 0x82AB73B4;  // 76-byte entries
constexpr uint32_t kPathTableEntries = 255;
constexpr uint32_t kPathCount = 0x82CDFF60;
constexpr uint32_t kSectionDAddress = 0x82CDFF64;
constexpr uint32_t kNodeBlock = 0x82CDFF68;
constexpr uint32_t kLinkGraphTable = 0x82AB6FB4;  // 8-byte entries
constexpr uint32_t kLinkGraphEntries = 128;
// Where each published word of section D comes from.
constexpr struct {
  uint32_t global, offset;
} kSectionDWords[] = {{0x82CDFF74, 48}, {0x82CDFF68, 28}, {0x82CDFF6C, 40}, {0x82CDFF84, 32},
                      {0x82CDFF78, 4},  {0x82CDFF7C, 16}, {0x82CDFF88, 8}};
constexpr uint32_t kSectionDNodeCount = 4;
constexpr uint32_t kSectionCRecords = 0, kSectionCCount = 8;

// Race start for a world without section D.
constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kLocalPlayers = 0x82CE000C;
constexpr uint32_t kRemoteRacers = 0x82CE0014;

constexpr uint32_t kSingleCourseFlag = 0x828BA56F;
constexpr uint32_t kNamedRecords = 0x82879670;
constexpr uint32_t kCourseRecordName = 0x82010DEC;

// Section A: the six 80-byte boxes, the two 32-byte sub-record lists and the pair sub-records.
constexpr uint32_t kBoxSize = 80;
constexpr uint32_t kSubRecordsAData = 480, kSubRecordsBData = 608, kPairData = 736;
constexpr uint32_t kTriggerBoxes = 1144;  // address of the 80-byte boxes of the trigger list

constexpr uint32_t kDoneState = 28;
constexpr uint32_t kLastState = 56;

// The stream object's class-table slots.
constexpr uint32_t kRelease = 1, kRead = 2, kSeek = 4, kFinished = 7;

class Loader {
 public:
  Loader(PPCContext& ctx, uint8_t* base, CourseRef r) : ctx_(ctx), base_(base), r_(r) {}

  // Runs states until one has to wait; the result: 1 when done or idle, 0 while waiting.
  uint32_t Run();

 private:
  uint32_t At(uint32_t offset) const { return r_.address() + offset; }
  uint32_t Header(uint32_t offset) const {
    return LoadU32(base_, kDataBlock.Load(base_, r_) + offset);
  }
  uint32_t Stream() const { return kStreamObject.Load(base_, r_); }
  bool Finished() { return ppc::CallVirtualSlot(ctx_, base_, Stream(), kFinished).u32() == 1; }
  void Read(uint32_t destination, uint32_t size) {
    ppc::CallVirtualSlot(ctx_, base_, Stream(), kRead, destination, size);
    kBytesRead.Store(base_, r_, kBytesRead.Load(base_, r_) + size);
  }
  void Seek(uint32_t offset) { ppc::CallVirtualSlot(ctx_, base_, Stream(), kSeek, offset, 0u); }
  void SetState(uint32_t s) { kResetMark.Store(base_, r_, s); }

  uint32_t FindEntry() const;
  void PublishSectionC();
  void PublishSectionD();
  void Finish();

  PPCContext& ctx_;
  uint8_t* base_;
  CourseRef r_;
};

// The file offset of the wanted entry, 0 when the directory does not list it.
uint32_t Loader::FindEntry() const {
  const uint32_t directory = kEnabled.Load(base_, r_);
  const uint64_t wanted = kKey.Load(base_, r_);
  // The count comes from the file: the directory holds no more than its room.
  const int32_t count = std::min(static_cast<int32_t>(LoadU32(base_, directory + kDirectoryCount)),
                                 kDirectoryCapacity);
  for (int32_t i = 0; i < count; ++i) {
    if (LoadU64(base_, directory + kDirectoryIds + 8 * i) == wanted)
      return LoadU32(base_, directory + kDirectoryOffsets + 4 * i);
  }
  return 0;
}

void Loader::PublishSectionC() {
  const uint32_t c = kSectionC.Load(base_, r_);
  ppc::Call(ctx_, base_, sub_822D6878, c);
  // The table of paths has room for 255 entries, whatever count the section gives.
  for (uint32_t i = 0;
       i < kPathTableEntries &&
       static_cast<int32_t>(i) < static_cast<int32_t>(LoadU32(base_, c + kSectionCCount));
       ++i)
    StoreU32(base_, kPathTable + 76 * i, LoadU32(base_, c + kSectionCRecords) + 20 * i);
  StoreU32(base_, kPathCount, LoadU32(base_, c + kSectionCCount));
}

void Loader::PublishSectionD() {
  const uint32_t d = kSectionD.Load(base_, r_);
  ppc::Call(ctx_, base_, sub_822D3110, d);
  StoreU32(base_, kSectionDAddress, d);
  for (const auto& w : kSectionDWords) StoreU32(base_, w.global, LoadU32(base_, d + w.offset));
  // The link-graph table has room for 128 entries, whatever count the section gives.
  for (uint32_t i = 0;
       i < kLinkGraphEntries &&
       static_cast<int32_t>(i) < static_cast<int32_t>(LoadU32(base_, d + kSectionDNodeCount));
       ++i)
    StoreU32(base_, kLinkGraphTable + 8 * i, LoadU32(base_, kNodeBlock) + 16 * i);
}

// Hands section A's boxes and sub-records to their slots of the course record.
void Loader::Finish() {
  const uint32_t a = kDataSecondHalf.Load(base_, r_);
  ppc::Call(ctx_, base_, sub_822EBFE8, At(kKindSubRecord));
  const bool single = LoadU8(base_, kSingleCourseFlag) != 0;
  if (!single) {
    for (uint32_t i = 0; i < 6; ++i)
      ppc::Call(ctx_, base_, sub_823259B8, At(kClearedWords + 4 * i), a + kBoxSize * i);
  } else {
    const uint32_t p = LoadU8(base_, kDataBlock.Load(base_, r_) + kPairIndex);
    for (uint32_t i = 0; i < 2; ++i)
      ppc::Call(ctx_, base_, sub_823259B8, At(kClearedWords + 4 * i), a + kBoxSize * (i + 2 * p));
  }
  for (int32_t k = 0; k < 4; ++k) {
    if (k < ppc::Call(ctx_, base_, sub_820B7590, r_).s32())
      ppc::Call(ctx_, base_, sub_82325900, At(kSubRecordsA + 16 * k), a + kSubRecordsAData + 32 * k,
                0u);
  }
  for (int32_t k = 0; k < 4; ++k) {
    if (k < ppc::Call(ctx_, base_, sub_820B75B0, r_).s32())
      ppc::Call(ctx_, base_, sub_82325900, At(kSubRecordsB + 16 * k), a + kSubRecordsBData + 32 * k,
                1u);
  }
  for (int32_t k = 0; k < 12; ++k) {
    if (k < ppc::Call(ctx_, base_, sub_820B75D0, r_).s32())
      ppc::Call(ctx_, base_, sub_82325868, At(kPairSubRecords + 8 * k), a + kPairData + 32 * k);
  }
  kTriggerCount.Store(base_, r_, 0);
  if (!single) return;
  StoreU32(
      base_, At(1336),
      ppc::Call(ctx_, base_, sub_820A58C8, LoadU32(base_, kNamedRecords), kCourseRecordName).u32());
  // The second trigger list has room for five entries, whatever count section A gives.
  const int32_t m = std::min(static_cast<int32_t>(LoadU32(base_, a + kHalfSecondCount)),
                             static_cast<int32_t>(kSecondEntryCapacity));
  for (int32_t j = 0; j < m; ++j)
    ppc::Call(ctx_, base_, sub_820AF5F8, At(kSecondList + kSecondEntrySize * j),
              LoadU32(base_, a + kTriggerBoxes) + kBoxSize * j);
  StoreU32(base_, At(kPlayerResults), 4);
  StoreU32(base_, At(kPlayerResults + 4), 4);
}

uint32_t Loader::Run() {
  if (kNameGiven.Load(base_, r_) == 0 || kKeyGiven.Load(base_, r_) == 0) return 1;
  for (;;) {
    const uint32_t s = kResetMark.Load(base_, r_);
    if (s == 0 || s > kLastState) return 1;
    if (s >= 3 && s <= 18 && !Finished()) return 0;
    switch (s) {
      case 1:
      case kLastState: {
        kLoadByte1800.Store(base_, r_, 0);
        kSectionD.Store(base_, r_, 0);
        kSectionF.Store(base_, r_, 0);
        kSectionC.Store(base_, r_, 0);
        kEnabled.Store(base_, r_, 0);
        const uint32_t buffer =
            ppc::Call(ctx_, base_, sub_8210CF48, kStateSlots, kBufferSlotCode, 0u).u32();
        kEnabled.Store(base_, r_, buffer);
        if (buffer == 0) return 0;
        kBytesRead.Store(base_, r_, 0);
        SetState(2);
        break;
      }
      case 2: {
        const uint32_t stream =
            ppc::Call(ctx_, base_, sub_82362500, LoadU32(base_, kFileDevice), At(kName), kOpenFlags)
                .u32();
        kStreamObject.Store(base_, r_, stream);
        if (stream == 0) return 0;
        SetState(3);
        break;
      }
      case 3:
        Read(kEnabled.Load(base_, r_), kDirectorySize);
        SetState(4);
        break;
      case 4: {
        const uint32_t variants = kEnabled.Load(base_, r_) + kDirectorySize;
        kVariantBlock.Store(base_, r_, variants);
        Read(variants, kVariantBlockSize);
        SetState(5);
        break;
      }
      case 5: {
        const uint32_t offset = FindEntry();
        kDataBlock.Store(base_, r_, kVariantBlock.Load(base_, r_) + kVariantBlockSize);
        Seek(offset);
        SetState(6);
        break;
      }
      case 6:
        Read(kDataBlock.Load(base_, r_), kHeaderSize);
        SetState(7);
        break;
      case 7: {
        const uint32_t header = kDataBlock.Load(base_, r_);
        if (kUseVariantTable.Load(base_, r_) == 0) {
          StoreU32(base_, kCurrentVariant, header);
          StoreU32(base_, kCurrentVariantWord, LoadU32(base_, header + kDefaultVariantWord));
        } else {
          const uint32_t k = kVariantIndex.Load(base_, r_);
          const uint32_t variants = kVariantBlock.Load(base_, r_);
          StoreU32(base_, kCurrentVariant, variants + kVariantRecordSize * k);
          StoreU32(base_, kCurrentVariantWord, LoadU32(base_, variants + kVariantWords + 4 * k));
        }
        kDataSecondHalf.Store(base_, r_, header + kHeaderSize);
        Seek(Header(kOffsetA));
        SetState(8);
        break;
      }
      case 8:
        Read(kDataSecondHalf.Load(base_, r_), Header(kSizeA));
        SetState(9);
        break;
      case 9: {
        const uint32_t a = kDataSecondHalf.Load(base_, r_);
        ppc::Call(ctx_, base_, sub_822D4608, a);
        StoreU32(base_, kNextFree, a + Header(kSizeA));
        Seek(Header(kOffsetB));
        SetState(10);
        break;
      }
      case 10:
        if (Header(kSizeB) == 0) {
          StoreU8(base_, kSectionBPresent, 0);
          SetState(13);
          return 0;
        }
        Read(LoadU32(base_, kNextFree), Header(kSizeB));
        SetState(11);
        break;
      case 11: {
        const uint32_t b = LoadU32(base_, kNextFree);
        ppc::Call(ctx_, base_, sub_822D6678, b);
        kSectionC.Store(base_, r_, b + Header(kSizeB));
        Seek(Header(kOffsetC));
        SetState(12);
        break;
      }
      case 12:
        Read(kSectionC.Load(base_, r_), Header(kSizeC));
        SetState(13);
        break;
      case 13:
        if (kSectionC.Load(base_, r_) == 0) {
          kSectionD.Store(base_, r_, kDataSecondHalf.Load(base_, r_) + Header(kSizeA));
        } else {
          PublishSectionC();
          kSectionD.Store(base_, r_, kSectionC.Load(base_, r_) + Header(kSizeC));
        }
        Seek(Header(kOffsetD));
        SetState(14);
        break;
      case 14:
        if (Header(kSizeD) == 0) {
          kSectionD.Store(base_, r_, 0);
          SetState(16);
          ppc::Call(ctx_, base_, sub_8232D168, kRaceWorld, LoadU32(base_, kLocalPlayers), 0u,
                    LoadU32(base_, kRemoteRacers), 0u);
          return 0;
        }
        Read(kSectionD.Load(base_, r_), Header(kSizeD));
        SetState(15);
        break;
      case 15:
        if (kSectionD.Load(base_, r_) != 0) PublishSectionD();
        Seek(Header(kOffsetE));
        SetState(16);
        break;
      case 16:
        if (ppc::Call(ctx_, base_, sub_82302EF8, At(kKindSubRecord), Stream()).u8() == 0) return 0;
        Seek(Header(kOffsetF));
        SetState(17);
        return 0;
      case 17: {
        const uint32_t size = Header(kSizeF);
        if (size == 0) {
          kSectionF.Store(base_, r_, 0);
          SetState(kDoneState);
          return 0;
        }
        const uint32_t f = kEnabled.Load(base_, r_) + kBytesRead.Load(base_, r_);
        kSectionF.Store(base_, r_, f);
        Read(f, size);
        SetState(18);
        break;
      }
      case 18:
        ppc::Call(ctx_, base_, sub_822DA0D8, kSectionF.Load(base_, r_));
        SetState(kDoneState);
        ppc::CallVirtualSlot(ctx_, base_, Stream(), kRelease);
        kStreamObject.Store(base_, r_, 0);
        break;
      case kDoneState:
        Finish();
        return 1;
      default:
        return 1;
    }
  }
}

}  // namespace

// r3 = the course record (0x82CC8940), armed with the file name, the wanted id, the variant
// choice and state 1; r3 := 1 when done or idle, 0 while waiting for the stream.
PPC_FUNC_IMPL(__imp__sub_820CF050) {
  Loader loader(ctx, base, CourseRef(ctx.r3.u32));
  ctx.r3.u64 = loader.Run();
}
