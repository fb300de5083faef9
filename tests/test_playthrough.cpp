// The whole play-through, played by autoplay through the pointer only: the order of the scenes, the
// routing by the chapter counter, the advertising timetable, the rating offer, and a game that the
// monkey cannot break.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "frame/scene_table.hpp"
#include "platform/backends/headless/autoplay.hpp"
#include "platform/backends/headless/monkey.hpp"
#include "platform/services/ad_service.hpp"
#include "scene_rig.hpp"

namespace loaf {
namespace {

using testing::RigOptions;
using testing::SceneRig;

// A game from the title with a record, per visit to a scene, of whether the banner showed at any
// moment of it.
struct Played : SceneRig {
  struct Visit {
    int scene;
    bool banner;
  };
  std::vector<Visit> visits;

  explicit Played(RigOptions o = {}, int scene = 0) : SceneRig(scene, std::move(o)) {
    e().trace().addListener([this](const std::string& line) {
      const std::string ev = line.substr(line.find(' ', line.find(' ') + 1) + 1);
      if (ev.rfind("start ", 0) == 0) visits.push_back({std::stoi(ev.substr(6)), false});
    });
    scenario->stopRequested = [this] {
      if (!visits.empty() && session->ads().bannerVisible()) visits.back().banner = true;
      return false;
    };
  }
  AutoplayResult play(int playThroughs) {
    const AutoplayResult r = autoplay(*scenario, e(), playThroughs);
    EXPECT_TRUE(r.finished) << r.problem;
    return r;
  }
  std::vector<int> order() const {
    std::vector<int> out;
    for (const Visit& v : visits) out.push_back(v.scene);
    return out;
  }
};

// One play-through as the scene table routes it: from the title's next, scene by scene; the hub opens its
// chapters in turn; the end scene ends it.
std::vector<int> onePlayThrough() {
  std::vector<int> order;
  int hubVisits = 0;
  for (int s = nextScene(kTitleScene); s >= 0 && order.size() < 1000;) {
    order.push_back(s);
    if (s == kEndScene) break;
    s = s == kLoadingScene ? chapterScene(++hubVisits) : nextScene(s);
  }
  return order;
}

const std::vector<int> kOnePlayThrough = onePlayThrough();

std::vector<int> withTitle(std::vector<int> v) {
  v.insert(v.begin(), 0);
  return v;
}

TEST(PlayThrough, TheScenesComeInTheOrderOfTheTableAndReplayRunsThemAgain) {
  Played game;
  const AutoplayResult r = game.play(2);
  std::vector<int> twice = withTitle(kOnePlayThrough);
  twice.insert(twice.end(), kOnePlayThrough.begin(), kOnePlayThrough.end());
  EXPECT_EQ(game.order(), twice);
  EXPECT_EQ(r.playThroughs, 2);
  EXPECT_EQ(r.scenes, static_cast<int>(twice.size()));
  EXPECT_EQ(
      autoplaySummary(r).rfind("autoplay: 2 play-throughs, " + std::to_string(twice.size()) + " scenes, ", 0),
      0u)
      << autoplaySummary(r);
}

TEST(PlayThrough, HomeThenPlayStartsAgainFromTheFirstStage) {
  Played game;
  game.play(1);
  game.visits.clear();
  game.run("tap btnHome\nwait 0.2");
  ASSERT_EQ(game.e().currentScene(), 0);
  game.play(1);
  EXPECT_EQ(game.order(), withTitle(kOnePlayThrough));
}

TEST(PlayThrough, TheLoadingSceneRoutesByTheCounterEachPlayThrough) {
  Played game;
  std::vector<int> counterOnArrival;
  const std::string hubStarts =
      " " + std::to_string(kLoadingScene) + " start " + std::to_string(kLoadingScene);
  game.e().trace().addListener([&](const std::string& line) {
    if (line.find(hubStarts) != std::string::npos) counterOnArrival.push_back(game.game().adCount);
  });
  game.play(2);
  // Each play-through counts its chapters from none.
  std::vector<int> counts;
  for (int chapter = 1; chapterScene(chapter) >= 0; ++chapter) counts.push_back(chapter - 1);
  std::vector<int> twice = counts;
  twice.insert(twice.end(), counts.begin(), counts.end());
  EXPECT_EQ(counterOnArrival, twice);
  EXPECT_EQ(game.game().adCount, static_cast<int>(counts.size()));
}

// Where the banner shows: from the set-up through scene 11, again in scene 14, and on a later
// play-through only in scene 14. The title may end before the first banner has loaded.
TEST(PlayThrough, TheBannerFollowsItsTimetableWithHouseAdsAndNeverShowsWithNone) {
  for (const char* network : {"house", "none"}) {
    SCOPED_TRACE(network);
    Played game({.ads = network});
    game.play(2);
    const bool house = std::string(network) == "house";
    int playThrough = 0;
    bool pastEleven = false;  // scene 11's next hides the banner: the later visits to 1 see none
    for (const Played::Visit& v : game.visits) {
      if (v.scene == 2) ++playThrough;
      if (v.scene == 12) pastEleven = true;
      if (v.scene == 0) continue;
      bool expected = false;
      if (house && playThrough == 1) expected = (!pastEleven && v.scene <= 11) || v.scene == 14;
      if (house && playThrough == 2) expected = v.scene == 14;
      EXPECT_EQ(v.banner, expected) << "scene " << v.scene << " of play-through " << playThrough;
    }
  }
}

TEST(PlayThrough, HouseAdsKeepTheSameScenesAndGameTimeAsNoAds) {
  Played house({.ads = "house"});
  Played none({.ads = "none"});
  const AutoplayResult a = house.play(1);
  const AutoplayResult b = none.play(1);
  EXPECT_EQ(house.order(), none.order());
  EXPECT_NEAR(a.gameSeconds, b.gameSeconds, 1.0);
}

// The rating offer in scene 18: made on every play-through until the player rates, never once rated.
TEST(PlayThrough, TheRatingIsOfferedUntilRated) {
  struct Case {
    const char* before;  // what the preference store holds at the start
    int offers;          // over two play-throughs
  };
  for (const Case& c : {Case{"", 2}, Case{"pref IsRated 0", 2}, Case{"pref IsRated 1", 0}}) {
    SCOPED_TRACE(c.before);
    Played game;
    if (*c.before) game.run(c.before);
    game.play(2);
    EXPECT_EQ(game.count("tap rateClose"), c.offers);
    EXPECT_EQ(game.stage().prefs().getInt("IsRated", -1), c.offers == 0 ? 1 : 0);
  }
}

// Random pointer events on every scene in turn, then a child's play from wherever the game was left:
// nothing breaks and the play-through still ends.
class MonkeyThenAutoplay : public ::testing::TestWithParam<int> {};

TEST_P(MonkeyThenAutoplay, TheGameSurvivesAndCanStillBePlayedThrough) {
  for (std::uint32_t seed : {1u, 2u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SceneRig game(GetParam(), {.seed = seed});
    game.frames(1);
    runMonkey(*game.scenario, game.e(), 1500, seed);
    const AutoplayResult r = autoplay(*game.scenario, game.e(), 1);
    EXPECT_TRUE(r.finished) << r.problem << " (after the monkey, from scene " << GetParam() << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, MonkeyThenAutoplay, ::testing::Range(0, kSceneCount),
                         [](const auto& info) { return "scene_" + std::to_string(info.param); });

}  // namespace
}  // namespace loaf
