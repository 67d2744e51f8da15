// Reset of a simulation object to its starting state, and the pose reset of its model instance: the
// pose entries get the reset and identity matrices and, when the template has pose data, its
// matrices, fixed matrices, group data and skin entries; the pose flags and values are cleared.
#include <cstring>

#include "game/image_constants.h"
#include "game/simulation/race_world_state.h"
#include "game/simulation/sim_entity.h"
#include "game/simulation/transform_block.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;

namespace {

constexpr uint32_t kZero = image::kZeroFloat;  // B30
// The reset matrix: rows 0 to 2, then the position row.
constexpr uint32_t kResetRows[] = {0x825F90B0, 0x825F90C0, 0x825F90D0, 0x82AA54A0};
constexpr uint32_t kRenderState = 0x827A7DD0;
constexpr uint32_t kSkinGlobal = 0x82AA522C;
constexpr uint32_t kPoseFlagsGlobal = 0x82AA5228;
constexpr uint32_t kPoseModeGlobal = 0x82AA5454;
constexpr uint32_t kPoseModeAfterReset = 4;

constexpr uint32_t kTemplatePoseData = 128;  // word of the model template
constexpr uint32_t kSkinOwner = 588;         // section: the record whose word +592 is the skin
constexpr uint32_t kSkinRecord = 592;
constexpr uint32_t kSkinEntries = 8;  // skin record: u32 entries, u8 count
constexpr uint32_t kSkinCount = 24;
constexpr uint32_t kTemplateSkinEntries = 7768;

// Pose block areas.
constexpr uint32_t kFirstSet = 19;
constexpr uint32_t kGroups = 8;
constexpr uint32_t kFirstReset = 2784, kFirstTemplate = 4000, kFirstIdentity = 8288;
constexpr uint32_t kFirstValues = 11900;  // 7 f32 per entry
constexpr uint32_t kSecondReset = 5216, kSecondTemplate = 6752, kSecondIdentity = 9504;
constexpr uint32_t kSecondValues = 12432, kSecondWords = 12528;
constexpr uint32_t kFixedMatrices = 0;
constexpr uint32_t kGroupMatrices = 768, kGroupVectors = 1792;
// Template pose data.
constexpr uint32_t kTemplateFirst = 256, kTemplateFixed = 6576, kTemplateGroupMatrices = 6960;
constexpr uint32_t kTemplateGroupVectors = 3968, kTemplateSecondWords = 6092;

void Copy(uint8_t* base, uint32_t to, uint32_t from, uint32_t size) {
  std::memmove(base + to, base + from, size);
}

void ResetMatrix(uint8_t* base, uint32_t at) {
  for (uint32_t r = 0; r < 4; ++r) Copy(base, at + 16 * r, kResetRows[r], 16);
}

void Identity(uint8_t* base, uint32_t at) {
  for (uint32_t r = 0; r < 4; ++r)
    for (uint32_t c = 0; c < 4; ++c) StoreF32(base, at + 16 * r + 4 * c, r == c ? 1.0f : 0.0f);
}

void FillZero(uint8_t* base, uint32_t at, uint32_t count) {
  const uint32_t zero = LoadU32(base, kZero);
  for (uint32_t k = 0; k < count; ++k) StoreU32(base, at + 4 * k, zero);
}

void ClearBytes(uint8_t* base, uint32_t from, uint32_t to) {
  for (uint32_t a = from; a <= to; ++a) StoreU8(base, a, 0);
}

uint32_t PoseData(const uint8_t* base, uint32_t section) {
  return LoadU32(base, LoadU32(base, section + kDamageModelRecord) + kTemplatePoseData);
}

}  // namespace

