// Start values of the audio globals: floats, the class tables of two arrays of audio objects,
// an 8-byte-entry table, three audio output objects, a small element array and two record tables.
#include "game/core/globals/initialiser_families.h"
#include "game/image_constants.h"
#include "skarvel_pch.h"

using namespace globals;

namespace {

// The three 496-byte audio objects and their fields.
constexpr uint32_t kAudioObjects = 0x82AB0980;
constexpr uint32_t kAudioObjectSize = 496;
constexpr uint32_t kAudioObjectTable = 0x820423BC;
constexpr uint32_t kBasePartOffset = 308;  // the base part's class table word
constexpr uint32_t kBasePartOwnTable = 0x820412AC;
constexpr uint32_t kBasePartTable = 0x820423B4;
constexpr uint32_t kMembersOffset = 360;  // two 40-byte members
constexpr uint32_t kMemberConstructor = 0x8229FDA8;

// The 212-byte records whose eight floats start at zero.
constexpr uint32_t kLevelRecords = 0x82AB0488;
constexpr uint32_t kLevelRecordSize = 212;
constexpr uint32_t kLevelOffsets[] = {0x84, 0x88, 0x8C, 0x90, 0xB8, 0xBC, 0xC4, 0xC8};

// The 40-byte records that start with a member-function reference (function, then three zeros).
constexpr uint32_t kReferenceRecords = 0x8268DCC0;
constexpr uint32_t kReferenceRecordSize = 40;

}  // namespace

PPC_FUNC_IMPL(__imp__sub_825C3DD0) { StoreProduct(base, 0x82AB1BBC, 0x825FB708, 0x8200ED80); }
PPC_FUNC_IMPL(__imp__sub_825C3E10) { StoreSum(base, 0x82AB1BB8, 0x825FB744, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C3E30) { StoreDifference(base, 0x82AB1BC0, 0x825FB75C, 0x8200F9A0); }
PPC_FUNC_IMPL(__imp__sub_825C3E50) { StoreDifference(base, 0x82AB1214, 0x825FB760, 0x82040598); }
PPC_FUNC_IMPL(__imp__sub_825C3E70) { CopyFloat(base, 0x82AB0484, 0x825FB768); }
PPC_FUNC_IMPL(__imp__sub_825C3E88) { StoreProduct(base, 0x82AB1A5C, 0x825FB760, 0x820063D8); }
PPC_FUNC_IMPL(__imp__sub_825C3EA8) { StoreProduct(base, 0x82AB1A58, 0x825FB760, 0x820405A8); }
PPC_FUNC_IMPL(__imp__sub_825C3EC8) { StoreDifference(base, 0x82AAF990, 0x825FB760, 0x82AB1A58); }
PPC_FUNC_IMPL(__imp__sub_825C3F08) { StoreWordEvery(base, 0x82AB1050, 192, 2, 0x8204320C); }
// Eight copies of one 8-byte value, then the 448 bytes after them cleared.
PPC_FUNC_IMPL(__imp__sub_825C3F28) {
  for (uint32_t i = 0; i < 8; ++i) Copy8(base, 0x82AB1BC8 + 8 * i, 0x820405C0);
  rex::ppc::Call(ctx, base, sub_8259D300, 0x82AB1C08u, 0u, 448u);
}
PPC_FUNC_IMPL(__imp__sub_825C3FD8) {
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t object = kAudioObjects + kAudioObjectSize * i;
    FillWords(base, object + 264, 3, 0);
    StoreWord(base, object + 276, 1);
    StoreWord(base, object + 280, 0);
    StoreByte(base, object + 284, 0);
    StoreByte(base, object + 8, 0);
    StoreWord(base, object + kBasePartOffset, kBasePartOwnTable);
    StoreWord(base, object, kAudioObjectTable);
    StoreWord(base, object + kBasePartOffset, kBasePartTable);
    StoreWord(base, object + 312, 0x82042390);
    ConstructArray(ctx, base, object + kMembersOffset, 40, 2, kMemberConstructor);
  }
}
PPC_FUNC_IMPL(__imp__sub_825C40A0) {
  StoreWordEvery(base, 0x82AB11D4, 16, 4, 0x8200ED6C);
  StoreByteEvery(base, 0x82AB11E0, 16, 4, 0);
}
PPC_FUNC_IMPL(__imp__sub_825C40E0) {
  for (uint32_t k = 0; k < 6; ++k) {
    for (uint32_t offset : kLevelOffsets) {
      CopyFloat(base, kLevelRecords + kLevelRecordSize * k + offset, image::kZeroFloat);
    }
  }
}
// Records 0 to 3 name the member function 0x822A0028, record 4 names 0x822A0030.
PPC_FUNC_IMPL(__imp__sub_825C41F0) {
  for (uint32_t k = 0; k < 5; ++k) {
    const uint32_t record = kReferenceRecords + kReferenceRecordSize * k;
    StoreWord(base, record, k < 4 ? 0x822A0028 : 0x822A0030);
    FillWords(base, record + 4, 3, 0);
  }
}
