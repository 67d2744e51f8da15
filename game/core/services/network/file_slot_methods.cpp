// Two methods of the main kind of file slot: opening a file by its game path for reading or
// writing, and asking the device's worker to drop a transfer in progress.
#include <cstdint>

#include "game/core/services/file_request.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;
using rex::ppc::Call;

namespace {

constexpr uint32_t kRootText = 0x82046694;
constexpr uint32_t kSystemNameSize = 260;
constexpr uint32_t kSeparator = '\\';
constexpr uint32_t kNoHandle = 0xFFFFFFFF;
constexpr uint32_t kOpenFailed = 2;

}  // namespace

// r3 = slot, r4 = word kept at +8, r5 = game path, r6 = mode (bit 0: read, else write).
// r3 = 0, or 2 when the file cannot be opened.
PPC_FUNC_IMPL(__imp__sub_8236A260) {
  const rex::GuestRef<FileRequest> slot(ctx.r3.u32);
  const uint32_t argument = ctx.r4.u32;
  const uint32_t path = ctx.r5.u32;
  const bool read = (ctx.r6.u32 & 1) != 0;
  // A device prefix of up to three letters ends in a colon among the first four characters.
  uint32_t name = path;
  for (uint32_t i = 0; i < 4; ++i) {
    if (rex::LoadU8(base, path + i) == ':') {
      name = path + i + 1;
      break;
    }
    if (rex::LoadU8(base, path + i) == 0) break;
  }
  rex::ppc::GuestStackFrame frame(ctx, base, kSystemNameSize);
  const uint32_t system_name = frame.local();
  // A name that does not fit beside the root cannot be opened.
  if (Call(ctx, base, sub_82362430, system_name, kSystemNameSize, kRootText, name, kSeparator)
          .u32() == 0) {
    ctx.r3.u64 = kOpenFailed;
    return;
  }
  const uint32_t handle =
      read ? Call(ctx, base, sub_825AF2F0, system_name, 0x80000000u, 1u, 0u, 3u, 0x08000001u, 0u)
                 .u32()
           : Call(ctx, base, sub_825AF2F0, system_name, 0xC0000000u, 3u, 0u, 2u, 0x08000080u, 0u)
                 .u32();
  kFileHandle.Store(base, slot, handle);
  if (handle == kNoHandle) {
    ctx.r3.u64 = kOpenFailed;
    return;
  }
  kFileOperationArgument.Store(base, slot, argument);
  kFileStatus.Store(base, slot, kFileStatusOpen);
  kFilePosition.Store(base, slot, 0);
  kFileSize.Store(base, slot, Call(ctx, base, sub_825AFD08, handle, 0u).u32());
  ctx.r3.u64 = 0;
}

// r3 = slot: 1 when a transfer in progress was asked to stop, else 0.
PPC_FUNC_IMPL(__imp__sub_8236A548) {
  const rex::GuestRef<FileRequest> slot(ctx.r3.u32);
  if (kFileMode.Load(base, slot) == 0 || kFileStatus.Load(base, slot) != kFileStatusBusy) {
    ctx.r3.u64 = 0;
    return;
  }
  kFileCancel.Store(base, slot, 1);
  ctx.r3.u64 = 1;
}
