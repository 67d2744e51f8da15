// Save containers and the files in them, on the worker thread: a save is a content package on a
// storage device (device kind 0), a folder under the context's root path (kind 1), or read-only
// data (kinds 2 and 3). Open or create a save and a file into a free file slot, close a slot,
// delete a save or one of its files, and turn a save's display name into a file-system name.
#include "game/core/storage/save_names.h"
#include "game/core/storage/worker_support.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

// Texts of the game image: root names of the content calls, path prefixes and formats.
constexpr uint32_t kRootCreate = 0x8207BE30, kRootCloseFailed = 0x8207BE40, kRootClose = 0x8207BE48,
                   kRootDeleteOpen = 0x8207BE64, kRootDeleteClose = 0x8207BE6C;
constexpr uint32_t kOpenPrefix = 0x8207BE24, kDeletePrefix = 0x8207BE58;
constexpr uint32_t kPrefixSize = 10;
constexpr uint32_t kFolderFormat = 0x8207BE1C, kDeleteFolderFormat = 0x8207BE74;
constexpr uint32_t kFileFormat = 0x8207BE38, kDeleteFileFormat = 0x8207BE50;

constexpr uint32_t kFlagRead = 0x1, kFlagWrite = 0x2, kFlagCreate = 0x200;
constexpr uint32_t kAccessRead = 0x80000000, kAccessWrite = 0x40000000;
constexpr uint32_t kCreateAlways = 2, kOpenExisting = 3, kOpenAlways = 4;
constexpr uint32_t kAttributesNormal = 0x80, kAttributesReadOnly = 1;
constexpr uint32_t kShareAll = 7;
constexpr uint32_t kInvalidHandle = 0xFFFFFFFF;
constexpr uint32_t kSavedGame = 1;
constexpr uint32_t kDisplayNameUnits = 128;
constexpr uint32_t kFileNameBytes = 42;
constexpr uint32_t kPathSize = 1024;

// Errors of the console's calls.
constexpr uint32_t kErrFileNotFound = 2, kErrPathNotFound = 3, kErrFileExists = 80,
                   kErrBadName = 123, kErrAlreadyExists = 183, kErrNotReady = 1110,
                   kErrDeviceNotConnected = 1167, kErrCorrupt = 1392, kErrDeviceRemoved = 1617,
                   kErrNoMedia = 1627;

uint32_t LastError(PPCContext& ctx, uint8_t* base) {
  return ppc::Call(ctx, base, sub_825AF6C0).u32();
}

// The signed-in user of the context, or -1.
int32_t SignedInUser(PPCContext& ctx, uint8_t* base, ContextRef context) {
  const int32_t user = kContextUser.Load(base, context);
  if (user == -1) return -1;
  if (ppc::Call(ctx, base, sub_825AEB48, static_cast<uint32_t>(user)).u32() == 0) return -1;
  return user;
}

// Appends the NUL-terminated text at `text` to the one at `dest`, within `capacity` bytes.
void Append(uint8_t* base, uint32_t dest, uint32_t capacity, uint32_t text) {
  uint32_t at = 0;
  while (at < capacity - 1 && LoadU8(base, dest + at)) ++at;
  for (uint32_t i = 0; at < capacity - 1; ++i, ++at) {
    const uint8_t c = LoadU8(base, text + i);
    if (!c) break;
    StoreU8(base, dest + at, c);
  }
  StoreU8(base, dest + at, 0);
}

void CopyPrefix(PPCContext& ctx, uint8_t* base, uint32_t dest, uint32_t prefix) {
  ppc::Call(ctx, base, sub_8259D3A0, dest, prefix, kPrefixSize);
}

// The save's folder or file path of a directory root: format (root path, escaped name[, file]).
void FolderPath(PPCContext& ctx, uint8_t* base, ContextRef context, uint32_t dest, uint32_t escaped,
                uint32_t display_name, uint32_t format, uint32_t file = 0) {
  EscapeSaveName(ctx, base, escaped, display_name, kEscapedNameSize);
  if (file) {
    ppc::Call(ctx, base, sub_8259D1B0, dest, format, kRootPath.Load(base, context), escaped, file);
  } else {
    ppc::Call(ctx, base, sub_8259D1B0, dest, format, kRootPath.Load(base, context), escaped);
  }
}

