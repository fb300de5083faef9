// The scene lint: every scene file loads and holds every object, tag and binding its controller uses,
// and every art and sound file it names exists. Faults are found before anyone plays.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/registry.hpp"
#include "platform/engine/scene_file.hpp"

namespace loaf {

struct SceneFault {
  int scene;
  std::string message;
  bool notBuilt = false;  // the scene's controller does not exist in this build yet
};

// What is wrong with one scene as described, each message naming the file: the checks every load makes.
std::vector<std::string> checkSceneDesc(const BehaviourRegistry& registry, const std::string& assetsDir,
                                        int index, const SceneDesc& desc);

// What is wrong with the panels the registry declares (missing, unreadable, without the behaviour that
// runs them, short of a name it needs, a button that reaches no step), each message naming the file.
std::vector<std::string> checkPanels(const BehaviourRegistry& registry, const std::string& assetsDir);

// The checks every load from a file makes: the scene, and the panels it may add.
std::vector<std::string> checkSceneAndPanels(const BehaviourRegistry& registry, const std::string& assetsDir,
                                             int index, const SceneDesc& desc);

// Every scene of the table that `game` registers, against the behaviour types it registers.
std::vector<SceneFault> checkScenes(const std::string& assetsDir, const GameRegistration& game);

}  // namespace loaf
