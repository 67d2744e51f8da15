// The state image: one recorded snapshot with the frame records after it, kept in the image
// buffer behind a 0x4000-byte file header block (picture, descriptive fields, digest), saved
// from and loaded back into the recorder.
#include "game/image_constants.h"
#include "game/world/data/state_image_store.h"
#include "game/world/racers/player_record.h"
#include "game/world/stream/state_stream.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace state_image;

namespace {

constexpr uint32_t kFileHeaderSize = 0x4000;
constexpr uint32_t kBodyCapacity = 0x3FC000;
constexpr uint32_t kDigest = 0x306C;
constexpr uint32_t kImageKind = 2;
constexpr uint32_t kCategory = state_stream::kCategoryState;
constexpr uint32_t kNullOffset = 0xFFFFFFFF;

constexpr uint32_t kSignInRecord = 0x828B9E80;
constexpr uint32_t kTrackKey = 0x82CDFFD8;
constexpr uint32_t kSessionObjectWord = 0x82A52F78;
constexpr uint32_t kModeObjectWord = 0x828BA538;
constexpr uint32_t kLocalPlayers = 0x82CE000C, kRemotePlayers = 0x82CE0010;
constexpr uint32_t kSessionWord = 0x82A52E8C;
constexpr uint32_t kDisplayRate = 0x82821794;
constexpr uint32_t kParticipants = 6;
constexpr uint32_t kParticipantId = 0x3C30, kParticipantByte = 0xA9;

// Image header fields.
constexpr uint32_t kHeaderKind = 0, kHeaderFrames = 4, kHeaderTrack = 8, kHeaderMode = 16;
constexpr uint32_t kHeaderIds = 24, kHeaderBytes = 72, kHeaderBuffers = 78;
constexpr uint32_t kHeaderSession = 84, kHeaderSessionWord = 88, kHeaderLocal = 92;
constexpr uint32_t kHeaderRemote = 96, kHeaderZero = 100, kHeaderRate = 104;

// `BufferCursor` fields.
constexpr uint32_t kCursorBase = 4, kCursorCapacity = 16;
// Where the body's fields sit in the image: the snapshot header after the image header, then
// its data offset and the frame-record byte count.
constexpr uint32_t kBodySnapshot = kFileHeaderSize + kHeaderBlockSize;
constexpr uint32_t kBodyDataOffset = kBodySnapshot + kEntryHeaderSize;
constexpr uint32_t kBodyRecordBytes = kBodyDataOffset + 4;

bool OpenStream(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t mode) {
  return ppc::Call(ctx, base, sub_820BF278, state_stream::kStateStream, buffer + kFileHeaderSize,
                   kBodyCapacity, mode, kCategory)
             .u32() != 0;
}

bool CloseStream(PPCContext& ctx, uint8_t* base) {
  return ppc::Call(ctx, base, sub_820BF2B8, state_stream::kStateStream).u32() != 0;
}

// An image from a file names where its snapshot data and frame records go: they must lie inside
// the recorder's buffers (the data behind its header), else nothing is read.
bool BodyFits(const uint8_t* base, StoreRef store, uint32_t buffer) {
  const uint32_t data_size = LoadU32(base, buffer + kBodySnapshot + 4);
  const uint32_t offset = LoadU32(base, buffer + kBodyDataOffset);
  const uint32_t record_bytes = LoadU32(base, buffer + kBodyRecordBytes);
  const uint64_t snapshot_room = LoadU32(base, store + kEntryCursor + kCursorCapacity);
  const uint64_t record_room = LoadU32(base, store + kFrameRecordCursor + kCursorCapacity);
  if (record_bytes > record_room) return false;
  if (offset == kNullOffset) return data_size == 0;
  return offset >= kEntryHeaderSize && uint64_t(offset) + data_size <= snapshot_room;
}

}  // namespace

