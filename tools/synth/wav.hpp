// Reading and writing RIFF/WAVE files with 16-bit PCM samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace loaf::synth {

// Turns 16-bit samples into the bytes of a WAV file and back, all in memory; the last two
// functions move such bytes to and from disk. Fields are built and taken apart byte by byte, so
// the result does not depend on the machine's own byte order. Decoding walks the chunks, keeps the
// rate and channels from fmt, and returns at the first data chunk it reaches. Failures come back
// as an empty optional, with a reason if the caller passed a string for it.
struct WavData {
  int rate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;  // interleaved, channels per frame

  // Zero channels, as in a default WavData, gives 0 frames instead of a division by zero.
  std::size_t frames() const {
    return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
  }
};

namespace wav_detail {
inline void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xffu));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xffu));
}
// Low half first: 44100 (0xAC44) goes out as 44 AC 00 00.
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xffffu);
  put16(out, v >> 16);
}
inline void putTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}
// No bounds check here: the caller must know that at + 1 is inside b.
inline std::uint32_t get16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8);
}
inline std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
  return get16(b, at) | (get16(b, at + 2) << 16);
}
inline bool tagIs(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (b[at + i] != static_cast<std::uint8_t>(tag[i])) return false;
  }
  return true;
}
}  // namespace wav_detail

// The canonical 44-byte header (RIFF, fmt with PCM, data) followed by the samples, little-endian.
inline std::vector<std::uint8_t> encodeWav(std::span<const std::int16_t> samples, int rate,
                                           int channels = 1) {
  using namespace wav_detail;
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  const auto blockAlign = static_cast<std::uint32_t>(channels * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  putTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes. 100 mono
  // samples give 200 data bytes, so 236 here.
  put32(out, 36 + dataBytes);
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, static_cast<std::uint32_t>(channels));
  put32(out, static_cast<std::uint32_t>(rate));
  put32(out, static_cast<std::uint32_t>(rate) * blockAlign);
  put16(out, blockAlign);
  put16(out, 16);
  putTag(out, "data");
  put32(out, dataBytes);
  for (const std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
  return out;
}

// Accepts any chunk order and skips chunks it does not need (LIST, fact, ...). Only 16-bit integer PCM
// (plain or WAVE_FORMAT_EXTENSIBLE) is understood; anything else, or a truncated file, is an error.
inline std::optional<WavData> decodeWav(std::span<const std::uint8_t> bytes, std::string* error = nullptr) {
  using namespace wav_detail;
  auto fail = [&](const char* why) -> std::optional<WavData> {
    if (error) *error = why;
    return std::nullopt;
  };
  // The length test comes first because the tag tests read up to byte 11.
  if (bytes.size() < 12 || !tagIs(bytes, 0, "RIFF") || !tagIs(bytes, 8, "WAVE"))
    return fail("not a RIFF/WAVE file");
  WavData wav;
  bool haveFormat = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t size = get32(bytes, at + 4);
    const std::size_t body = at + 8;
    // The loop condition keeps body within the file, so this subtraction cannot wrap, whatever
    // size the chunk claims.
    if (size > bytes.size() - body) return fail("chunk runs past the end of the file");
    if (tagIs(bytes, at, "fmt ")) {
      if (size < 16) return fail("fmt chunk too short");
      std::uint32_t format = get16(bytes, body);
      // The real format code is the GUID's first two bytes, hence at least 26. A shorter chunk
      // keeps 0xfffe and is refused below.
      if (format == 0xfffeu && size >= 26) format = get16(bytes, body + 24);  // extensible: sub-format GUID
      if (format != 1) return fail("not integer PCM");
      if (get16(bytes, body + 14) != 16) return fail("not 16-bit samples");
      wav.channels = static_cast<int>(get16(bytes, body + 2));
      wav.rate = static_cast<int>(get32(bytes, body + 4));
      // Refusing zero channels also protects the remainder taken when the data chunk is trimmed.
      if (wav.channels < 1 || wav.rate < 1) return fail("bad channel count or sample rate");
      haveFormat = true;
    } else if (tagIs(bytes, at, "data")) {
      if (!haveFormat) return fail("data chunk before fmt chunk");
      const std::size_t count = size / 2;
      wav.samples.resize(count);
      for (std::size_t i = 0; i < count; ++i) {
        wav.samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(get16(bytes, body + 2 * i)));
      }
      // Drops an incomplete last frame: 7 stereo samples become 6.
      wav.samples.resize(count - count % static_cast<std::size_t>(wav.channels));
      return wav;
    }
    // A 5-byte chunk advances 8 + 5 + 1 = 14 bytes.
    at = body + size + (size & 1u);  // chunks are padded to an even length
  }
  return fail(haveFormat ? "no data chunk" : "no fmt chunk");
}

inline std::optional<std::vector<std::uint8_t>> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Stream-buffer iterators keep whitespace bytes. An empty file yields an empty vector, not
  // nullopt.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool writeBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open shows up here too, as the stream stays in its failed state.
  return static_cast<bool>(out);
}

}  // namespace loaf::synth
