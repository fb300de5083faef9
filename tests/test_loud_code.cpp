// Mistakes in scene code are loud: a typo in a tween request does not compile, and every other slip is
// reported the first time its line runs, naming the scene, the behaviour, its object and the name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frame/scene_table.hpp"
#include "frame/stage_controller.hpp"
#include "game.hpp"
#include "platform/backends/headless/headless_main.hpp"
#include "platform/cli.hpp"
#include "platform/engine/scene_check.hpp"
#include "scene_rig.hpp"
#include "scenes/mill/lifter_scene.hpp"

namespace loaf {
namespace {

namespace fs = std::filesystem;

// --- What does not compile -------------------------------------------------------------------------

template <class T>
concept TakesMisspeltTime = requires {
  T{.tmie = 1.0};
};
template <class T>
concept TakesCamelCaseEase = requires {
  T{.easeType = EaseCurve::linear};
};
template <class T>
concept TakesTimeAsText = requires {
  T{.time = "slow"};
};
template <class T>
concept TakesALoopModeAsCurve = requires {
  T{.ease = LoopMode::loop};
};
template <class T>
concept TakesFieldsOutOfOrder = requires {
  T{.time = 1.0, .x = 2.0};
};
template <class T>
concept TakesItsOwnFields = requires {
  T{.x = -2.25, .time = 3, .ease = EaseCurve::linear};
};

template <class Kind>
constexpr bool refusesTheSlips() {
  return !TakesMisspeltTime<Kind> && !TakesCamelCaseEase<Kind> && !TakesTimeAsText<Kind> &&
         !TakesALoopModeAsCurve<Kind> && !TakesFieldsOutOfOrder<Kind> && TakesItsOwnFields<Kind>;
}
static_assert(refusesTheSlips<MoveTween>());
static_assert(refusesTheSlips<RotateTween>());
static_assert(refusesTheSlips<ScaleTween>());
static_assert(refusesTheSlips<ShakeTween>());

// Each kind takes only the fields that mean something to it: a move has no whole scale, a rotation no
// position or scale, a scale no position, a shake no speed, place or scale.
template <class T>
concept TakesAPosition = requires {
  T{.position = Vec3{}};
};
template <class T>
concept TakesAScale = requires {
  T{.scale = Vec3{}};
};
template <class T>
concept TakesASpeed = requires {
  T{.speed = 200.0};
};
template <class T>
concept TakesLocal = requires {
  T{.local = true};
};
static_assert(TakesAPosition<MoveTween> && !TakesAScale<MoveTween> && TakesASpeed<MoveTween>);
static_assert(!TakesAPosition<RotateTween> && !TakesAScale<RotateTween> && TakesASpeed<RotateTween>);
static_assert(!TakesAPosition<ScaleTween> && TakesAScale<ScaleTween> && TakesASpeed<ScaleTween>);
static_assert(!TakesAPosition<ShakeTween> && !TakesAScale<ShakeTween> && !TakesASpeed<ShakeTween> &&
              !TakesLocal<ShakeTween>);

// The refused fields take no room, and a request copies like any value.
static_assert(sizeof(ShakeTween) < sizeof(MoveTween));
static_assert(std::is_constructible_v<ShakeTween, ShakeTween&> && std::is_copy_assignable_v<MoveTween>);

// A completion is a step by member pointer: not a name, not a routine, not a step that takes a number.
struct Steps : SceneBehaviour {
  void done() {}
  void count(int) {}
  Sequence walk() { co_await wait(1); }
};
struct NotABehaviour {
  void done() {}
};
template <class T, class Step>
concept CompletesWith = requires(Step s) {
  T{.x = 1.0, .oncomplete = s};
};
static_assert(CompletesWith<MoveTween, decltype(&Steps::done)>);
static_assert(CompletesWith<ShakeTween, decltype(&Steps::done)>);
static_assert(!CompletesWith<MoveTween, const char*>);
static_assert(!CompletesWith<MoveTween, std::string>);
static_assert(!CompletesWith<MoveTween, decltype(&Steps::count)>);
static_assert(!CompletesWith<MoveTween, decltype(&Steps::walk)>);
static_assert(!CompletesWith<MoveTween, decltype(&NotABehaviour::done)>);

// The tween examples of CONVENTIONS.md, as written there, compile.
struct AsDocumented : StageController {
  void example() {
    tweenMove("truck", {.x = -3.81, .time = 6, .ease = EaseCurve::linear});
    tweenMove("stack3", {.x = 6.68,
                         .time = 1,
                         .ease = EaseCurve::linear,
                         .local = true,
                         .oncomplete = &Script_11::pauseWheels,
                         .oncompletetarget = self()});
  }
};

// --- What is reported when it runs -----------------------------------------------------------------

// Looks the box up by name: whoever attaches it must say so in its needs.
class Seeker : public SceneBehaviour {
 public:
  static inline const Needs needs{.names = {"box"}};
  void start() override { setSpriteColor("box", 1, 1, 1, 1); }
};

class Clumsy : public StageController {
 public:
  static inline const Needs needs{.names = {"panel", "box"}, .optional = {"absent", "oops"}};
  Clumsy() {
    step("mistake", &Clumsy::mistake);
    step("tidy", &Clumsy::tidy);
    routine("walk", &Clumsy::walk);
    routine("linger", &Clumsy::linger);
  }
  void start() override { hideNextButton(); }
  void mistake(int n);
  void tidy() {}
  void stray() {}  // never registered
  Sequence walk() { co_await wait(1); }
  // A scene that never reaches its completion: it waits far longer than any child would.
  Sequence linger() { co_await wait(100); }
};

void Clumsy::mistake(int n) {
  switch (n) {
    case 1:
      callLater("nope", 1.0);
      break;
    case 2:
      startSequence("nope");
      break;
    case 3:
      callLater(&Clumsy::stray, 1.0);
      break;
    case 4:
      tweenMove("box", {.x = 1, .oncomplete = &Clumsy::stray});
      break;
    case 5:
      setActive("ghost", true);
      break;
    case 6:
      setActive("absent", true);
      break;
    case 7:
      findAllWithTag("sparkly");
      break;
    case 8:
      attach<Seeker>("box");
      break;
    case 9:
      attach("box", "NoSuchBehaviour");
      break;
    case 10:
      loadScene(7);
      break;
    case 11:
      setSpriteByName("box", "bread");
      break;
    case 12:
      stopSequence("nope");
      break;
    case 13:
      enable("panel");
      break;
    case 14:
      startSequence(&Clumsy::linger);
      callLater(&Clumsy::tidy, 50);
      break;
    case 15:
      tweenRotate("box", {.z = -1500, .speed = 200, .loop = LoopMode::loop});
      startSequence(&Clumsy::linger);
      break;
    case 16:
      enable("oops");
      show("oops");
      startSequence(&Clumsy::linger);
      break;
    default:
      break;
  }
}

// Reaches for the stage where it should only register its steps.
class Hasty : public SceneBehaviour {
 public:
  Hasty() { stage().find("box"); }
};

void registerClumsy(BehaviourRegistry& r) {
  r.controller<Clumsy>("script_3");
  r.behaviour<Seeker>("Seeker");
  r.behaviour<Hasty>("Hasty");
}

// Scene 2's place, held by the clumsy controller, and one art file; beside them the game's panels with
// their art and sound, which every load reads.
struct ClumsyAssets {
  fs::path dir = fs::temp_directory_path() / ("loaf_loud_" + std::to_string(::getpid()));
  explicit ClumsyAssets(const std::string& extra = "") {
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "art");
    fs::create_directories(dir / "sound");
    std::ofstream(dir / "art" / "a.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"/>";
    std::ofstream(dir / "sound" / "s.wav") << "RIFF";
    fs::create_directory_symlink(LOAF_SOURCE_ASSETS "/panels", dir / "panels");
    for (const char* folder : {"art", "sound"}) {
      for (const auto& f : fs::directory_iterator(fs::path(LOAF_SOURCE_ASSETS) / folder))
        fs::create_symlink(f.path(), dir / folder / f.path().filename());
    }
    std::ofstream(dir / "scenes" / "scene_2.json") << R"({"objects": [
      {"name": "scene_3", "behaviours": [{"type": "script_3"}]},
      {"name": "nextButton", "sprite": {"art": "a.svg"}, "button": {"step": "nextButton"}},
      {"name": "taskparticles", "particles": {"sprite": "a.svg"}},
      {"name": "finalSound", "sound": {"clip": "s.wav"}},
      {"name": "box", "sprite": {"art": "a.svg"}},
      {"name": "panel", "active": false, "sprite": {"art": "a.svg"}, "button": {"step": "tidy"}}
      )" + extra + R"(
    ]})";
  }
  ~ClumsyAssets() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

