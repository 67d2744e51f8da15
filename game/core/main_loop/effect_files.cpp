// The preloaded effect files: four shader effect files read once under the start-up loading
// screen, one at a time, and built into effect objects that the immediate-primitive drawing
// looks up for the rest of the run.
#include "game/core/main_game_object.h"
#include "game/core/presentation.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
// `PreloadedEffectTable` and its four `PreloadedEffectRecord`s.
struct PreloadedEffectTable;
struct PreloadedEffectRecord;
using RecordRef = GuestRef<PreloadedEffectRecord>;
constexpr GuestRef<PreloadedEffectTable> kEffectTable{0x826B1330};
constexpr Field<PreloadedEffectTable, uint32_t> kLoadedCount{0};
constexpr Field<PreloadedEffectTable, uint32_t> kPhase{4};
constexpr uint32_t kRecords = 0x826B1338;
constexpr uint32_t kRecordSize = 20;
constexpr uint32_t kRecordCount = 4;
constexpr Field<PreloadedEffectRecord, uint32_t> kRecordState{0};
constexpr Field<PreloadedEffectRecord, uint32_t> kRecordEffect{4};
constexpr Field<PreloadedEffectRecord, uint32_t> kRecordBuffer{12};
constexpr Field<PreloadedEffectRecord, uint8_t> kRecordReadDone{16};

RecordRef Record(uint32_t k) { return RecordRef(kRecords + kRecordSize * k); }

constexpr uint32_t kFileNames = 0x825E1568;
constexpr uint32_t kBufferSize = 0x8000;

enum : uint32_t { kPending = 1, kLoading = 2, kAllLoaded = 28 };
enum : uint32_t { kRequest = 1, kStartRead = 2, kReading = 3, kBuild = 27, kDone = 28 };
}  // namespace

// Record accessor. r3 = index; returns the record's address.
PPC_FUNC_IMPL(__imp__sub_820A38C8) { ctx.r3.u64 = Record(ctx.r3.u32).address(); }

// Resets one record. r3 = the record (returned unchanged).
PPC_FUNC_IMPL(__imp__sub_820A3588) {
  const RecordRef r(ctx.r3.u32);
  kRecordState.Store(base, r, kRequest);
  kRecordEffect.Store(base, r, 0);
  kRecordBuffer.Store(base, r, 0);
  kRecordReadDone.Store(base, r, 0);
}

// Resets the table.
PPC_FUNC_IMPL(__imp__sub_820A3798) {
  kLoadedCount.Store(base, kEffectTable, 0);
  kPhase.Store(base, kEffectTable, kPending);
  for (uint32_t i = 0; i < kRecordCount; ++i) ppc::Call(ctx, base, sub_820A3588, Record(i));
}

// Load step: works on one record per call; returns 1 when all four are loaded.
PPC_FUNC_IMPL(__imp__sub_820A3800) {
  uint32_t phase = kPhase.Load(base, kEffectTable);
  if (phase == kPending) {
    kPhase.Store(base, kEffectTable, kLoading);
    kLoadedCount.Store(base, kEffectTable, 0);
    phase = kLoading;
  }
  if (phase != kLoading) {
    ctx.r3.u64 = 1;
    return;
  }
  const uint32_t k = kLoadedCount.Load(base, kEffectTable);
  if (ppc::Call(ctx, base, sub_820A35A8, Record(k), LoadU32(base, kFileNames + 4 * k)).u32() == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  kLoadedCount.Store(base, kEffectTable, k + 1);
  if (k + 1 == kRecordCount) {
    kPhase.Store(base, kEffectTable, kAllLoaded);
    ctx.r3.u64 = 1;
  } else {
    ctx.r3.u64 = 0;
  }
}

// Record step: read the file, build the effect, free the buffer. r3 = the record, r4 = the
// file name; returns 1 when the record is finished.
PPC_FUNC_IMPL(__imp__sub_820A35A8) {
  const RecordRef r(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  switch (kRecordState.Load(base, r)) {
    case kRequest:
      kRecordReadDone.Store(base, r, 0);
      kRecordState.Store(base, r, kStartRead);
      [[fallthrough]];
    case kStartRead:
      kRecordBuffer.Store(base, r, ppc::Call(ctx, base, sub_8216C8D0, kBufferSize).u32());
      ppc::Call(ctx, base, sub_8210E1F0, main_game::kGame + main_game::kFileReader, name,
                kRecordReadDone.at(r), kRecordBuffer.Load(base, r), kBufferSize, 0u);
      kRecordState.Store(base, r, kReading);
      ctx.r3.u64 = 0;
      return;
    case kReading:
      if (kRecordReadDone.Load(base, r) == 0) {
        ctx.r3.u64 = 0;
        return;
      }
      kRecordState.Store(base, r, kBuild);
      [[fallthrough]];
    case kBuild:
      ppc::Call(ctx, base, sub_82396C30, presentation::Device(base), kRecordBuffer.Load(base, r),
                0u, kRecordEffect.at(r));
      kRecordState.Store(base, r, kDone);
      [[fallthrough]];
    case kDone:
      ppc::Call(ctx, base, sub_8216C8E8, kRecordBuffer.Load(base, r));
      ctx.r3.u64 = 1;
      return;
    default:
      ctx.r3.u64 = 1;
      return;
  }
}
