// The engine: scene files, the scene graph, input, behaviour lifetimes and scene loading.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "platform/engine/scene_file.hpp"

namespace loaf {
namespace {

using testing::EngineHarness;
using testing::probeLog;

// Both expectations are looked for as substrings of the message, so its remaining wording can
// change without touching the cases.
struct BadScene {
  const char* text;
  const char* where;    // the JSON path in the message
  const char* problem;  // and what it says
};

TEST(SceneFile, FaultsNameTheFileThePathAndTheProblem) {
  // Indices in the paths count from 0: "/objects/0/sprite/color/1" is the second colour part of
  // the first object, the 2 in [1, 2, 1]. A fault in a missing key is reported at the path the key
  // would have had.
  const BadScene cases[] = {
      {R"({"objects": [)", "", "not valid JSON at byte"},
      {R"({})", "/objects", "missing"},
      {R"([])", "/", "expected an object"},
      {R"({"objects": {}})", "/objects", "expected an array"},
      {R"({"objects": [{"name": "a", "positon": [1, 2]}]})", "/objects/0/positon", "unknown key"},
      {R"({"objects": [{"position": [1, 2]}]})", "/objects/0/name", "missing"},
      {R"({"objects": [{"name": "a", "position": [1]}]})", "/objects/0/position", "array of 2 to 3 numbers"},
      {R"({"objects": [{"name": "a", "active": "yes"}]})", "/objects/0/active", "expected true or false"},
      {R"({"objects": [{"name": "a", "sprite": {"art": "x.svg", "order": 1.5}}]})", "/objects/0/sprite/order",
       "expected an integer"},
      {R"({"objects": [{"name": "a", "sprite": {"art": "x.svg", "color": [1, 2, 1]}}]})",
       "/objects/0/sprite/color/1", "colour parts go from 0 to 1"},
      {R"({"objects": [{"name": "a", "sprite": {"art": "../../etc/passwd"}}]})", "/objects/0/sprite/art",
       "inside the assets folder"},
      {R"({"objects": [{"name": "a", "sprite": {"frames": {"bread": "b.svg"}, "frame": "loaf"}}]})",
       "/objects/0/sprite/frame", "no frame named \"loaf\""},
      {R"({"objects": [{"name": "a", "sprite": {}}]})", "/objects/0/sprite", "needs \"art\" or \"frames\""},
      {R"({"objects": [{"name": "a", "button": {}}]})", "/objects/0/button/step", "missing"},
      {R"({"objects": [{"name": "a", "sound": {"clip": "e.wav", "volume": 3}}]})", "/objects/0/sound/volume",
       "between 0 and 1"},
      {R"({"objects": [{"name": "a", "behaviours": [{}]}]})", "/objects/0/behaviours/0/type",
       "missing behaviour type"},
      {R"({"objects": [{"name": "a", "particles": {"sprite": "p.svg", "lifetime": [2, 1]}}]})",
       "/objects/0/particles/lifetime", "must not be above"},
  };
  for (const BadScene& c : cases) {
    try {
      // The parser reports a fault by throwing, so the line after this call is reached only when a
      // bad scene was accepted.
      parseSceneText(c.text, "scene_7.json");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const SceneFileError& e) {
      const std::string m = e.what();
      // Searching backwards from position 0 can match only at the very start, which makes this a
      // "starts with" test for the file name.
      EXPECT_EQ(m.rfind("scene_7.json: ", 0), 0u) << m;
      EXPECT_NE(m.find(c.where), std::string::npos) << m;
      EXPECT_NE(m.find(c.problem), std::string::npos) << m;
    }
  }
}

// These texts pass the parser, since each fault shows only when names are matched against the
// other objects, the registered behaviours or their settings. loadDesc therefore finds them, and
// reports by returning false and filling the error instead of throwing.
TEST(SceneFile, WholeSceneFaultsKeepTheOldSceneLoaded) {
  EngineHarness h(R"({"objects": [{"name": "keeper"}]})");
  // In the third case the parent name fits two objects, which is refused as ambiguous rather than
  // settled by taking the first.
  const char* bad[][2] = {
      {R"({"objects": [{"name": "a", "parent": "nobody"}]})", "no object named \"nobody\""},
      {R"({"objects": [{"name": "a", "parent": "b"}, {"name": "b", "parent": "a"}]})", "parents form a loop"},
      {R"({"objects": [{"name": "a", "parent": "b"}, {"name": "b"}, {"name": "b"}]})", "it must name one"},
      {R"({"objects": [{"name": "a", "behaviours": [{"type": "NoSuchThing"}]}]})", "unknown behaviour"},
      {R"({"objects": [{"name": "a", "behaviours": [{"type": "script_1", "privacyCanvs": "a"}]}]})",
       "has no setting \"privacyCanvs\""},
      {R"({"objects": [{"name": "a", "behaviours": [{"type": "script_1", "privacyCanvas": "gone"}]}]})",
       "no object named \"gone\""},
      {R"({"objects": [{"name": "a", "button": {"step": "x", "target": "gone"}}]})",
       "no object named \"gone\""},
  };
  for (auto& [text, problem] : bad) {
    std::string error;
    EXPECT_FALSE(h.e().loadDesc(6, parseSceneText(text, "bad.json"), &error)) << text;
    EXPECT_NE(error.find(problem), std::string::npos) << error;
    EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    // One harness serves all the cases, so each refused load must leave the old objects and the
    // scene number, 5, as they were for the next one.
    EXPECT_TRUE(h.find("keeper").valid());
    EXPECT_EQ(h.e().currentScene(), 5);
  }
}

TEST(Engine, MissingSceneFileIsReportedAndTheGameStays) {
  EngineHarness h(R"({"objects": [{"name": "keeper"}]})");
  std::string reported;
  // A load asked for through the stage has no return value to check here, so the failure is picked
  // up from this callback.
  h.e().onLoadError = [&](const std::string& m) { reported = m; };
  h.stage().loadScene(17);  // no such fixture
  h.frames(1);
  EXPECT_NE(reported.find("scene_17.json"), std::string::npos) << reported;
  EXPECT_TRUE(h.find("keeper").valid());
  EXPECT_EQ(h.e().currentScene(), 5);
}

// "low" spans x from -1 to 1 and "high" from -0.5 to 1.5, so they overlap between -0.5 and 1,
// where the higher order wins. "hidden" and "grab" lie on the same spot, one under the inactive
// panel and one in the world, so a tap there shows which layer took it. The input and behaviour
// tests rely on these places and sizes.
constexpr const char* kButtons = R"({"objects": [
  {"name": "scene_6", "behaviours": [{"type": "ProbeController"}]},
  {"name": "low", "position": [0, 0], "sprite": {"art": "a.svg", "size": [2, 2], "order": 1}, "button": {"step": "hit"}},
  {"name": "high", "position": [0.5, 0], "sprite": {"art": "a.svg", "size": [2, 2], "order": 4},
   "button": {"step": "withArg", "arg": 7}},
  {"name": "dead", "position": [5, 0], "sprite": {"art": "a.svg", "size": [2, 2]}, "button": {"step": "hit", "enabled": false}},
  {"name": "panel", "ui": true, "active": false, "sprite": {"art": "p.svg", "size": [30, 20]}},
  {"name": "hidden", "parent": "panel", "position": [-5, 0], "sprite": {"art": "a.svg", "size": [1, 1]}, "button": {"step": "hit"}},
  {"name": "grab", "position": [-5, 0], "sprite": {"art": "a.svg", "size": [1, 1]}, "collider": {},
   "behaviours": [{"type": "Probe"}]}
]})";

