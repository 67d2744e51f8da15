// The sound pool's set-up (four voice templates, four slot arrays), pause and resume of array M,
// the release pass of array C, the engine's forwarding entries, the attach of a sound to a slot
// (which rebuilds its library voice) and the library's voice end callback.
#include "game/core/platform/audio/audio_records.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace audio;

namespace {

constexpr uint32_t kPoolAddressWord = kPoolAddress;
constexpr uint32_t kTemplatePitchLimit = 0x8202C4D4;
constexpr uint32_t kEndCallback = 0x8234D118;
constexpr uint8_t kCategoryWithFlag = 20;

// Template fields.
constexpr uint32_t kTplKind = 0, kTplByte4 = 4, kTplRate = 8, kTplByte12 = 12, kTplByte56 = 56,
                   kTplByte57 = 57, kTplByte58 = 58, kTplByte59 = 59, kTplFloat60 = 60,
                   kTplByte64 = 64, kTplCallback = 80;

void FillTemplate(uint8_t* base, uint32_t t, uint8_t kind, int byte12, uint32_t callback) {
  StoreU8(base, t + kTplKind, kind);
  StoreU8(base, t + kTplByte4, 1);
  StoreU32(base, t + kTplRate, 48000);
  if (byte12 >= 0) StoreU8(base, t + kTplByte12, static_cast<uint8_t>(byte12));
  StoreU8(base, t + kTplByte56, 0);
  StoreU8(base, t + kTplByte57, 2);
  StoreU8(base, t + kTplByte58, 6);
  StoreU8(base, t + kTplByte59, 2);
  StoreF32(base, t + kTplFloat60, LoadF32(base, kTemplatePitchLimit));
  StoreU8(base, t + kTplByte64, 0);
  for (uint32_t off : {68u, 72u, 76u, 84u, 88u}) StoreU32(base, t + off, 0);
  StoreU32(base, t + kTplCallback, callback);
}

void SetUpArray(PPCContext& ctx, uint8_t* base, GuestRef<SoundPool> pool, uint32_t array,
                uint32_t count, uint32_t template_word) {
  for (uint32_t i = 0; i < count; ++i) {
    ppc::Call(ctx, base, sub_8234E450, SlotAt(pool, array, i), template_word);
  }
}

}  // namespace

// Pool set-up: r3 = pool. Publishes the pool, creates the submix voice, fills the four voice
// templates, sets up every slot of the four arrays and resets the category ramps.
PPC_FUNC_IMPL(__imp__sub_8234FED0) {
  const GuestRef<SoundPool> pool(ctx.r3.u32);
  StoreU32(base, kPoolAddressWord, pool.address());
  ppc::Call(ctx, base, sub_8234A050, pool);
  const uint32_t t0 = pool + kTemplates, t1 = t0 + kTemplateSize, t2 = t1 + kTemplateSize,
                 t3 = t2 + kTemplateSize;
  FillTemplate(base, t0, 3, 1, 0);
  FillTemplate(base, t1, 3, 2, 0);
  FillTemplate(base, t2, 1, -1, kEndCallback);
  FillTemplate(base, t3, 3, 4, 0);
  // Each slot's set-up takes the address of a word that holds its template's address.
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t word = frame.local();
  StoreU32(base, word, t0);
  SetUpArray(ctx, base, pool, kArrayM, kArrayMCount, word);
  StoreU32(base, word, t1);
  SetUpArray(ctx, base, pool, kArrayC, kArrayCCount, word);
  StoreU32(base, word, t2);
  SetUpArray(ctx, base, pool, kArrayS, kArraySCount, word);
  StoreU32(base, word, t3);
  SetUpArray(ctx, base, pool, kArrayD, kArrayDCount, word);
  kEngineLevel.Store(base, pool, LoadF32(base, image::kOneFloat));
  kSetupWord134988.Store(base, pool, 0);
  kSetupWord134984.Store(base, pool, 0);
  ppc::Call(ctx, base, sub_82348D78, pool);
}

