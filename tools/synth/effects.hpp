// The game's sound effects, each rendered at 22050 Hz before levelling. The loops (engine, water, chain,
// machine, blender) render a stream of identical periods (see kStreamPeriods): every tone in them has a
// whole number of cycles per period, and the same events are placed in every period.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "biquad.hpp"
#include "dsp.hpp"
#include "instruments.hpp"

namespace loaf::synth {

inline constexpr double kEffectRate = 22050.0;

// A friendly little truck engine: a slow "chug-a chug-a" of soft low puffs over a round motor hum.
inline Buffer engine(int periods) {
  const double rate = kEffectRate;
  const double period = 2.0;
  const std::size_t n = samplesFor(period, rate);
  const int firings = 24;  // twelve a second
  const double firingRate = firings / period;
  const std::array<double, 4> accent = {1.0, 0.55, 0.8, 0.5};
  struct Puff {
    double at;
    double amp;
    std::uint64_t seed;
  };
  Rng rng(0xE46153);
  std::vector<Puff> puffs;
  for (int k = 0; k < firings; ++k) {
    puffs.push_back({period * (k + 0.5) / firings + 0.002 * rng.bipolar(),
                     accent[static_cast<std::size_t>(k % 4)] * rng.range(0.9, 1.0), rng.next()});
  }

  Buffer mix(n * static_cast<std::size_t>(periods), 0.0);
  for (int p = 0; p < periods; ++p) {
    for (const Puff& puff : puffs) {
      addEvent(mix, rate, inPeriod(p, period, puff.at), 0.16,
               [&, a = puff.amp, noise = Rng(puff.seed), ph = Phasor(),
                lp = OnePoleLowPass(rate, 420.0)](double t) mutable {
                 const double f = 58.0 + 46.0 * std::exp(-t / 0.014);
                 const double thump = strike(t, 0.005, 0.038) * sine(ph.tick(f, rate));
                 const double breath = strike(t, 0.004, 0.03) * lp.process(noise.bipolar());
                 return a * (thump + 1.6 * breath);
               });
    }
  }

  const double hum = loopFrequency(49.0, period);
  Phasor humPhase;
  Biquad body(bandPass(rate, 160.0, 1.4));
  Biquad soften(lowPass(rate, 850.0, 0.6));
  OnePoleHighPass rumbleCut(rate, 30.0);
  for (std::size_t i = 0; i < mix.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double since = std::fmod(t * firingRate + 0.5, 1.0);  // position inside the current firing
    const double swell = 0.55 + 0.45 * std::exp(-since * 3.0);
    const double x = mix[i] + 0.22 * swell * softSquare(humPhase.tick(hum, rate), hum, rate, 700.0, 1.7);
    mix[i] = rumbleCut.process(soften.process(x + 1.2 * body.process(x)));
  }
  return mix;
}

// Water pouring onto soil: a soft rushing stream, lots of little bubbles and droplets, and wet pats on
// the earth.
inline Buffer water(int periods) {
  const double rate = kEffectRate;
  const double period = 1.6;
  const std::size_t n = samplesFor(period, rate);
  Rng rng(0x3A7E5);

  Buffer noise(n);
  for (double& v : noise) v = rng.bipolar();
  std::array<double, 6> wobblePhase{};
  for (double& p : wobblePhase) p = rng.uniform();

  // Events are spread evenly (one in each slot, at a random place inside it) so there are no dry patches.
  struct Drop {
    double at, freq, amp, tau, rise;
  };
  std::vector<Drop> drops;
  const int bubbles = 56;
  for (int j = 0; j < bubbles; ++j) {
    drops.push_back({period * (j + rng.uniform()) / bubbles, rng.logRange(420.0, 1300.0),
                     rng.range(0.12, 0.45), rng.range(0.008, 0.02), rng.range(0.25, 0.7)});
  }
  struct Pat {
    double at, amp, cutoff;
    std::uint64_t seed;
  };
  std::vector<Pat> pats;
  const int splashes = 22;
  for (int j = 0; j < splashes; ++j) {
    pats.push_back(
        {period * (j + rng.uniform()) / splashes, rng.range(0.4, 0.9), rng.range(300.0, 520.0), rng.next()});
  }

  Buffer events(n * static_cast<std::size_t>(periods), 0.0);
  for (int p = 0; p < periods; ++p) {
    for (const Drop& d : drops)
      addBubble(events, rate, inPeriod(p, period, d.at), d.freq, d.amp, d.tau, d.rise);
    for (const Pat& pat : pats) {
      addEvent(events, rate, inPeriod(p, period, pat.at), 0.1,
               [&, a = 2.0 * pat.amp, noise = Rng(pat.seed), lp = Biquad(lowPass(rate, pat.cutoff, 0.9))](
                   double t) mutable { return a * strike(t, 0.004, 0.018) * lp.process(noise.bipolar()); });
    }
  }

  Biquad hiss(bandPass(rate, 1100.0, 0.7));
  Biquad rush(bandPass(rate, 380.0, 0.9));
  Biquad soften(lowPass(rate, 3600.0, 0.6));
  Biquad soften2(lowPass(rate, 3600.0, 0.6));
  OnePoleHighPass cut(rate, 60.0);
  Buffer out(events.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    double wobble = 0.0;
    for (std::size_t k = 0; k < wobblePhase.size(); ++k) {
      const double cycles = static_cast<double>(k + 2);  // whole cycles per period
      wobble += std::sin(kTau * (cycles * t / period + wobblePhase[k])) / cycles;
    }
    const double x = noise[i % n];
    const double flow = (0.75 + 0.25 * wobble) * (0.22 * hiss.process(x) + 0.5 * rush.process(x));
    out[i] = cut.process(soften2.process(soften.process(flow + events[i])));
  }
  return out;
}

// Picking something up: a soft bloop that rises.
inline Buffer pick() {
  const double rate = kEffectRate;
  Buffer out(samplesFor(0.2, rate), 0.0);
  addGlide(
      out, rate, 0.0, 0.2, [](double t) { return 320.0 + 460.0 * (1.0 - std::exp(-t / 0.04)); },
      [](double t) { return riseCos(t / 0.012) * std::exp(-std::max(0.0, t - 0.05) / 0.045); }, {0.18});
  return out;
}

// Putting something down or snapping back: a soft plop that falls, with a little body under it.
inline Buffer drop() {
  const double rate = kEffectRate;
  Buffer out(samplesFor(0.25, rate), 0.0);
  addGlide(
      out, rate, 0.0, 0.25, [](double t) { return 190.0 + 440.0 * std::exp(-t / 0.035); },
      [](double t) { return strike(t, 0.006, 0.065); }, {0.12});
  addGlide(
      out, rate, 0.0, 0.25, [](double) { return 118.0; },
      [](double t) { return 0.45 * strike(t, 0.006, 0.04); });
  return out;
}

// A tiny interface tap: a wood block, struck lightly.
inline Buffer tap() {
  const double rate = kEffectRate;
  Buffer out(samplesFor(0.08, rate), 0.0);
  addStruck(out, rate, 0.0, 1.0, 1.0, {{1180.0, 1.0, 0.014}, {2610.0, 0.32, 0.006}, {640.0, 0.25, 0.01}},
            0.0008);
  return out;
}

// A bubbly pop for particles: a bubble that springs up in pitch, and a smaller one after it.
inline Buffer pop() {
  const double rate = kEffectRate;
  Buffer out(samplesFor(0.15, rate), 0.0);
  addGlide(
      out, rate, 0.0, 0.15, [](double t) { return 420.0 * (1.0 + 1.4 * (1.0 - std::exp(-t / 0.018))); },
      [](double t) { return strike(t, 0.002, 0.028); });
  addBubble(out, rate, 0.048, 1050.0, 0.35, 0.016, 0.9);
  return out;
}

// Something sliding in: a breath of air whose colour opens up and settles again.
inline Buffer whoosh() {
  const double rate = kEffectRate;
  const double length = 0.4;
  Buffer out(samplesFor(length, rate), 0.0);
  Rng noise(0x5100);
  Biquad band;
  Biquad body;
  Biquad soften(lowPass(rate, 3200.0, 0.7));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double x = static_cast<double>(i) / static_cast<double>(out.size());
    const double env = arch(x, 0.8, 2.0);
    band.set(bandPass(rate, 380.0 + 1150.0 * env, 1.1));
    body.set(bandPass(rate, 220.0 + 300.0 * env, 0.9));
    const double w = noise.bipolar();
    out[i] = env * soften.process(band.process(w) + 0.6 * body.process(w));
  }
  return out;
}

