// The little state that outlives a scene, kept by the running game (one per session, reached through
// the stage): how many times the loading interstitial has been reached since the last reset, whether the
// advertising set-up has run, which behaviour holds the music, and what the parental gate remembers.
#pragma once

#include <cstdint>
#include <random>

#include "frame/assist.hpp"
#include "platform/engine/registry.hpp"

namespace loaf {

// The parental gate's memory from one card to the next.
struct GateState {
  // The digits it asks for come from a stream of their own, seeded from the run's secret seed when the
  // first card opens, so that the draws the scenes make stay exactly where they were.
  std::mt19937 digits;
  bool seeded = false;
  // Cards answered wrong since the last one answered right (or since the gate last rested).
  int wrongInARow = 0;
  // Game time before which the gate stays shut after too many wrong answers.
  double shutUntil = -1.0;
};

struct GameManager : GameStateBase {
  std::int32_t adCount = 0;
  // The banner and the first interstitial have been prepared in this run.
  bool adSetUpDone = false;
  // The behaviour id of the one music object (0: none yet).
  std::uint64_t musicInstance = 0;
  // The assist mode's gesture in progress.
  AssistState assist;
  // The sound choices last handed to the audio (bit 1 effects, bit 2 music; -1: none yet).
  int soundApplied = -1;
  GateState gate;
};

}  // namespace loaf
