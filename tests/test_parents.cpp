// For parents and for the youngest players: the parental gate before every page and before the
// grown-ups' corner, the corner's choices kept across restarts, the assist mode, and the parents' words
// in eight languages fitting their cards at every window shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frame/scene_behaviour.hpp"
#include "frame/scene_table.hpp"
#include "frontend/parents_texts.hpp"
#include "platform/backends/sdl/app.hpp"
#include "platform/backends/sdl/software_target.hpp"
#include "platform/cli.hpp"
#include "platform/engine/draw.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/screen_marks.hpp"
#include "platform/services/ad_service.hpp"
#include "platform/services/settings.hpp"
#include "scene_rig.hpp"
#include "temp_dir.hpp"

namespace loaf {
namespace {

namespace fs = std::filesystem;

std::string settingsFile(const std::string& name, const std::string& json) {
  const fs::path p = testing::processTempDir() / name;
  std::ofstream(p) << json;
  return p.string();
}

// The game's own defaults but for the addresses: the gate is on.
const std::string& gateOn() {
  static const std::string f = settingsFile(
      "parents_gate_on.json",
      R"({"storeUrl": "https://example.org/store", "privacyUrl": "https://example.org/privacy"})");
  return f;
}
const std::string& gateOff() {
  static const std::string f = settingsFile(
      "parents_gate_off.json",
      R"({"storeUrl": "https://example.org/store", "privacyUrl": "https://example.org/privacy", "parentalGate": false})");
  return f;
}

// --- The parental gate -----------------------------------------------------------------------------

// The title with its buttons live, and the gate opened by the store button.
struct GateRig : testing::SceneRig {
  explicit GateRig(std::uint32_t seed = 1, std::optional<std::uint32_t> secretSeed = std::nullopt)
      : SceneRig(0, {.settingsFile = gateOn(), .seed = seed, .secretSeed = secretSeed}) {
    at(1.1);
    run("tap rate_us\nwait 0.1");
  }
  // The digits the card last shown asks for, from its trace line ("gate open 724").
  std::string asked() const {
    for (std::size_t i = lines.size(); i-- > 0;) {
      if (event(i).rfind("gate open ", 0) == 0) return event(i).substr(10);
    }
    return {};
  }
  // How many cards have been shown.
  int cards() const {
    int n = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) n += event(i).rfind("gate open ", 0) == 0;
    return n;
  }
  bool cardUp() { return find("parentalGate").valid(); }
  std::string text(const std::string& name) { return e().world().get(find(name))->text->text; }
};

std::string taps(const std::string& digits) {
  std::string script;
  for (char d : digits) script += std::string("tap gateKey") + d + "\n";
  return script;
}

// A key that is not this digit's.
char otherThan(char d) {
  return static_cast<char>('0' + (d - '0' + 5) % 10);
}

TEST(ParentalGate, TheThreeDigitsAskedInWordsOpenThePage) {
  GateRig g;
  const std::string digits = g.asked();
  ASSERT_EQ(digits.size(), 3u);
  EXPECT_FALSE(g.anyStartingWith("url "));
  // The card asks in words, and every key shows its digit.
  const std::array<int, 3> d{digits[0] - '0', digits[1] - '0', digits[2] - '0'};
  EXPECT_EQ(g.text("gateHint"), gateRequest("en", d));
  EXPECT_EQ(gateRequest("en", std::array<int, 3>{7, 2, 4}), "Tap seven, two, four.");
  for (int k = 0; k < 10; ++k) EXPECT_EQ(g.text("gateDigit" + std::to_string(k)), std::to_string(k));
  g.run(taps(digits.substr(0, 2)));
  EXPECT_FALSE(g.has("gate passed"));
  EXPECT_EQ(g.alpha("gateDot2"), 1.0f);
  EXPECT_LT(g.alpha("gateDot3"), 0.5f);
  g.run(taps(digits.substr(2)) + "wait 0.1");
  const auto passed = g.indexOf("gate passed");
  ASSERT_TRUE(passed);
  // At the third key's tap, and the page right after.
  EXPECT_EQ(g.event(*passed - 3), "tap gateKey" + digits.substr(2));
  EXPECT_EQ(g.after("gate passed", 1)[0], "url https://example.org/store");
  EXPECT_FALSE(g.cardUp());
  EXPECT_FALSE(g.has("gate cancelled"));
  EXPECT_EQ(g.count("url https://example.org/store"), 1);
}

struct EarlyEnd {
  const char* name;
  std::string (*script)(const std::string& digits);
};

TEST(ParentalGate, AWrongKeyOrTheCloseControlEndsTheCardAndNoPageOpens) {
  const EarlyEnd cases[] = {
      {"a wrong first key", [](const std::string& d) { return taps(std::string(1, otherThan(d[0]))); }},
      {"two right, then a wrong one",
       [](const std::string& d) { return taps(d.substr(0, 2) + otherThan(d[2])); }},
      {"the second digit first", [](const std::string& d) { return taps(std::string(1, d[1])); }},
      {"closed", [](const std::string&) { return std::string("tap gateClose\n"); }},
      {"two right, then closed",
       [](const std::string& d) { return taps(d.substr(0, 2)) + "tap gateClose\n"; }},
  };
  for (const EarlyEnd& c : cases) {
    SCOPED_TRACE(c.name);
    GateRig g;
    g.run(c.script(g.asked()) + "wait 0.1");
    EXPECT_EQ(g.count("gate cancelled"), 1);
    EXPECT_FALSE(g.has("gate passed"));
    EXPECT_FALSE(g.anyStartingWith("url "));
    EXPECT_FALSE(g.cardUp());
    // The button asks again, with a card of its own.
    g.run("tap rate_us\nwait 0.1");
    EXPECT_EQ(g.cards(), 2);
    EXPECT_TRUE(g.cardUp());
  }
}

// Opens and closes the gate `n` times and says which digits each card asked for.
std::vector<std::string> cardsAsked(std::uint32_t seed, int n) {
  GateRig g(seed);
  std::vector<std::string> asked;
  for (int i = 0; i < n; ++i) {
    asked.push_back(g.asked());
    g.run("tap gateClose\ntap rate_us\nwait 0.05");
  }
  return asked;
}

// A gate that goes with its scene (the scene changed under it, a finger still on a key) was not
// answered: it was neither cancelled nor passed, and nothing it guarded happens.
TEST(ParentalGate, AGateThatGoesWithItsSceneIsNeitherCancelledNorPassed) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "not touched");
    GateRig g;
    const Vec3 key = g.bounds(std::string("gateKey") + g.asked()[0]).centre();
    const std::string finger =
        held ? "press " + std::to_string(key.x) + " " + std::to_string(key.y) + "\nwait 0.5\n" : "";
    g.run(finger + "load 2\nwait 0.2\nrelease\nwait 3.5");
    EXPECT_TRUE(g.has("start 2"));
    EXPECT_FALSE(g.cardUp());
    EXPECT_FALSE(g.has("gate cancelled"));
    EXPECT_FALSE(g.has("gate passed"));
    EXPECT_FALSE(g.anyStartingWith("url "));
  }
}