uint32_t MapContainerError(uint32_t error) {
  switch (error) {
    case kErrDeviceNotConnected:
    case kErrNotReady:
    case kErrDeviceRemoved:
    case kErrNoMedia:
      return kOutcomeDeviceGone;
    case kErrCorrupt:
      return kOutcomeCorrupt;
    case kOutcomeNoDirectory:
      return kOutcomeNotFound;
    default:
      return kOutcomeFailed;
  }
}

void SetDeviceOfContent(uint8_t* base, ContextRef context, uint32_t device) {
  kContentDataDevice.Store(base, context, LoadU32(base, device));
}

}  // namespace

// Open or create a save container and a file in it into a free file slot: (ignored, device
// triple, name record, out, flags) -> `ContentOutcome`; *out = the slot's +4 on success.
PPC_FUNC_IMPL(__imp__sub_820962D0) {
  ppc::ArgReader args(ctx, base);
  args.u32();
  const uint32_t device = args.u32();
  const rex::GuestRef<SaveNameRecord> name(args.u32());
  const uint32_t out = args.u32();
  uint32_t flags = args.u32();
  const ContextRef context = Context(base);
  const uint32_t kind = LoadU32(base, device + 4);
  if (kind == kReadOnlyRoot || kind == kReadOnlyRoot2) flags = kFlagRead;

  SlotRef slot(0);
  for (uint32_t offset : kFileSlots) {
    if (kSlotInUse.Load(base, SlotRef(context + offset)) == 0) {
      slot = SlotRef(context + offset);
      break;
    }
  }
  if (!slot) {
    ctx.r3.u64 = kOutcomeFailed;
    return;
  }
  const int32_t user = SignedInUser(ctx, base, context);
  if (user == -1) {
    ctx.r3.u64 = kOutcomeNoUser;
    return;
  }

  uint32_t container_disposition = kOpenExisting, file_disposition = kOpenExisting;
  uint32_t access = kAccessRead;
  const uint32_t display_name = LoadU32(base, kNameDisplayCell.Load(base, name));
  const uint32_t file_name = kNameFile.Load(base, name);
  if (flags & kFlagCreate) {
    CopyWideName(base, context + kContentDataName, display_name, kDisplayNameUnits);
    CopyNarrowName(base, context + kContentDataFileName, file_name, kFileNameBytes);
    kContentDataType.Store(base, context, kSavedGame);
    const uint32_t id = LoadU32(base, device);
    kContentDataDevice.Store(base, context, id ? id : kChosenDevice.Load(base, context));
    // The container is opened, or made when missing, rather than emptied: an existing save
    // keeps its files until the new file replaces its own when it is closed, so a write that
    // fails leaves the earlier save whole.
    container_disposition = kOpenAlways;
    file_disposition = kCreateAlways;
    access = kAccessWrite;
  } else {
    if (flags & kFlagRead) access = kAccessRead;
    if (flags & kFlagWrite) access = kAccessWrite;
  }
  ppc::CallVirtualSlot(ctx, base, slot.address(), kSlotPrepareSlot, device, name.address(), flags);

  ppc::GuestStackFrame frame(ctx, base, kPathSize + kEscapedNameSize + 16);
  const uint32_t path = frame.local(), escaped = frame.local(kPathSize);
  ppc::Call(ctx, base, sub_8259D300, path, 0u, kPathSize);
  ppc::Call(ctx, base, sub_8259D300, escaped, 0u, kEscapedNameSize);
  uint32_t container = 0;
  if (kind == kDirectoryRoot) {
    FolderPath(ctx, base, context, path, escaped, display_name, kFolderFormat);
    if (ppc::Call(ctx, base, sub_825B3E30, path, 0u).u32() == 0 &&
        LastError(ctx, base) != kErrAlreadyExists) {
      container = kOutcomeNoDirectory;
    }
  } else if (kind != kReadOnlyRoot && kind != kReadOnlyRoot2) {
    SetDeviceOfContent(base, context, device);
    for (uint32_t i = 0; i < 3; ++i) {
      StoreU32(base, context + kSelectedDevice + 4 * i, LoadU32(base, device + 4 * i));
    }
    CopyPrefix(ctx, base, path, kOpenPrefix);
    container = ppc::Call(ctx, base, sub_825AF168, static_cast<uint32_t>(user), kRootCreate,
                          context + kContentData, container_disposition, 0u, 0u, 0u)
                    .u32();
  }
  if (container != 0) {
    StoreU32(base, out, 0);
    ctx.r3.u64 = MapContainerError(container);
    return;
  }
  if (file_name == 0 || LoadU8(base, file_name) == 0) {
    StoreU32(base, out, slot + 4);
    ctx.r3.u64 = kOutcomeOk;
    return;
  }

  uint32_t share = 0, attributes = kAttributesNormal;
  if (kind == kDirectoryRoot) {
    FolderPath(ctx, base, context, path, escaped, display_name, kFileFormat, file_name);
    share = kShareAll;
  } else {
    if (kind == kReadOnlyRoot || kind == kReadOnlyRoot2) {
      file_disposition = kOpenExisting;
      access = kAccessRead;
      attributes = kAttributesReadOnly;
    }
    Append(base, path, kPathSize, file_name);
  }
  const uint32_t handle =
      ppc::Call(ctx, base, sub_825AF2F0, path, access, share, 0u, file_disposition, attributes, 0u)
          .u32();
  kSlotHandle.Store(base, slot, handle);
  if (handle == kInvalidHandle) {
    const uint32_t error = LastError(ctx, base);
    uint32_t outcome = kOutcomeFailed;
    if ((error == kErrBadName || error == kErrFileNotFound) && file_disposition == kOpenExisting) {
      outcome = kOutcomeNotFound;
    } else if (error == kErrNotReady || error == kErrFileExists) {
      outcome = kOutcomeDeviceGone;
    }
    ppc::Call(ctx, base, sub_825AF190, kRootCloseFailed, 0u);
    StoreU32(base, out, 0);
    ctx.r3.u64 = outcome;
    return;
  }
  kSlotInUse.Store(base, slot, 1);
  StoreU32(base, out, slot + 4);
  ctx.r3.u64 = kOutcomeOk;
}

