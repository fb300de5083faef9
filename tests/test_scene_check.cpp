// The scene lint: what every scene must hold is checked before anyone plays.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "frame/game.hpp"
#include "frame/scene_check.hpp"
#include "temp_dir.hpp"

namespace loaf {
namespace {

namespace fs = std::filesystem;

// An assets folder holding one title scene and the art and sound it names.
fs::path assetsWithTitle(const std::string& sceneJson) {
  // One folder per call, all removed when the test process ends.
  static int serial = 0;
  const fs::path dir = testing::processTempDir() / ("lint_" + std::to_string(++serial));
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  fs::create_directories(dir / "art");
  fs::create_directories(dir / "sound");
  std::ofstream(dir / "art" / "a.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"/>";
  std::ofstream(dir / "sound" / "s.wav") << "RIFF";
  std::ofstream(dir / "scenes" / "scene_0.json") << sceneJson;
  return dir;
}

std::vector<std::string> faultsOf(const fs::path& dir, int scene) {
  std::vector<std::string> out;
  for (const SceneFault& f : checkScenes(dir.string(), registerGameBehaviours)) {
    if (f.scene == scene) out.push_back(f.message);
  }
  return out;
}

bool mentions(const std::vector<std::string>& faults, const std::string& text) {
  for (const auto& f : faults) {
    if (f.find(text) != std::string::npos) return true;
  }
  return false;
}

constexpr const char* kGoodTitle = R"({"objects": [
  {"name": "scene_1", "behaviours": [{"type": "script_1", "privacyCanvas": "panel"}]},
  {"name": "title", "sprite": {"art": "a.svg"}},
  {"name": "play", "sprite": {"art": "a.svg"}, "button": {"step": "play"}},
  {"name": "rate_us", "sprite": {"art": "a.svg"}, "button": {"step": "rate_us"}},
  {"name": "privacy", "sprite": {"art": "a.svg"}, "button": {"step": "notice"}, "collider": {}},
  {"name": "panel", "active": false, "sprite": {"art": "a.svg"}},
  {"name": "music", "sound": {"clip": "s.wav"}}
]})";

TEST(SceneCheck, AGoodSceneHasNoFaults) {
  EXPECT_TRUE(faultsOf(assetsWithTitle(kGoodTitle), 0).empty());
}

TEST(SceneCheck, FindsWhatAControllerWouldMiss) {
  struct Case {
    std::string from, to, says;
  };
  const Case cases[] = {
      {R"("name": "rate_us")", R"("name": "rateUs")", "needs an object named \"rate_us\""},
      {R"("step": "play")", R"("step": "plya")", "\"plya\" is not a step of the controller"},
      {R"({"art": "a.svg"}, "button": {"step": "play"})",
       R"({"art": "missing.svg"}, "button": {"step": "play"})", "no art file \"missing.svg\""},
      {R"("clip": "s.wav")", R"("clip": "gone.wav")", "no sound file \"gone.wav\""},
      {R"("name": "scene_1")", R"("name": "controller")", "the controller sits on \"scene_1\""},
      {R"("type": "script_1", "privacyCanvas": "panel")", R"("type": "Script_21")",
       "the controller here is script_1, not Script_21"},
  };
  for (const Case& c : cases) {
    std::string text = kGoodTitle;
    const auto at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, c.from.size(), c.to);
    const auto faults = faultsOf(assetsWithTitle(text), 0);
    EXPECT_TRUE(mentions(faults, c.says)) << c.to << "\n" << (faults.empty() ? "no faults" : faults[0]);
  }
}

TEST(SceneCheck, AMissingOrBrokenFileIsAFault) {
  const fs::path dir = assetsWithTitle("{\"objects\": [");
  EXPECT_TRUE(mentions(faultsOf(dir, 0), "not valid JSON"));
  EXPECT_TRUE(mentions(faultsOf(dir, 1), "scene_1.json: cannot open the file"));
}

// The game's own scenes: every scene of the table is built and holds what its controller needs.
TEST(SceneCheck, TheGamesScenesHoldWhatTheirControllersNeed) {
  for (const SceneFault& f : checkScenes(LOAF_SOURCE_ASSETS, registerGameBehaviours)) {
    ADD_FAILURE() << f.message;
  }
}

}  // namespace
}  // namespace loaf
