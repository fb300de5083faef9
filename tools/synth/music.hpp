// The background tune: twenty-four bars of 4/4 in C major at 100 beats a minute (57.6 s), long enough
// that a whole play-through hears it only about five times. The first twelve bars: a marimba melody over
// soft pads, a round bass, marimba after-beats and a whisper of shaker, bells joining for bars 9 to 12.
// The second twelve: the last chord turns aside to A minor and an ocarina takes the tune, lower and
// smoother, over the same band; its last bar's G7 leads back into the first bar's C. Like the effect
// loops, the tune renders as a stream of identical passes with the room running throughout; a later pass
// is the loop, so its start already holds the end's ringing and reverb and the seam cannot be heard.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "biquad.hpp"
#include "dsp.hpp"
#include "instruments.hpp"

namespace loaf::synth {

// The tune is soft and mostly low: at 16 kHz twice its old length takes the bytes the old one took.
inline constexpr double kMusicRate = 16000.0;
inline constexpr double kMusicBpm = 100.0;
inline constexpr int kMusicBars = 24;
// Where the ocarina takes the tune.
inline constexpr std::size_t kSecondHalf = 12;

namespace music_detail {

struct Note {
  int midi;     // 0 is a rest
  int eighths;  // length in eighth notes
};

struct Chord {
  int bar;
  int beat;   // first beat inside the bar, 0-3
  int beats;  // length in beats
  int bass;   // root, MIDI
  std::vector<int> tones;
};

// One bar per line; every bar adds up to eight eighths.
inline const std::vector<std::vector<Note>>& melody() {
  static const std::vector<std::vector<Note>> kMelody = {
      {{72, 1}, {76, 1}, {79, 2}, {76, 1}, {79, 1}, {84, 2}},  // C
      {{81, 3}, {79, 1}, {76, 2}, {72, 2}},                    // Am
      {{77, 1}, {81, 1}, {84, 2}, {81, 1}, {77, 1}, {81, 2}},  // F
      {{79, 3}, {77, 1}, {76, 2}, {74, 2}},                    // G
      {{72, 1}, {76, 1}, {79, 2}, {76, 1}, {79, 1}, {84, 2}},  // C
      {{84, 1}, {83, 1}, {81, 2}, {76, 2}, {81, 2}},           // Am
      {{74, 1}, {77, 1}, {81, 2}, {79, 1}, {83, 1}, {86, 2}},  // Dm G
      {{84, 6}, {0, 2}},                                       // C
      {{81, 2}, {84, 1}, {81, 1}, {77, 2}, {81, 2}},           // F
      {{83, 2}, {86, 1}, {83, 1}, {79, 2}, {83, 2}},           // G
      {{83, 2}, {79, 2}, {84, 2}, {81, 2}},                    // Em Am
      {{81, 2}, {77, 2}, {79, 1}, {77, 1}, {76, 1}, {74, 1}},  // Dm G7, turning aside to Am
      {{76, 2}, {72, 2}, {69, 2}, {72, 2}},                    // Am: the ocarina
      {{77, 3}, {76, 1}, {72, 2}, {69, 2}},                    // F
      {{67, 2}, {72, 2}, {76, 2}, {79, 2}},                    // C
      {{79, 4}, {74, 2}, {71, 2}},                             // G
      {{72, 2}, {76, 2}, {81, 3}, {79, 1}},                    // Am
      {{77, 2}, {76, 2}, {74, 2}, {72, 2}},                    // F
      {{74, 2}, {77, 2}, {79, 2}, {83, 2}},                    // Dm G
      {{84, 4}, {79, 2}, {76, 2}},                             // C
      {{77, 2}, {81, 2}, {84, 2}, {81, 2}},                    // F
      {{79, 2}, {83, 2}, {86, 3}, {84, 1}},                    // G
      {{83, 2}, {79, 2}, {81, 2}, {76, 2}},                    // Em Am
      {{77, 2}, {74, 2}, {71, 2}, {67, 2}},                    // Dm G7, leading back to C
  };
  return kMelody;
}

inline const std::vector<Chord>& chords() {
  static const std::vector<int> c = {60, 64, 67}, am = {60, 64, 69}, f = {60, 65, 69}, g = {59, 62, 67},
                                dm = {62, 65, 69}, em = {59, 64, 67}, g7 = {59, 62, 65, 67};
  static const std::vector<Chord> kChords = {
      {0, 0, 4, 48, c},   {1, 0, 4, 45, am},  {2, 0, 4, 41, f},   {3, 0, 4, 43, g},   {4, 0, 4, 48, c},
      {5, 0, 4, 45, am},  {6, 0, 2, 38, dm},  {6, 2, 2, 43, g},   {7, 0, 4, 48, c},   {8, 0, 4, 41, f},
      {9, 0, 4, 43, g},   {10, 0, 2, 40, em}, {10, 2, 2, 45, am}, {11, 0, 2, 38, dm}, {11, 2, 2, 43, g7},
      {12, 0, 4, 45, am}, {13, 0, 4, 41, f},  {14, 0, 4, 48, c},  {15, 0, 4, 43, g},  {16, 0, 4, 45, am},
      {17, 0, 4, 41, f},  {18, 0, 2, 38, dm}, {18, 2, 2, 43, g},  {19, 0, 4, 48, c},  {20, 0, 4, 41, f},
      {21, 0, 4, 43, g},  {22, 0, 2, 40, em}, {22, 2, 2, 45, am}, {23, 0, 2, 38, dm}, {23, 2, 2, 43, g7},
  };
  return kChords;
}

// A pad voice: two slightly detuned soft triangles that drift against each other.
inline void addPad(Buffer& out, double rate, double start, double gate, double freq, double level) {
  const Adsr env{0.35, 0.4, 0.8, 0.7};
  addEvent(out, rate, start, env.length(gate), [&, a = Phasor(), b = Phasor(0.37)](double t) mutable {
    const double v = softTriangle(a.tick(freq * 1.0023, rate), freq, rate, 1400.0) +
                     softTriangle(b.tick(freq / 1.0023, rate), freq, rate, 1400.0);
    return level * env.at(t, gate) * v;
  });
}

// An ocarina: a round sine with a breath of its octave and twelfth, a soft swell, and a slow vibrato that
// arrives once the note has settled.
inline void addOcarina(Buffer& out, double rate, double start, double gate, double freq, double level) {
  const Adsr env{0.05, 0.25, 0.75, 0.16};
  addEvent(out, rate, start, env.length(gate), [&, ph = Phasor()](double t) mutable {
    const double depth = 0.004 * std::clamp((t - 0.22) / 0.3, 0.0, 1.0);
    const double p = kTau * ph.tick(freq * (1.0 + depth * std::sin(kTau * 5.2 * t)), rate);
    return level * env.at(t, gate) * (std::sin(p) + 0.16 * std::sin(2.0 * p) + 0.05 * std::sin(3.0 * p));
  });
}

// The bass: a round sine with a little warmth above it.
inline void addBass(Buffer& out, double rate, double start, double gate, double freq, double level) {
  const Adsr env{0.012, 0.35, 0.55, 0.09};
  addEvent(out, rate, start, env.length(gate), [&, ph = Phasor()](double t) mutable {
    const double p = kTau * ph.tick(freq, rate);
    const double x = std::sin(p);
    const double warmth = 0.25 * 2.0 * x * std::cos(p) + 0.07 * (3.0 * x - 4.0 * x * x * x);  // 2nd, 3rd
    return level * env.at(t, gate) * (x + warmth);
  });
}

inline void addShaker(Buffer& out, double rate, double start, double level, Rng& rng) {
  addEvent(out, rate, start, 0.12,
           [&, noise = Rng(rng.next()), band = Biquad(bandPass(rate, 6500.0, 0.8))](double t) mutable {
             return level * strike(t, 0.008, 0.022) * band.process(noise.bipolar());
           });
}

}  // namespace music_detail

inline Buffer music(int passes) {
  using namespace music_detail;
  const double rate = kMusicRate;
  const double beat = 60.0 / kMusicBpm;
  const double bar = 4.0 * beat;
  const double period = kMusicBars * bar;
  const std::size_t n = samplesFor(period, rate);
  const std::size_t total = n * static_cast<std::size_t>(passes);
  Buffer dry(total, 0.0);   // heard as is
  Buffer send(total, 0.0);  // heard as is and through the room

  for (int pass = 0; pass < passes; ++pass) {
    const double origin = pass * period;
    Rng rng(0x10AF);  // every pass plays exactly alike, or one pass's tails would not match the next

    for (std::size_t b = 0; b < melody().size(); ++b) {
      const bool bells = b >= 8 && b < kSecondHalf;
      const bool ocarina = b >= kSecondHalf;
      int pos = 0;
      for (const Note& note : melody()[b]) {
        const int eighth = pos;
        pos += note.eighths;
        if (note.midi == 0) continue;
        const double at = origin + static_cast<double>(b) * bar + eighth * beat / 2.0;
        const double length = note.eighths * beat / 2.0;
        const double f = midiToHz(note.midi);
        const double accent = eighth == 0 ? 0.9 : (eighth % 2 == 0 ? 0.8 : 0.7);  // bar, beat, off-beat
        const double v = accent + 0.04 * rng.bipolar();
        const double when = at + 0.008 * rng.uniform();  // a player's touch, never early
        if (ocarina) {
          // Legato: each note reaches the next, as a breath would carry it.
          addOcarina(send, rate, when, length * 0.96, f, 0.75 * v);
        } else if (note.eighths >= 6) {
          // A long note is rolled, as a marimba player would: soft strokes that swell and fade.
          addMarimba(send, rate, when, f, v);
          const int strokes = static_cast<int>(length / 0.1) - 2;
          for (int k = 1; k < strokes; ++k) {
            const double swell = std::sin(kPi * k / strokes);
            addMarimba(send, rate, when + 0.1 * k + 0.006 * rng.uniform(), f, 0.3 + 0.2 * swell);
          }
        } else {
          addMarimba(send, rate, when, f, v);
        }
        if (bells) addBell(send, rate, when + 0.01, 2.0 * f, 0.16);
      }
    }

    for (const Chord& c : chords()) {
      const double at = origin + c.bar * bar + c.beat * beat;
      const double length = c.beats * beat;
      for (const int tone : c.tones) addPad(send, rate, at, length, midiToHz(tone), 0.05);
      addBass(dry, rate, at, (c.beats == 4 ? 1.7 : 1.6) * beat, midiToHz(c.bass), 0.32);
      if (c.beats == 4) addBass(dry, rate, at + 2.0 * beat, 1.3 * beat, midiToHz(c.bass + 7), 0.27);
      for (int k = 0; k < c.beats; ++k) {
        const int inBar = c.beat + k;
        if (inBar % 2 == 1) {  // after-beats on 2 and 4
          const std::size_t top = c.tones.size();
          for (const std::size_t idx : {top - 2, top - 1}) {
            addMarimba(send, rate, at + k * beat + 0.006 * rng.uniform(), midiToHz(c.tones[idx]), 0.26);
          }
        }
      }
    }

    for (int e = 0; e < kMusicBars * 8; ++e) {
      if (e % 2 == 1) addShaker(dry, rate, origin + e * beat / 2.0, (e % 4 == 3) ? 0.05 : 0.035, rng);
    }
  }

  Reverb room(rate, 1.6, 4200.0);
  Buffer out(total);
  for (std::size_t i = 0; i < total; ++i) out[i] = dry[i] + send[i] + 0.28 * room.process(send[i]);
  return out;
}

}  // namespace loaf::synth
