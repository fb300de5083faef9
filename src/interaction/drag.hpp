// Carrying: a controller attaches Drag to the object the child is to move next. The object follows the
// finger from the press on, keeping the grip; in the scenes that have a place for it, the moment its
// position is inside the drawn rectangle of "rect1" Drag removes itself and tells the scene's controller.
// Let go before that, the object goes back to where it was picked up.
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
  static constexpr const char* kGoodDropSound = "plop.wav";

  // The sounds are in every scene that carries things; the place, the indicators and the controllers are
  // those of the scenes with a place (their controllers' needs hold them).
  static inline const Needs needs{
      .names = {"pick", "drop"},
      .optional = {"rect1", "ind1", "ind2", "scene_9", "scene_11", "scene_12", "scene_13", "scene_20"}};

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
  struct Action;
  struct Rule;
  static const Rule* ruleFor(int scene);
  Vec3 pointerWorld() const;
  void apply(const Rule& rule, const std::vector<Action>& actions);
};

}  // namespace loaf
