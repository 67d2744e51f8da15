// The device table and the stream-style file calls over it: a path's "device:" prefix selects a
// registered device (or the default one), the device hands out a free file slot and opens the
// file in it, and reads, seeks, position queries and closing go to the slot's operations.
#include <cstdint>

#include "game/core/services/file_request.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

using RequestRef = rex::GuestRef<FileRequest>;
using WorkerRef = rex::GuestRef<FileWorker>;

constexpr uint32_t kDevices = 0x82D2A964;      // 2 device addresses
constexpr uint32_t kDeviceNames = 0x82D2A96C;  // 2 × 5 bytes
constexpr uint32_t kDeviceNameSize = 5;
constexpr uint32_t kDeviceNameSpan = 4;  // characters compared, the colon among them
constexpr uint32_t kDeviceCount = 0x82D2AE30;
constexpr uint32_t kDefaultDevice = 0x82D2AE38;

// Mode tokens of the open and their bits.
constexpr uint32_t kModeTokens[][2] = {{0x820469F0, 0x01},
                                       {0x820469EC, 0x06},
                                       {0x820469E8, 0x0A},
                                       {0x820469E4, 0x03},
                                       {0x8206BFA0, 0x10}};

constexpr uint32_t kSystemPathFormat = 0x8202A0DC;  // root, then path
constexpr uint32_t kSystemPathSize = 256;
constexpr uint32_t kNoFreeSlot = 3;
constexpr uint32_t kSlotHandedOut = 2;
constexpr rex::Field<FileRequest, uint32_t> kFileUse{44};  // 2 once handed out by an open

// Class-table byte offsets.
constexpr uint32_t kDevicePathOperation = 0;
constexpr uint32_t kDeviceSlot = 8;
constexpr uint32_t kSlotOpen = 0;
constexpr uint32_t kSlotClose = 4;
constexpr uint32_t kSlotRead = 8;
constexpr uint32_t kSlotSeek = 16;
constexpr uint32_t kSlotInUse = 28;

uint8_t Lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; }

// Whether the token text occurs in the text (an empty token occurs everywhere).
bool Contains(const uint8_t* base, uint32_t text, uint32_t token) {
  for (uint32_t at = text;; ++at) {
    uint32_t i = 0;
    while (rex::LoadU8(base, token + i) != 0 &&
           rex::LoadU8(base, at + i) == rex::LoadU8(base, token + i)) {
      ++i;
    }
    if (rex::LoadU8(base, token + i) == 0) return true;
    if (rex::LoadU8(base, at) == 0) return false;
  }
}

// The first free slot of a device, or 0.
uint32_t FreeSlot(PPCContext& ctx, uint8_t* base, WorkerRef device) {
  const int32_t count = kWorkerRecordCount.Load(base, device);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t slot =
        rex::ppc::CallVirtualOffset(ctx, base, device.address(), kDeviceSlot, i).u32();
    if (rex::ppc::CallVirtualOffset(ctx, base, slot, kSlotInUse).u32() == 0) return slot;
  }
  return 0;
}

}  // namespace

// Device of the path r3: the registered device named by its prefix up to a colon among the first
// four characters (case ignored), else the default device.
PPC_FUNC_IMPL(__imp__sub_82362368) {
  const uint32_t path = ctx.r3.u32;
  uint8_t prefix[kDeviceNameSpan + 1] = {};
  uint32_t length = 0;
  for (uint32_t i = 0; i < kDeviceNameSpan; ++i) {
    const uint8_t c = rex::LoadU8(base, path + i);
    if (c == 0) break;
    if (c == ':') {
      length = i + 1;
      break;
    }
  }
  const uint32_t fallback = rex::LoadU32(base, kDefaultDevice);
  if (length == 0) {
    ctx.r3.u64 = fallback;
    return;
  }
  for (uint32_t i = 0; i < length; ++i) prefix[i] = rex::LoadU8(base, path + i);
  const uint32_t count = rex::LoadU32(base, kDeviceCount);
  for (uint32_t d = 0; d < count && d < 2; ++d) {
    const uint32_t name = kDeviceNames + kDeviceNameSize * d;
    bool same = true;
    for (uint32_t i = 0; i < kDeviceNameSpan; ++i) {
      const uint8_t a = Lower(prefix[i]);
      const uint8_t b = Lower(rex::LoadU8(base, name + i));
      if (a != b) {
        same = false;
        break;
      }
      if (a == 0) break;
    }
    if (same) {
      ctx.r3.u64 = rex::LoadU32(base, kDevices + 4 * d);
      return;
    }
  }
  ctx.r3.u64 = fallback;
}

// Default device for paths without a prefix.
PPC_FUNC_IMPL(__imp__sub_823624F0) { rex::StoreU32(base, kDefaultDevice, ctx.r3.u32); }