// The stamping press meeting the dough: a soft, round thump and a little squish as the dough gives way.
inline Buffer stamping() {
  const double rate = kEffectRate;
  Buffer out(samplesFor(0.5, rate), 0.0);
  Rng noise(0x57A4);
  Phasor ph;
  Biquad thudNoise(lowPass(rate, 420.0, 0.8));
  // It starts as the press settles.
  Squish squish{.rate = rate,
                .at = 0.035,
                .low = 420.0,
                .drop = 650.0,
                .fall = 0.12,
                .q = 2.5,
                .rise = 0.05,
                .tau = 0.13};
  Biquad soften(lowPass(rate, 2500.0, 0.7));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double f = 78.0 + 80.0 * std::exp(-t / 0.03);
    const double p = ph.tick(f, rate);
    const double thump = strike(t, 0.012, 0.1) * (sine(p) + 0.35 * sine(2.0 * p) + 0.12 * sine(3.0 * p));
    const double w = noise.bipolar();
    const double knock = 1.2 * strike(t, 0.008, 0.04) * thudNoise.process(w);
    out[i] = soften.process(0.8 * thump + knock + squish.process(t, w, 1.1));
  }
  return out;
}

// Pouring flour, oil or water into a bowl: a soft stream with glugs that climb as the bowl fills.
inline Buffer pour() {
  const double rate = kEffectRate;
  const double length = 1.2;
  Buffer out(samplesFor(length, rate), 0.0);
  Rng rng(0x9047);
  Buffer glugs(out.size(), 0.0);
  for (double t = 0.05; t < length - 0.15; t += rng.range(0.11, 0.17)) {
    const double fill = t / length;
    addBubble(glugs, rate, t, rng.range(210.0, 260.0) * (1.0 + 0.6 * fill), rng.range(0.5, 0.8),
              rng.range(0.03, 0.045), rng.range(0.5, 0.8));
  }
  Biquad stream(bandPass(rate, 900.0, 0.6));
  Biquad soften(lowPass(rate, 3500.0, 0.7));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double env = fadeInOut(t, 0.08, length - 0.28, 0.28);
    out[i] = soften.process(env * (0.22 * stream.process(rng.bipolar()) + glugs[i]));
  }
  return out;
}