// Pause (r4 non-zero) or resume every slot of array M: r3 = pool.
PPC_FUNC_IMPL(__imp__sub_82350AC8) {
  const GuestRef<SoundPool> pool(ctx.r3.u32);
  const uint8_t pause = ctx.r4.u8;
  for (uint32_t i = 0; i < kArrayMCount; ++i) {
    ppc::Call(ctx, base, sub_8234E660, SlotAt(pool, kArrayM, i), pause);
  }
}

// Releases the 32 slots of array C: r3 = pool.
PPC_FUNC_IMPL(__imp__sub_8234D5C0) {
  const GuestRef<SoundPool> pool(ctx.r3.u32);
  for (uint32_t i = 0; i < kArrayCCount; ++i) {
    ppc::Call(ctx, base, sub_8234CA90, SlotAt(pool, kArrayC, i));
  }
}

// Engine entries reached through the game's data: they go on in the slot routines with the
// registers as they are.
PPC_FUNC_IMPL(__imp__sub_8234CC20) { sub_8234CA90(ctx, base); }
PPC_FUNC_IMPL(__imp__sub_8234F970) { sub_8234EDF8(ctx, base); }
PPC_FUNC_IMPL(__imp__sub_8234F978) {
  ctx.r5.u64 = 0;
  sub_8234F138(ctx, base);
}
PPC_FUNC_IMPL(__imp__sub_8234D334) {}

// Attaches a sound to a slot and rebuilds the slot's library voice for the sound's format:
// r3 = slot, r4 = definition. All of it inside the library lock.
PPC_FUNC_IMPL(__imp__sub_8234CCE0) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  const GuestRef<SoundDefinition> definition(ctx.r4.u32);
  LibraryLock lock(ctx, base);
  kDefinition.Store(base, slot, definition);
  const GuestRef<SoundFormat> format = kFormatRecord.Load(base, definition);
  const uint32_t word = kFormatWord.Load(base, format);
  ppc::Call(ctx, base, sub_8234CC30, slot, kSampleData.Load(base, definition),
            kDataLength.Load(base, format), 0u, word & 1);
  const uint32_t channels = ChannelField(word);
  if ((word & 1) != 0) {
    kOutputChannelCount.Store(base, slot, 1);
    kMixedChannels.Store(base, slot, static_cast<uint8_t>(channels));
  } else {
    kOutputChannelCount.Store(base, slot, static_cast<uint8_t>(channels));
  }
  kSourceChannels.Store(base, slot, channels);
  kSampleRate.Store(base, slot, (word >> 4) & 0x7FFFFFF);
  if (kLibraryVoice.Load(base, slot) != 0) {
    ppc::Call(ctx, base, sub_82564AB0, kLibraryVoice.Load(base, slot));
    kLibraryVoice.Store(base, slot, 0);
  }
  ppc::GuestStackFrame frame(ctx, base, kTemplateSize);
  const uint32_t descriptor = frame.local();
  const uint32_t source = kTemplate.Load(base, slot);
  for (uint32_t i = 0; i < kTemplateSize; i += 4) {
    StoreU32(base, descriptor + i, LoadU32(base, source + i));
  }
  StoreU32(base, descriptor + kTemplateContext, slot.address());
  StoreU8(base, descriptor + kTemplateCategory20,
          kCategory.Load(base, slot) == kCategoryWithFlag ? 1 : 0);
  ppc::Call(ctx, base, sub_82565228, descriptor, kLibraryVoice.at(slot));
  ppc::Call(ctx, base, sub_82564C90, kLibraryVoice.Load(base, slot), slot + kVoiceFormat, 0u, 0u);
  ppc::Call(ctx, base, sub_82349AA8, slot);
}

// The library's voice end callback (voices of array S): r3 = the library's callback record
// (+0 the slot, +8 the event word). On event 0 the slot's end listener (+660) hears of it
// through its class slot 0.
PPC_FUNC_IMPL(__imp__sub_8234D118) {
  const uint32_t record = ctx.r3.u32;
  if (LoadU32(base, record + 8) != 0) return;
  const GuestRef<SoundSlot> slot(LoadU32(base, record));
  LibraryLock lock(ctx, base);
  const uint32_t listener = kOwner.Load(base, slot);
  if (listener != 0) ppc::CallVirtualSlot(ctx, base, listener, 0, record);
}