// Close a file slot (given by the address of its +4): its file, its container and the save's
// thumbnail; the slot is released. A slot address of 0 names no slot: 1.
PPC_FUNC_IMPL(__imp__sub_82096788) {
  const uint32_t field = ctx.r4.u32;
  if (field == 0) {
    ctx.r3.u64 = kOutcomeFailed;
    return;
  }
  const SlotRef slot(field - 4);
  const ContextRef context = Context(base);
  uint32_t outcome = kOutcomeFailed;
  const bool closed = ppc::Call(ctx, base, sub_825AED30, kSlotHandle.Load(base, slot)).u32() != 0;
  if (kSlotDeviceKind.Load(base, slot) == kDirectoryRoot) {
    outcome = closed ? kOutcomeOk : kOutcomeFailed;
  } else if (closed) {
    ppc::Call(ctx, base, sub_825AF190, kRootClose, 0u);
    outcome = kOutcomeOk;
    const int32_t user = SignedInUser(ctx, base, context);
    if (user == -1) {
      ctx.r3.u64 = kOutcomeNoUser;
      return;
    }
    const uint32_t thumbnail = kSlotThumbnail.Load(base, slot);
    const uint32_t image = thumbnail ? LoadU32(base, thumbnail + 4) : 0;
    if (image != 0) {
      const uint32_t result =
          ppc::Call(ctx, base, sub_825AF198, static_cast<uint32_t>(user), context + kContentData,
                    image, LoadU32(base, thumbnail + 8), 0u)
              .u32();
      if (result == kErrDeviceRemoved) {
        outcome = kOutcomeDeviceGone;
      } else if (result != 0) {
        outcome = kOutcomeFailed;
      }
    }
  }
  ppc::CallVirtualSlot(ctx, base, slot.address(), kSlotReleaseSlot);
  ctx.r3.u64 = outcome;
}

