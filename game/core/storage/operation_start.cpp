// Start steps of the storage operations: each fills the client's parameter areas (names, save
// descriptor, save header), hands them to one service method, which posts the request to the
// worker, and sets the operation state so that the pump sends the results to its handler.
#include <array>

#include "game/core/storage/client_support.h"
#include "game/core/storage/worker_support.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

// Client areas.
constexpr uint32_t kNarrowName = 0x0EC, kNarrowNameSize = 32;
constexpr uint32_t kWideName = 0x198, kWideNameSize = 64;
constexpr uint32_t kDescriptor = 0x140;  // name, size, name reference, word, byte 1
constexpr uint32_t kHeader = 0x158, kHeaderSize = 28;
constexpr uint32_t kBlockA = 0x174, kBlockB = 0x178;
constexpr uint32_t kRawMode = 0x180;
constexpr uint32_t kWriteEstimate = 0x188;
constexpr uint32_t kCandidates = 0x18C, kSelector = 0x190, kNextCandidate = 0x194;
constexpr uint32_t kNameArrays = 0x1D8, kLimitArray = 0x1DC, kCounterArray = 0x1E0;
constexpr uint32_t kNameReference = 0x1E8;
constexpr uint32_t kLocationName = 0x1F4, kLocationRoot = 0x1F8;
constexpr uint32_t kNameCount = 0x1FC;
constexpr uint32_t kMatchBlock = 0x0C0, kCostPlain = 0x0D4, kCostFlagged = 0x0E8;
constexpr uint32_t kAccepted = 0x17C;

// Service slots.
constexpr uint32_t kMatchSlot = 2, kSelectSlot = 3, kWriteSlot = 6, kCreateSlot = 7, kLoadSlot = 19,
                   kEnumerateSlot = 29;
constexpr uint32_t kEnumerationStartSlot = 9;  // `StorageUiCallbacks`

constexpr uint32_t kCreationName = 0x8207BEB4;   // fixed name of the creation descriptors
constexpr uint32_t kSelectionName = 0x8207BEBC;  // name of the selection's write
constexpr uint32_t kMagic = 0x4D433032;          // "MC02"
constexpr uint32_t kCandidateBit = 0x40000;
constexpr uint32_t kMostNames = 0x3FFFFFFF;

uint32_t Service(const uint8_t* base, ClientRef c) { return ServiceOf(base, c); }

void Zero(uint8_t* base, uint32_t at, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) StoreU8(base, at + i, 0);
}

// The common name setting: the narrow name (31 characters at most) and its UTF-16 form.
void SetName(PPCContext& ctx, uint8_t* base, ClientRef c, uint32_t name) {
  Zero(base, c + kNarrowName, kNarrowNameSize);
  Zero(base, c + kWideName, kWideNameSize);
  ppc::Call(ctx, base, sub_8259D2A0, c + kNarrowName, name, kNarrowNameSize - 1);
  ppc::Call(ctx, base, sub_820908E8, c + kWideName, name);
}

void NameReference(uint8_t* base, ClientRef c, uint32_t first, uint32_t second) {
  StoreU32(base, c + kNameReference, c + kWideName);
  StoreU32(base, c + kNameReference + 4, first);
  StoreU32(base, c + kNameReference + 8, second);
}

// The common descriptor: cleared, pointing at the name reference, its byte 1; then its name,
// size and word.
void Descriptor(uint8_t* base, ClientRef c, uint32_t name, uint32_t size, uint32_t word) {
  Zero(base, c + kDescriptor, 0x11);
  StoreU32(base, c + kDescriptor + 8, c + kNameReference);
  StoreU8(base, c + kDescriptor + 0x10, 1);
  StoreU32(base, c + kDescriptor, name);
  StoreU32(base, c + kDescriptor + 4, size);
  StoreU32(base, c + kDescriptor + 0x0C, word);
}

// The located variant: the location's root becomes the selected device (kind 3) and its name
// word decides whether the given name is a path to split.
void Located(PPCContext& ctx, uint8_t* base, ClientRef c, uint32_t name, uint32_t location) {
  StoreU32(base, c + kRawMode, LoadU32(base, location + 0x0C));
  const uint32_t root = LoadU32(base, location + 0x04);
  StoreU32(base, c + kLocationRoot, root);
  StoreU32(base, c + kClientDevice + 4, 0);
  StoreU32(base, c + kClientDevice + 8, 0);
  if (root != 0) {
    StoreU32(base, c + kClientDevice + 4, 3);
    StoreU32(base, c + kClientDevice + 8, root);
  }
  kDeviceRegistration.Store(
      base, c,
      ppc::CallVirtualSlot(ctx, base, Service(base, c), kServiceRegisterSlot, c + kClientDevice)
          .u32());
  const uint32_t path_word = LoadU32(base, location + 0x08);
  StoreU32(base, c + kLocationName, path_word);
  if (path_word != 0) {
    Zero(base, c + kNarrowName, kNarrowNameSize);
    Zero(base, c + kWideName, kWideNameSize);
    ppc::Call(ctx, base, sub_82091270, name, c + kWideName, c + kNarrowName);
  } else {
    SetName(ctx, base, c, name);
  }
}

