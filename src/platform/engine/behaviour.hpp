// Behaviours: the game's code that sits on scene objects. A scene controller is a behaviour too.
//
// Steps are reached by name (buttons, tween completions, delayed calls, drops) through the table each
// behaviour fills in its constructor; routines (coroutine sequences) can be started by name the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/scene_object.hpp"
#include "platform/engine/sequence.hpp"

namespace loaf {

class Stage;
class BehaviourSettings;

class Behaviour {
 public:
  virtual ~Behaviour() = default;
  Behaviour() = default;
  Behaviour(const Behaviour&) = delete;
  Behaviour& operator=(const Behaviour&) = delete;

  // The registered type name ("script_1", "ButtonEffect").
  const std::string& type() const { return type_; }

  // When the object is created with its scene, before anything of the scene runs.
  virtual void awake() {}
  // At the scene's start (placed behaviours) or on the frame after attach.
  virtual void start() {}
  // Pointer events on the object's collider.
  virtual void onPress() {}
  virtual void onCarry() {}
  virtual void onRelease() {}

  // Calls a step by name; false when this behaviour has no step of that name.
  bool callStep(std::string_view name, std::optional<int> arg = std::nullopt);
  bool hasStep(std::string_view name) const { return steps_.find(name) != steps_.end(); }
  bool hasRoutine(std::string_view name) const { return routines_.find(name) != routines_.end(); }
  std::vector<std::string> stepNames() const;

  SceneObject object() const { return self_; }
  Stage& stage() const { return *stage_; }
  std::uint64_t id() const { return id_; }
  bool started() const { return started_; }
  bool removed() const { return removed_; }

 protected:
  // Registration, in the constructor of the concrete behaviour.
  template <class T>
  void step(std::string name, void (T::*fn)()) {
    T* self = static_cast<T*>(this);
    steps_[std::move(name)] = [self, fn](std::optional<int>) { (self->*fn)(); };
  }
  template <class T>
  void step(std::string name, void (T::*fn)(int)) {
    T* self = static_cast<T*>(this);
    steps_[std::move(name)] = [self, fn](std::optional<int> arg) { (self->*fn)(arg.value_or(0)); };
  }
  template <class T>
  void routine(std::string name, Sequence (T::*fn)()) {
    T* self = static_cast<T*>(this);
    routines_[std::move(name)] = [self, fn]() { return (self->*fn)(); };
  }

  // Timing, owned by this behaviour: everything dies with it.
  void startSequence(Sequence seq);
  void startSequence(std::string_view routineName);  // filed under the name; unknown names do nothing
  void stopSequence(std::string_view name);
  void callLater(std::string_view stepName, double seconds);

 private:
  friend class World;
  friend class Engine;
  std::string type_;
  Stage* stage_ = nullptr;
  SceneObject self_;
  std::uint64_t id_ = 0;
  bool started_ = false;
  bool removed_ = false;  // detached or its object destroyed: gets no more events
  std::map<std::string, std::function<void(std::optional<int>)>, std::less<>> steps_;
  std::map<std::string, std::function<Sequence()>, std::less<>> routines_;
};

}  // namespace loaf
