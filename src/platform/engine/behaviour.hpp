// Behaviours: the game's code that sits on scene objects. A scene controller is a behaviour too.
//
// Steps are reached by name (buttons, tween completions, delayed calls, drops) through the table each
// behaviour fills in its constructor; routines (coroutine sequences) can be started by name the same way.
// Code refers to its own steps and routines by member pointer, so a typo does not compile; the name for
// the trace is the one the member was registered under.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/engine/scene_object.hpp"
#include "platform/engine/sequence.hpp"

namespace loaf {

class Stage;
class BehaviourSettings;
struct BehaviourType;

// A member function pointer as a comparable key: its bytes and the class it belongs to.
struct MemberKey {
  std::type_index cls = typeid(void);
  std::array<unsigned char, 2 * sizeof(void*)> bytes{};
  bool operator==(const MemberKey&) const = default;

  template <class T, class Fn>
  static MemberKey of(Fn T::*fn) {
    static_assert(sizeof(fn) <= sizeof(std::array<unsigned char, 2 * sizeof(void*)>));
    MemberKey k;
    k.cls = typeid(T);
    std::memcpy(k.bytes.data(), &fn, sizeof(fn));
    return k;
  }
};

class Behaviour {
 public:
  virtual ~Behaviour() = default;
  Behaviour();
  Behaviour(const Behaviour&) = delete;
  Behaviour& operator=(const Behaviour&) = delete;

  // The registered type name ("script_1", "ButtonEffect").
  const std::string& type() const { return type_; }
  const BehaviourType* typeInfo() const { return typeInfo_; }

  // When the object is created with its scene, before anything of the scene runs.
  virtual void awake() {}
  // At the scene's start (placed behaviours) or on the frame after attach.
  virtual void start() {}
  // Pointer events on the object's collider.
  virtual void onPress() {}
  virtual void onCarry() {}
  virtual void onRelease() {}
  // Names and tags this particular behaviour needs beyond its type's declaration (a controller built with
  // the wheel helpers needs the wheels); the scene check asks the behaviour as the scene built it.
  virtual void addNeeds(std::vector<std::string>& names, std::vector<std::string>& tags) const {
    (void)names;
    (void)tags;
  }

  // Calls a step by name; false when this behaviour has no step of that name.
  bool callStep(std::string_view name, std::optional<int> arg = std::nullopt);
  bool hasStep(std::string_view name) const { return steps_.find(name) != steps_.end(); }
  bool hasRoutine(std::string_view name) const { return routines_.find(name) != routines_.end(); }
  std::vector<std::string> stepNames() const;
  // The name a member was registered under as a step; nullptr when it is not one of this behaviour's steps.
  const std::string* stepNameOf(const MemberKey& key) const;
  std::vector<std::string> routineNames() const;

  SceneObject object() const { return self_; }
  // The game's facade. Not there yet while the behaviour is being constructed: constructors only
  // register steps; a use there is reported and answered by the stage all the same.
  Stage& stage() const;
  std::uint64_t id() const { return id_; }
  bool started() const { return started_; }
  bool removed() const { return removed_; }

  // A mistake in scene code: reported with the scene, this behaviour and its object.
  void fault(const std::string& what) const;
  // "Script_9 on \"scene_9\"", for messages.
  std::string who() const;

 protected:
  // Registration, in the constructor of the concrete behaviour.
  template <class T>
  void step(std::string name, void (T::*fn)()) {
    T* self = static_cast<T*>(this);
    memberNames_.emplace_back(MemberKey::of(fn), name);
    steps_[std::move(name)] = [self, fn](std::optional<int>) { (self->*fn)(); };
  }
  template <class T>
  void step(std::string name, void (T::*fn)(int)) {
    T* self = static_cast<T*>(this);
    memberNames_.emplace_back(MemberKey::of(fn), name);
    steps_[std::move(name)] = [self, fn](std::optional<int> arg) { (self->*fn)(arg.value_or(0)); };
  }
  template <class T>
  void routine(std::string name, Sequence (T::*fn)()) {
    T* self = static_cast<T*>(this);
    memberNames_.emplace_back(MemberKey::of(fn), name);
    routines_[std::move(name)] = [self, fn]() { return (self->*fn)(); };
  }

  // Timing, owned by this behaviour: everything dies with it. A name that is not registered is a fault.
  void startSequence(Sequence seq);
  void startSequence(std::string_view routineName);  // filed under the name
  void stopSequence(std::string_view name);
  void callLater(std::string_view stepName, double seconds);
  template <class T>
  void startSequence(Sequence (T::*fn)()) {
    if (const std::string* name = nameOf(MemberKey::of(fn), "startSequence")) startSequence(*name);
  }
  template <class T>
  void stopSequence(Sequence (T::*fn)()) {
    if (const std::string* name = nameOf(MemberKey::of(fn), "stopSequence")) stopSequence(*name);
  }
  template <class T>
  void callLater(void (T::*fn)(), double seconds) {
    if (const std::string* name = nameOf(MemberKey::of(fn), "callLater")) callLater(*name, seconds);
  }

 private:
  friend class World;
  friend class Engine;
  const std::string* nameOf(const MemberKey& key, const char* use) const;

  std::string type_;
  const BehaviourType* typeInfo_ = nullptr;
  Stage* stage_ = nullptr;
  SceneObject self_;
  std::uint64_t id_ = 0;
  bool started_ = false;
  bool removed_ = false;  // detached or its object destroyed: gets no more events
  std::map<std::string, std::function<void(std::optional<int>)>, std::less<>> steps_;
  std::map<std::string, std::function<Sequence()>, std::less<>> routines_;
  std::vector<std::pair<MemberKey, std::string>> memberNames_;
};

// While the engine constructs a behaviour it says where the behaviour will live, so that a constructor
// that reaches for the stage can be told so instead of crashing.
struct BehaviourBirth {
  Stage* stage = nullptr;
  std::string type;
  static BehaviourBirth*& current();
};

}  // namespace loaf
