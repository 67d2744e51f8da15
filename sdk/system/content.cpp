// The system library's content calls (saves and other packages on the storage device), the
// enumeration calls, and the queries of an overlapped record. The work is the runtime's content
// manager's; these read the guest's arguments and write its answers.
#include "rex/kernel/content.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "rex/kernel/enumerator.h"
#include "rex/kernel/overlapped.h"
#include "rex/kernel/user.h"
#include "rex/kernel/xam_call.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "rex/system/kernel_state.h"
#include "sdk/crt/guest_text.h"
#include "sdk/system/kernel_handles.h"
#include "skarvel_pch.h"

using namespace rex;
using kernel::XContentData;

namespace {

constexpr uint32_t kMaxRootName = 64;

XContentData ReadContentData(uint8_t* base, uint32_t address, const sdk::crt::Routine& routine) {
  sdk::crt::CheckRange(address, sizeof(XContentData), routine);
  XContentData data;
  std::memcpy(&data, GuestToHost(base, address), sizeof(data));
  return data;
}

// The manager, or the error every content call answers without one: no storage device.
kernel::ContentManager* Manager(uint32_t* error) {
  kernel::ContentManager* manager = kernel::content_manager();
  *error = manager ? 0 : kernel::kErrorDeviceNotConnected;
  return manager;
}

}  // namespace

// XamContentCreate: r3 user, r4 root name, r5 content data, r6 disposition (1..5), r7 address
// for what was done (1 created, 2 opened) or 0, r8 address for the licence mask (0 here) or 0,
// r9 overlapped record or 0.
PPC_FUNC_IMPL(__imp__sub_825AF168) {
  constexpr sdk::crt::Routine kRoutine{"XamContentCreate", 0x825AF168};
  ppc::ArgReader args(ctx, base);
  const uint32_t user = args.u32();
  const uint32_t root = args.u32();
  const uint32_t data_address = args.u32();
  const uint32_t disposition = args.u32();
  const uint32_t what_out = args.u32();
  const uint32_t licence_out = args.u32();
  const uint32_t overlapped = args.u32();
  uint32_t result = 0;
  uint32_t what = 0;
  if (kernel::ContentManager* manager = Manager(&result)) {
    const std::string root_name = sdk::crt::ReadTextWithin(base, root, kMaxRootName + 1, kRoutine);
    const XContentData data = ReadContentData(base, data_address, kRoutine);
    result = manager->Create(user, root_name, data, disposition, &what);
  }
  if (result == 0) {
    if (what_out) StoreU32(base, what_out, what);
    if (licence_out) StoreU32(base, licence_out, 0);
  }
  ctx.r3.u64 = kernel::FinishCall(base, overlapped, result);
}

// XamContentClose: r3 root name, r4 overlapped record or 0.
PPC_FUNC_IMPL(__imp__sub_825AF190) {
  constexpr sdk::crt::Routine kRoutine{"XamContentClose", 0x825AF190};
  const uint32_t root = ctx.r3.u32;
  const uint32_t overlapped = ctx.r4.u32;
  uint32_t result = 0;
  if (kernel::ContentManager* manager = Manager(&result))
    result = manager->Close(sdk::crt::ReadTextWithin(base, root, kMaxRootName + 1, kRoutine));
  ctx.r3.u64 = kernel::FinishCall(base, overlapped, result);
}

// XamContentDelete: r3 user, r4 content data, r5 overlapped record or 0.
PPC_FUNC_IMPL(__imp__sub_825AF188) {
  constexpr sdk::crt::Routine kRoutine{"XamContentDelete", 0x825AF188};
  const uint32_t user = ctx.r3.u32;
  const uint32_t data_address = ctx.r4.u32;
  const uint32_t overlapped = ctx.r5.u32;
  uint32_t result = 0;
  if (kernel::ContentManager* manager = Manager(&result))
    result = manager->Delete(user, ReadContentData(base, data_address, kRoutine));
  ctx.r3.u64 = kernel::FinishCall(base, overlapped, result);
}

// XamContentSetThumbnail: r3 user, r4 content data, r5 image, r6 its size in bytes, r7
// overlapped record or 0.
PPC_FUNC_IMPL(__imp__sub_825AF198) {
  constexpr sdk::crt::Routine kRoutine{"XamContentSetThumbnail", 0x825AF198};
  ppc::ArgReader args(ctx, base);
  const uint32_t user = args.u32();
  const uint32_t data_address = args.u32();
  const uint32_t image = args.u32();
  const uint32_t size = args.u32();
  const uint32_t overlapped = args.u32();
  uint32_t result = 0;
  if (kernel::ContentManager* manager = Manager(&result)) {
    const XContentData data = ReadContentData(base, data_address, kRoutine);
    if (!image || !size) {
      result = kernel::kErrorInvalidParameter;
    } else {
      sdk::crt::CheckRange(image, size, kRoutine);
      result = manager->SetThumbnail(user, data, {GuestToHost(base, image), size});
    }
  }
  ctx.r3.u64 = kernel::FinishCall(base, overlapped, result);
}

