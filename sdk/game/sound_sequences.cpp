// Step routines of the audio manager's timed sound sequences: layered sounds started from named
// sound lists at fixed moments of the record's countdown, and the global level lowered and raised
// again around them. Each routine acts only on the states of its own sequence.
#include <cstdint>

#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using rex::LoadF32;
using rex::ppc::Call;

namespace {

// `SoundSequenceRecord` (`StagedSoundSet` +17184).
struct SoundSequenceRecord;
using SequenceRef = rex::GuestRef<SoundSequenceRecord>;
constexpr rex::Field<SoundSequenceRecord, uint32_t> kState{16};
constexpr rex::Field<SoundSequenceRecord, float> kReferenceTime{20};
constexpr rex::Field<SoundSequenceRecord, float> kCountdown{24};  // elapsed = reference - this
constexpr uint32_t kVoiceHandleSize = 16;

// The global level and its copy in the audio output layer.
constexpr uint32_t kLevel = 0x825F95A4, kOutputLevel = 0x826970F8;
// Float constants and tuning values.
constexpr uint32_t kStartLevel = 0x825F99D8;      // level of every start unless stated
constexpr uint32_t kExtraLevel = 0x825F99DC;      // level of the extra start of the fade sequence
constexpr uint32_t kLow = image::kZeroFloat;      // low level; the end of every countdown
constexpr uint32_t kHigh = image::kOneFloat;      // high level
constexpr uint32_t kPairFactor = 0x8200F980;      // f2 of the second start of a pair
constexpr uint32_t kSecondPairAt = 0x82040C84;    // countdown of the second pair
constexpr uint32_t kSecondSoundAt = 0x82040C88;   // countdown of the second sound
constexpr uint32_t kThirdStepAfter = 0x8200F9B0;  // elapsed time of the third step
constexpr uint32_t kFadeLength = 0x82040794;
constexpr uint32_t kFadeEnd = 0x8200F9D8;        // fade value at or below which the fade ends
constexpr uint32_t kHoldThirdStep = 0x828BA572;  // byte: hold back the third step's pair

// Sound sources: packed names looked up in the bank set, or in one bank held by a word.
constexpr uint32_t kBankSet = 0x825FB788;
constexpr uint32_t kA30 = 0x82040C30, kA38 = 0x82040C38, kA40 = 0x82040C40, kA48 = 0x82040C48,
                   kA60 = 0x82040C60;
constexpr uint32_t kN68 = 0x82040C68, kN68Bank = 0x826825E0;
constexpr uint32_t kN78 = 0x82040C78, kN78Bank = 0x826825E4;

// States.
constexpr uint32_t kIdle = 0;

void SetLevel(uint8_t* base, float value) {
  rex::StoreF32(base, kLevel, value);
  rex::StoreF32(base, kOutputLevel, value);
}

uint32_t FromBankSet(PPCContext& ctx, uint8_t* base, uint32_t name) {
  return Call(ctx, base, sub_8234C370, kBankSet, name, 0u).u32();
}
// Name x, or y when the bank set has no x.
uint32_t FromBankSet(PPCContext& ctx, uint8_t* base, uint32_t x, uint32_t y) {
  const uint32_t entry = FromBankSet(ctx, base, x);
  return entry ? entry : FromBankSet(ctx, base, y);
}
uint32_t FromBank(PPCContext& ctx, uint8_t* base, uint32_t bank_word, uint32_t name) {
  return Call(ctx, base, sub_8234BEB0, rex::LoadU32(base, bank_word), name, 1u).u32();
}

// One start of a sound entry into a temporary voice handle.
void Start(PPCContext& ctx, uint8_t* base, SequenceRef record, uint32_t entry, float level,
           float second, uint8_t flag9, uint8_t flag10, uint32_t ninth) {
  rex::ppc::GuestStackFrame frame(ctx, base, kVoiceHandleSize);
  Call(ctx, base, sub_822BCB48, frame.local(), record, entry, level, second, LoadF32(base, kHigh),
       flag9, flag10, ninth);
}
void Start(PPCContext& ctx, uint8_t* base, SequenceRef record, uint32_t entry) {
  Start(ctx, base, record, entry, LoadF32(base, kStartLevel), LoadF32(base, kHigh), 1, 1, 0x12);
}
// Two starts of one entry, the second with the pair factor.
void Pair(PPCContext& ctx, uint8_t* base, SequenceRef record, uint32_t entry) {
  Start(ctx, base, record, entry);
  Start(ctx, base, record, entry, LoadF32(base, kStartLevel), LoadF32(base, kPairFactor), 1, 1,
        0x12);
}

bool TwoPlayers(PPCContext& ctx, uint8_t* base) { return Call(ctx, base, sub_821041A8).u32() != 0; }

// The level fades with the countdown; true when the fade is over (at once with two players, who
// keep the level as it is).
bool Fade(PPCContext& ctx, uint8_t* base, SequenceRef record) {
  if (TwoPlayers(ctx, base)) return true;
  const float reference = kReferenceTime.Load(base, record);
  const float value = Call(ctx, base, sub_82231860, reference - LoadF32(base, kFadeLength),
                           kReferenceTime.Load(base, record), kCountdown.Load(base, record))
                          .f32();
  SetLevel(base, value);
  if (!(value <= LoadF32(base, kFadeEnd))) return false;
  SetLevel(base, LoadF32(base, kLow));
  return true;
}

bool CountdownAtMost(uint8_t* base, SequenceRef record, uint32_t limit) {
  return kCountdown.Load(base, record) <= LoadF32(base, limit);
}

float Elapsed(uint8_t* base, SequenceRef record) {
  return kReferenceTime.Load(base, record) - kCountdown.Load(base, record);
}

}  // namespace

