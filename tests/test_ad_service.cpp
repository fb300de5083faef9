/*
 * Drives AdService in steps of 1/60 s and checks when banners, interstitials and videos appear,
 * cover the game and may be closed. Time is counted in updates, not read from a clock, so a limit
 * is tested by stopping one frame short of it and then adding that frame. The Recorder keeps each
 * traced line, and takeShown hands out the announcements since its last call, so a check uses up
 * what it reads. CloseRules puts the interstitial and the video through the same closing tests.
 */
#include "platform/services/ad_service.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace loaf {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// Frames of 1/60 s in each of the service's intervals.
constexpr int kLoadFrames = 30;
// At 60 frames a second this is 1.5 s, and the video's 180 frames below are 3 s.
constexpr int kInterstitialCloseFrames = 90;
constexpr int kVideoCloseFrames = 180;
// 8 s, after which a video ends without being closed.
constexpr int kVideoFrames = 480;

struct Recorder {
  std::vector<std::string> lines;
  // The function holds `this`, so the Recorder must stay in place and outlive the service that
  // calls it.
  AdService::TraceFn fn() {
    return [this](std::string_view event, std::string_view arg) {
      lines.push_back(std::string(event) + " " + std::string(arg));
    };
  }
  // The "ad.shown" lines since the last call.
  std::vector<std::string> takeShown() {
    // "ad.shown " is 9 characters, so "ad.shown banner" gives "banner". Lines of other events are
    // left out, but count as seen too.
    std::vector<std::string> shown;
    for (std::size_t i = seen_; i < lines.size(); ++i)
      if (lines[i].rfind("ad.shown ", 0) == 0) shown.push_back(lines[i].substr(9));
    seen_ = lines.size();
    return shown;
  }

 private:
  std::size_t seen_ = 0;
};

void frames(AdService& ad, int n) {
  // One update a frame rather than a single long one, so that a limit is crossed at a known frame.
  for (int i = 0; i < n; ++i) ad.update(kFrame);
}

using Shown = std::vector<std::string>;

class HouseAds : public ::testing::Test {
 protected:
  // Declared before `ad`, so it is built first and destroyed last, as the trace function points
  // into it.
  Recorder rec;
  AdService ad{AdService::Network::house, rec.fn()};
};

TEST_F(HouseAds, BannerAppearsWhenLoadedAndFollowsHideAndShow) {
  ad.prepareBanner();
  // 29 of the 30 load frames: the banner must not be up yet, and the single frame further down
  // brings it.
  frames(ad, kLoadFrames - 1);
  EXPECT_FALSE(ad.bannerVisible());
  EXPECT_EQ(rec.takeShown(), Shown{});

  frames(ad, 1);
  EXPECT_TRUE(ad.bannerVisible());
  EXPECT_EQ(rec.takeShown(), Shown{"banner"});

  ad.showBanner();  // already up: not announced again
  frames(ad, 10);
  EXPECT_EQ(rec.takeShown(), Shown{});

  ad.hideBanner();
  frames(ad, 10);
  EXPECT_FALSE(ad.bannerVisible());
  ad.showBanner();  // loaded: back at once
  EXPECT_TRUE(ad.bannerVisible());
  EXPECT_EQ(rec.takeShown(), Shown{"banner"});
  EXPECT_FALSE(ad.coversGame());
}

TEST_F(HouseAds, BannerHiddenWhileLoadingStaysHiddenUntilShown) {
  ad.prepareBanner();
  ad.hideBanner();
  // Hiding stops the banner from appearing by itself but not its load, so the later showBanner
  // works at once.
  frames(ad, kLoadFrames * 2);
  EXPECT_FALSE(ad.bannerVisible());
  EXPECT_EQ(rec.takeShown(), Shown{});
  ad.showBanner();
  EXPECT_TRUE(ad.bannerVisible());
  EXPECT_EQ(rec.takeShown(), Shown{"banner"});
}

