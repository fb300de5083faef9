// The field's own voices: the cow in the barn, the hen in the yard, and the fanfare that ends a
// play-through. Short one-shots at 22050 Hz, levelled like every effect.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "biquad.hpp"
#include "dsp.hpp"
#include "effects.hpp"
#include "instruments.hpp"

namespace loaf::synth {

// A friendly cow: a low, buzzing "mmm-ooo" whose mouth opens and closes again while the pitch rises a
// little and sinks.
inline Buffer toyMoo() {
  const double rate = kEffectRate;
  const double length = 0.9;
  Buffer out(samplesFor(length, rate), 0.0);
  Phasor ph;
  Biquad mouth;
  Biquad chest(bandPass(rate, 320.0, 1.4));
  Biquad soften(lowPass(rate, 2400.0, 0.7));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double x = t / length;
    const double f = 118.0 + 26.0 * std::sin(kPi * std::pow(x, 0.8)) - 10.0 * x;
    // Closed lips hum, the mouth opens for the "oo", and closes again towards the end.
    const double open = riseCos(t / 0.28) * (1.0 - 0.6 * riseCos((t - 0.55) / 0.3));
    mouth.set(lowPass(rate, 380.0 + 1000.0 * open, 0.9));
    const double env = fadeInOut(t, 0.09, length - 0.22, 0.22);
    const double voice =
        softSaw(ph.tick(f * (1.0 + 0.006 * std::sin(kTau * 5.5 * t)), rate), f, rate, 5000.0, 1.1);
    const double shaped = mouth.process(voice);
    out[i] = soften.process(env * (0.8 * shaped + 0.6 * chest.process(voice)));
  }
  return out;
}

// A hen: "bok, bok, ba-gawk", three short raspy clucks, the last one longer and rising.
inline Buffer toyCluck() {
  const double rate = kEffectRate;
  Buffer out(samplesFor(0.55, rate), 0.0);
  struct Cluck {
    double at, length, from, to, level;
  };
  const std::array<Cluck, 3> clucks = {Cluck{0.0, 0.07, 620.0, 470.0, 0.8},
                                       Cluck{0.13, 0.07, 640.0, 480.0, 0.75},
                                       Cluck{0.28, 0.2, 520.0, 760.0, 1.0}};
  Rng rasp(0xC10C);
  for (const Cluck& c : clucks) {
    Phasor ph;
    Biquad throat(bandPass(rate, 1300.0, 1.6));
    addEvent(out, rate, c.at, c.length, [&, ph, throat](double t) mutable {
      const double x = std::clamp(t / c.length, 0.0, 1.0);
      const double f = c.from + (c.to - c.from) * std::sqrt(x);
      const double env = fadeInOut(t, 0.008, c.length - 0.03, 0.03);
      const double tone = softSquare(ph.tick(f, rate), f, rate, 6000.0, 1.3) * (1.0 + 0.35 * rasp.bipolar());
      return c.level * env * (0.4 * tone + 0.8 * throat.process(tone));
    });
  }
  Biquad soften(lowPass(rate, 4500.0, 0.7));
  for (double& v : out) v = soften.process(v);
  return out;
}

// The end of a play-through: a toy trumpet's "ta-ta-ta taaa" (G4 G4 G4 C5), then a bright C major chord
// of marimba and bells with a soft shimmer, in a small room.
inline Buffer fanfare() {
  const double rate = kEffectRate;
  Buffer dry(samplesFor(1.9, rate), 0.0);
  struct Blow {
    double at, length;
    int midi;
    double level;
  };
  const std::array<Blow, 5> blows = {Blow{0.0, 0.11, 67, 0.8}, Blow{0.14, 0.11, 67, 0.8},
                                     Blow{0.28, 0.11, 67, 0.85}, Blow{0.42, 0.62, 72, 1.0},
                                     Blow{0.42, 0.62, 76, 0.45}};
  for (const Blow& b : blows) {
    const double f = midiToHz(b.midi);
    Biquad bell(lowPass(rate, 2800.0, 0.8));
    addEvent(dry, rate, b.at, b.length + 0.08, [&, ph = Phasor(), bell](double t) mutable {
      const double vibrato = 1.0 + 0.01 * std::sin(kTau * 5.8 * t) * riseCos((t - 0.15) / 0.2);
      const double env = fadeInOut(t, 0.02, b.length, 0.08) * (0.8 + 0.2 * std::exp(-t / 0.06));
      const double tone = softSaw(ph.tick(f * vibrato, rate), f, rate, 6000.0, 1.2);
      return 0.32 * b.level * env * bell.process(tone);
    });
  }
  const double chordAt = 1.02;
  for (const int note : {60, 64, 67, 72}) addMarimba(dry, rate, chordAt, midiToHz(note), 0.7);
  for (const int note : {84, 88, 91, 96}) addBell(dry, rate, chordAt + 0.01, midiToHz(note), 0.2);
  Rng noise(0xFA4F);
  Biquad air(highPass(rate, 6000.0, 0.7));
  addEvent(dry, rate, chordAt, 0.8,
           [&](double t) { return 0.05 * strike(t, 0.01, 0.25) * air.process(noise.bipolar()); });
  Reverb room(rate, 1.1, 3500.0);
  Buffer out(dry.size());
  for (std::size_t i = 0; i < dry.size(); ++i) out[i] = dry[i] + 0.3 * room.process(dry[i]);
  const std::size_t fade = samplesFor(0.4, rate);  // the chord rings down to the end
  for (std::size_t i = 0; i < fade; ++i)
    out[out.size() - 1 - i] *= riseCos(static_cast<double>(i) / static_cast<double>(fade));
  return out;
}

}  // namespace loaf::synth
