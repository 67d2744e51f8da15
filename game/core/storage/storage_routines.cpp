// Routines of the operation start steps and the save handlers: narrow save names back to UTF-16,
// the split of a path into folder and file name, the save CRC and the block estimate of a save.
#include "game/core/storage/save_names.h"
#include "game/core/storage/worker_support.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr uint32_t kCrcTable = 0x826B02C0;  // 256 words, by the register's top byte
constexpr uint32_t kPathWork = 72;          // bytes of the path split's work copy
constexpr uint32_t kFileNameCopy = 31;
constexpr uint32_t kServiceOfClient = 0x18, kClientDevice = 0x6C;
constexpr uint32_t kEstimatorSlot = 25;  // service slot: the save-size estimator
constexpr uint32_t kEstimatorReset = 0, kEstimatorValue = 1, kEstimatorDevice = 2,
                   kEstimatorAccount = 3;
constexpr uint32_t kSaveHeaderSize = 28;

}  // namespace

// Narrow save name to UTF-16: (dest, source). The destinations are 32-unit name fields.
PPC_FUNC_IMPL(__imp__sub_820908E8) {
  UnescapeSaveName(base, ctx.r3.u32, ctx.r4.u32, kWideNameUnits);
}

// Path split: (path, UTF-16 folder dest, narrow file name dest of 32 bytes).
PPC_FUNC_IMPL(__imp__sub_82091270) {
  const uint32_t path = ctx.r3.u32;
  const uint32_t wide = ctx.r4.u32;
  const uint32_t narrow = ctx.r5.u32;
  ppc::GuestStackFrame frame(ctx, base, kPathWork);
  const uint32_t work = frame.local();
  CopyNarrowName(base, work, path, kPathWork);
  uint32_t separator = 0, end = work;
  for (; LoadU8(base, end); ++end) {
    const uint8_t c = LoadU8(base, end);
    if (c == '\\' || c == '/') separator = end;
  }
  uint32_t file = end;  // the terminator: no file name
  if (separator) {
    StoreU8(base, separator, 0);
    file = separator + 1;
  }
  UnescapeSaveName(base, wide, work, kWideNameUnits);
  ppc::Call(ctx, base, sub_8259D2A0, narrow, file, kFileNameCopy);
}

// Save CRC: (ignored, buffer, length).
PPC_FUNC_IMPL(__imp__sub_82094760) {
  const uint32_t buffer = ctx.r4.u32;
  const uint32_t length = ctx.r5.u32;
  if (length < 4) {
    ctx.r3.u64 = 0;
    return;
  }
  uint32_t r = ~LoadU32(base, buffer);
  for (uint32_t i = 4; i < length; ++i) {
    r = ((r << 8) | LoadU8(base, buffer + i)) ^ LoadU32(base, kCrcTable + 4 * (r >> 24));
  }
  ctx.r3.u64 = ~r;
}

// Block estimate of a save object: (client, object, ignored).
PPC_FUNC_IMPL(__imp__sub_820947F0) {
  const uint32_t client = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  if (const uint32_t known = LoadU32(base, object + 0x3C)) {
    ctx.r3.u64 = known;
    return;
  }
  const uint32_t estimator =
      ppc::CallVirtualSlot(ctx, base, LoadU32(base, client + kServiceOfClient), kEstimatorSlot)
          .u32();
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t device = frame.local();
  StoreU32(base, device, 0);
  StoreU32(base, device + 4, LoadU32(base, object + 0x34));
  StoreU32(base, device + 8, LoadU32(base, object + 0x38));
  ppc::CallVirtualSlot(ctx, base, estimator, kEstimatorReset);
  ppc::CallVirtualSlot(ctx, base, estimator, kEstimatorDevice, client + kClientDevice, device);
  ppc::CallVirtualSlot(
      ctx, base, estimator, kEstimatorAccount,
      LoadU32(base, object + 0x58) + LoadU32(base, object + 0x5C) + kSaveHeaderSize);
  ctx.r3.u64 = ppc::CallVirtualSlot(ctx, base, estimator, kEstimatorValue).u32();
}