uint32_t Estimate(PPCContext& ctx, uint8_t* base, ClientRef c, uint32_t object) {
  return ppc::Call(ctx, base, sub_820947F0, c.address(), object, 0u).u32();
}

uint32_t Crc(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t length) {
  return ppc::Call(ctx, base, sub_82094760, 0u, buffer, length).u32();
}

// The rest of a load after its name: blocks, cleared header, descriptor, the request.
void Load(PPCContext& ctx, uint8_t* base, ClientRef c, uint32_t x, uint32_t y, uint32_t w) {
  StoreU32(base, c + kBlockA, x);
  StoreU32(base, c + kBlockB, y);
  Zero(base, c + kHeader, kHeaderSize);
  NameReference(base, c, 0, 0);
  Descriptor(base, c, c + kNarrowName, 0, w);
  ppc::CallVirtualSlot(ctx, base, Service(base, c), kLoadSlot, c + kClientDevice, c + kWideName,
                       c + kNarrowName);
  kOperationState.Store(base, c, 16);
}

// The rest of an enumeration after its name.
void Enumerate(PPCContext& ctx, uint8_t* base, ClientRef c, bool any_device) {
  NameReference(base, c, 0, 0);
  Descriptor(base, c, c + kNarrowName, 0, 0);
  ppc::Call(ctx, base, sub_820905F8, c + kClientEntryCopy);
  StoreU8(base, c + kAccepted, 0);
  const TrackerRef t = TrackerOf(base, c);
  if (kTrackerMode.Load(base, t) == kModeEnumeration) {
    ppc::CallVirtualSlot(ctx, base, kClientCallbacks.Load(base, c), kEnumerationStartSlot);
  }
  kOperationState.Store(base, c, 64);
  if (any_device) {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t none = frame.local();
    Zero(base, none, 12);
    ppc::CallVirtualSlot(ctx, base, Service(base, c), kEnumerateSlot, none, 0u);
  } else {
    ppc::CallVirtualSlot(ctx, base, Service(base, c), kEnumerateSlot, c + kClientDevice,
                         0xFFFFFFFFu);
  }
}

void Write(PPCContext& ctx, uint8_t* base, ClientRef c, uint32_t name, uint32_t count,
           uint32_t items) {
  SetName(ctx, base, c, name);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t item = LoadU32(base, items + 4 * i);
    sum += Estimate(ctx, base, c, LoadU32(base, item + 4)) * LoadU32(base, item);
  }
  StoreU32(base, c + kWriteEstimate, sum);
  const uint32_t object = count ? LoadU32(base, LoadU32(base, items) + 4) : 0;
  auto field = [&](uint32_t o) { return object ? LoadU32(base, object + o) : 0; };
  NameReference(base, c, field(0x34), field(0x38));
  Descriptor(base, c, c + kNarrowName, field(0x58) + field(0x5C) + kHeaderSize, field(0x64));
  ppc::CallVirtualSlot(ctx, base, Service(base, c), kWriteSlot, c + kClientDevice, c + kDescriptor,
                       0u, sum);
  kOperationState.Store(base, c, 4);
}

}  // namespace

// Storage check: (client, device id; 0xFFFFFFFF = the selected device).
PPC_FUNC_IMPL(__imp__sub_820927F0) {
  const ClientRef c(ctx.r3.u32);
  const uint32_t device = ctx.r4.u32;
  ResetCheckReport(base, c + kClientCheckReport);
  if (device == 0xFFFFFFFF) {
    ppc::CallVirtualSlot(ctx, base, Service(base, c), kServiceCheckSlot, c + kClientDevice);
  } else {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t triple = frame.local();
    StoreU32(base, triple, device);
    StoreU32(base, triple + 4, 0);
    StoreU32(base, triple + 8, 0);
    ppc::CallVirtualSlot(ctx, base, Service(base, c), kServiceCheckSlot, triple);
  }
  kOperationState.Store(base, c, 1);
}