TEST(Input, ATapReachesTheTopmostEnabledButtonOnly) {
  EngineHarness h(kButtons, 5);
  h.frames(1);
  h.tapAt({0.8f, 0, 0});  // both buttons lie here; "high" is drawn on top
  // The 7 comes from the button's "arg" in the scene text, so this also shows that the argument
  // reaches the step.
  EXPECT_EQ(probeLog().count("arg 7"), 1);
  EXPECT_TRUE(h.traced("tap high"));
  EXPECT_TRUE(h.traced("step scene_6 withArg"));
  EXPECT_FALSE(h.traced("tap low"));

  // Left of -0.5, where "high" begins.
  h.tapAt({-0.8f, 0, 0});  // only "low"
  EXPECT_EQ(probeLog().count("hit scene_6"), 1);

  // The disabled button leaves an "ignored" line in the trace but calls no step, so the count
  // stays at the 1 from the tap before.
  h.tapAt({5, 0, 0});  // disabled
  EXPECT_TRUE(h.traced("tap dead ignored"));
  EXPECT_EQ(probeLog().count("hit scene_6"), 1);
}

TEST(Input, TheScreenLayerCoversTheSceneAndInactiveObjectsTakeNothing) {
  EngineHarness h(kButtons, 5);
  h.frames(1);
  // While the panel is inactive its button is not tapped (code still finds it by name, to switch it on).
  EXPECT_TRUE(h.stage().find("hidden").valid());
  // "hidden" is not marked inactive itself; its parent's state is enough to take it out, and the
  // press falls through to "grab" behind it.
  h.tapAt({-5, 0, 0});
  EXPECT_FALSE(h.traced("tap hidden"));
  EXPECT_EQ(probeLog().count("press grab"), 1);

  // Switching on the panel alone brings its child back into play.
  h.stage().setActive(h.find("panel"), true);
  h.tapAt({-5, 0, 0});
  EXPECT_TRUE(h.traced("tap hidden"));
  // The panel has no button of its own. Its drawn area of 30 by 20 is enough to stop the tap from
  // reaching the two buttons below.
  h.tapAt({0, 0, 0});  // the panel swallows taps over the world buttons
  EXPECT_FALSE(h.traced("tap low"));
  EXPECT_FALSE(h.traced("tap high"));
}

