// The play-through: the scenes by index, each with its controller and where its steps lead. This table is
// the one list of the scenes: their count, `next`, the loading interstitial's chapters, the end scene's
// home and replay all come from it, a controller's loadScene is checked against it, and the game hands it
// to the platform with its registration (the command line, the scenario reader, autoplay and the scene
// check read it there). A row that does not fit the rest does not compile.
#pragma once

#include <array>

#include "platform/engine/scene_table.hpp"

namespace loaf {

inline constexpr auto kScenes = std::to_array<SceneEntry>({
    {0, "script_1", "Title with privacy notice", 2},
    {1, "script_2", "Loading interstitial", -1, {3, 13, 18}, SceneKind::hub, SceneAd::interstitial},
    {2, "script_3", "First truck scene", 1},
    {3, "script_4", "Second truck scene", 4},
    {4, "script_5", "Third truck scene", 5},
    {5, "script_6", "First watering scene", 6},
    {6, "script_7", "Second watering scene", 7},
    {7, "script_8", "Wheat growth", 8},
    {8, "Script_9", "Harvest loading", 9, {-1, -1, -1}, SceneKind::plain, SceneAd::video},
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
    {20, "Script_21", "End scene", 0, {2, -1, -1}, SceneKind::end, SceneAd::video},
});

inline constexpr SceneTable kSceneTable{kScenes};
inline constexpr int kSceneCount = kSceneTable.count();
// The game starts on the first row.
inline constexpr int kTitleScene = 0;
inline constexpr int kLoadingScene = kSceneTable.hub();
inline constexpr int kEndScene = kSceneTable.end();

namespace detail {

constexpr bool rowsInOrder() {
  for (int i = 0; i < kSceneCount; ++i) {
    if (kScenes[static_cast<std::size_t>(i)].index != i) return false;
  }
  return true;
}

constexpr bool routesLeadToScenes() {
  for (const SceneEntry& e : kScenes) {
    if (e.next < -1 || e.next >= kSceneCount) return false;
    for (int r : e.routes) {
      if (r < -1 || r >= kSceneCount) return false;
    }
  }
  return true;
}

constexpr int countOf(SceneKind kind) {
  int n = 0;
  for (const SceneEntry& e : kScenes) n += e.kind == kind;
  return n;
}

}  // namespace detail

static_assert(detail::rowsInOrder(), "each row's index is its place in the table");
static_assert(detail::routesLeadToScenes(), "every next and route names a row of the table");
static_assert(detail::countOf(SceneKind::hub) == 1, "one scene opens the chapters");
static_assert(detail::countOf(SceneKind::end) == 1, "one scene ends the play-through");

// The full-screen ad scene `index` brings up (its row's `ad`): the loading interstitial's, and the video ads
// of the harvest and of the end.
constexpr SceneAd fullScreenAdOf(int index) {
  const SceneEntry* e = kSceneTable.at(index);
  return e ? e->ad : SceneAd::none;
}

// What scene `index`'s next step loads (-1: none).
constexpr int nextScene(int index) {
  return kSceneTable.next(index);
}

// The chapter the loading interstitial opens for this value of `adCount` (-1: none; the scene stays).
constexpr int chapterScene(int adCount) {
  return kSceneTable.chapter(adCount);
}

// The end scene's replay.
constexpr int replayScene() {
  return kSceneTable.replay();
}

// May scene `from` load scene `to`?
constexpr bool routesTo(int from, int to) {
  return kSceneTable.routesTo(from, to);
}

}  // namespace loaf