// The reward: a marimba runs up a C major arpeggio and lands on a bright chord with soft bells on top.
inline Buffer jingle() {
  const double rate = kEffectRate;
  Buffer dry(samplesFor(1.5, rate), 0.0);
  const std::array<int, 4> run = {72, 76, 79, 84};  // C5 E5 G5 C6
  for (std::size_t k = 0; k < run.size(); ++k) {
    addMarimba(dry, rate, 0.11 * static_cast<double>(k), midiToHz(run[k]),
               0.75 + 0.05 * static_cast<double>(k));
  }
  const double chordAt = 0.5;
  for (const int note : {67, 72, 76, 79, 84}) addMarimba(dry, rate, chordAt, midiToHz(note), 0.7);
  for (const int note : {84, 88, 91, 96}) addBell(dry, rate, chordAt + 0.012, midiToHz(note), 0.22);
  Reverb room(rate, 1.1, 3500.0);
  Buffer out(dry.size());
  for (std::size_t i = 0; i < dry.size(); ++i) out[i] = dry[i] + 0.3 * room.process(dry[i]);
  const std::size_t fade = samplesFor(0.35, rate);  // let the chord ring down gently to the end
  for (std::size_t i = 0; i < fade; ++i) {
    out[out.size() - 1 - i] *= riseCos(static_cast<double>(i) / static_cast<double>(fade));
  }
  return out;
}

// A conveyor chain clattering gently over its sprocket: small wooden-toy clinks with softer clacks
// between them and a quiet rolling rumble.
inline Buffer chain(int periods) {
  const double rate = kEffectRate;
  const double period = 1.0;
  const std::size_t n = samplesFor(period, rate);
  const int links = 14;
  struct Clink {
    double at, pitch, amp;
    bool link;  // a link on a tooth, or the softer clack of a roller between two
  };
  Rng rng(0xC4A1);
  std::vector<Clink> clinks;
  for (int k = 0; k < links; ++k) {
    const double at = period * (k + 0.25) / links;
    const double pitch = rng.range(0.94, 1.06);
    clinks.push_back({at + 0.004 * rng.bipolar(), pitch, rng.range(0.65, 1.0), true});
    clinks.push_back({at + 0.5 * period / links + 0.006 * rng.bipolar(), pitch, rng.range(0.3, 0.45), false});
  }
  Buffer noise(n);
  for (double& v : noise) v = rng.bipolar();

  Buffer ticks(n * static_cast<std::size_t>(periods), 0.0);
  for (int p = 0; p < periods; ++p) {
    for (const Clink& c : clinks) {
      if (c.link) {
        addStruck(ticks, rate, inPeriod(p, period, c.at), c.pitch, c.amp,
                  {{1250.0, 1.0, 0.009}, {2100.0, 0.4, 0.005}, {3100.0, 0.12, 0.003}}, 0.0015);
      } else {
        addStruck(ticks, rate, inPeriod(p, period, c.at), c.pitch, c.amp,
                  {{780.0, 1.0, 0.012}, {1650.0, 0.3, 0.006}}, 0.002);
      }
    }
  }

  const double hum = loopFrequency(100.0, period);
  Biquad roll(lowPass(rate, 220.0, 0.7));
  Biquad rattle(bandPass(rate, 900.0, 1.5));
  Biquad soften(lowPass(rate, 4000.0, 0.7));
  OnePoleHighPass dcCut(rate, 25.0);
  Buffer out(ticks.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double x = noise[i % n];
    out[i] = dcCut.process(soften.process(0.8 * ticks[i] + 0.5 * roll.process(x) + 0.06 * rattle.process(x) +
                                          0.05 * sine(hum * t)));
  }
  return out;
}

