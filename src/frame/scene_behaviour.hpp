// The base of the game's behaviours and controllers: the Stage's operations by object name, so a
// controller reads like its scene's script.
#pragma once

#include <string>
#include <string_view>

#include "platform/engine/behaviour.hpp"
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
  SceneObject obj(const Ref& r) const { return r.obj.valid() ? r.obj : stage().find(r.name); }

  void setActive(const Ref& r, bool on) { stage().setActive(obj(r), on); }
  void setPosition(const Ref& r, const Vec3& p) { stage().setPosition(obj(r), p); }
  Vec3 getPosition(const Ref& r) const { return stage().getPosition(obj(r)); }
  void setLocalScale(const Ref& r, const Vec3& s) { stage().setLocalScale(obj(r), s); }
  void setParent(const Ref& r, const Ref& parent) { stage().setParent(obj(r), obj(parent)); }
  void setSortingOrder(const Ref& r, int order) { stage().setSortingOrder(obj(r), order); }
  void setColliderEnabled(const Ref& r, bool on) { stage().setColliderEnabled(obj(r), on); }
  Behaviour* attach(const Ref& r, const std::string& type) { return stage().attach(obj(r), type); }

  void setSpriteColor(const Ref& r, float red, float green, float blue, float alpha) {
    stage().setSpriteColor(obj(r), red, green, blue, alpha);
  }
  void show(const Ref& r) { setSpriteColor(r, 1, 1, 1, 1); }
  void hide(const Ref& r) { setSpriteColor(r, 1, 1, 1, 0); }
  void setSpriteByName(const Ref& r, const std::string& frame) { stage().setSpriteByName(obj(r), frame); }
  void setButtonEnabled(const Ref& r, bool on) { stage().setButtonEnabled(obj(r), on); }
  void enable(const Ref& r) { setButtonEnabled(r, true); }
  void disable(const Ref& r) { setButtonEnabled(r, false); }

  void tweenMove(const Ref& r, TweenRequest req) { stage().tweenMove(obj(r), std::move(req)); }
  void tweenRotate(const Ref& r, TweenRequest req) { stage().tweenRotate(obj(r), std::move(req)); }
  void tweenScale(const Ref& r, TweenRequest req) { stage().tweenScale(obj(r), std::move(req)); }
  void tweenShakeScale(const Ref& r, TweenRequest req) { stage().tweenShakeScale(obj(r), std::move(req)); }
  void tweenStop(const Ref& r) { stage().tweenStop(obj(r)); }
  void tweenPause(const Ref& r) { stage().tweenPause(obj(r)); }
  void tweenResume(const Ref& r) { stage().tweenResume(obj(r)); }

  void playSound(const Ref& r) { stage().playSound(obj(r)); }
  void stopSound(const Ref& r) { stage().stopSound(obj(r)); }
  void playParticles(const Ref& r) { stage().playParticles(obj(r)); }
  void stopParticles(const Ref& r) { stage().stopParticles(obj(r)); }

  void loadScene(int index) { stage().loadScene(index); }
  void openUrl(const std::string& url) { stage().openUrl(url); }

  // This behaviour's own object.
  SceneObject self() const { return object(); }
};

}  // namespace loaf
