// The scene lint: what every scene must hold is checked before anyone plays.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "game.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/scene_check.hpp"
#include "temp_dir.hpp"

namespace loaf {
namespace {

namespace fs = std::filesystem;

// An assets folder holding one title scene and the art and sound it names.
fs::path assetsWithTitle(const std::string& sceneJson) {
  // One folder per call, all removed when the test process ends.
  static int serial = 0;
  // The serial gives each call its own folder, and clearing it first means the scene check sees
  // just the files written below, with nothing left from before.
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

// The check walks the whole scene table, but these folders hold only scene_0.json, so the other
// scenes report faults of their own. Keeping the messages of one scene number lets a test look at
// its scene alone.
std::vector<std::string> faultsOf(const fs::path& dir, int scene) {
  std::vector<std::string> out;
  for (const SceneFault& f : checkScenes(dir.string(), registerGameBehaviours)) {
    if (f.scene == scene) out.push_back(f.message);
  }
  return out;
}

// A part of a message is enough, so the cases need not repeat the path or the words around it. An
// empty list gives false.
bool mentions(const std::vector<std::string>& faults, const std::string& text) {
  for (const auto& f : faults) {
    if (f.find(text) != std::string::npos) return true;
  }
  return false;
}

// The cases below find and replace pieces of this text literally, so its spacing and key order
// matter: a reformatted line makes their search fail.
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
  // Only the first match is replaced, so each "from" must be long enough to hit the right object.
  // The art case carries the play button along because the title's sprite has the same art and
  // comes first.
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
  // The JSON is cut off after its opening bracket, which gives the broken file. The missing one
  // comes for free, since no scene_1.json is written.
  const fs::path dir = assetsWithTitle("{\"objects\": [");
  EXPECT_TRUE(mentions(faultsOf(dir, 0), "not valid JSON"));
  EXPECT_TRUE(mentions(faultsOf(dir, 1), "scene_1.json: cannot open the file"));
}

// The game's own scenes: every scene of the table is built and holds what its controller needs.
TEST(SceneCheck, TheGamesScenesHoldWhatTheirControllersNeed) {
  // ADD_FAILURE does not end the test, so one run lists every fault in the game's scenes.
  for (const SceneFault& f : checkScenes(LOAF_SOURCE_ASSETS, registerGameBehaviours)) {
    ADD_FAILURE() << f.message;
  }
}

// The game's own assets, but for a panels folder of copies, one of them changed.
fs::path assetsWithPanel(const std::string& panel, const std::string& from, const std::string& to) {
  // A "to" of "(no file)" deletes the panel, an empty "from" leaves the copy as it was, and
  // otherwise the first match of "from" is replaced, an empty "to" cutting it out.
  static int serial = 0;
  const fs::path dir = testing::processTempDir() / ("panels_" + std::to_string(++serial));
  fs::remove_all(dir);
  fs::create_directories(dir / "panels");
  // Folders that stay unchanged are linked, but the panels are copied: writing through a link
  // would change the game's own asset.
  for (const char* folder : {"scenes", "art", "sound"})
    fs::create_directory_symlink(fs::path(LOAF_SOURCE_ASSETS) / folder, dir / folder);
  for (const auto& f : fs::directory_iterator(fs::path(LOAF_SOURCE_ASSETS) / "panels"))
    fs::copy_file(f.path(), dir / "panels" / f.path().filename());
  const fs::path file = dir / "panels" / (panel + ".json");
  // This is tested before "from", because the cases that delete a file pass an empty "from".
  if (to == "(no file)") {
    fs::remove(file);
  } else if (!from.empty()) {
    std::ifstream in(file);
    // The text must be read in full before the file is opened for writing below, since that
    // empties it.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at = text.find(from);
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded here
    // and the next line keeps replace from getting npos.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    std::ofstream(file) << text;
  }
  return dir;
}

TEST(SceneCheck, ThePanelsAddedAtRunTimeAreCheckedBeforeAnyoneNeedsThem) {
  struct Case {
    const char* panel;
    std::string from, to, says;
  };
  // Each row breaks one thing in one panel: the file, its JSON, the behaviour, a needed object, a
  // step, a target, or an art or sound name.
  const Case cases[] = {
      {"parental_gate", "", "(no file)", "panels/parental_gate.json: cannot open the file"},
      {"parental_gate", R"("objects": [)", R"("objects": [[)", "parental_gate.json: not valid JSON"},
      {"parental_gate", R"(, "behaviours": [{"type": "ParentalGate"}])", "",
       "parental_gate.json: holds no ParentalGate, which runs the panel"},
      {"parental_gate", R"("name": "gateDot2")", R"("name": "gateDotTwo")",
       "ParentalGate needs an object named \"gateDot2\""},
      {"parental_gate", R"("step": "key", "target": "parentalGate", "arg": 4)",
       R"("step": "kye", "target": "parentalGate", "arg": 4)", "\"kye\" is not a step of \"parentalGate\""},
      {"parental_gate", R"("step": "close", "target": "parentalGate")", R"("step": "close")",
       "a panel's button names its target"},
      {"parental_gate", R"("art": "gate_key.svg")", R"("art": "gate_kee.svg")",
       "no art file \"gate_kee.svg\""},
      {"gate_not_yet", R"("clip": "notyet.ogg")", R"("clip": "notyte.wav")", "no sound file \"notyte.wav\""},
      {"gate_not_yet", "", "(no file)", "panels/gate_not_yet.json: cannot open the file"},
  };
  BehaviourRegistry registry;
  registerGameBehaviours(registry);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const fs::path dir = assetsWithPanel(c.panel, c.from, c.to);
    // The scene check names the panel and the fault; the scenes themselves are fine.
    std::vector<std::string> faults;
    for (const SceneFault& f : checkScenes(dir.string(), registerGameBehaviours)) faults.push_back(f.message);
    ASSERT_FALSE(faults.empty());
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with "panel parental_gate: " or the like.
    EXPECT_EQ(faults.front().rfind(std::string("panel ") + c.panel + ": ", 0), 0u) << faults.front();
    EXPECT_TRUE(mentions(faults, c.says)) << faults.front();
    // A scene fault among these would mean that the changed panel, or the linked folders, had
    // upset the scenes too.
    for (const std::string& f : faults) EXPECT_EQ(f.rfind("panel ", 0), 0u) << f;
    // Every load makes the same check: the title is refused, by the panel's name.
    EngineConfig config;
    config.assetsDir = dir.string();
    Engine engine(config, registry, EngineServices{});
    std::string error;
    // Scene 0 itself is sound, so the refusal can come only from the panel, although the title has
    // not asked for it yet.
    EXPECT_FALSE(engine.loadNow(0, &error));
    EXPECT_NE(error.find(c.panel), std::string::npos) << error;
  }
  // The game's own panels hold everything.
  EXPECT_TRUE(checkPanels(registry, LOAF_SOURCE_ASSETS).empty());
}

TEST(SceneCheck, APanelTheGameDoesNotDeclareOrOneWithoutItsBehaviourIsNeverShown) {
  BehaviourRegistry registry;
  registerGameBehaviours(registry);
  // Without its gate, the card would show and nothing could take it away: it is refused whole.
  const fs::path dir = assetsWithPanel("parental_gate", R"(, "behaviours": [{"type": "ParentalGate"}])", "");
  // The stray panel is a copy of a good one, so its content cannot be the reason it is refused;
  // only its name is unknown.
  fs::copy_file(dir / "panels" / "gate_not_yet.json", dir / "panels" / "stray.json");
  EngineConfig config;
  config.assetsDir = dir.string();
  Engine engine(config, registry, EngineServices{});
  std::string error;
  EXPECT_FALSE(engine.spawn("parental_gate", &error).valid());
  EXPECT_NE(error.find("holds no ParentalGate"), std::string::npos) << error;
  // A refused spawn must leave nothing behind: the panel's root object is not in the world, not
  // even half built.
  EXPECT_FALSE(engine.world().find("parentalGate").valid());
  EXPECT_FALSE(engine.spawn("stray", &error).valid());
  // The same string still held the first refusal, so comparing the whole text also shows that
  // spawn replaces an old message and does not add to it.
  EXPECT_EQ(error, "the game declares no panel \"stray\"");
}

}  // namespace
}  // namespace loaf