struct Clumsily : testing::SceneRig {
  explicit Clumsily(const ClumsyAssets& a)
      : SceneRig(2,
                 {.assetsDir = a.dir.string(), .extraBehaviours = registerClumsy, .faultsExpected = true}) {
    frames(1);
  }
  void call(int mistake) { e().callStep(find("scene_3"), "mistake", mistake); }
};

TEST(LoudSceneCode, EachSlipIsReportedTheFirstTimeItsLineRuns) {
  struct Case {
    int mistake;
    std::string says;
  };
  const Case cases[] = {
      {1, "callLater(\"nope\"): no step of that name"},
      {2, "startSequence(\"nope\"): no routine of that name"},
      {3, "callLater: the member is not registered as a step or routine"},
      {4, "tweenMove on \"box\": its oncomplete is no registered step of a behaviour on \"scene_3\""},
      {5, "uses \"ghost\", which its needs do not declare"},
      {6, "no object of the scene is named \"absent\""},
      {7, "looks up the tag \"sparkly\", which its needs do not declare"},
      {8, "attaches Seeker without declaring it in its needs"},
      {9, "attach: no behaviour type \"NoSuchBehaviour\""},
      {10, "loadScene(7): the scene table does not lead from scene 2 to scene 7"},
      {11, "setSpriteByName: \"box\" has no frame \"bread\""},
      {12, "stopSequence(\"nope\"): no routine of that name"},
      {13, "enables the button of \"panel\", which is inactive and takes no taps"},
  };
  const ClumsyAssets assets;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Clumsily game(assets);
    game.call(c.mistake);
    ASSERT_EQ(game.faults.size(), 1u) << game.faults.back();
    EXPECT_NE(game.faults[0].find(c.says), std::string::npos) << game.faults[0];
    // Where: the scene, the behaviour and its object.
    EXPECT_EQ(game.faults[0].rfind("scene 2: ", 0), 0u) << game.faults[0];
    if (c.mistake != 4) {
      EXPECT_NE(game.faults[0].find("script_3 on \"scene_3\": "), std::string::npos);
    }
    // Said once, however often the line runs.
    game.call(c.mistake);
    EXPECT_EQ(game.faults.size(), 1u);
  }
}