TEST_F(HouseAds, BannerShownWhileLoadingAppearsWhenLoaded) {
  ad.prepareBanner();
  ad.hideBanner();
  frames(ad, 10);
  ad.showBanner();
  EXPECT_FALSE(ad.bannerVisible());
  EXPECT_EQ(rec.takeShown(), Shown{});
  // 10 + 20 = 30 frames since prepareBanner: hiding and showing in between did not start the load
  // over.
  frames(ad, kLoadFrames - 10);
  EXPECT_TRUE(ad.bannerVisible());
  EXPECT_EQ(rec.takeShown(), Shown{"banner"});
}

TEST_F(HouseAds, BannerCallsBeforePrepareDoNothing) {
  ad.showBanner();
  ad.hideBanner();
  frames(ad, kLoadFrames * 2);
  EXPECT_FALSE(ad.bannerVisible());
  EXPECT_EQ(rec.takeShown(), Shown{});

  // The early hideBanner left nothing behind: the prepared banner shows itself once loaded.
  ad.prepareBanner();
  frames(ad, kLoadFrames);
  EXPECT_TRUE(ad.bannerVisible());
  EXPECT_EQ(rec.takeShown(), Shown{"banner"});
}

TEST_F(HouseAds, PreparingTheBannerAgainReplacesItWithANewLoad) {
  ad.prepareBanner();
  frames(ad, kLoadFrames);
  // Throws away the first banner's announcement, which would otherwise turn up in the check below.
  rec.takeShown();

  ad.prepareBanner();  // the visible banner goes; the new one appears after its own load
  EXPECT_FALSE(ad.bannerVisible());
  frames(ad, kLoadFrames - 1);
  EXPECT_FALSE(ad.bannerVisible());
  frames(ad, 1);
  EXPECT_TRUE(ad.bannerVisible());
  EXPECT_EQ(rec.takeShown(), Shown{"banner"});

  ad.hideBanner();
  ad.prepareBanner();  // a new banner is shown by itself, whatever the old one was
  frames(ad, kLoadFrames);
  EXPECT_TRUE(ad.bannerVisible());
  EXPECT_EQ(rec.takeShown(), Shown{"banner"});
}

TEST_F(HouseAds, InterstitialShowsOnlyOnceLoadedAndIsUsedUp) {
  ad.showInterstitial();  // nothing prepared
  ad.prepareInterstitial();
  frames(ad, kLoadFrames - 1);
  ad.showInterstitial();  // still loading
  EXPECT_FALSE(ad.coversGame());
  EXPECT_EQ(rec.takeShown(), Shown{});

  frames(ad, 1);
  ad.showInterstitial();
  EXPECT_EQ(ad.cover(), AdService::Cover::interstitial);
  EXPECT_EQ(rec.takeShown(), Shown{"interstitial"});

  frames(ad, kInterstitialCloseFrames);
  ad.close();
  ASSERT_FALSE(ad.coversGame());
  ad.showInterstitial();  // used up
  // Four load times pass, and still nothing shows: unlike the video, an interstitial does not load
  // again by itself.
  frames(ad, kLoadFrames * 4);
  ad.showInterstitial();
  EXPECT_FALSE(ad.coversGame());
  EXPECT_EQ(rec.takeShown(), Shown{});
}

TEST_F(HouseAds, PreparingTheInterstitialAgainStartsANewLoad) {
  ad.prepareInterstitial();
  frames(ad, kLoadFrames);
  ad.prepareInterstitial();  // the loaded one is dropped
  ad.showInterstitial();
  EXPECT_FALSE(ad.coversGame());
  frames(ad, kLoadFrames);
  ad.showInterstitial();
  EXPECT_EQ(ad.cover(), AdService::Cover::interstitial);
  EXPECT_EQ(rec.takeShown(), Shown{"interstitial"});
}