TEST(Input, PressCarryRelease) {
  EngineHarness h(kButtons, 5);
  h.frames(1);
  // Pointer events carry screen coordinates, so the world position of "grab" is converted first.
  const Vec3 s = h.e().worldToScreen({-5, 0, 0});
  h.e().frame({{PointerEvent::Kind::down, s.x, s.y}});
  EXPECT_EQ(probeLog().count("press grab"), 1);
  EXPECT_EQ(probeLog().count("carry grab"), 0);  // carrying starts the frame after the press
  h.frames(3);                                   // held still: still carried every frame
  EXPECT_EQ(probeLog().count("carry grab"), 3);
  // The pointer has left the object's area, but the carry goes on: the press decides who is
  // carried, not what lies under the pointer now.
  h.e().frame({{PointerEvent::Kind::move, 10, 10}});
  EXPECT_EQ(probeLog().count("carry grab"), 4);
  // The frame with the release adds no carry of its own: the count is still 4 when it is checked
  // two frames later.
  h.e().frame({{PointerEvent::Kind::up, 10, 10}});
  EXPECT_EQ(probeLog().count("release grab"), 1);
  h.frames(2);
  EXPECT_EQ(probeLog().count("carry grab"), 4);
  // A second press while one is held does not start another.
  h.e().frame({{PointerEvent::Kind::down, s.x, s.y}, {PointerEvent::Kind::down, s.x, s.y}});
  // One press from the first part of the test plus one for the two events sent together; a third
  // would mean that the second event was taken too.
  EXPECT_EQ(probeLog().count("press grab"), 2);
}

TEST(Behaviours, AttachStartsNextFrameDetachAndDestroyAtFrameEnd) {
  EngineHarness h(kButtons, 5);
  h.frames(1);
  const SceneObject low = h.find("low");
  // The pointer is returned at once, although the behaviour does not start before the next frame.
  Behaviour* b = h.stage().attach(low, "Probe");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(probeLog().count("start low"), 0);
  h.frames(1);
  EXPECT_EQ(probeLog().count("start low"), 1);
  // An unregistered name gives a null pointer here, whereas the same mistake in a scene file
  // refuses the whole load.
  EXPECT_EQ(h.stage().attach(low, "NoSuchBehaviour"), nullptr);

  // Detaching only marks the behaviour: the trace line appears once the frame has run, not when
  // the call returns.
  h.stage().detach(b);
  EXPECT_FALSE(h.traced("detach low Probe"));
  h.frames(1);
  EXPECT_TRUE(h.traced("detach low Probe"));

  h.stage().destroy(low);
  // The handle stays valid for the rest of the current frame, so code that runs after destroy can
  // still use the object until the frame ends.
  EXPECT_TRUE(h.e().world().alive(low));
  h.frames(1);
  EXPECT_FALSE(h.e().world().alive(low));
  EXPECT_TRUE(h.traced("destroy low"));
  // Everything on a dead handle does nothing.
  h.stage().setActive(low, false);
  h.stage().tweenMove(low, {.x = 1});
  EXPECT_EQ(h.stage().nameOf(low), "");
}

