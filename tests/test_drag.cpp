// Carrying things: a tiny scene with one draggable object, a place for it ("rect1", x 2 to 4, y -1 to 1)
// and a controller that hears the drop and carries as the game's controller of that scene declares, loaded
// under the index of each scene that has a place (and of one that has none). The finger is driven through the
// engine's normal input path, and in the window loop by a mouse and by fingers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frame/scene_table.hpp"
#include "game.hpp"
#include "interaction/drag.hpp"
#include "platform/backends/headless/scenario.hpp"
#include "platform/backends/sdl/app.hpp"
#include "platform/backends/sdl/host.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/scene_check.hpp"

namespace loaf {
namespace {

using K = PointerEvent::Kind;
using D = RawPointer::Device;

// What the controller heard, and where the carried object was when it did.
std::vector<std::string>& heard() {
  static std::vector<std::string> log;
  return log;
}

// Stands in for a scene's controller: answers every step Drag may call, noting where the object is.
class Receiver : public SceneBehaviour {
 public:
  static inline const Needs needs{.names = {"rect1", "ind1", "ind2"}, .uses = {&Drag::needs}};
  Receiver() {
    step("placeStack", &Receiver::placeStack);
    step("dropStack", &Receiver::dropStack);
    step("pot", &Receiver::pot);
    step("placeBread", &Receiver::placeBread);
  }
  void placeStack() { note("placeStack"); }
  void dropStack() { note("dropStack"); }
  void pot() { note("pot"); }
  void placeBread() { note("placeBread"); }

 private:
  void note(const std::string& what) {
    const SceneObject carried = stage().find("carried");
    const Vec3 p = stage().getPosition(carried);
    heard().push_back(what + " at " + std::to_string(p.x).substr(0, 4));
    // Whatever the controller starts on the object afterwards runs as usual.
    stage().tweenMove(carried, {.x = 5, .time = 0.5, .ease = EaseCurve::linear});
  }
};

// A controller without any of the steps.
class Deaf : public SceneBehaviour {
 public:
  static inline const Needs needs{.names = {"rect1", "ind1"}, .uses = {&Drag::needs}};
};

// The game's controller of a scene, as the game registers it.
const BehaviourType& gameController(int scene) {
  static const BehaviourRegistry game = [] {
    BehaviourRegistry reg;
    registerGameBehaviours(reg);
    return reg;
  }();
  return *game.find(kScenes[static_cast<std::size_t>(scene)].controller);
}

// The stand-in for scene `scene`: one that carries as the scene's own controller declares, where it does.
std::string receiverFor(int scene) {
  return gameController(scene).carry.declared() ? "CarriesAs" + std::to_string(scene) : "Receiver";
}

BehaviourRegistry& registry() {
  static BehaviourRegistry r = [] {
    BehaviourRegistry reg;
    registerGameBehaviours(reg);
    reg.controller<Receiver>("Receiver");
    for (const SceneEntry& e : kScenes) {
      if (const Carrying& carry = gameController(e.index).carry; carry.declared())
        reg.controller<Receiver>(receiverFor(e.index), Needs{.carry = carry});
    }
    reg.controller<Deaf>("Deaf", Needs{.carry = gameController(8).carry});
    return reg;
  }();
  return r;
}

// The tiny scene: the carried object (named `name`, 1 x 1, at `at`, with `behaviours`), the place, both
// indicators, the sounds.
std::string fixture(int scene, const std::string& name = "carried", const std::string& at = "[-3, 0]",
                    const std::string& controller = "",
                    const std::string& behaviours = R"({"type": "Drag"})") {
  const std::string head = "{\"objects\": [\n  {\"name\": \"" + controllerObjectName(scene) +
                           "\", \"behaviours\": [{\"type\": \"" +
                           (controller.empty() ? receiverFor(scene) : controller) + "\"}]},\n";
  const std::string carried = "  {\"name\": \"" + name + "\", \"position\": " + at +
                              ", \"sprite\": {\"art\": \"tyre.svg\", \"size\": [1, 1], \"order\": 1}, "
                              "\"collider\": {}, \"behaviours\": [" +
                              behaviours + "]},\n";
  const std::string rest = R"(
  {"name": "rect1", "position": [3, 0], "sprite": {"art": "tyre.svg", "size": [2, 2], "color": [1, 1, 1, 0]}},
  {"name": "ind1", "sprite": {"art": "tyre.svg", "size": [1, 1], "color": [1, 1, 1, 0]}},
  {"name": "ind2", "sprite": {"art": "tyre.svg", "size": [1, 1], "color": [1, 1, 1, 0]}},
  {"name": "pick", "sound": {"clip": "pick.ogg"}},
  {"name": "drop", "sound": {"clip": "drop.ogg"}}]})";
  return head + carried + rest;
}

