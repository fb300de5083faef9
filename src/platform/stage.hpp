// Stage: the one facade through which the game reaches the platform. Scene objects, sprites and
// buttons, tweens, sound and particles, timing, scenes and the system. Every operation on a dead or
// missing object does nothing; the game's behaviours (SceneBehaviour) reach it by object name and report
// a name that resolves to nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/sequence.hpp"
#include "platform/engine/tween.hpp"

namespace loaf {

class Engine;
class Behaviour;
class BehaviourRegistry;
struct BehaviourType;
class PrefStore;
class AdService;
struct Settings;
struct GameStateBase;

class Stage {
 public:
  explicit Stage(Engine& engine) : e_(engine) {}

  // Scene objects.
  // By exact name (case-sensitive): the active object of that name, else an inactive one (panels shown
  // later, objects a step switches on).
  SceneObject find(std::string_view name) const;
  std::vector<SceneObject> findAllWithTag(std::string_view tag) const;  // active objects only
  std::string nameOf(SceneObject obj) const;
  // The object's children, in scene order; empty for a dead or missing object.
  std::vector<SceneObject> childrenOf(SceneObject obj) const;
  bool isActive(SceneObject obj) const;
  void setActive(SceneObject obj, bool on);
  void setPosition(SceneObject obj, const Vec3& world);
  Vec3 getPosition(SceneObject obj) const;  // world position
  Vec3 getLocalScale(SceneObject obj) const;
  Rect getBounds(SceneObject obj) const;  // the drawn rectangle in world coordinates
  void setLocalScale(SceneObject obj, const Vec3& scale);
  void setParent(SceneObject obj, SceneObject parent);  // keeps the world position
  void turn(SceneObject obj, float degrees);            // about its own z axis
  void setSortingOrder(SceneObject obj, int order);
  int getSortingOrder(SceneObject obj) const;
  void setColliderEnabled(SceneObject obj, bool on);
  // A screen-space panel and everything under it drawn above the advertising banner, or back under it.
  void setAboveBanner(SceneObject obj, bool on);
  // Attaches a behaviour by its type name; it starts on the next frame. Returns it (nullptr if unknown).
  Behaviour* attach(SceneObject obj, const std::string& type);
  void detach(Behaviour* behaviour);  // takes effect at the end of the frame
  void destroy(SceneObject obj);      // takes effect at the end of the frame
  void keepAcrossLoads(SceneObject obj);
  // The pointer's screen position, in the screen's pixels.
  Vec3 pointerScreen() const;
  // A screen position converted into world coordinates by the scene camera at depth z.
  Vec3 pointerToWorld(float screenX, float screenY, float depth) const;
  // A world position in the screen's pixels (where a pointer would touch it).
  Vec3 worldToScreen(const Vec3& world) const;
  // What a press at this world point would reach: the topmost object that takes the pointer there.
  SceneObject topAt(const Vec3& world) const;
  // Would a press on the object do something by itself: the screen-space layer, an enabled collider or
  // button, or a sprite that blocks the pointer?
  bool takesPress(SceneObject obj) const;

  // What the screen asks a child to touch (the assist mode's reading; autoplay reads it the same way).
  // An enabled button that can be seen:
  bool isLiveButton(SceneObject obj) const;
  // A point inside the object where a press reaches it (nothing lies on top there):
  bool reachablePoint(SceneObject obj, Vec3& at) const;
  // The enabled control marked most strongly (invalid when none is), and the object that can be carried
  // now (invalid when none can):
  SceneObject markedControl() const;
  SceneObject carriableObject() const;
  // Where the carried object goes: the zone the scene's controller declares (invalid: it carries nothing).
  SceneObject dropZone() const;
  // Adds a panel (assets/panels/NAME.json) to the scene being shown; it goes with the scene. Returns its
  // root; a panel file that cannot be read is a fault.
  SceneObject spawn(const std::string& panel);
  // Is the behaviour (by id) still alive in this world?
  bool behaviourAlive(std::uint64_t id) const;
  // Is the object (or what the handle named) still there?
  bool alive(SceneObject obj) const;
  // The behaviours on the object that have not been detached, in the order they came.
  std::vector<Behaviour*> behavioursOf(SceneObject obj) const;
  // The object that carries the scene's controller, and the controller's type (nullptr: none).
  SceneObject controllerObject() const;
  const BehaviourType* controllerType() const;
  // The behaviour types the game registered, its scene table among them.
  const BehaviourRegistry& registry() const;

