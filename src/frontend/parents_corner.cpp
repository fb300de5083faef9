#include "frontend/parents_corner.hpp"

#include "frame/parents_choices.hpp"

namespace loaf {

ParentsCorner::ParentsCorner() {
  step("toggleSound", &ParentsCorner::toggleSound);
  step("toggleMusic", &ParentsCorner::toggleMusic);
  step("toggleAssist", &ParentsCorner::toggleAssist);
}

// The corner is for grown-ups: nothing of the banner's shows over it.
void ParentsCorner::awake() {
  stage().setAboveBanner(self(), true);
}

// The card's switches are drawn as the defaults (sound and music on, assist off); only a choice that
// differs from them changes a switch.
void ParentsCorner::start() {
  // In a browser page the corner also tells how to keep the game on the home screen.
  if (stage().canAddToHomeScreen()) stage().setParent(stage().spawn("home_screen_hint"), self());
  if (!soundEffectsOn(stage().prefs())) showSwitch("soundToggle", false);
  if (!musicOn(stage().prefs())) showSwitch("musicToggle", false);
  if (assistModeOn(stage().prefs())) showSwitch("assistToggle", true);
}

void ParentsCorner::toggleSound() {
  const bool on = !soundEffectsOn(stage().prefs());
  stage().prefs().setInt(kSoundEffectsKey, on ? 1 : 0);
  showSwitch("soundToggle", on);
}

void ParentsCorner::toggleMusic() {
  const bool on = !musicOn(stage().prefs());
  stage().prefs().setInt(kMusicKey, on ? 1 : 0);
  showSwitch("musicToggle", on);
}

void ParentsCorner::toggleAssist() {
  const bool on = !assistModeOn(stage().prefs());
  stage().prefs().setInt(kAssistModeKey, on ? 1 : 0);
  showSwitch("assistToggle", on);
}

void ParentsCorner::showSwitch(const char* name, bool on) {
  setSpriteByName(name, on ? "on" : "off");
}

}  // namespace loaf
