// The five view tuning records published as named variables (once, behind a flag byte) and
// withdrawn again.
#include <iterator>

#include "game/camera/view_motion/tuning_registry.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera::tuning;

namespace {

constexpr uint32_t kRegistered = 0x82AB1F94;
// Four records of seven floats, then one of the same first five floats.
constexpr uint32_t kRecordCount = 4;
constexpr uint32_t kRecords = 0x82AB1E78;
constexpr uint32_t kRecordSize = 28;
constexpr uint32_t kShortRecord = 0x82694B78;
// Their group names: the prefix and a suffix of each, in 34-byte buffers.
constexpr uint32_t kGroupNames = 0x82AB1EE8;
constexpr uint32_t kShortGroupName = 0x82AB1F70;
constexpr uint32_t kGroupNameSize = 34;
constexpr uint32_t kGroupPrefix = 0x82044604;
constexpr uint32_t kGroupSuffixes = 0x8204461C;  // 13 bytes apart
constexpr uint32_t kGroupSuffixStride = 13;
constexpr uint32_t kShortGroupSuffix = 0x82044BE8;
constexpr uint32_t kCommonName = 0x82044BF4;

struct RecordField {
  uint32_t offset, name;
};
// Registration order; the short record has the first five.
constexpr RecordField kFields[] = {{8, 0x82044C20}, {12, 0x82044C30}, {4, 0x82044C34},
                                   {0, 0x82044C48}, {16, 0x82044C58}, {20, 0x82044C68},
                                   {24, 0x82044C88}};
constexpr uint32_t kShortFieldCount = 5;
// Withdrawal order of a long record.
constexpr uint32_t kWithdrawOrder[] = {8, 12, 4, 0, 16, 24, 20};

void NameGroup(uint8_t* base, uint32_t buffer, uint32_t suffix) {
  CopyText(base, buffer, buffer + kGroupNameSize, kGroupPrefix);
  AppendText(base, buffer, buffer + kGroupNameSize, suffix);
}

void RegisterRecord(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t group,
                    uint32_t fields) {
  for (uint32_t i = 0; i < fields; ++i)
    RegisterScalar(ctx, base, record + kFields[i].offset, kFields[i].name, group, kCommonName);
}

}  // namespace

// Registers the 33 floats unless they are registered already.
PPC_FUNC_IMPL(__imp__sub_822DC240) {
  if (LoadU8(base, kRegistered) != 0) return;
  for (uint32_t k = 0; k < kRecordCount; ++k) {
    const uint32_t group = kGroupNames + kGroupNameSize * k;
    NameGroup(base, group, kGroupSuffixes + kGroupSuffixStride * k);
    RegisterRecord(ctx, base, kRecords + kRecordSize * k, group, std::size(kFields));
  }
  NameGroup(base, kShortGroupName, kShortGroupSuffix);
  RegisterRecord(ctx, base, kShortRecord, kShortGroupName, kShortFieldCount);
  StoreU8(base, kRegistered, 1);
}

// Withdraws the 33 floats if they are registered.
PPC_FUNC_IMPL(__imp__sub_822DC5E0) {
  if (LoadU8(base, kRegistered) == 0) return;
  for (uint32_t k = 0; k < kRecordCount; ++k)
    for (uint32_t o : kWithdrawOrder) Unregister(ctx, base, kRecords + kRecordSize * k + o);
  for (uint32_t i = 0; i < kShortFieldCount; ++i)
    Unregister(ctx, base, kShortRecord + kWithdrawOrder[i]);
  StoreU8(base, kRegistered, 0);
}
