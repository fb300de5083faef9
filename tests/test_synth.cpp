// The sound synthesizer: WAV files, the loudness meter, the finished sounds and the Ogg files the game
// ships.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../tools/synth/catalog.hpp"
#include "../tools/synth/loudness.hpp"
#include "../tools/synth/ogg.hpp"
#include "../tools/synth/wav.hpp"

namespace loaf::synth {
namespace {

std::vector<double> tone(double rate, double seconds, double amplitude, double freq = 997.0) {
  std::vector<double> out(samplesFor(seconds, rate));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = amplitude * std::sin(kTau * freq * i / rate);
  return out;
}

std::vector<double> joined(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// ---- WAV ----------------------------------------------------------------------------------------

TEST(Wav, RoundTripKeepsRateAndEverySample) {
  const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 1234, -4321};
  const auto bytes = encodeWav(samples, 22050);
  ASSERT_EQ(bytes.size(), 44u + 2 * samples.size());
  std::string error;
  const auto wav = decodeWav(bytes, &error);
  ASSERT_TRUE(wav) << error;
  EXPECT_EQ(wav->rate, 22050);
  EXPECT_EQ(wav->channels, 1);
  EXPECT_EQ(wav->samples, samples);
}

TEST(Wav, HeaderDescribesMono16BitPcm) {
  const std::vector<std::int16_t> samples(100, 7);
  const auto b = encodeWav(samples, 32000);
  auto u16 = [&](std::size_t at) { return b[at] | (b[at + 1] << 8); };
  auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | (u16(at + 2) << 16)); };
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(u32(4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1);       // PCM
  EXPECT_EQ(u16(22), 1);       // mono
  EXPECT_EQ(u32(24), 32000u);  // sample rate
  EXPECT_EQ(u32(28), 64000u);  // bytes per second
  EXPECT_EQ(u16(32), 2);       // bytes per frame
  EXPECT_EQ(u16(34), 16);      // bits per sample
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(u32(40), 200u);
}

TEST(Wav, SkipsUnknownChunksIncludingOddSizedOnes) {
  const std::vector<std::int16_t> samples = {5, -6, 7};
  auto b = encodeWav(samples, 22050);
  // Put a 3-byte LIST chunk (padded to 4) between fmt and data, as some editors write.
  const std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  b.insert(b.begin() + 36, list.begin(), list.end());
  put32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
  const auto wav = decodeWav(b);
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->samples, samples);
}

TEST(Wav, RejectsWhatItCannotRead) {
  const auto good = encodeWav(std::vector<std::int16_t>(10, 1), 22050);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"not RIFF", std::vector<std::uint8_t>(good.begin() + 4, good.end())});
  cases.push_back({"truncated data", std::vector<std::uint8_t>(good.begin(), good.end() - 3)});
  auto eightBit = good;
  eightBit[34] = 8;
  cases.push_back({"8-bit samples", eightBit});
  auto floats = good;
  floats[20] = 3;
  cases.push_back({"float samples", floats});
  cases.push_back({"header only, no data", std::vector<std::uint8_t>(good.begin(), good.begin() + 36)});
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(decodeWav(c.bytes, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

// ---- loudness -----------------------------------------------------------------------------------

TEST(Loudness, KWeightingAt48kHzMatchesThePublishedCoefficients) {
  const KWeighting k = kWeighting(48000.0);
  EXPECT_NEAR(k.shelf.b0, 1.53512485958697, 1e-9);
  EXPECT_NEAR(k.shelf.b1, -2.69169618940638, 1e-9);
  EXPECT_NEAR(k.shelf.b2, 1.19839281085285, 1e-9);
  EXPECT_NEAR(k.shelf.a1, -1.69065929318241, 1e-9);
  EXPECT_NEAR(k.shelf.a2, 0.73248077421585, 1e-9);
  EXPECT_NEAR(k.highPass.a1, -1.99004745483398, 1e-9);
  EXPECT_NEAR(k.highPass.a2, 0.99007225036621, 1e-9);
}

// A full-scale 997 Hz sine in one channel reads -3.01 LUFS; the meter must hold at our sample rates.
TEST(Loudness, SineReadsItsKnownLevelAtEveryRate) {
  for (const double rate : {22050.0, 32000.0, 48000.0}) {
    for (const double amplitude : {1.0, 0.1}) {
      const double expected = -3.01 + 20.0 * std::log10(amplitude);
      EXPECT_NEAR(integratedLoudness(tone(rate, 3.0, amplitude), rate), expected, 0.05)
          << rate << " Hz, amplitude " << amplitude;
    }
  }
}

TEST(Loudness, ClipShorterThanABlockIsMeasuredWhole) {
  const double rate = 22050.0;
  EXPECT_NEAR(integratedLoudness(tone(rate, 0.2, 0.5), rate), -3.01 - 6.02, 0.1);
  EXPECT_EQ(integratedLoudness(std::vector<double>(1000, 0.0), rate), kSilenceLufs);
}

// Three seconds of tone followed by three seconds of something much quieter: both gates must leave the
// quiet part out, so the result stays near the tone's own level instead of dropping by about 3 LU.
TEST(Loudness, GatesLeaveQuietPassagesOut) {
  const double rate = 32000.0;
  const double loud = integratedLoudness(tone(rate, 3.0, 0.5), rate);
  struct Case {
    const char* gate;
    double quietAmplitude;
  };
  for (const Case& c : {Case{"absolute (silence)", 0.0}, Case{"relative (-40 dB)", 0.005}}) {
    const auto clip = joined(tone(rate, 3.0, 0.5), tone(rate, 3.0, c.quietAmplitude));
    EXPECT_NEAR(integratedLoudness(clip, rate), loud, 0.3) << c.gate;
  }
}

TEST(Loudness, ChannelsAddTheirPower) {
  const double rate = 48000.0;
  const auto s = tone(rate, 2.0, 0.25);
  EXPECT_NEAR(integratedLoudness({s, s}, rate), integratedLoudness(s, rate) + 3.01, 0.02);
}

// ---- the finished sounds ------------------------------------------------------------------------

std::string fileStem(std::size_t index) {
  const std::string name(catalog()[index].file);
  return name.substr(0, name.find('.'));
}

std::vector<std::size_t> indicesWhere(bool loop) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < catalog().size(); ++i) {
    if (catalog()[i].loop == loop) out.push_back(i);
  }
  return out;
}