TEST(LoudSceneCode, AStepNoBehaviourHasIsReported) {
  const ClumsyAssets assets;
  Clumsily game(assets);
  game.e().callStep(game.find("box"), "nextButton");
  ASSERT_EQ(game.faults.size(), 1u);
  EXPECT_NE(game.faults[0].find("no behaviour on \"box\" has the step \"nextButton\""), std::string::npos);
}

TEST(LoudSceneCode, AnInactivePanelIsFoundByNameAndSwitchedOn) {
  const ClumsyAssets assets;
  Clumsily game(assets);
  game.e().callStep(game.find("scene_3"), "tidy");
  game.run("wait 0.1");
  testing::SceneRig& rig = game;
  EXPECT_FALSE(rig.stage().isActive(rig.find("panel")));
  // What the title does with its notice: switch it on by name.
  game.stage().setActive(game.stage().find("panel"), true);
  EXPECT_TRUE(rig.stage().isActive(rig.find("panel")));
  EXPECT_TRUE(game.faults.empty());
}

// A scene that stops for good says so: once for 30 game seconds nothing could be touched, nothing moved
// and no advertisement showed, a fault names the scene and everything still waiting. A scene in which
// something turns, or a control waits for the child, is slow, not stalled.
TEST(LoudSceneCode, AStalledSceneIsReportedWithWhatItWaitsFor) {
  const ClumsyAssets assets(R"(, {"name": "oops", "sprite": {"art": "a.svg", "color": [1, 1, 1, 0]},
                                  "button": {"step": "tidy", "enabled": false}})");
  Clumsily stalled(assets);
  stalled.call(14);
  stalled.run("wait 29.9");
  EXPECT_TRUE(stalled.faults.empty());
  stalled.run("wait 0.2");
  ASSERT_EQ(stalled.faults.size(), 1u);
  EXPECT_EQ(
      stalled.faults[0],
      "scene 2: stalled: for 30 game seconds nothing could be touched, nothing moved and no advertisement "
      "showed; waiting: script_3 on \"scene_3\": the sequence \"linger\" in a wait of 100 s (70 s left); "
      "script_3 on \"scene_3\": the delayed call \"tidy\" (after 50 s, 20 s left)");

  for (int lively : {15, 16}) {
    SCOPED_TRACE(lively == 15 ? "a turning box" : "a button to tap");
    Clumsily slow(assets);
    slow.call(lively);
    slow.run("wait 60");
    EXPECT_TRUE(slow.faults.empty()) << slow.faults[0];
  }
}

