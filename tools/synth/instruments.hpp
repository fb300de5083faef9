// Voices shared by the effects and the music: struck bars and bells (sums of decaying partials), water
// bubbles (a rising sine), and small struck bodies such as a wood block.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "biquad.hpp"
#include "dsp.hpp"

namespace loaf::synth {

// One decaying partial of a struck body.
struct Mode {
  double ratio;  // frequency relative to the body's fundamental (or Hz when the fundamental is 1)
  double amp;
  double tau;  // decay time constant, seconds
};

// A sum of decaying partials with a soft mallet: the attack rises over `attack` seconds. Partials above
// 0.45 of the sample rate are left out, and each stops once it has decayed by 60 dB. Each partial runs
// as a rotating phasor with a per-sample decay factor, which is exact to rounding and far cheaper than
// calling sin and exp for every sample.
inline void addStruck(Buffer& out, double rate, double start, double freq, double velocity,
                      const std::vector<Mode>& modes, double attack) {
  const long long first = std::llround(start * rate);
  const auto attackSamples = static_cast<long long>(samplesFor(attack, rate));
  const auto size = static_cast<long long>(out.size());
  double* const data = out.data();
  for (const Mode& m : modes) {
    const double f = m.ratio * freq;
    if (f >= 0.45 * rate) continue;
    const double w = kTau * f / rate;
    const double cosStep = std::cos(w);
    const double sinStep = std::sin(w);
    const double decay = std::exp(-1.0 / (m.tau * rate));
    const auto count = static_cast<long long>(samplesFor(attack + 7.0 * m.tau, rate));
    double re = 1.0;  // the phasor; its imaginary part is the partial's sine
    double im = 0.0;
    double level = velocity * m.amp;
    for (long long i = 0; i < count; ++i) {
      const long long at = first + i;
      if (at >= size) break;
      if (at >= 0) {
        const double rise =
            i < attackSamples ? riseCos(static_cast<double>(i) / static_cast<double>(attackSamples)) : 1.0;
        data[at] += level * rise * im;
      }
      const double nextRe = re * cosStep - im * sinStep;
      im = re * sinStep + im * cosStep;
      re = nextRe;
      if (i >= attackSamples) level *= decay;
    }
  }
}

// Marimba: the bar is tuned so its first overtones sit two octaves and about three octaves and a major
// third above the note; they fade much faster than the fundamental. A harder stroke is brighter.
inline std::vector<Mode> marimbaModes(double freq, double velocity) {
  const double ring = std::clamp(0.75 * std::sqrt(330.0 / freq), 0.28, 1.1);
  const double bright = 0.55 + 0.45 * std::clamp(velocity, 0.0, 1.0);
  return {{1.0, 1.0, ring}, {3.99, 0.22 * bright, ring * 0.22}, {9.9, 0.06 * bright, ring * 0.08}};
}

inline void addMarimba(Buffer& out, double rate, double start, double freq, double velocity) {
  addStruck(out, rate, start, freq, velocity, marimbaModes(freq, velocity), 0.0025);
}

// A soft bell (celesta-like): nearly harmonic, round, with a long ring on the fundamental.
inline void addBell(Buffer& out, double rate, double start, double freq, double velocity) {
  static const std::vector<Mode> kModes = {
      {1.0, 1.0, 0.9}, {2.0, 0.38, 0.45}, {3.01, 0.16, 0.25}, {4.13, 0.07, 0.14}, {5.4, 0.03, 0.08}};
  addStruck(out, rate, start, freq, velocity, kModes, 0.003);
}

// A sine gliding in pitch, freq(t) Hz, with its overtones (the amplitudes of its 2nd, 3rd ... harmonics),
// under env(t), added for `length` seconds from `start`: a bloop, a plop, a boing, a knock.
template <class Freq, class Env>
void addGlide(Buffer& out, double rate, double start, double length, Freq freq, Env env,
              std::initializer_list<double> overtones = {}) {
  addEvent(out, rate, start, length, [&, ph = Phasor()](double t) mutable {
    const double p = ph.tick(freq(t), rate);
    double tone = sine(p);
    double harmonic = 2.0;
    for (const double a : overtones) {
      tone += a * sine(harmonic * p);
      harmonic += 1.0;
    }
    return env(t) * tone;
  });
}

// An air bubble in water: a sine whose pitch rises as the bubble nears the surface, settling at
// (1 + rise) times its starting pitch while it fades.
inline void addBubble(Buffer& out, double rate, double start, double freq, double amp, double tau,
                      double rise) {
  addGlide(
      out, rate, start, 6.0 * tau, [&](double t) { return freq * (1.0 + rise * (1.0 - std::exp(-t / tau))); },
      [&](double t) { return amp * strike(t, 0.0015, tau); });
}

// Something soft giving way (dough under the press, dough landing on the belt): noise through a band
// whose centre falls from `low` + `drop` Hz towards `low` (time constant `fall`) from `at` seconds on,
// swelling in over `rise` and dying away with time constant `tau`. Fed one sample of noise at a time.
struct Squish {
  double rate = 0.0;
  double at = 0.0;
  double low = 0.0;
  double drop = 0.0;
  double fall = 1.0;
  double q = 1.0;
  double rise = 0.01;
  double tau = 0.1;
  Biquad band{};

  double process(double t, double noise, double gain) {
    const double ts = t - at;
    band.set(bandPass(rate, low + drop * std::exp(-std::max(0.0, ts) / fall), q));
    const double env = ts > 0.0 ? riseCos(ts / rise) * std::exp(-ts / tau) : 0.0;
    return gain * env * band.process(noise);
  }
};

}  // namespace loaf::synth
