#include "interaction/drag.hpp"

#include <algorithm>
#include <string>

#include "platform/engine/engine.hpp"

namespace loaf {

// One thing a scene does to the carried object. `show` and `hide` act on the scene's indicator; `byName`
// gives the object the order its rule lists for its name, and leaves any other name's order alone.
struct Drag::Action {
  enum class Act { order, pause, resume, scale, show, hide, byName };
  Act act;
  int order = 0;
};

struct Drag::Rule {
  struct NamedOrder {
    const char* name;
    int order;
  };
  int scene;
  const char* controller;
  const char* step;
  const char* indicator;
  std::vector<Action> press;
  std::vector<Action> drop;
  std::vector<Action> release;
  std::vector<NamedOrder> byName{};
};

const Drag::Rule* Drag::ruleFor(int scene) {
  const Action pause{Action::Act::pause};
  const Action resume{Action::Act::resume};
  const Action scale{Action::Act::scale};
  const Action show{Action::Act::show};
  const Action hide{Action::Act::hide};
  const Action byName{Action::Act::byName};
  auto order = [](int n) { return Action{Action::Act::order, n}; };
  // The scenes with a place to carry things to; anywhere else a carried object only goes back.
  // clang-format off
  static const std::vector<Rule> rules{
      // scene, controller, its step, indicator,
      //   press,                           drop,              release
      {8, "scene_9", "placeStack", "ind1",
         {order(10), pause, scale, show},   {hide},            {resume, scale, hide, byName},
         {{"stack1", 5}, {"stack2", 3}, {"stack3", 4}}},
      {10, "scene_11", "placeStack", "ind1",
         {order(10), pause, scale, show},   {hide},            {resume, scale, hide, order(2)}},
      {11, "scene_12", "dropStack", "ind2",
         {order(10), pause, scale, show},   {order(3), hide},  {order(3), resume, scale, hide}},
      {12, "scene_13", "pot", "ind1",
         {pause, scale, show},              {hide},            {resume, scale, hide}},
      {19, "scene_20", "placeBread", "ind1",
         {order(10), pause, scale, show},   {order(2), hide},  {resume, scale, hide, order(2)}},
  };
  // clang-format on
  const auto it =
      std::find_if(rules.begin(), rules.end(), [scene](const Rule& r) { return r.scene == scene; });
  return it == rules.end() ? nullptr : &*it;
}

int DragEvent::add(Callback callback) {
  callbacks_.emplace_back(++nextKey_, std::move(callback));
  return nextKey_;
}

void DragEvent::remove(int key) {
  std::erase_if(callbacks_, [key](const auto& entry) { return entry.first == key; });
}

void DragEvent::notify() const {
  if (callbacks_.empty()) return;
  // A callback may add or remove callbacks: work from the list as it is now, skipping any removed since.
  const std::vector<std::pair<int, Callback>> now = callbacks_;
  for (const auto& [key, callback] : now) {
    const bool still = std::any_of(callbacks_.begin(), callbacks_.end(),
                                   [k = key](const auto& entry) { return entry.first == k; });
    if (still) callback();
  }
}

Vec3 Drag::pointerWorld() const {
  const Vec3 s = stage().pointerScreen();
  return stage().pointerToWorld(s.x, s.y, screenPoint.z);
}

void Drag::apply(const Rule& rule, const std::vector<Action>& actions) {
  for (const Action& a : actions) {
    switch (a.act) {
      case Action::Act::order:
        setSortingOrder(self(), a.order);
        break;
      case Action::Act::pause:
        tweenPause(self());
        break;
      case Action::Act::resume:
        tweenResume(self());
        break;
      case Action::Act::scale:
        setLocalScale(self(), {1, 1, 0});
        break;
      case Action::Act::show:
        show(rule.indicator);
        break;
      case Action::Act::hide:
        hide(rule.indicator);
        break;
      case Action::Act::byName: {
        const std::string name = stage().nameOf(self());
        for (const Rule::NamedOrder& n : rule.byName) {
          if (name == n.name) setSortingOrder(self(), n.order);
        }
        break;
      }
    }
  }
}

void Drag::onPress() {
  pressed_ = true;
  playSound("pick");
  const Vec3 at = getPosition(self());
  offset = at - pointerWorld();
  setPosOnUP = {at.x, at.y};
  if (const Rule* rule = ruleFor(stage().currentScene())) apply(*rule, rule->press);
  ActionDownEvent.notify();
}

void Drag::onCarry() {
  if (!pressed_) return;
  const Vec3 q = pointerWorld() + offset;
  setPosition(self(), q);
  const Rule* rule = ruleFor(stage().currentScene());
  if (rule && getBounds("rect1").containsStrict(q.x, q.y)) {
    // Gone at the end of this frame: no more carrying, and the release to come is not ours.
    stage().detach(this);
    // Heard at once, in the frame of the drop.
    stage().playEffect(kGoodDropSound);
    apply(*rule, rule->drop);
    // By name, as a button calls its step: the call shows in the trace, and a missing step is reported.
    stage().engine().callStep(obj(rule->controller), rule->step);
  }
  ActionMoveEvent.notify();
}

void Drag::onRelease() {
  if (!pressed_) return;
  pressed_ = false;
  playSound("drop");
  setPosition(self(), {setPosOnUP.x, setPosOnUP.y, 0});
  if (const Rule* rule = ruleFor(stage().currentScene())) apply(*rule, rule->release);
  ActionUpEvent.notify();
}

}  // namespace loaf
