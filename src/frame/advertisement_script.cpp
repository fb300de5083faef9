#include "frame/advertisement_script.hpp"

#include "platform/services/ad_service.hpp"
#include "platform/services/settings.hpp"

namespace loaf {

void AdvertisementScript::start() {
  AdService& ads = stage().ads();
  // Ids left empty in the scene come from the settings.
  ads.bannerUnitId = bannerUnitId.empty() ? stage().settings().bannerUnitId : bannerUnitId;
  ads.interstitialUnitId =
      interstitialUnitId.empty() ? stage().settings().interstitialUnitId : interstitialUnitId;
  if (game().adSetUpDone) return;
  ads.prepareBanner();
  ads.prepareInterstitial();
  game().adSetUpDone = true;
}

}  // namespace loaf
