// Measurements of a finished clip: sample peak, integrated loudness (ITU-R BS.1770: K-weighting, 400 ms
// blocks overlapping by 75 %, absolute gate at -70 LUFS, relative gate 10 LU below the absolute-gated
// level), DC offset and the sample-to-sample jumps that would be heard as clicks.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <vector>

#include "biquad.hpp"

namespace loaf::synth {

struct KWeighting {
  BiquadCoefficients shelf;     // stage 1: the head's high-frequency boost, +4 dB above about 1.7 kHz
  BiquadCoefficients highPass;  // stage 2: the revised low-frequency B-curve
};

// The two stages derived from their analogue prototypes, so any sample rate gets the same curve that the
// recommendation tabulates for 48 kHz.
inline KWeighting kWeighting(double rate) {
  KWeighting k;
  {
    const double f0 = 1681.974450955533;
    const double gainDb = 3.999843853973347;
    const double q = 0.7071752369554196;
    const double kk = std::tan(std::numbers::pi * f0 / rate);
    const double vh = std::pow(10.0, gainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + kk / q + kk * kk;
    k.shelf = {(vh + vb * kk / q + kk * kk) / a0, 2.0 * (kk * kk - vh) / a0,
               (vh - vb * kk / q + kk * kk) / a0, 2.0 * (kk * kk - 1.0) / a0, (1.0 - kk / q + kk * kk) / a0};
  }
  {
    const double f0 = 38.13547087602444;
    const double q = 0.5003270373238773;
    const double kk = std::tan(std::numbers::pi * f0 / rate);
    const double a0 = 1.0 + kk / q + kk * kk;
    k.highPass = {1.0, -2.0, 1.0, 2.0 * (kk * kk - 1.0) / a0, (1.0 - kk / q + kk * kk) / a0};
  }
  return k;
}

inline constexpr double kSilenceLufs = -std::numeric_limits<double>::infinity();

// channels[c][i] in full-scale units (1.0 = 0 dBFS). Channels are weighted 1.0 (left, right, centre).
// A clip shorter than one 400 ms block is measured over its whole length, ungated.
inline double integratedLoudness(const std::vector<std::vector<double>>& channels, double rate) {
  if (channels.empty()) return kSilenceLufs;
  const std::size_t n = channels.front().size();
  std::vector<double> power(n, 0.0);  // K-weighted squares summed over channels
  const KWeighting k = kWeighting(rate);
  for (const auto& ch : channels) {
    Biquad s1(k.shelf);
    Biquad s2(k.highPass);
    for (std::size_t i = 0; i < n; ++i) {
      const double z = s2.process(s1.process(ch[i]));
      power[i] += z * z;
    }
  }
  auto toLufs = [](double meanSquare) {
    return meanSquare > 0.0 ? -0.691 + 10.0 * std::log10(meanSquare) : kSilenceLufs;
  };
  const auto block = static_cast<std::size_t>(std::lround(0.4 * rate));
  const auto step = static_cast<std::size_t>(std::lround(0.1 * rate));
  if (n == 0) return kSilenceLufs;
  if (n < block) {
    double sum = 0.0;
    for (const double p : power) sum += p;
    return toLufs(sum / static_cast<double>(n));
  }
  std::vector<double> prefix(n + 1, 0.0);
  for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + power[i];
  std::vector<double> blocks;
  for (std::size_t start = 0; start + block <= n; start += step) {
    blocks.push_back((prefix[start + block] - prefix[start]) / static_cast<double>(block));
  }
  auto gatedMean = [&](double thresholdLufs) {
    double sum = 0.0;
    std::size_t count = 0;
    for (const double b : blocks) {
      if (toLufs(b) > thresholdLufs) {
        sum += b;
        ++count;
      }
    }
    return count ? sum / static_cast<double>(count) : 0.0;
  };
  const double absoluteGated = gatedMean(-70.0);
  if (absoluteGated <= 0.0) return kSilenceLufs;
  return toLufs(gatedMean(std::max(-70.0, toLufs(absoluteGated) - 10.0)));
}

inline double integratedLoudness(const std::vector<double>& mono, double rate) {
  return integratedLoudness(std::vector<std::vector<double>>{mono}, rate);
}

inline double toDbfs(double amplitude) {
  return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -std::numeric_limits<double>::infinity();
}

struct ClipStats {
  double seconds = 0.0;
  double peakDbfs = 0.0;
  double lufs = 0.0;
  double dc = 0.0;         // mean sample value, full-scale units
  double startJump = 0.0;  // |first sample|: the step from silence when playback starts
  double endJump = 0.0;    // |last sample|: the step into silence when playback ends
  double seamJump = 0.0;   // |first - last|: the step when the clip loops
  double maxJump = 0.0;    // largest step between neighbouring samples inside the clip, for comparison
  double rmsJump = 0.0;    // typical step between neighbouring samples: a seam well within it is not heard
};

inline ClipStats measureClip(const std::vector<std::vector<double>>& channels, double rate) {
  ClipStats s;
  if (channels.empty() || channels.front().empty()) {
    s.peakDbfs = s.lufs = kSilenceLufs;
    return s;
  }
  const std::size_t n = channels.front().size();
  s.seconds = static_cast<double>(n) / rate;
  double peak = 0.0;
  double sum = 0.0;
  double stepSquares = 0.0;
  for (const auto& ch : channels) {
    for (std::size_t i = 0; i < n; ++i) {
      peak = std::max(peak, std::abs(ch[i]));
      sum += ch[i];
      if (i > 0) {
        const double step = std::abs(ch[i] - ch[i - 1]);
        s.maxJump = std::max(s.maxJump, step);
        stepSquares += step * step;
      }
    }
    s.startJump = std::max(s.startJump, std::abs(ch.front()));
    s.endJump = std::max(s.endJump, std::abs(ch.back()));
    s.seamJump = std::max(s.seamJump, std::abs(ch.front() - ch.back()));
  }
  s.peakDbfs = toDbfs(peak);
  s.dc = sum / static_cast<double>(n * channels.size());
  if (n > 1) s.rmsJump = std::sqrt(stepSquares / static_cast<double>((n - 1) * channels.size()));
  s.lufs = integratedLoudness(channels, rate);
  return s;
}

}  // namespace loaf::synth
