// Clock synchronisation with the host, client side: each reply to a ping sets the local race
// clock to the host's time plus a share of the average round trip, and every sixth step of the
// tick sequence a new ping is prepared for the sender.
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

// Synchronisation record (96 bytes).
constexpr uint32_t kPingFlags = 0;  // bit 0: ready for sending; bit 1: extra mark
constexpr uint32_t kPingMarked = 3;
constexpr uint32_t kPingSequence = 4;
constexpr uint32_t kPingSendTime = 8;
constexpr uint32_t kPingHostTime = 12;
constexpr uint32_t kReplyFlags = 16;  // bit 0: an unused reply has arrived
constexpr uint32_t kReplySendTime = 24;
constexpr uint32_t kReplyHostTime = 28;
constexpr uint32_t kRoundTrips = 48;   // 4 floats
constexpr uint32_t kCorrections = 64;  // 4 floats
constexpr uint32_t kRepliesUsed = 80;
constexpr uint32_t kRoundTripCount = 84;
constexpr uint32_t kCorrectionCount = 85;
constexpr uint32_t kLastPing = 86;  // 0xFFFF = none yet
constexpr uint32_t kRoundTripSlot = 88;
constexpr uint32_t kCorrectionSlot = 89;
constexpr uint32_t kRingSize = 4;

constexpr uint32_t kSumStart = 0x82000B30;        // float
constexpr uint32_t kRoundTripShare = 0x820063D4;  // float

constexpr uint16_t kNoPing = 0xFFFF;
constexpr uint32_t kPingInterval = 6;

// Stores a value in the next slot of a four-entry ring and counts it, up to four.
void PutRing(uint8_t* base, uint32_t record, uint32_t ring, uint32_t slot, uint32_t count,
             float value) {
  const uint8_t at = rex::LoadU8(base, record + slot);
  rex::StoreF32(base, record + ring + 4 * at, value);
  rex::StoreU8(base, record + slot, static_cast<uint8_t>((at + 1) % kRingSize));
  const uint8_t n = rex::LoadU8(base, record + count);
  if (n < kRingSize) rex::StoreU8(base, record + count, n + 1);
}

}  // namespace

// r3 = synchronisation record, r4 = tick sequence (16 bits), r5 = address of the clock (float).
PPC_FUNC_IMPL(__imp__sub_82373080) {
  const uint32_t record = ctx.r3.u32;
  const uint16_t seq = ctx.r4.u16;
  const uint32_t clock_at = ctx.r5.u32;

  if ((rex::LoadU8(base, record + kReplyFlags) & 1) != 0) {
    const float clock = rex::LoadF32(base, clock_at);
    PutRing(base, record, kRoundTrips, kRoundTripSlot, kRoundTripCount,
            clock - rex::LoadF32(base, record + kReplySendTime));
    rex::StoreU32(base, record + kRepliesUsed, rex::LoadU32(base, record + kRepliesUsed) + 1);
    const uint8_t samples = rex::LoadU8(base, record + kRoundTripCount);
    float sum = rex::LoadF32(base, kSumStart);
    for (uint32_t i = 0; i < samples; ++i)
      sum = sum + rex::LoadF32(base, record + kRoundTrips + 4 * i);
    const float average = sum / static_cast<float>(samples);
    const float share = average * rex::LoadF32(base, kRoundTripShare);
    const float estimate = rex::LoadF32(base, record + kReplyHostTime) + share;
    PutRing(base, record, kCorrections, kCorrectionSlot, kCorrectionCount, clock - estimate);
    rex::StoreF32(base, clock_at, estimate);
    rex::StoreU8(base, record + kReplyFlags, rex::LoadU8(base, record + kReplyFlags) & 0xFE);
  }

  const uint16_t last = rex::LoadU16(base, record + kLastPing);
  uint32_t distance = static_cast<uint16_t>(seq - last);
  if (seq < 0x5555 && last > 0xAAAA) distance = static_cast<uint16_t>(seq - last + 0xFFFF);
  if (last != kNoPing && distance < kPingInterval) return;
  rex::StoreU16(base, record + kLastPing, seq);
  const uint8_t flags = rex::LoadU8(base, record + kPingFlags);
  if ((flags & 1) != 0) return;
  rex::StoreF32(base, record + kPingSendTime, rex::LoadF32(base, clock_at));
  rex::StoreF32(base, record + kPingHostTime, rex::LoadF32(base, kSumStart));
  const bool marked = (flags & 2) != 0;
  rex::StoreU8(base, record + kPingMarked, marked ? 1 : 0);
  rex::StoreU16(base, record + kPingSequence, seq);
  rex::StoreU8(base, record + kPingFlags, static_cast<uint8_t>((flags & ~2u) | 1u));
}
