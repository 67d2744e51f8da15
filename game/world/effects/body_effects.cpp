// Effects that stay with one body: its impact sound, queued when its impact level is high
// enough, and the render-side effect instance that follows it until the instance expires.
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

// Impact sound.
constexpr uint32_t kImpactLevel = 0x194;
constexpr uint32_t kFrameWord = 0x204;
constexpr uint32_t kVoiceRecordWord = 0x280, kVoiceSlotByte = 0x43;
constexpr uint32_t kSourceState = 0xB8;
constexpr uint32_t kSourceSuppressed = 2;
constexpr uint32_t kLevelThreshold = 0x8200D6A4;
constexpr uint32_t kImpactSoundKind = 0x8200FDC4;
constexpr uint32_t kRequestText = 0x8200ED6C;
constexpr uint32_t kImpactSoundId = 33;
constexpr uint32_t kAudioManager = 0x8267E5F0;
constexpr uint32_t kSoundRequestSize = 112;
// Attached instance.
constexpr uint32_t kFollowRecordWord = 0xA64, kFollowPosition = 0x30;
constexpr uint32_t kEffectRecordWord = 0xA68, kAttachedInstance = 0x32CC;

}  // namespace

// Queues the body's impact sound at its position, on the voice slot its record selects.
// r4 = body, r5 = sound-source record or 0.
PPC_FUNC_IMPL(__imp__sub_820B3BB8) {
  const uint32_t body = ctx.r4.u32, source = ctx.r5.u32;
  if (source != 0 && LoadU32(base, source + kSourceState) == kSourceSuppressed) return;
  const float level = LoadF32(base, body + kImpactLevel);
  if (!(level > LoadF32(base, kLevelThreshold))) return;

  ppc::GuestStackFrame frame(ctx, base, kSoundRequestSize + 32);
  const uint32_t request = frame.local(0), id = frame.local(kSoundRequestSize);
  const uint32_t position = frame.local(kSoundRequestSize + 16);
  StoreU32(base, request, kImpactSoundKind);
  StoreU32(base, request + 0x20, kRequestText);
  StoreU8(base, request + 0x2C, 0);
  StoreU32(base, request + 0x30, kRequestText);
  StoreU8(base, request + 0x3C, 0);
  StoreU32(base, id, kImpactSoundId);
  const uint8_t voice = LoadU8(base, LoadU32(base, body + kVoiceRecordWord) + kVoiceSlotByte);
  const uint32_t slot = ppc::Call(ctx, base, sub_822D4E40, source, uint32_t{voice}).u32();
  const uint32_t world_position = LoadU32(base, body + kFrameWord) + 0x30;
  StoreU64(base, position, LoadU64(base, world_position));
  StoreU64(base, position + 8, LoadU64(base, world_position + 8));
  ppc::Call(ctx, base, sub_822BC0B0, request, id, position, 0u, slot, 0u, double{level});
  ppc::Call(ctx, base, sub_822C8768, kAudioManager, request);
}

// Moves the body's attached effect instance to the followed position and releases it once it
// has expired. r4 = body.
PPC_FUNC_IMPL(__imp__sub_820B3C98) {
  const uint32_t body = ctx.r4.u32;
  const uint32_t holder = LoadU32(base, body + kEffectRecordWord) + kAttachedInstance;
  const uint32_t instance = LoadU32(base, holder);
  if (instance == 0) return;
  ppc::Call(ctx, base, sub_8216E410, instance,
            LoadU32(base, body + kFollowRecordWord) + kFollowPosition);
  if (ppc::Call(ctx, base, sub_8216E4B0, instance).u32() == 0) return;
  ppc::Call(ctx, base, sub_82184AF0, instance);
  StoreU32(base, holder, 0);
}