// r3 = the store: the file header block's descriptive fields, picture and digest, and the image
// header. r3 = 1, or 0 when the racers are not the local and remote players.
PPC_FUNC_IMPL(__imp__sub_8232E8D0) {
  const StoreRef store(ctx.r3.u32);
  const uint32_t block = kImageBuffer.Load(base, store);
  ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t id = frame.local();
  StoreU64(base, id, ppc::Call(ctx, base, sub_8210D890, kSignInRecord).u64());
  const uint32_t name = ppc::Call(ctx, base, sub_8210D870, kSignInRecord).u32();
  ppc::Call(ctx, base, sub_82108D00, block, name, store + kNameText, 0u, 0u, id);
  ppc::Call(ctx, base, sub_82160078, block);

  StoreU32(base, store + kHeaderFrames, kRecordFrame.Load(base, store));
  StoreU32(base, store + kHeaderKind, kImageKind);
  StoreU64(base, store + kHeaderTrack, LoadU64(base, kTrackKey));
  const uint32_t session = LoadU32(base, kSessionObjectWord);
  const uint32_t mode_record = LoadU32(base, LoadU32(base, kModeObjectWord) + 8);
  const uint32_t k = LoadU32(base, mode_record + 8);
  StoreU64(base, store + kHeaderMode, LoadU64(base, LoadU32(base, session + 0x38) + 24 * k + 8));
  StoreU32(base, store + kHeaderLocal, LoadU32(base, kLocalPlayers));
  StoreU32(base, store + kHeaderRemote, LoadU32(base, kRemotePlayers));
  StoreU32(base, store + kHeaderSession, LoadU32(base, session + 32));
  StoreU32(base, store + kHeaderZero, LoadU32(base, image::kZeroFloat));
  StoreU32(base, store + kHeaderSessionWord, LoadU32(base, kSessionWord));
  StoreU32(
      base, store + kHeaderRate,
      static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(LoadU8(base, kDisplayRate)))));

  const auto participants = [&] {
    return static_cast<int32_t>(LoadU32(base, race_world::kRacerListCount));
  };
  if (participants() !=
      static_cast<int32_t>(LoadU32(base, kLocalPlayers) + LoadU32(base, kRemotePlayers))) {
    ctx.r3.u64 = 0;
    return;
  }
  for (uint32_t j = 0; j < kParticipants; ++j) {
    uint64_t participant_id = 0;
    uint8_t byte = 0, buffer_index = 0;
    if (static_cast<int32_t>(j) < participants()) {
      const uint32_t racer = LoadU32(base, race_world::kRacerListRecords + 4 * j);
      participant_id = LoadU64(base, racer + kParticipantId);
      byte = LoadU8(base, racer + kParticipantByte);
      buffer_index = ppc::Call(ctx, base, sub_820BD650, racer, uint32_t(byte)).u8();
    }
    StoreU64(base, store + kHeaderIds + 8 * j, participant_id);
    StoreU8(base, store + kHeaderBytes + j, byte);
    StoreU8(base, store + kHeaderBuffers + j, buffer_index);
  }
  ppc::Call(ctx, base, sub_82108D98, block + kDigest, block, kFileHeaderSize);
  ctx.r3.u64 = 1;
}

// r3 = the store, r4 = snapshot index, r5 = frame count n: snapshot i and the frame records of
// its frame through n frames later written into the image. r3 = 1, or 0 when the headers could
// not be prepared, the snapshot does not exist or the body did not fit.
PPC_FUNC_IMPL(__imp__sub_823368A8) {
  const StoreRef store(ctx.r3.u32);
  const uint32_t index = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t record_bytes = frame.local(0), frames = frame.local(4);
  StoreU32(base, frames, ctx.r5.u32);
  if (ppc::Call(ctx, base, sub_8232E8D0, store).u32() == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  // Only snapshots in the table have a header to save.
  if (index >= kEntryCount.Load(base, store) || index >= kEntrySlotCount) {
    ctx.r3.u64 = 0;
    return;
  }
  const EntryRef header(LoadU32(base, store + kEntrySlots + 4 * index));
  const uint32_t n = LoadU32(base, frames);
  const uint32_t end =
      ppc::Call(ctx, base, sub_82324260, store, kEntryFrame.Load(base, header) + n + 1).u32();
  const uint32_t start = kEntryRecordOffset.Load(base, header);
  StoreU32(base, record_bytes, end - start);
  const uint32_t records = LoadU32(base, store + kFrameRecordCursor + kCursorBase) + start;
  OpenStream(ctx, base, kImageBuffer.Load(base, store), state_stream::kStreamWrite);
  ppc::Call(ctx, base, sub_8232E520, store, header, record_bytes, frames, records);
  ctx.r3.u64 = CloseStream(ctx, base) ? 1 : 0;
}

// r3 = the store: the image read back into the recorder, which then holds that one snapshot at
// frame 0 with its frame records, inactive and recording. r3 = 1, or 0 for an image that is
// short, not a state image or does not fit the recorder's buffers.
PPC_FUNC_IMPL(__imp__sub_82336990) {
  const StoreRef store(ctx.r3.u32);
  ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t record_bytes = frame.local(0), frames = frame.local(4);
  ppc::Call(ctx, base, sub_823475C8, store + kEntryCursor, 0u);
  ppc::Call(ctx, base, sub_823475C8, store + kFrameRecordCursor, 0u);
  const uint32_t buffer = kImageBuffer.Load(base, store);
  if (!BodyFits(base, store, buffer)) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t snapshot = LoadU32(base, store + kEntryCursor + kCursorBase);
  const uint32_t records = LoadU32(base, store + kFrameRecordCursor + kCursorBase);
  OpenStream(ctx, base, buffer, state_stream::kStreamRead);
  ppc::Call(ctx, base, sub_8232E520, store, snapshot, record_bytes, frames, records);
  if (!CloseStream(ctx, base) || LoadU32(base, store + kHeaderKind) != kImageKind) {
    ctx.r3.u64 = 0;
    return;
  }
  const EntryRef header(snapshot);
  const uint32_t count = LoadU32(base, frames);
  kEntryRecordOffset.Store(base, header, 0);
  kEntryFrame.Store(base, header, 0);
  kEntryLoadCount.Store(base, header, count);
  kEntryCount.Store(base, store, 1);
  StoreU32(base, store + kEntrySlots, snapshot);
  kPlaybackMark.Store(base, store, 0);
  kPlaybackFrame.Store(base, store, 0);
  kRecordFrame.Store(base, store, count);
  kWord592.Store(base, store, count);
  kByte551.Store(base, store, 0);
  kStartRequested.Store(base, store, 0);
  kByte560.Store(base, store, 0);
  kWord564.Store(base, store, 0);
  kActive.Store(base, store, 0);
  kPlayback.Store(base, store, 0);
  kSuspendedCopy.Store(base, store, 0);
  ctx.r3.u64 = 1;
}
