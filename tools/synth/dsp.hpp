// The synthesizer's building blocks: a seeded random source, band-limited oscillators, envelopes, simple
// filters, a small reverb, and helpers that place sound events in a buffer and render loops as streams.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#include "biquad.hpp"

namespace loaf::synth {

using Buffer = std::vector<double>;

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTau = 2.0 * std::numbers::pi;

// splitmix64: every sound owns one, seeded with a fixed number, so each render gives the same bytes.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
  double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  double bipolar() { return 2.0 * uniform() - 1.0; }
  // Log-uniform, for frequencies and times.
  double logRange(double lo, double hi) { return lo * std::pow(hi / lo, uniform()); }

 private:
  std::uint64_t state_;
};

inline double midiToHz(double midi) {
  return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}
inline double dbToGain(double db) {
  return std::pow(10.0, db / 20.0);
}
inline std::size_t samplesFor(double seconds, double rate) {
  return static_cast<std::size_t>(std::lround(seconds * rate));
}

// A frequency nudged to a whole number of cycles in `period` seconds, so a looped tone joins itself.
inline double loopFrequency(double freq, double period) {
  return std::max(1.0, std::round(freq * period)) / period;
}

// ---- shapes and envelopes -------------------------------------------------------------------------

inline double clamp01(double x) {
  return std::clamp(x, 0.0, 1.0);
}
// 0 -> 0 and 1 -> 1 with zero slope at both ends: a click-free rise.
inline double riseCos(double x) {
  return 0.5 - 0.5 * std::cos(kPi * clamp01(x));
}

// A struck sound: smooth rise over `attack` seconds, then exponential decay with time constant `tau`.
inline double strike(double t, double attack, double tau) {
  if (t < 0.0) return 0.0;
  if (t < attack) return riseCos(t / attack);
  return std::exp(-(t - attack) / tau);
}

// A breath over x from 0 to 1: silent at both ends, its peak early when `lean` is below 1, fuller in the
// middle the lower `power` is (a whoosh, a swish, a knife's stroke).
inline double arch(double x, double lean, double power) {
  return std::pow(std::sin(kPi * std::pow(x, lean)), power);
}

// A held sound without a strike: it swells in over `attack` seconds, holds, and from `releaseAt` on fades
// out over `release` seconds.
inline double fadeInOut(double t, double attack, double releaseAt, double release) {
  return riseCos(t / attack) * (1.0 - riseCos((t - releaseAt) / release));
}

// A held sound. `decay` is the time constant from full level down to `sustain`; after `gate` seconds the
// level falls smoothly to zero over `release` seconds.
struct Adsr {
  double attack = 0.01;
  double decay = 0.1;
  double sustain = 0.7;
  double release = 0.1;

  double held(double t) const {
    if (t < 0.0) return 0.0;
    if (t < attack) return riseCos(t / attack);
    return sustain + (1.0 - sustain) * std::exp(-(t - attack) / decay);
  }
  double at(double t, double gate) const {
    if (t < gate) return held(t);
    return held(gate) * (1.0 - riseCos((t - gate) / release));
  }
  double length(double gate) const { return gate + release; }
};

// ---- oscillators --------------------------------------------------------------------------------

// Keeps a phase in [0, 1) that advances by freq / rate per sample; glides are just changing freq.
class Phasor {
 public:
  explicit Phasor(double phase = 0.0) : phase_(phase) {}
  double tick(double freq, double rate) {
    const double p = phase_;
    phase_ += freq / rate;
    phase_ -= std::floor(phase_);
    return p;
  }

 private:
  double phase_;
};

inline double sine(double phase) {
  return std::sin(kTau * phase);
}

// Sum of the harmonics k = 1, 2, ... of `freq` with amplitude amp(k), stopping at `ceiling` Hz and always
// below 0.45 of the sample rate: band-limited by construction, so nothing aliases.
template <class AmpFn>
double harmonics(double phase, double freq, double rate, double ceiling, AmpFn amp) {
  const double top = std::min(ceiling, 0.45 * rate);
  const int count = std::max(1, static_cast<int>(top / std::max(freq, 1.0)));
  const double theta = kTau * phase;
  const double twoCos = 2.0 * std::cos(theta);
  double prev = 0.0;
  double cur = std::sin(theta);
  double sum = amp(1) * cur;
  for (int k = 2; k <= count; ++k) {
    const double next = twoCos * cur - prev;
    prev = cur;
    cur = next;
    sum += amp(k) * cur;
  }
  return sum;
}

// Sawtooth-like: harmonics fall as 1/k^rolloff (rolloff 1 is a true sawtooth, more is mellower).
inline double softSaw(double phase, double freq, double rate, double ceiling, double rolloff = 1.0) {
  return harmonics(phase, freq, rate, ceiling, [rolloff](int k) { return std::pow(k, -rolloff); });
}
// Square-like: odd harmonics only.
inline double softSquare(double phase, double freq, double rate, double ceiling, double rolloff = 1.0) {
  return harmonics(phase, freq, rate, ceiling,
                   [rolloff](int k) { return (k % 2) ? std::pow(k, -rolloff) : 0.0; });
}
inline double softTriangle(double phase, double freq, double rate, double ceiling) {
  return harmonics(phase, freq, rate, ceiling, [](int k) {
    if (k % 2 == 0) return 0.0;
    const double a = 1.0 / (static_cast<double>(k) * k);
    return ((k / 2) % 2) ? -a : a;
  });
}