struct Rig {
  std::unique_ptr<Engine> engine;
  std::ostringstream out;
  std::unique_ptr<Scenario> scenario;
  std::vector<std::string> trace;  // events, without the time and scene
  std::vector<std::string> times;  // the time of each
  std::vector<std::string> faults;

  explicit Rig(int scene, const std::string& json) {
    heard().clear();
    EngineConfig config;
    config.assetsDir = LOAF_FIXTURES "/game";
    engine = std::make_unique<Engine>(config, registry(), EngineServices{});
    engine->onFault = [this](const std::string& m) { faults.push_back(m); };
    engine->trace().addListener([this](const std::string& line) {
      trace.push_back(line.substr(line.find(' ', line.find(' ') + 1) + 1));
      times.push_back(line.substr(0, line.find(' ')));
    });
    std::string error;
    EXPECT_TRUE(engine->loadDesc(scene, parseSceneText(json, "drag.json"), &error)) << error;
    scenario = std::make_unique<Scenario>(*engine, out);
    run("wait 0.05");  // the scene starts, and with it Drag
  }
  void run(const std::string& script) {
    std::istringstream in(script);
    std::string why;
    ASSERT_EQ(scenario->run(in, "inline", why), 0) << why;
  }
  Vec3 at(const std::string& name) { return engine->world().worldPosition(engine->world().findAny(name)); }
  Drag* drag() {
    Object* o = engine->world().get(engine->world().findAny("carried"));
    for (auto& b : o->behaviours) {
      if (auto* d = dynamic_cast<Drag*>(b.get()); d && !d->removed()) return d;
    }
    return nullptr;
  }
  std::vector<std::string> since(std::size_t from) const {
    return {trace.begin() + static_cast<std::ptrdiff_t>(from), trace.end()};
  }
  int count(const std::string& line) const {
    return static_cast<int>(std::count(trace.begin(), trace.end(), line));
  }
};

// --- Carrying and putting back ----------------------------------------------------------------------

TEST(Drag, TheObjectFollowsTheFingerWithItsGripAndGoesBackWhenLetGo) {
  Rig g(3, fixture(3, "carried", "[-3, 0, 0.5]"));
  g.run("press -2.75 0.25\nmove 0 2\nwait 0.1");
  EXPECT_NEAR(g.at("carried").x, -0.25, 1e-4);
  EXPECT_NEAR(g.at("carried").y, 1.75, 1e-4);
  EXPECT_NEAR(g.at("carried").z, 0.5, 1e-4) << "carrying keeps the depth";
  // Drag in a scene whose controller declares no carrying is a slip, said at once.
  ASSERT_EQ(g.faults.size(), 1u);
  EXPECT_NE(g.faults[0].find("Drag on \"carried\": the scene's controller declares no carrying"),
            std::string::npos)
      << g.faults[0];
  // Over the place: in a scene without one, nothing is dropped.
  g.run("move 3.25 0.25\nwait 0.1");
  EXPECT_NEAR(g.at("carried").x, 3, 1e-4);
  g.run("release\nwait 0.05");
  const Vec3 back = g.at("carried");
  EXPECT_NEAR(back.x, -3, 1e-4);
  EXPECT_NEAR(back.y, 0, 1e-4);
  EXPECT_EQ(back.z, 0) << "put back at depth 0";
  EXPECT_EQ(g.count("sound.play pick"), 1);
  EXPECT_EQ(g.count("sound.play drop"), 1);
  EXPECT_TRUE(heard().empty());
  for (const std::string& line : g.trace) {
    EXPECT_EQ(line.rfind("color", 0), std::string::npos) << line;
    EXPECT_EQ(line.rfind("order", 0), std::string::npos) << line;
  }
  // It can be carried again at once.
  g.run("press -3 0\nmove -1 1\nwait 0.1");
  EXPECT_NEAR(g.at("carried").x, -1, 1e-4);
}