TEST(Behaviours, EverythingASceneOwnsDiesWithIt) {
  EngineHarness h(kButtons, 5);
  h.frames(1);
  testing::Probe* p = h.probeOn("grab");
  // Three kinds of unfinished work are left on "grab": a running routine, a delayed call and a
  // tween with a completion. The scene change has to drop each of them.
  p->run("waiting");
  p->later(0.5);
  h.stage().tweenMove(
      h.find("grab"),
      {.x = 3, .time = 2, .oncomplete = &testing::Probe::hit, .oncompletetarget = h.find("grab")});
  h.frames(10);
  // Makes sure the tween is still under way; otherwise the empty list at the end would prove
  // nothing.
  EXPECT_GT(h.e().tweens().size(), 0u);
  h.stage().loadScene(6);
  std::string text = R"({"objects": [{"name": "other"}]})";
  // Load the next scene from a description, as a file would.
  h.e().loadDesc(6, parseSceneText(text, "next.json"));
  // Gives anything left over from the old scene many frames in which to show itself.
  h.frames(200);
  // The zero counts show that nothing fired for the old object, and the empty tween list and
  // runner show that the work was dropped rather than still waiting.
  EXPECT_EQ(probeLog().count("waited grab"), 0);
  EXPECT_EQ(probeLog().count("hit grab"), 0);
  EXPECT_EQ(h.e().tweens().size(), 0u);
  EXPECT_EQ(h.e().runner().runningCount(), 0u);
  EXPECT_EQ(h.e().runner().pendingCalls(), 0u);
}

// A completion goes to the scene's controller unless the request names another target, under the name
// its step was registered with; the trace shows the request as written.
TEST(Tweens, ACompletionCallsItsStepOnTheControllerOrOnItsTarget) {
  struct Case {
    bool toGrab;
    const char* traced;
    const char* called;
  };
  const Case cases[] = {
      {false, "tween move low x=1 time=0.1 oncomplete=hit", "hit scene_6"},
      {true, "tween move low x=1 time=0.1 oncomplete=hit oncompletetarget=grab", "hit grab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.traced);
    // A new harness for each case starts with an empty probe log, which the comparison of the
    // whole log below depends on.
    EngineHarness h(kButtons, 5);
    h.frames(1);
    MoveTween req{.x = 1, .time = 0.1, .oncomplete = &testing::Probe::hit};
    // Left unset in the first case, so the completion falls back to the controller on "scene_6".
    if (c.toGrab) req.oncompletetarget = h.find("grab");
    h.stage().tweenMove(h.find("low"), req);
    h.frames(10);
    EXPECT_TRUE(h.traced(c.traced));
    // Comparing the full list, not just one count, shows that the step ran once, on one object,
    // and that nothing else was called. The two starts come from the first frame.
    EXPECT_EQ(probeLog().events, std::vector<std::string>({"start scene_6", "start grab", c.called}));
    EXPECT_TRUE(h.e().faults().empty());
  }
}

TEST(World, FindPrefersActiveObjectsTagsSeeOnlyActiveOnesAndNamesAreCaseSensitive) {
  EngineHarness h(R"({"objects": [
    {"name": "taskParticles", "tags": ["wheels"]},
    {"name": "taskparticles", "tags": ["wheels"], "active": false},
    {"name": "box", "active": false},
    {"name": "inner", "parent": "box", "tags": ["wheels"]},
    {"name": "twin", "active": false, "position": [1, 0]},
    {"name": "twin", "position": [2, 0]}
  ]})");
  EXPECT_TRUE(h.stage().find("taskParticles").valid());
  // Two names that differ only in the case of one letter are two objects, and the inactive one
  // must not be mistaken for the active one.
  EXPECT_NE(h.stage().find("taskparticles"), h.stage().find("taskParticles"));
  EXPECT_FALSE(h.stage().find("TaskParticles").valid());
  // An inactive object is found by name (a panel to show later), its parent's state notwithstanding.
  EXPECT_TRUE(h.stage().find("taskparticles").valid());
  EXPECT_TRUE(h.stage().find("inner").valid());
  // The inactive twin at x = 1 is listed first, so taking the first match would give 1 here.
  EXPECT_EQ(h.stage().getPosition(h.stage().find("twin")).x, 2.0f);  // the active one of two
  // Three objects carry the tag, but one is inactive and "inner" sits in an inactive box, which
  // leaves one.
  EXPECT_EQ(h.stage().findAllWithTag("wheels").size(), 1u);
  h.stage().setActive(h.find("box"), true);
  EXPECT_TRUE(h.stage().find("inner").valid());
  // The box brings "inner" back, while "taskparticles" is inactive itself and still does not
  // count.
  EXPECT_EQ(h.stage().findAllWithTag("wheels").size(), 2u);
}

