// The effect routine for a meeting of two entities: the pair ordered by kind (the lower kind
// first, entity B first on equal kinds), the racers' readiness checks, and the hand-over to the
// one routine that draws and sounds that pair of kinds.
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kPairA = 36, kPairB = 40;
constexpr uint32_t kEntryObject = 8, kEntryKind = 12;
constexpr uint32_t kParticipant = 6912, kParticipantAway = 15220;
constexpr uint32_t kBodyReady = 14657, kLinkedRecord = 14656, kLinkedReady = 15732;
constexpr uint32_t kPlacedRecord = 640, kPlacedIndex = 66;
constexpr uint32_t kPlacedEffects = 0x82CCB1E4, kPlacedEffectSize = 192;

// Whether a racer entity of kind 0, 1 or 2 may take part in an effect.
bool RacerReady(const uint8_t* base, int8_t kind, uint32_t object) {
  if (kind == 0 && LoadU8(base, object + kBodyReady) == 0) return false;
  if (kind == 1 && LoadU8(base, LoadU32(base, object + kLinkedRecord) + kLinkedReady) == 0)
    return false;
  return LoadU8(base, LoadU32(base, object + kParticipant) + kParticipantAway) == 0;
}

uint32_t PlacedEffect(const uint8_t* base, uint32_t object) {
  const uint8_t index = LoadU8(base, LoadU32(base, object + kPlacedRecord) + kPlacedIndex);
  return LoadU32(base, kPlacedEffects) + kPlacedEffectSize * index;
}

}  // namespace

// r3 = the render state, r4 = an entity pair.
PPC_FUNC_IMPL(__imp__sub_820EA4D8) {
  const uint32_t pair = ctx.r4.u32;
  const uint32_t a = LoadU32(base, pair + kPairA), b = LoadU32(base, pair + kPairB);
  const int8_t ka = int8_t(LoadU8(base, a + kEntryKind)), kb = int8_t(LoadU8(base, b + kEntryKind));
  const uint32_t first = ka < kb ? a : b, second = ka < kb ? b : a;
  const int8_t kf = int8_t(LoadU8(base, first + kEntryKind));
  const int8_t ks = int8_t(LoadU8(base, second + kEntryKind));
  const uint8_t uf = uint8_t(kf), us = uint8_t(ks);
  const uint32_t of = LoadU32(base, first + kEntryObject),
                 os = LoadU32(base, second + kEntryObject);
  if (uf > 8) return;
  // Hands the pair to an effect routine: r3 stays the render state, r6 the pair.
  const auto hand = [&](PPCFunc* effect, uint32_t r4, uint32_t r5, uint32_t r7, bool with_r7) {
    ctx.r4.u64 = r4;
    ctx.r5.u64 = r5;
    ctx.r6.u64 = pair;
    if (with_r7) ctx.r7.u64 = r7;
    effect(ctx, base);
  };
  if (uf <= 2) {
    if (us > 8 || us == 6) return;
    if (!RacerReady(base, kf, of)) return;
    if (us <= 2) {
      if (!RacerReady(base, ks, os)) return;
      hand(sub_820E0288, of, os, 0, false);
    } else if (us <= 4) {
      hand(sub_820E09A0, of, second, 0, false);
    } else if (us == 5) {
      hand(sub_820B4E78, of, os, 0, false);
    } else if (us == 7) {
      hand(sub_820E0FB0, of, os, PlacedEffect(base, os), true);
    } else {
      hand(sub_820E12E8, of, os, 0, false);
    }
    return;
  }
  if (uf <= 5) {
    if ((us == 4 || us == 5) && !(uf == 3 && us == 3)) {
      hand(sub_820CAF28, first, second, 0, false);
    } else if (us == 7) {
      hand(sub_820CB060, first, os, PlacedEffect(base, os), true);
    } else if (us == 8) {
      hand(sub_820CB060, first, os, 0, true);
    }
    return;
  }
  if (uf == 7 && us == 8) hand(sub_820CB060, first, os, 0, true);
}
