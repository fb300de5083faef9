// The bakery's own one-shots, rendered at 22050 Hz before levelling like the other effects: the turn
// of a wheel, a machine waking, the oven lighting, dough landing on the belt, the bread knives, the
// bag being tied, and the bakery's cat.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "biquad.hpp"
#include "dsp.hpp"
#include "effects.hpp"
#include "instruments.hpp"

namespace loaf::synth {

// A turn-wheel given a push: a low wooden knock, then a ratchet of four clicks that slow down as the
// wheel turns, each a little lower and softer than the one before.
inline Buffer wheelClick() {
  const double rate = kEffectRate;
  Buffer out(samplesFor(0.32, rate), 0.0);
  addGlide(
      out, rate, 0.0, 0.12, [](double t) { return 170.0 + 60.0 * std::exp(-t / 0.01); },
      [](double t) { return 0.35 * strike(t, 0.003, 0.035); });
  const double at[] = {0.0, 0.05, 0.105, 0.17};
  for (int k = 0; k < 4; ++k) {
    const double pitch = 1.0 - 0.05 * k;
    const double v = 1.0 - 0.17 * k;
    addStruck(out, rate, at[k], pitch, v, {{1720.0, 0.6, 0.018}, {3480.0, 0.15, 0.006}, {940.0, 0.5, 0.026}},
              0.002);
  }
  return out;
}

// A machine's start button pressed: a round ka-chunk of the lever and a short motor whirr that winds up.
inline Buffer machineStart() {
  const double rate = kEffectRate;
  Buffer out(samplesFor(0.45, rate), 0.0);
  addStruck(out, rate, 0.0, 1.0, 1.0, {{420.0, 0.9, 0.03}, {1310.0, 0.35, 0.012}, {230.0, 0.5, 0.04}}, 0.001);
  addStruck(out, rate, 0.07, 1.0, 0.8, {{330.0, 0.9, 0.035}, {1050.0, 0.3, 0.012}, {180.0, 0.5, 0.05}},
            0.001);
  addEvent(out, rate, 0.1, 0.35,
           [&, ph = Phasor{}, soften = Biquad(lowPass(rate, 1800.0, 0.7))](double t) mutable {
             const double f = 110.0 + 160.0 * riseCos(t / 0.3);
             const double env = fadeInOut(t, 0.06, 0.2, 0.15);
             const double p = ph.tick(f, rate);
             return 0.3 * env * soften.process(softSaw(p, f, rate, 2500.0, 1.6));
           });
  return out;
}

// The oven lighting up: the igniter's tick, then a soft "whoomp" of flame as the burner catches, and the
// warm glow humming for a moment.
inline Buffer ovenLight() {
  const double rate = kEffectRate;
  const double length = 0.9;
  Buffer out(samplesFor(length, rate), 0.0);
  addStruck(out, rate, 0.0, 1.0, 0.6, {{2300.0, 1.0, 0.006}, {4100.0, 0.4, 0.003}}, 0.0005);
  Rng noise(0x0FE4);
  Biquad flame;
  Biquad soften(lowPass(rate, 3000.0, 0.7));
  Phasor glow;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double ts = t - 0.06;  // the flame catches just after the tick
    double v = 0.0;
    if (ts > 0.0) {
      const double swell = riseCos(ts / 0.1) * std::exp(-ts / 0.28);
      flame.set(lowPass(rate, 180.0 + 1300.0 * swell, 0.9));
      const double hum = fadeInOut(ts, 0.2, 0.45, 0.35);
      const double p = glow.tick(82.0, rate);
      v = 1.6 * swell * flame.process(noise.bipolar()) + 0.22 * hum * (sine(p) + 0.4 * sine(2.0 * p));
    } else {
      flame.process(noise.bipolar());
    }
    out[i] += soften.process(v);
  }
  return out;
}

// A piece of dough landing on the belt: a soft, low flump that bounces once, with a little squish.
inline Buffer doughLand() {
  const double rate = kEffectRate;
  Buffer out(samplesFor(0.35, rate), 0.0);
  Rng noise(0xD0E6);
  Phasor ph;
  Biquad knock(lowPass(rate, 320.0, 0.8));
  Squish squish{.rate = rate,
                .at = 0.02,
                .low = 380.0,
                .drop = 520.0,
                .fall = 0.08,
                .q = 2.2,
                .rise = 0.03,
                .tau = 0.07};
  Biquad soften(lowPass(rate, 2200.0, 0.7));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double f = 72.0 + 150.0 * std::exp(-t / 0.02);
    const double p = ph.tick(f, rate);
    const double flump = strike(t, 0.006, 0.07) * (sine(p) + 0.3 * sine(2.0 * p));
    const double w = noise.bipolar();
    const double thud = 1.1 * strike(t, 0.003, 0.025) * knock.process(w);
    // The little bounce as the dough settles.
    const double tb = t - 0.11;
    const double bounce = tb > 0.0 ? 0.35 * strike(tb, 0.004, 0.04) * sine(p) : 0.0;
    out[i] = soften.process(0.9 * flump + thud + squish.process(t, w, 0.7) + bounce);
  }
  return out;
}