// The fading sequence, states 6 to 10: r3 = the record.
PPC_FUNC_IMPL(__imp__sub_822CA010) {
  const SequenceRef record(ctx.r3.u32);
  uint32_t s = kState.Load(base, record);
  if (s < 6 || s > 10) return;
  if (s == 6) {
    Pair(ctx, base, record, FromBankSet(ctx, base, kA40));
    Start(ctx, base, record, FromBank(ctx, base, kN78Bank, kN78), LoadF32(base, kExtraLevel),
          LoadF32(base, kHigh), 0, 0, 3);
    s = 7;
    kState.Store(base, record, s);
  }
  if (s == 7) {
    if (Fade(ctx, base, record)) kState.Store(base, record, 8);
  } else if (s == 8 || s == 9) {
    if (CountdownAtMost(base, record, kSecondPairAt)) {
      Pair(ctx, base, record, FromBankSet(ctx, base, kA48));
      kState.Store(base, record, 10);
    }
  } else if (s == 10) {
    if (CountdownAtMost(base, record, kLow)) {
      SetLevel(base, LoadF32(base, kHigh));
      kState.Store(base, record, kIdle);
    }
  }
}

// The fading sequence started from the waiting state, states 17 to 21: r3 = the record.
PPC_FUNC_IMPL(__imp__sub_822CA600) {
  const SequenceRef record(ctx.r3.u32);
  uint32_t s = kState.Load(base, record);
  if (s < 17 || s > 21) return;
  if (s == 17) {
    Start(ctx, base, record, FromBankSet(ctx, base, kA40, kA30));
    s = 18;
    kState.Store(base, record, s);
  }
  if (s == 18) {
    if (Fade(ctx, base, record)) kState.Store(base, record, 19);
  } else if (s == 19) {
    if (CountdownAtMost(base, record, kSecondSoundAt)) {
      Start(ctx, base, record, FromBankSet(ctx, base, kA48, kA38));
      kState.Store(base, record, 20);
    }
  } else if (s == 20) {
    if (Elapsed(base, record) >= LoadF32(base, kThirdStepAfter) &&
        rex::LoadU8(base, kHoldThirdStep) == 0) {
      Pair(ctx, base, record, FromBank(ctx, base, kN68Bank, kN68));
      kState.Store(base, record, 21);
    }
  } else if (s == 21) {
    if (CountdownAtMost(base, record, kLow)) {
      SetLevel(base, LoadF32(base, kHigh));
      Start(ctx, base, record, FromBankSet(ctx, base, kA60));
      kState.Store(base, record, kIdle);
    }
  }
}
