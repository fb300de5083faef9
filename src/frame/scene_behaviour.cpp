/*
 * Checks what a behaviour asks of the stage before passing it on. Names and tags are held against
 * the needs of the behaviour's own type and of the scene's controller, attachments against their
 * declared uses, and scene changes against the scene table. Most operations reach their object
 * through obj, so its checks cover them too. Pages and grown-up actions go through the parental
 * gate first.
 */
#include "frame/scene_behaviour.hpp"

#include <cstdio>
#include <cstdlib>

#include "frame/parental_gate.hpp"
#include "frame/scene_table.hpp"

namespace loaf {

SceneObject SceneBehaviour::obj(const Ref& r) const {
  // A valid handle skips the name checks, so objects from findAllWithTag or self() need no
  // declared name.
  if (r.obj.valid()) return r.obj;
  const BehaviourType* mine = typeInfo();
  // The scene's controller's needs cover what it attaches.
  const BehaviourType* ctrl = stage().controllerType();
  const bool declared = (mine && mine->declaresName(r.name)) || (ctrl && ctrl->declaresName(r.name));
  const SceneObject found = stage().find(r.name);
  // One fault at most per lookup: an undeclared name is reported as such even when the object is
  // missing too.
  if (!declared) {
    fault("uses \"" + r.name + "\", which its needs do not declare");
  } else if (!found.valid()) {
    fault("no object of the scene is named \"" + r.name + "\"");
  }
  return found;
}

std::vector<SceneObject> SceneBehaviour::findAllWithTag(std::string_view tag) const {
  const BehaviourType* mine = typeInfo();
  const BehaviourType* ctrl = stage().controllerType();
  if (!(mine && mine->declaresTag(tag)) && !(ctrl && ctrl->declaresTag(tag)))
    fault("looks up the tag \"" + std::string(tag) + "\", which its needs do not declare");
  return stage().findAllWithTag(tag);
}

void SceneBehaviour::setSpriteByName(const Ref& r, const std::string& frame) {
  const SceneObject o = obj(r);
  // Only a live object is asked for its frames; a name that finds nothing has already been
  // reported by obj.
  if (stage().alive(o) && !stage().hasSpriteFrame(o, frame))
    fault("setSpriteByName: \"" + stage().nameOf(o) + "\" has no frame \"" + frame + "\"");
  stage().setSpriteByName(o, frame);
}

void SceneBehaviour::setButtonEnabled(const Ref& r, bool on) {
  const SceneObject o = obj(r);
  // Only switching on is checked. Disabling the button of an inactive object is allowed.
  if (on && o.valid() && !stage().isActive(o))
    fault("enables the button of \"" + stage().nameOf(o) + "\", which is inactive and takes no taps");
  stage().setButtonEnabled(o, on);
}

Behaviour* SceneBehaviour::attach(const Ref& r, const std::string& type) {
  const BehaviourType* t = stage().registry().find(type);
  if (!t) {
    fault("attach: no behaviour type \"" + type + "\"");
    return nullptr;
  }
  return attachType(r, t, type);
}

Behaviour* SceneBehaviour::attachClass(const Ref& r, std::type_index cls) {
  const BehaviourType* t = stage().registry().findClass(cls);
  if (!t) {
    fault(std::string("attach: the behaviour class ") + cls.name() + " is not registered");
    return nullptr;
  }
  return attachType(r, t, t->name);
}

Behaviour* SceneBehaviour::attachType(const Ref& r, const BehaviourType* t, const std::string& name) {
  // What the attached behaviour looks for must be part of what the scene check holds the scene to.
  const bool looksUp = !t->needsNames.empty() || !t->needsTags.empty();
  // A type that looks nothing up needs no declaration. For the others, the address of the type's
  // needs is the key sought in the attaching type's declarations or the controller's.
  if (looksUp && t->own) {
    const BehaviourType* mine = typeInfo();
    const BehaviourType* ctrl = stage().controllerType();
    if (!(mine && mine->attaches.count(t->own)) && !(ctrl && ctrl->attaches.count(t->own)))
      fault("attaches " + name + " without declaring it in its needs (.uses = {&" + name + "::needs})");
  }
  return stage().attach(obj(r), name);
}

void SceneBehaviour::loadScene(int index) {
  const int from = stage().currentScene();
  if (!routesTo(from, index)) {
    fault("loadScene(" + std::to_string(index) + "): the scene table does not lead from scene " +
          std::to_string(from) + " to scene " + std::to_string(index));
  }
  stage().loadScene(index);
}

void SceneBehaviour::openPage(const std::string& url, std::function<void()> opened) {
  // The callbacks hold the stage and the object's handle instead of this, so a late answer never
  // reaches into a destroyed behaviour.
  Stage* s = &stage();
  ParentalGate::ask(*this, [s, self = object(), url, opened = std::move(opened)] {
    // In a browser page the answer may come frames later: by then this behaviour's scene may be gone.
    s->openUrl(url, [s, self, opened](bool ok) {
      if (ok && opened && s->alive(self)) opened();
    });
  });
}

void SceneBehaviour::askGrownUp(std::function<void()> then) {
  ParentalGate::ask(*this, std::move(then));
}

GameManager& SceneBehaviour::game() const {
  // The result is a reference and cannot stand for a missing state, so a wrong state type ends the
  // program here.
  auto* game = dynamic_cast<GameManager*>(&stage().gameState());
  if (!game) {
    std::fputs("loaf: the engine was made without the game's registry (no GameManager)\n", stderr);
    std::abort();
  }
  return *game;
}

}  // namespace loaf
