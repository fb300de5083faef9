#include "interaction/drag.hpp"

#include <algorithm>
#include <string>

namespace loaf {

const Carrying* Drag::carrying() const {
  const BehaviourType* controller = stage().controllerType();
  return controller && controller->carry.declared() ? &controller->carry : nullptr;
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

void Drag::apply(const Carrying& carry, const std::vector<CarryAct>& acts) {
  for (const CarryAct& a : acts) {
    switch (a.kind) {
      case CarryAct::Kind::order:
        setSortingOrder(self(), a.order);
        break;
      case CarryAct::Kind::pauseTweens:
        tweenPause(self());
        break;
      case CarryAct::Kind::resumeTweens:
        tweenResume(self());
        break;
      case CarryAct::Kind::unitScale:
        setLocalScale(self(), {1, 1, 0});
        break;
      case CarryAct::Kind::showIndicator:
        show(carry.indicator);
        break;
      case CarryAct::Kind::hideIndicator:
        hide(carry.indicator);
        break;
      case CarryAct::Kind::orderByName: {
        const std::string name = stage().nameOf(self());
        for (const auto& [named, order] : carry.orderByName) {
          if (name == named) setSortingOrder(self(), order);
        }
        break;
      }
    }
  }
}

void Drag::start() {
  if (!carrying())
    fault(
        "the scene's controller declares no carrying (.carry in its needs): nothing carried here can be "
        "dropped");
}

void Drag::onPress() {
  pressed_ = true;
  playSound("pick");
  const Vec3 at = getPosition(self());
  offset = at - pointerWorld();
  setPosOnUP = {at.x, at.y};
  if (const Carrying* carry = carrying()) apply(*carry, carry->press);
  ActionDownEvent.notify();
}

void Drag::onCarry() {
  if (!pressed_) return;
  const Vec3 q = pointerWorld() + offset;
  setPosition(self(), q);
  const Carrying* carry = carrying();
  if (carry && getBounds(carry->zone).containsStrict(q.x, q.y)) {
    // Gone at the end of this frame: no more carrying, and the release to come is not ours.
    stage().detach(this);
    // Heard at once, in the frame of the drop.
    stage().playEffect(kGoodDropSound);
    apply(*carry, carry->drop);
    // By name, as a button calls its step: the call shows in the trace, and a missing step is reported.
    stage().callStep(stage().controllerObject(), carry->step);
  }
  ActionMoveEvent.notify();
}

void Drag::onRelease() {
  if (!pressed_) return;
  pressed_ = false;
  playSound("drop");
  setPosition(self(), {setPosOnUP.x, setPosOnUP.y, 0});
  if (const Carrying* carry = carrying()) apply(*carry, carry->release);
  ActionUpEvent.notify();
}

}  // namespace loaf
