// The race world's render-side record (`WorldRenderState`, also known as the particle manager)
// at 0x827A7DD0: its particle groups, streak groups and trail records, the emitters' random
// state and the effect clock; and the effect-type table of the game data that the particle
// emitters read.
#pragma once

#include <cstdint>

#include "game/world/effects/random_state.h"
#include "rex/memory/field.h"

namespace world_render {

struct WorldRenderState;
struct ParticleGroup;  // 256 bytes
struct StreakGroup;    // 57,664 bytes
struct TrailRecord;    // 240 bytes
struct EffectTypeEntry;

using RenderStateRef = rex::GuestRef<WorldRenderState>;

constexpr RenderStateRef kWorldRenderState{0x827A7DD0};

// The four draw-item lists (12-byte headers).
struct DrawItemList;
constexpr uint32_t kDrawItemLists = 0x10;
constexpr uint32_t kDrawItemListCount = 4;
constexpr uint32_t kDrawItemListSize = 12;
constexpr rex::Field<DrawItemList, uint32_t> kListItems{0};  // 48-byte items
constexpr rex::Field<DrawItemList, uint16_t> kListCapacity{4};
constexpr rex::Field<DrawItemList, uint16_t> kListCount{6};

constexpr uint32_t kParticleGroups = 0x50;
constexpr uint32_t kParticleGroupSize = 256;
constexpr uint32_t kStreakGroups = 0x2850;
constexpr uint32_t kStreakGroupSize = 0xE140;
constexpr uint32_t kTrailRecords = 0x48E90;
constexpr uint32_t kTrailRecordSize = 240;
constexpr uint32_t kRenderSideObject = 0x49430;
constexpr uint32_t kEffectPool = 0x6AA70;
constexpr uint32_t kContactMarks = 0x762E0;
constexpr rex::Field<WorldRenderState, uint32_t> kListsOpenedWord{0x76344};
// Six box-face direction vectors, 16 bytes apart.
constexpr uint32_t kBoxFaceDirections = 0x76350;
// The frame's reference point (x, y, z).
constexpr rex::Vec3Field<WorldRenderState> kReferencePoint{0x763D0};
// The effect generator's output of the frame's end-of-draw step.
constexpr rex::Field<WorldRenderState, uint32_t> kEffectDraw{0x763E0};
constexpr rex::SubRecord<WorldRenderState, world_random::RandomState> kEffectRandom{0x763E8};
// The two oscillator values (second, then first) that every particle group refresh reads.
constexpr uint32_t kOscillators = 0x76418;
// The effect entry table: 16 entries of 80 bytes, followed by their in-use mask (+0x761C0).
constexpr uint32_t kEffectEntryTable = 0x75CC0;
// Current effect time: every new particle is stamped with it.
constexpr rex::Field<WorldRenderState, float> kEffectTime{0x76420};
constexpr rex::Field<WorldRenderState, float> kContactTrailRateScale{0x76424};

// The screen fade in progress: the record's first 16 bytes.
struct ScreenFadeRecord;
constexpr rex::SubRecord<WorldRenderState, ScreenFadeRecord> kScreenFade{0};
constexpr rex::Field<ScreenFadeRecord, float> kFadeElapsed{0};
constexpr rex::Field<ScreenFadeRecord, float> kFadeDuration{4};
// 0 idle, 1 flash, 2 out of colour A, 3 into colour A, 4 out of colour B.
constexpr rex::Field<ScreenFadeRecord, uint32_t> kFadeMode{8};
// A mode-3 fade that ends with this set is followed by a mode-2 fade.
constexpr rex::Field<ScreenFadeRecord, uint8_t> kFadeChain{12};

// Members and values of the set's life cycle (set-up, binding, step and release); the set is
// also called the `WorldEffectsSet`.
constexpr uint32_t kByteMembers = 0x40;  // four one-byte members
constexpr uint32_t kRenderObjectB = 0x6D0B0;
constexpr uint32_t kRenderObjectC = 0x75BD0;
constexpr rex::Field<WorldRenderState, uint64_t> kEffectsWord761C0{0x761C0};
constexpr uint32_t kEffectsSetPair = 0x761C8;  // two words after the set-up
constexpr uint32_t kLookupRecords = 0x761D0;   // two 52-byte lookup records
constexpr uint32_t kLookupRecordSize = 52;
constexpr uint32_t kNormalisedColour = 0x763B0;  // four floats
constexpr uint32_t kBlendColour = 0x763C0;       // four floats
constexpr uint32_t kNamedRecordsA = 0x763F0;     // four words
constexpr uint32_t kNamedRecordsB = 0x76400;     // four words
constexpr uint32_t kNamedRecordsC = 0x76410;     // two words
constexpr rex::Field<WorldRenderState, float> kInverseTimeStep{0x76428};
constexpr rex::Field<WorldRenderState, uint32_t> kEffectFrameCounter{0x7642C};
constexpr rex::Field<WorldRenderState, float> kEffectsValue76430{0x76430};
constexpr rex::Field<WorldRenderState, uint32_t> kEffectsWord76434{0x76434};
constexpr uint32_t kEmitterCarries = 0x76438;  // one byte per emitting point
constexpr uint32_t kSeedCopy = 0x76470;        // the seed pair, stored by the binding

inline rex::GuestRef<StreakGroup> StreakGroupAt(RenderStateRef state, uint32_t k) {
  return rex::GuestRef<StreakGroup>(state + kStreakGroups + kStreakGroupSize * k);
}

inline rex::GuestRef<TrailRecord> TrailRecordAt(RenderStateRef state, uint32_t k) {
  return rex::GuestRef<TrailRecord>(state + kTrailRecords + kTrailRecordSize * k);
}

inline rex::GuestRef<ParticleGroup> ParticleGroupAt(RenderStateRef state, uint32_t k) {
  return rex::GuestRef<ParticleGroup>(state + kParticleGroups + (k << 8));
}

// Effect types: 56-byte entries of the game data, entry t at kEffectTypes + 56 t.
constexpr uint32_t kEffectTypes = 0x8200DC90;
constexpr uint32_t kEffectTypeSize = 56;
using EffectField = rex::Field<EffectTypeEntry, float>;
constexpr rex::Field<EffectTypeEntry, uint32_t> kEffectGroup{0x00};
// Particles per unit of motion, the half-size of the position jitter cube and the upward speed
// factor, read by the motion emitter.
constexpr EffectField kEffectMotionRate{0x04};
constexpr EffectField kEffectPositionJitter{0x08};
constexpr EffectField kEffectUpwardSpeed{0x1C};
constexpr EffectField kEffectVelocityScale{0x0C};
constexpr EffectField kEffectJitterXZ{0x10};
constexpr EffectField kEffectJitterY{0x14};
constexpr EffectField kEffectParamA{0x18};
constexpr EffectField kEffectParamBLow{0x20};
constexpr EffectField kEffectParamBHigh{0x24};
constexpr EffectField kEffectSizeLow{0x28};
constexpr EffectField kEffectSizeHigh{0x2C};
constexpr EffectField kEffectRatePerTime{0x30};
constexpr EffectField kEffectRatePerCall{0x34};

inline rex::GuestRef<EffectTypeEntry> EffectType(uint32_t t) {
  return rex::GuestRef<EffectTypeEntry>(kEffectTypes + kEffectTypeSize * t);
}

}  // namespace world_render
