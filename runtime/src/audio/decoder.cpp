#include "rex/audio/decoder.h"

#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace rex::audio {

namespace {

// The compressed format comes in packets of this many bytes.
constexpr int kXmaPacketSize = 2048;
// Size of the format block that lets the decoder derive its streams from the channel count.
constexpr int kXmaFormatSize = 34;

bool DecodePcm16(uint32_t channels, const uint8_t* data, size_t size, std::vector<float>& out) {
  const size_t frames = size / (2 * size_t(channels));
  if (frames == 0) return size == 0;
  const size_t n = frames * channels;
  out.reserve(out.size() + n);
  for (size_t i = 0; i < n; ++i) {
    const int16_t s = static_cast<int16_t>((data[2 * i] << 8) | data[2 * i + 1]);
    out.push_back(s / 32768.0f);
  }
  return true;
}

// Appends the frame's samples, interleaved, whatever sample layout the decoder gave.
void AppendFrame(const AVFrame* frame, uint32_t channels, std::vector<float>& out) {
  const int n = frame->nb_samples;
  const uint32_t have = static_cast<uint32_t>(frame->ch_layout.nb_channels);
  const auto format = static_cast<AVSampleFormat>(frame->format);
  const bool planar = av_sample_fmt_is_planar(format);
  for (int i = 0; i < n; ++i) {
    for (uint32_t c = 0; c < channels; ++c) {
      const uint32_t src = c < have ? c : have - 1;
      const int index = planar ? i : i * int(have) + int(src);
      const uint8_t* plane = frame->extended_data[planar ? src : 0];
      float v = 0.0f;
      switch (format) {
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP:
          v = reinterpret_cast<const float*>(plane)[index];
          break;
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P:
          v = reinterpret_cast<const int16_t*>(plane)[index] / 32768.0f;
          break;
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S32P:
          v = static_cast<float>(reinterpret_cast<const int32_t*>(plane)[index] / 2147483648.0);
          break;
        default:
          break;
      }
      out.push_back(v);
    }
  }
}

bool DecodeXma(uint32_t channels, uint32_t sample_rate, const uint8_t* data, size_t size,
               std::vector<float>& out) {
  static std::once_flag quiet;
  // Failures are reported by our caller, once per sound; the library's own lines would repeat.
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_XMA2);
  if (!codec || size < size_t(kXmaPacketSize) || channels == 0 || channels > 8) return false;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::vector<float> decoded;
  bool ok = context && packet && frame;
  if (ok) {
    av_channel_layout_default(&context->ch_layout, int(channels));
    context->sample_rate = int(sample_rate ? sample_rate : 48000);
    context->block_align = kXmaPacketSize;
    // The format block (little-endian): number of streams at 0, each of one or two channels;
    // a channel mask of 0 at 2 leaves the channels in their order; the rest is not needed.
    context->extradata =
        static_cast<uint8_t*>(av_mallocz(kXmaFormatSize + AV_INPUT_BUFFER_PADDING_SIZE));
    context->extradata_size = context->extradata ? kXmaFormatSize : 0;
    if (context->extradata) context->extradata[0] = static_cast<uint8_t>((channels + 1) / 2);
    ok = context->extradata && avcodec_open2(context, codec, nullptr) == 0;
  }
  auto drain = [&] {
    while (avcodec_receive_frame(context, frame) == 0) {
      AppendFrame(frame, channels, decoded);
      av_frame_unref(frame);
    }
  };
  for (size_t offset = 0; ok && offset + kXmaPacketSize <= size; offset += kXmaPacketSize) {
    if (av_new_packet(packet, kXmaPacketSize) != 0) break;
    std::memcpy(packet->data, data + offset, kXmaPacketSize);
    avcodec_send_packet(context, packet);
    av_packet_unref(packet);
    drain();
  }
  if (ok) {
    avcodec_send_packet(context, nullptr);
    drain();
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  if (!ok || decoded.empty()) return false;
  out.insert(out.end(), decoded.begin(), decoded.end());
  return true;
}

}  // namespace

bool DecodeAudio(Codec codec, uint32_t channels, uint32_t sample_rate, const uint8_t* data,
                 size_t size, std::vector<float>& samples) {
  if (channels == 0) return false;
  switch (codec) {
    case Codec::kPcm16BigEndian:
      return DecodePcm16(channels, data, size, samples);
    case Codec::kXma:
      return DecodeXma(channels, sample_rate, data, size, samples);
  }
  return false;
}

}  // namespace rex::audio
