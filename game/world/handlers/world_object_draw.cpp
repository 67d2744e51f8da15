// The world objects' draw step: the met pairs of the contact set handed to the pair effects, the
// members of the object set drawn by kind (with the positional sound of kind 8), and the pending
// markers flushed.
#include "game/core/main_game_object.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;

namespace {

constexpr uint32_t kPairSet = 0x82CC80F8;
constexpr uint32_t kPairTable = 0x82B505E0;
constexpr uint32_t kObjectSet = 0x82CC8138, kObjectSetWords = 64;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kPlacedEffects = 0x82CCB1E4, kPlacedEffectSize = 192;
constexpr uint32_t kMarkers = 0x82CC8940, kMarkerCount = 20, kMarkerSize = 24, kMarkerPending = 15;
constexpr uint32_t kSoundSystem = 0x8267E5F0;
constexpr uint32_t kSoundName = 0x8200FDC4, kSoundCurve = 0x8200ED6C;
constexpr uint32_t kSoundWord = 40;

constexpr uint32_t kPairA = 36, kPairB = 40, kEntryHeld = 14;
constexpr uint32_t kEntryObject = 8, kEntryKind = 12;
constexpr uint32_t kObjectFrame = 516, kObjectSound = 404, kDrawable = 601, kPlacedRecord = 640;
constexpr uint32_t kPlacedIndex = 66, kMarkBlock = 736, kMarked = 810;

int32_t FirstMember(const uint8_t* base) {
  for (uint32_t w = 0; w < kObjectSetWords; ++w) {
    const uint32_t word = LoadU32(base, kObjectSet + 4 * w);
    if (word == 0) continue;
    uint32_t b = 0;
    while ((word & (1u << b)) == 0) ++b;
    return int32_t(32 * w + b);
  }
  return -1;
}

// The positional sound of a kind-8 object, requested from its frame's position.
void ObjectSound(PPCContext& ctx, uint8_t* base, uint32_t object) {
  ppc::GuestStackFrame frame(ctx, base, 64 + 16 + 16);
  const uint32_t request = frame.local(0), word = frame.local(64), position = frame.local(80);
  StoreU32(base, request, kSoundName);
  StoreU32(base, request + 32, kSoundCurve);
  StoreU8(base, request + 44, 0);
  StoreU32(base, request + 48, kSoundCurve);
  StoreU8(base, request + 60, 0);
  StoreU32(base, word, kSoundWord);
  const uint32_t from = LoadU32(base, object + kObjectFrame) + 48;
  for (uint32_t i = 0; i < 16; i += 4) StoreU32(base, position + i, LoadU32(base, from + i));
  Call(ctx, base, sub_822BC0B0, request, word, position, LoadF32(base, object + kObjectSound));
  Call(ctx, base, sub_822C8768, kSoundSystem, request);
}

}  // namespace

// r3 = the render state.
PPC_FUNC_IMPL(__imp__sub_820F2748) {
  const uint32_t v = ctx.r3.u32;
  for (int32_t j = Call(ctx, base, sub_820D6348, kPairSet).s32(); j >= 0;
       j = Call(ctx, base, sub_820D63B8, kPairSet, j).s32()) {
    const uint32_t pair = LoadU32(base, kPairTable + 4 * uint32_t(j));
    if (LoadU8(base, LoadU32(base, pair + kPairA) + kEntryHeld) == 0 &&
        LoadU8(base, LoadU32(base, pair + kPairB) + kEntryHeld) == 0)
      Call(ctx, base, sub_820EA4D8, v, pair);
  }
  for (int32_t m = FirstMember(base); m >= 0;
       m = Call(ctx, base, sub_820D6418, kObjectSet, m).s32()) {
    const uint32_t entry = Call(ctx, base, sub_8223D050, kRaceWorldState, m).u32();
    if (entry == 0) continue;
    const uint8_t kind = LoadU8(base, entry + kEntryKind);
    const uint32_t object = LoadU32(base, entry + kEntryObject);
    if (kind == 3 || kind == 6 || kind > 8) continue;
    if (LoadU8(base, object + kDrawable) == 0) continue;
    switch (kind) {
      case 0:
      case 1:
      case 2:
        Call(ctx, base, sub_820EA720, v, entry, kind == 2 ? 1u : 0u);
        break;
      case 4:
      case 5:
        Call(ctx, base, sub_820EB338, v, object);
        break;
      case 7: {
        const uint8_t index = LoadU8(base, LoadU32(base, object + kPlacedRecord) + kPlacedIndex);
        Call(ctx, base, sub_820B3BB8, v, object,
             LoadU32(base, kPlacedEffects) + kPlacedEffectSize * index);
        break;
      }
      case 8:
        if (LoadU8(base, object + kMarked) != 0) {
          Call(ctx, base, sub_820CB998, v, object + kMarkBlock, object);
        } else {
          ObjectSound(ctx, base, object);
        }
        Call(ctx, base, sub_820CBA20, v, object);
        break;
      default:
        break;
    }
  }
  if (main_game::kUploadIdFromRecord.Load(base, main_game::kGame) == 0) return;
  for (uint32_t i = 0; i < kMarkerCount; ++i) {
    const uint32_t marker = kMarkers + kMarkerSize * i;
    if (LoadU8(base, marker + kMarkerPending) == 0) continue;
    Call(ctx, base, sub_820B3D58, v, marker);
    StoreU8(base, marker + kMarkerPending, 0);
  }
}
