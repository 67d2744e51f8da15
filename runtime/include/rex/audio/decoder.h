// Turns the guest's packet data into float samples: 16-bit big-endian PCM as it is, the
// console's compressed format through libavcodec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rex::audio {

enum class Codec {
  kPcm16BigEndian,
  kXma,
};

// Decodes `size` bytes of `channels`-channel audio into interleaved floats in [-1, 1) appended
// to `samples`. False, with nothing appended, when the data cannot be decoded.
bool DecodeAudio(Codec codec, uint32_t channels, uint32_t sample_rate, const uint8_t* data,
                 size_t size, std::vector<float>& samples);

}  // namespace rex::audio
