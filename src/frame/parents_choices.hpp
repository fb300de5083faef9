// What a grown-up chooses in the corner, kept in the preference store as integers by key: sound effects
// and music (absent: on), and the assist mode (1 on; 0 or absent off).
#pragma once

#include "platform/services/pref_store.hpp"

namespace loaf {

inline constexpr const char* kSoundEffectsKey = "soundEffects";
inline constexpr const char* kMusicKey = "music";
inline constexpr const char* kAssistModeKey = "assistMode";

inline bool soundEffectsOn(const PrefStore& prefs) {
  return prefs.getInt(kSoundEffectsKey, 1) != 0;
}
inline bool musicOn(const PrefStore& prefs) {
  return prefs.getInt(kMusicKey, 1) != 0;
}
inline bool assistModeOn(const PrefStore& prefs) {
  return prefs.getInt(kAssistModeKey, 0) == 1;
}

}  // namespace loaf
