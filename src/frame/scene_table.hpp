// The play-through: 21 scenes by index, each with its controller and where its steps lead. This table is
// the one source of the routing: `next`, the loading interstitial's chapters, the end scene's home and
// replay all read it, a controller's loadScene is checked against it, and the scene check holds the
// registry and the scene files to it.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace loaf {

inline constexpr int kSceneCount = 21;
inline constexpr int kLoadingScene = 1;
inline constexpr int kEndScene = 20;

struct SceneEntry {
  int index;
  std::string_view controller;
  std::string_view content;
  // What `next`/`nextButton` loads (the title's play, the end scene's home); -1 where the scene routes by
  // its own steps only.
  int next;
  // The other scenes it may load: the loading interstitial's chapters in the order of `adCount` 1, 2, 3;
  // the end scene's replay.
  std::array<int, 3> routes{-1, -1, -1};
};

inline constexpr std::array<SceneEntry, kSceneCount> kScenes{{
    {0, "script_1", "Title with privacy notice", 2},
    {1, "script_2", "Loading interstitial", -1, {3, 13, 18}},
    {2, "script_3", "First truck scene", 1},
    {3, "script_4", "Second truck scene", 4},
    {4, "script_5", "Third truck scene", 5},
    {5, "script_6", "First watering scene", 6},
    {6, "script_7", "Second watering scene", 7},
    {7, "script_8", "Wheat growth", 8},
    {8, "Script_9", "Harvest loading", 9},
    {9, "Script_10", "Truck departure", 10},
    {10, "Script_11", "Lifter", 11},
    {11, "Script_12", "Machine feeding", 12},
    {12, "Script_13", "Grinding", 1},
    {13, "Script_14", "Mixing", 14},
    {14, "Script_15", "Dough conveyor", 15},
    {15, "Script_16", "Machine station", 16},
    {16, "Script_17", "Machine station", 17},
    {17, "Script_18", "Machine station", 1},
    {18, "Script_19", "Machine station with the rating offer", 19},
    {19, "Script_20", "Bread placing", 20},
    {20, "Script_21", "End scene", 0, {2}},
}};

// The full-screen ads the controllers bring up: the loading interstitial's, and the video ads of the
// harvest and of the end. The platform draws an ad ahead while a scene that shows it is near.
enum class FullScreenAd { none, interstitial, video };
constexpr FullScreenAd fullScreenAdOf(int index) {
  if (index == kLoadingScene) return FullScreenAd::interstitial;
  if (index == 8 || index == kEndScene) return FullScreenAd::video;
  return FullScreenAd::none;
}

// What scene `index`'s next step loads (-1: none).
constexpr int nextScene(int index) {
  return index >= 0 && index < kSceneCount ? kScenes[static_cast<std::size_t>(index)].next : -1;
}

// The chapter the loading interstitial opens for this value of `adCount` (-1: none; the scene stays).
constexpr int chapterScene(int adCount) {
  return adCount >= 1 && adCount <= 3 ? kScenes[kLoadingScene].routes[static_cast<std::size_t>(adCount - 1)]
                                      : -1;
}

// The end scene's replay.
constexpr int replayScene() {
  return kScenes[kEndScene].routes[0];
}

// May scene `from` load scene `to`?
constexpr bool routesTo(int from, int to) {
  if (from < 0 || from >= kSceneCount || to < 0) return false;
  const SceneEntry& e = kScenes[static_cast<std::size_t>(from)];
  if (e.next == to) return true;
  for (int r : e.routes) {
    if (r == to) return true;
  }
  return false;
}

// The object that carries a scene's controller: "scene_9" for Script_9 and so on.
inline std::string controllerObjectName(int sceneIndex) {
  return "scene_" + std::to_string(sceneIndex + 1);
}

}  // namespace loaf
