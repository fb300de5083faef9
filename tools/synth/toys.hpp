// The sounds of what answers a touch: the toys' voices (a boing, a squeak, a honk, a toot, a boop, a
// tweet, a swish of wings, a wink's ping), the soft "not yet" of a control that is not live, and the plop
// of a good drop. All short one-shots, rendered at 22050 Hz before levelling like the other effects.
#pragma once

#include <cmath>
#include <cstddef>

#include "biquad.hpp"
#include "dsp.hpp"
#include "effects.hpp"
#include "instruments.hpp"

namespace loaf::synth {

// A spring toy: a round tone that drops from a twang into a wobbling boing.
inline Buffer toyBoing() {
  const double rate = kEffectRate;
  Buffer out(samplesFor(0.45, rate), 0.0);
  addGlide(
      out, rate, 0.0, 0.45,
      [](double t) {
        const double wobble = 1.0 + 0.14 * std::sin(kTau * 13.0 * t) * std::exp(-t / 0.22);
        return 210.0 * (1.0 + 0.6 * std::exp(-t / 0.05)) * wobble;
      },
      [](double t) { return strike(t, 0.004, 0.14); }, {0.3, 0.08});
  return out;
}

// A rubber toy squeezed: a reedy squeak that climbs and falls back.
inline Buffer toySqueak() {
  const double rate = kEffectRate;
  const double length = 0.26;
  Buffer out(samplesFor(length, rate), 0.0);
  Phasor ph;
  Rng noise(0x5C3E);
  Biquad reed(bandPass(rate, 1900.0, 2.5));
  Biquad soften(lowPass(rate, 5000.0, 0.7));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double x = t / length;
    const double f = 1150.0 + 650.0 * std::sin(kPi * std::pow(x, 0.7));
    const double env = fadeInOut(t, 0.025, length - 0.08, 0.08);
    const double tone = softSquare(ph.tick(f, rate), f, rate, 6000.0, 1.6);
    out[i] = soften.process(env * (0.6 * tone + 0.5 * reed.process(tone) + 0.03 * noise.bipolar()));
  }
  return out;
}

// A bulb horn: a bright, buzzing honk that swells a little as it is squeezed.
inline Buffer toyHonk() {
  const double rate = kEffectRate;
  const double length = 0.45;
  Buffer out(samplesFor(length, rate), 0.0);
  Phasor a;
  Phasor b;
  Biquad horn(bandPass(rate, 900.0, 1.2));
  Biquad soften(lowPass(rate, 3800.0, 0.7));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double f = 300.0 * (1.0 + 0.04 * riseCos(t / 0.12));
    const double env = fadeInOut(t, 0.02, length - 0.09, 0.09) * (0.85 + 0.15 * riseCos(t / 0.2));
    const double tone = softSaw(a.tick(f, rate), f, rate, 6000.0, 0.9) +
                        0.6 * softSaw(b.tick(f * 1.26, rate), f * 1.26, rate, 6000.0, 1.0);
    out[i] = soften.process(env * (0.35 * tone + 0.9 * horn.process(tone)));
  }
  return out;
}

// A toy trumpet's toot: a round, hollow note with a little vibrato.
inline Buffer toyToot() {
  const double rate = kEffectRate;
  const double length = 0.4;
  Buffer out(samplesFor(length, rate), 0.0);
  Phasor ph;
  Biquad soften(lowPass(rate, 2600.0, 0.7));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double f = midiToHz(74.0) * (1.0 + 0.012 * std::sin(kTau * 6.0 * t) * riseCos(t / 0.15));
    const double env = fadeInOut(t, 0.03, length - 0.1, 0.1);
    out[i] = soften.process(env * (softSquare(ph.tick(f, rate), f, rate, 5000.0, 1.8)));
  }
  return out;
}

// A nose booped: a soft round "boop" that falls a little.
inline Buffer toyBoop() {
  const double rate = kEffectRate;
  Buffer out(samplesFor(0.2, rate), 0.0);
  addGlide(
      out, rate, 0.0, 0.2, [](double t) { return 520.0 + 260.0 * std::exp(-t / 0.03); },
      [](double t) { return riseCos(t / 0.008) * std::exp(-std::max(0.0, t - 0.04) / 0.05); }, {0.1});
  return out;
}

// A little bird: two quick chirps that sweep up.
inline Buffer toyTweet() {
  const double rate = kEffectRate;
  Buffer out(samplesFor(0.42, rate), 0.0);
  for (const double at : {0.0, 0.19}) {
    addGlide(
        out, rate, at, 0.15,
        [](double t) { return 2300.0 + 1900.0 * riseCos(t / 0.09) - 500.0 * riseCos((t - 0.09) / 0.05); },
        [](double t) { return (0.75 + 0.25 * std::sin(kTau * 45.0 * t)) * fadeInOut(t, 0.01, 0.1, 0.05); });
  }
  return out;
}

// Wings or a quick turn: a breathy swish that flutters.
inline Buffer toySwish() {
  const double rate = kEffectRate;
  Buffer out(samplesFor(0.36, rate), 0.0);
  Rng noise(0x5F15);
  Biquad band;
  Biquad soften(lowPass(rate, 4200.0, 0.7));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double x = static_cast<double>(i) / static_cast<double>(out.size());
    const double env = arch(x, 0.6, 2.0);
    const double flutter = 0.6 + 0.4 * std::sin(kTau * 16.0 * t);
    band.set(bandPass(rate, 700.0 + 1800.0 * env, 1.3));
    out[i] = env * flutter * soften.process(band.process(noise.bipolar()));
  }
  return out;
}

// A wink: a bright little ping with a glint above it.
inline Buffer toyWink() {
  const double rate = kEffectRate;
  Buffer out(samplesFor(0.32, rate), 0.0);
  addBell(out, rate, 0.0, midiToHz(91.0), 0.8);
  addBell(out, rate, 0.05, midiToHz(96.0), 0.4);
  return out;
}

// "Not yet": two soft, low wooden knocks, the second a step lower, like a gentle "uh-uh".
inline Buffer notYet() {
  const double rate = kEffectRate;
  Buffer out(samplesFor(0.3, rate), 0.0);
  addStruck(out, rate, 0.0, midiToHz(64.0), 0.8, {{1.0, 1.0, 0.05}, {2.0, 0.12, 0.02}}, 0.004);
  addStruck(out, rate, 0.13, midiToHz(60.0), 0.75, {{1.0, 1.0, 0.055}, {2.0, 0.1, 0.02}}, 0.004);
  Biquad soften(lowPass(rate, 1800.0, 0.7));
  for (double& v : out) v = soften.process(v);
  return out;
}

// A good drop: a happy plop that springs up, with a spark on top.
inline Buffer plop() {
  const double rate = kEffectRate;
  Buffer out(samplesFor(0.26, rate), 0.0);
  addGlide(
      out, rate, 0.0, 0.26, [](double t) { return 260.0 + 520.0 * (1.0 - std::exp(-t / 0.025)); },
      [](double t) { return strike(t, 0.003, 0.05); }, {0.15});
  addBell(out, rate, 0.035, midiToHz(88.0), 0.25);
  return out;
}

}  // namespace loaf::synth