// The bread knives going through a loaf: two quick sawing strokes, "shhk-shhk", with the crust
// crackling under the blades.
inline Buffer slicing() {
  const double rate = kEffectRate;
  const double length = 0.6;
  Buffer out(samplesFor(length, rate), 0.0);
  Rng noise(0x511C);
  Biquad blade;
  Biquad crumb(bandPass(rate, 1400.0, 1.2));
  Biquad soften(lowPass(rate, 5200.0, 0.7));
  const double strokes[][2] = {{0.0, 0.24}, {0.27, 0.26}};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    double env = 0.0;
    double along = 0.0;
    for (const auto& s : strokes) {
      const double x = (t - s[0]) / s[1];
      if (x > 0.0 && x < 1.0) {
        env = arch(x, 0.7, 1.5);
        along = x;
      }
    }
    blade.set(bandPass(rate, 2600.0 + 1400.0 * along, 1.4));
    const double w = noise.bipolar();
    out[i] = soften.process(0.9 * env * blade.process(w) + 0.5 * env * crumb.process(w));
  }
  // Crackles of crust along each stroke.
  for (const auto& s : strokes) {
    for (double t = s[0] + 0.02; t < s[0] + s[1] - 0.02; t += noise.range(0.018, 0.04)) {
      addStruck(out, rate, t, noise.range(0.8, 1.25), noise.range(0.25, 0.5),
                {{1900.0, 1.0, 0.004}, {3100.0, 0.5, 0.0025}}, 0.0004);
    }
  }
  return out;
}

// A loaf slipped into its bag and tied: a crinkly rustle of the film, then the bow pulled tight with a
// cheerful little rising "pop".
inline Buffer packing() {
  const double rate = kEffectRate;
  const double length = 0.6;
  Buffer out(samplesFor(length, rate), 0.0);
  Rng rng(0x9AC4);
  // The film crinkles: many tiny, bright crackles, thickest in the middle of the rustle.
  for (double t = 0.0; t < 0.36; t += rng.range(0.004, 0.014)) {
    const double env = std::sin(kPi * t / 0.36);
    addStruck(out, rate, t, rng.range(0.8, 1.3), env * rng.range(0.15, 0.4),
              {{3600.0, 1.0, 0.0025}, {5100.0, 0.6, 0.0015}, {2300.0, 0.4, 0.003}}, 0.0003);
  }
  Biquad air(bandPass(rate, 3000.0, 0.8));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double env = t < 0.36 ? std::pow(std::sin(kPi * t / 0.36), 2.0) : 0.0;
    out[i] += 0.25 * env * air.process(rng.bipolar());
  }
  // The bow: a bloop that springs up, and a soft bell on top.
  addGlide(
      out, rate, 0.38, 0.2, [](double t) { return 380.0 * (1.0 + 1.1 * (1.0 - std::exp(-t / 0.03))); },
      [](double t) { return 0.9 * strike(t, 0.003, 0.05); });
  addBell(out, rate, 0.42, 1568.0, 0.25);
  return out;
}

// The bakery's cat, tapped: a small, friendly "mew" that rises and falls, its vowel opening from "ee" to
// "ow" on a soft, slightly wobbling voice.
inline Buffer catMeow() {
  const double rate = kEffectRate;
  const double length = 0.5;
  Buffer out(samplesFor(length, rate), 0.0);
  Phasor voice;
  Phasor wobble;
  Biquad f1;
  Biquad f2;
  Biquad soften(lowPass(rate, 4200.0, 0.7));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double x = t / length;
    // The pitch climbs to the middle of the mew and sinks a little lower than it began.
    const double pitch = 560.0 + 300.0 * std::sin(kPi * std::min(1.0, x * 1.3)) - 80.0 * x;
    const double f = pitch * (1.0 + 0.012 * sine(wobble.tick(7.0, rate)));
    const double p = voice.tick(f, rate);
    const double src = softSaw(p, f, rate, 6000.0, 1.3);
    const double open = riseCos(std::min(1.0, x * 1.6));
    f1.set(bandPass(rate, 420.0 + 480.0 * open, 3.0));
    f2.set(bandPass(rate, 2300.0 - 1100.0 * open, 4.0));
    const double env = fadeInOut(t, 0.04, length - 0.16, 0.16);
    out[i] = soften.process(env * (f1.process(src) + 0.7 * f2.process(src)));
  }
  return out;
}

}  // namespace loaf::synth