// Name matching: (client, pattern list).
PPC_FUNC_IMPL(__imp__sub_82091908) {
  const ClientRef c(ctx.r3.u32);
  const uint32_t list = ctx.r4.u32;
  uint32_t count = LoadU32(base, list + 4);
  const uint32_t items = LoadU32(base, list + 8);
  const uint32_t size = count > kMostNames ? 0xFFFFFFFF : 4 * count;
  for (uint32_t array : {kNameArrays, kLimitArray, kCounterArray}) {
    StoreU32(base, c + array, ppc::Call(ctx, base, sub_8259F370, size).u32());
  }
  const uint32_t names = LoadU32(base, c + kNameArrays), limits = LoadU32(base, c + kLimitArray),
                 counters = LoadU32(base, c + kCounterArray);
  // Without its arrays the matching runs over no names.
  if (names == 0 || limits == 0 || counters == 0) count = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t buffer = ppc::Call(ctx, base, sub_8259F370, 32u).u32();
    StoreU32(base, names + 4 * i, buffer);
    if (buffer) StoreU32(base, buffer, 0);
    StoreU32(base, limits + 4 * i, 0);
    StoreU32(base, counters + 4 * i, 0);
  }
  uint32_t sums[2] = {0, 0};
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t item = LoadU32(base, items + 4 * i);
    const uint32_t object = LoadU32(base, item + 4);
    const uint32_t limit = LoadU32(base, item);
    if (LoadU32(base, object + 0x58) + LoadU32(base, object + 0x5C) != 0) {
      sums[LoadU8(base, item + 8) ? 1 : 0] += Estimate(ctx, base, c, object) * limit;
    }
    if (const uint32_t buffer = LoadU32(base, names + 4 * i)) {
      ppc::Call(ctx, base, sub_8259D2A0, buffer, LoadU32(base, object + 0x68), 31u);
    }
    StoreU32(base, limits + 4 * i, limit);
  }
  SetName(ctx, base, c, LoadU32(base, list));
  StoreU32(base, c + kCostPlain, sums[0]);
  StoreU32(base, c + kCostFlagged, sums[1]);
  StoreU8(base, c + kAccepted, 0);
  kOperationState.Store(base, c, 2);
  StoreU32(base, c + kNameCount, count);
  ppc::CallVirtualSlot(ctx, base, Service(base, c), kMatchSlot, c + kMatchBlock);
}