// XamContentGetCreator: r3 user, r4 content data, r5 address for the answer (1 = the user
// created it), r6 address for the creator's 8-byte id or 0, r7 overlapped record or 0.
PPC_FUNC_IMPL(__imp__sub_825AF1A0) {
  constexpr sdk::crt::Routine kRoutine{"XamContentGetCreator", 0x825AF1A0};
  ppc::ArgReader args(ctx, base);
  const uint32_t user = args.u32();
  const uint32_t data_address = args.u32();
  const uint32_t answer_out = args.u32();
  const uint32_t xuid_out = args.u32();
  const uint32_t overlapped = args.u32();
  uint32_t result = 0;
  bool is_creator = false;
  if (kernel::ContentManager* manager = Manager(&result))
    result = manager->GetCreator(user, ReadContentData(base, data_address, kRoutine), &is_creator);
  if (result == 0) {
    if (answer_out) StoreU32(base, answer_out, is_creator ? 1 : 0);
    if (xuid_out) StoreU64(base, xuid_out, kernel::SignedInUserXuid());
  }
  ctx.r3.u64 = kernel::FinishCall(base, overlapped, result);
}

// XamContentCreateEnumerator: r3 user, r4 device id (0 = any), r5 content type, r6 flags, r7
// items per XamEnumerate call, r8 address for the buffer size one call needs, r9 address for
// the handle. The list is taken now; r3 = 0 or the error.
PPC_FUNC_IMPL(__imp__sub_825AF1A8) {
  ppc::ArgReader args(ctx, base);
  const uint32_t user = args.u32();
  const uint32_t device = args.u32();
  const uint32_t content_type = args.u32();
  args.u32();  // flags: nothing here depends on them
  const uint32_t items_per_call = args.u32();
  const uint32_t size_out = args.u32();
  const uint32_t handle_out = args.u32();
  uint32_t result = 0;
  std::vector<XContentData> items;
  kernel::ContentManager* manager = Manager(&result);
  if (manager && (items_per_call == 0 || !handle_out)) result = kernel::kErrorInvalidParameter;
  if (manager && result == 0) result = manager->List(user, device, content_type, &items);
  if (result == 0) {
    std::vector<uint8_t> records(items.size() * sizeof(XContentData));
    if (!items.empty()) std::memcpy(records.data(), items.data(), records.size());
    const uint32_t handle = sdk::system::AddHandle(
        new kernel::XEnumerator(sizeof(XContentData), items_per_call, std::move(records)));
    if (handle == 0) {
      result = kernel::kErrorNotEnoughMemory;
    } else {
      StoreU32(base, handle_out, handle);
      if (size_out) StoreU32(base, size_out, items_per_call * uint32_t{sizeof(XContentData)});
    }
  }
  ctx.r3.u64 = kernel::FinishCall(base, 0, result);
}

// XamEnumerate: r3 enumeration handle, r4 buffer, r5 its size, r6 address for the number of
// records written or 0, r7 overlapped record or 0. Answers 0 with at least one record, 18 (no
// more) when none is left, 122 when the buffer holds no record; an overlapped record gets the
// answer and the count.
PPC_FUNC_IMPL(__imp__sub_825AE950) {
  constexpr sdk::crt::Routine kRoutine{"XamEnumerate", 0x825AE950};
  ppc::ArgReader args(ctx, base);
  const uint32_t handle = args.u32();
  const uint32_t buffer = args.u32();
  const uint32_t size = args.u32();
  const uint32_t count_out = args.u32();
  const uint32_t overlapped = args.u32();
  uint32_t result = 0;
  uint32_t count = 0;
  auto enumerator = sdk::system::LookupHandle<kernel::XEnumerator>(handle);
  if (!enumerator) {
    result = kernel::kErrorInvalidHandle;
  } else if (size < enumerator->item_size()) {
    result = kernel::kErrorInsufficientBuffer;
  } else {
    sdk::crt::CheckRange(buffer, size, kRoutine);
    count = enumerator->Next(GuestToHost(base, buffer), size);
    if (count == 0) result = kernel::kErrorNoMoreFiles;
  }
  if (count_out) StoreU32(base, count_out, count);
  ctx.r3.u64 = kernel::FinishCall(base, overlapped, result, count);
}

