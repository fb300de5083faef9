// The mill chapter's sounds of its machines at work: the flatbed arriving and driving off with the
// harvest, the lifter's electric motor, the grinding head's levers and the mill's turning wheels. All
// one-shots at 22050 Hz, levelled like the other effects; the game starts each in the frame of what it
// belongs to.
#pragma once

#include <cmath>
#include <cstddef>

#include "biquad.hpp"
#include "dsp.hpp"
#include "effects.hpp"
#include "instruments.hpp"

namespace loaf::synth {

namespace detail {

// The truck's engine (engine.wav's chugging) for `seconds`, shaped by `gain(t)`.
template <class Gain>
Buffer shapedEngine(double seconds, Gain gain) {
  const double rate = kEffectRate;
  const int periods = static_cast<int>(std::ceil(seconds / 2.0)) + 1;
  const Buffer stream = engine(periods);
  Buffer out(samplesFor(seconds, rate), 0.0);
  for (std::size_t i = 0; i < out.size() && i < stream.size(); ++i) {
    out[i] = stream[i] * gain(static_cast<double>(i) / rate);
  }
  return out;
}

// A puff of air from the brakes: band-passed noise that swells and fades.
inline void addBrakeHiss(Buffer& out, double rate, double at, double length, double amp) {
  Rng noise(0xB2A4E);
  Biquad band(bandPass(rate, 3200.0, 0.9));
  Biquad soften(lowPass(rate, 6500.0, 0.7));
  addEvent(out, rate, at, length, [&, length](double t) {
    const double env = riseCos(t / 0.03) * (1.0 - riseCos((t - 0.4 * length) / (0.6 * length)));
    return amp * env * soften.process(band.process(noise.bipolar()));
  });
}

// The lifter's motor: a hum with a gear's whine above it and the chain's ticks, rising at the start and
// settling at the end; `stop` adds the clunk of the brake as it stops.
inline Buffer motor(double length, bool stop) {
  const double rate = kEffectRate;
  Buffer out(samplesFor(length + (stop ? 0.25 : 0.0), rate), 0.0);
  Phasor hum;
  Phasor whine;
  Rng noise(0x11F7E4);
  Biquad soften(lowPass(rate, 3000.0, 0.7));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double up = riseCos(t / 0.25);
    const double down = 1.0 - riseCos((t - (length - 0.3)) / 0.3);
    const double speed = 0.7 + 0.3 * up;
    const double f = 118.0 * speed;
    const double tick = std::pow(std::max(0.0, std::sin(kPi * 9.0 * t)), 24.0);
    const double body =
        softSaw(hum.tick(f, rate), f, rate, 2400.0, 1.4) + 0.18 * sine(whine.tick(6.0 * f, rate));
    out[i] = soften.process(up * down * (0.5 * body + 0.35 * tick * noise.bipolar()));
  }
  if (stop) addStruck(out, rate, length - 0.05, 1.0, 0.6, {{150.0, 1.0, 0.05}, {410.0, 0.4, 0.02}}, 0.002);
  return out;
}

}  // namespace detail

// The flatbed driving in for 4 s: its engine chugs, eases off, the brakes puff and it idles down.
inline Buffer truckArrive() {
  const double rate = kEffectRate;
  Buffer out = detail::shapedEngine(4.4, [](double t) {
    return riseCos(t / 0.25) * (1.0 - 0.65 * riseCos((t - 3.3) / 0.7)) * (1.0 - riseCos((t - 4.0) / 0.4));
  });
  detail::addBrakeHiss(out, rate, 3.85, 0.45, 0.5);
  return out;
}

// The loaded flatbed setting off: two happy beeps of its horn, the engine pulling away and fading out.
inline Buffer truckLeave() {
  const double rate = kEffectRate;
  Buffer out = detail::shapedEngine(
      2.4, [](double t) { return riseCos(t / 0.15) * (1.0 - riseCos((t - 1.4) / 1.0)); });
  for (const double at : {0.0, 0.22}) {
    Phasor a;
    Phasor b;
    Biquad horn(bandPass(rate, 900.0, 1.2));
    addEvent(out, rate, at, 0.16, [&, a, b, horn](double t) mutable {
      const double f = 330.0;
      const double env = riseCos(t / 0.015) * (1.0 - riseCos((t - 0.11) / 0.05));
      const double tone = softSaw(a.tick(f, rate), f, rate, 5000.0, 0.9) +
                          0.6 * softSaw(b.tick(f * 1.26, rate), f * 1.26, rate, 5000.0, 1.0);
      return 0.22 * env * (0.4 * tone + horn.process(tone));
    });
  }
  return out;
}

// The lifter driving off for the next stack (2 s) and coming back with it (3 s, stopping).
inline Buffer lifterGo() {
  return detail::motor(2.0, false);
}
inline Buffer lifterCome() {
  return detail::motor(3.0, true);
}

// A lever pulled down: the click of its catch and a wooden clunk as it lands.
inline Buffer lever() {
  const double rate = kEffectRate;
  Buffer out(samplesFor(0.4, rate), 0.0);
  addStruck(out, rate, 0.0, 1.0, 0.35, {{1900.0, 1.0, 0.008}, {3700.0, 0.3, 0.004}}, 0.0015);
  addStruck(out, rate, 0.09, 1.0, 1.0, {{170.0, 1.0, 0.09}, {420.0, 0.45, 0.04}, {930.0, 0.15, 0.012}},
            0.004);
  return out;
}

// A turning wheel: its ratchet clicks round for a second, then it stops with a knock.
inline Buffer wheelTurn() {
  const double rate = kEffectRate;
  Buffer out(samplesFor(1.15, rate), 0.0);
  for (int k = 0; k < 11; ++k) {
    const double at = 0.01 + 0.095 * k;
    addStruck(out, rate, at, 1.0, k % 2 == 0 ? 0.8 : 0.6,
              {{1500.0 - 25.0 * k, 1.0, 0.014}, {3100.0, 0.25, 0.005}, {620.0, 0.45, 0.02}}, 0.0015);
  }
  addStruck(out, rate, 1.02, 1.0, 0.9, {{210.0, 1.0, 0.05}, {530.0, 0.4, 0.02}}, 0.002);
  return out;
}

}  // namespace loaf::synth
