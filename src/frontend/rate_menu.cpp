#include "frontend/rate_menu.hpp"

#include <vector>

#include "platform/services/pref_store.hpp"
#include "platform/services/settings.hpp"

namespace loaf {
namespace {

// Every press on the panel is heard at once.
constexpr const char* kTapSound = "tap.ogg";

}  // namespace

RateMenu::RateMenu(const BehaviourSettings& s) : menu(s.object("menu")), Stars(s.object("Stars")) {
  step("SelectStars", &RateMenu::SelectStars);
  step("closeRateMenu", &RateMenu::closeRateMenu);
  step("Rate", &RateMenu::Rate);
}

// The panel is drawn above the banner, like every card that asks a grown-up something.
void RateMenu::awake() {
  stage().setAboveBanner(menu, true);
}

void RateMenu::SelectStars(int count) {
  stage().playEffect(kTapSound);
  std::vector<SceneObject> filled;
  for (SceneObject slot : stage().childrenOf(Stars)) {
    const std::vector<SceneObject> inSlot = stage().childrenOf(slot);
    if (!inSlot.empty()) filled.push_back(inSlot.front());
  }
  for (SceneObject star : filled) hide(star);
  for (std::size_t i = 0; static_cast<int>(i) < count && i < filled.size(); ++i) show(filled[i]);
}

void RateMenu::closeRateMenu() {
  stage().playEffect(kTapSound);
  setActive(menu, false);
}

// The rating is recorded once the store page has opened, behind the parental gate: a child's press that
// never passes the gate, or a page that did not open, rates nothing, and the panel is offered again.
void RateMenu::Rate() {
  stage().playEffect(kTapSound);
  openPage(stage().settings().appDetailsPage(), [this] { stage().prefs().setInt("IsRated", 1); });
}

}  // namespace loaf
