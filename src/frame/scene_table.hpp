// The play-through: 21 scenes by index, each with its controller and the scene its next step loads.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace loaf {

inline constexpr int kSceneCount = 21;

struct SceneEntry {
  int index;
  std::string_view controller;
  std::string_view content;
  int next;  // what `next`/`nextButton` loads; -1 where the scene routes by its own steps
};

inline constexpr std::array<SceneEntry, kSceneCount> kScenes{{
    {0, "script_1", "Title with privacy notice", 2},
    {1, "script_2", "Loading interstitial", -1},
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
    {20, "Script_21", "End scene", -1},
}};

// The object that carries a scene's controller: "scene_9" for Script_9 and so on.
inline std::string controllerObjectName(int sceneIndex) {
  return "scene_" + std::to_string(sceneIndex + 1);
}

}  // namespace loaf