// ---- filters ------------------------------------------------------------------------------------

class OnePoleLowPass {
 public:
  OnePoleLowPass() = default;
  OnePoleLowPass(double rate, double cutoff) { setCutoff(rate, cutoff); }
  void setCutoff(double rate, double cutoff) { a_ = 1.0 - std::exp(-kTau * cutoff / rate); }
  double process(double x) { return y_ += a_ * (x - y_); }

 private:
  double a_ = 1.0;
  double y_ = 0.0;
};

class OnePoleHighPass {
 public:
  OnePoleHighPass() = default;
  OnePoleHighPass(double rate, double cutoff) : lp_(rate, cutoff) {}
  double process(double x) { return x - lp_.process(x); }

 private:
  OnePoleLowPass lp_;
};

// A small Schroeder-Moorer room: four damped feedback combs in parallel, then two all-pass diffusers.
// Returns the wet signal only.
class Reverb {
 public:
  Reverb(double rate, double decaySeconds, double dampingHz) {
    static constexpr std::array<double, 4> kCombMs = {29.7, 37.1, 41.1, 43.7};
    static constexpr std::array<double, 2> kAllPassMs = {5.0, 1.7};
    for (std::size_t i = 0; i < kCombMs.size(); ++i) {
      combs_[i].line.assign(samplesFor(kCombMs[i] / 1000.0, rate), 0.0);
      combs_[i].feedback = std::pow(10.0, -3.0 * (kCombMs[i] / 1000.0) / decaySeconds);
      combs_[i].damp.setCutoff(rate, dampingHz);
    }
    for (std::size_t i = 0; i < kAllPassMs.size(); ++i) {
      allPasses_[i].line.assign(samplesFor(kAllPassMs[i] / 1000.0, rate), 0.0);
    }
  }

  double process(double x) {
    double sum = 0.0;
    for (auto& c : combs_) {
      const double out = c.line[c.at];
      c.line[c.at] = x + c.feedback * c.damp.process(out);
      c.at = (c.at + 1) % c.line.size();
      sum += out;
    }
    double y = sum * 0.25;
    for (auto& a : allPasses_) {
      const double delayed = a.line[a.at];
      const double v = y + 0.5 * delayed;
      a.line[a.at] = v;
      a.at = (a.at + 1) % a.line.size();
      y = delayed - 0.5 * v;
    }
    return y;
  }

 private:
  struct Comb {
    Buffer line;
    std::size_t at = 0;
    double feedback = 0.0;
    OnePoleLowPass damp;
  };
  struct AllPass {
    Buffer line;
    std::size_t at = 0;
  };
  std::array<Comb, 4> combs_;
  std::array<AllPass, 2> allPasses_;
};

// ---- placing and finishing ----------------------------------------------------------------------

// Adds f(t) for t in [0, length) seconds starting `start` seconds into `out`; whatever falls outside
// the buffer is cut. f is called once per sample in order, so it may keep state (phases, filters).
template <class F>
void addEvent(Buffer& out, double rate, double start, double length, F&& f) {
  const auto n = static_cast<long long>(out.size());
  const long long first = std::llround(start * rate);
  const auto count = static_cast<long long>(std::ceil(length * rate));
  for (long long i = 0; i < count; ++i) {
    const long long at = first + i;
    const double v = f(static_cast<double>(i) / rate);
    if (at >= 0 && at < n) out[static_cast<std::size_t>(at)] += v;
  }
}

// Loops are rendered as a stream: the same period played `periods` times back to back, with time,
// oscillator phases and filter memories running on across the joins, and every event of a period
// starting inside that period (it may ring on into the next). Once the first period has filled the
// filters and the ringing, each further period repeats exactly, so any later period, played round and
// round, sounds just like the stream going on: that period is the loop, and it has no seam.
inline constexpr int kStreamPeriods = 2;

// Where an event `offset` seconds into a period starts in period p; offsets are kept inside the period.
inline double inPeriod(int p, double period, double offset) {
  return p * period + std::clamp(offset, 0.0, std::nextafter(period, 0.0));
}

inline Buffer lastPeriod(const Buffer& stream, std::size_t n) {
  return Buffer(stream.end() - static_cast<std::ptrdiff_t>(std::min(n, stream.size())), stream.end());
}

// Smooth fades at both ends; the first and last samples become exactly zero.
inline void fadeEdges(Buffer& b, double rate, double fadeInSeconds, double fadeOutSeconds) {
  const std::size_t n = b.size();
  if (n == 0) return;
  const std::size_t in = std::min(n, samplesFor(fadeInSeconds, rate) + 1);
  const std::size_t out = std::min(n, samplesFor(fadeOutSeconds, rate) + 1);
  for (std::size_t i = 0; i < in; ++i) b[i] *= riseCos(static_cast<double>(i) / static_cast<double>(in));
  for (std::size_t i = 0; i < out; ++i) {
    b[n - 1 - i] *= riseCos(static_cast<double>(i) / static_cast<double>(out));
  }
}

inline double peakOf(const Buffer& b) {
  double p = 0.0;
  for (const double v : b) p = std::max(p, std::abs(v));
  return p;
}

inline void scale(Buffer& b, double gain) {
  for (double& v : b) v *= gain;
}

}  // namespace loaf::synth
