// Writing Ogg Vorbis files (mono), for the long tune: a WAV of it would be most of the game's download.
#pragma once

#include <vorbis/vorbisenc.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace loaf::synth {

// The samples as one Vorbis stream at `quality` (-0.1 to 1; 0.4 keeps a soft tune clean at a tenth of
// its WAV). Empty when the encoder refuses the rate or the quality.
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

}  // namespace loaf::synth