// A machine running: a friendly hum that breathes, with soft tick-tock clockwork and a ka-chunk.
inline Buffer machine(int periods) {
  const double rate = kEffectRate;
  const double period = 1.5;
  const std::size_t n = samplesFor(period, rate);
  const int beats = 6;  // four a second
  Rng rng(0x3AC1);
  Buffer noise(n);
  for (double& v : noise) v = rng.bipolar();

  Buffer ticks(n * static_cast<std::size_t>(periods), 0.0);
  for (int p = 0; p < periods; ++p) {
    for (int k = 0; k < beats; ++k) {
      const double at = inPeriod(p, period, period * (k + 0.5) / beats);
      if (k % 2 == 0) {
        addStruck(ticks, rate, at, 1.0, 0.5, {{1900.0, 1.0, 0.010}, {4100.0, 0.2, 0.004}}, 0.0008);
      } else {
        addStruck(ticks, rate, at, 1.0, 0.45, {{1260.0, 1.0, 0.013}, {2800.0, 0.25, 0.005}}, 0.0008);
      }
    }
    addStruck(ticks, rate, inPeriod(p, period, 0.5 * period / beats), 1.0, 0.55,
              {{82.0, 1.0, 0.05}, {164.0, 0.3, 0.03}}, 0.006);
  }

  const double hum = loopFrequency(110.0, period);
  const double breathe = loopFrequency(2.0, period);
  const std::array<double, 5> partials = {1.0, 0.4, 0.22, 0.1, 0.05};
  Biquad air(bandPass(rate, 650.0, 1.2));
  Biquad soften(lowPass(rate, 5000.0, 0.7));
  Buffer out(ticks.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double tone = harmonics(std::fmod(hum * t, 1.0), hum, rate, 5.5 * hum, [&](int k) {
      return static_cast<std::size_t>(k) <= partials.size() ? partials[static_cast<std::size_t>(k - 1)] : 0.0;
    });
    const double level = 1.0 + 0.12 * std::sin(kTau * breathe * t);
    const double swish = 0.7 + 0.3 * std::sin(kTau * 2.0 * breathe * t);
    out[i] = soften.process(0.35 * level * tone + 0.12 * swish * air.process(noise[i % n]) + ticks[i]);
  }
  return out;
}

// The dough mixer whirring: a warm motor tone, the beat of the turning hook, and thick dough folding.
inline Buffer blender(int periods) {
  const double rate = kEffectRate;
  const double period = 1.5;
  const std::size_t n = samplesFor(period, rate);
  Rng rng(0xB1E4D);
  Buffer noise(n);
  for (double& v : noise) v = rng.bipolar();
  const double motor = loopFrequency(140.0, period);
  const double hook = loopFrequency(20.0, period);
  const double fold = loopFrequency(2.0, period);
  Phasor ph;
  Biquad warm(lowPass(rate, 1100.0, 0.8));
  Biquad whirr(bandPass(rate, 520.0, 1.3));
  OnePoleLowPass dough(rate, 160.0);
  Biquad soften(lowPass(rate, 4000.0, 0.7));
  OnePoleHighPass dcCut(rate, 25.0);
  Buffer out(n * static_cast<std::size_t>(periods));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double x = noise[i % n];
    // A slight pitch sway with the folding; it has whole cycles in a period, so the phase still closes.
    const double f = motor * (1.0 + 0.012 * std::sin(kTau * fold * t));
    const double tone = warm.process(softSaw(ph.tick(f, rate), f, rate, 3000.0, 1.4));
    const double beat = 1.0 + 0.25 * std::sin(kTau * hook * t);
    const double folding = 0.5 + 0.5 * std::sin(kTau * fold * t - 1.0);
    out[i] = dcCut.process(
        soften.process(beat * (0.5 * tone + 0.3 * whirr.process(x)) + 1.6 * folding * dough.process(x)));
  }
  return out;
}

}  // namespace loaf::synth