TEST(World, ParentsCarryTheirChildrenAndReparentingKeepsTheWorldPlace) {
  EngineHarness h(R"({"objects": [
    {"name": "truck", "position": [2, 1], "rotation": 90, "scale": [2, 2]},
    {"name": "tyre", "parent": "truck", "position": [1, 0], "sprite": {"art": "t.svg", "size": [1, 1]}},
    {"name": "stack", "position": [5, 5]}
  ]})");
  const Vec3 tyre = h.stage().getPosition(h.find("tyre"));
  // Scale comes first, then rotation, then the parent's position: (1, 0) becomes (2, 0), then (0,
  // 2), and adding (2, 1) gives (2, 3).
  EXPECT_NEAR(tyre.x, 2.0f, 1e-5f);  // (1, 0) turned a quarter and doubled
  EXPECT_NEAR(tyre.y, 3.0f, 1e-5f);
  const Rect b = h.stage().getBounds(h.find("tyre"));
  // The size of 1 is doubled by the parent's scale; a quarter turn of a square leaves its width
  // alone.
  EXPECT_NEAR(b.width(), 2.0f, 1e-5f);

  // The new parent is moved, turned and scaled, so the child's local values must be worked out
  // anew for it to stay at (5, 5).
  h.stage().setParent(h.find("stack"), h.find("truck"));
  const Vec3 stack = h.stage().getPosition(h.find("stack"));
  EXPECT_NEAR(stack.x, 5.0f, 1e-5f);
  EXPECT_NEAR(stack.y, 5.0f, 1e-5f);
  // The truck moves by (-2, -1) and the stack follows by the same amount, from (5, 5) to (3, 4).
  h.stage().setPosition(h.find("truck"), {0, 0, 0});
  const Vec3 moved = h.stage().getPosition(h.find("stack"));
  EXPECT_NEAR(moved.x, 3.0f, 1e-5f);
  EXPECT_NEAR(moved.y, 4.0f, 1e-5f);
  EXPECT_TRUE(h.traced("parent stack truck"));
}

TEST(World, NegativeScaleMirrorsTheDrawnRectangle) {
  EngineHarness h(R"({"objects": [
    {"name": "truck", "position": [0, 0], "scale": [-1, 1], "sprite": {"art": "t.svg", "size": [4, 2], "pivot": [0, 0]}}
  ]})");
  // With its pivot in the corner the sprite spans x from 0 to 4, and the scale of -1 turns that
  // into -4 to 0. The bounds must come out with min below max, not swapped by the mirroring.
  const Rect b = h.stage().getBounds(h.find("truck"));
  EXPECT_NEAR(b.min.x, -4.0f, 1e-5f);
  EXPECT_NEAR(b.max.x, 0.0f, 1e-5f);
}

TEST(Music, OneMusicObjectSurvivesLoadsAndCopiesRemoveThemselves) {
  const std::string withMusic = R"({"objects": [
    {"name": "music", "sound": {"clip": "music.ogg", "loop": true, "playOnCreate": true, "music": true},
     "behaviours": [{"type": "BgSoundController"}]},
    {"name": "thing"}
  ]})";
  EngineHarness h(withMusic, 0);
  h.frames(1);
  EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), "sound.play music"), 1);  // it starts by itself
  // The handle is kept to tell the first music object from later ones, since a copy has the same
  // name.
  const SceneObject music = h.find("music");
  h.e().loadDesc(3, parseSceneText(R"({"objects": [{"name": "quiet"}]})", "quiet.json"));
  h.frames(1);
  EXPECT_TRUE(h.e().world().alive(music));  // a scene without music keeps hearing it
  EXPECT_FALSE(h.find("thing").valid());
  h.stage().loadScene(0);
  // Back at the title: its copy goes in the same frame and never plays.
  h.e().loadDesc(0, parseSceneText(withMusic, "title.json"));
  h.frames(1);
  int musicObjects = 0;
  // Goes through all the objects because a lookup by name returns a single one and would hide a
  // second. Each match adds 1, as true converts to 1.
  for (SceneObject o : h.e().world().all()) musicObjects += h.stage().nameOf(o) == "music";
  EXPECT_EQ(musicObjects, 1);
  EXPECT_TRUE(h.e().world().alive(music));
  EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), "sound.play music"), 1);  // never restarted
  // The first music object is still alive, so this line can only come from the copy that the title
  // scene brought along.
  EXPECT_TRUE(h.traced("destroy music"));
}

}  // namespace
}  // namespace loaf
