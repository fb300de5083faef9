// The little state that outlives a scene, kept by the running game (one per session, reached through
// the stage): how many times the loading interstitial has been reached since the last reset, whether the
// advertising set-up has run, and which behaviour holds the music.
#pragma once

#include <cstdint>

#include "frame/assist.hpp"
#include "platform/engine/registry.hpp"

namespace loaf {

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
};

}  // namespace loaf