TEST(ParentalGate, EachCardAsksForOtherDigitsAndTheSeedRepeatsThem) {
  const std::vector<std::string> one = cardsAsked(1, 24);
  EXPECT_EQ(cardsAsked(1, 24), one);
  EXPECT_NE(cardsAsked(2, 24), one);
  EXPECT_GT(std::set<std::string>(one.begin(), one.end()).size(), 12u);
  // No two keys in a row that a finger meets without aiming: never the same key, never its neighbour.
  GateRig g;
  const float width = g.bounds("gateKey0").width();
  for (const std::string& d : one) {
    SCOPED_TRACE(d);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_NE(d[0], d[2]);
    for (std::size_t i = 0; i + 1 < d.size(); ++i) {
      const Vec3 gap = g.bounds(std::string("gateKey") + d[i]).centre() -
                       g.bounds(std::string("gateKey") + d[i + 1]).centre();
      EXPECT_GT(std::hypot(gap.x, gap.y), 1.8f * width);
    }
  }
}

// A child who watched a grown-up answer in the window must not find the same digits at the next launch;
// a run given its seed, and every headless run, asks exactly what it asked before.
TEST(ParentalGate, AWindowWithoutASeedAsksNewDigitsEachLaunchAndAGivenSeedRepeatsThem) {
  struct Case {
    std::vector<std::string> args;
    std::uint32_t seed;
    bool fresh;
  };
  const Case cases[] = {
      {{}, 1, true},
      {{"--seed", "7"}, 7, false},
      {{"--headless"}, 1, false},
      {{"--headless", "--seed", "7"}, 7, false},
  };
  auto optionsOf = [](std::vector<std::string> args) {
    args.insert(args.begin(), "loaf");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    Options o;
    EXPECT_EQ(parseOptions(static_cast<int>(argv.size()), argv.data(), o, kSceneTable), "");
    return o;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "a window" : c.args.back());
    const Options o = optionsOf(c.args);
    const RunSeeds seeds = runSeeds(o, [] { return 4242u; });
    EXPECT_EQ(seeds.seed, c.seed);
    EXPECT_EQ(seeds.secret, c.fresh ? std::optional<std::uint32_t>(4242u) : std::nullopt);
    // Launched a few times, with the seeds a real launch draws.
    std::set<std::string> firstCards;
    for (int launch = 0; launch < 6; ++launch) {
      const RunSeeds s = runSeeds(o);
      GateRig g(s.seed, s.secret);
      firstCards.insert(g.asked());
    }
    if (c.fresh) {
      EXPECT_GT(firstCards.size(), 1u);
    } else {
      EXPECT_EQ(firstCards, std::set<std::string>{cardsAsked(c.seed, 1)[0]});
    }
  }
}

TEST(ParentalGate, DrawingTheDigitsLeavesTheScenesOwnDrawsAlone) {
  // The title's sparkles blink from the seeded game source; a gate opened and closed changes none of it.
  auto sparkles = [](bool gate) {
    testing::SceneRig g(0, {.settingsFile = gateOn()});
    g.at(1.1);
    if (gate) g.run("tap rate_us\nwait 0.1\ntap gateClose\ntap rate_us\nwait 0.1\ntap gateClose");
    g.run("wait 10");
    std::vector<std::string> blinks;
    for (std::size_t i = 0; i < g.lines.size(); ++i) {
      if (g.event(i).find("sparkle") != std::string::npos) blinks.push_back(g.lines[i]);
    }
    return blinks;
  };
  const std::vector<std::string> without = sparkles(false);
  EXPECT_GT(without.size(), 10u);
  EXPECT_EQ(sparkles(true), without);
}