// What each scene with a place does at a press and at a release away from the place, in order.
struct RuleCase {
  int scene;
  const char* name;
  std::vector<std::string> press;
  std::vector<std::string> release;
};

std::vector<RuleCase> ruleCases() {
  auto pressWith = [](const std::string& n, const std::string& ind, bool lift) {
    std::vector<std::string> p{"sound.play pick"};
    if (lift) p.push_back("order " + n + " 10");
    for (const std::string& l : {"tween.pause " + n, "scale " + n + " 1 1 0", "color " + ind + " 1 1 1 1"})
      p.push_back(l);
    return p;
  };
  auto back = [](const std::string& n, const std::string& ind) {
    return std::vector<std::string>{"sound.play drop", "tween.resume " + n, "scale " + n + " 1 1 0",
                                    "color " + ind + " 1 1 1 0"};
  };
  auto plus = [](std::vector<std::string> v, const std::string& line) {
    v.push_back(line);
    return v;
  };
  return {
      {8, "stack1", pressWith("stack1", "ind1", true), plus(back("stack1", "ind1"), "order stack1 5")},
      {8, "stack2", pressWith("stack2", "ind1", true), plus(back("stack2", "ind1"), "order stack2 3")},
      {8, "stack3", pressWith("stack3", "ind1", true), plus(back("stack3", "ind1"), "order stack3 4")},
      {8, "bale", pressWith("bale", "ind1", true), back("bale", "ind1")},
      {10, "stack1", pressWith("stack1", "ind1", true), plus(back("stack1", "ind1"), "order stack1 2")},
      {11,
       "stack2",
       pressWith("stack2", "ind2", true),
       {"sound.play drop", "order stack2 3", "tween.resume stack2", "scale stack2 1 1 0",
        "color ind2 1 1 1 0"}},
      {12, "pot", pressWith("pot", "ind1", false), back("pot", "ind1")},
      {19, "bread1", pressWith("bread1", "ind1", true), plus(back("bread1", "ind1"), "order bread1 2")},
  };
}

TEST(Drag, EachSceneWithAPlaceLiftsShowsAndPutsBackItsOwnWay) {
  for (const RuleCase& c : ruleCases()) {
    SCOPED_TRACE(std::to_string(c.scene) + " " + c.name);
    Rig g(c.scene, fixture(c.scene, c.name));
    const std::size_t before = g.trace.size();
    g.run("press -3 0");
    EXPECT_EQ(g.since(before), c.press);
    g.run("move 0 3\nwait 0.1");
    const std::size_t moved = g.trace.size();
    g.run("release");
    EXPECT_EQ(g.since(moved), c.release);
    EXPECT_TRUE(heard().empty());
    EXPECT_TRUE(g.faults.empty()) << g.faults.front();
  }
}

// --- The drop ---------------------------------------------------------------------------------------

struct DropCase {
  int scene;
  const char* step;
  std::vector<std::string> then;  // what follows the drop in its frame
};