TEST_F(HouseAds, VideoIsReadyAfterALoadFromCreationAndReloadsAfterEachShow) {
  // No prepare call comes first: the video's load runs from the creation of the service.
  frames(ad, kLoadFrames - 1);
  ad.showVideoAd();
  EXPECT_FALSE(ad.coversGame());
  frames(ad, 1);
  ad.showVideoAd();
  EXPECT_EQ(ad.cover(), AdService::Cover::video);
  EXPECT_EQ(rec.takeShown(), Shown{"video"});

  // The next one loads while this one plays; the video then ends by itself.
  frames(ad, kVideoFrames - 1);
  EXPECT_EQ(ad.cover(), AdService::Cover::video);
  frames(ad, 1);
  EXPECT_FALSE(ad.coversGame());
  // The time goes back to zero along with the cover.
  EXPECT_DOUBLE_EQ(ad.coverSeconds(), 0.0);
  ad.showVideoAd();
  EXPECT_EQ(ad.cover(), AdService::Cover::video);
  EXPECT_EQ(rec.takeShown(), Shown{"video"});
}

TEST_F(HouseAds, NextVideoLoadsWhileTheFirstIsUp) {
  frames(ad, kLoadFrames);
  ad.showVideoAd();
  // 180 frames are well over the 30 a load takes. Had the next load begun only at the close, the
  // second showVideoAd would find nothing ready.
  frames(ad, kVideoCloseFrames);
  ad.close();
  ASSERT_FALSE(ad.coversGame());
  ad.showVideoAd();  // closed as early as allowed, and the next one is ready already
  EXPECT_EQ(ad.cover(), AdService::Cover::video);
}

struct CloseCase {
  const char* name;
  bool video;
  int closeFrames;
};

class CloseRules : public ::testing::TestWithParam<CloseCase> {
 protected:
  // Expects a service just created: the 30 frames for the interstitial then cover the video's
  // first load as well. The ASSERT leaves only this helper, not the test that called it.
  void showCover(AdService& ad) {
    ad.prepareInterstitial();
    frames(ad, kLoadFrames);
    if (GetParam().video)
      ad.showVideoAd();
    else
      ad.showInterstitial();
    ASSERT_TRUE(ad.coversGame());
  }
};

TEST_P(CloseRules, CloseWorksOnlyOnceTheCloseTimeHasPassed) {
  Recorder rec;
  AdService ad(AdService::Network::house, rec.fn());
  showCover(ad);
  frames(ad, GetParam().closeFrames - 1);
  EXPECT_FALSE(ad.canClose());
  ad.close();
  EXPECT_TRUE(ad.coversGame());
  // 89 frames are about 1.483 s and 179 about 2.983 s. The service gets there by many small steps,
  // so the sum may be off by rounding.
  EXPECT_NEAR(ad.coverSeconds(), (GetParam().closeFrames - 1) * kFrame, 1e-9);

  frames(ad, 1);
  EXPECT_TRUE(ad.canClose());
  EXPECT_TRUE(ad.coversGame());  // nobody closed it yet
  ad.close();
  EXPECT_FALSE(ad.coversGame());
  // With no cover up there is nothing to close, so canClose is false again.
  EXPECT_FALSE(ad.canClose());
}

TEST_P(CloseRules, AutoCloseEndsTheCoverOnTheFirstUpdateItMayClose) {
  Recorder rec;
  AdService ad(AdService::Network::house, rec.fn());
  // Set before the cover comes up; the test never calls close() itself.
  ad.setAutoClose(true);
  showCover(ad);
  frames(ad, GetParam().closeFrames - 1);
  EXPECT_TRUE(ad.coversGame());
  frames(ad, 1);
  EXPECT_FALSE(ad.coversGame());
}