TEST(ParentalGate, ThreeWrongCardsInARowShutItForHalfAMinute) {
  GateRig g;
  for (int card = 0; card < 3; ++card) {
    if (card > 0) g.run("tap rate_us\nwait 0.1");
    g.run(taps(std::string(1, otherThan(g.asked()[0]))) + "wait 0.1");
  }
  const double shut = g.now();
  EXPECT_EQ(g.count("gate cancelled"), 3);
  // Both of the title's grown-up buttons only wiggle now, with a soft plop.
  g.run("tap rate_us\nwait 0.5\ntap privacy\nwait 0.5");
  EXPECT_EQ(g.cards(), 3);
  EXPECT_FALSE(g.cardUp());
  std::size_t third = 0;
  for (std::size_t i = 0; i < g.lines.size(); ++i) third = g.event(i) == "gate cancelled" ? i : third;
  EXPECT_EQ(g.after("tap rate_us", 3, third)[1], "nudge rate_us");
  EXPECT_TRUE(g.has("nudge privacy"));
  EXPECT_TRUE(g.anyStartingWith("tween shake rate_us"));
  EXPECT_EQ(g.count("sound.play gateNotYet"), 2);
  EXPECT_FALSE(g.has("active privacyNotice on"));
  g.until(shut + 29.5);
  g.run("tap rate_us\nwait 0.1");
  EXPECT_EQ(g.count("nudge rate_us"), 2);
  EXPECT_FALSE(g.cardUp());
  // Half a minute on, it asks again, and the right answer opens the page.
  g.until(shut + 30.1);
  g.run("tap rate_us\nwait 0.1");
  ASSERT_TRUE(g.cardUp());
  g.run(taps(g.asked()) + "wait 0.1");
  EXPECT_TRUE(g.has("url https://example.org/store"));

  // A card answered right in between starts the count again.
  GateRig h;
  for (const bool right : {false, false, true, false, false}) {
    const std::string d = h.asked();
    h.run(taps(right ? d : std::string(1, otherThan(d[0]))) + "wait 0.1\ntap rate_us\nwait 0.1");
  }
  EXPECT_TRUE(h.cardUp());
  EXPECT_FALSE(h.anyStartingWith("nudge "));
}

// A small child at the card, touching the way small children do: every gesture lands on a card (the
// store button brings it back whenever it has gone, and a rest is waited out).
struct Toddler {
  GateRig& g;
  PointerTracker fingers;

  Vec3 key(int digit) { return g.bounds("gateKey" + std::to_string(digit)).centre(); }
  RawPointer touch(PointerEvent::Kind kind, std::int64_t finger, const Vec3& at) {
    const Vec3 s = g.e().worldToScreen(at);
    return {RawPointer::Device::finger, kind, finger, s.x, s.y};
  }
  // One frame, the touches going through the window's pointer filter as on a touch screen.
  void frame(std::vector<RawPointer> raw = {}) {
    std::vector<PointerEvent> events;
    for (const RawPointer& r : raw) {
      if (auto e = fingers.feed(r)) events.push_back(*e);
    }
    g.scenario->step(events);
  }
  void onCard() {
    if (g.cardUp()) return;
    g.until(std::max(g.now(), g.game().gate.shutUntil) + 0.05);
    g.run("tap rate_us\nwait 0.1");
  }
  void tap(const Vec3& at) {
    onCard();
    frame({touch(PointerEvent::Kind::down, 1, at)});
    frame({touch(PointerEvent::Kind::up, 1, at)});
  }
  void hold(const Vec3& at, double seconds) {
    onCard();
    frame({touch(PointerEvent::Kind::down, 1, at)});
    g.frames(static_cast<int>(seconds * 60));
    frame({touch(PointerEvent::Kind::up, 1, at)});
  }
  void slide(const Vec3& from, const Vec3& to) {
    onCard();
    frame({touch(PointerEvent::Kind::down, 1, from)});
    for (int f = 1; f <= 20; ++f)
      frame({touch(PointerEvent::Kind::move, 1, from + (to - from) * (f / 20.0f))});
    frame({touch(PointerEvent::Kind::up, 1, to)});
  }
  void twoFingers(const Vec3& a, const Vec3& b) {
    onCard();
    frame({touch(PointerEvent::Kind::down, 1, a), touch(PointerEvent::Kind::down, 2, b)});
    frame({touch(PointerEvent::Kind::up, 2, b)});
    frame({touch(PointerEvent::Kind::up, 1, a)});
  }
};

struct ToddlerPlay {
  const char* name;
  void (*play)(Toddler& t);
};

constexpr int kReadingOrder[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};

TEST(ParentalGate, NoToddlerEverGetsThrough) {
  const ToddlerPlay plays[] = {
      {"every key in turn",
       [](Toddler& t) {
         for (int k : kReadingOrder) t.tap(t.key(k));
       }},
      {"every key in turn, backwards",
       [](Toddler& t) {
         for (int i = 9; i >= 0; --i) t.tap(t.key(kReadingOrder[i]));
       }},
      {"down the columns",
       [](Toddler& t) {
         for (int k : {1, 6, 2, 7, 3, 8, 4, 9, 5, 0}) t.tap(t.key(k));
       }},
      {"every other key",
       [](Toddler& t) {
         for (int k : {1, 3, 5, 6, 8, 0, 2, 4, 7, 9}) t.tap(t.key(k));
       }},
      {"each key again and again",
       [](Toddler& t) {
         for (int k : kReadingOrder)
           for (int n = 0; n < 3; ++n) t.tap(t.key(k));
       }},
      {"long holds on every key",
       [](Toddler& t) {
         for (int k : kReadingOrder) t.hold(t.key(k), 0.1 + (k % 4));
       }},
      {"slides from key to key",
       [](Toddler& t) {
         for (int k : kReadingOrder) t.slide(t.key(k), t.key((k + 3) % 10));
       }},
      {"two fingers at once",
       [](Toddler& t) {
         for (int k : kReadingOrder) t.twoFingers(t.key(k), t.key((k + 4) % 10));
       }},
      {"a palm across the keys and off the card",
       [](Toddler& t) {
         for (int n = 0; n < 5; ++n) t.slide(t.key(1) + Vec3{-1, 0, 0}, t.key(0) + Vec3{3, -1, 0});
       }},
      {"taps all over the card and the dimmed screen, row by row",
       [](Toddler& t) {
         for (float y = 4.5f; y > -4.6f; y -= 0.8f)
           for (float x = -8.0f; x < 8.1f; x += 0.8f) t.tap({x, y, 0});
       }},
  };
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    for (const ToddlerPlay& p : plays) {
      SCOPED_TRACE(std::string(p.name) + ", seed " + std::to_string(seed));
      GateRig g(seed);
      Toddler t{g, {}};
      p.play(t);
      EXPECT_FALSE(g.has("gate passed"));
      EXPECT_FALSE(g.anyStartingWith("url "));
      EXPECT_FALSE(g.has("active privacyNotice on"));
    }
  }
}

