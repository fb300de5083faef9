/*
 * Keeps the load state of three ad slots and the timing of the one full-screen cover that can be
 * up at a time. Loads are counted down by update(), and a full-screen show call made before its
 * slot has loaded is dropped, not queued. The banner differs: once loaded it comes up from
 * update() by itself unless hidden. Both full-screen kinds share cover_ and coverSeconds_, which
 * are reset by close() or by update().
 */
#include "platform/services/ad_service.hpp"

#include <initializer_list>
#include <utility>

namespace loaf {

namespace {

// Times are sums of frame steps (1/60 s does not add up exactly), so comparisons allow for that.
constexpr double kEpsilon = 1e-9;

bool reached(double seconds, double limit) {
  return seconds + kEpsilon >= limit;
}

}  // namespace

AdService::AdService(Network network, TraceFn trace) : network_(network), trace_(std::move(trace)) {
  // The video service loads its first ad on its own, without the game asking.
  if (network_ == Network::house) video_ = Slot{true, false, kLoadSeconds};
}

void AdService::prepareBanner() {
  if (trace_) trace_("ad", "prepareBanner");
  banner_ = Slot{true, false, kLoadSeconds};
  bannerHidden_ = false;
  bannerAnnounced_ = false;  // the old banner, if any, is gone; the new one is announced when it loads
}

void AdService::prepareInterstitial() {
  if (trace_) trace_("ad", "prepareInterstitial");
  // Preparing again discards a loaded interstitial and starts the 0.5 s load over.
  interstitial_ = Slot{true, false, kLoadSeconds};
}

void AdService::showInterstitial() {
  if (trace_) trace_("ad", "showInterstitial");
  if (coversGame() || !interstitial_.exists || !interstitial_.loaded) return;
  interstitial_ = Slot{};  // used up
  cover_ = Cover::interstitial;
  coverSeconds_ = 0.0;
  shown("interstitial");
}

void AdService::showVideoAd() {
  if (trace_) trace_("ad", "showVideoAd");
  if (coversGame() || !video_.exists || !video_.loaded) return;
  video_ = Slot{true, false, kLoadSeconds};  // the next one starts loading at once
  cover_ = Cover::video;
  coverSeconds_ = 0.0;
  shown("video");
}

void AdService::showBanner() {
  if (trace_) trace_("ad", "showBanner");
  if (!banner_.exists) return;
  bannerHidden_ = false;
  // A banner still loading is only unhidden here; update() announces it once it has loaded.
  if (bannerVisible() && !bannerAnnounced_) {
    bannerAnnounced_ = true;
    shown("banner");
  }
}

void AdService::hideBanner() {
  if (trace_) trace_("ad", "hideBanner");
  if (!banner_.exists) return;
  bannerHidden_ = true;
  // Lets the next showBanner() count as a new showing, with its own trace and creative.
  bannerAnnounced_ = false;
}

void AdService::update(double seconds) {
  // Written as a negation so that NaN is turned away along with zero and negative steps.
  if (!(seconds > 0.0)) return;

  if (network_ == Network::house) {
    for (Slot* slot : {&banner_, &interstitial_, &video_}) {
      if (!slot->exists || slot->loaded) continue;
      slot->loading -= seconds;
      if (slot->loading <= kEpsilon) {
        slot->loading = 0.0;
        slot->loaded = true;
      }
    }
  }
  if (bannerVisible() && !bannerAnnounced_) {
    bannerAnnounced_ = true;
    shown("banner");
  }

  if (!coversGame()) return;
  coverSeconds_ += seconds;
  // A video ends at 8 s, or at 3 s with autoClose_; an interstitial without autoClose_ stays until
  // close().
  if ((cover_ == Cover::video && reached(coverSeconds_, kVideoLength)) || (autoClose_ && canClose())) {
    cover_ = Cover::nothing;
    coverSeconds_ = 0.0;
  }
}

bool AdService::bannerVisible() const {
  return banner_.exists && banner_.loaded && !bannerHidden_;
}

bool AdService::canClose() const {
  switch (cover_) {
    case Cover::interstitial:
      return reached(coverSeconds_, kInterstitialCloseAfter);
    case Cover::video:
      return reached(coverSeconds_, kVideoCloseAfter);
    case Cover::nothing:
      break;
  }
  return false;
}

bool AdService::wouldShow(Cover kind) const {
  // The prepare calls fill a slot on either network but only house loads it, so a slot that exists
  // proves nothing on none.
  if (network_ != Network::house) return false;
  switch (kind) {
    case Cover::interstitial:
      return interstitial_.exists;
    case Cover::video:
      return video_.exists;
    case Cover::nothing:
      break;
  }
  return false;
}

bool AdService::showsNow(Cover kind) const {
  // wouldShow() has already refused Cover::nothing, so the choice below is between two kinds.
  if (!wouldShow(kind) || coversGame()) return false;
  return kind == Cover::video ? video_.loaded : interstitial_.loaded;
}

void AdService::close() {
  if (!canClose()) return;
  cover_ = Cover::nothing;
  coverSeconds_ = 0.0;
}

void AdService::shown(std::string_view kind) {
  // Taken before the increment, so it matches what nextCreative() just promised: 0, 1, 2, then 0
  // again, with banners counted too.
  creative_ = served_ % 3;
  ++served_;
  if (trace_) trace_("ad.shown", kind);
}

}  // namespace loaf
