// The console audio library inside the guest image, over the runtime's mixer. Its entries sit at
// fixed guest addresses (declared by the generated header); the speaker configuration is an
// import the game calls by name. Voices are mixer voices: a voice handle is the mixer's voice
// id. Every entry takes the library lock, the mixer's recursive lock, which the guest also
// holds between its lock commands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/context.h"

// XAudioGetSpeakerConfig: r3 = address of the 32-bit configuration word to fill (bit 0x10000:
// six speaker channels). r3 = 0.
PPC_EXTERN_FUNC(XAudioGetSpeakerConfig);
PPC_EXTERN_FUNC(__imp__XAudioGetSpeakerConfig);
PPC_EXTERN_OVERRIDE(XAudioGetSpeakerConfig);

namespace sdk::audio {

// Commands of the lock entry.
inline constexpr uint32_t kLockEnter = 0x20001;
inline constexpr uint32_t kLockTry = 0x20002;
inline constexpr uint32_t kLockLeave = 0x20003;

// Voice formats (first byte of a voice descriptor or format record).
inline constexpr uint8_t kFormatPcm = 1;  // 16-bit big-endian PCM, channels at +4
inline constexpr uint8_t kFormatXma = 3;  // compressed, channels at +12

// The leading fields of a voice descriptor and of a voice's format record (a descriptor's first
// 56 bytes are a format record).
struct VoiceFormat {
  uint8_t kind;
  uint8_t pad1[3];
  uint8_t pcm_channels;  // for compressed data: its number of streams
  uint8_t pad5[3];
  be<uint32_t> sample_rate;
  uint8_t channels;  // compressed data
  uint8_t pad13[3];
};
static_assert(sizeof(VoiceFormat) == 16);

// A voice descriptor (92 bytes): a format, the pitch limit and the packet callback.
struct VoiceDescriptor {
  VoiceFormat format;
  uint8_t pad16[44];
  be<float> max_octaves;  // highest pitch shift upward, in octaves
  uint8_t pad64[16];
  be<uint32_t> callback;  // guest function called when a packet has played; 0 = none
  be<uint32_t> pad84;
  be<uint32_t> callback_context;
};
static_assert(sizeof(VoiceDescriptor) == 92);
static_assert(offsetof(VoiceDescriptor, max_octaves) == 60);
static_assert(offsetof(VoiceDescriptor, callback) == 80);

// A packet (88 bytes): loop start and length count frames of the decoded audio.
struct PacketRecord {
  be<uint32_t> data;
  be<uint32_t> length;      // bytes
  be<uint32_t> loop_count;  // further passes over the loop region; 0xFFFFFFFF for ever
  be<uint32_t> loop_start;
  be<uint32_t> loop_length;
  uint8_t loop_subframe_end;
  uint8_t loop_subframe_skip;
  uint8_t pad22[62];
  be<uint32_t> context;  // handed back with the packet's completion
};
static_assert(sizeof(PacketRecord) == 88);
static_assert(offsetof(PacketRecord, context) == 84);

// What a packet callback receives (r3 = its address).
struct CallbackRecord {
  be<uint32_t> context;         // the voice descriptor's callback context
  be<uint32_t> packet_context;  // the packet's context word
  be<uint32_t> event;           // 0: the packet has played
};
static_assert(sizeof(CallbackRecord) == 12);

// Calls the callbacks of the packets that have played since the last call, in order, on the
// caller's guest context. The library's callback thread runs it; tests call it after rendering.
void DeliverCallbacks(PPCContext& ctx, uint8_t* base);

}  // namespace sdk::audio
