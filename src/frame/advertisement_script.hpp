// Placed on one object of the first scenes: hands its unit ids to the ad service and, once per process,
// prepares the banner and the first interstitial.
#pragma once

#include <string>

#include "frame/scene_behaviour.hpp"
#include "platform/engine/registry.hpp"

namespace loaf {

class AdvertisementScript : public SceneBehaviour {
 public:
  static inline const Needs needs{
      .fields = {{"bannerUnitId", Field::string}, {"interstitialUnitId", Field::string}}};
  explicit AdvertisementScript(const BehaviourSettings& s)
      : bannerUnitId(s.str("bannerUnitId")), interstitialUnitId(s.str("interstitialUnitId")) {}
  void start() override;

  std::string bannerUnitId;
  std::string interstitialUnitId;
};

}  // namespace loaf
