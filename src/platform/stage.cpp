/*
 * Carries out the game's requests on the Engine, which holds the state; Stage itself keeps only a
 * reference to it. Operations on a scene object typically look its handle up in the world, return
 * quietly or with an empty value when that yields null, make the change, and in many cases write a
 * trace line. Tweens go through requestTween(), which settles the completion step before the
 * request is queued. Timed work is handed to the runner under the owning behaviour's id, while
 * destroying and detaching are left to the engine for the end of the frame.
 */
#include "platform/stage.hpp"

#include <cstdio>

#include "platform/engine/engine.hpp"
#include "platform/engine/screen_marks.hpp"
#include "platform/services/ad_service.hpp"
#include "platform/services/pref_store.hpp"
#include "platform/services/settings.hpp"

namespace loaf {

// An active object wins over an inactive one of the same name; the wider search runs only when the
// first finds nothing.
SceneObject Stage::find(std::string_view name) const {
  const SceneObject active = e_.world().find(name);
  return active.valid() ? active : e_.world().findAny(name);
}

std::vector<SceneObject> Stage::findAllWithTag(std::string_view tag) const {
  return e_.world().findAllWithTag(tag);
}

std::string Stage::nameOf(SceneObject obj) const {
  const Object* o = e_.world().get(obj);
  return o ? o->name : std::string();
}

std::vector<SceneObject> Stage::childrenOf(SceneObject obj) const {
  const Object* o = e_.world().get(obj);
  return o ? o->children : std::vector<SceneObject>{};
}

bool Stage::isActive(SceneObject obj) const {
  return e_.world().activeInHierarchy(obj);
}

// Changes only the object's own flag, while isActive() asks about the hierarchy, so under an
// inactive parent it can still say false after setActive(obj, true).
void Stage::setActive(SceneObject obj, bool on) {
  Object* o = e_.world().get(obj);
  if (!o) return;
  o->activeSelf = on;
  e_.trace().emit("active", o->name, on);
}

void Stage::setPosition(SceneObject obj, const Vec3& world) {
  e_.world().setWorldPosition(obj, world);
}

Vec3 Stage::getPosition(SceneObject obj) const {
  return e_.world().worldPosition(obj);
}

Vec3 Stage::getLocalScale(SceneObject obj) const {
  const Object* o = e_.world().get(obj);
  return o ? o->localScale : Vec3{};
}

Rect Stage::getBounds(SceneObject obj) const {
  return e_.world().bounds(obj);
}

void Stage::setLocalScale(SceneObject obj, const Vec3& scale) {
  Object* o = e_.world().get(obj);
  if (!o) return;
  o->localScale = scale;
  e_.trace().emit("scale", o->name, scale.x, scale.y, scale.z);
}

void Stage::setParent(SceneObject obj, SceneObject parent) {
  Object* o = e_.world().get(obj);
  if (!o) return;
  e_.world().setParent(obj, parent, true);
  const Object* p = e_.world().get(parent);
  // A parent that is invalid or dead is traced as "none".
  e_.trace().emit("parent", o->name, p ? p->name : std::string("none"));
}

void Stage::turn(SceneObject obj, float degrees) {
  // Adds to the angle without wrapping it: 350 turned by 20 becomes 370.
  if (Object* o = e_.world().get(obj)) o->localRot.z += degrees;
}

// A sprite and a text on one object get the same order, so getSortingOrder() then gives one answer
// whichever it reads. The trace line is written even when the object has neither.
void Stage::setSortingOrder(SceneObject obj, int order) {
  Object* o = e_.world().get(obj);
  if (!o) return;
  if (o->sprite) o->sprite->order = order;
  if (o->text) o->text->order = order;
  e_.trace().emit("order", o->name, order);
}

int Stage::getSortingOrder(SceneObject obj) const {
  const Object* o = e_.world().get(obj);
  if (!o) return 0;
  if (o->sprite) return o->sprite->order;
  if (o->text) return o->text->order;
  return 0;
}

void Stage::setColliderEnabled(SceneObject obj, bool on) {
  Object* o = e_.world().get(obj);
  if (!o || !o->collider) return;
  o->collider->enabled = on;
  e_.trace().emit("collider", o->name, on);
}

void Stage::setAboveBanner(SceneObject obj, bool on) {
  Object* o = e_.world().get(obj);
  if (!o) return;
  o->aboveBanner = on;
  // The flag is stored on each object in turn; nothing here passes it on to a child added later.
  for (SceneObject c : o->children) setAboveBanner(c, on);
}

Behaviour* Stage::attach(SceneObject obj, const std::string& type) {
  return e_.attach(obj, type);
}

void Stage::detach(Behaviour* behaviour) {
  e_.detachLater(behaviour);
}

void Stage::destroy(SceneObject obj) {
  e_.destroyLater(obj);
}

void Stage::keepAcrossLoads(SceneObject obj) {
  Object* o = e_.world().get(obj);
  if (!o) return;
  // A child is first moved to the top level, its world position kept, so that it does not hang on
  // a parent that goes with the old scene.
  if (e_.world().alive(o->parent)) e_.world().setParent(obj, SceneObject{}, true);
  // Looked up afresh, so that nothing rests on the earlier pointer surviving the move.
  if ((o = e_.world().get(obj))) o->keep = true;
}

Vec3 Stage::pointerScreen() const {
  return e_.pointerScreen();
}

Vec3 Stage::pointerToWorld(float screenX, float screenY, float depth) const {
  // depth only replaces z afterwards; x and y do not depend on it.
  Vec3 p = e_.screenToWorld(screenX, screenY);
  p.z = depth;
  return p;
}

Vec3 Stage::worldToScreen(const Vec3& world) const {
  return e_.worldToScreen(world);
}

SceneObject Stage::topAt(const Vec3& world) const {
  return e_.topAt(world);
}

SceneObject Stage::spawn(const std::string& panel) {
  std::string error;
  const SceneObject root = e_.spawn(panel, &error);
  // Should fault() return, the caller gets the invalid root and has to test it.
  if (!root.valid()) e_.fault("spawn \"" + panel + "\": " + error);
  return root;
}

bool Stage::behaviourAlive(std::uint64_t id) const {
  return e_.behaviourAlive(id);
}

bool Stage::alive(SceneObject obj) const {
  return e_.world().alive(obj);
}

// The result holds plain pointers to behaviours the object owns, good only while those live.
// Detaching is deferred, so the object's list can still contain removed ones, which are passed
// over.
std::vector<Behaviour*> Stage::behavioursOf(SceneObject obj) const {
  std::vector<Behaviour*> out;
  if (const Object* o = e_.world().get(obj)) {
    for (const auto& b : o->behaviours) {
      if (!b->removed()) out.push_back(b.get());
    }
  }
  return out;
}

SceneObject Stage::controllerObject() const {
  return e_.controllerObject();
}

const BehaviourType* Stage::controllerType() const {
  for (const Behaviour* b : behavioursOf(e_.controllerObject())) {
    // The first behaviour whose type is flagged as a controller decides; one without type
    // information is skipped.
    if (b->typeInfo() && b->typeInfo()->controller) return b->typeInfo();
  }
  return nullptr;
}

const BehaviourRegistry& Stage::registry() const {
  return e_.registry();
}

// One reason is enough: a disabled button with an enabled collider still takes the press. An unset
// blocksPointer counts as not blocking. Whether the object is active or visible is not asked here.
bool Stage::takesPress(SceneObject obj) const {
  const Object* o = e_.world().get(obj);
  if (!o) return false;
  if (o->ui) return true;
  if (o->collider && o->collider->enabled) return true;
  if (o->button && o->button->enabled) return true;
  return o->sprite && o->sprite->desc.blocksPointer.value_or(false);
}

bool Stage::isLiveButton(SceneObject obj) const {
  return liveButton(e_, obj);
}

bool Stage::reachablePoint(SceneObject obj, Vec3& at) const {
  // The loaf:: is needed because the member of the same name hides the free function from a plain
  // call.
  return loaf::reachablePoint(e_, obj, at);
}

SceneObject Stage::markedControl() const {
  return loaf::markedControl(e_);
}

SceneObject Stage::carriableObject() const {
  return loaf::carriableObject(e_);
}

SceneObject Stage::dropZone() const {
  return loaf::dropZone(e_);
}

void Stage::setSpriteColor(SceneObject obj, float r, float g, float b, float a) {
  Object* o = e_.world().get(obj);
  if (!o) return;
  const Color c{r, g, b, a};
  if (o->sprite) {
    o->sprite->color = c;
    // Half opaque or more counts as shown: an alpha of 0.5 sets the flag, 0.49 clears it.
    o->sprite->shownByCode = a >= 0.5f;
  }
  if (o->text) o->text->color = c;
  if (!o->sprite && !o->text) return;
  e_.trace().emit("color", o->name, r, g, b, a);
}

Color Stage::getSpriteColor(SceneObject obj) const {
  const Object* o = e_.world().get(obj);
  if (o && o->sprite) return o->sprite->color;
  if (o && o->text) return o->text->color;
  return Color{};
}

// The first frame with the name wins. An unknown name changes nothing and leaves no trace line;
// hasSpriteFrame() can tell beforehand.
void Stage::setSpriteByName(SceneObject obj, const std::string& frame) {
  Object* o = e_.world().get(obj);
  if (!o || !o->sprite) return;
  for (const auto& [name, art] : o->sprite->desc.frames) {
    if (name == frame) {
      o->sprite->art = art;
      e_.trace().emit("frame", o->name, frame);
      return;
    }
  }
}

bool Stage::hasSpriteFrame(SceneObject obj, std::string_view frame) const {
  const Object* o = e_.world().get(obj);
  if (!o || !o->sprite) return false;
  for (const auto& [name, art] : o->sprite->desc.frames) {
    if (name == frame) return true;
  }
  return false;
}

void Stage::setButtonEnabled(SceneObject obj, bool on) {
  Object* o = e_.world().get(obj);
  if (!o || !o->button) return;
  o->button->enabled = on;
  e_.trace().emit("button", o->name, on);
}

bool Stage::isButtonEnabled(SceneObject obj) const {
  const Object* o = e_.world().get(obj);
  return o && o->button && o->button->enabled;
}

// Writes no trace line, unlike the colour and frame setters.
void Stage::setText(SceneObject obj, const std::string& text) {
  Object* o = e_.world().get(obj);
  if (o && o->text) o->text->text = text;
}

namespace {

// Shared by the four tween calls; T, the request's type, fixes the kind. It looks up the
// completion's registered name on the target, builds the engine's request from it, traces that,
// and only then queues it. Without a named target the completion is sought on the scene's
// controller. A dead object ends the call before any of this.
template <TypedTween T>
void requestTween(Engine& e, SceneObject obj, const T& typed) {
  const Object* o = e.world().get(obj);
  if (!o) return;
  // Indexed by T::kind, so the order here must match the numeric values of the kinds.
  static constexpr const char* kOps[] = {"tweenMove", "tweenRotate", "tweenScale", "tweenShakeScale"};
  // The completion's step by the name its behaviour registered it under.
  const SceneObject target = typed.oncompletetarget.value_or(e.controllerObject());
  std::string step;
  if (typed.oncomplete.given()) {
    const Object* t = e.world().get(target);
    // Stops at the first behaviour that knows the key. With no living target the loop is skipped
    // and the step stays empty, which leads to the fault below.
    for (std::size_t i = 0; t && i < t->behaviours.size() && step.empty(); ++i) {
      if (const std::string* name = t->behaviours[i]->stepNameOf(typed.oncomplete.key())) step = *name;
    }
    if (step.empty()) {
      e.fault(std::string(kOps[static_cast<int>(T::kind)]) + " on \"" + o->name +
              "\": its oncomplete is no registered step of a behaviour on " +
              (t ? "\"" + t->name + "\"" : std::string("the scene's controller (there is none)")));
    }
  }
  TweenRequest req = engineRequest(typed, step);
  // describe() builds text for the trace alone, so the work is skipped when tracing is off. Its
  // callback turns object handles into names, with "none" for a dead one.
  if (e.trace().active()) {
    const std::string args = req.describe([&e](SceneObject h) {
      const Object* t = e.world().get(h);
      return t ? t->name : std::string("none");
    });
    if (args.empty()) {
      e.trace().emit("tween", std::string(tweenKindName(T::kind)), o->name);
    } else {
      e.trace().emit("tween", std::string(tweenKindName(T::kind)), o->name, args);
    }
  }
  // The trace shows what the request named; the tween system is told where the completion goes.
  if (!step.empty() && !typed.oncompletetarget) req.set("oncompletetarget", target);
  // req is moved away here, so describing it and adding the target have to come first.
  e.tweens().request(obj, T::kind, std::move(req), e.clock().frame);
}

}  // namespace

void Stage::tweenMove(SceneObject obj, const MoveTween& req) {
  requestTween(e_, obj, req);
}
void Stage::tweenRotate(SceneObject obj, const RotateTween& req) {
  requestTween(e_, obj, req);
}
void Stage::tweenScale(SceneObject obj, const ScaleTween& req) {
  requestTween(e_, obj, req);
}
void Stage::tweenShakeScale(SceneObject obj, const ShakeTween& req) {
  requestTween(e_, obj, req);
}

// For a dead object nothing is traced and the tween system is not told; tweenPause() and
// tweenResume() work the same way.
void Stage::tweenStop(SceneObject obj) {
  const Object* o = e_.world().get(obj);
  if (!o) return;
  e_.trace().emit("tween.stop", o->name);
  e_.tweens().stop(obj);
}

void Stage::tweenPause(SceneObject obj) {
  const Object* o = e_.world().get(obj);
  if (!o) return;
  e_.trace().emit("tween.pause", o->name);
  e_.tweens().pause(obj);
}

void Stage::tweenResume(SceneObject obj) {
  const Object* o = e_.world().get(obj);
  if (!o) return;
  e_.trace().emit("tween.resume", o->name);
  e_.tweens().resume(obj);
}

void Stage::playSound(SceneObject obj) {
  e_.playSound(obj);
}
void Stage::stopSound(SceneObject obj) {
  e_.stopSound(obj);
}

void Stage::playEffect(const std::string& clip) {
  e_.playEffect(clip);
}
void Stage::playParticles(SceneObject obj) {
  e_.playParticles(obj);
}
void Stage::stopParticles(SceneObject obj) {
  e_.stopParticles(obj);
}

// The sequence is filed under the owner's id, and stopSequence() passes the same id with the name,
// so a name is given together with its owner.
void Stage::startSequence(Behaviour& owner, Sequence seq, std::string name) {
  e_.runner().start(std::move(seq), owner.id(), std::move(name));
}

void Stage::stopSequence(Behaviour& owner, std::string_view name) {
  e_.runner().stop(owner.id(), name);
}

// step is only a view, and its text may be gone when the delay ends, so the closure and the label
// each take a copy. The closure keeps the engine's address rather than this Stage's. It also holds
// the owner as a plain pointer, which relies on the rule that pending calls die with their owner.
void Stage::callLater(Behaviour& owner, std::string_view step, double seconds) {
  Engine* e = &e_;
  Behaviour* b = &owner;
  e_.runner().callLater(
      owner.id(), seconds, [e, b, s = std::string(step)] { e->callStepOn(*b, s); }, std::string(step));
}

// Here the engine looks for the step on the target's behaviours by name, whereas callLater() runs
// it on the one behaviour that asked.
void Stage::callStep(SceneObject target, const std::string& step) {
  e_.callStep(target, step);
}

double Stage::time() const {
  return e_.clock().now();
}

int Stage::fps() const {
  return e_.clock().fps;
}

void Stage::loadScene(int index) {
  // Traced before the request, so the line stands ahead of whatever the load itself brings about.
  e_.trace().emit("load", index);
  e_.requestLoad(index);
}

int Stage::currentScene() const {
  return e_.currentScene();
}

// A refused address is reported as not opened and leaves no trace line. A "url" line therefore
// means that the address passed the check, not that the page opened. done may be empty, so it is
// tested before each call made here.
void Stage::openUrl(const std::string& url, std::function<void(bool opened)> done) {
  if (!isWebUrl(url)) {
    std::fprintf(stderr, "loaf: not opening \"%s\": only http and https addresses are opened\n", url.c_str());
    if (done) done(false);
    return;
  }
  e_.trace().emit("url", url);
  // Without a browser (headless, tests) the trace line is where the page went, and it counts as opened.
  if (!e_.services().openUrl) {
    if (done) done(true);
    return;
  }
  // done is moved into the handler, so on this path Stage does not call it itself.
  e_.services().openUrl(url, std::move(done));
}

void Stage::note(std::string_view event) {
  e_.trace().emit(event);
}

// Refers to the engine's own list, in which Session puts LOAF_LANGUAGE ahead of the configured
// languages.
const std::vector<std::string>& Stage::languages() const {
  return e_.services().languages;
}

bool Stage::canAddToHomeScreen() const {
  return e_.services().addToHomeScreen;
}

void Stage::setSoundOn(bool effects, bool music) {
  e_.services().audio->setChannelsOn(effects, music);
}

std::uint32_t Stage::seed() const {
  return e_.config().seed;
}

// Falls back to the run's seed when no separate one was set, so a run given just a seed stays
// repeatable here too.
std::uint32_t Stage::secretSeed() const {
  return e_.config().secretSeed.value_or(e_.config().seed);
}

float Stage::random01() {
  return e_.random01();
}

PrefStore& Stage::prefs() {
  return e_.prefs();
}

// The service belongs to the Session, which gave the engine a plain pointer, so the reference must
// not outlive that session; the same goes for settings().
AdService& Stage::ads() {
  return *e_.services().ads;
}

const Settings& Stage::settings() const {
  return *e_.services().settings;
}

GameStateBase& Stage::gameState() {
  return e_.gameState();
}

}  // namespace loaf
