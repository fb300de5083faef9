// Settings: the few things that are configuration rather than game: web addresses, the package id,
// advertising unit ids and network, sound volume. Built-in defaults; a settings file overrides any of
// them.
#pragma once

#include <stdexcept>
#include <string>

namespace loaf {

struct Settings {
  std::string storeUrl;             // the app's page in the store, opened by the rate buttons
  std::string privacyUrl;           // the privacy policy
  std::string packageId;            // the app's own package identifier
  std::string storeAppDetailsUrl;   // the store's app-details address; the package id is appended
  std::string bannerUnitId;         // used when a scene's AdvertisementScript leaves its ids empty
  std::string interstitialUnitId;
  std::string adNetwork;            // "none" or "house"
  float volume = 1.0f;              // master volume, 0..1
  bool mute = false;
  bool parentalGate = true;         // a grown-up's press and hold before a page leaves the game

  static Settings defaults();
  // Reads a JSON object whose keys are the field names above; unknown keys and wrong types are
  // errors. Throws SettingsError naming the file, the key and the problem.
  static Settings load(const std::string& path);
  // The store page for the rating panel: storeAppDetailsUrl + packageId.
  std::string appDetailsPage() const { return storeAppDetailsUrl + packageId; }
};

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Only http and https addresses may be handed to the browser.
bool isWebUrl(const std::string& url);

}  // namespace loaf
