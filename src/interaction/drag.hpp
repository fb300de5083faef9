// Carrying: a controller attaches Drag to the object the child is to move next. The object follows the
// finger from the press on, keeping the grip; the moment its position is inside the drawn rectangle of the
// zone the scene's controller declares (`.carry` in its needs), Drag removes itself and calls the
// controller's drop step. Let go before that, the object goes back to where it was picked up. What a
// press, the drop and a release do to the object (its draw order, its pulse, the indicator) is the
// controller's declaration too; Drag in a scene whose controller declares no carrying is a fault.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "frame/scene_behaviour.hpp"

namespace loaf {

// Parameterless callbacks that can be added and removed at any time, even while they are being called.
class DragEvent {
 public:
  using Callback = std::function<void()>;
  // Returns the key that removes it again.
  int add(Callback callback);
  void remove(int key);
  bool empty() const { return callbacks_.empty(); }
  // Calls, in the order they were added, the callbacks there when it begins and still there when their
  // turn comes.
  void notify() const;

 private:
  std::vector<std::pair<int, Callback>> callbacks_;
  int nextKey_ = 0;
};

// An x and y in world coordinates.
struct DragPoint {
  float x = 0.0f;
  float y = 0.0f;
};

class Drag : public SceneBehaviour {
 public:
  // The plop of every good drop, beside whatever the scene plays for it.
  static constexpr const char* kGoodDropSound = "plop.ogg";

  // The sounds are in every scene that carries things; the zone and the indicator are in the controller's
  // declaration of its carrying.
  static inline const Needs needs{.names = {"pick", "drop"}};

  void start() override;
  void onPress() override;
  void onCarry() override;
  void onRelease() override;

  // Never written: its depth (z) is the one pointer positions are taken at.
  Vec3 screenPoint{};
  // The object's position minus the finger's, taken at the press.
  Vec3 offset{};
  DragEvent ActionDownEvent;
  DragEvent ActionMoveEvent;
  DragEvent ActionUpEvent;

  // Where the latest press, on any carried object, found its object; the release puts it back there.
  static inline DragPoint setPosOnUP{};

 private:
  // Set by the press and cleared by the release: a finger that was already down when Drag arrived (the
  // child holding the object before it could be carried) carries nothing until it lifts and presses again.
  bool pressed_ = false;
  // The scene's carrying, as its controller declares it (nullptr: none).
  const Carrying* carrying() const;
  Vec3 pointerWorld() const;
  void apply(const Carrying& carry, const std::vector<CarryAct>& acts);
};

}  // namespace loaf
