// The base of the game's behaviours and controllers: the Stage's operations by object name, so a
// controller reads like its scene's script. Every name is checked where it is used: a name the behaviour
// (or its scene's controller) does not declare in its `needs`, or one that no object of the scene carries,
// is reported as a fault naming the scene, the behaviour and the name.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "frame/game_manager.hpp"
#include "platform/engine/behaviour.hpp"
#include "platform/engine/registry.hpp"
#include "platform/stage.hpp"

namespace loaf {

// An object by name or by handle.
struct Ref {
  Ref(const char* n) : name(n) {}
  Ref(std::string n) : name(std::move(n)) {}
  Ref(std::string_view n) : name(n) {}
  Ref(SceneObject o) : obj(o) {}
  std::string name;
  SceneObject obj;
};

class SceneBehaviour : public Behaviour {
 protected:
  // The object a reference names; reports an undeclared or missing name.
  SceneObject obj(const Ref& r) const;
  std::vector<SceneObject> findAllWithTag(std::string_view tag) const;

  void setActive(const Ref& r, bool on) { stage().setActive(obj(r), on); }
  void setPosition(const Ref& r, const Vec3& p) { stage().setPosition(obj(r), p); }
  Vec3 getPosition(const Ref& r) const { return stage().getPosition(obj(r)); }
  Vec3 getLocalScale(const Ref& r) const { return stage().getLocalScale(obj(r)); }
  Rect getBounds(const Ref& r) const { return stage().getBounds(obj(r)); }
  void setLocalScale(const Ref& r, const Vec3& s) { stage().setLocalScale(obj(r), s); }
  void setParent(const Ref& r, const Ref& parent) { stage().setParent(obj(r), obj(parent)); }
  void setSortingOrder(const Ref& r, int order) { stage().setSortingOrder(obj(r), order); }
  void setColliderEnabled(const Ref& r, bool on) { stage().setColliderEnabled(obj(r), on); }
  void destroy(const Ref& r) { stage().destroy(obj(r)); }

  // Attaches a behaviour of type T, which starts on the next frame. A controller declares what it
  // attaches in its needs (`.uses = {&T::needs}`), so the scene check knows what T will look for.
  template <class T>
  T* attach(const Ref& r) {
    return dynamic_cast<T*>(attachClass(r, typeid(T)));
  }
  Behaviour* attach(const Ref& r, const std::string& type);

  void setSpriteColor(const Ref& r, float red, float green, float blue, float alpha) {
    stage().setSpriteColor(obj(r), red, green, blue, alpha);
  }
  void show(const Ref& r) { setSpriteColor(r, 1, 1, 1, 1); }
  void hide(const Ref& r) { setSpriteColor(r, 1, 1, 1, 0); }
  void setSpriteByName(const Ref& r, const std::string& frame);
  // Enabling the button of an inactive object is a fault: it would stay dead to taps.
  void setButtonEnabled(const Ref& r, bool on);
  void enable(const Ref& r) { setButtonEnabled(r, true); }
  void disable(const Ref& r) { setButtonEnabled(r, false); }

  void tweenMove(const Ref& r, const MoveTween& t) { stage().tweenMove(obj(r), t); }
  void tweenRotate(const Ref& r, const RotateTween& t) { stage().tweenRotate(obj(r), t); }
  void tweenScale(const Ref& r, const ScaleTween& t) { stage().tweenScale(obj(r), t); }
  void tweenShakeScale(const Ref& r, const ShakeTween& t) { stage().tweenShakeScale(obj(r), t); }
  void tweenStop(const Ref& r) { stage().tweenStop(obj(r)); }
  void tweenPause(const Ref& r) { stage().tweenPause(obj(r)); }
  void tweenResume(const Ref& r) { stage().tweenResume(obj(r)); }

  void playSound(const Ref& r) { stage().playSound(obj(r)); }
  void stopSound(const Ref& r) { stage().stopSound(obj(r)); }
  void playParticles(const Ref& r) { stage().playParticles(obj(r)); }
  void stopParticles(const Ref& r) { stage().stopParticles(obj(r)); }

  // Loads a scene; it must be one the scene table lets the current scene lead to.
  void loadScene(int index);
  // Opens a page in the browser once a grown-up has passed the parental gate (at once when the gate is
  // off); `opened`, when given, runs once the page has opened, and not at all when it did not.
  void openPage(const std::string& url, std::function<void()> opened = {});
  // Runs `then` once a grown-up has passed the parental gate (at once when the gate is off).
  void askGrownUp(std::function<void()> then);

  // The game's state for the whole run.
  GameManager& game() const;

  // This behaviour's own object.
  SceneObject self() const { return object(); }

 private:
  Behaviour* attachClass(const Ref& r, std::type_index cls);
  Behaviour* attachType(const Ref& r, const BehaviourType* type, const std::string& name);
};

}  // namespace loaf
