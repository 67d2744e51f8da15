// Output start-up: the speaker configuration fixes stereo or six channels for the whole layer;
// the library's processing, the pool, the banks and the stream player table are set up, the
// random generator is seeded from the clock and the effect level is set.
#include "game/core/platform/audio/audio_records.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "sdk/audio/audio_library.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace audio;

namespace {

constexpr uint32_t kSixChannels = 0x10000;
constexpr uint32_t kProcessingTable = 0x820702C0;
constexpr uint32_t kEffectLevel = 0x820459DC;
constexpr uint32_t kDayOfWeek = 4, kDay = 6, kHour = 8, kMinute = 10;

}  // namespace

// Output start-up: r3 = system, r4 = start-up settings record.
PPC_FUNC_IMPL(__imp__sub_823506D0) {
  const GuestRef<AudioOutputSystem> system(ctx.r3.u32);
  const uint32_t settings = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t config = frame.local(), processing = frame.local(16);
  ppc::Call(ctx, base, XAudioGetSpeakerConfig, config);
  const bool six = (LoadU32(base, config) & kSixChannels) != 0;
  const uint8_t channels = six ? 6 : 2;
  const uint32_t mask = six ? 0x3F : 0x3;
  StoreU8(base, kOutputChannels, channels);
  StoreU32(base, processing, static_cast<uint32_t>(channels) << 24);
  StoreU32(base, processing + 4, kProcessingTable);
  StoreU32(base, processing + 8, 0);
  ppc::Call(ctx, base, sub_82565220, processing);
  StoreU32(base, kStreamDevice, LoadU32(base, settings));
  StoreU8(base, kOutputStarted, 1);
  ppc::Call(ctx, base, sub_82350398, system, settings);
  ppc::Call(ctx, base, sub_82585070, mask, LoadF32(base, kEffectLevel));
}

// Set-up of the system's parts: r3 = system, r4 = settings record.
PPC_FUNC_IMPL(__imp__sub_82350398) {
  const GuestRef<AudioOutputSystem> system(ctx.r3.u32);
  const uint32_t settings = ctx.r4.u32;
  ppc::Call(ctx, base, sub_8234FED0, kPool.In(system), settings + 4);
  ppc::Call(ctx, base, sub_8234C0B8, kBankManager.In(system), settings + 12);
  const uint32_t table = kStreamPlayerTable.In(system).address();
  for (uint32_t i = 0; i < kStreamPlayerEntries; ++i) {
    StoreU32(base, table + sizeof(StreamPlayerEntry) * i, 0);
  }
  kStartupWord.Store(base, system, LoadU32(base, settings + 8));
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t time = frame.local();
  ppc::Call(ctx, base, sub_82360F70, time);
  const uint32_t seed =
      ((static_cast<uint32_t>(LoadU16(base, time + kDayOfWeek)) * 60 + LoadU16(base, time + kDay)) *
           60 +
       LoadU16(base, time + kHour)) *
          60 +
      LoadU16(base, time + kMinute);
  containers::RandomWordPair& random = *kAudioRandom.get(base);
  random.s1 = seed;
  random.s0 = ~seed;
  kOutputMode.Store(base, system, 1);
  kOutputByte516449.Store(base, system, 0);
  kSystemPaused.Store(base, system, 0);
}