  // Sprites and buttons.
  void setSpriteColor(SceneObject obj, float r, float g, float b, float a);
  Color getSpriteColor(SceneObject obj) const;
  void setSpriteByName(SceneObject obj, const std::string& frame);
  bool hasSpriteFrame(SceneObject obj, std::string_view frame) const;
  void setButtonEnabled(SceneObject obj, bool on);
  bool isButtonEnabled(SceneObject obj) const;
  void setText(SceneObject obj, const std::string& text);

  // Tweens, each kind with its own request. A completion is called on the scene's controller unless the
  // request names another target; a completion that no behaviour there registered as a step is a fault.
  void tweenMove(SceneObject obj, const MoveTween& req);
  void tweenRotate(SceneObject obj, const RotateTween& req);
  void tweenScale(SceneObject obj, const ScaleTween& req);
  void tweenShakeScale(SceneObject obj, const ShakeTween& req);
  void tweenStop(SceneObject obj);
  void tweenPause(SceneObject obj);
  void tweenResume(SceneObject obj);

  // Sound and particles (the source or emitter on the object).
  void playSound(SceneObject obj);
  void stopSound(SceneObject obj);
  // A short sound of the game's own, on no object (a good drop's plop), from assets/sound; not traced.
  void playEffect(const std::string& clip);
  void playParticles(SceneObject obj);
  void stopParticles(SceneObject obj);

  // Timing, for `owner` (a behaviour): everything dies with its owner.
  void startSequence(Behaviour& owner, Sequence seq, std::string name = {});
  void stopSequence(Behaviour& owner, std::string_view name);
  void callLater(Behaviour& owner, std::string_view step, double seconds);
  // Calls a step by name on every behaviour of `target` that has it, as a button does: traced, and a
  // fault when none has it.
  void callStep(SceneObject target, const std::string& step);
  double time() const;  // game seconds since the process started
  int fps() const;      // frames per game second

  // Scenes and the system.
  void loadScene(int index);
  int currentScene() const;
  // Hands a page to the browser at once; true when it opened (the browser took it), false when it did
  // not (the system said why on stderr). The game opens pages through its parental gate (openPage).
  // `done` hears whether the page opened: at once on the desktop and headless, frames later in a browser
  // page (inside the gesture of the next touch), or never if the page goes first.
  void openUrl(const std::string& url, std::function<void(bool opened)> done);
  // A moment of the game's own worth a trace line ("gate open").
  void note(std::string_view event);
  // The languages the player's system prefers, best first.
  const std::vector<std::string>& languages() const;
  // The game runs in a browser page that could be added to the home screen.
  bool canAddToHomeScreen() const;
  void setSoundOn(bool effects, bool music);
  float random01();  // uniform in [0, 1], from the seeded game source
  // The run's seed, for a random source of its own that leaves the game's draws where they were.
  std::uint32_t seed() const;
  // The seed of what a player must not learn from one launch to the next: the run's seed, unless the
  // run was started in a window without one (then it is drawn anew at each launch).
  std::uint32_t secretSeed() const;
  PrefStore& prefs();
  AdService& ads();
  const Settings& settings() const;
  // What the game keeps for the whole run (the game's own record, made by its registry).
  GameStateBase& gameState();

 private:
  // The platform's own parts reach the engine; game code has only the operations above.
  friend class Behaviour;
  // The behaviours the engine itself places (toys, "not yet", faces).
  friend struct EngineBehaviours;
  Engine& engine() { return e_; }

  Engine& e_;
};

}  // namespace loaf