TEST(Drag, TheFrameThePositionIsInsideThePlaceTheControllerHearsOfItOnce) {
  const DropCase cases[] = {
      {8, "placeStack", {"color ind1 1 1 1 0", "step scene_9 placeStack"}},
      {10, "placeStack", {"color ind1 1 1 1 0", "step scene_11 placeStack"}},
      {11, "dropStack", {"order carried 3", "color ind2 1 1 1 0", "step scene_12 dropStack"}},
      {12, "pot", {"color ind1 1 1 1 0", "step scene_13 pot"}},
      {19, "placeBread", {"order carried 2", "color ind1 1 1 1 0", "step scene_20 placeBread"}},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.scene);
    Rig g(c.scene, fixture(c.scene));
    // On the edge of the place is outside; so is an outline that overlaps it while the position does not.
    g.run("press -3 0\nmove 2 0\nwait 0.05\nmove 1.6 0.9\nwait 0.05\nmove 2.5 1\nwait 0.05");
    EXPECT_TRUE(heard().empty());
    const std::size_t before = g.trace.size();
    g.run("move 2.25 0.5\nwait 0.05");
    ASSERT_EQ(heard(), std::vector<std::string>{std::string(c.step) + " at 2.25"});
    const std::vector<std::string> after = g.since(before);
    ASSERT_GE(after.size(), c.then.size());
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + c.then.size()), c.then);
    const auto detach = std::find(g.trace.begin() + static_cast<std::ptrdiff_t>(before), g.trace.end(),
                                  "detach carried Drag");
    ASSERT_NE(detach, g.trace.end());
    EXPECT_EQ(g.times[static_cast<std::size_t>(detach - g.trace.begin())],
              g.times[before + c.then.size() - 1])
        << "removed at the end of the same frame";
    // Drag is gone: the finger moves on and lifts, and the object goes where the controller sends it.
    g.run("move -4 -3\nwait 0.2\nrelease\nwait 0.5");
    EXPECT_EQ(heard().size(), 1u);
    EXPECT_EQ(g.count("sound.play drop"), 0);
    EXPECT_NEAR(g.at("carried").x, 5, 1e-4);
    EXPECT_NEAR(g.at("carried").y, 0.5, 1e-4);
    EXPECT_TRUE(g.faults.empty()) << g.faults.front();
  }
}

TEST(Drag, AnObjectPressedInsideThePlaceIsDroppedOnTheNextFrameWithoutMoving) {
  Rig g(12, fixture(12, "carried", "[3.5, 0.5]"));
  g.run("press 3.5 0.5");
  EXPECT_TRUE(heard().empty()) << "not at the press itself";
  g.run("wait 0.02");
  EXPECT_EQ(heard(), std::vector<std::string>{"pot at 3.50"});
}

TEST(Drag, APressAndReleaseWithoutMovingKeepsXAndYAndPutsTheDepthAtZero) {
  Rig g(10, fixture(10, "carried", "[-3, 0.5, 0.7]"));
  const std::size_t before = g.trace.size();
  g.run("press -3 0.5\nrelease");
  EXPECT_NEAR(g.at("carried").x, -3, 1e-4);
  EXPECT_NEAR(g.at("carried").y, 0.5, 1e-4);
  EXPECT_EQ(g.at("carried").z, 0);
  const std::vector<std::string> all = g.since(before);
  EXPECT_EQ(all.back(), "order carried 2");
}

// A child may hold the object before it can be carried. Drag arriving under that finger takes over only
// from the next press: the object neither jumps to the finger nor goes to where another object was pressed.
TEST(Drag, AFingerAlreadyDownWhenDragArrivesCarriesNothingUntilItPressesAgain) {
  Rig g(8, fixture(8, "carried", "[-3, 0]", "", ""));
  Drag::setPosOnUP = {6, 4};
  g.run("press -2.5 0.25\nwait 0.05");
  g.engine->stage().attach(g.engine->world().findAny("carried"), "Drag");
  g.run("wait 0.05\nmove 2.5 0\nwait 0.1\nrelease\nwait 0.05");
  EXPECT_NEAR(g.at("carried").x, -3, 1e-4);
  EXPECT_NEAR(g.at("carried").y, 0, 1e-4);
  EXPECT_EQ(g.count("sound.play drop"), 0);
  EXPECT_TRUE(heard().empty());
  g.run("press -2.5 0.25\nmove 2.75 0\nwait 0.05");
  EXPECT_EQ(heard(), std::vector<std::string>{"placeStack at 2.25"});
}

TEST(Drag, ThePulseStaysPausedAfterADropWhileTheControllersTweensRun) {
  Rig g(8, fixture(8, "carried", "[-3, 0]", "", R"({"type": "Drag"}, {"type": "ScaleBtnEffect"})"));
  g.run("wait 0.3");
  const float pulsing = g.engine->stage().getLocalScale(g.engine->world().findAny("carried")).x;
  EXPECT_GT(pulsing, 1.0f);
  g.run("press -3 0\nmove 2.5 0\nwait 0.6\nrelease");
  ASSERT_EQ(heard().size(), 1u);
  // The controller's move has run its course; the scale is still where the press left it.
  EXPECT_NEAR(g.at("carried").x, 5, 1e-4);
  const Vec3 s = g.engine->stage().getLocalScale(g.engine->world().findAny("carried"));
  EXPECT_EQ(s.x, 1);
  EXPECT_EQ(s.y, 1);
}