struct PagePath {
  const char* name;
  int scene;
  double settled;
  const char* script;  // what a grown-up taps
  const char* opened;  // what follows the gate
};

TEST(ParentalGate, StandsBeforeEveryPageAndTheCorner) {
  const PagePath paths[] = {
      {"title store button", 0, 1.1, "tap rate_us", "url https://example.org/store"},
      {"the corner", 0, 1.1, "tap privacy", "active privacyNotice on"},
  };
  for (const PagePath& p : paths) {
    SCOPED_TRACE(p.name);
    GateRig g;
    g.run("tap gateClose\nwait 0.1");
    g.run(std::string(p.script) + "\nwait 0.1");
    EXPECT_TRUE(g.cardUp());
    EXPECT_FALSE(g.has(p.opened));
    g.run(taps(g.asked()) + "wait 0.1");
    const auto passed = g.indexOf("gate passed");
    ASSERT_TRUE(passed);
    const auto opened = g.indexOf(p.opened);
    ASSERT_TRUE(opened);
    EXPECT_GT(*opened, *passed);
  }
  // The policy, from inside the corner, asks again.
  testing::SceneRig g(0, {.settingsFile = gateOn()});
  g.at(1.1);
  g.run("tap privacy\nwait 0.1");
  auto asked = [&g] {
    for (std::size_t i = g.lines.size(); i-- > 0;) {
      if (g.event(i).rfind("gate open ", 0) == 0) return g.event(i).substr(10);
    }
    return std::string();
  };
  g.run(taps(asked()) + "wait 0.1\ntap Go\nwait 0.1");
  EXPECT_EQ(g.count("gate passed"), 1);
  EXPECT_FALSE(g.anyStartingWith("url "));
  g.run(taps(asked()) + "wait 0.1");
  EXPECT_TRUE(g.has("url https://example.org/privacy"));
}

TEST(ParentalGate, TheRatingIsRecordedOnlyOnceAGrownUpIsThrough) {
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right ? "answered" : "answered wrong");
    testing::SceneRig g(18, {.settingsFile = gateOn()});
    // The second machine run opens the rating panel.
    g.at(2.1);
    g.run("tap btnMachine");
    ASSERT_TRUE(g.waitFor("button btnMachine on", 5.1));
    g.run("tap btnMachine\nwait 1.1\ntap star5\ntap rateNow\nwait 0.1");
    std::string digits;
    for (std::size_t i = 0; i < g.lines.size(); ++i) {
      if (g.event(i).rfind("gate open ", 0) == 0) digits = g.event(i).substr(10);
    }
    ASSERT_EQ(digits.size(), 3u);
    EXPECT_FALSE(g.has("pref IsRated 1"));
    // One close control shows: the gate's card covers the rating panel's.
    EXPECT_TRUE(g.bounds("parentalGate").contains(g.bounds("rateClose").min.x, g.bounds("rateClose").min.y));
    EXPECT_TRUE(g.bounds("parentalGate").contains(g.bounds("rateClose").max.x, g.bounds("rateClose").max.y));
    g.run(taps(right ? digits : std::string(1, otherThan(digits[0]))) + "wait 0.1");
    EXPECT_EQ(g.has("pref IsRated 1"), right);
    EXPECT_EQ(g.anyStartingWith("url "), right);
    if (right) {
      EXPECT_EQ(g.after("gate passed", 2),
                (std::vector<std::string>{"url " + g.stage().settings().appDetailsPage(), "pref IsRated 1"}));
    }
  }
}

TEST(ParentalGate, TurnedOffThePagesOpenAtOnce) {
  testing::SceneRig g(0, {.settingsFile = gateOff()});
  g.at(1.1);
  g.run("tap rate_us");
  EXPECT_TRUE(g.has("url https://example.org/store"));
  EXPECT_FALSE(g.anyStartingWith("gate "));
  EXPECT_FALSE(g.find("parentalGate").valid());
}

TEST(ParentalGate, ItsCardTheCornerAndTheRatingPanelAreDrawnAboveTheBanner) {
  // With the banner up, the gate's shade and card are drawn after it, the title before it.
  testing::SceneRig g(0, {.settingsFile = gateOn(), .ads = "house"});
  g.at(1.1);
  g.run("tap rate_us\nwait 0.1");
  ASSERT_TRUE(g.e().services().ads->bannerVisible());
  NullPainter p;
  SceneDrawer().draw(g.e(), p);
  const std::vector<std::string> drawn = p.images();
  auto at = [&drawn](const std::string& art) {
    return std::find(drawn.begin(), drawn.end(), art) - drawn.begin();
  };
  EXPECT_LT(at("btn_play.svg"), at("ad_banner.svg"));
  EXPECT_LT(at("ad_banner.svg"), at("shade.svg"));
  EXPECT_LT(at("shade.svg"), at("panel_gate.svg"));
  EXPECT_LT(at("panel_gate.svg"), static_cast<std::ptrdiff_t>(drawn.size()));
  // The layer above the banner holds every card that asks a grown-up something, shade and all.
  for (const char* name :
       {"parentalGate", "gateShade", "gateKey5", "gateClose", "privacyNotice", "noticeTitle"})
    EXPECT_EQ(drawLayer(g.object(name)), 2) << name;
  EXPECT_EQ(drawLayer(g.object("play")), 0);
  testing::SceneRig rating(18);
  for (const char* name : {"ratingPanel", "rateClose"}) EXPECT_EQ(drawLayer(rating.object(name)), 2) << name;
}

