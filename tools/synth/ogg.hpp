// Writing Ogg Vorbis files (mono), the game's sounds: as WAV they would be most of its download. And
// reading them back, to measure what the game plays.
#pragma once

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "loudness.hpp"
#include "wav.hpp"

namespace loaf::synth {

// The samples as one Vorbis stream at `quality` (-0.1 to 1; 0.4 keeps a soft tune clean at a tenth of
// its WAV, and the effects at a sixth). Empty when the encoder refuses the rate or the quality.
inline std::vector<std::uint8_t> encodeOgg(std::span<const std::int16_t> samples, int rate,
                                           float quality = 0.4f) {
  std::vector<std::uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "loaf_synth");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // A fixed serial number, so the same samples always make the same file.
  ogg_stream_init(&os, 0x4c4f4146);
  auto put = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) put(page);

  constexpr std::size_t kChunk = 4096;
  bool done = false;
  for (std::size_t at = 0; !done;) {
    const std::size_t n = std::min(kChunk, samples.size() - at);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (std::size_t i = 0; i < n; ++i) buffer[0][i] = samples[at + i] / 32768.0f;
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      at += n;
    } else {
      // The end of the stream.
      vorbis_analysis_wrote(&vd, 0);
      done = true;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) put(page);
      }
    }
  }
  while (ogg_stream_flush(&os, &page) != 0) put(page);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// The samples of an Ogg Vorbis file, as the game's mixer would decode them (16-bit, interleaved).
inline std::optional<WavData> decodeOgg(std::span<const std::uint8_t> bytes, std::string* error = nullptr) {
  struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
  } reader{bytes};
  ov_callbacks io{};
  io.read_func = [](void* out, std::size_t size, std::size_t count, void* self) -> std::size_t {
    auto& r = *static_cast<Reader*>(self);
    const std::size_t n = std::min(size * count, r.bytes.size() - r.at);
    // An empty file has no data pointer at all: nothing to copy.
    if (n > 0) std::memcpy(out, r.bytes.data() + r.at, n);
    r.at += n;
    return size ? n / size : 0;
  };
  OggVorbis_File vf;
  if (ov_open_callbacks(&reader, &vf, nullptr, 0, io) != 0) {
    if (error) *error = "not an Ogg Vorbis file";
    return std::nullopt;
  }
  const vorbis_info* info = ov_info(&vf, -1);
  WavData wav;
  wav.rate = static_cast<int>(info->rate);
  wav.channels = info->channels;
  char buffer[8192];
  int section = 0;
  for (;;) {
    const long n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section);
    if (n == 0) break;
    if (n < 0) {
      ov_clear(&vf);
      if (error) *error = "a damaged stream";
      return std::nullopt;
    }
    for (long i = 0; i + 1 < n; i += 2) {
      wav.samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(
          static_cast<unsigned char>(buffer[i]) | (static_cast<unsigned char>(buffer[i + 1]) << 8))));
    }
  }
  ov_clear(&vf);
  return wav;
}

// Samples of silence before a one-shot in its file: 12 ms at the effects' rate.
inline constexpr std::size_t kLeadIn = 256;

// A sound as the game's Ogg file: a one-shot led in by a short silence, so that the codec's ringing
// before an attack falls there and not on the first sample the game plays; and the whole scaled so that
// it decodes at the loudness it was made at (the codec takes a little off what it cannot keep, most of
// all from bright and noisy sounds), a few rounds until it is within a twentieth of a unit.
inline std::vector<std::uint8_t> encodeSound(std::span<const std::int16_t> pcm, double rate, bool loop,
                                             float quality) {
  const std::size_t leadIn = loop ? 0 : kLeadIn;
  auto clipOf = [rate](std::span<const std::int16_t> s) {
    std::vector<double> unit(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) unit[i] = s[i] / 32768.0;
    return measureClip({unit}, rate);
  };
  const double made = clipOf(pcm).lufs;
  std::vector<std::int16_t> source(leadIn, 0);
  source.insert(source.end(), pcm.begin(), pcm.end());
  double gainDb = 0.0;
  std::vector<std::uint8_t> bytes = encodeOgg(source, static_cast<int>(rate), quality);
  std::vector<std::uint8_t> best = bytes;
  double bestMiss = 1e9;
  for (int round = 0; round < 8 && !bytes.empty(); ++round) {
    const auto decoded = decodeOgg(bytes);
    if (!decoded || decoded->samples.size() < source.size()) break;
    // The sound itself, after its lead-in: a short one is measured over its whole length.
    const ClipStats played = clipOf(std::span(decoded->samples).subspan(leadIn, pcm.size()));
    const double miss = made - played.lufs;
    if (std::fabs(miss) < bestMiss) {
      bestMiss = std::fabs(miss);
      best = bytes;
    }
    // Made up, but never so far that a peak comes near full scale.
    const double step = std::min(miss, -0.5 - played.peakDbfs);
    if (std::fabs(miss) < 0.05 || std::fabs(step) < 0.01) break;
    gainDb += step;
    const double gain = std::pow(10.0, gainDb / 20.0);
    std::vector<std::int16_t> scaled(source.size());
    for (std::size_t i = 0; i < source.size(); ++i)
      scaled[i] = static_cast<std::int16_t>(std::clamp(std::round(source[i] * gain), -32768.0, 32767.0));
    bytes = encodeOgg(scaled, static_cast<int>(rate), quality);
  }
  return best;
}

}  // namespace loaf::synth