// Write of a list of save objects: (client, name, count, array of `WriteItem` addresses).
PPC_FUNC_IMPL(__imp__sub_82091C68) {
  Write(ctx, base, ClientRef(ctx.r3.u32), ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
}

// Write with a save header: (client, name, block A, block B, save object).
PPC_FUNC_IMPL(__imp__sub_82091DD8) {
  ppc::ArgReader args(ctx, base);
  const ClientRef c(args.u32());
  const uint32_t name = args.u32(), a = args.u32(), b = args.u32(), object = args.u32();
  SetName(ctx, base, c, name);
  StoreU32(base, c + kBlockA, a);
  StoreU32(base, c + kBlockB, b);
  const uint32_t size_a = LoadU32(base, object + 0x58), size_b = LoadU32(base, object + 0x5C);
  const uint32_t header = c + kHeader;
  const uint32_t total = kHeaderSize + size_a + size_b;
  StoreU32(base, header, kMagic);
  StoreU32(base, header + 4, total);
  StoreU32(base, header + 8, size_a);
  StoreU32(base, header + 12, size_b);
  StoreU32(base, header + 20, Crc(ctx, base, b, size_b));
  StoreU32(base, header + 16, Crc(ctx, base, a, size_a));
  StoreU32(base, header + 24, 0);
  StoreU32(base, header + 24, Crc(ctx, base, header, 24));
  NameReference(base, c, LoadU32(base, object + 0x34), LoadU32(base, object + 0x38));
  Descriptor(base, c, c + kNarrowName, total, LoadU32(base, object + 0x64));
  ppc::CallVirtualSlot(ctx, base, Service(base, c), kWriteSlot, c + kClientDevice, c + kDescriptor,
                       1u, 0u);
  kOperationState.Store(base, c, 8);
}

// Load: (client, name, x, y, w, location not used).
PPC_FUNC_IMPL(__imp__sub_82091FD0) {
  ppc::ArgReader args(ctx, base);
  const ClientRef c(args.u32());
  const uint32_t name = args.u32(), x = args.u32(), y = args.u32(), w = args.u32();
  StoreU32(base, c + kRawMode, 0);
  StoreU32(base, c + kLocationName, 0);
  SetName(ctx, base, c, name);
  Load(ctx, base, c, x, y, w);
}

// Located load: (client, name, x, y, w, location).
PPC_FUNC_IMPL(__imp__sub_820920F0) {
  ppc::ArgReader args(ctx, base);
  const ClientRef c(args.u32());
  const uint32_t name = args.u32(), x = args.u32(), y = args.u32(), w = args.u32(),
                 location = args.u32();
  Located(ctx, base, c, name, location);
  Load(ctx, base, c, x, y, w);
}

// Creation under a fixed name: (client, name, w).
PPC_FUNC_IMPL(__imp__sub_820922A0) {
  const ClientRef c(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32, w = ctx.r5.u32;
  SetName(ctx, base, c, name);
  NameReference(base, c, 0, 0);
  Descriptor(base, c, kCreationName, 0, w);
  ppc::CallVirtualSlot(ctx, base, Service(base, c), kCreateSlot, c + kClientDevice, c + kDescriptor,
                       0u);
  kOperationState.Store(base, c, 32);
  kStepWord.Store(base, c, 25);
}

// Creation under candidate names: (client, selector, candidate array, w).
PPC_FUNC_IMPL(__imp__sub_82092390) {
  ppc::ArgReader args(ctx, base);
  const ClientRef c(args.u32());
  const uint32_t selector = args.u32(), candidates = args.u32(), w = args.u32();
  StoreU32(base, c + kSelector, selector);
  StoreU32(base, c + kCandidates, candidates);
  StoreU32(base, c + kNextCandidate, 0);
  SetName(ctx, base, c, LoadU32(base, candidates));
  StoreU32(base, c + kNextCandidate, 1);
  NameReference(base, c, 0, 0);
  Descriptor(base, c, kCreationName, 0, w);
  const uint32_t suppress = kSuppressMask.Load(base, c) | kCandidateBit;
  kSuppressMask.Store(base, c, suppress);
  kForceMask.Store(base, c, kForceMask.Load(base, c) & ~kCandidateBit);
  ppc::CallVirtualSlot(ctx, base, Service(base, c), kCreateSlot, c + kClientDevice, c + kDescriptor,
                       suppress);
  kOperationState.Store(base, c, 32);
  kStepWord.Store(base, c, 26);
}

// Enumeration: (client, name, flag; non-zero = every device).
PPC_FUNC_IMPL(__imp__sub_820924C8) {
  const ClientRef c(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  const bool any_device = (ctx.r5.u32 & 0xFF) != 0;
  StoreU32(base, c + kLocationName, 0);
  SetName(ctx, base, c, name);
  Enumerate(ctx, base, c, any_device);
}

// Located enumeration: (client, name, location).
PPC_FUNC_IMPL(__imp__sub_82092630) {
  const ClientRef c(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32, location = ctx.r5.u32;
  Located(ctx, base, c, name, location);
  Enumerate(ctx, base, c, false);
}

// Device selection: (client, a, b, c, d, e).
PPC_FUNC_IMPL(__imp__sub_82092920) {
  ppc::ArgReader args(ctx, base);
  const ClientRef c(args.u32());
  const uint32_t a = args.u32(), b = args.u32(), cc = args.u32(), d = args.u32(), e = args.u32();
  if (e == 0xFFFFFFFF) {
    CopyWords(base, c + kClientWatchedDevice, c + kClientDevice, 3);
  } else {
    StoreU32(base, c + kClientWatchedDevice, e);
    StoreU32(base, c + kClientWatchedDevice + 4, 0);
    StoreU32(base, c + kClientWatchedDevice + 8, 0);
  }
  if (a != 1) {
    kClientWatchFlag.Store(base, c, 0);
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t word = frame.local();
    StoreU32(base, word, a);
    ppc::Call(ctx, base, sub_82097AE8, TrackerOf(base, c).address(), 0u, 0u, word);
    return;
  }
  kClientWatchFlag.Store(base, c, 1);
  if (e != 0) {
    ppc::CallVirtualSlot(ctx, base, Service(base, c), kSelectSlot, c + kClientWatchedDevice, b, cc);
  } else {
    std::array<uint32_t, 3> kept{};
    for (uint32_t i = 0; i < 3; ++i) kept[i] = LoadU32(base, c + kClientDevice + 4 * i);
    CopyWords(base, c + kClientDevice, c + kClientWatchedDevice, 3);
    ppc::Call(ctx, base, sub_82091C68, c.address(), d ? d : kSelectionName, b, cc);
    for (uint32_t i = 0; i < 3; ++i) StoreU32(base, c + kClientDevice + 4 * i, kept[i]);
  }
  kOperationState.Store(base, c, 128);
}