// --- The grown-ups' corner -------------------------------------------------------------------------

// Remembers what the game told the audio about the grown-ups' choices.
struct ChannelLog : NullAudio {
  std::vector<std::pair<bool, bool>> calls;
  void setChannelsOn(bool effects, bool music) override { calls.emplace_back(effects, music); }
};

struct Choice {
  const char* toggle;
  const char* key;
  int written;          // the value the first tap stores
  const char* shownAs;  // the switch's frame after a restart
  std::pair<bool, bool> channels;
};

TEST(ParentsCorner, EachChoiceIsKeptAcrossARestartAndHoldsFromTheNextFrame) {
  const Choice choices[] = {
      {"soundToggle", "soundEffects", 0, "off", {false, true}},
      {"musicToggle", "music", 0, "off", {true, false}},
      {"assistToggle", "assistMode", 1, "on", {true, true}},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.toggle);
    testing::TempDir dir("loaf_corner");
    const std::string prefs = (dir / "prefs.json").string();
    {
      ChannelLog audio;
      testing::SceneRig g(0, {.settingsFile = gateOff(), .prefsFile = prefs, .audio = &audio});
      g.at(1.1);
      ASSERT_EQ(audio.calls.size(), 1u);  // the defaults, once
      EXPECT_EQ(audio.calls.back(), std::make_pair(true, true));
      g.run("tap privacy\ntap " + std::string(c.toggle));
      EXPECT_TRUE(g.has("pref " + std::string(c.key) + " " + std::to_string(c.written)));
      EXPECT_TRUE(g.has("frame " + std::string(c.toggle) + " " + c.shownAs));
      g.frames(1);
      EXPECT_EQ(audio.calls.back(), c.channels);
    }
    ChannelLog audio;
    testing::SceneRig again(0, {.settingsFile = gateOff(), .prefsFile = prefs, .audio = &audio});
    again.frames(2);
    EXPECT_EQ(again.stage().prefs().getInt(c.key, -1), c.written);
    EXPECT_TRUE(again.has("frame " + std::string(c.toggle) + " " + c.shownAs));
    ASSERT_FALSE(audio.calls.empty());
    EXPECT_EQ(audio.calls.front(), c.channels);
    // A second tap turns it back.
    again.at(1.1);
    again.run("tap privacy\ntap " + std::string(c.toggle));
    EXPECT_TRUE(again.has("pref " + std::string(c.key) + " " + std::to_string(1 - c.written)));
  }
}

TEST(ParentsCorner, TheNoticeSaysWhatTheGameKeeps) {
  // Everything the game writes to the preference store is named on the card.
  const std::string keeps(parentsWords("noticeKeeps", "en"));
  for (const char* what : {"sound effects", "music", "assist mode", "rated"})
    EXPECT_NE(keeps.find(what), std::string::npos) << what;
  EXPECT_NE(keeps.find("four"), std::string::npos);
}

// --- The assist mode -------------------------------------------------------------------------------

// Spots of scene 2 that take no press: the sky, the field, the hidden next button.
const char* const kEmpty[] = {"-3 1.5", "3 -1.5", "-4 4.2", "5.3 -3.5"};