// Delete a whole save: (ignored, device triple, wide display name) -> 0, 1, 9 or 13.
PPC_FUNC_IMPL(__imp__sub_82096A88) {
  const uint32_t device = ctx.r4.u32;
  const uint32_t display_name = ctx.r5.u32;
  const ContextRef context = Context(base);
  const int32_t user = SignedInUser(ctx, base, context);
  if (user == -1) {
    ctx.r3.u64 = kOutcomeNoUser;
    return;
  }
  bool ok;
  if (LoadU32(base, device + 4) == kDirectoryRoot) {
    ppc::GuestStackFrame frame(ctx, base, kPathSize + kEscapedNameSize + 16);
    const uint32_t path = frame.local(), escaped = frame.local(kPathSize);
    ppc::Call(ctx, base, sub_8259D300, escaped, 0u, kEscapedNameSize);
    FolderPath(ctx, base, context, path, escaped, display_name, kDeleteFolderFormat);
    ok = ppc::Call(ctx, base, sub_825B3F50, path).u32() != 0;
  } else {
    SetDeviceOfContent(base, context, device);
    ok = ppc::Call(ctx, base, sub_825AF188, static_cast<uint32_t>(user), context + kContentData, 0u)
             .u32() == 0;
  }
  if (ok) {
    ctx.r3.u64 = kOutcomeOk;
  } else {
    ctx.r3.u64 = LastError(ctx, base) == kErrPathNotFound ? kOutcomeNotFound : kOutcomeFailed;
  }
}

// Delete one file of a save: (ignored, device triple, wide display name, narrow file name)
// -> 0, 1, 2, 9 or 13.
PPC_FUNC_IMPL(__imp__sub_82096880) {
  ppc::ArgReader args(ctx, base);
  args.u32();
  const uint32_t device = args.u32();
  const uint32_t display_name = args.u32();
  const uint32_t file_name = args.u32();
  const ContextRef context = Context(base);
  const int32_t user = SignedInUser(ctx, base, context);
  if (user == -1) {
    ctx.r3.u64 = kOutcomeNoUser;
    return;
  }
  ppc::GuestStackFrame frame(ctx, base, kPathSize + kEscapedNameSize + 16);
  const uint32_t path = frame.local(), escaped = frame.local(kPathSize);
  ppc::Call(ctx, base, sub_8259D300, path, 0u, kPathSize);
  if (LoadU32(base, device + 4) == kDirectoryRoot) {
    ppc::Call(ctx, base, sub_8259D300, escaped, 0u, kEscapedNameSize);
    FolderPath(ctx, base, context, path, escaped, display_name, kDeleteFileFormat, file_name);
    if (ppc::Call(ctx, base, sub_825B40E0, path).u32() != 0) {
      ctx.r3.u64 = kOutcomeOk;
      return;
    }
    const uint32_t error = LastError(ctx, base);
    ctx.r3.u64 = (error == kErrFileNotFound || error == kErrPathNotFound) ? kOutcomeNotFound
                                                                          : kOutcomeFailed;
    return;
  }
  CopyPrefix(ctx, base, path, kDeletePrefix);
  SetDeviceOfContent(base, context, device);
  uint32_t error = ppc::Call(ctx, base, sub_825AF168, static_cast<uint32_t>(user), kRootDeleteOpen,
                             context + kContentData, kOpenExisting, 0u, 0u, 0u)
                       .u32();
  if (error == 0) {
    Append(base, path, kPathSize, file_name);
    error = ppc::Call(ctx, base, sub_825B40E0, path).u32() != 0 ? 0 : LastError(ctx, base);
    ppc::Call(ctx, base, sub_825AF190, kRootDeleteClose, 0u);
  }
  switch (error) {
    case 0:
      ctx.r3.u64 = kOutcomeOk;
      break;
    case kErrNotReady:
    case kErrDeviceNotConnected:
    case kErrDeviceRemoved:
    case kErrNoMedia:
    case kErrFileExists:
      ctx.r3.u64 = kOutcomeDeviceGone;
      break;
    case kErrFileNotFound:
      ctx.r3.u64 = kOutcomeNotFound;
      break;
    default:
      ctx.r3.u64 = kOutcomeFailed;
  }
}

// Wide display name to narrow file-system name, into the 256-byte destination callers give.
PPC_FUNC_IMPL(__imp__sub_82090850) {
  EscapeSaveName(ctx, base, ctx.r3.u32, ctx.r4.u32, kEscapedNameSize);
}