// Opens the path r3 with the mode text r4. r3 = the slot, or 0.
PPC_FUNC_IMPL(__imp__sub_82362680) {
  const uint32_t path = ctx.r3.u32;
  const uint32_t mode = ctx.r4.u32;
  uint32_t bits = 0;
  for (const auto& token : kModeTokens) {
    if (Contains(base, mode, token[0])) bits |= token[1];
  }
  const uint32_t device = rex::ppc::Call(ctx, base, sub_82362368, path).u32();
  if (device == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = rex::ppc::Call(ctx, base, sub_82362500, device, path, bits).u32();
}

// Opens the path r4 with the mode bits r5 in a free slot of the device r3. The device's error
// word tells a missing slot (3) from the open's own result. r3 = the slot, or 0.
PPC_FUNC_IMPL(__imp__sub_82362500) {
  const WorkerRef device(ctx.r3.u32);
  const uint32_t path = ctx.r4.u32;
  const uint32_t bits = ctx.r5.u32;
  const uint32_t slot = FreeSlot(ctx, base, device);
  if (slot == 0) {
    kWorkerError.Store(base, device, kNoFreeSlot);
    ctx.r3.u64 = 0;
    return;
  }
  rex::ppc::GuestStackFrame frame(ctx, base, kSystemPathSize);
  const uint32_t system_path = frame.local();
  rex::ppc::Call(ctx, base, sub_8259DA78, system_path, kSystemPathSize, kSystemPathFormat,
                 device + kWorkerDescription, path);
  // A cut path is not terminated by the formatter.
  rex::StoreU8(base, system_path + kSystemPathSize - 1, 0);
  const uint32_t result =
      rex::ppc::CallVirtualOffset(ctx, base, slot, kSlotOpen, device.address(), system_path, bits)
          .u32();
  kWorkerError.Store(base, device, static_cast<int32_t>(result));
  if (result != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  kFileUse.Store(base, RequestRef(slot), kSlotHandedOut);
  ctx.r3.u64 = slot;
}

// 1 when the device r3 has a free slot.
PPC_FUNC_IMPL(__imp__sub_823625F0) {
  ctx.r3.u64 = FreeSlot(ctx, base, WorkerRef(ctx.r3.u32)) != 0 ? 1 : 0;
}

// Closes the slot r3. r3 = 0.
PPC_FUNC_IMPL(__imp__sub_82362750) {
  rex::ppc::CallVirtualOffset(ctx, base, ctx.r3.u32, kSlotClose);
  ctx.r3.u64 = 0;
}

// Reads r5 elements of r4 bytes from the slot r6 into r3. r3 = whole elements read.
PPC_FUNC_IMPL(__imp__sub_82362780) {
  const uint32_t destination = ctx.r3.u32;
  const uint32_t size = ctx.r4.u32;
  const uint32_t count = ctx.r5.u32;
  const uint32_t slot = ctx.r6.u32;
  const uint32_t bytes =
      rex::ppc::CallVirtualOffset(ctx, base, slot, kSlotRead, destination, size * count).u32();
  ctx.r3.u64 = size == 0 ? 0 : bytes / size;
}

// Seeks the slot r3 by the signed offset r4 from the origin r5 (0 start, 1 current, 2 end).
// r3 = 0, or -1 for another origin.
PPC_FUNC_IMPL(__imp__sub_82362880) {
  const uint32_t slot = ctx.r3.u32;
  const int64_t offset = ctx.r4.s32;
  const uint32_t origin = ctx.r5.u32;
  if (origin > 2) {
    ctx.r3.s64 = -1;
    return;
  }
  rex::ppc::CallVirtualOffset(ctx, base, slot, kSlotSeek, static_cast<uint64_t>(offset), origin);
  ctx.r3.u64 = 0;
}

// Position of the slot r3, its low 32 bits as a signed value.
PPC_FUNC_IMPL(__imp__sub_82362970) {
  const uint64_t position = kFilePosition.Load(base, RequestRef(ctx.r3.u32));
  ctx.r3.s64 = static_cast<int32_t>(static_cast<uint32_t>(position));
}

// The device operation on the whole path r3, or 0 when the path names no device.
PPC_FUNC_IMPL(__imp__sub_82362910) {
  const uint32_t path = ctx.r3.u32;
  const uint32_t device = rex::ppc::Call(ctx, base, sub_82362368, path).u32();
  if (device == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = rex::ppc::CallVirtualOffset(ctx, base, device, kDevicePathOperation, path).u32();
}

// Joins root r5 and name r6 into r3 (capacity r4 bytes), every slash of the name becoming the
// separator r7. r3 = the target, or 0 with nothing written when it does not fit.
PPC_FUNC_IMPL(__imp__sub_82362430) {
  const uint32_t target = ctx.r3.u32;
  const uint32_t capacity = ctx.r4.u32;
  const uint32_t root = ctx.r5.u32;
  const uint32_t name = ctx.r6.u32;
  const uint8_t separator = ctx.r7.u8;
  uint32_t r = 0;
  while (rex::LoadU8(base, root + r) != 0) ++r;
  uint32_t n = 0;
  while (rex::LoadU8(base, name + n) != 0) ++n;
  if (capacity == 0 || static_cast<uint64_t>(r) + n > capacity - 1) {
    ctx.r3.u64 = 0;
    return;
  }
  for (uint32_t i = 0; i <= r; ++i) rex::StoreU8(base, target + i, rex::LoadU8(base, root + i));
  for (uint32_t i = 0; i <= n; ++i) {
    uint8_t c = rex::LoadU8(base, name + i);
    if (c == '/' || c == '\\') c = separator;
    rex::StoreU8(base, target + r + i, c);
  }
  ctx.r3.u64 = target;
}