TEST(AssistMode, TapsOnEmptySpacePlayScene2ToItsNextButton) {
  testing::SceneRig g(2);
  g.run("pref assistMode 1");
  g.at(0.3);
  for (const char* spot : kEmpty) {
    std::string x, y;
    std::istringstream(spot) >> x >> y;
    const SceneObject top = g.stage().topAt({std::stof(x), std::stof(y), 0});
    const Object* o = g.e().world().get(top);
    EXPECT_TRUE(!o || (!o->ui && !o->collider && !(o->button && o->button->enabled))) << spot;
  }
  bool shown = false;
  for (int i = 0; i < 40 && !shown; ++i) {
    g.run(std::string("press ") + kEmpty[i % 4] + "\nrelease\nwait 1");
    shown = g.has("button nextButton on");
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(g.count("tap truck_button"), 4);
  // Once it shows, a tap on nothing takes the player on.
  g.run("press -3 1.5\nrelease\nwait 0.2");
  EXPECT_TRUE(g.has("tap nextButton"));
  EXPECT_TRUE(g.has("load 1"));
}

TEST(AssistMode, OffTheSameTapsDoNothing) {
  testing::SceneRig g(2);
  g.at(0.3);
  for (int i = 0; i < 8; ++i) g.run(std::string("press ") + kEmpty[i % 4] + "\nrelease\nwait 1");
  EXPECT_FALSE(g.anyStartingWith("tap truck_button"));
  EXPECT_TRUE(g.has("tap nextButton ignored"));  // the hidden button still takes its tap
}

// A spot where a press would reach nothing that takes it, as near the middle of the screen as can be.
bool emptySpot(testing::SceneRig& g, Vec3& out) {
  for (float r = 0; r < 4.5f; r += 0.5f) {
    for (int k = 0; k < 16; ++k) {
      const float a = static_cast<float>(k) * 0.3927f;
      const Vec3 p{r * std::cos(a) * 1.3f, r * std::sin(a), 0};
      const Object* o = g.e().world().get(g.stage().topAt(p));
      if (!o || (!o->ui && !(o->collider && o->collider->enabled) && !(o->button && o->button->enabled))) {
        out = p;
        return true;
      }
    }
  }
  return false;
}

struct AssistedPlay {
  bool reachedNext = false;
  int taps = 0;
  int swipes = 0;
};

// Plays the scene with the assist mode on, touching only empty space: a tap there, or, while something
// can be carried, a swipe of 0.8 units from there toward the drop zone.
AssistedPlay playWithAssist(testing::SceneRig& g, double seconds) {
  AssistedPlay r;
  g.run("pref assistMode 1");
  const double end = g.now() + seconds;
  while (g.now() < end && !r.reachedNext) {
    Vec3 p;
    if (!emptySpot(g, p)) {
      g.frames(1);
      continue;
    }
    const std::string at = std::to_string(p.x) + " " + std::to_string(p.y);
    const SceneObject carried = carriableObject(g.e());
    const SceneObject zone = g.find("rect1");
    if (carried.valid() && zone.valid()) {
      const Vec3 way = g.bounds("rect1").centre() - g.pos(g.stage().nameOf(carried));
      const float n = std::hypot(way.x, way.y);
      const Vec3 to = p + way * (0.8f / n);
      g.run("press " + at + "\nmove " + std::to_string(to.x) + " " + std::to_string(to.y) +
            "\nrelease\nwait 1.2");
      ++r.swipes;
    } else {
      g.run("press " + at + "\nrelease\nwait 0.5");
      ++r.taps;
    }
    r.reachedNext = g.has("button nextButton on");
  }
  return r;
}

TEST(AssistMode, PlaysTheCarryScenesWithShortSwipesAndTapsOnEmptySpace) {
  struct Case {
    int scene;
    int drops;  // how many carries the scene asks for
  };
  for (const Case c : {Case{8, 3}, Case{19, 3}}) {
    SCOPED_TRACE("scene " + std::to_string(c.scene));
    testing::SceneRig g(c.scene);
    g.at(0.1);
    const AssistedPlay r = playWithAssist(g, 90);
    EXPECT_TRUE(r.reachedNext) << r.taps << " taps, " << r.swipes << " swipes";
    EXPECT_GE(r.swipes, c.drops);
    int dropped = 0;
    for (std::size_t i = 0; i < g.lines.size(); ++i)
      dropped += g.event(i).rfind("detach ", 0) == 0 && g.event(i).find(" Drag") != std::string::npos;
    EXPECT_EQ(dropped, c.drops);
  }
}

TEST(AssistMode, PlaysScene2WithTapsOnEmptySpaceFoundAnywhere) {
  testing::SceneRig g(2);
  g.at(0.1);
  const AssistedPlay r = playWithAssist(g, 60);
  EXPECT_TRUE(r.reachedNext);
  EXPECT_EQ(r.swipes, 0);
}

// A stand-in for the carrying behaviour, as the scenes use it: follows the finger, reports a drop the
// frame its position enters "rect1", snaps back when let go short of it.
class StandInDrag : public SceneBehaviour {
 public:
  static inline const Needs needs{.names = {"rect1", "scene_9"}};
  void onPress() override {
    const Vec3 s = stage().pointerScreen();
    const Vec3 p = stage().pointerToWorld(s.x, s.y, 0);
    from_ = getPosition(self());
    offset_ = from_ - p;
  }
  void onCarry() override {
    const Vec3 s = stage().pointerScreen();
    const Vec3 q = stage().pointerToWorld(s.x, s.y, 0) + offset_;
    setPosition(self(), q);
    const Rect r = getBounds("rect1");
    if (r.min.x < q.x && q.x < r.max.x && r.min.y < q.y && q.y < r.max.y) {
      stage().detach(this);
      stage().callStep(obj("scene_9"), "placeStack");
    }
  }
  void onRelease() override { setPosition(self(), from_); }

 private:
  Vec3 from_, offset_;
};

class CarryRig : public SceneBehaviour {
 public:
  static inline const Needs needs{.names = {"crate", "bell"},
                                  .uses = {&StandInDrag::needs},
                                  .carry = {.zone = "rect1", .step = "placeStack"}};
  CarryRig() {
    step("placeStack", &CarryRig::placeStack);
    step("bell", &CarryRig::bell);
  }
  void start() override {
    stage().attach(obj("crate"), "Drag");
    stage().attach(obj("crate"), "ScaleBtnEffect");
    stage().attach(obj("bell"), "ButtonEffect");
  }
  void placeStack() {}
  void bell() {}
};

struct CarryGame : testing::SceneRig {
  explicit CarryGame(bool assist)
      : SceneRig(2, {.extraBehaviours = [](BehaviourRegistry& r) {
                   r.behaviour<StandInDrag>("Drag");
                   r.controller<CarryRig>("CarryRig");
                 }}) {
    if (assist) run("pref assistMode 1");
    std::string error;
    EXPECT_TRUE(e().loadDesc(8, parseSceneFile(LOAF_FIXTURES "/assist/scenes/scene_8.json"), &error))
        << error;
    frames(3);
  }
};

struct Swipe {
  const char* name;
  const char* script;
  bool drops;
};

TEST(AssistMode, AShortSwipeTowardTheZoneCarriesThePulsingObjectThere) {
  // The crate sits at (-4, -1), the zone at (4, -1): the way is to the right.
  const Swipe swipes[] = {
      {"right, from empty sky", "press -2 2\nmove -1.5 2\nmove -1 2.1\nrelease", true},
      {"up and to the right", "press 1 -3\nmove 1.6 -2.5\nrelease", true},
      {"a short real carry of the crate itself", "press -4 -1\nmove -3.5 -1\nmove -3 -1\nrelease", true},
      {"to the left", "press 2 2\nmove 1 2\nrelease", false},
      {"straight down", "press 2 2\nmove 2 1\nrelease", false},
      {"a tap", "press 2 2\nrelease", false},
  };
  for (const Swipe& s : swipes) {
    SCOPED_TRACE(s.name);
    CarryGame g(true);
    g.run(std::string(s.script) + "\nwait 1.2");
    EXPECT_EQ(g.has("step scene_9 placeStack"), s.drops);
    if (s.drops) {
      // Dropped as a carry drops: in the zone, its carrying taken away, the pointer let go.
      EXPECT_TRUE(g.has("detach crate Drag"));
      const Rect zone = g.bounds("rect1");
      EXPECT_TRUE(zone.contains(g.pos("crate").x, g.pos("crate").y));
      EXPECT_FALSE(g.e().pointerDown());
    } else {
      EXPECT_NEAR(g.pos("crate").x, -4, 1e-4);
    }
  }
}

TEST(AssistMode, ATapActsOnTheMarkedControlAndOffNothingChanges) {
  CarryGame on(true);
  on.run("press 2 2\nrelease\nwait 0.1");
  EXPECT_TRUE(on.has("tap bell"));
  // A disabled button of the scene counts as nothing too.
  on.run("tap asleep\nwait 0.1");
  EXPECT_FALSE(on.has("tap asleep ignored"));
  EXPECT_EQ(on.count("tap bell"), 2);

  CarryGame off(false);
  off.run(
      "press -2 2\nmove -1.5 2\nmove -1 2.1\nrelease\nwait 1.2\npress 2 2\nrelease\ntap asleep\nwait 0.1");
  EXPECT_FALSE(off.has("step scene_9 placeStack"));
  EXPECT_FALSE(off.has("tap bell"));
  EXPECT_TRUE(off.has("tap asleep ignored"));
  EXPECT_NEAR(off.pos("crate").x, -4, 1e-4);
}

TEST(AssistMode, NeverHelpsThroughTheGate) {
  testing::SceneRig g(0, {.settingsFile = gateOn()});
  g.run("pref assistMode 1");
  g.at(1.1);
  g.run("tap rate_us\nwait 0.1");
  for (int i = 0; i < 10; ++i)
    g.run("press -5 3\nrelease\nwait 0.3\npress 5 -4\nmove 0 -1\nrelease\nwait 0.3");
  EXPECT_FALSE(g.has("gate passed"));
  EXPECT_FALSE(g.anyStartingWith("url "));
  EXPECT_FALSE(g.has("tap play"));
}

// --- The parents' words ----------------------------------------------------------------------------

TEST(ParentsWords, EveryKeyIsWrittenInEveryLanguage) {
  for (std::string_view key : parentsKeys()) {
    for (std::string_view lang : parentsLanguages())
      EXPECT_FALSE(parentsWords(key, lang).empty()) << key << " " << lang;
  }
  EXPECT_EQ(parentsLanguages().size(), 8u);
}

TEST(ParentsWords, TheFirstPreferredLanguageTheGameSpeaksWins) {
  struct Case {
    std::vector<std::string> preferred;
    const char* chosen;
  };
  const Case cases[] = {
      {{}, "en"},           {{"de"}, "de"},          {{"de-AT"}, "de"}, {{"pt_BR.UTF-8"}, "pt"},
      {{"ja", "it"}, "it"}, {{"zh-Hans"}, "en"},     {{"NL"}, "nl"},    {{"pl", "fr"}, "pl"},
      {{"es-419"}, "es"},   {{"fr-CA", "en"}, "fr"}, {{"C"}, "en"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parentsLanguage(c.preferred), c.chosen) << ::testing::PrintToString(c.preferred);
}

TEST(ParentsWords, ScenesShowTheSystemsLanguage) {
  testing::SceneRig title(0, {.settingsFile = gateOff(), .languages = {"de-DE"}});
  const Object* o = title.e().world().get(title.find("noticeTitle"));
  ASSERT_TRUE(o && o->text);
  EXPECT_EQ(o->text->text, "Für Erwachsene");
  testing::SceneRig loading(1, {.languages = {"pl"}});
  EXPECT_EQ(loading.e().world().get(loading.find("loadingText"))->text->text, "Ładowanie");
}

// Passes every call to the real painter and keeps where each text went.
class TextRecorder : public Painter {
 public:
  explicit TextRecorder(Painter& real) : real_(real) {}
  void begin(int w, int h, float ppu, Color bg) override { real_.begin(w, h, ppu, bg); }
  void image(const std::string& art, float pw, float ph, const Quad& q, Color tint) override {
    real_.image(art, pw, ph, q, tint);
  }
  float aspect(const std::string& art) override { return real_.aspect(art); }
  TextBox measure(const TextStyle& s) override { return real_.measure(s); }
  void text(const TextStyle& s, const Quad& q, Color c) override {
    texts.push_back({s.text, q});
    real_.text(s, q, c);
  }
  void fill(const Quad& q, Color c) override { real_.fill(q, c); }
  void end() override { real_.end(); }

  struct Drawn {
    std::string text;
    Quad quad;
  };
  std::vector<Drawn> texts;

 private:
  Painter& real_;
};

// A world rectangle in target pixels, as x0 y0 x1 y1 (y down).
struct PixelBox {
  float x0, y0, x1, y1;
  bool inside(const PixelBox& o, float slack) const {
    return x0 >= o.x0 - slack && y0 >= o.y0 - slack && x1 <= o.x1 + slack && y1 <= o.y1 + slack;
  }
  bool overlaps(const PixelBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

PixelBox pixels(const Engine& e, const Rect& r) {
  const Vec3 a = e.worldToScreen({r.min.x, r.max.y, 0});
  const Vec3 b = e.worldToScreen({r.max.x, r.min.y, 0});
  return {a.x, a.y, b.x, b.y};
}

PixelBox pixels(const Quad& q) {
  PixelBox b{q.c[0].x, q.c[0].y, q.c[0].x, q.c[0].y};
  for (const Corner& c : q.c) {
    b.x0 = std::min(b.x0, c.x);
    b.y0 = std::min(b.y0, c.y);
    b.x1 = std::max(b.x1, c.x);
    b.y1 = std::max(b.y1, c.y);
  }
  return b;
}

struct Card {
  const char* name;
  int scene;
  const char* script;  // brings the card up
  const char* frame;   // the texts stay inside this object's drawn rectangle, shrunk by `margin` units
  float margin;
  std::vector<const char*> texts;
};

// Every language's corner (with its notice), gate and "Loading", drawn with the game's font at window
// shapes from the squarest tablet to the widest phone: each text stays inside its card (and a button's
// label inside its button), no two texts touch, and none covers a switch.
TEST(ParentsWords, EveryLanguageFitsItsCardAtEveryWindowShape) {
  const std::string font = findFontFile(LOAF_SOURCE_ASSETS);
  if (font.empty()) GTEST_SKIP() << "no font to measure with";
  const Card cards[] = {
      {"corner",
       0,
       "wait 1\ntap privacy\nwait 0.1",
       "privacyNotice",
       0.25f,
       {"noticeTitle", "soundLabel", "musicLabel", "assistLabel", "assistHint", "noticeKeeps", "noticeSends",
        "noticeAds", "noticePolicy", "noticeHome", "letsPlayText", "GoText"}},
      {"gate",
       0,
       "wait 1\ntap rate_us\nwait 0.1",
       "parentalGate",
       0.25f,
       {"gateTitle", "gateHint", "gateDigit0", "gateDigit1", "gateDigit2", "gateDigit3", "gateDigit4",
        "gateDigit5", "gateDigit6", "gateDigit7", "gateDigit8", "gateDigit9"}},
      {"loading", 1, "wait 0.1", "background", 0.0f, {"loadingText"}},
  };
  const std::pair<int, int> shapes[] = {{1024, 768}, {1280, 720}, {1680, 720}, {800, 600}, {1920, 1440}};
  const char* const switches[] = {"soundToggle", "musicToggle", "assistToggle"};
  struct Shown {
    std::string lang;
    const Card* card;
    std::unique_ptr<testing::SceneRig> game;
  };
  std::vector<Shown> shown;
  for (std::string_view lang : parentsLanguages()) {
    for (const Card& card : cards) {
      const bool corner = std::string(card.name) == "corner";
      auto g = std::make_unique<testing::SceneRig>(
          card.scene, testing::RigOptions{.settingsFile = corner ? gateOff() : gateOn(),
                                          .languages = {std::string(lang)},
                                          // The corner as a browser page shows it, with its most words.
                                          .addToHomeScreen = corner});
      g->run(card.script);
      // The gate asks for the three digits with the longest words in this language.
      if (std::string(card.name) == "gate") {
        std::array<int, 10> byLength{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        std::stable_sort(byLength.begin(), byLength.end(), [&](int a, int b) {
          return parentsWords("digit" + std::to_string(a), lang).size() >
                 parentsWords("digit" + std::to_string(b), lang).size();
        });
        g->stage().setText(g->find("gateHint"),
                           gateRequest(lang, std::array<int, 3>{byLength[0], byLength[1], byLength[2]}));
      }
      shown.push_back({std::string(lang), &card, std::move(g)});
    }
  }
  for (auto [w, h] : shapes) {
    // One target per shape, so the art is rasterized once for every language.
    SoftwareTarget target(w, h, std::string(LOAF_SOURCE_ASSETS) + "/art", font);
    ASSERT_TRUE(target.ok()) << target.error();
    for (Shown& s : shown) {
      const Card& card = *s.card;
      testing::SceneRig& g = *s.game;
      SCOPED_TRACE(s.lang + " " + card.name + " at " + std::to_string(w) + "x" + std::to_string(h));
      g.e().setViewport(w, h);
      TextRecorder rec(target.painter());
      SceneDrawer().draw(g.e(), rec);
      const float ppu = g.e().pixelsPerUnit();
      Rect frame = g.bounds(card.frame);
      frame.min.x = std::max(frame.min.x, -g.e().world().halfWidth()) + card.margin;
      frame.max.x = std::min(frame.max.x, g.e().world().halfWidth()) - card.margin;
      frame.min.y += card.margin;
      frame.max.y -= card.margin;
      const PixelBox inside = pixels(g.e(), frame);
      std::vector<PixelBox> drawn;
      for (const char* name : card.texts) {
        // The parents' words stored under its name; the gate's request and its keys' digits as shown.
        std::string words(parentsWords(name, s.lang));
        if (words.empty() || std::string(name) == "gateHint") words = g.object(name).text->text;
        auto it = std::find_if(rec.texts.begin(), rec.texts.end(),
                               [&](const TextRecorder::Drawn& d) { return d.text == words; });
        ASSERT_NE(it, rec.texts.end()) << name << " was not drawn";
        const PixelBox b = pixels(it->quad);
        EXPECT_TRUE(b.inside(inside, 1.0f)) << name << " leaves its card";
        // The button labels keep inside their buttons.
        const SceneObject parent = g.e().world().get(g.find(name))->parent;
        if (const Object* p = g.e().world().get(parent); p && p->button) {
          EXPECT_TRUE(b.inside(pixels(g.e(), g.stage().getBounds(parent)), 1.0f))
              << name << " leaves its button";
        }
        if (std::string(card.name) == "corner") {
          for (const char* sw : switches)
            EXPECT_FALSE(b.overlaps(pixels(g.e(), g.bounds(sw)))) << name << " covers " << sw;
        }
        // Shrunk to fit, but never below two thirds of its size: a translation that needs more is too long.
        const float size = g.e().world().get(g.find(name))->text->size * ppu;
        EXPECT_GE(b.y1 - b.y0, size * 0.66f - 1.0f) << name;
        drawn.push_back(b);
      }
      for (std::size_t i = 0; i < drawn.size(); ++i) {
        for (std::size_t k = i + 1; k < drawn.size(); ++k)
          EXPECT_FALSE(drawn[i].overlaps(drawn[k])) << card.texts[i] << " touches " << card.texts[k];
      }
    }
  }
}

}  // namespace
}  // namespace loaf
