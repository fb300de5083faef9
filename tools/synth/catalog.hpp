// Every sound the game ships, and the finishing every one of them gets: edge fades for one-shots,
// levelling to a loudness target, a peak ceiling and conversion to 16-bit samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "bakery.hpp"
#include "dsp.hpp"
#include "effects.hpp"
#include "field.hpp"
#include "loudness.hpp"
#include "mill_sounds.hpp"
#include "music.hpp"
#include "toys.hpp"

namespace loaf::synth {

inline constexpr double kEffectLufs = -18.0;
inline constexpr double kMusicLufs = -26.0;
inline constexpr double kPeakCeilingDbfs = -1.5;
// The Vorbis quality of the files (-0.1 to 1): the effects are short and simple, the tune is long and
// listened to.
inline constexpr float kEffectQuality = 0.2f;
inline constexpr float kMusicQuality = 0.4f;

struct SoundDef {
  std::string_view file;
  std::string_view purpose;
  double rate;
  bool loop;
  double targetLufs;
  double minSeconds;  // the length the game expects, inclusive
  double maxSeconds;
  Buffer (*render)();             // one-shots
  Buffer (*stream)(int periods);  // loops: that many identical periods, back to back
};

inline const std::vector<SoundDef>& catalog() {
  static const std::vector<SoundDef> kSounds = {
      {"engine.ogg", "a truck's engine while it drives", kEffectRate, true, kEffectLufs, 2.0, 2.0, nullptr,
       engine},
      {"water.ogg", "water pouring onto the soil", kEffectRate, true, kEffectLufs, 1.6, 1.6, nullptr, water},
      {"pick.ogg", "picking something up", kEffectRate, false, kEffectLufs, 0.15, 0.25, pick, nullptr},
      {"drop.ogg", "putting something down or snapping back", kEffectRate, false, kEffectLufs, 0.2, 0.3, drop,
       nullptr},
      {"jingle.ogg", "the reward for a finished task", kEffectRate, false, kEffectLufs, 1.3, 1.7, jingle,
       nullptr},
      {"chain.ogg", "the conveyor chain running", kEffectRate, true, kEffectLufs, 1.0, 1.0, nullptr, chain},
      {"machine.ogg", "a machine running", kEffectRate, true, kEffectLufs, 1.5, 1.5, nullptr, machine},
      {"blender.ogg", "the dough mixer whirring", kEffectRate, true, kEffectLufs, 1.5, 1.5, nullptr, blender},
      {"pour.ogg", "pouring flour, oil or water into a bowl", kEffectRate, false, kEffectLufs, 1.2, 1.2, pour,
       nullptr},
      {"stamping.ogg", "the stamping press pressing the dough", kEffectRate, false, kEffectLufs, 0.5, 0.5,
       stamping, nullptr},
      {"tap.ogg", "a tap on the interface", kEffectRate, false, kEffectLufs, 0.08, 0.08, tap, nullptr},
      {"pop.ogg", "a bubbly pop for particles", kEffectRate, false, kEffectLufs, 0.15, 0.15, pop, nullptr},
      {"whoosh.ogg", "something sliding in", kEffectRate, false, kEffectLufs, 0.4, 0.4, whoosh, nullptr},
      {"wheel_click.ogg", "a turn-wheel given a push", kEffectRate, false, kEffectLufs, 0.32, 0.32,
       wheelClick, nullptr},
      {"machine_start.ogg", "a machine's start button pressed", kEffectRate, false, kEffectLufs, 0.45, 0.45,
       machineStart, nullptr},
      {"oven.ogg", "the oven lighting up", kEffectRate, false, kEffectLufs, 0.9, 0.9, ovenLight, nullptr},
      {"dough_land.ogg", "dough landing on the belt", kEffectRate, false, kEffectLufs, 0.35, 0.35, doughLand,
       nullptr},
      {"slicing.ogg", "the bread knives going through a loaf", kEffectRate, false, kEffectLufs, 0.6, 0.6,
       slicing, nullptr},
      {"packing.ogg", "a loaf bagged and tied with a bow", kEffectRate, false, kEffectLufs, 0.6, 0.6, packing,
       nullptr},
      {"cat_meow.ogg", "the bakery's cat, tapped", kEffectRate, false, kEffectLufs, 0.5, 0.5, catMeow,
       nullptr},
      {"music.ogg", "the background tune, looped", kMusicRate, true, kMusicLufs, 57.6, 57.6, nullptr, music},
      // What answers a touch.
      {"toy_boing.ogg", "a toy that hops or bounces", kEffectRate, false, kEffectLufs, 0.45, 0.45, toyBoing,
       nullptr},
      {"toy_squeak.ogg", "a toy squashed or wiggled", kEffectRate, false, kEffectLufs, 0.26, 0.26, toySqueak,
       nullptr},
      {"toy_honk.ogg", "a truck's horn", kEffectRate, false, kEffectLufs, 0.45, 0.45, toyHonk, nullptr},
      {"toy_toot.ogg", "a toy trumpet or a little engine's whistle", kEffectRate, false, kEffectLufs, 0.4,
       0.4, toyToot, nullptr},
      {"toy_boop.ogg", "a nose booped", kEffectRate, false, kEffectLufs, 0.2, 0.2, toyBoop, nullptr},
      {"toy_tweet.ogg", "a bird", kEffectRate, false, kEffectLufs, 0.42, 0.42, toyTweet, nullptr},
      {"toy_swish.ogg", "wings, a spin, a sway", kEffectRate, false, kEffectLufs, 0.36, 0.36, toySwish,
       nullptr},
      {"toy_wink.ogg", "a wink", kEffectRate, false, kEffectLufs, 0.32, 0.32, toyWink, nullptr},
      {"notyet.ogg", "a control that is not live yet", kEffectRate, false, kEffectLufs, 0.3, 0.3, notYet,
       nullptr},
      {"plop.ogg", "a good drop", kEffectRate, false, kEffectLufs, 0.26, 0.26, plop, nullptr},
      // The field's own.
      {"toy_moo.ogg", "the cow in the barn", kEffectRate, false, kEffectLufs, 0.9, 0.9, toyMoo, nullptr},
      {"toy_cluck.ogg", "a hen", kEffectRate, false, kEffectLufs, 0.55, 0.55, toyCluck, nullptr},
      {"fanfare.ogg", "the end of a play-through", kEffectRate, false, kEffectLufs, 1.9, 1.9, fanfare,
       nullptr},
      // The mill's machines at work.
      {"truck_arrive.ogg", "the flatbed driving in and stopping", kEffectRate, false, kEffectLufs, 4.4, 4.4,
       truckArrive, nullptr},
      {"truck_leave.ogg", "the loaded flatbed setting off", kEffectRate, false, kEffectLufs, 2.4, 2.4,
       truckLeave, nullptr},
      {"lifter_go.ogg", "the lifter driving off for the next stack", kEffectRate, false, kEffectLufs, 2.0,
       2.0, lifterGo, nullptr},
      {"lifter_come.ogg", "the lifter coming back and stopping", kEffectRate, false, kEffectLufs, 3.25, 3.25,
       lifterCome, nullptr},
      {"lever.ogg", "a lever pulled down", kEffectRate, false, kEffectLufs, 0.4, 0.4, lever, nullptr},
      {"wheel_turn.ogg", "a wheel turned round", kEffectRate, false, kEffectLufs, 1.15, 1.15, wheelTurn,
       nullptr},
  };
  return kSounds;
}

// Levels the rendered sound to its loudness target, unless that would lift its peak above the ceiling, in
// which case the peak sets the gain. Loops are left untouched at their ends (they must join themselves);
// one-shots lose any DC offset and fade in over 2 ms and out over 6 ms, so they start and end on silence.
inline std::vector<std::int16_t> finish(const SoundDef& def, Buffer sound) {
  if (!def.loop) {
    Biquad dcCut(highPass(def.rate, 20.0));  // glides and thumps leave a little offset behind
    for (double& v : sound) v = dcCut.process(v);
    fadeEdges(sound, def.rate, 0.002, 0.006);
  }
  double gain = 1.0;
  const double lufs = integratedLoudness(sound, def.rate);
  if (std::isfinite(lufs)) gain = dbToGain(def.targetLufs - lufs);
  const double peak = peakOf(sound) * gain;
  const double ceiling = dbToGain(kPeakCeilingDbfs);
  if (peak > ceiling) gain *= ceiling / peak;
  std::vector<std::int16_t> pcm(sound.size());
  for (std::size_t i = 0; i < sound.size(); ++i) {
    const double s = std::round(sound[i] * gain * 32768.0);
    pcm[i] = static_cast<std::int16_t>(std::clamp(s, -32768.0, 32767.0));
  }
  return pcm;
}

// The sound as rendered, before finishing: a one-shot as it is, a loop as the last period of its stream.
inline Buffer rawSound(const SoundDef& def) {
  if (!def.loop) return def.render();
  const Buffer stream = def.stream(kStreamPeriods);
  return lastPeriod(stream, stream.size() / kStreamPeriods);
}

inline std::vector<std::int16_t> renderSound(const SoundDef& def) {
  return finish(def, rawSound(def));
}

inline std::vector<double> toUnit(const std::vector<std::int16_t>& pcm) {
  std::vector<double> out(pcm.size());
  for (std::size_t i = 0; i < pcm.size(); ++i) out[i] = pcm[i] / 32768.0;
  return out;
}

}  // namespace loaf::synth