// One render of each sound kept for the whole run; the music alone takes a while to render.
const Buffer& rendered(std::size_t index) {
  static std::map<std::size_t, Buffer> cache;
  auto it = cache.find(index);
  if (it == cache.end()) it = cache.emplace(index, rawSound(catalog()[index])).first;
  return it->second;
}

class FinishedSound : public testing::TestWithParam<std::size_t> {};

TEST_P(FinishedSound, IsDeterministicInLengthAndLevelled) {
  const SoundDef& def = catalog()[GetParam()];
  const auto pcm = renderSound(def);
  EXPECT_EQ(finish(def, rendered(GetParam())), pcm) << "a second render must give the same samples";

  const ClipStats stats = measureClip({toUnit(pcm)}, def.rate);
  const double oneSample = 1.0 / def.rate;  // lengths are rounded to whole samples
  EXPECT_GE(stats.seconds, def.minSeconds - oneSample);
  EXPECT_LE(stats.seconds, def.maxSeconds + oneSample);
  EXPECT_LT(stats.peakDbfs, -1.0);
  EXPECT_NEAR(stats.lufs, def.targetLufs, 2.0);
  EXPECT_LT(std::abs(stats.dc), 0.002);
}

INSTANTIATE_TEST_SUITE_P(Catalog, FinishedSound, testing::Range<std::size_t>(0, catalog().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return fileStem(info.param);
                         });

class OneShot : public testing::TestWithParam<std::size_t> {};

TEST_P(OneShot, StartsAndEndsOnSilence) {
  const auto pcm = finish(catalog()[GetParam()], rendered(GetParam()));
  ASSERT_FALSE(pcm.empty());
  EXPECT_EQ(pcm.front(), 0);
  EXPECT_EQ(pcm.back(), 0);
}

INSTANTIATE_TEST_SUITE_P(Catalog, OneShot, testing::ValuesIn(indicesWhere(false)),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return fileStem(info.param);
                         });

class Loop : public testing::TestWithParam<std::size_t> {};

double largestDifference(const std::vector<double>& a, std::size_t aFrom, const std::vector<double>& b,
                         std::size_t bFrom, std::size_t count) {
  double largest = 0.0;
  for (std::size_t i = 0; i < count; ++i) largest = std::max(largest, std::abs(a[aFrom + i] - b[bFrom + i]));
  return largest;
}