// The case's name ends the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Covers, CloseRules,
                         ::testing::Values(CloseCase{"interstitial", false, kInterstitialCloseFrames},
                                           CloseCase{"video", true, kVideoCloseFrames}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HouseAds, ACoverIgnoresASecondFullScreenAd) {
  ad.prepareInterstitial();
  frames(ad, kLoadFrames);
  ad.showInterstitial();
  rec.takeShown();

  ad.showVideoAd();  // ignored, and the ready video is kept
  EXPECT_EQ(ad.cover(), AdService::Cover::interstitial);
  EXPECT_EQ(rec.takeShown(), Shown{});
  frames(ad, kInterstitialCloseFrames);
  ad.close();
  ad.showVideoAd();
  EXPECT_EQ(ad.cover(), AdService::Cover::video);
  EXPECT_EQ(rec.takeShown(), Shown{"video"});

  ad.prepareInterstitial();
  frames(ad, kLoadFrames);
  ad.showInterstitial();  // ignored under the video, and not used up
  EXPECT_EQ(ad.cover(), AdService::Cover::video);
  EXPECT_EQ(rec.takeShown(), Shown{});
  // With the 30 load frames the video has now run for 210, past the 180 after which it may be
  // closed and short of the 480 at which it ends, so it is close() that takes it away.
  frames(ad, kVideoCloseFrames);
  ad.close();
  ad.showInterstitial();
  EXPECT_EQ(ad.cover(), AdService::Cover::interstitial);
}

TEST_F(HouseAds, TheBannerStaysWhileACoverComesAndGoes) {
  ad.prepareBanner();
  ad.prepareInterstitial();
  // Both loads run at the same time, so one load time is enough for the two.
  frames(ad, kLoadFrames);
  ad.showInterstitial();
  frames(ad, kInterstitialCloseFrames);
  ad.close();
  EXPECT_TRUE(ad.bannerVisible());
  // The banner is listed once: it never went away under the cover, so it is not announced again
  // after it.
  EXPECT_EQ(rec.takeShown(), (Shown{"banner", "interstitial"}));
}

TEST_F(HouseAds, CreativesCycleOverShows) {
  // Each cover has to be gone before the next round, or showInterstitial would be ignored and the
  // same creative read twice.
  ad.setAutoClose(true);
  std::vector<int> creatives;
  for (int i = 0; i < 4; ++i) {
    ad.prepareInterstitial();
    frames(ad, kLoadFrames);
    ad.showInterstitial();
    creatives.push_back(ad.creative());
    frames(ad, kInterstitialCloseFrames);
  }
  // Four shows are the fewest that reveal the return to 0 after the three creatives.
  EXPECT_EQ(creatives, (std::vector<int>{0, 1, 2, 0}));
}

TEST(AdServiceNone, NeverShowsAnythingButTracesEveryCall) {
  Recorder rec;
  AdService ad(AdService::Network::none, rec.fn());
  ad.prepareBanner();
  ad.prepareInterstitial();
  // 10 s, twenty times what a load takes with the house network.
  frames(ad, 600);
  ad.showInterstitial();
  ad.showVideoAd();
  ad.showBanner();
  ad.hideBanner();
  frames(ad, 600);
  EXPECT_FALSE(ad.bannerVisible());
  EXPECT_FALSE(ad.coversGame());
  // The whole trace is compared: the six calls in their order, and no "ad.shown" line among them.
  EXPECT_EQ(rec.lines,
            (std::vector<std::string>{"ad prepareBanner", "ad prepareInterstitial", "ad showInterstitial",
                                      "ad showVideoAd", "ad showBanner", "ad hideBanner"}));
}

TEST(AdServiceHouse, WorksWithoutATraceFunction) {
  // The trace function is left empty, and both the banner and the interstitial must still come up,
  // where a line would otherwise be traced.
  AdService ad(AdService::Network::house, {});
  ad.prepareBanner();
  ad.prepareInterstitial();
  frames(ad, kLoadFrames);
  ad.showInterstitial();
  EXPECT_TRUE(ad.bannerVisible());
  EXPECT_EQ(ad.cover(), AdService::Cover::interstitial);
}

}  // namespace
}  // namespace loaf
