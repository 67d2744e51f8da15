// Pose reset of a model instance: the pose entries get the reset and identity matrices and, when
// the template has pose data, its matrices, fixed matrices, group data and skin entries; the pose
// flags and values are cleared.
#include <cstring>

#include "game/image_constants.h"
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