TEST(Drag, AControllerWithoutTheStepIsReported) {
  Rig g(8, fixture(8, "carried", "[-3, 0]", "Deaf"));
  g.run("press -3 0\nmove 2.5 0\nwait 0.05");
  ASSERT_EQ(g.faults.size(), 1u);
  EXPECT_NE(g.faults[0].find("placeStack"), std::string::npos) << g.faults[0];
}

// The zone is a name the scene must hold, like any other its controller needs, and the drop must land on
// a step the controller has: the scene check says so before anyone plays. The stand-ins take the place
// of scene 8's controller here, under its name.
TEST(Drag, ASceneThatCarriesMustHoldItsZoneAndItsControllerTheDropStep) {
  const std::string controller(kScenes[8].controller);
  auto checked = [&](bool deaf, const std::string& json) {
    BehaviourRegistry reg;
    registerGameBehaviours(reg);
    if (deaf) {
      reg.controller<Deaf>(controller, Needs{.carry = gameController(8).carry});
    } else {
      reg.controller<Receiver>(controller, Needs{.carry = gameController(8).carry});
    }
    std::string text = json;
    const std::string stand = "\"type\": \"" + receiverFor(8) + "\"";
    text.replace(text.find(stand), stand.size(), "\"type\": \"" + controller + "\"");
    return checkSceneDesc(reg, LOAF_FIXTURES "/game", 8, parseSceneText(text, "drag.json"));
  };
  auto mentions = [](const std::vector<std::string>& faults, const std::string& text) {
    for (const std::string& f : faults) {
      if (f.find(text) != std::string::npos) return true;
    }
    return false;
  };
  std::string noZone = fixture(8);
  noZone.replace(noZone.find("\"rect1\""), 7, "\"rect2\"");
  EXPECT_TRUE(mentions(checked(false, noZone), "needs an object named \"rect1\""));
  EXPECT_TRUE(mentions(checked(true, fixture(8)), "carries to \"rect1\" but has no step \"placeStack\""));
  const auto good = checked(false, fixture(8));
  EXPECT_TRUE(good.empty()) << good.front();
}

// --- The three event lists --------------------------------------------------------------------------

TEST(Drag, ItsEventListsAreToldAtTheEndOfEachHandling) {
  Rig g(8, fixture(8));
  Drag* d = g.drag();
  ASSERT_NE(d, nullptr);
  std::vector<std::string> told;
  Stage& s = g.engine->stage();
  const SceneObject carried = g.engine->world().findAny("carried");
  d->ActionDownEvent.add(
      [&] { told.push_back("down, ind1 alpha " + std::to_string(int(s.getSpriteColor(s.find("ind1")).a))); });
  d->ActionMoveEvent.add([&] { told.push_back("move, heard " + std::to_string(heard().size())); });
  d->ActionUpEvent.add([&] { told.push_back("up at " + std::to_string(int(s.getPosition(carried).x))); });
  g.run("press -3 0\nwait 0.02\nmove 0 3\nwait 0.02\nrelease");
  ASSERT_GE(told.size(), 3u);
  EXPECT_EQ(told.front(), "down, ind1 alpha 1") << "told once the indicator shows";
  for (std::size_t i = 1; i + 1 < told.size(); ++i) EXPECT_EQ(told[i], "move, heard 0");
  EXPECT_EQ(told.back(), "up at -3") << "told once the object is back";
  told.clear();
  g.run("press -3 0\nmove 2.5 0\nwait 0.02\nrelease");
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), "move, heard 1") << "the drop's move is told after the controller heard of it";
}