// The scenario cannot tap or drag what the child could not see.
TEST(LoudSceneCode, ATapOnAnInactiveObjectFailsTheScript) {
  const ClumsyAssets assets;
  Clumsily game(assets);
  for (const char* line : {"tap panel", "drag panel box"}) {
    std::istringstream in(line);
    std::string why;
    EXPECT_EQ(game.scenario->run(in, "inline", why), 1);
    EXPECT_NE(why.find("\"panel\" is inactive: it is not drawn and takes no"), std::string::npos) << why;
  }
}

// --- What the scene check sees -------------------------------------------------------------------

std::vector<std::string> checkClumsy(const ClumsyAssets& a, int scene) {
  std::vector<std::string> out;
  for (const SceneFault& f : checkScenes(a.dir.string(), [](BehaviourRegistry& r) {
         registerGameBehaviours(r);
         registerClumsy(r);
       })) {
    if (f.scene == scene) out.push_back(f.message);
  }
  return out;
}

TEST(LoudSceneCode, TheSceneCheckHoldsAStageSceneToWhatTheSharedBaseUses) {
  EXPECT_EQ(checkClumsy(ClumsyAssets(), 2), std::vector<std::string>{});
  struct Case {
    std::string name;
  };
  for (const char* name : {"nextButton", "taskparticles", "finalSound", "box", "panel"}) {
    SCOPED_TRACE(name);
    ClumsyAssets a;
    std::ifstream in(a.dir / "scenes" / "scene_2.json");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string from = std::string("\"name\": \"") + name + "\"";
    text.replace(text.find(from), from.size(), "\"name\": \"renamed\"");
    std::ofstream(a.dir / "scenes" / "scene_2.json") << text;
    const auto faults = checkClumsy(a, 2);
    bool said = false;
    for (const auto& f : faults)
      said = said || f.find(std::string("needs an object named \"") + name + "\"") != std::string::npos;
    EXPECT_TRUE(said) << (faults.empty() ? "no faults" : faults[0]);
  }
}

TEST(LoudSceneCode, UsingTheStageInAConstructorIsReportedNotACrash) {
  const ClumsyAssets assets(R"(, {"name": "hasty", "behaviours": [{"type": "Hasty"}]})");
  const auto faults = checkClumsy(assets, 2);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("Hasty: uses the stage in its constructor"), std::string::npos) << faults[0];
}

TEST(LoudSceneCode, TheSceneCheckHoldsTheRegistryToTheSceneTable) {
  const ClumsyAssets assets;
  const auto faults = checkScenes(assets.dir.string(), [](BehaviourRegistry& r) {
    registerGameBehaviours(r);
    r.controller<Clumsy>("Script_99");
    r.behaviour<Clumsy>("script_4");
  });
  std::vector<std::string> said;
  for (const SceneFault& f : faults) said.push_back(f.message);
  auto mentions = [&](const std::string& text) {
    for (const auto& s : said) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(mentions("the controller Script_99 is registered but no scene uses it"));
  EXPECT_TRUE(mentions("scene 3: script_4 is registered as a placed behaviour, not as a controller"));
}

// --- The headless runner -------------------------------------------------------------------------

// The runner in this process, with the clumsy controller in scene 2's place.
int runClumsy(const ClumsyAssets& a, const std::string& script) {
  const fs::path file = a.dir / "script.txt";
  std::ofstream(file) << script;
  ::setenv("LOAF_ASSETS", a.dir.c_str(), 1);
  const char* argv[] = {"loaf", "--headless", "--scene", "2", "--script", file.c_str()};
  Options o;
  EXPECT_EQ(parseOptions(6, const_cast<char**>(argv), o, kSceneTable), "");
  const int status = runHeadless(o, "loaf", [](BehaviourRegistry& r) {
    registerGameBehaviours(r);
    registerClumsy(r);
  });
  ::unsetenv("LOAF_ASSETS");
  return status;
}

TEST(LoudSceneCode, AFaultFailsAHeadlessRun) {
  const ClumsyAssets assets(
      R"(, {"name": "oops", "sprite": {"art": "a.svg"}, "button": {"step": "mistake", "arg": 1}})");
  EXPECT_EQ(runClumsy(assets, "wait 0.5\n"), 0);
  EXPECT_EQ(runClumsy(assets, "wait 0.1\ntap oops\nwait 5\n"), 1);
}

}  // namespace
}  // namespace loaf