// r3 = the pose owner (damage model section). The 24 entries of the eight groups.
PPC_FUNC_IMPL(__imp__sub_8227C618) {
  const uint32_t section = ctx.r3.u32;
  const uint32_t pose = LoadU32(base, section + kDamageModelBlock);
  const uint32_t data = PoseData(base, section);
  for (uint32_t e = 0; e < kGroups; ++e) {
    if (data != 0)
      Copy(base, pose + kGroupMatrices + 64 * e, data + kTemplateGroupMatrices + 64 * e, 64);
    for (uint32_t j = 0; j < 3; ++j) {
      const uint32_t b = 3 * e + j;
      FillZero(base, pose + kSecondValues + 4 * b, 1);
      ResetMatrix(base, pose + kSecondReset + 64 * b);
      Identity(base, pose + kSecondIdentity + 64 * b);
      if (data != 0) {
        Copy(base, pose + kSecondTemplate + 64 * b, data + 64 * (b + 23), 64);
        Copy(base, pose + kSecondWords + 4 * b, data + kTemplateSecondWords + 4 * b, 4);
      }
    }
    if (data != 0)
      Copy(base, pose + kGroupVectors + 32 * e, data + kTemplateGroupVectors + 32 * e, 32);
    StoreU8(base, pose + kPartStates + e, 0);
    StoreU8(base, pose + 12916 + e, 0);
    FillZero(base, pose + 12680 + 4 * e, 1);
    FillZero(base, pose + 12712 + 4 * e, 1);
  }
  ppc::Call(ctx, base, sub_8227BF28, section);
}

// r3 = the pose owner (damage model section).
PPC_FUNC_IMPL(__imp__sub_82288430) {
  const uint32_t section = ctx.r3.u32;
  const uint32_t pose = LoadU32(base, section + kDamageModelBlock);
  const uint32_t data = PoseData(base, section);
  for (uint32_t i = 0; i < kFirstSet; ++i) {
    ResetMatrix(base, pose + kFirstReset + 64 * i);
    Identity(base, pose + kFirstIdentity + 64 * i);
    FillZero(base, pose + kFirstValues + 28 * i, 7);
    if (data == 0) continue;
    Copy(base, pose + kFirstTemplate + 64 * i, data + kTemplateFirst + 64 * i, 64);
    const uint32_t skin = LoadU32(base, LoadU32(base, section + kSkinOwner) + kSkinRecord);
    StoreU32(base, kSkinGlobal, skin);
    if (skin != 0) {
      Copy(base, LoadU32(base, skin + kSkinEntries), LoadU32(base, data + kTemplateSkinEntries),
           16u * LoadU8(base, skin + kSkinCount));
    }
  }
  FillZero(base, pose + 12880, 1);
  if (data != 0) {
    for (uint32_t k = 0; k < 6; ++k)
      Copy(base, pose + kFixedMatrices + 64 * k, data + kTemplateFixed + 64 * k, 64);
  }
  StoreU8(base, pose + kMultiPartShape, 0);
  ClearBytes(base, pose + 12892, pose + 12894);
  ppc::Call(ctx, base, sub_820B5848, kRenderState, pose);
  ClearBytes(base, pose + 12895, pose + 12910);
  ClearBytes(base, pose + kWheelStates, pose + kWheelStates + 5);
  FillZero(base, pose + 12656, 6);
  FillZero(base, pose + 2700, 6);
  ppc::Call(ctx, base, sub_8227C618, section);
  StoreU32(base, kPoseFlagsGlobal, 0);
  StoreU32(base, kPoseModeGlobal, kPoseModeAfterReset);
}