TEST(DragEvent, CallbacksComeAndGoAtAnyTimeEvenWhileBeingCalled) {
  DragEvent e;
  EXPECT_TRUE(e.empty());
  e.notify();
  std::vector<int> calls;
  int second = 0;
  e.add([&] {
    calls.push_back(1);
    e.remove(second);
    e.add([&] { calls.push_back(3); });
  });
  second = e.add([&] { calls.push_back(2); });
  e.notify();
  EXPECT_EQ(calls, std::vector<int>{1}) << "removed before its turn, added after the list was taken";
  calls.clear();
  e.notify();
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

// --- In the window: the mouse, a finger, and a second finger --------------------------------------

struct WindowRig {
  NullHost host;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<App> app;
  std::vector<std::string> trace;

  explicit WindowRig(int scene) {
    heard().clear();
    host.width = 1280;
    host.height = 720;
    EngineConfig config;
    config.assetsDir = LOAF_FIXTURES "/game";
    engine = std::make_unique<Engine>(config, registry(), EngineServices{});
    engine->trace().addListener([this](const std::string& line) {
      trace.push_back(line.substr(line.find(' ', line.find(' ') + 1) + 1));
    });
    std::string error;
    EXPECT_TRUE(engine->loadDesc(scene, parseSceneText(fixture(scene), "drag.json"), &error)) << error;
    app = std::make_unique<App>(host, *engine);
    frames(2);
  }
  Vec3 drawable(const Vec3& world) const {
    const Vec3 s = engine->worldToScreen(world);
    return {s.x + static_cast<float>(app->viewport().x), s.y + static_cast<float>(app->viewport().y), 0};
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      host.clock += 1.0 / 60;
      app->frame();
    }
  }
  void finger(K kind, std::int64_t id, const Vec3& world) {
    const Vec3 p = drawable(world);
    host.pointer(D::finger, kind, p.x, p.y, id);
  }
  void mouse(K kind, const Vec3& world) {
    const Vec3 p = drawable(world);
    host.pointer(D::mouse, kind, p.x, p.y);
  }
  Vec3 at() { return engine->world().worldPosition(engine->world().findAny("carried")); }
  int count(const std::string& line) const {
    return static_cast<int>(std::count(trace.begin(), trace.end(), line));
  }
};

TEST(DragInTheWindow, TheMouseCarriesTheObjectOntoItsPlace) {
  WindowRig w(8);
  w.mouse(K::move, {-3, 0, 0});
  w.mouse(K::down, {-3, 0, 0});
  w.frames(1);
  for (int i = 1; i <= 10; ++i) {
    w.mouse(K::move, {-3 + 0.55f * i, 0, 0});
    w.frames(1);
  }
  w.mouse(K::up, {2.5, 0, 0});
  w.frames(2);
  EXPECT_EQ(heard().size(), 1u);
  EXPECT_EQ(w.count("sound.play drop"), 0);
}

TEST(DragInTheWindow, ASecondFingerNeitherTakesNorDropsTheCarriedObject) {
  WindowRig w(8);
  w.finger(K::down, 1, {-3, 0, 0});
  w.frames(1);
  w.finger(K::move, 1, {-1, -2, 0});
  w.frames(1);
  // A second finger comes down on the place, slides about and lifts: the object stays with the first.
  w.finger(K::down, 2, {3, 0, 0});
  w.frames(1);
  w.finger(K::move, 2, {2.5, 0.5, 0});
  w.frames(2);
  EXPECT_NEAR(w.at().x, -1, 0.02);
  EXPECT_NEAR(w.at().y, -2, 0.02);
  w.finger(K::up, 2, {2.5, 0.5, 0});
  w.frames(2);
  EXPECT_EQ(w.count("sound.play drop"), 0) << "the second finger lifting lets nothing go";
  EXPECT_TRUE(w.engine->pointerDown());
  w.finger(K::move, 1, {0, 2, 0});
  w.frames(2);
  EXPECT_NEAR(w.at().x, 0, 0.02);
  EXPECT_NEAR(w.at().y, 2, 0.02);
  EXPECT_TRUE(heard().empty());
  // The first finger lifts away from the place: the object goes home, once.
  w.finger(K::up, 1, {0, 2, 0});
  w.frames(2);
  EXPECT_EQ(w.count("sound.play drop"), 1);
  EXPECT_NEAR(w.at().x, -3, 1e-4);
  // And a finger carries it onto its place.
  w.finger(K::down, 3, {-3, 0, 0});
  w.frames(1);
  w.finger(K::down, 4, {-5, 3, 0});
  w.finger(K::move, 3, {2.5, 0, 0});
  w.frames(2);
  EXPECT_EQ(heard().size(), 1u);
}

}  // namespace
}  // namespace loaf