// XamContentGetDeviceState: r3 device id, r4 overlapped record or 0; 0 when the device is
// there.
PPC_FUNC_IMPL(__imp__sub_825AF1B0) {
  uint32_t result = 0;
  if (Manager(&result) && ctx.r3.u32 != kernel::kContentDeviceId)
    result = kernel::kErrorDeviceNotConnected;
  ctx.r3.u64 = kernel::FinishCall(base, ctx.r4.u32, result);
}

// XamContentGetDeviceData: r3 device id, r4 the 80-byte device record.
PPC_FUNC_IMPL(__imp__sub_825AF1B8) {
  constexpr sdk::crt::Routine kRoutine{"XamContentGetDeviceData", 0x825AF1B8};
  const uint32_t device = ctx.r3.u32;
  const uint32_t record = ctx.r4.u32;
  uint32_t result = 0;
  kernel::ContentManager* manager = Manager(&result);
  if (manager && device != kernel::kContentDeviceId) result = kernel::kErrorDeviceNotConnected;
  if (result == 0) {
    sdk::crt::CheckRange(record, kernel::kDeviceDataSize, kRoutine);
    uint64_t total = 0, free = 0;
    manager->Space(&total, &free);
    std::memset(GuestToHost(base, record), 0, kernel::kDeviceDataSize);
    StoreU32(base, record, kernel::kContentDeviceId);
    StoreU32(base, record + 4, kernel::kContentDeviceType);
    StoreU64(base, record + 8, total);
    StoreU64(base, record + 16, free);
    const std::u16string_view name = kernel::kContentDeviceName;
    for (size_t i = 0; i < name.size() && i + 1 < kernel::kDeviceNameCapacity; ++i)
      StoreU16(base, record + 24 + 2 * static_cast<uint32_t>(i), name[i]);
  }
  ctx.r3.u64 = kernel::FinishCall(base, 0, result);
}

// XamContentGetDeviceName: r3 device id, r4 UTF-16 buffer, r5 its capacity in units
// (terminator included).
PPC_FUNC_IMPL(__imp__sub_825AF1C0) {
  constexpr sdk::crt::Routine kRoutine{"XamContentGetDeviceName", 0x825AF1C0};
  const uint32_t device = ctx.r3.u32;
  const uint32_t buffer = ctx.r4.u32;
  const uint32_t capacity = ctx.r5.u32;
  const std::u16string_view name = kernel::kContentDeviceName;
  uint32_t result = 0;
  if (Manager(&result) && device != kernel::kContentDeviceId) {
    result = kernel::kErrorDeviceNotConnected;
  } else if (result == 0 && (!buffer || capacity <= name.size())) {
    result = kernel::kErrorInsufficientBuffer;
  }
  if (result == 0) {
    sdk::crt::CheckRange(buffer, 2 * (name.size() + 1), kRoutine);
    for (size_t i = 0; i < name.size(); ++i)
      StoreU16(base, buffer + 2 * static_cast<uint32_t>(i), name[i]);
    StoreU16(base, buffer + 2 * static_cast<uint32_t>(name.size()), 0);
  }
  ctx.r3.u64 = kernel::FinishCall(base, 0, result);
}

// XGetOverlappedResult: r3 overlapped record, r4 address for the call's result or 0, r5 wait.
// r3 = the call's result (0 = success) once it has ended. While it runs: with r5 set and an
// event in the record, waits for it; otherwise 996. The result word gets the same answer, which
// is what the callers that pass one read from it.
PPC_FUNC_IMPL(__imp__sub_825AED68) {
  const uint32_t overlapped = ctx.r3.u32;
  const uint32_t result_out = ctx.r4.u32;
  const bool wait = ctx.r5.u32 != 0;
  auto* record = GuestPtr<kernel::XOverlapped>(base, overlapped);
  uint32_t answer = record->result;
  if (answer == kernel::kErrorIoPending) {
    auto event = wait && record->event ? sdk::system::LookupHandle<system::XObject>(record->event)
                                       : system::ObjectRef<system::XObject>();
    if (event) {
      event->Wait();
      std::atomic_thread_fence(std::memory_order_acquire);
      answer = record->result;
    } else {
      answer = kernel::kErrorIoIncomplete;
    }
  }
  if (result_out) StoreU32(base, result_out, answer);
  ctx.r3.u64 = answer;
}

// The extended error of an overlapped record: r3 the record; 996 while the call runs, else the
// record's extended error.
PPC_FUNC_IMPL(__imp__sub_825AF7B8) {
  const auto* record = GuestPtr<kernel::XOverlapped>(base, ctx.r3.u32);
  ctx.r3.u64 = record->result == kernel::kErrorIoPending ? kernel::kErrorIoIncomplete
                                                         : uint32_t{record->extended_error};
}