// The shipped loop played round and round must be the sound simply going on: in a longer stream, every
// period after the first repeats the shipped one, so the seam is no different from any other instant.
TEST_P(Loop, RepeatsExactlyWhenTheSoundGoesOn) {
  const SoundDef& def = catalog()[GetParam()];
  const Buffer& loop = rendered(GetParam());
  const Buffer longer = def.stream(kStreamPeriods + 1);
  const std::size_t n = loop.size();
  ASSERT_EQ(longer.size(), n * (kStreamPeriods + 1));
  const double tolerance = 1e-6 * peakOf(loop);
  for (std::size_t p = 1; p <= kStreamPeriods; ++p) {
    EXPECT_LE(largestDifference(longer, p * n, loop, 0, n), tolerance) << "period " << p;
  }
}

// Finishing only scales a loop: a fade or a filter would put a dip or a step at the seam.
TEST_P(Loop, FinishingOnlyScalesIt) {
  const SoundDef& def = catalog()[GetParam()];
  const Buffer& raw = rendered(GetParam());
  const auto finished = toUnit(finish(def, raw));
  ASSERT_EQ(finished.size(), raw.size());
  const double gain = peakOf(finished) / peakOf(raw);
  Buffer scaled = raw;
  scale(scaled, gain);
  EXPECT_LE(largestDifference(finished, 0, scaled, 0, raw.size()), 1.0 / 32768.0);
}

INSTANTIATE_TEST_SUITE_P(Catalog, Loop, testing::ValuesIn(indicesWhere(true)),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return fileStem(info.param);
                         });

// ---- the Ogg files ------------------------------------------------------------------------------

// What the game plays is the file as it decodes: at the loudness the sound was made at, a one-shot
// from silence to silence, a loop round and round without a step at its join, and as long as it was
// made (a one-shot a short silence longer).
class ShippedSound : public testing::TestWithParam<std::size_t> {};

TEST_P(ShippedSound, DecodesAtItsLoudnessFromSilenceOrSeamlessly) {
  const SoundDef& def = catalog()[GetParam()];
  const auto pcm = finish(def, rendered(GetParam()));
  const ClipStats made = measureClip({toUnit(pcm)}, def.rate);
  const auto bytes =
      encodeSound(pcm, def.rate, def.loop, def.targetLufs == kMusicLufs ? kMusicQuality : kEffectQuality);
  std::string error;
  const auto decoded = decodeOgg(bytes, &error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(decoded->rate, static_cast<int>(def.rate));
  ASSERT_EQ(decoded->channels, 1);
  std::vector<double> unit(decoded->samples.size());
  for (std::size_t i = 0; i < unit.size(); ++i) unit[i] = decoded->samples[i] / 32768.0;
  const ClipStats played = measureClip({unit}, def.rate);
  // The sound after its lead-in, as long as it was made: a short one is measured over its whole length.
  const std::size_t leadIn = def.loop ? 0 : kLeadIn;
  ASSERT_GE(unit.size(), leadIn + pcm.size());
  const std::vector<double> itself(unit.begin() + static_cast<std::ptrdiff_t>(leadIn),
                                   unit.begin() + static_cast<std::ptrdiff_t>(leadIn + pcm.size()));
  EXPECT_NEAR(measureClip({itself}, def.rate).lufs, made.lufs, 0.1);
  EXPECT_LT(played.peakDbfs, -0.4);
  if (def.loop) {
    EXPECT_EQ(decoded->samples.size(), pcm.size());
    EXPECT_LE(played.seamJump, played.maxJump);
  } else {
    EXPECT_EQ(decoded->samples.size(), pcm.size() + kLeadIn);
    EXPECT_LT(played.startJump, 0.002);
    EXPECT_LT(played.endJump, 0.01);
  }
}

INSTANTIATE_TEST_SUITE_P(Catalog, ShippedSound, testing::Range<std::size_t>(0, catalog().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return fileStem(info.param);
                         });

TEST(Ogg, DecodingRefusesWhatIsNotAVorbisStream) {
  const std::vector<std::uint8_t> cases[] = {
      {}, {'O', 'g', 'g', 'S'}, encodeWav(std::vector<std::int16_t>(100, 0), 22050)};
  for (const auto& bytes : cases) {
    std::string error;
    EXPECT_FALSE(decodeOgg(bytes, &error)) << bytes.size() << " bytes";
    EXPECT_FALSE(error.empty());
  }
  // Cut short, it gives what it holds or says the stream is damaged; it never reads past its end.
  auto whole = encodeOgg(std::vector<std::int16_t>(22050, 1000), 22050);
  whole.resize(whole.size() / 2);
  std::string error;
  const auto half = decodeOgg(whole, &error);
  EXPECT_TRUE(!half || half->samples.size() < 22050);
}

}  // namespace
}  // namespace loaf::synth