namespace {

constexpr uint32_t kOne = image::kOneFloat;  // B34
constexpr uint32_t kPoseFactor = 0x820063D4;
constexpr uint32_t kDefault4388 = 0x8203E544;
constexpr uint8_t kNoGroup = 15;

// Object fields.
constexpr uint32_t kStartValue = 4500, kResetValue = 496;
constexpr uint32_t kByte597 = 597;
constexpr uint32_t kMotionWords = 352;  // 12 u64
constexpr uint32_t kMotionFloats[] = {352, 356, 360, 368, 372, 376, 404};
constexpr uint32_t kHalf400 = 400, kWord408 = 408;
constexpr uint32_t kFloats336 = 336;
constexpr uint32_t kListCount = 4378;  // s8: entries of 192 bytes
constexpr uint32_t kListEntries = 1588;
constexpr uint32_t kListFirstValue = 2624, kListLaterValue = 2640;
constexpr uint32_t kTemplateRecord = 2660;
constexpr uint32_t kTemplateCopy = 640, kTemplateCopySource = 7760, kTemplateCopySize = 832;
constexpr uint32_t kPartEntries = 2704, kPartEntrySize = 208;
constexpr uint32_t kPartEntryFloats[] = {96,  100, 104, 128, 132, 136, 144, 148,
                                         152, 160, 164, 168, 176, 180, 184};
constexpr uint32_t kPartEntryLink = 192;
constexpr uint32_t kTemplatePartCount = 8;  // s8 in the template data
constexpr uint32_t kField4388 = 4388, kField4528 = 4528, kField4532 = 4532;
constexpr uint32_t kFloats6340 = 6340;

}  // namespace

// r3 = the simulation object.
PPC_FUNC_IMPL(__imp__sub_8228BEB8) {
  const sim_entity::EntityRef object(ctx.r3.u32);
  const uint32_t o = object.address();
  StoreU32(base, o + kResetValue, LoadU32(base, o + kStartValue));
  ppc::Call(ctx, base, sub_8226E7D8, o);
  sim_entity::kGroupId.Store(base, object, kNoGroup);
  sim_entity::kHeld.Store(base, object, 0);
  StoreU8(base, o + kByte597, 0);
  for (uint32_t k = 0; k < 24; ++k) StoreU32(base, o + kMotionWords + 4 * k, 0);
  for (uint32_t offset : kMotionFloats) FillZero(base, o + offset, 1);
  StoreU16(base, o + kHalf400, 0);
  StoreU32(base, o + kWord408, 0);
  FillZero(base, o + kFloats336, 3);

  const int32_t list_count = static_cast<int8_t>(LoadU8(base, o + kListCount));
  for (int32_t j = 0; j < list_count; ++j) {
    const uint32_t from = j < 2 ? kListFirstValue : kListLaterValue;
    StoreU32(base, o + kListEntries + 192 * static_cast<uint32_t>(j), LoadU32(base, o + from));
  }
  ppc::Call(ctx, base, sub_82277788, simulation::kRaceWorldState.address(), o);
  ppc::Call(ctx, base, sub_82288430, sim_entity::kDamageStateRef.Load(base, object) + kDamageModel);

  const uint32_t data = LoadU32(base, LoadU32(base, o + kTemplateRecord) + kTemplatePoseData);
  Copy(base, o + kTemplateCopy, data + kTemplateCopySource, kTemplateCopySize);
  const int32_t parts = static_cast<int8_t>(LoadU8(base, data + kTemplatePartCount));
  for (int32_t j = 0; j < parts; ++j) {
    const uint32_t entry = o + kPartEntries + kPartEntrySize * static_cast<uint32_t>(j);
    for (uint32_t offset : kPartEntryFloats) FillZero(base, entry + offset, 1);
    StoreU32(base, entry + kPartEntryLink, 0xFFFFFFFFu);
  }
  ppc::Call(ctx, base, sub_822D5870, o + kTemplateCopy);
  StoreU32(base, o + kField4388, LoadU32(base, kDefault4388));
  StoreU32(base, o + kField4528, LoadU32(base, kOne));
  StoreU32(base, o + kField4532, LoadU32(base, kOne));
  ppc::Call(ctx, base, sub_820B5848, kRenderState, sim_entity::kDamageStateRef.Load(base, object));
  ppc::Call(ctx, base, sub_82246408, o, LoadF32(base, kPoseFactor));
  FillZero(base, o + kFloats6340, 6);
}
