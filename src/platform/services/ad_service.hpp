// The advertising service: a top banner, full-screen interstitials and video ads, from one of two
// networks. "none" never fills; "house" serves our own bundled, child-safe house ads after a short
// load. Nothing reports success or failure to the game; a missing ad is simply not shown.
//
// The service lives for the whole process. It runs on the platform's clock (update() with real
// seconds), not game time: while a full-screen ad covers the game, game time stands still.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace loaf {

class AdService {
 public:
  enum class Network { none, house };
  enum class Cover { nothing, interstitial, video };
  using TraceFn = std::function<void(std::string_view event, std::string_view arg)>;

  // Seconds a house ad takes to load; seconds before a full-screen ad's close control works.
  static constexpr double kLoadSeconds = 0.5;
  static constexpr double kInterstitialCloseAfter = 1.5;
  static constexpr double kVideoCloseAfter = 3.0;
  static constexpr double kVideoLength = 8.0;  // the video ad ends by itself after this
  // The banner's strip along the top of the screen, in scene units.
  static constexpr float kBannerStrip = 1.1f;

  AdService(Network network, TraceFn trace);

  // State the game keeps here.
  std::string bannerUnitId;
  std::string interstitialUnitId;

  // The game's calls. Each is traced as "ad OP".
  void prepareBanner();
  void prepareInterstitial();
  void showInterstitial();
  void showVideoAd();
  void showBanner();
  void hideBanner();

  // The platform's side.
  void update(double seconds);  // loading, and how long a full-screen ad has been up
  bool bannerVisible() const;   // prepared, loaded and not hidden
  Cover cover() const { return cover_; }
  bool coversGame() const { return cover_ != Cover::nothing; }
  double coverSeconds() const { return coverSeconds_; }
  bool canClose() const;  // the close control of the full-screen ad works
  void close();           // a parent closed the full-screen ad (ignored until canClose)
  // Headless runs have nobody to close an ad: it then closes itself as soon as it may be closed.
  void setAutoClose(bool on) { autoClose_ = on; }
  Network network() const { return network_; }
  int creative() const { return creative_; }  // which bundled house ad is up (for drawing)
  // The house ad a full-screen ad shown now would bring up (for drawing it ahead).
  int nextCreative() const { return served_ % 3; }
  // Whether a full-screen ad of `kind` asked for once it has loaded (within kLoadSeconds) comes up: it is
  // prepared, loaded or loading. What it covers then need not be drawn ahead of it.
  bool wouldShow(Cover kind) const;
  // Whether a full-screen ad of `kind` asked for now comes up: loaded, and nothing covers the game yet.
  bool showsNow(Cover kind) const;

 private:
  struct Slot {
    bool exists = false;
    bool loaded = false;
    double loading = 0.0;  // seconds left
  };
  void shown(std::string_view kind);

  Network network_;
  TraceFn trace_;
  Slot banner_;
  bool bannerHidden_ = false;
  bool bannerAnnounced_ = false;
  Slot interstitial_;
  Slot video_;
  Cover cover_ = Cover::nothing;
  double coverSeconds_ = 0.0;
  bool autoClose_ = false;
  int creative_ = 0;
  int served_ = 0;
};

}  // namespace loaf
