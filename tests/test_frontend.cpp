// The title, loading and end scenes as a child meets them: the real scene files, played through real
// taps, checked against the trace. The stage scenes they lead to are small stand-ins from the fixtures.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/session.hpp"
#include "platform/services/ad_service.hpp"
#include "scene_rig.hpp"

namespace loaf {
namespace {

namespace fs = std::filesystem;

constexpr double kFrame = 1.0 / 60.0;
constexpr const char* kStoreUrl = "https://example.org/store/field-to-loaf";
constexpr const char* kPrivacyUrl = "https://example.org/privacy/field-to-loaf";

// A folder holding the game's own front-end scenes, art and sounds, the stand-ins for the stage
// scenes they lead to (2, 3, 13, 18), and a settings file with addresses of our own. Removed at exit.
struct FrontEndAssets {
  fs::path dir;
  FrontEndAssets() {
    dir = fs::temp_directory_path() / ("loaf_frontend_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    const fs::path real = LOAF_SOURCE_ASSETS;
    const fs::path standIns = fs::path(LOAF_FIXTURES) / "game" / "scenes";
    for (int n : {0, 1, 20}) fs::copy_file(real / "scenes" / sceneFile(n), dir / "scenes" / sceneFile(n));
    for (int n : {2, 3, 13, 18}) fs::copy_file(standIns / sceneFile(n), dir / "scenes" / sceneFile(n));
    fs::create_directory_symlink(real / "art", dir / "art");
    fs::create_directory_symlink(real / "sound", dir / "sound");
    fs::create_directory_symlink(real / "panels", dir / "panels");
    // The flows at their own timing: no parental gate before the pages.
    std::ofstream(dir / "settings.json") << "{\"storeUrl\": \"" << kStoreUrl << "\", \"privacyUrl\": \""
                                         << kPrivacyUrl << "\", \"parentalGate\": false}";
  }
  ~FrontEndAssets() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static std::string sceneFile(int n) { return "scene_" + std::to_string(n) + ".json"; }
};

const fs::path& assets() {
  static const FrontEndAssets a;
  return a.dir;
}

// A game started at a front-end scene, in the folder above.
struct Game : testing::SceneRig {
  explicit Game(int scene, const std::string& ads = "none")
      : SceneRig(scene, {.assetsDir = assets().string(),
                         .settingsFile = (assets() / "settings.json").string(),
                         .ads = ads}) {}
};

bool overlaps(const Rect& a, const Rect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// --- Title ---------------------------------------------------------------------------------------

struct EarlyTap {
  const char* button;
  double at;
};

TEST(TitleScene, TapsDuringTheFirstHalfSecondDoNothing) {
  const EarlyTap taps[] = {
      {"play", 0.0}, {"play", 0.45}, {"rate_us", 0.0}, {"rate_us", 0.45}, {"privacy", 0.25}};
  for (const EarlyTap& t : taps) {
    SCOPED_TRACE(std::string(t.button) + " at " + std::to_string(t.at));
    Game g(0);
    g.at(t.at);
    g.run(std::string("tap ") + t.button);
    EXPECT_TRUE(g.has(std::string("tap ") + t.button + " ignored"));
    EXPECT_FALSE(g.anyStartingWith("load 2"));
    EXPECT_FALSE(g.anyStartingWith("url "));
    EXPECT_FALSE(g.anyStartingWith("active privacyNotice"));
    // The same tap once the intro has run goes through.
    g.at(1.1);
    g.run(std::string("tap ") + t.button);
    EXPECT_TRUE(g.has(std::string("tap ") + t.button));
  }
}

TEST(TitleScene, TheIntroLeavesEveryoneInPlaceAndLive) {
  Game g(0);
  g.at(1.1);  // the privacy slide, the longest, ends at 0.5 + 0.5 s (and a frame: tweens begin on the next)
  EXPECT_NEAR(g.pos("title").y, 1.214275, 1e-5);
  EXPECT_NEAR(g.pos("play").y, -1.610366, 1e-5);
  EXPECT_NEAR(g.pos("rate_us").x, -2.2955534, 1e-5);
  EXPECT_NEAR(g.pos("rate_us").y, g.pos("play").y, 1e-5);  // rate slides in along play's row
  EXPECT_NEAR(g.pos("privacy").y, -0.05, 1e-5);
  for (const char* b : {"play", "rate_us", "privacy"}) EXPECT_TRUE(g.stage().isButtonEnabled(g.find(b))) << b;
  // All three were switched on in the intro's last step, at 0.5 s.
  for (const char* line : {"button play on", "button rate_us on", "button privacy on"}) {
    const auto i = g.indexOf(line);
    ASSERT_TRUE(i) << line;
    EXPECT_NEAR(g.timeOf(*i) - g.started(), 0.5, 1e-3) << line;
  }
}

TEST(TitleScene, TheNoticeLocksTheTitleAndLetsPlayUnlocksIt) {
  Game g(0);
  g.at(1.1);
  g.run("tap privacy");
  EXPECT_EQ(g.after("step scene_1 notice", 5),
            (std::vector<std::string>{"active privacyNotice on", "button play off", "button privacy off",
                                      "collider privacy off", "button rate_us off"}));
  // While it is up, the card and its shade take every tap meant for what lies beneath.
  const std::size_t before = g.lines.size();
  g.run("tap play\ntap rate_us\ntap privacy\nwait 0.5");
  EXPECT_FALSE(g.anyStartingWith("tap ", before));
  EXPECT_FALSE(g.anyStartingWith("load ", before));
  EXPECT_FALSE(g.anyStartingWith("url ", before));

  g.run("tap Go");
  EXPECT_TRUE(g.has(std::string("url ") + kPrivacyUrl));
  EXPECT_TRUE(
      g.stage().isActive(g.e().world().findAny("privacyNotice")));  // reading the policy leaves it open

  g.run("tap letsPlay");
  EXPECT_EQ(g.after("step scene_1 letsPlay", 5),
            (std::vector<std::string>{"active privacyNotice off", "button play on", "button privacy on",
                                      "collider privacy on", "button rate_us on"}));
  g.run("tap rate_us");
  EXPECT_TRUE(g.has(std::string("url ") + kStoreUrl));
  // It opens again as often as a parent likes.
  g.run("tap privacy");
  EXPECT_EQ(g.count("active privacyNotice on"), 2);
}

TEST(TitleScene, PlayLoadsTheFirstStageAndTheTitleSetsUpTheAds) {
  Game g(0);
  g.game().adCount = 3;
  g.frames(1);
  EXPECT_EQ(g.game().adCount, 0);
  // The banner and the first interstitial are prepared here, before any visit to the loading scene.
  EXPECT_TRUE(g.has("ad prepareBanner"));
  EXPECT_TRUE(g.has("ad prepareInterstitial"));
  g.at(0.6);
  g.run("tap play\nwait 0.1");
  EXPECT_TRUE(g.has("step scene_1 play"));
  EXPECT_TRUE(g.has("load 2"));
  EXPECT_EQ(g.e().currentScene(), 2);
  EXPECT_TRUE(g.find("marker").valid());
}

// --- Loading -------------------------------------------------------------------------------------

TEST(LoadingScene, RoutesByArrivalAndTakesFourAndAHalfSecondsOfGameTime) {
  struct Arrival {
    int adCount;
    int next;
  };
  const Arrival arrivals[] = {{1, 3}, {2, 13}, {3, 18}};
  for (const char* ads : {"none", "house"}) {
    SCOPED_TRACE(ads);
    Game g(0, ads);  // the title resets the counter and prepares the first interstitial
    g.at(1.0);
    for (const Arrival& a : arrivals) {
      SCOPED_TRACE("arrival " + std::to_string(a.adCount));
      const std::size_t from = g.lines.size();
      g.run("load 1");
      for (int guard = 0; g.e().currentScene() != a.next && guard < 2000; ++guard) g.frames(1);
      ASSERT_EQ(g.e().currentScene(), a.next);
      EXPECT_EQ(g.game().adCount, a.adCount);

      const auto start = g.indexOf("start 1", from);
      const auto load = g.indexOf("load " + std::to_string(a.next), from + 1);
      ASSERT_TRUE(start && load);
      EXPECT_EQ(g.event(*start + 1), "ad showInterstitial");    // the first thing the scene does
      EXPECT_EQ(g.event(*load - 1), "ad prepareInterstitial");  // the last thing before it routes
      EXPECT_NEAR(g.timeOf(*load) - g.timeOf(*start), 4.5, 1e-3);

      const std::uint64_t frames = g.platformFrameOf[*load] - g.platformFrameOf[*start];
      const bool shown = g.anyStartingWith("ad.shown interstitial", from);
      if (std::string(ads) == "none") {
        EXPECT_FALSE(shown);
        EXPECT_EQ(frames, 270u);
      } else {
        // Every arrival finds an interstitial ready (the title's, then the one each visit prepared),
        // and the game waits under it: the same game time, more frames.
        EXPECT_TRUE(shown);
        // The headless ad closes itself as soon as it may, after 1.5 s.
        const auto covered = static_cast<std::uint64_t>(AdService::kInterstitialCloseAfter * 60);
        EXPECT_GT(frames, 270u + covered - 5);
        EXPECT_LE(frames, 270u + covered);
      }
      g.frames(60);  // a second in the stand-in, so the next interstitial has loaded
    }
  }
}

struct DotArrival {
  const char* dot;
  double x;
  double placed;  // game seconds from the scene start
};

TEST(LoadingScene, TheDotsSettleInARowAfterTheWord) {
  const DotArrival dots[] = {{"dot1", 2.0, 1.0}, {"dot2", 2.3, 2.5}, {"dot3", 2.6, 4.0}};
  Game g(1);
  const float wordY = g.pos("loadingText").y;
  for (const DotArrival& d : dots) {
    SCOPED_TRACE(d.dot);
    g.at(d.placed - 1.0);  // its slide begins: until now it waited off the widest screen
    EXPECT_GT(g.stage().getBounds(g.find(d.dot)).min.x, 11.7f);
    g.at(d.placed + kFrame);  // a tween begins on the frame after its request
    EXPECT_NEAR(g.pos(d.dot).x, d.x, 1e-4);
    // On the word's line, after the word's right end, like an ellipsis.
    EXPECT_NEAR(g.pos(d.dot).y, g.pos("dot1").y, 1e-6);
    EXPECT_NEAR(g.pos(d.dot).y, wordY, 0.4);
    EXPECT_GT(g.stage().getBounds(g.find(d.dot)).min.x, g.pos("loadingText").x);
  }
}

// The truck brings what the coming chapter starts from, and which load it is changes nothing the
// trace shows: every visit plays out the same.
TEST(LoadingScene, TheTruckBringsWhatTheComingChapterStartsFrom) {
  struct Visit {
    int adCount;  // as the scene finds it
    const char* load;
  };
  const Visit visits[] = {{0, "seedlingLoad"}, {1, "flourLoad"}, {2, "breadLoad"}};
  std::vector<std::string> firstVisit;
  for (const Visit& v : visits) {
    SCOPED_TRACE(v.load);
    Game g(1);
    g.game().adCount = v.adCount;
    const double start = g.started();
    g.at(4.4);
    const Rect truck = g.stage().getBounds(g.find("truck"));
    for (const char* load : {"seedlingLoad", "flourLoad", "breadLoad"}) {
      const Vec3 at = g.pos(load);
      const bool onTheBed =
          at.x > truck.min.x && at.x < truck.max.x && at.y > truck.min.y && at.y < truck.max.y;
      EXPECT_EQ(onTheBed, std::string(load) == v.load) << load;
      if (!onTheBed) {
        EXPECT_LT(at.y, -10) << load << " in sight";
      }
    }
    std::vector<std::string> events;
    for (std::size_t i = 0; i < g.lines.size(); ++i) {
      if (g.timeOf(i) >= start) events.push_back(g.event(i));
    }
    if (firstVisit.empty()) firstVisit = events;
    EXPECT_EQ(events, firstVisit);
  }
}

// --- End -----------------------------------------------------------------------------------------

TEST(EndScene, ItsButtonsAreDeadForSixSecondsThenLeadHomeOrToAReplay) {
  struct Case {
    const char* button;
    int loads;
  };
  for (const Case& c : {Case{"btnHome", 0}, Case{"btnReload", 2}}) {
    SCOPED_TRACE(c.button);
    Game g(20);
    g.game().adCount = 3;  // as it is at the end of a play-through
    for (double t : {0.5, 3.5, 5.9}) {
      g.at(t);
      g.run(std::string("tap ") + c.button);
    }
    EXPECT_EQ(g.count(std::string("tap ") + c.button + " ignored"), 3);
    EXPECT_FALSE(g.anyStartingWith("load ", 1));
    g.at(6.0);
    g.run(std::string("tap ") + c.button + "\nwait 0.1");
    EXPECT_TRUE(g.has("load " + std::to_string(c.loads)));
    EXPECT_EQ(g.e().currentScene(), c.loads);
    if (c.loads == 0) {
      EXPECT_EQ(g.game().adCount, 0);  // the title resets it
    }
  }
}

TEST(EndScene, TheTruckDrivesInFrontFirstAndStopsAtThreeSecondsWithItsTyres) {
  Game g(20);
  // Half way: the truck's front (the art's right) points the way it goes, and its tyres roll that way:
  // the top of a tyre moves ahead of its hub, which for a truck heading left is a counter-clockwise turn.
  g.at(1.0);
  const World& w = g.e().world();
  const Affine truck = w.worldTransform(g.find("truck"));
  const float x0 = g.pos("truck").x;
  auto drawnAngle = [&](const char* tyre) {
    const Affine t = w.worldTransform(g.find(tyre));
    const Vec3 top = t.apply(0, 0.45f);
    return std::atan2(top.y - t.ty, top.x - t.tx) * 180.0 / std::numbers::pi;
  };
  const double a1 = drawnAngle("tyre1");
  const double b1 = drawnAngle("tyre2");
  g.at(1.1);
  EXPECT_LT(g.pos("truck").x, x0);                  // heading left
  EXPECT_LT(truck.apply(1, 0).x - truck.tx, 0.0f);  // facing left
  // 200 degrees a second, counter-clockwise.
  EXPECT_NEAR(std::remainder(drawnAngle("tyre1") - a1, 360.0), 20.0, 1.0);
  EXPECT_NEAR(std::remainder(drawnAngle("tyre2") - b1, 360.0), 20.0, 1.0);

  g.at(3.0);
  const auto stop = g.indexOf("sound.stop truckSound");
  ASSERT_TRUE(stop);
  EXPECT_NEAR(g.timeOf(*stop) - g.started(), 3.0, 1e-3);
  EXPECT_NEAR(g.timeOf(*g.indexOf("sound.play truckSound")) - g.started(), 0.0, 1e-3);
  const float tyre1 = w.worldRotation(g.find("tyre1")).z;
  const float tyre2 = w.worldRotation(g.find("tyre2")).z;
  EXPECT_NEAR(tyre1, -600.0f, 200.0f / 60.0f);  // three seconds of turning
  g.at(3.0 + kFrame);                           // the drive, begun a frame after its request, ends here
  EXPECT_NEAR(g.pos("truck").x, -2.25, 1e-5);
  g.at(6.5);
  EXPECT_EQ(w.worldRotation(g.find("tyre1")).z, tyre1);
  EXPECT_EQ(w.worldRotation(g.find("tyre2")).z, tyre2);
  EXPECT_NEAR(g.pos("truck").x, -2.25, 1e-5);
}

// --- Heard at once ---------------------------------------------------------------------------------

// What the game asks the speakers to start, with the frame it asked in.
struct Ear : AudioOut {
  const Engine* engine = nullptr;
  std::vector<std::pair<std::uint64_t, std::string>> heard;
  void play(std::uint64_t, const SoundDesc& s) override {
    if (!s.music && engine) heard.emplace_back(engine->platformFrames(), s.clip);
  }
  void stop(std::uint64_t) override {}
  void pauseAll() override {}
  void resumeAll() override {}
};

struct Listened : testing::SceneRig {
  Ear* ear;
  Listened(int scene, Ear& e)
      : SceneRig(scene, {.assetsDir = assets().string(),
                         .settingsFile = (assets() / "settings.json").string(),
                         .audio = &e}),
        ear(&e) {
    e.engine = &session->engine();
  }
  // The clip the speakers were asked to start in the frame of the first line equal to `line`.
  std::string heardWith(const std::string& line) {
    const auto i = indexOf(line);
    if (!i) return "no \"" + line + "\"";
    for (const auto& [frame, clip] : ear->heard) {
      if (frame == platformFrameOf[*i]) return clip;
    }
    return "nothing";
  }
};

// Every tap on a live button of the title and the end scene is heard in the frame of the tap, and the
// play-through's last journey ends with a fanfare as the truck stops.
TEST(HeardAtOnce, TheFrontEndsButtonsAndTheFanfare) {
  struct Case {
    int scene;
    double at;
    const char* script;
    const char* line;
    const char* clip;
  };
  const Case cases[] = {
      {0, 1.1, "tap play", "tap play", "tap.ogg"},
      {0, 1.1, "tap rate_us", "tap rate_us", "tap.ogg"},
      {20, 3.5, "", "sound.stop truckSound", "fanfare.ogg"},
      {20, 6.1, "tap btnHome", "tap btnHome", "tap.ogg"},
      {20, 6.1, "tap btnReload", "tap btnReload", "tap.ogg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Ear ear;
    Listened g(c.scene, ear);
    g.at(c.at);
    if (*c.script) g.run(c.script);
    EXPECT_EQ(g.heardWith(c.line), c.clip);
  }
}

// --- Layout --------------------------------------------------------------------------------------

struct Layout {
  int scene;
  double settled;                    // game seconds until everything has slid into place
  std::vector<std::string> slideIn;  // start off even the widest screen
  std::vector<std::string> apart;    // once settled: inside the 4:3 area and not on top of each other
};

TEST(FrontEndLayout, ThingsSlideInFromOffScreenAndSettleApartInsideTheNarrowestScreen) {
  const Layout layouts[] = {
      {0, 1.1, {"title", "play", "rate_us", "privacy"}, {"title", "play", "rate_us", "privacy"}},
      {1, 4.1, {"dot1", "dot2", "dot3"}, {"dot1", "dot2", "dot3", "truck"}},
      {20, 6.5, {"btnHome", "btnReload"}, {"truck", "btnHome", "btnReload"}},
  };
  const Rect widest{{-23.33f / 2, -5, 0}, {23.33f / 2, 5, 0}};
  const Rect narrowest{{-13.33f / 2, -5, 0}, {13.33f / 2, 5, 0}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE("scene " + std::to_string(l.scene));
    Game g(l.scene);
    for (const std::string& n : l.slideIn)
      EXPECT_FALSE(overlaps(g.stage().getBounds(g.find(n)), widest)) << n;
    g.at(l.settled);
    for (std::size_t i = 0; i < l.apart.size(); ++i) {
      const Rect a = g.stage().getBounds(g.find(l.apart[i]));
      EXPECT_TRUE(a.min.x >= narrowest.min.x && a.max.x <= narrowest.max.x && a.min.y >= narrowest.min.y &&
                  a.max.y <= narrowest.max.y)
          << l.apart[i];
      for (std::size_t k = i + 1; k < l.apart.size(); ++k) {
        EXPECT_FALSE(overlaps(a, g.stage().getBounds(g.find(l.apart[k]))))
            << l.apart[i] << " and " << l.apart[k];
      }
    }
  }
}

// --- Music ---------------------------------------------------------------------------------------

TEST(FrontEndMusic, TheTuneGoesOnWhenHomeLeadsBackToTheTitle) {
  Game g(0);
  g.frames(1);
  const SceneObject music = g.find("music");
  ASSERT_TRUE(music.valid());
  g.run("wait 0.5\nload 20\nwait 0.1");
  g.at(6.1);
  g.run("tap btnHome\nwait 0.5");
  ASSERT_EQ(g.e().currentScene(), 0);
  EXPECT_EQ(g.count("sound.play music"), 1);
  EXPECT_TRUE(g.has("destroy music"));  // the title's second copy
  EXPECT_TRUE(g.e().world().alive(music));
  int musicObjects = 0;
  for (SceneObject o : g.e().world().all()) musicObjects += g.stage().nameOf(o) == "music";
  EXPECT_EQ(musicObjects, 1);
}

// --- The runner ----------------------------------------------------------------------------------

struct Outcome {
  int status;
  std::string out;
};

Outcome runGame(const std::string& args) {
  const std::string cmd = "LOAF_ASSETS='" + assets().string() + "' '" LOAF_BINARY "' --settings '" +
                          (assets() / "settings.json").string() + "' " + args + " 2>&1";
  Outcome r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

TEST(FrontEndRun, TheSameSeedPlaysTheSameTourByteForByte) {
  const std::string tour = std::string(LOAF_FIXTURES) + "/../scenarios/front_end_tour.txt";
  const std::string args = "--headless --trace --ads house --script '" + tour + "' --seed ";
  const Outcome a = runGame(args + "7");
  const Outcome b = runGame(args + "7");
  ASSERT_EQ(a.status, 0) << a.out;
  EXPECT_EQ(a.out, b.out);
  // The tour goes everywhere the front end leads.
  for (const char* line : {" 0 start 0\n", " 0 ad.shown banner\n", " 2 load 1\n",
                           " 1 ad.shown interstitial\n", " 1 load 3\n", " 20 load 0\n"}) {
    EXPECT_NE(a.out.find(line), std::string::npos) << line << a.out;
  }
  // The sparkles' blinking and the confetti come from the seed, so another seed plays differently.
  EXPECT_NE(a.out.find(" color sparkleLeft 1 1 1 0\n"), std::string::npos);
  const Outcome c = runGame(args + "8");
  ASSERT_EQ(c.status, 0) << c.out;
  EXPECT_NE(a.out, c.out);
}

}  // namespace
}  // namespace loaf
